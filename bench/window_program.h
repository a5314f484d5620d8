// Starting the real interactive program for a benchmark: under the display of the benchmark,
// with private per-user folders under ROOT and the performance log written to LOG.
#pragma once
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace zelkor::bench {

// The zelkor_win32 built beside this benchmark program.
inline std::filesystem::path window_program() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / "zelkor_win32";
}

// Starts zelkor_win32 with ARGS (and EXTRA_ENV, "NAME=value" each); the child's id, or -1
// when it could not be started.
inline pid_t start_window_program(const std::filesystem::path& root, const std::filesystem::path& log,
                                  const std::vector<std::string>& args = {},
                                  const std::vector<std::string>& extra_env = {}) {
    std::filesystem::create_directories(root / "run");
    ::chmod((root / "run").c_str(), 0700);
    std::vector<std::string> env{"DISPLAY=" + std::string(std::getenv("DISPLAY")),
                                 "XDG_CONFIG_HOME=" + (root / "c").string(),
                                 "XDG_STATE_HOME=" + (root / "s").string(),
                                 "XDG_RUNTIME_DIR=" + (root / "run").string(),
                                 "ZELKOR_PERF_LOG=" + log.string(), "ZELKOR_NO_PRIORITY_BOOST=1"};
    if (const char* home = std::getenv("HOME")) env.push_back(std::string("HOME=") + home);
    if (const char* xa = std::getenv("XAUTHORITY")) env.push_back(std::string("XAUTHORITY=") + xa);
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> words{window_program().string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

}  // namespace zelkor::bench
