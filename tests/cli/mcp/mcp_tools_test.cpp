// The child run behind the MCP tools: capped pipe readers on pipes the test
// feeds, the run of a child with its exit code, streams, time-out and start
// failures (/bin/sh serves as the child program here; the real console
// program runs in the end-to-end tests), and the zelkor_run report text.
#include "cli/mcp/mcp_tools.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "cli/mcp/mcp_envelopes.h"
#include "cli/mcp/mcp_workspace.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

// Gives DATA in chunks of exactly the size each read asks for, and records
// the sizes asked for.
class SliceReader final : public platform::PipeReader {
  public:
    explicit SliceReader(std::string data) : data_(std::move(data)) {}
    std::ptrdiff_t read(char* out, std::size_t size) override {
        asked.push_back(size);
        const std::size_t n = std::min(size, data_.size() - at_);
        std::memcpy(out, data_.data() + at_, n);
        at_ += n;
        return static_cast<std::ptrdiff_t>(n);
    }
    std::vector<std::size_t> asked;

  private:
    std::string data_;
    std::size_t at_ = 0;
};

TEST(McpPipeReader, KeepsWholeChunksUpToTheCapThenDrains) {
    std::string data;
    for (int i = 0; i < 300000; ++i) data.push_back(static_cast<char>('a' + i % 26));
    SliceReader reader(data);
    std::string kept;
    read_pipe_capped(reader, kept);
    // 49 reads of 4096 bytes reach 200704, the first size at or above the cap.
    EXPECT_EQ(kept, data.substr(0, 49 * 4096));
    // Every byte was read, so a writer would never block.
    std::size_t asks = reader.asked.size();
    EXPECT_EQ(asks, 300000 / 4096 + 2);  // the partial last chunk and the end
    for (std::size_t size : reader.asked) EXPECT_EQ(size, kMcpPipeReadSize);
}

TEST(McpPipeReader, ExactlyTheCapStopsKeeping) {
    SliceReader reader(std::string(kMcpOutputCap + 4096, 'x'));
    std::string kept(kMcpOutputCap - 4096, 'y');  // one more chunk reaches the cap
    read_pipe_capped(reader, kept);
    EXPECT_EQ(kept.size(), kMcpOutputCap);
}

TEST(McpPipeReader, CutInsideACharacterIsRepairedInTheReply) {
    // One ASCII byte, then two-byte characters: the cut at 200704 bytes falls
    // inside a character.
    std::string data = "a";
    for (int i = 0; i < 150000; ++i) data += "\xC3\xA9";
    SliceReader reader(data);
    std::string kept;
    read_pipe_capped(reader, kept);
    ASSERT_EQ(kept.size(), 200704u);
    EXPECT_EQ(kept.back(), '\xC3');
    CliRunResult r;
    r.started = true;
    r.out = kept;
    const std::string reply = mcp_run_report({"x"}, "/w", r);
    JsonValue v;
    std::string error;
    ASSERT_TRUE(json_parse(reply, v, &error)) << error;
    const std::string text = v.members["content"].items[0].members["text"].string;
    EXPECT_NE(text.find("\xC3\xA9\xEF\xBF\xBD\n...[output truncated]"), std::string::npos);
}

TEST(McpPipeReader, RealPipeFedByAWriterThread) {
    platform::Pipe pipe;
    int error = 0;
    ASSERT_TRUE(platform::process_service().make_pipe(pipe, error)) << error;
    std::string data;
    for (int i = 0; i < 300000; ++i) data.push_back(static_cast<char>('0' + i % 10));
    std::thread writer([&] {
        // Uneven writes: the pipe hands the reader chunks of any size.
        for (std::size_t at = 0; at < data.size(); at += 7919) {
            EXPECT_TRUE(pipe.writer->write_all(std::string_view(data).substr(at, 7919)));
        }
        pipe.writer->close();
    });
    std::string kept;
    read_pipe_capped(*pipe.reader, kept);
    writer.join();
    EXPECT_GE(kept.size(), kMcpOutputCap);
    EXPECT_LE(kept.size(), kMcpOutputCap + kMcpPipeReadSize - 1);
    EXPECT_EQ(kept, data.substr(0, kept.size()));
}

CliRunResult run_sh(const std::string& script, std::uint32_t timeout_ms = 60000,
                    const std::string& dir = "", std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"-c", script, "sh"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_child(platform::process_service(), "/bin/sh", args, dir, timeout_ms);
}

TEST(McpChildRun, ExitCodesAndStreams) {
    CliRunResult r = run_sh("printf out; printf err >&2; exit 2");
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 2u);
    EXPECT_EQ(r.out, "out");
    EXPECT_EQ(r.err, "err");
    EXPECT_EQ(r.error, "");
    r = run_sh("exit 255");  // what exit(-1) gives on Linux
    EXPECT_EQ(r.exit_code, 255u);
    r = run_sh("kill -9 $$");
    EXPECT_EQ(r.exit_code, 137u);
    // Standard input is empty.
    r = run_sh("cat; echo done");
    EXPECT_EQ(r.out, "done\n");
}

TEST(McpChildRun, ArgumentsReachTheChildWhole) {
    const CliRunResult r =
        run_sh("printf '[%s]' \"$@\"", 60000, "", {"my room.zelk", "", "a\"b", "$HOME;ls"});
    EXPECT_EQ(r.out, "[my room.zelk][][a\"b][$HOME;ls]");
}

TEST(McpChildRun, LargeOutputIsCappedAndDrained) {
    const CliRunResult r =
        run_sh("head -c 300000 /dev/zero | tr '\\000' o; head -c 250000 /dev/zero >&2; exit 0");
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_GE(r.out.size(), kMcpOutputCap);
    EXPECT_LE(r.out.size(), kMcpOutputCap + kMcpPipeReadSize - 1);
    EXPECT_EQ(r.out.find_first_not_of('o'), std::string::npos);
    EXPECT_GE(r.err.size(), kMcpOutputCap);
}

TEST(McpChildRun, TimeOutKillsTheChildAndWhatItStarted) {
    // The grandchild holds the pipes; the kill reaches it through the group,
    // so the readers end and the call returns.
    const CliRunResult r = run_sh("printf partial; sleep 1000 & sleep 1000", 0);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.exit_code, 137u);
    const CliRunResult quick = run_sh("exit 0", 60000);
    EXPECT_FALSE(quick.timed_out);
}

TEST(McpChildRun, WorkingFolder) {
    char tmpl[] = "/tmp/zelkor-mcp-tools-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const CliRunResult r = run_sh("pwd -P", 60000, tmpl);
    EXPECT_EQ(r.out, fs::canonical(tmpl).string() + "\n");
    fs::remove_all(tmpl);
    const CliRunResult missing = run_sh("exit 0", 60000, "/nonexistent/zelkor");
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.error, "could not start zelkor_cli: No such file or directory");
}

// Fails every pipe, as a process out of descriptors would.
class NoPipes final : public platform::ProcessService {
  public:
    platform::SpawnResult spawn(const platform::SpawnOptions&) override {
        platform::SpawnResult r;
        r.failure = platform::SpawnResult::Failure::kPipes;
        r.error = EMFILE;
        return r;
    }
    bool make_pipe(platform::Pipe&, int& error) override {
        error = EMFILE;
        return false;
    }
};

TEST(McpChildRun, StartFailures) {
    NoPipes no_pipes;
    CliRunResult r = run_child(no_pipes, "/bin/sh", {}, "", 1000);
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.error, "could not create pipes");
    auto none = platform::make_none_process_service();
    r = run_child(*none, "/bin/sh", {}, "", 1000);
    EXPECT_EQ(r.error, "could not start zelkor_cli: Function not implemented");
    // A NUL inside the folder cannot reach the system unchanged.
    r = run_sh("exit 0", 1000, std::string("/tmp\0/x", 7));
    EXPECT_EQ(r.error, "could not start zelkor_cli: Invalid argument");
    EXPECT_EQ(mcp_run_report({"stats"}, "/w", r), mcp_tool_result(r.error, true));
}

// Absent: the default. A number from 1 to below 4e9: truncated to whole milliseconds.
// Anything else is refused (nullopt): below 1 ms the run would be killed at once.
TEST(McpRunTimeout, AcceptedRangeAndTruncation) {
    constexpr std::uint32_t kRefused = 0;
    struct Case {
        const char* arguments;
        std::uint32_t ms;
    };
    const Case cases[] = {
        {"{}", 300000},
        {"{\"timeout_ms\":1500.9}", 1500},
        {"{\"timeout_ms\":1}", 1},
        {"{\"timeout_ms\":3999999999.9}", 3999999999u},
        {"{\"timeout_ms\":0.5}", kRefused},
        {"{\"timeout_ms\":0.999}", kRefused},
        {"{\"timeout_ms\":4e9}", kRefused},
        {"{\"timeout_ms\":1e300}", kRefused},
        {"{\"timeout_ms\":0}", kRefused},
        {"{\"timeout_ms\":-0.0}", kRefused},
        {"{\"timeout_ms\":-5}", kRefused},
        {"{\"timeout_ms\":\"1500\"}", kRefused},
        {"{\"timeout_ms\":null}", kRefused},
        {"{\"timeout_ms\":[100]}", kRefused},
    };
    for (const Case& c : cases) {
        JsonValue v;
        ASSERT_TRUE(json_parse(c.arguments, v));
        const std::optional<std::uint32_t> ms = mcp_run_timeout_ms(v);
        EXPECT_EQ(ms.value_or(kRefused), c.ms) << c.arguments;
    }
    // The refusal is a tool error and nothing runs.
    JsonValue arguments;
    ASSERT_TRUE(json_parse("{\"args\":[\"stats\"],\"timeout_ms\":0.5}", arguments));
    EXPECT_EQ(mcp_call_tool("zelkor_run", &arguments, "/w"),
              mcp_tool_result(
                  "\"timeout_ms\" must be a number of milliseconds from 1 to below 4000000000.",
                  true));
}

// A JSON string can escape half of a surrogate pair alone ("caf\udcc3.zelk"), which names
// no character; such an argument or folder is refused before anything runs, where it would
// have become a file name of the bytes ED B3 83. Whole pairs and every character pass.
TEST(McpRunArguments, TextsThatAreNotUnicodeAreRefused) {
    const std::string tail =
        "; file names, folders and other texts must be whole Unicode characters.";
    const struct {
        const char* arguments;
        std::string refusal;  // empty: the call runs
    } cases[] = {
        {R"({"args":["new","--out","caf\udcc3.zelk"]})",
         "Item 3 of \"args\" is not valid Unicode: it holds the lone surrogate \\udcc3" + tail},
        {R"({"args":["new","--out","\ud83d.zelk"]})",
         "Item 3 of \"args\" is not valid Unicode: it holds the lone surrogate \\ud83d" + tail},
        {R"({"args":["new","--out","\ud83d\ud83d\ude00.zelk"]})",
         "Item 3 of \"args\" is not valid Unicode: it holds the lone surrogate \\ud83d" + tail},
        {R"({"args":["ne\udfffw"]})",
         "Item 1 of \"args\" is not valid Unicode: it holds the lone surrogate \\udfff" + tail},
        {R"({"args":["new","--name","a\udc00"]})",
         "Item 3 of \"args\" is not valid Unicode: it holds the lone surrogate \\udc00" + tail},
        {R"({"args":["stats"],"cwd":"sub\udcc3"})",
         "\"cwd\" is not valid Unicode: it holds the lone surrogate \\udcc3" + tail},
        {R"({"args":["new","--out","caf\u00e9 \ud83d\ude00.zelk"]})", ""},
        {R"({"args":["new","--out","caf\u00c3.zelk"]})", ""},
    };
    char folder[] = "/tmp/zelkor-mcp-unicode-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const McpWorkspace workspace = mcp_workspace(folder, nullptr, nullptr);
    for (const auto& c : cases) {
        JsonValue arguments;
        ASSERT_TRUE(json_parse(c.arguments, arguments)) << c.arguments;
        const McpPreparedCall call = mcp_prepare_call("zelkor_run", &arguments, folder, workspace);
        if (c.refusal.empty()) {
            EXPECT_FALSE(call.answer.has_value())
                << c.arguments << ": " << call.answer.value_or("");
        } else {
            EXPECT_EQ(call.answer.value_or(""), mcp_tool_result(c.refusal, true)) << c.arguments;
        }
    }
    EXPECT_TRUE(fs::is_empty(folder));
    fs::remove_all(folder);
}

TEST(McpRunReport, TextPieces) {
    CliRunResult r;
    r.started = true;
    r.out = "faces=0\n";
    EXPECT_EQ(mcp_run_report({"stats", "--in", "my room.zelk"}, "/work", r),
              mcp_tool_result("$ zelkor_cli stats --in my room.zelk\ncwd: /work\nexit code: 0\n"
                              "--- stdout ---\nfaces=0\n",
                              false));
    r.out.clear();
    r.err = "Failed\n";
    r.exit_code = 1;
    EXPECT_EQ(mcp_run_report({"stats"}, "/w", r),
              mcp_tool_result("$ zelkor_cli stats\ncwd: /w\nexit code: 1\n--- stderr ---\nFailed\n",
                              true));
    r.err.clear();
    r.exit_code = 4294967295u;
    EXPECT_EQ(mcp_run_report({"x"}, "/w", r),
              mcp_tool_result("$ zelkor_cli x\ncwd: /w\nexit code: 4294967295", true));
    r.exit_code = 137;
    r.timed_out = true;
    r.out = "partial";
    EXPECT_EQ(mcp_run_report({"x"}, "/w", r),
              mcp_tool_result("$ zelkor_cli x\ncwd: /w\nTIMED OUT\n--- stdout ---\npartial", true));
    // What the command had written before it was stopped is named, inside the folder
    // relative to it.
    r.written = {"/w/a.zelk", "/w/sub/b \"1\".obj", "/elsewhere/c.mtl"};
    EXPECT_EQ(
        mcp_run_report({"x"}, "/w", r),
        mcp_tool_result("$ zelkor_cli x\ncwd: /w\nTIMED OUT after writing \"a.zelk\", "
                        "\"sub/b \\\"1\\\".obj\", \"/elsewhere/c.mtl\"\n--- stdout ---\npartial",
                        true));
    r.written.clear();
    // Exactly the cap on either stream gets the mark.
    r.timed_out = false;
    r.exit_code = 0;
    r.out.clear();
    r.err.assign(kMcpOutputCap, 'e');
    EXPECT_EQ(mcp_run_report({"x"}, "/w", r),
              mcp_tool_result("$ zelkor_cli x\ncwd: /w\nexit code: 0\n--- stderr ---\n" + r.err +
                                  "\n...[output truncated]",
                              false));
    r.err.pop_back();
    EXPECT_EQ(mcp_run_report({"x"}, "/w", r).find("truncated"), std::string::npos);
}

}  // namespace
}  // namespace zelkor
