// `zelkor_cli mcp`: a Model Context Protocol server on standard input and
// output, one JSON-RPC 2.0 message per line each way. Tool calls run
// concurrently in child processes, each answered when it ends; everything else
// is answered in arrival order. The server keeps no state between requests but
// its working folder and the folders commands may use, read once at start.
// Cost: linear in each line, plus the child process of every tool call.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "cli/mcp/mcp_workspace.h"
#include "platform/process.h"

namespace zelkor {

// Longest request line kept; a longer one is read to its line feed, dropped
// and answered with a parse error.
inline constexpr std::size_t kMcpMaxLineBytes = 4194304;

// The protocol versions the server speaks, oldest first, and its own: the one
// it answers a client whose version it does not know (or that names none).
inline constexpr std::string_view kMcpProtocolVersions[] = {"2024-11-05", "2025-03-26",
                                                             "2025-06-18", "2025-11-25"};
inline constexpr std::string_view kMcpOwnProtocolVersion = "2025-06-18";
// The only version whose messages may be JSON-RPC batches (arrays of messages).
inline constexpr std::string_view kMcpBatchProtocolVersion = "2025-03-26";

// What lasts between the lines of one connection: the protocol version that the
// last "initialize" settled (empty before the first).
struct McpSession {
    std::string protocol_version;
    // The folders commands may use; made from the server folder when first needed.
    std::optional<McpWorkspace> workspace;
};

class McpCalls;

// The reply (without its line feed) to one request line (without its line
// feed), or nullopt when the line gets no reply (a notification, a response).
std::optional<std::string> mcp_handle_line(std::string_view line, const std::string& server_folder,
                                           McpSession& session);
// The same in a fresh session.
std::optional<std::string> mcp_handle_line(std::string_view line, const std::string& server_folder);

// The loop over IN until it ends or fails; every reply is written whole with
// its line feed. Tool calls run on CALLS (a pool of two job slots of its own when
// null), their replies written as each ends; ping, tools/list and refusals are
// answered meanwhile. At the end of IN the calls already asked for run to their end and
// are answered, unless OUT's reader has gone too, or goes while they run: then their
// children are ended. A request whose id is that of a call in flight, and a message that
// is not JSON-RPC 2.0, get the Invalid Request error. Returns 0.
int mcp_serve_streams(platform::PipeReader& in, platform::PipeWriter& out,
                      const std::string& server_folder, McpCalls* calls = nullptr);

// The server on this process's standard streams, with the start banner on
// standard error. Returns 0 at the end of input.
int mcp_serve();

// The command's entry in the dispatch frame. The command takes no further words: one
// given is refused on standard error with exit code 1, and no server starts.
int run_mcp(int argc, char** argv);

}  // namespace zelkor
