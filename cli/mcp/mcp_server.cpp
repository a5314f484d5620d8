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
constexpr int kMethodNotFound = -32601;

}  // namespace

std::optional<std::string> mcp_handle_line(std::string_view line,
                                           const std::string& server_folder) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) return std::nullopt;

    JsonValue request;
    std::string error;  // stays empty for valid JSON that is not an object
    if (!json_parse(line, request, &error) || !request.is_object()) {
        return jsonrpc_error("null", kParseError, "Parse error: " + error);
    }
    const JsonValue* id = json_member(request, "id");
    const std::string id_text = mcp_id_text(id);
    const std::string method = json_string_member(request, "method", "");
    // json_member finds nothing in a "params" that is not an object, so such a
    // value behaves like an empty object.
    const JsonValue* params = json_member(request, "params");

    if (method == "initialize") {
        const std::string version =
            params != nullptr ? json_string_member(*params, "protocolVersion", "2025-06-18")
                              : std::string("2025-06-18");
        return jsonrpc_result(id_text, mcp_initialize_result(version));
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
    // Notifications carry no id and are never answered.
    if (id == nullptr) return std::nullopt;
    return jsonrpc_error(id_text, kMethodNotFound, "Method not found: " + method);
}

int mcp_serve_streams(platform::PipeReader& in, platform::PipeWriter& out,
                      const std::string& server_folder) {
    std::string line;
    bool overlong = false;  // the current line passed the limit and is not kept
    auto answer = [&] {
        std::optional<std::string> reply;
        if (overlong) {
            reply = jsonrpc_error(
                "null", kParseError,
                "Parse error: message longer than " + std::to_string(kMcpMaxLineBytes) + " bytes");
        } else {
            reply = mcp_handle_line(line, server_folder);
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
