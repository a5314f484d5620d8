// The exact texts of the MCP server's JSON-RPC replies, built by concatenation:
// id texts, result and error envelopes, tool results, the initialize result and
// the fixed tool list. Every quoted text is repaired to well-formed UTF-8 first,
// so child output or request bytes never make a reply strict clients drop.
// Cost: linear in the texts.
#pragma once
#include <string>
#include <string_view>

#include "core/foundation/json.h"

namespace zelkor {

// A double quote, TEXT (ill-formed UTF-8 repaired) escaped by
// json_escape_string, and a closing double quote.
std::string json_quote(std::string_view text);

// How a request's "id" is written into its reply: a number as "%.0f" (whole,
// in the "C" form), a string quoted, anything else (or no id) as null.
std::string mcp_id_text(const JsonValue* id);

std::string jsonrpc_result(std::string_view id_text, std::string_view result);
std::string jsonrpc_error(std::string_view id_text, int code, std::string_view message);

// {"content":[{"type":"text","text":TEXT}],"isError":true|false}
std::string mcp_tool_result(std::string_view text, bool is_error);

// The initialize result that echoes PROTOCOL_VERSION.
std::string mcp_initialize_result(std::string_view protocol_version);

// The fixed tools/list result (1,503 bytes).
std::string_view mcp_tools_list();

}  // namespace zelkor
