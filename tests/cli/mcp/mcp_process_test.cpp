// The real `zelkor_cli mcp` over pipes: the start banner, requests an SDK
// client never sends (malformed lines, arrays, cut-short requests, unknown
// methods, escaped string ids, a 5 MB line, invalid UTF-8, a time-out of half
// a millisecond), after each of which the server still answers a ping, and
// the two tools running real console commands in a scratch folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "cli/command_registry.h"
#include "cli/mcp/mcp_call_record.h"
#include "cli/mcp/mcp_envelopes.h"
#include "core/foundation/json.h"
#include "platform/process.h"
#include "support/cli_runner.h"
#include "support/sanitizer_children.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

struct ScratchDir {
    fs::path path;
    ScratchDir() {
        char tmpl[] = "/tmp/zelkor-mcp-XXXXXX";
        path = ::mkdtemp(tmpl);
        path = fs::canonical(path);
    }
    ~ScratchDir() { fs::remove_all(path); }
};

// One running server with its three streams on pipes.
class Server {
  public:
    explicit Server(const fs::path& dir, std::vector<std::string> extra_args = {}) {
        platform::SpawnOptions o;
        o.program = ZELKOR_CLI_PATH;
        o.argv = {ZELKOR_CLI_PATH, "mcp"};
        o.argv.insert(o.argv.end(), extra_args.begin(), extra_args.end());
        o.working_dir = dir.string();
        o.in = platform::ChildStream::kPipe;
        platform::SpawnResult s = platform::process_service().spawn(o);
        if (!s.child) throw std::runtime_error("server did not start");
        child_ = std::move(s.child);
        in_ = child_->take_stdin();
        out_ = child_->take_stdout();
        err_ = child_->take_stderr();
    }

    void send(std::string_view bytes) { ASSERT_TRUE(in_->write_all(bytes)); }

    // The next reply line, without its line feed; empty at the end of output.
    std::string reply() {
        for (;;) {
            const std::size_t lf = buffer_.find('\n');
            if (lf != std::string::npos) {
                std::string line = buffer_.substr(0, lf);
                buffer_.erase(0, lf + 1);
                return line;
            }
            char chunk[65536];
            const std::ptrdiff_t n = out_->read(chunk, sizeof chunk);
            if (n <= 0) return std::exchange(buffer_, {});
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    std::string request(std::string_view line) {
        send(std::string(line) + "\n");
        return reply();
    }

    // Sends a ping with ID and expects its answer next: anything the server
    // wrote for earlier silent lines would come first and fail this.
    void expect_ping(int id) {
        const std::string text = std::to_string(id);
        EXPECT_EQ(request("{\"jsonrpc\":\"2.0\",\"id\":" + text + ",\"method\":\"ping\"}"),
                  "{\"jsonrpc\":\"2.0\",\"id\":" + text + ",\"result\":{}}");
    }

    // Closes the input, reads the rest, and returns the exit code.
    std::uint32_t finish(std::string* rest_out = nullptr, std::string* err_out = nullptr) {
        in_->close();
        std::string err;
        std::thread t([&] {
            char chunk[4096];
            std::ptrdiff_t n;
            while ((n = err_->read(chunk, sizeof chunk)) > 0) err.append(chunk, n);
        });
        std::string rest = buffer_;
        char chunk[4096];
        std::ptrdiff_t n;
        while ((n = out_->read(chunk, sizeof chunk)) > 0) rest.append(chunk, n);
        t.join();
        child_->wait();
        if (rest_out) *rest_out = rest;
        if (err_out) *err_out = err;
        return child_->exit_code();
    }

  private:
    std::unique_ptr<platform::ChildProcess> child_;
    std::unique_ptr<platform::PipeWriter> in_;
    std::unique_ptr<platform::PipeReader> out_;
    std::unique_ptr<platform::PipeReader> err_;
    std::string buffer_;
};

// The text and isError of a tools/call reply with ID.
struct ToolReply {
    std::string text;
    bool is_error = false;
};

ToolReply tool_reply(const std::string& line, int id) {
    JsonValue v;
    std::string error;
    EXPECT_TRUE(json_parse(line, v, &error)) << error << ": " << line.substr(0, 300);
    ToolReply r;
    EXPECT_EQ(json_number_member(v, "id", -1), id) << line.substr(0, 300);
    const JsonValue* result = json_member(v, "result");
    if (result == nullptr) {
        ADD_FAILURE() << "no result: " << line.substr(0, 300);
        return r;
    }
    const JsonValue* content = json_member(*result, "content");
    if (content == nullptr || !content->is_array() || content->items.size() != 1) {
        ADD_FAILURE() << "no content: " << line.substr(0, 300);
        return r;
    }
    r.text = json_string_member(content->items[0], "text", "");
    const JsonValue* flag = json_member(*result, "isError");
    r.is_error = flag != nullptr && flag->boolean;
    // The server's console children inherit its environment, which in the sanitizer run gives
    // a report the status of its own: such a run fails the test, whatever it expects.
    if (test::kSanitizerBuild &&
        r.text.find("\nexit code: " + std::to_string(test::kSanitizerReportExit)) != std::string::npos)
        ADD_FAILURE() << "a console run of the server ended on a sanitizer report:\n" << r.text;
    return r;
}

std::string run_request(int id, const std::string& args_json, const std::string& more = "") {
    return "{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(id) +
           ",\"method\":\"tools/call\",\"params\":{\"name\":\"zelkor_run\",\"arguments\":{"
           "\"args\":" +
           args_json + more + "}}}";
}

TEST(McpServerProcess, BannerOnStandardErrorAndExitZeroAtTheEnd) {
    ScratchDir dir;
    Server server(dir.path);
    EXPECT_EQ(server.request("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/list\"}"),
              jsonrpc_result("1", mcp_tools_list()));
    std::string rest;
    std::string err;
    EXPECT_EQ(server.finish(&rest, &err), 0u);
    EXPECT_EQ(rest, "");
    EXPECT_EQ(err, "[zelkor-mcp] ready; commands run in " + dir.path.string() + "\n");
}

// The server takes no words after "mcp": the first one is refused as every command
// refuses what it does not take, and no server starts (no banner, no reply, nothing
// read from the input).
TEST(McpServerProcess, WordsAfterTheCommandAreRefused) {
    ScratchDir dir;
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"stray", "-v", "--in", "x"}, {"--bogus"}, {"-v"}, {""}}) {
        Server server(dir.path, words);
        server.send("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n");
        std::string rest;
        std::string err;
        EXPECT_EQ(server.finish(&rest, &err), 1u) << words.front();
        EXPECT_EQ(rest, "");
        EXPECT_EQ(err, "mcp: unknown argument " + words.front() +
                           " (see zelkor_cli with no arguments)\n");
    }
    EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST(McpServerProcess, SilentInputStillEndsWithExitZero) {
    ScratchDir dir;
    Server server(dir.path);
    server.send("\n  \t\n\r\n{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n");
    std::string rest;
    EXPECT_EQ(server.finish(&rest), 0u);
    EXPECT_EQ(rest, "");
}

TEST(McpServerProcess, RequestsNoClientLibrarySendsLeaveTheServerRunning) {
    ScratchDir dir;
    Server server(dir.path);
    int ping = 100;

    EXPECT_EQ(server.request("this is not json"),
              jsonrpc_error("null", -32700, "Parse error: at byte 0: expected 'true'"));
    server.expect_ping(++ping);
    EXPECT_EQ(server.request("[1]"),
              jsonrpc_error("null", -32600,
                            "Invalid Request: MCP protocol version 2025-06-18 has no batches; "
                            "send one message per line"));
    server.expect_ping(++ping);
    for (const char* line : {"null", "\"str\"", "123"}) {
        const std::string reply = server.request(line);
        EXPECT_EQ(reply.rfind("{\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32600,\"message\":"
                              "\"Invalid Request: a message must be a JSON object, not ",
                              0),
                  0u)
            << line << " -> " << reply;
        server.expect_ping(++ping);
    }
    // Ids come back exactly as sent; other kinds are refused.
    for (const char* id : {"1.5", "12345678901234567890", "\"s\""}) {
        EXPECT_EQ(server.request(std::string("{\"jsonrpc\":\"2.0\",\"id\":") + id +
                                 ",\"method\":\"ping\"}"),
                  std::string("{\"jsonrpc\":\"2.0\",\"id\":") + id + ",\"result\":{}}");
    }
    EXPECT_EQ(server.request("{\"jsonrpc\":\"2.0\",\"id\":true,\"method\":\"ping\"}"),
              jsonrpc_error("null", -32600,
                            "Invalid Request: \"id\" must be a string or a number, not a boolean"));
    // A tools/call notification is neither run nor answered.
    server.send(
        "{\"jsonrpc\":\"2.0\",\"method\":\"tools/call\",\"params\":{\"name\":\"zelkor_run\","
        "\"arguments\":{\"args\":[\"new\",\"--out\",\"notified.zelk\"]}}}\n");
    server.expect_ping(++ping);
    EXPECT_FALSE(fs::exists(dir.path / "notified.zelk"));
    const std::string cut = server.request("{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"pi");
    EXPECT_EQ(cut.rfind("{\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32700,\"message\":"
                        "\"Parse error: at byte ",
                        0),
              0u)
        << cut;
    server.expect_ping(++ping);
    EXPECT_EQ(server.request("{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"foo\"}"),
              "{\"jsonrpc\":\"2.0\",\"id\":3,\"error\":{\"code\":-32601,\"message\":\"Method not "
              "found: foo\"}}");
    server.send("{\"jsonrpc\":\"2.0\",\"method\":\"foo\"}\n");  // no id: no reply
    server.expect_ping(++ping);
    EXPECT_EQ(server.request("{\"jsonrpc\":\"2.0\",\"id\":\"x\\\"y\\\\z\\t\",\"method\":\"ping\"}"),
              "{\"jsonrpc\":\"2.0\",\"id\":\"x\\\"y\\\\z\\t\",\"result\":{}}");
    // A CR LF line end is answered like LF.
    EXPECT_EQ(server.request("{\"jsonrpc\":\"2.0\",\"id\":8,\"method\":\"ping\"}\r"),
              "{\"jsonrpc\":\"2.0\",\"id\":8,\"result\":{}}");

    // A 5 MB line is read to its end without being kept.
    std::string big = "{\"jsonrpc\":\"2.0\",\"id\":9,\"method\":\"ping\",\"pad\":\"";
    big += std::string(5 * 1000 * 1000, 'p') + "\"}";
    EXPECT_EQ(server.request(big),
              jsonrpc_error("null", -32700, "Parse error: message longer than 4194304 bytes"));
    server.expect_ping(++ping);

    // A line that is not UTF-8 is no JSON text: a parse error with id null, whatever id
    // it seems to name.
    EXPECT_EQ(server.request("{\"jsonrpc\":\"2.0\",\"id\":10,\"method\":\"x\xFF\xC3\"}"),
              jsonrpc_error("null", -32700, "Parse error: at byte 36: not valid UTF-8"));
    server.expect_ping(++ping);
    // A byte-order mark before the message is passed over.
    EXPECT_EQ(server.request("\xEF\xBB\xBF{\"jsonrpc\":\"2.0\",\"id\":13,\"method\":\"ping\"}\r"),
              "{\"jsonrpc\":\"2.0\",\"id\":13,\"result\":{}}");

    // Half a millisecond is refused before anything runs.
    ToolReply r =
        tool_reply(server.request(run_request(11, "[\"stats\"]", ",\"timeout_ms\":0.5")), 11);
    EXPECT_TRUE(r.is_error);
    EXPECT_EQ(r.text,
              "\"timeout_ms\" must be a number of milliseconds from 1 to below 4000000000.");
    server.expect_ping(++ping);

    // Parameters that are not an object are invalid params, and nothing runs.
    EXPECT_EQ(server.request("{\"jsonrpc\":\"2.0\",\"id\":12,\"method\":\"tools/call\",\"params\":7}"),
              jsonrpc_error("12", -32602,
                            "Invalid params: \"params\" of tools/call must be an object, not a number"));
    server.expect_ping(++ping);
    EXPECT_EQ(server.finish(), 0u);
}

TEST(McpServerProcess, ToolsRunConsoleCommandsInTheServerFolder) {
    ScratchDir dir;
    Server server(dir.path);
    const std::string cwd_line = "\ncwd: " + dir.path.string() + "\n";

    // zelkor_help: the usage text byte for byte, although the child exits 1.
    ToolReply r = tool_reply(
        server.request("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/call\",\"params\":{"
                       "\"name\":\"zelkor_help\",\"arguments\":{\"ignored\":true}}}"),
        1);
    EXPECT_FALSE(r.is_error);
    EXPECT_EQ(r.text, usage_text());

    r = tool_reply(server.request(run_request(2, "[\"new\",\"--out\",\"my room.zelk\"]")), 2);
    EXPECT_FALSE(r.is_error) << r.text;
    EXPECT_EQ(r.text, "$ zelkor_cli new --out my room.zelk" + cwd_line +
                          "exit code: 0\n--- stdout ---\nCreated an empty model, saved to \"my "
                          "room.zelk\"\n");
    EXPECT_TRUE(fs::is_regular_file(dir.path / "my room.zelk"));

    r = tool_reply(server.request(run_request(3, "[\"stats\",\"--in\",\"my room.zelk\"]")), 3);
    EXPECT_FALSE(r.is_error) << r.text;
    EXPECT_EQ(r.text.rfind("$ zelkor_cli stats --in my room.zelk" + cwd_line +
                               "exit code: 0\n--- stdout ---\nempty=1 ",
                           0),
              0u)
        << r.text;

    // A failing command: its exit code, only its standard error, isError.
    r = tool_reply(server.request(run_request(4, "[\"stats\",\"--in\",\"missing.zelk\"]")), 4);
    EXPECT_TRUE(r.is_error);
    EXPECT_EQ(r.text.rfind("$ zelkor_cli stats --in missing.zelk" + cwd_line +
                               "exit code: 1\n--- stderr ---\nFailed to load \"missing.zelk\"",
                           0),
              0u)
        << r.text;
    EXPECT_EQ(r.text.find("--- stdout ---"), std::string::npos);

    // "cwd" moves the child; an empty or non-text "cwd" keeps the server's.
    fs::create_directory(dir.path / "sub");
    r = tool_reply(
        server.request(run_request(5, "[\"new\",\"--out\",\"in-sub.zelk\"]", ",\"cwd\":\"sub\"")),
        5);
    EXPECT_FALSE(r.is_error) << r.text;
    EXPECT_EQ(r.text.rfind("$ zelkor_cli new --out in-sub.zelk\ncwd: sub\nexit code: 0", 0), 0u);
    EXPECT_TRUE(fs::is_regular_file(dir.path / "sub" / "in-sub.zelk"));
    for (const char* cwd : {",\"cwd\":\"\"", ",\"cwd\":42"}) {
        r = tool_reply(server.request(run_request(6, "[\"stats\",\"--in\",\"my room.zelk\"]", cwd)),
                       6);
        EXPECT_NE(r.text.find(cwd_line + "exit code: 0"), std::string::npos) << cwd;
    }
    r = tool_reply(server.request(run_request(7, "[\"stats\"]", ",\"cwd\":\"no-such-folder\"")), 7);
    EXPECT_TRUE(r.is_error);
    EXPECT_EQ(r.text, "could not start zelkor_cli: No such file or directory");

    // Time-outs out of range are refused; nothing runs.
    for (const char* t : {"0", "-5", "\"100\"", "4e9", "1e300"}) {
        r = tool_reply(server.request(run_request(8, "[\"stats\",\"--in\",\"my room.zelk\"]",
                                                  std::string(",\"timeout_ms\":") + t)),
                       8);
        EXPECT_TRUE(r.is_error) << t << ": " << r.text;
        EXPECT_EQ(r.text.find("$ zelkor_cli"), std::string::npos) << t;
    }

    // "mcp" later in the list is passed on; release tooling is refused.
    r = tool_reply(server.request(run_request(9, "[\"stats\",\"--in\",\"mcp\"]")), 9);
    EXPECT_NE(r.text.find("exit code: 1"), std::string::npos);
    r = tool_reply(server.request(run_request(10, "[\"update-sign\",\"--key\",\"k\"]")), 10);
    EXPECT_TRUE(r.is_error);
    EXPECT_EQ(r.text,
              "\"update-sign\" is release tooling; run it yourself, not through an AI app.");
    EXPECT_EQ(server.finish(), 0u);
}

// Through the real server: a call replaces a .gltf file only when it is glTF, refuses a
// name that is not Unicode before anything runs, and a call whose command fails leaves no
// folder it made; the server folder then holds only what the calls wrote.
TEST(McpServerProcess, CallsLeaveNoFileOrFolderTheyWereNotToWrite) {
    ScratchDir dir;
    const std::string not_gltf = "{\"not\":\"gltf\"}";
    std::ofstream(dir.path / "data.gltf") << not_gltf;
    Server server(dir.path);

    ToolReply r =
        tool_reply(server.request(run_request(1, R"(["export-gltf","--out","data.gltf"])")), 1);
    EXPECT_TRUE(r.is_error);
    EXPECT_EQ(r.text,
              "--out \"data.gltf\" is not a glTF file (it is not a JSON object with an "
              "\"asset\" object among the members of its first 512 bytes); the server "
              "writes over a file only with one of its own kind.");
    EXPECT_EQ(test::slurp(dir.path / "data.gltf"), not_gltf);
    // A glTF file is replaced by one (its buffer, which carries no mark, is taken away first:
    // the server does not write over one that holds bytes).
    for (int id : {2, 3}) {
        fs::remove(dir.path / "scene.gltf.bin");
        r = tool_reply(server.request(run_request(id, R"(["export-gltf","--out","scene.gltf"])")),
                       id);
        EXPECT_FALSE(r.is_error) << r.text;
    }

    r = tool_reply(server.request(run_request(4, R"(["new","--out","caf\udcc3.zelk"])")), 4);
    EXPECT_TRUE(r.is_error);
    EXPECT_EQ(r.text,
              "Item 3 of \"args\" is not valid Unicode: it holds the lone surrogate "
              "\\udcc3; file names, folders and other texts must be whole Unicode "
              "characters.");
    r = tool_reply(server.request(run_request(5, R"(["new","--out","caf\u00e9.zelk"])")), 5);
    EXPECT_FALSE(r.is_error) << r.text;

    r = tool_reply(server.request(run_request(6, R"(["faces-translate","--faces","0","--delta",)"
                                                 R"("0,0,1","--out","newdir/"])")),
                   6);
    EXPECT_TRUE(r.is_error);
    EXPECT_NE(r.text.find("exit code: 1\n--- stderr ---\nFailed to save: \"newdir/\""),
              std::string::npos)
        << r.text;
    EXPECT_EQ(server.finish(), 0u);

    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir.path)) {
        names.push_back(e.path().lexically_relative(dir.path).string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"caf\xC3\xA9.zelk", "data.gltf", "scene.gltf",
                                               "scene.gltf.bin"}));
}

// The real server's time-out, against a command made to stop for good at its first rename:
// stopped before it, whenever the time-out comes, nothing was replaced and the call leaves
// neither a temporary file nor a folder; stopped after it, the answer names what was
// written exactly when the file was replaced (how far the command got by then is up to the
// machine; what the answer says of it is not).
TEST(McpServerProcess, ATimedOutCallAnswersWithWhatItsCommandWrote) {
    ScratchDir dir;
    for (const char* hold : {"before-rename", "after-rename"}) {
        SCOPED_TRACE(hold);
        ::setenv(kMcpTestHoldVariable, hold, 1);
        Server server(dir.path);
        ::unsetenv(kMcpTestHoldVariable);
        const ToolReply r =
            tool_reply(server.request(run_request(1, R"(["new","--out","made/deeper/m.zelk"])",
                                                  ",\"timeout_ms\":1500")),
                       1);
        EXPECT_TRUE(r.is_error);
        const std::string status = r.text.substr(0, r.text.find("\n--- "));
        const std::string head =
            "$ zelkor_cli new --out made/deeper/m.zelk\ncwd: " + dir.path.string() + "\n";
        const bool written = fs::exists(dir.path / "made/deeper/m.zelk");
        if (std::string_view(hold) == "before-rename") {
            EXPECT_FALSE(written);
        }
        EXPECT_EQ(status, head + (written ? "TIMED OUT after writing \"made/deeper/m.zelk\""
                                          : "TIMED OUT"));
        EXPECT_EQ(server.finish(), 0u);
        if (!written) {
            EXPECT_TRUE(fs::is_empty(dir.path));
        }
        fs::remove_all(dir.path / "made");
    }
}

}  // namespace
}  // namespace zelkor
