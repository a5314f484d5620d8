// The dispatch frame run in-process over a registry whose every command has a
// stub handler: early commands, refusals with their exit codes, deferred
// groups, branch checks, the usage path and exceptions.
#include "cli/dispatch.h"

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <stdexcept>

#include "cli/model_io.h"

#include "refusal_cases.h"

namespace zelkor {
namespace {

int g_calls = 0;
std::string g_in;

int stub_handler(const CliOptions& o) {
    ++g_calls;
    g_in = o.in;
    return 7;
}
int early_handler(int argc, char** argv) {
    return argc * 10 + (argv[argc] == nullptr ? 1 : 0);
}
int throwing_handler(const CliOptions&) {
    throw std::runtime_error("out of room");
}

bool out_given(const CliOptions& o) {
    return o.out_given;
}
bool faces_given(const CliOptions& o) {
    return o.faces_given;
}
constexpr CommandCheck kProbeChecks[] = {
    {CommandCheck::Kind::kRequire, faces_given, "probe requires --faces"},
    {CommandCheck::Kind::kRequire, out_given, "probe requires --out"}};

// The real registry, every command built as a stub, plus three test commands.
std::vector<CommandSpec> stub_registry() {
    std::vector<CommandSpec> reg(command_registry().begin(), command_registry().end());
    for (CommandSpec& spec : reg) {
        if (spec.words.empty()) continue;
        if (spec.words == "mcp" || spec.words == "jpp") {
            spec.early = early_handler;
        } else {
            spec.handler = stub_handler;
        }
    }
    reg.push_back({"probe", " --faces N --out file.zelk", false, OutForm::kPath, kProbeChecks,
                   nullptr, stub_handler});
    reg.push_back({"explode-now", "", false, OutForm::kNotRead, {}, nullptr, throwing_handler});
    return reg;
}

struct CliRun {
    int code = -1;
    std::string out;
    std::string err;
};

CliRun run(std::vector<std::string> args, std::span<const CommandSpec> registry) {
    args.insert(args.begin(), "zelkor_cli");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    g_calls = 0;
    CliRun r;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    r.code = run_cli_guarded(static_cast<int>(args.size()), argv.data(), registry);
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

TEST(Dispatch, EveryRefusalEndsWithItsLineAndExitOne) {
    const std::vector<CommandSpec> reg = stub_registry();
    for (const Refusal& c : refusal_table()) {
        // Immediate refusals stop any command before it runs; deferred ones
        // stop only their group's commands, which the second word stands for.
        static const std::map<DeferredGroup, std::string> kGroupCommand = {
            {DeferredGroup::kNone, "stats"},
            {DeferredGroup::kProfile, "loft"},
            {DeferredGroup::kWall, "gen-wall"},
            {DeferredGroup::kStair, "gen-stair"},
            {DeferredGroup::kScreenJoinery, "window-joinery"},
            {DeferredGroup::kTile, "tile-face"},
            {DeferredGroup::kRoofRailing, "railing"}};
        const std::string command = c.group == kNow && std::string(c.command) != "x"
                                        ? c.command
                                        : kGroupCommand.at(c.group);
        const CliRun r = run({command, c.flag, c.value}, reg);
        EXPECT_EQ(r.code, 1) << command << " " << c.flag << " " << c.value;
        EXPECT_EQ(r.err, std::string(c.message) + "\n") << command << " " << c.flag;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(g_calls, 0) << c.flag;
    }
}

TEST(Dispatch, DeferredRefusalsStopOnlyTheirGroup) {
    const std::vector<CommandSpec> reg = stub_registry();
    // Outside the group the flag is not read at all: refused as unknown, good value or bad.
    CliRun r = run({"stats", "--blade-count", "0"}, reg);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "zelkor_cli: unknown option --blade-count for stats\n");
    EXPECT_EQ(g_calls, 0);
    r = run({"facade-screen", "--joinery-rows", "0"}, reg);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "--joinery-rows must be a positive integer\n");
    r = run({"flat-roof", "--rail-infill", "Glass", "--roof-slab", "x"}, reg);
    EXPECT_EQ(r.err, "--roof-slab must be a float\n");
    r = run({"sweep-profile", "--loft-samples", "-1"}, reg);
    EXPECT_EQ(r.err, "--loft-samples must be a non-negative integer\n");
    r = run({"gen-wall", "--wall-height", "2.8"}, reg);
    EXPECT_EQ(r.code, 7);
    r = run({"gen-wall", "--wall-height", "2.8", "--tile-seed", "-1"}, reg);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "zelkor_cli: unknown option --tile-seed for gen-wall\n");
}

TEST(Dispatch, BranchChecksRunInOrderBeforeTheHandler) {
    const std::vector<CommandSpec> reg = stub_registry();
    CliRun r = run({"probe"}, reg);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "probe requires --faces\n");
    EXPECT_EQ(g_calls, 0);
    r = run({"probe", "--faces", "1", "--out", "m.zelk"}, reg);
    EXPECT_EQ(r.code, 7);
    EXPECT_EQ(g_calls, 1);
    // The default output path does not satisfy a check of the given-marker.
    r = run({"probe", "--faces", "1"}, reg);
    EXPECT_EQ(r.err, "probe requires --out\n");
}

TEST(Dispatch, UsagePathsAndEarlyCommands) {
    const std::vector<CommandSpec> reg = stub_registry();
    const std::string usage = usage_text(reg);
    CliRun r = run({}, reg);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, usage);
    EXPECT_EQ(r.err, "");
    r = run({"nosuchcommand", "--bogus", "x"}, reg);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, usage);
    r = run({"nosuchcommand", "--dir", "1,2"}, reg);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "--dir must be X,Y,Z (comma-separated floats)\n");
    // Early commands see the whole argument vector and never the scan.
    r = run({"mcp", "--dir", "1,2"}, reg);
    EXPECT_EQ(r.code, 41);  // four arguments, null-terminated
    EXPECT_EQ(r.err, "");
    r = run({"jpp"}, reg);
    EXPECT_EQ(r.code, 21);
}

TEST(Dispatch, PositionalInputAndAliases) {
    const std::vector<CommandSpec> reg = stub_registry();
    run({"stats", "model.zelk"}, reg);
    EXPECT_EQ(g_in, "model.zelk");
    run({"list-lights", "a.zelk"}, reg);
    EXPECT_EQ(g_in, "a.zelk");
    // thicken takes no bare input: the word is refused rather than lost to the built-in model.
    const CliRun r = run({"thicken", "a.zelk", "--distance", "0.1", "--out", "b.zelk"}, reg);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "zelkor_cli: unexpected word 'a.zelk' for thicken: no flag takes it as its value (to "
              "read it as the model, give --in a.zelk)\n");
    EXPECT_EQ(g_calls, 0);
}

TEST(Dispatch, OutOfMemoryNamesWhatTheRunWasDoing) {
    std::vector<CommandSpec> reg = stub_registry();
    reg.push_back({"starve", "", false, OutForm::kNotRead, {}, nullptr,
                   [](const CliOptions&) -> int { throw std::bad_alloc(); }});
    CliRun r = run({"starve"}, reg);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "zelkor_cli: out of memory while running starve; nothing was written\n");
    // The innermost activity the failure left is the one named.
    reg.back().handler = [](const CliOptions&) -> int {
        const DoingNote loading("loading \"big.zelk\"");
        throw std::bad_alloc();
    };
    r = run({"starve"}, reg);
    EXPECT_EQ(r.err, "zelkor_cli: out of memory while loading \"big.zelk\"; nothing was written\n");
    // A later run names its own.
    reg.back().handler = [](const CliOptions&) -> int { throw std::bad_alloc(); };
    r = run({"starve"}, reg);
    EXPECT_EQ(r.err, "zelkor_cli: out of memory while running starve; nothing was written\n");
}

TEST(Dispatch, ExceptionsBecomeOneLineAndExitOne) {
    const std::vector<CommandSpec> reg = stub_registry();
    const CliRun r = run({"explode-now"}, reg);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "zelkor_cli: out of room\n");
}

}  // namespace
}  // namespace zelkor
