// The MCP server loop in-process: framing (line feeds, CR, blank lines, lines
// split across reads, over-long lines), the method table with its id rules,
// the parse and method errors, and the tool checks that answer before any
// child is started.
#include "cli/mcp/mcp_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "cli/mcp/mcp_envelopes.h"
#include "cli/mcp/mcp_tools.h"

namespace zelkor {
namespace {

// Hands out the given chunks, one per read (split further when a read asks
// for less), then the end of the stream.
class ChunkReader final : public platform::PipeReader {
  public:
    explicit ChunkReader(std::vector<std::string> chunks) : chunks_(chunks.begin(), chunks.end()) {}
    std::ptrdiff_t read(char* data, std::size_t size) override {
        if (chunks_.empty()) return 0;
        std::string& front = chunks_.front();
        const std::size_t n = std::min(size, front.size());
        std::memcpy(data, front.data(), n);
        front.erase(0, n);
        if (front.empty()) chunks_.pop_front();
        return static_cast<std::ptrdiff_t>(n);
    }

  private:
    std::deque<std::string> chunks_;
};

class CollectWriter final : public platform::PipeWriter {
  public:
    bool write_all(std::string_view bytes) override {
        writes.emplace_back(bytes);
        return !fail;
    }
    void close() override {}
    std::vector<std::string> writes;
    bool fail = false;
};

std::vector<std::string> serve(std::vector<std::string> chunks, bool fail_writes = false) {
    ChunkReader in(std::move(chunks));
    CollectWriter out;
    out.fail = fail_writes;
    EXPECT_EQ(mcp_serve_streams(in, out, "/srv"), 0);
    return out.writes;
}

// LINE as a JSON-RPC 2.0 client sends it: each message object of a line that parses (the
// line itself, or each object of a batch) that names no version gets "jsonrpc":"2.0" first.
// Any other line is left as it is.
std::string v2(std::string_view line) {
    JsonValue value;
    if (!json_parse(line, value, nullptr)) return std::string(line);
    std::vector<std::string_view> objects;
    if (value.is_object()) {
        objects.push_back(line);
    } else if (value.is_array()) {
        const std::vector<std::string_view> texts = json_item_texts(line);
        for (std::size_t i = 0; i < texts.size() && i < value.items.size(); ++i) {
            if (value.items[i].is_object()) objects.push_back(texts[i]);
        }
    }
    std::string out(line);
    // From the last object back, so the earlier offsets stay.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        JsonValue object;
        if (!json_parse(*it, object, nullptr) || json_member(object, "jsonrpc") != nullptr) continue;
        const std::size_t brace = static_cast<std::size_t>(it->data() - line.data()) + it->find('{');
        const bool empty = object.members.empty();
        out.insert(brace + 1, empty ? "\"jsonrpc\":\"2.0\"" : "\"jsonrpc\":\"2.0\",");
    }
    return out;
}

std::string handle_as_sent(std::string_view line) {
    const std::optional<std::string> reply = mcp_handle_line(line, "/srv");
    return reply ? *reply : "<none>";
}

std::string handle(std::string_view line) {
    return handle_as_sent(v2(line));
}

const std::string kPing1 = "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}";

std::string tool_text(std::string_view text, bool is_error) {
    return mcp_tool_result(text, is_error);
}

TEST(McpLines, BlankLinesAndCarriageReturns) {
    for (const char* blank : {"", " ", "\t", " \t  ", "\r", " \t\r"}) {
        EXPECT_EQ(handle(blank), "<none>") << testing::PrintToString(blank);
    }
    EXPECT_EQ(handle("{\"id\":1,\"method\":\"ping\"}\r"), kPing1);
    // Only one carriage return is removed; a second one is JSON white space.
    EXPECT_EQ(handle("{\"id\":1,\"method\":\"ping\"}\r\r"), kPing1);
    EXPECT_EQ(handle("{\"id\":1,\"method\":\"ping\"}\r\rx"),
              jsonrpc_error("null", -32700,
                            "Parse error: at byte 26: trailing characters after top-level value"));
}

TEST(McpLines, ParseErrors) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"{\"id\":5,\"method\":\"pi", "Parse error: at byte 20: unterminated string"},
        {"not json", nullptr},
        {"{\"id\":1}{}", nullptr},
    };
    for (const Case& c : cases) {
        const std::string reply = handle(c.line);
        // The id is null even when the text names one.
        EXPECT_EQ(reply.rfind("{\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32700,", 0),
                  0u)
            << c.line << " -> " << reply;
        // The parser's reason always follows.
        EXPECT_EQ(reply.find("\"Parse error: \""), std::string::npos) << reply;
        if (c.message != nullptr) {
            EXPECT_EQ(reply, jsonrpc_error("null", -32700, c.message)) << c.line;
        }
    }
    // Nesting beyond the parser's limit is a parse error, not a crash.
    const std::string deep = "{\"id\":1,\"params\":" + std::string(100000, '[') + "}";
    EXPECT_NE(handle(deep).find("nesting too deep"), std::string::npos);
}

// JSON text is UTF-8: a line holding a byte that starts no well-formed sequence is no
// JSON text, answered with the parse error and id null whatever it names, never with a
// repaired echo of its id or method.
TEST(McpLines, LinesThatAreNotUtf8AreParseErrors) {
    struct Case {
        std::string line;
        std::size_t at;
    };
    const Case cases[] = {
        {"{\"jsonrpc\":\"2.0\",\"id\":\"\xFF\",\"method\":\"ping\"}", 23},
        {"{\"jsonrpc\":\"2.0\",\"id\":\"a\xC3\",\"method\":\"ping\"}", 24},         // cut short
        {"{\"jsonrpc\":\"2.0\",\"id\":\"\xC0\xAF\",\"method\":\"ping\"}", 23},     // overlong
        {"{\"jsonrpc\":\"2.0\",\"id\":\"\xED\xA0\x80\",\"method\":\"ping\"}", 23}, // a surrogate
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"x\xFF\"}", 35},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\",\"x\xF8\":1}", 42},
        {"\xFF{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}", 0},
        {"\xEF\xBB{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}", 0},  // half a mark
    };
    for (const Case& c : cases) {
        EXPECT_EQ(handle_as_sent(c.line),
                  jsonrpc_error("null", -32700,
                                "Parse error: at byte " + std::to_string(c.at) + ": not valid UTF-8"))
            << testing::PrintToString(c.line);
    }
    // Well-formed UTF-8 of every length passes, and is echoed as sent.
    EXPECT_EQ(handle_as_sent("{\"jsonrpc\":\"2.0\",\"id\":\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8F\xA0\",\"method\":\"ping\"}"),
              "{\"jsonrpc\":\"2.0\",\"id\":\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8F\xA0\",\"result\":{}}");
}

// A byte-order mark that opens a line is passed over: the message is answered as if it
// were not there, its id echoed (a batch too); a mark anywhere else is what it is.
TEST(McpLines, ByteOrderMarkIsPassedOver) {
    const std::string bom = "\xEF\xBB\xBF";
    EXPECT_EQ(handle_as_sent(bom + "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}"), kPing1);
    EXPECT_EQ(handle_as_sent(bom + "{\"jsonrpc\":\"2.0\",\"id\":\"s\",\"method\":\"ping\"}\r"),
              "{\"jsonrpc\":\"2.0\",\"id\":\"s\",\"result\":{}}");
    EXPECT_EQ(handle_as_sent(bom), "<none>");
    EXPECT_EQ(handle_as_sent(bom + " \t"), "<none>");
    // Only one mark is passed over; a second one is no JSON.
    EXPECT_EQ(handle_as_sent(bom + bom + "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}"),
              jsonrpc_error("null", -32700,
                            "Parse error: at byte 3: a byte-order mark may only open the message"));
    McpSession session;
    mcp_handle_line(bom + "{\"jsonrpc\":\"2.0\",\"id\":0,\"method\":\"initialize\",\"params\":{"
                    "\"protocolVersion\":\"2025-03-26\"}}",
                    "/srv", session);
    EXPECT_EQ(session.protocol_version, "2025-03-26");
    EXPECT_EQ(mcp_handle_line(bom + "[{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}]", "/srv",
                              session)
                  .value_or("<none>"),
              "[" + kPing1 + "]");
    // The server loop, which hands a batch that runs tools to a worker, reads the same.
    const std::string call = "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/call\",\"params\":{"
                             "\"name\":\"zelkor_run\",\"arguments\":{\"args\":[]}}}";
    const std::vector<std::string> writes = serve(
        {"{\"jsonrpc\":\"2.0\",\"id\":0,\"method\":\"initialize\",\"params\":{\"protocolVersion\":"
         "\"2025-03-26\"}}\n",
         bom + "[" + call + "]\n", bom + bom + "[" + call + "]\n"});
    // The batch is answered by a worker, the refused line at once: in either order.
    ASSERT_EQ(writes.size(), 3u);
    std::vector<std::string> later(writes.begin() + 1, writes.end());
    std::sort(later.begin(), later.end());
    EXPECT_EQ(later,
              (std::vector<std::string>{
                  "[" + jsonrpc_result("2", tool_text("\"args\" must be a non-empty array of strings.", true)) +
                      "]\n",
                  jsonrpc_error("null", -32700,
                                "Parse error: at byte 3: a byte-order mark may only open the message") +
                      "\n"}));
}

// Valid JSON that is not a message object is an invalid request, with the reason.
TEST(McpLines, NonObjectsAreInvalidRequests) {
    struct Case {
        const char* line;
        const char* reason;
    };
    const Case cases[] = {
        {"null", "a message must be a JSON object, not null"},
        {"\"str\"", "a message must be a JSON object, not a string"},
        {"123", "a message must be a JSON object, not a number"},
        {"true", "a message must be a JSON object, not a boolean"},
        {"[]", "MCP protocol version 2025-06-18 has no batches; send one message per line"},
        {"[1]", "MCP protocol version 2025-06-18 has no batches; send one message per line"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(handle(c.line),
                  jsonrpc_error("null", -32600, std::string("Invalid Request: ") + c.reason))
            << c.line;
    }
}

TEST(McpMethods, KnownMethodsAnswerRequests) {
    EXPECT_EQ(handle("{\"jsonrpc\":\"2.0\",\"id\":\"r-1\",\"method\":\"resources/list\"}"),
              "{\"jsonrpc\":\"2.0\",\"id\":\"r-1\",\"result\":{\"resources\":[]}}");
    EXPECT_EQ(handle("{\"id\":2,\"method\":\"prompts/list\"}"),
              "{\"jsonrpc\":\"2.0\",\"id\":2,\"result\":{\"prompts\":[]}}");
    EXPECT_EQ(handle("{\"id\":1,\"method\":\"tools/list\"}"),
              jsonrpc_result("1", mcp_tools_list()));
    // The method name is compared byte for byte.
    EXPECT_EQ(handle("{\"id\":1,\"method\":\"Ping\"}"),
              jsonrpc_error("1", -32601, "Method not found: Ping"));
}

// A message without an id is a notification: never answered, whatever its method, and a
// tools/call notification is not run (a tool that would start a child answers nothing).
TEST(McpMethods, NotificationsAreNeverAnswered) {
    for (const char* line :
         {"{\"method\":\"ping\"}", "{\"method\":\"tools/list\"}", "{\"method\":\"initialize\"}",
          "{\"jsonrpc\":\"2.0\",\"method\":\"foo\"}",
          "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}",
          "{\"method\":\"tools/call\",\"params\":{\"name\":\"zelkor_help\"}}", "{}"}) {
        EXPECT_EQ(handle(line), "<none>") << line;
    }
    // Responses (to requests the server never sends) get no answer either.
    EXPECT_EQ(handle("{\"id\":3,\"result\":{}}"), "<none>");
    EXPECT_EQ(handle("{\"id\":3,\"error\":{\"code\":1,\"message\":\"x\"}}"), "<none>");
}

TEST(McpMethods, BadIdsAndMethodsAreInvalidRequests) {
    EXPECT_EQ(handle("{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"foo\"}"),
              "{\"jsonrpc\":\"2.0\",\"id\":3,\"error\":{\"code\":-32601,\"message\":\"Method not "
              "found: foo\"}}");
    struct Case {
        const char* line;
        const char* id;
        const char* reason;
    };
    const Case cases[] = {
        {"{\"id\":null,\"method\":\"ping\"}", "null", "\"id\" must be a string or a number, not null"},
        {"{\"id\":true,\"method\":\"ping\"}", "null",
         "\"id\" must be a string or a number, not a boolean"},
        {"{\"id\":{\"a\":1},\"method\":\"ping\"}", "null",
         "\"id\" must be a string or a number, not an object"},
        {"{\"id\":[1],\"method\":\"foo\"}", "null", "\"id\" must be a string or a number, not an array"},
        {"{\"id\":4}", "4", "\"method\" must be a string"},
        {"{\"id\":4,\"method\":17}", "4", "\"method\" must be a string"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(handle(c.line),
                  jsonrpc_error(c.id, -32600, std::string("Invalid Request: ") + c.reason))
            << c.line;
    }
}

// Only JSON-RPC 2.0 is spoken: another version, or none, is an invalid request, the id
// echoed when it is one, also for what would otherwise be a notification.
TEST(McpMethods, MessagesOfAnotherJsonRpcVersionAreInvalidRequests) {
    const std::string reason = "Invalid Request: \"jsonrpc\" must be \"2.0\"";
    const struct {
        const char* line;
        const char* id;
    } cases[] = {
        {"{\"jsonrpc\":\"1.0\",\"id\":1,\"method\":\"ping\"}", "1"},
        {"{\"id\":1,\"method\":\"ping\"}", "1"},
        {"{\"jsonrpc\":2.0,\"id\":\"a\",\"method\":\"tools/list\"}", "\"a\""},
        {"{\"jsonrpc\":\"2.0 \",\"id\":7,\"method\":\"tools/call\"}", "7"},
        {"{\"jsonrpc\":null,\"id\":true,\"method\":\"ping\"}", "null"},
        {"{\"method\":\"notifications/initialized\"}", "null"},
        {"{\"id\":3,\"result\":{}}", "3"},
        {"{}", "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(handle_as_sent(c.line), jsonrpc_error(c.id, -32600, reason)) << c.line;
    }
    EXPECT_EQ(handle_as_sent("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}"), kPing1);
}

TEST(McpMethods, IdsAreEchoedExactly) {
    EXPECT_EQ(handle("{\"id\":\"a\\\"b\\\\c\\u00e9\\n\",\"method\":\"ping\"}"),
              "{\"jsonrpc\":\"2.0\",\"id\":\"a\\\"b\\\\c\\u00e9\\n\",\"result\":{}}");
    for (const char* id : {"7", "2.0", "1.5", "12345678901234567890", "-0", "1E+2", "\"\\ud800\""}) {
        EXPECT_EQ(handle(std::string("{\"id\": ") + id + " ,\"method\":\"ping\"}"),
                  std::string("{\"jsonrpc\":\"2.0\",\"id\":") + id + ",\"result\":{}}")
            << id;
    }
}

// The server answers the client's version when it speaks it, else its own.
TEST(McpMethods, InitializeNegotiatesTheProtocolVersion) {
    struct Case {
        const char* params;  // nullptr: no params
        const char* version;
    };
    const Case cases[] = {
        {nullptr, "2025-06-18"},
        {"{}", "2025-06-18"},
        {"{\"protocolVersion\":20250618}", "2025-06-18"},
        {"{\"protocolVersion\":null}", "2025-06-18"},
        {"{\"protocolVersion\":\"2024-11-05\"}", "2024-11-05"},
        {"{\"protocolVersion\":\"2025-03-26\"}", "2025-03-26"},
        {"{\"protocolVersion\":\"2025-06-18\"}", "2025-06-18"},
        {"{\"protocolVersion\":\"2025-11-25\"}", "2025-11-25"},
        {"{\"protocolVersion\":\"\"}", "2025-06-18"},
        {"{\"protocolVersion\":\"1999-01-01\"}", "2025-06-18"},
        {"{\"protocolVersion\":\"anything at all\"}", "2025-06-18"},
    };
    for (const Case& c : cases) {
        std::string line = "{\"id\":0,\"method\":\"initialize\"";
        if (c.params != nullptr) line += std::string(",\"params\":") + c.params;
        line += "}";
        EXPECT_EQ(handle(line), jsonrpc_result("0", mcp_initialize_result(c.version))) << line;
    }
    // initialize may come more than once and needs no order.
    EXPECT_EQ(handle("{\"id\":1,\"method\":\"initialize\"}"),
              handle("{\"id\":1,\"method\":\"initialize\"}"));
}

// "params" that is not an object is Invalid params for every method the server knows,
// naming the method and what came; an absent "params" is the empty object, and an unknown
// method stays unknown whatever its params. Nothing runs.
TEST(McpMethods, ParamsThatAreNotAnObjectAreInvalidParams) {
    const std::pair<const char*, const char*> kinds[] = {
        {"[]", "an array"}, {"[\"2025-11-25\"]", "an array"}, {"7", "a number"},
        {"\"x\"", "a string"}, {"true", "a boolean"}, {"null", "null"}};
    for (const char* method :
         {"initialize", "tools/list", "tools/call", "ping", "resources/list", "prompts/list"}) {
        for (const auto& [params, kind] : kinds) {
            const std::string line = std::string("{\"id\":4,\"method\":\"") + method +
                                     "\",\"params\":" + params + "}";
            EXPECT_EQ(handle(line),
                      jsonrpc_error("4", -32602,
                                    std::string("Invalid params: \"params\" of ") + method +
                                        " must be an object, not " + kind))
                << line;
        }
    }
    EXPECT_EQ(handle("{\"id\":4,\"method\":\"nope\",\"params\":[]}"),
              jsonrpc_error("4", -32601, "Method not found: nope"));
    // A notification gets no answer, whatever its params.
    EXPECT_EQ(handle("{\"method\":\"tools/call\",\"params\":[]}"), "<none>");
    EXPECT_EQ(handle("{\"id\":1,\"method\":\"ping\",\"params\":{}}"), kPing1);
}

// Batches are answered as one array only in the protocol version that has them.
TEST(McpMethods, BatchesFollowTheNegotiatedVersion) {
    McpSession session;
    auto reply = [&](std::string_view line) {
        const std::optional<std::string> r = mcp_handle_line(v2(line), "/srv", session);
        return r ? *r : std::string("<none>");
    };
    const std::string batch = "[{\"id\":1,\"method\":\"ping\"},{\"method\":\"ping\"},7,[],"
                              "{\"id\":\"b\",\"method\":\"nope\"}]";
    EXPECT_EQ(reply(batch),
              jsonrpc_error("null", -32600,
                            "Invalid Request: MCP protocol version 2025-06-18 has no batches; send "
                            "one message per line"));
    reply("{\"id\":1,\"method\":\"initialize\",\"params\":{\"protocolVersion\":\"2025-03-26\"}}");
    EXPECT_EQ(session.protocol_version, "2025-03-26");
    EXPECT_EQ(reply(batch),
              "[" + kPing1 + "," +
                  jsonrpc_error("null", -32600,
                                "Invalid Request: a message must be a JSON object, not a number") +
                  "," + jsonrpc_error("null", -32600, "Invalid Request: a batch may not hold a batch") +
                  "," + jsonrpc_error("\"b\"", -32601, "Method not found: nope") + "]");
    EXPECT_EQ(reply("[{\"method\":\"ping\"},{\"method\":\"notifications/initialized\"}]"), "<none>");
    EXPECT_EQ(reply("[]"), jsonrpc_error("null", -32600, "Invalid Request: an empty batch"));
    reply("{\"id\":2,\"method\":\"initialize\",\"params\":{\"protocolVersion\":\"2025-11-25\"}}");
    EXPECT_EQ(reply("[{\"id\":1,\"method\":\"ping\"}]"),
              jsonrpc_error("null", -32600,
                            "Invalid Request: MCP protocol version 2025-11-25 has no batches; send "
                            "one message per line"));
}

TEST(McpTools, ChecksAnswerBeforeAnythingRuns) {
    const std::string args_message = "\"args\" must be a non-empty array of strings.";
    const std::string item_message = "Every item in \"args\" must be a string.";
    struct Case {
        const char* params;
        std::string text;
    };
    const Case cases[] = {
        {nullptr, "Unknown tool: "},
        {"{}", "Unknown tool: "},
        {"{\"name\":5}", "Unknown tool: "},
        {"{\"name\":\"zelkor_walk\"}", "Unknown tool: zelkor_walk"},
        {"{\"name\":\"ZELKOR_RUN\"}", "Unknown tool: ZELKOR_RUN"},
        {"{\"name\":\"zelkor_run\"}", args_message},
        {"{\"name\":\"zelkor_run\",\"arguments\":null}", args_message},
        {"{\"name\":\"zelkor_run\",\"arguments\":[\"stats\"]}", args_message},
        {"{\"name\":\"zelkor_run\",\"arguments\":{}}", args_message},
        {"{\"name\":\"zelkor_run\",\"arguments\":{\"args\":\"stats\"}}", args_message},
        {"{\"name\":\"zelkor_run\",\"arguments\":{\"args\":[]}}", args_message},
        {"{\"name\":\"zelkor_run\",\"arguments\":{\"args\":{\"0\":\"stats\"}}}", args_message},
        {"{\"name\":\"zelkor_run\",\"arguments\":{\"args\":[\"stats\",3]}}", item_message},
        {"{\"name\":\"zelkor_run\",\"arguments\":{\"args\":[null]}}", item_message},
        {"{\"name\":\"zelkor_run\",\"arguments\":{\"args\":[\"stats\",[\"x\"]]}}", item_message},
        // A NUL cannot reach a process argument.
        {"{\"name\":\"zelkor_run\",\"arguments\":{\"args\":[\"stats\",\"--in\",\"a\\u0000b\"]}}",
         item_message},
        // The item check runs before the command word checks.
        {"{\"name\":\"zelkor_run\",\"arguments\":{\"args\":[\"mcp\",1]}}", item_message},
        {"{\"name\":\"zelkor_run\",\"arguments\":{\"args\":[\"mcp\"]}}",
         "\"mcp\" starts a server; it is not a command to run."},
        {"{\"name\":\"zelkor_run\",\"arguments\":{\"args\":[\"update-keygen\",\"--private-out\","
         "\"k\"]}}",
         "\"update-keygen\" is release tooling; run it yourself, not through an AI app."},
        {"{\"name\":\"zelkor_run\",\"arguments\":{\"args\":[\"update-sign\"]}}",
         "\"update-sign\" is release tooling; run it yourself, not through an AI app."},
        {"{\"name\":\"zelkor_run\",\"arguments\":{\"args\":[\"update-verify\"],\"cwd\":\"/\"}}",
         "\"update-verify\" is release tooling; run it yourself, not through an AI app."},
    };
    for (const Case& c : cases) {
        std::string line = "{\"id\":9,\"method\":\"tools/call\"";
        if (c.params != nullptr) line += std::string(",\"params\":") + c.params;
        line += "}";
        EXPECT_EQ(handle(line), jsonrpc_result("9", tool_text(c.text, true))) << line;
    }
}

TEST(McpFraming, LinesSplitAcrossReadsAndSeveralInOneRead) {
    const std::vector<std::string> writes = serve(
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"me", "thod\":\"ping\"}\n{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}\r\n\n  \n{\"jsonrpc\":\"2.0\",\"id\":3,",
         "\"method\":\"ping\"}\n"});
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0], kPing1 + "\n");
    EXPECT_EQ(writes[1], "{\"jsonrpc\":\"2.0\",\"id\":2,\"result\":{}}\n");
    EXPECT_EQ(writes[2], "{\"jsonrpc\":\"2.0\",\"id\":3,\"result\":{}}\n");
}

TEST(McpFraming, EndOfInputEndsTheLoop) {
    EXPECT_TRUE(serve({}).empty());
    EXPECT_TRUE(serve({"\n\n\r\n"}).empty());
    // A last line without its line feed is still answered.
    const std::vector<std::string> writes = serve({"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}"});
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], kPing1 + "\n");
    // Failed writes do not stop the loop.
    EXPECT_EQ(
        serve({"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n"}, true).size(),
        2u);
}

TEST(McpFraming, OverlongLinesAreDroppedAndTheLoopGoesOn) {
    const std::string overlong_reply =
        jsonrpc_error("null", -32700, "Parse error: message longer than 4194304 bytes") + "\n";
    // A request of exactly the limit is still read; one byte more is not kept.
    std::string at_limit = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\",\"pad\":\"";
    at_limit += std::string(kMcpMaxLineBytes - at_limit.size() - 2, 'x') + "\"}";
    ASSERT_EQ(at_limit.size(), kMcpMaxLineBytes);
    std::string over = at_limit;
    over.insert(over.size() - 2, "x");
    // Fed in pieces smaller and larger than a read, so the limit is crossed
    // inside a read and across reads.
    std::vector<std::string> chunks;
    const std::string all = at_limit + "\n" + over + "\n" + std::string(5000000, '[') + "\n" +
                            "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}\n" + std::string(5000000, ' ');
    for (std::size_t at = 0; at < all.size(); at += 100003)
        chunks.push_back(all.substr(at, 100003));
    const std::vector<std::string> writes = serve(chunks);
    ASSERT_EQ(writes.size(), 5u);
    EXPECT_EQ(writes[0], kPing1 + "\n");
    EXPECT_EQ(writes[1], overlong_reply);
    EXPECT_EQ(writes[2], overlong_reply);
    EXPECT_EQ(writes[3], "{\"jsonrpc\":\"2.0\",\"id\":2,\"result\":{}}\n");
    // The last over-long line has no line feed: it is answered at the end,
    // although it holds only blanks.
    EXPECT_EQ(writes[4], overlong_reply);
}

}  // namespace
}  // namespace zelkor
