#include "cli/mcp/mcp_server.h"

#include <cstring>
#include <iostream>
#include <vector>

#include "cli/mcp/mcp_envelopes.h"
#include "cli/mcp/mcp_tools.h"
#include "core/foundation/json.h"
#include "platform/paths.h"

namespace zelkor {
namespace {

constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;

std::string invalid_request(std::string_view id_text, std::string_view reason) {
    return jsonrpc_error(id_text, kInvalidRequest, "Invalid Request: " + std::string(reason));
}

std::string_view kind_name(const JsonValue& v) {
    if (v.is_null()) return "null";
    if (v.is_bool()) return "a boolean";
    if (v.is_number()) return "a number";
    if (v.is_string()) return "a string";
    if (v.is_array()) return "an array";
    return "an object";
}

// The version the server answers an initialize that asked for REQUESTED: the
// same when it speaks it, else its own.
std::string negotiated_version(const JsonValue* params) {
    const std::string requested =
        params != nullptr ? json_string_member(*params, "protocolVersion", "") : std::string();
    for (const std::string_view known : kMcpProtocolVersions) {
        if (requested == known) return requested;
    }
    return std::string(kMcpOwnProtocolVersion);
}

// One message (not a batch): REQUEST is its value, TEXT its JSON text as sent.
std::optional<std::string> handle_message(const JsonValue& request, std::string_view text,
                                          const std::string& server_folder,
                                          McpSession& session) {
    if (!request.is_object()) {
        return invalid_request("null", "a message must be a JSON object, not " +
                                           std::string(kind_name(request)));
    }
    const JsonValue* id = json_member(request, "id");
    const JsonValue* method_value = json_member(request, "method");
    if (id == nullptr) {
        // A notification is never answered (and a tools/call without an id is not
        // run: nobody would hear its result).
        return std::nullopt;
    }
    if (!id->is_string() && !id->is_number()) {
        return invalid_request("null", "\"id\" must be a string or a number, not " +
                                           std::string(kind_name(*id)));
    }
    const std::string id_text = mcp_id_text(id, json_member_text(text, "id"));
    if (method_value == nullptr || !method_value->is_string()) {
        // A response to a request of ours (the server sends none): nothing to answer.
        if (json_member(request, "result") != nullptr || json_member(request, "error") != nullptr) {
            return std::nullopt;
        }
        return invalid_request(id_text, "\"method\" must be a string");
    }
    const std::string& method = method_value->string;
    // json_member finds nothing in a "params" that is not an object, so such a
    // value behaves like an empty object.
    const JsonValue* params = json_member(request, "params");

    if (method == "initialize") {
        session.protocol_version = negotiated_version(params);
        return jsonrpc_result(id_text, mcp_initialize_result(session.protocol_version));
    }
    if (method == "tools/list") return jsonrpc_result(id_text, mcp_tools_list());
    if (method == "tools/call") {
        const std::string name = params != nullptr ? json_string_member(*params, "name", "") : "";
        const JsonValue* arguments =
            params != nullptr ? json_member(*params, "arguments") : nullptr;
        return jsonrpc_result(id_text, mcp_call_tool(name, arguments, server_folder));
    }
    if (method == "ping") return jsonrpc_result(id_text, "{}");
    if (method == "resources/list") return jsonrpc_result(id_text, "{\"resources\":[]}");
    if (method == "prompts/list") return jsonrpc_result(id_text, "{\"prompts\":[]}");
    return jsonrpc_error(id_text, kMethodNotFound, "Method not found: " + method);
}

// An array of messages: answered as one array of replies in the protocol version
// that has batches, refused as a whole in every other.
std::optional<std::string> handle_batch(const JsonValue& batch, std::string_view text,
                                        const std::string& server_folder, McpSession& session) {
    const std::string version = session.protocol_version.empty()
                                    ? std::string(kMcpOwnProtocolVersion)
                                    : session.protocol_version;
    if (version != kMcpBatchProtocolVersion) {
        return invalid_request("null", "MCP protocol version " + version +
                                           " has no batches; send one message per line");
    }
    if (batch.items.empty()) return invalid_request("null", "an empty batch");
    const std::vector<std::string_view> texts = json_item_texts(text);
    std::string replies;
    for (std::size_t i = 0; i < batch.items.size(); ++i) {
        const JsonValue& item = batch.items[i];
        std::optional<std::string> reply =
            item.is_array() ? invalid_request("null", "a batch may not hold a batch")
                            : handle_message(item, i < texts.size() ? texts[i] : std::string_view(),
                                             server_folder, session);
        if (!reply) continue;
        replies += replies.empty() ? "[" : ",";
        replies += *reply;
    }
    // A batch of notifications only gets no reply at all.
    if (replies.empty()) return std::nullopt;
    replies += ']';
    return replies;
}

}  // namespace

std::optional<std::string> mcp_handle_line(std::string_view line, const std::string& server_folder,
                                           McpSession& session) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) return std::nullopt;

    JsonValue request;
    std::string error;
    if (!json_parse(line, request, &error)) {
        return jsonrpc_error("null", kParseError, "Parse error: " + error);
    }
    if (request.is_array()) return handle_batch(request, line, server_folder, session);
    return handle_message(request, line, server_folder, session);
}

std::optional<std::string> mcp_handle_line(std::string_view line,
                                           const std::string& server_folder) {
    McpSession session;
    return mcp_handle_line(line, server_folder, session);
}

int mcp_serve_streams(platform::PipeReader& in, platform::PipeWriter& out,
                      const std::string& server_folder) {
    McpSession session;
    std::string line;
    bool overlong = false;  // the current line passed the limit and is not kept
    auto answer = [&] {
        std::optional<std::string> reply;
        if (overlong) {
            reply = jsonrpc_error(
                "null", kParseError,
                "Parse error: message longer than " + std::to_string(kMcpMaxLineBytes) + " bytes");
        } else {
            reply = mcp_handle_line(line, server_folder, session);
        }
        if (reply) {
            reply->push_back('\n');
            out.write_all(*reply);  // a reader that has gone does not stop the loop
        }
        line.clear();
        overlong = false;
    };

    std::vector<char> buffer(1 << 16);
    for (;;) {
        const std::ptrdiff_t n = in.read(buffer.data(), buffer.size());
        if (n <= 0) break;
        const char* p = buffer.data();
        const char* const end = p + n;
        while (p < end) {
            const auto* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
            const char* stop = lf != nullptr ? lf : end;
            const auto length = static_cast<std::size_t>(stop - p);
            if (!overlong) {
                if (line.size() + length > kMcpMaxLineBytes) {
                    overlong = true;
                    std::string().swap(line);
                } else {
                    line.append(p, length);
                }
            }
            if (lf == nullptr) break;
            answer();
            p = lf + 1;
        }
    }
    // A last line without its line feed is still a request.
    if (overlong || !line.empty()) answer();
    return 0;
}

int mcp_serve() {
    const std::string folder = platform::current_directory_utf8();
    std::cerr << "[zelkor-mcp] ready; commands run in " << folder << "\n" << std::flush;
    const std::unique_ptr<platform::PipeReader> in = platform::standard_input();
    const std::unique_ptr<platform::PipeWriter> out = platform::standard_output();
    return mcp_serve_streams(*in, *out, folder);
}

int run_mcp(int /*argc*/, char** /*argv*/) {
    return mcp_serve();
}

}  // namespace zelkor
