// Facts about the running process: when it started, read from /proc/self/stat
// against the steady clock of platform/clock.h, and its peak resident memory.
#pragma once
#include <optional>

namespace zelkor::platform {

// Milliseconds since the process started; nullopt when /proc cannot be read.
std::optional<double> process_age_ms();

// The process's peak resident memory in bytes (getrusage); nullopt when the query fails.
std::optional<unsigned long long> peak_resident_bytes();

// Parses the start time (field 22, clock ticks since boot) out of the text of
// /proc/<pid>/stat; the command name in parentheses may hold spaces and ')'.
std::optional<unsigned long long> parse_stat_start_ticks(const char* text);

}  // namespace zelkor::platform
