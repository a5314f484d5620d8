#include "platform/process_info.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace zelkor::platform {

std::optional<unsigned long long> parse_stat_start_ticks(const char* text) {
    if (!text) return std::nullopt;
    const char* close = std::strrchr(text, ')');
    if (!close) return std::nullopt;
    // Fields after the name start at field 3 (state); the start time is field 22.
    const char* p = close + 1;
    for (int field = 3; field <= 22; ++field) {
        while (*p == ' ') ++p;
        if (!*p) return std::nullopt;
        if (field == 22) {
            char* end = nullptr;
            errno = 0;
            unsigned long long v = std::strtoull(p, &end, 10);
            if (end == p || errno != 0) return std::nullopt;
            return v;
        }
        while (*p && *p != ' ') ++p;
    }
    return std::nullopt;
}

namespace {

// The whole text of a small file of /proc; nullopt when it cannot be read.
std::optional<std::string> proc_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

}  // namespace

std::optional<unsigned long long> process_start_ticks(std::uint32_t pid) {
    // 0 and ids past pid_t's range name no process.
    if (pid == 0 || pid > 0x7FFFFFFFu) return std::nullopt;
    const auto text = proc_text("/proc/" + std::to_string(pid) + "/stat");
    return text ? parse_stat_start_ticks(text->c_str()) : std::nullopt;
}

std::string boot_id() {
    std::string id = proc_text("/proc/sys/kernel/random/boot_id").value_or(std::string());
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
    return id;
}

std::optional<double> process_age_ms() {
    const auto text = proc_text("/proc/self/stat");
    if (!text) return std::nullopt;
    const auto ticks = parse_stat_start_ticks(text->c_str());
    const long hz = sysconf(_SC_CLK_TCK);
    timespec boot{};
    if (!ticks || hz <= 0 || clock_gettime(CLOCK_BOOTTIME, &boot) != 0) return std::nullopt;
    const double now_ms = boot.tv_sec * 1000.0 + boot.tv_nsec / 1e6;
    const double start_ms = static_cast<double>(*ticks) * 1000.0 / static_cast<double>(hz);
    return now_ms > start_ms ? now_ms - start_ms : 0.0;
}

std::optional<unsigned long long> peak_resident_bytes() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0 || usage.ru_maxrss < 0) return std::nullopt;
    return static_cast<unsigned long long>(usage.ru_maxrss) * 1024ull;  // Linux counts KiB
}

}  // namespace zelkor::platform
