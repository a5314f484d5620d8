#include "cli/mcp/mcp_server.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>
#include <vector>

#include "cli/commands/release_tools.h"
#include "cli/mcp/mcp_call_record.h"
#include "cli/mcp/mcp_calls.h"
#include "cli/mcp/mcp_envelopes.h"
#include "cli/mcp/mcp_tools.h"
#include "core/foundation/json.h"
#include "core/foundation/utf8.h"
#include "platform/paths.h"

namespace zelkor {
namespace {

constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
// How often the server looks whether its reader has gone while the calls of a client
// whose input has ended still run.
constexpr std::uint32_t kMcpReaderLookMs = 100;

std::string invalid_request(std::string_view id_text, std::string_view reason) {
    return jsonrpc_error(id_text, kInvalidRequest, "Invalid Request: " + std::string(reason));
}

std::string parse_error(std::string_view reason) {
    std::string message = "Parse error: ";
    message += reason;
    return jsonrpc_error("null", kParseError, message);
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The line of a message as the parser is to read it: without the carriage return that
// ends a CR LF line and without a byte-order mark that opens it (which a JSON reader
// may pass over, and some writers put before every text they send).
std::string_view message_text(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
    return line;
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

// How the loop runs a tools/call: at once on the calling thread, or handed to a pool.
class CallRouter {
  public:
    virtual ~CallRouter() = default;
    // The reply to send now, or nullopt when it comes later.
    virtual std::optional<std::string> call(const std::string& id_text, const std::string& name,
                                            const JsonValue* arguments) = 0;
    // The client no longer wants the answer to the request with ID_TEXT.
    virtual void cancel(const std::string& id_text) = 0;
    // True while a request with ID_TEXT is queued or running.
    virtual bool in_flight(const std::string& id_text) = 0;
};

// Runs every call at once (its child through GUARD when given).
class InlineRouter final : public CallRouter {
  public:
    InlineRouter(const std::string& folder, const McpWorkspace& workspace, ChildGuard* guard)
        : folder_(folder), workspace_(workspace), guard_(guard) {}
    std::optional<std::string> call(const std::string& id_text, const std::string& name,
                                    const JsonValue* arguments) override {
        return jsonrpc_result(
            id_text, mcp_run_call(mcp_prepare_call(name, arguments, folder_, workspace_), guard_));
    }
    void cancel(const std::string&) override {}
    bool in_flight(const std::string&) override { return false; }

  private:
    const std::string& folder_;
    const McpWorkspace& workspace_;
    ChildGuard* guard_;
};

// Answers at once what runs nothing (refusals); hands every child run to the pool.
class PoolRouter final : public CallRouter {
  public:
    PoolRouter(const std::string& folder, const McpWorkspace& workspace, McpCalls& calls)
        : folder_(folder), workspace_(workspace), calls_(calls) {}
    std::optional<std::string> call(const std::string& id_text, const std::string& name,
                                    const JsonValue* arguments) override {
        McpPreparedCall prepared = mcp_prepare_call(name, arguments, folder_, workspace_);
        if (prepared.answer) return jsonrpc_result(id_text, *prepared.answer);
        calls_.submit(id_text, [id_text, prepared = std::move(prepared)](ChildGuard& guard) {
            return std::optional<std::string>(jsonrpc_result(id_text, mcp_run_call(prepared, &guard)));
        });
        return std::nullopt;
    }
    void cancel(const std::string& id_text) override { calls_.cancel(id_text); }
    bool in_flight(const std::string& id_text) override { return calls_.holds(id_text); }

  private:
    const std::string& folder_;
    const McpWorkspace& workspace_;
    McpCalls& calls_;
};

// The id text of the request that a notifications/cancelled names, or empty.
std::string cancelled_id(const JsonValue* params, std::string_view text) {
    if (params == nullptr) return {};
    const JsonValue* id = json_member(*params, "requestId");
    if (id == nullptr || (!id->is_string() && !id->is_number())) return {};
    return mcp_id_text(id, json_member_text(json_member_text(text, "params"), "requestId"));
}

bool is_known_method(std::string_view method) {
    for (const std::string_view known :
         {"initialize", "tools/list", "tools/call", "ping", "resources/list", "prompts/list"}) {
        if (method == known) return true;
    }
    return false;
}

// One message (not a batch): REQUEST is its value, TEXT its JSON text as sent.
std::optional<std::string> handle_message(const JsonValue& request, std::string_view text,
                                          McpSession& session, CallRouter& router) {
    if (!request.is_object()) {
        return invalid_request("null", "a message must be a JSON object, not " +
                                           std::string(kind_name(request)));
    }
    const JsonValue* id = json_member(request, "id");
    const JsonValue* method_value = json_member(request, "method");
    // Only JSON-RPC 2.0 is spoken: a message of another version, or of none, is no
    // request, notification or response of it (the id is echoed when it is one).
    if (const JsonValue* version = json_member(request, "jsonrpc");
        version == nullptr || !version->is_string() || version->string != "2.0") {
        const bool echo = id != nullptr && (id->is_string() || id->is_number());
        return invalid_request(echo ? mcp_id_text(id, json_member_text(text, "id")) : "null",
                               "\"jsonrpc\" must be \"2.0\"");
    }
    if (id == nullptr) {
        // A notification is never answered (and a tools/call without an id is not
        // run: nobody would hear its result). A cancel ends the call it names.
        if (method_value != nullptr && method_value->is_string() &&
            method_value->string == "notifications/cancelled") {
            const std::string cancelled = cancelled_id(json_member(request, "params"), text);
            if (!cancelled.empty()) router.cancel(cancelled);
        }
        return std::nullopt;
    }
    if (!id->is_string() && !id->is_number()) {
        return invalid_request("null", "\"id\" must be a string or a number, not " +
                                           std::string(kind_name(*id)));
    }
    const std::string id_text = mcp_id_text(id, json_member_text(text, "id"));
    // Two requests in flight with one id could not be told apart by their answers.
    if (router.in_flight(id_text)) {
        return invalid_request(id_text, "id " + id_text + " belongs to a request still in flight");
    }
    if (method_value == nullptr || !method_value->is_string()) {
        // A response to a request of ours (the server sends none): nothing to answer.
        if (json_member(request, "result") != nullptr || json_member(request, "error") != nullptr) {
            return std::nullopt;
        }
        return invalid_request(id_text, "\"method\" must be a string");
    }
    const std::string& method = method_value->string;
    // Every method the server knows takes its parameters by name: "params", when given,
    // is an object (and an absent one stands for the empty object).
    const JsonValue* params = json_member(request, "params");
    if (params != nullptr && !params->is_object() && is_known_method(method)) {
        std::string message = "Invalid params: \"params\" of ";
        message += method;
        message += " must be an object, not ";
        message += kind_name(*params);
        return jsonrpc_error(id_text, kInvalidParams, message);
    }

    if (method == "initialize") {
        session.protocol_version = negotiated_version(params);
        return jsonrpc_result(id_text, mcp_initialize_result(session.protocol_version));
    }
    if (method == "tools/list") return jsonrpc_result(id_text, mcp_tools_list());
    if (method == "tools/call") {
        const std::string name = params != nullptr ? json_string_member(*params, "name", "") : "";
        const JsonValue* arguments =
            params != nullptr ? json_member(*params, "arguments") : nullptr;
        return router.call(id_text, name, arguments);
    }
    if (method == "ping") return jsonrpc_result(id_text, "{}");
    if (method == "resources/list") return jsonrpc_result(id_text, "{\"resources\":[]}");
    if (method == "prompts/list") return jsonrpc_result(id_text, "{\"prompts\":[]}");
    return jsonrpc_error(id_text, kMethodNotFound, "Method not found: " + method);
}

// An array of messages: answered as one array of replies in the protocol version
// that has batches, refused as a whole in every other.
std::optional<std::string> handle_batch(const JsonValue& batch, std::string_view text,
                                        McpSession& session, CallRouter& router) {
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
                                             session, router);
        if (!reply) continue;
        replies += replies.empty() ? "[" : ",";
        replies += *reply;
    }
    // A batch of notifications only gets no reply at all.
    if (replies.empty()) return std::nullopt;
    replies += ']';
    return replies;
}

// True when BATCH holds a tools/call that is to be answered (one with an id).
bool batch_runs_tools(const JsonValue& batch) {
    for (const JsonValue& item : batch.items) {
        if (item.is_object() && json_member(item, "id") != nullptr &&
            json_string_member(item, "method", "") == "tools/call") {
            return true;
        }
    }
    return false;
}

// The reply to LINE, its calls routed through ROUTER.
std::optional<std::string> handle_line(std::string_view line, McpSession& session,
                                       CallRouter& router) {
    line = message_text(line);
    if (line.find_first_not_of(" \t") == std::string_view::npos) return std::nullopt;
    // The parser itself would pass over a mark that opens its text: a second one is
    // refused here, as JSON has no place for it.
    if (line.starts_with(kByteOrderMark)) {
        return parse_error("at byte 3: a byte-order mark may only open the message");
    }

    if (const std::size_t bad = first_ill_formed_utf8(line); bad != std::string_view::npos) {
        std::string reason = "at byte ";
        reason += std::to_string(bad);
        reason += ": not valid UTF-8";
        return parse_error(reason);
    }
    JsonValue request;
    std::string error;
    if (!json_parse(line, request, &error)) return parse_error(error);
    if (request.is_array()) return handle_batch(request, line, session, router);
    return handle_message(request, line, session, router);
}

// handle_line for the server loop: a batch that runs tools is answered as one array, so
// it runs whole on a worker of CALLS, its calls one after another.
std::optional<std::string> route_line(std::string_view line, const std::string& server_folder,
                                      McpSession& session, CallRouter& router, McpCalls& calls) {
    JsonValue request;
    const std::string_view text = message_text(line);
    if (text.find('[') != std::string_view::npos && !text.starts_with(kByteOrderMark) &&
        first_ill_formed_utf8(text) == std::string_view::npos &&
        json_parse(text, request, nullptr) && request.is_array() && batch_runs_tools(request) &&
        session.protocol_version == kMcpBatchProtocolVersion) {
        calls.submit({}, [message = std::string(text), session, &server_folder](ChildGuard& guard) {
            McpSession copy = session;
            InlineRouter inline_router(server_folder, *copy.workspace, &guard);
            return handle_line(message, copy, inline_router);
        });
        return std::nullopt;
    }
    return handle_line(line, session, router);
}

}  // namespace

std::optional<std::string> mcp_handle_line(std::string_view line, const std::string& server_folder,
                                           McpSession& session) {
    if (!session.workspace) session.workspace = mcp_workspace_of_process(server_folder);
    InlineRouter router(server_folder, *session.workspace, nullptr);
    return handle_line(line, session, router);
}

std::optional<std::string> mcp_handle_line(std::string_view line,
                                           const std::string& server_folder) {
    McpSession session;
    return mcp_handle_line(line, server_folder, session);
}

int mcp_serve_streams(platform::PipeReader& in, platform::PipeWriter& out,
                      const std::string& server_folder, McpCalls* calls) {
    std::optional<McpCalls> own;
    if (calls == nullptr) calls = &own.emplace(out, mcp_job_count(nullptr, 2));
    McpSession session;
    session.workspace = mcp_workspace_of_process(server_folder);
    PoolRouter router(server_folder, *session.workspace, *calls);
    std::string line;
    bool overlong = false;  // the current line passed the limit and is not kept
    auto answer = [&] {
        std::optional<std::string> reply;
        if (overlong) {
            std::string reason = "message longer than ";
            reason += std::to_string(kMcpMaxLineBytes);
            reason += " bytes";
            reply = parse_error(reason);
        } else {
            reply = route_line(line, server_folder, session, router, *calls);
        }
        if (reply) calls->write_line(*reply);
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
    // The calls already asked for are answered before the server ends, unless the client
    // has gone altogether, now or while they run: then nobody can hear the answers, and
    // their children are ended.
    while (!calls->wait_idle(kMcpReaderLookMs)) {
        if (out.reader_gone()) {
            calls->end_all();
            break;
        }
    }
    if (out.reader_gone()) calls->end_all();
    calls->finish();
    return 0;
}

int mcp_serve() {
    const std::string folder = platform::current_directory_utf8();
    std::cerr << "[zelkor-mcp] ready; commands run in " << folder << "\n";
    std::vector<std::string> notes;
    const McpWorkspace workspace = mcp_workspace_of_process(folder, &notes);
    for (const std::string& note : notes) std::cerr << "[zelkor-mcp] " << note << "\n";
    if (workspace.roots.size() > 1) {
        std::cerr << "[zelkor-mcp] commands may use " << mcp_roots_text(workspace) << "\n";
    }
    std::cerr << std::flush;
    // Every command started from here writes only where its call's paths could: inside
    // the roots, and never over a program or a start file of a home.
    ::setenv(kMcpChildRootsVariable, mcp_child_roots_text(workspace).c_str(), 1);
    // ... and records what it writes where the server can read it however it ends.
    ::setenv(kMcpChildRecordVariable, std::to_string(kMcpChildRecordDescriptor).c_str(), 1);
    const std::unique_ptr<platform::PipeReader> in = platform::standard_input();
    const std::unique_ptr<platform::PipeWriter> out = platform::standard_output();
    McpCalls calls(*out, mcp_job_count(std::getenv("ZELKOR_MCP_JOBS"),
                                       std::thread::hardware_concurrency()));
    // Made before any other thread starts, so every thread keeps the signals blocked and
    // only the watch sees them: a signal ends every running child and waits for it.
    const std::unique_ptr<platform::TerminationWatch> watch =
        platform::watch_termination([&calls](int) { calls.end_all(); });
    return mcp_serve_streams(*in, *out, folder, &calls);
}

int run_mcp(int argc, char** argv) {
    // The server takes no words: one it would leave unread is refused, as every command
    // refuses what it does not take, before anything starts.
    ToolArgs none;
    if (!parse_tool_args("mcp", argc, argv, {}, {}, none)) {
        std::cerr << std::flush;
        return 1;
    }
    return mcp_serve();
}

}  // namespace zelkor
