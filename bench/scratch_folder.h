// A private scratch folder for the benchmarks that write files: made once per run under the
// temporary folder with an unpredictable name, removed when the program ends. A run that is
// killed (a timeout, Ctrl+C) cannot remove its folder, and the large benchmarks leave
// hundreds of megabytes each, so every new folder's name carries its program's process id
// and the first call removes the folders of programs that are no longer running.
#pragma once
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string>
#include <system_error>

namespace zelkor::bench {

inline constexpr const char* kScratchPrefix = "zelkor-bench-";

// The process id in a scratch folder's name ("zelkor-bench-<pid>-XXXXXX"), or 0.
inline pid_t scratch_owner(const std::string& name) {
    const std::string prefix = kScratchPrefix;
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    long pid = 0;
    const auto [end, ec] = std::from_chars(first, last, pid);
    if (ec != std::errc() || end == first || end == last || *end != '-' || pid <= 0) return 0;
    return static_cast<pid_t>(pid);
}

// Removes the scratch folders of programs that have ended. A folder whose id belongs to a
// running process (the owner, or another that got its id) is kept.
inline void remove_abandoned_scratch_folders(const std::filesystem::path& temp) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
        const pid_t owner = scratch_owner(it->path().filename().string());
        if (owner == 0 || owner == ::getpid()) continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::remove_all(it->path(), ignored);
    }
}

inline const std::filesystem::path& scratch_folder() {
    static const std::filesystem::path dir = [] {
        const std::filesystem::path temp = std::filesystem::temp_directory_path();
        remove_abandoned_scratch_folders(temp);
        std::string pattern =
            (temp / (std::string(kScratchPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return std::filesystem::path(pattern);
    }();
    // Registered once the path exists, so the removal runs before the path is destroyed.
    static const bool removed_at_exit = std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(scratch_folder(), ignored);
    }) == 0;
    (void)removed_at_exit;
    return dir;
}

}  // namespace zelkor::bench
