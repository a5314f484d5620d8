// The resident set's high mark of the benchmark's own process, for benchmarks that report the
// memory a step takes beside its time: reset_peak_memory() gives freed memory back and starts
// a new mark at the resident set, peak_memory_mib() reads the mark (Linux /proc/self).
#pragma once
#include <malloc.h>

#include <fstream>
#include <string>

#include "core/mesh/record_blocks.h"

namespace zelkor::bench {

// A line "KEY:  N kB" of /proc/self/status in MiB, -1 when unreadable.
inline double status_mib(const char* key) {
    const std::string prefix = std::string(key) + ":";
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;
    }
    return -1;
}

// The high mark since the last reset_peak_memory, in MiB (right after it, the resident set).
inline double peak_memory_mib() {
    return status_mib("VmHWM");
}

// Gives freed memory back to the system (the record-block cache, then malloc's), then starts a
// new high mark at the resident set.
inline void reset_peak_memory() {
    trim_record_blocks(0);
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace zelkor::bench
