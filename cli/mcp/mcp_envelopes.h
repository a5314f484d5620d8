// The exact texts of the MCP server's JSON-RPC replies, built by concatenation:
// id texts, result and error envelopes, tool results, the initialize result and
// the fixed tool list. Every quoted text is repaired to well-formed UTF-8 first,
// so child output or request bytes never make a reply strict clients drop.
// Cost: linear in the texts.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/json.h"

namespace zelkor {

// A double quote, TEXT (ill-formed UTF-8 repaired) escaped by
// json_escape_string, and a closing double quote.
std::string json_quote(std::string_view text);

// The JSON text of the top-level member KEY of OBJECT_TEXT, a text json_parse
// accepted as an object, exactly as it was sent (the last one when the key
// repeats, as the parser keeps it); empty when there is none. Linear in the text.
// Of a text that is only the start of an object (the first bytes of a file), the
// members that start in it count, a value cut short given as far as it goes.
std::string_view json_member_text(std::string_view object_text, std::string_view key);

// The JSON texts of the items of ARRAY_TEXT, a text json_parse accepted as an
// array, exactly as they were sent, in order.
std::vector<std::string_view> json_item_texts(std::string_view array_text);

// How a request's id is written into its reply: exactly the JSON text it was
// sent as (RAW), so 1.5 stays 1.5 and a 20-digit number keeps every digit; a
// string whose bytes are not well-formed UTF-8 is quoted again, repaired.
// Only a string or a number is an id; null for anything else.
std::string mcp_id_text(const JsonValue* id, std::string_view raw);

std::string jsonrpc_result(std::string_view id_text, std::string_view result);
std::string jsonrpc_error(std::string_view id_text, int code, std::string_view message);

// {"content":[{"type":"text","text":TEXT}],"isError":true|false}
std::string mcp_tool_result(std::string_view text, bool is_error);

// The initialize result that echoes PROTOCOL_VERSION.
std::string mcp_initialize_result(std::string_view protocol_version);

// The fixed tools/list result (1,503 bytes).
std::string_view mcp_tools_list();

}  // namespace zelkor
