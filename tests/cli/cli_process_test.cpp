// End-to-end runs of the real zelkor_cli binary: usage paths, the frame's
// refusals with their exit codes and streams, and locale independence.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/command_registry.h"
#include "refusal_cases.h"

namespace zelkor {
namespace {

struct Process {
    int code = -1;
    std::string out;
    std::string err;
};

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the binary with ARGS in a fresh temporary folder; ENV entries are added
// to the environment.
Process run_cli_process(const std::vector<std::string>& args,
                        const std::vector<std::string>& env = {}) {
    char folder[] = "/tmp/zelkor_cli_test_XXXXXX";
    if (mkdtemp(folder) == nullptr) return {};
    const std::filesystem::path dir(folder);
    const std::string out_path = (dir / "out").string();
    const std::string err_path = (dir / "err").string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || chdir(folder) != 0) _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        std::string program = ZELKOR_CLI_PATH;
        argv.push_back(program.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Process p;
    p.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    p.out = slurp(out_path);
    p.err = slurp(err_path);
    std::filesystem::remove_all(dir);
    return p;
}

TEST(CliProcess, NoWordAndUnknownWordPrintTheUsage) {
    const std::string usage = usage_text();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"nosuchcommand"},
          std::vector<std::string>{"nosuchcommand", "--bogus", "stray", "--face", "3"}}) {
        const Process p = run_cli_process(args);
        EXPECT_EQ(p.code, 1);
        EXPECT_EQ(p.out, usage);
        EXPECT_EQ(p.err, "");
    }
}

TEST(CliProcess, ImmediateRefusalsEndTheRunWithExitOne) {
    for (const Refusal& c : refusal_table()) {
        if (c.group != kNow) continue;
        const Process p = run_cli_process({c.command, c.flag, c.value});
        EXPECT_EQ(p.code, 1) << c.flag << " " << c.value;
        EXPECT_EQ(p.err, std::string(c.message) + "\n") << c.flag << " " << c.value;
        EXPECT_EQ(p.out, "") << c.flag;
    }
}

TEST(CliProcess, MissingValuesAndDeferredErrors) {
    Process p = run_cli_process({"faces-area", "--dir"});
    EXPECT_EQ(p.code, 1);
    EXPECT_EQ(p.err, "--dir requires X,Y,Z (comma-separated floats)\n");
    // A value flag standing last is no flag at all: the run goes on.
    p = run_cli_process({"nosuchcommand", "--faces"});
    EXPECT_EQ(p.err, "");
    p = run_cli_process({"faces-scale", "--size", "800x450"});
    EXPECT_EQ(p.err, "--size must be X,Y,Z (comma-separated floats)\n");
    // The render family reads the image size; the scan then reaches --dir.
    p = run_cli_process({"still", "--size", "800x450", "--dir", "1,2"});
    EXPECT_EQ(p.err, "--dir must be X,Y,Z (comma-separated floats)\n");
    // A deferred refusal says nothing while no command of its group runs.
    p = run_cli_process({"nosuchcommand", "--blade-count", "0", "--roof-pitch", "steep"});
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(p.out, usage_text());
}

TEST(CliProcess, NumbersIgnoreTheUserLocale) {
    const Process p = run_cli_process({"nosuchcommand", "--dir", "0.5,1.5,2", "--amount", "2.5"},
                                      {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"});
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(p.code, 1);
    const Process comma =
        run_cli_process({"nosuchcommand", "--amount", "2,5"}, {"LC_ALL=de_DE.UTF-8"});
    EXPECT_EQ(comma.err, "--amount must be a float\n");
}

}  // namespace
}  // namespace zelkor
