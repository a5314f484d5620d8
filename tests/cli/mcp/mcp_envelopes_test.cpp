// The exact reply texts of the MCP server: id texts, envelopes, tool results,
// the initialize result and the fixed tool list, and UTF-8 repair of every
// quoted text.
#include "cli/mcp/mcp_envelopes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/update/release_settings.h"

namespace zelkor {
namespace {

JsonValue parse(std::string_view text) {
    JsonValue v;
    std::string error;
    EXPECT_TRUE(json_parse(text, v, &error)) << error << ": " << text;
    return v;
}

// An id comes back exactly as it was sent: the JSON text of a string or a number.
TEST(McpIdText, EachKindOfId) {
    struct Case {
        const char* id_json;  // nullptr: no id
        const char* text;
    };
    const Case cases[] = {
        {nullptr, "null"},
        {"null", "null"},
        {"true", "null"},
        {"false", "null"},
        {"[1]", "null"},
        {"{\"a\":1}", "null"},
        {"7", "7"},
        {"2.0", "2.0"},
        {"-3", "-3"},
        {"0.5", "0.5"},
        {"1.5", "1.5"},
        {"1e3", "1e3"},
        {"-0", "-0"},
        {"12345678901234567890", "12345678901234567890"},
        {"123456789012345678901234567890123456789012345678901234567890",
         "123456789012345678901234567890123456789012345678901234567890"},
        {"\"abc\"", "\"abc\""},
        {"\"a\\\"b\\\\c\\n\\u0001\\u00e9\"", "\"a\\\"b\\\\c\\n\\u0001\\u00e9\""},
        {"\"\"", "\"\""},
    };
    for (const Case& c : cases) {
        if (c.id_json == nullptr) {
            EXPECT_EQ(mcp_id_text(nullptr, ""), c.text);
            continue;
        }
        const JsonValue id = parse(c.id_json);
        EXPECT_EQ(mcp_id_text(&id, c.id_json), c.text) << c.id_json;
    }
    // A string whose raw bytes are not UTF-8 is quoted again, repaired.
    const JsonValue bad = parse("\"\xFF\"");
    EXPECT_EQ(mcp_id_text(&bad, "\"\xFF\""), "\"\xEF\xBF\xBD\"");
}

// The member and item texts are cut from the line as sent, at any nesting depth.
TEST(McpIdText, MemberAndItemTextsAreTheSentText) {
    const std::string object =
        " { \"params\" : {\"id\":[1,{\"id\":\"x]\"}]} , \"i\\u0064\" :  1.50 ,\"method\":\"a\\\"}\" } ";
    EXPECT_EQ(json_member_text(object, "id"), "1.50");
    EXPECT_EQ(json_member_text(object, "method"), "\"a\\\"}\"");
    EXPECT_EQ(json_member_text(object, "params"), "{\"id\":[1,{\"id\":\"x]\"}]}");
    EXPECT_EQ(json_member_text(object, "none"), "");
    // A repeated key: the last one, as the parser keeps it.
    EXPECT_EQ(json_member_text("{\"id\":1,\"id\":\"two\"}", "id"), "\"two\"");
    const std::string deep = std::string(500, '[') + std::string(500, ']');
    EXPECT_EQ(json_member_text("{\"x\":" + deep + ",\"id\":9}", "id"), "9");
    const std::vector<std::string_view> items =
        json_item_texts("[ {\"id\":1} , 2e5,\"s,]\" ,[[]],null ]");
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0], "{\"id\":1}");
    EXPECT_EQ(items[1], "2e5");
    EXPECT_EQ(items[2], "\"s,]\"");
    EXPECT_EQ(items[3], "[[]]");
    EXPECT_EQ(items[4], "null");
    EXPECT_TRUE(json_item_texts("[]").empty());
}

TEST(McpEnvelopes, ExactTexts) {
    EXPECT_EQ(jsonrpc_result("7", "{}"), "{\"jsonrpc\":\"2.0\",\"id\":7,\"result\":{}}");
    EXPECT_EQ(jsonrpc_error("3", -32601, "Method not found: foo"),
              "{\"jsonrpc\":\"2.0\",\"id\":3,\"error\":{\"code\":-32601,\"message\":\"Method not "
              "found: foo\"}}");
    EXPECT_EQ(jsonrpc_error("null", -32700, "Parse error: "),
              "{\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32700,\"message\":\"Parse "
              "error: \"}}");
    EXPECT_EQ(mcp_tool_result("a\"b\n", true),
              "{\"content\":[{\"type\":\"text\",\"text\":\"a\\\"b\\n\"}],\"isError\":true}");
    EXPECT_EQ(mcp_tool_result("", false),
              "{\"content\":[{\"type\":\"text\",\"text\":\"\"}],\"isError\":false}");
    EXPECT_EQ(json_quote("tab\there\x1f"), "\"tab\\there\\u001f\"");
}

TEST(McpEnvelopes, QuotedTextsAreRepairedToUtf8) {
    // Raw child output or request bytes that are not UTF-8 would make the
    // reply invalid JSON; each ill-formed part becomes U+FFFD.
    EXPECT_EQ(json_quote("caf\xC3\xA9"), "\"caf\xC3\xA9\"");
    EXPECT_EQ(json_quote("bad\xFF\xFE!"), "\"bad\xEF\xBF\xBD\xEF\xBF\xBD!\"");
    EXPECT_EQ(json_quote("cut\xE2\x82"), "\"cut\xEF\xBF\xBD\"");
    const std::string reply = mcp_tool_result("\xC3(", false);
    EXPECT_EQ(reply,
              "{\"content\":[{\"type\":\"text\",\"text\":\"\xEF\xBF\xBD(\"}],\"isError\":false}");
    EXPECT_EQ(jsonrpc_error("null", -32601, "Method not found: \xED\xA0\x80"),
              "{\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32601,\"message\":\"Method "
              "not found: \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"}}");
}

TEST(McpEnvelopes, InitializeResult) {
    EXPECT_EQ(mcp_initialize_result("2025-06-18"),
              "{\"protocolVersion\":\"2025-06-18\",\"capabilities\":{\"tools\":{}},"
              "\"serverInfo\":{\"name\":\"zelkor\",\"version\":\"" + std::string(kAppVersion) +
                  "\"},\"instructions\":"
              "\"Tools that drive Zelkor, a building modeller: create, edit, inspect, "
              "import/export and render .zelk models. Call zelkor_help first for the command "
              "list; start a drawing with zelkor_run [\\\"new\\\",\\\"--out\\\",\\\"name.zelk\\\"] "
              "and keep passing --in/--out that file.\"}");
    // Whatever the client sends is echoed, quoted.
    const std::string odd = mcp_initialize_result("x\"y");
    EXPECT_EQ(odd.substr(0, 26), "{\"protocolVersion\":\"x\\\"y\",");
}

TEST(McpEnvelopes, ToolListIsTheFixedText) {
    const std::string_view text = mcp_tools_list();
    EXPECT_EQ(text.size(), 1503u);
    EXPECT_EQ(text.find_first_of("\n\r\t"), std::string_view::npos);
    const JsonValue v = parse(text);
    const JsonValue* tools = json_member(v, "tools");
    ASSERT_TRUE(tools && tools->is_array());
    ASSERT_EQ(tools->items.size(), 2u);
    EXPECT_EQ(json_string_member(tools->items[0], "name", ""), "zelkor_help");
    EXPECT_EQ(json_string_member(tools->items[1], "name", ""), "zelkor_run");
    const JsonValue* schema = json_member(tools->items[1], "inputSchema");
    ASSERT_NE(schema, nullptr);
    const JsonValue* props = json_member(*schema, "properties");
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->members.size(), 3u);
    EXPECT_EQ(json_string_member(*json_member(*props, "timeout_ms"), "description", ""),
              "Kill the command after this many milliseconds (default 300000)");
    // Member order on the wire is the written one, not the key order.
    EXPECT_LT(text.find("\"name\":\"zelkor_help\""), text.find("\"description\""));
    EXPECT_LT(text.find("\"args\":{"), text.find("\"cwd\":{"));
    EXPECT_TRUE(text.ends_with("\"required\":[\"args\"],\"additionalProperties\":false}}]}"));
}

}  // namespace
}  // namespace zelkor
