// End-to-end runs of the real zelkor_cli binary: usage paths, the frame's
// refusals with their exit codes and streams, and locale independence.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/command_registry.h"
#include "refusal_cases.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

using Process = test::Run;

// Runs the binary with ARGS in a fresh temporary folder; ENV entries are added
// to the environment.
Process run_cli_process(const std::vector<std::string>& args,
                        const std::vector<std::string>& env = {}) {
    char folder[] = "/tmp/zelkor_cli_test_XXXXXX";
    if (mkdtemp(folder) == nullptr) return {};
    const std::filesystem::path dir(folder);
    Process p = test::run_cli_in(dir, args, env);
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
        // A word that names no command is named on standard error; no word, no line.
        EXPECT_EQ(p.err, args.empty() ? "" : "zelkor_cli: unknown command 'nosuchcommand'\n");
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
    EXPECT_EQ(p.err, "zelkor_cli: unknown command 'nosuchcommand'\n");
    p = run_cli_process({"faces-scale", "--size", "800x450"});
    EXPECT_EQ(p.err, "--size must be X,Y,Z (comma-separated floats)\n");
    // The render family reads the image size; the scan then reaches --dir.
    p = run_cli_process({"still", "--size", "800x450", "--dir", "1,2"});
    EXPECT_EQ(p.err, "--dir must be X,Y,Z (comma-separated floats)\n");
    // A deferred refusal says nothing while no command of its group runs.
    p = run_cli_process({"nosuchcommand", "--blade-count", "0", "--roof-pitch", "steep"});
    EXPECT_EQ(p.err, "zelkor_cli: unknown command 'nosuchcommand'\n");
    EXPECT_EQ(p.out, usage_text());
}

TEST(CliProcess, NumbersIgnoreTheUserLocale) {
    const Process p = run_cli_process({"nosuchcommand", "--dir", "0.5,1.5,2", "--amount", "2.5"},
                                      {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"});
    EXPECT_EQ(p.err, "zelkor_cli: unknown command 'nosuchcommand'\n");
    EXPECT_EQ(p.code, 1);
    const Process comma =
        run_cli_process({"nosuchcommand", "--amount", "2,5"}, {"LC_ALL=de_DE.UTF-8"});
    EXPECT_EQ(comma.err, "--amount must be a float\n");
}

// A command whose model grows past the memory it may use ends with a sentence that says
// what it was doing, exit 1 and nothing written, not with an abort: the child's address
// space is capped (setrlimit), and 100000 copies of a 4096-corner face need several times
// the cap. The sanitizers reserve more address space than any cap allows, so their builds
// skip it.
TEST(CliProcess, OutOfMemoryIsARefusalThatSaysWhatRanOut) {
    if (test::kSanitizerBuild) GTEST_SKIP() << "sanitizer builds reserve the address space";
    char folder[] = "/tmp/zelkor_cli_test_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::filesystem::path dir(folder);
    ASSERT_EQ(test::run_cli_in(dir, {"new", "--out", "c.zelk"}).code, 0);
    ASSERT_EQ(test::run_cli_in(dir, {"create-circle", "--in", "c.zelk", "--at", "0,0,0",
                                     "--radius", "1", "--segments", "4096", "--out", "c.zelk"})
                  .code,
              0);
    const test::Run r = test::run_cli_with(
        dir,
        {"faces-array", "--in", "c.zelk", "--face", "0", "--count", "100000", "--step", "3,0,0",
         "--out", "big.zelk"},
        (dir / ".stdout").string(), [] {
            const rlimit cap{1536ull << 20, 1536ull << 20};
            setrlimit(RLIMIT_AS, &cap);
        });
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "zelkor_cli: out of memory while running faces-array; nothing was written\n");
    EXPECT_EQ(test::slurp(dir / ".stdout"), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "big.zelk"));
    std::filesystem::remove_all(dir);
}

// A shell line's programs get the status a sanitizer report ends them with in the address
// build, and a line ending with that status fails the test that ran it, whatever it expects
// (a report would otherwise end the console program with 1, its own refusal status). Outside
// the sanitizer builds the status is the line's own.
TEST(ShellLines, ASanitizerReportStatusFailsTheTest) {
    const std::string options = test::sh("printf '%s' \"$ASAN_OPTIONS|$UBSAN_OPTIONS\"").out;
#if defined(__SANITIZE_ADDRESS__)
    const std::string asan = options.substr(0, options.find('|')), ubsan = options.substr(options.find('|') + 1);
    EXPECT_EQ(test::sanitizer_flag(asan, "exitcode"), "66") << options;
    EXPECT_EQ(test::sanitizer_flag(ubsan, "exitcode"), "66") << options;
    // The caller's own options are kept before it.
    if (const char* given = std::getenv("UBSAN_OPTIONS"); given && *given) {
        EXPECT_EQ(ubsan.rfind(given, 0), 0u) << options;
    }
#else
    EXPECT_EQ(options, std::string(std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "") + "|" +
                           (std::getenv("UBSAN_OPTIONS") ? std::getenv("UBSAN_OPTIONS") : ""));
#endif
    if (test::kSanitizerBuild) {
        EXPECT_NONFATAL_FAILURE(test::sh("echo report; exit 66"), "ended on a sanitizer report");
    } else {
        EXPECT_EQ(test::sh("exit 66").code, 66);
    }
    EXPECT_EQ(test::sh("exit 1").code, 1);
}

}  // namespace
}  // namespace zelkor
