// The real interactive program started under the test display with private per-user
// folders, its channel socket, and its end by SIGTERM.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "shell_fixture.h"
#include "support/display.h"
#include "support/sanitizer_children.h"
#include "support/wait_scale.h"

extern char** environ;

namespace zelkor::testing {

namespace fs = std::filesystem;

// Starts PROGRAM (an interactive program: this build's or an installed one) with
// ARGS under ROOT's private per-user folders (the caller's XDG_ and ZELKOR_ values
// dropped), without the Welcome window or a priority boost, with a sanitizer report
// ending it with kSanitizerReportExit, plus EXTRA_ENV (which also replaces any caller
// variable of the same name, such as DISPLAY); its process id, or -1.
inline pid_t start_program_at(const fs::path& program, const fs::path& root, const std::vector<std::string>& args,
                              const std::vector<std::string>& extra_env) {
    const auto given_in = [](const std::vector<std::string>& list, const std::string& s) {
        const std::string name = s.substr(0, s.find('=') + 1);
        for (const auto& e : list) {
            if (e.rfind(name, 0) == 0) return true;
        }
        return false;
    };
    std::vector<std::string> report_env;
    for (std::string& e : test::sanitizer_exit_env())
        if (!given_in(extra_env, e)) report_env.push_back(std::move(e));
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        if (s.rfind("XDG_", 0) == 0 || s.rfind("ZELKOR_", 0) == 0 || given_in(extra_env, s) ||
            given_in(report_env, s))
            continue;
        env.push_back(s);
    }
    env.insert(env.end(), report_env.begin(), report_env.end());
    env.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
    env.push_back("XDG_STATE_HOME=" + (root / "state").string());
    env.push_back("XDG_DATA_HOME=" + (root / "data").string());
    env.push_back("XDG_RUNTIME_DIR=" + (root / "run").string());
    env.push_back("ZELKOR_NO_PRIORITY_BOOST=1");
    // The Welcome window would wait for the user at start.
    env.push_back("ZELKOR_NO_WELCOME=1");
    for (const auto& e : extra_env) env.push_back(e);
    std::vector<std::string> argv_s{program.string()};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

// This build's interactive program, as start_program_at.
inline pid_t start_program(const fs::path& root, const std::vector<std::string>& args,
                           const std::vector<std::string>& extra_env) {
    return start_program_at(ZELKOR_WIN32_PATH, root, args, extra_env);
}

class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        ZELKOR_SKIP_WITHOUT_GTK_DISPLAY();
        root_ = make_private_temp("zelkor-gui");
        fs::create_directories(root_ / "run");
        ::chmod((root_ / "run").c_str(), 0700);
    }
    void TearDown() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
    }
    void start(const std::vector<std::string>& args, const std::vector<std::string>& extra_env) {
        pid_ = start_program(root_, args, extra_env);
        ASSERT_GT(pid_, 0);
    }
    // The window's channel socket, once the program listens.
    fs::path wait_for_socket() {
        const fs::path sock = root_ / "run" / "zelkor" / ("window-" + std::to_string(pid_) + ".sock");
        for (int i = 0; i < scaled_wait(600) && !fs::exists(sock); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return sock;
    }
    int stop() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    fs::path root_;
    pid_t pid_ = -1;
};


}  // namespace zelkor::testing
