// Facts about the running process: when it started, read from /proc/self/stat
// against the steady clock of platform/clock.h, and its peak resident memory; when another
// process started, and the id of the boot.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace zelkor::platform {

// Milliseconds since the process started; nullopt when /proc cannot be read.
std::optional<double> process_age_ms();

// The process's peak resident memory in bytes (getrusage); nullopt when the query fails.
std::optional<unsigned long long> peak_resident_bytes();

// Parses the start time (field 22, clock ticks since boot) out of the text of
// /proc/<pid>/stat; the command name in parentheses may hold spaces and ')'.
std::optional<unsigned long long> parse_stat_start_ticks(const char* text);

// The start time of process PID in clock ticks since boot (field 22 of /proc/PID/stat);
// nullopt when there is no such process or its file cannot be read. With the boot's id it
// tells one process from a later one that was given the same id.
std::optional<unsigned long long> process_start_ticks(std::uint32_t pid);

// The id of this boot of the system (/proc/sys/kernel/random/boot_id, without its line
// feed); empty when it cannot be read.
std::string boot_id();

}  // namespace zelkor::platform
