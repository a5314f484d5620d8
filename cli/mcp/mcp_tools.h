// The MCP server's two tools: zelkor_help (the usage text) and zelkor_run (one
// console command). Each call runs the console program's own executable once
// more as a child process with an argument vector (no shell, nothing quoted),
// under a time-out, with standard output and standard error read by two
// threads into capped byte strings. Cost: one child process per call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/mcp/mcp_workspace.h"
#include "core/foundation/json.h"
#include "platform/process.h"

namespace zelkor {

// Default time-out of a command, and the time-out of zelkor_help.
inline constexpr std::uint32_t kMcpDefaultTimeoutMs = 300000;
// Bytes asked for by one pipe read.
inline constexpr std::size_t kMcpPipeReadSize = 4096;
// A stream stops keeping output once it holds this many bytes.
inline constexpr std::size_t kMcpOutputCap = 200000;
// How long a killed child is waited for.
inline constexpr std::uint32_t kMcpKillWaitMs = 5000;

// The outcome of one child run.
struct CliRunResult {
    bool started = false;         // the child process was created
    bool timed_out = false;       // the time-out passed and the child was killed
    std::uint32_t exit_code = 0;  // exit status, or 128 + the signal
    std::string out;              // standard output, capped
    std::string err;              // standard error, capped
    std::string error;            // why no child could be started; empty otherwise
    // The files a command that did not end well had written (absolute, links resolved),
    // as its record shows them; empty after a success.
    std::vector<std::filesystem::path> written;
};

// The body of one reader thread: reads PIPE in chunks of kMcpPipeReadSize
// until it ends or fails, appending whole chunks while TARGET holds fewer than
// kMcpOutputCap bytes and dropping them after that, so the writer never blocks.
void read_pipe_capped(platform::PipeReader& pipe, std::string& target);

// Lets another thread end the child of a call: a cancel, or the end of the server.
class ChildGuard {
  public:
    virtual ~ChildGuard() = default;
    // Starts the child through SERVICE, watched from then on; starts nothing (a result
    // without a child) once the call has been called off.
    virtual platform::SpawnResult spawn(platform::ProcessService& service,
                                        const platform::SpawnOptions& options) = 0;
    // The child has ended and been reaped, and is no longer watched.
    virtual void ended() = 0;
};

// Runs PROGRAM with the argument vector [PROGRAM, ARGS...] in WORKING_DIR (this
// process's own folder when empty) through SERVICE, standard input on
// /dev/null and a record of its writes (McpCallRecord) on descriptor 3; kills the
// child's process group after TIMEOUT_MS and then waits at most kMcpKillWaitMs.
// Blocks until the child has ended and both pipes are drained. A child that timed
// out or ended with another code than 0 is accounted for from its record: the
// files it wrote are listed, and its temporary files and the empty folders it
// made are removed.
// GUARD, when given, starts the child and is told when it has ended.
CliRunResult run_child(platform::ProcessService& service, const std::string& program,
                       const std::vector<std::string>& args, const std::string& working_dir,
                       std::uint32_t timeout_ms, ChildGuard* guard = nullptr);

// run_child with this program's own executable.
CliRunResult run_cli_child(const std::vector<std::string>& args, const std::string& working_dir,
                           std::uint32_t timeout_ms, ChildGuard* guard = nullptr);

// The time-out of a zelkor_run call: kMcpDefaultTimeoutMs without a "timeout_ms"
// member; its number truncated to whole milliseconds when it is a number from 1
// to below 4e9; nullopt (refused) for any other value.
std::optional<std::uint32_t> mcp_run_timeout_ms(const JsonValue& arguments);

// The zelkor_run tool result for the run R of ITEMS in FOLDER: the echo line
// (items unquoted), the folder, "TIMED OUT" (followed by " after writing " and the
// files it had written, quoted, when it had written any) or the exit code, each
// captured stream, and the truncation mark; an error when the run failed, timed
// out or did not start. A written file inside FOLDER is named relative to it.
std::string mcp_run_report(const std::vector<std::string>& items, const std::string& folder,
                           const CliRunResult& r);

// One tools/call made ready: either its answer at once (a refusal, an unknown tool), or
// the child run it needs and how its outcome is reported.
struct McpPreparedCall {
    std::optional<std::string> answer;  // the tool result text when nothing runs
    bool help = false;                  // zelkor_help: the result is the usage text
    std::vector<std::string> items;     // the child's arguments after the program
    std::string folder;                 // the child's working folder
    std::uint32_t timeout_ms = kMcpDefaultTimeoutMs;
};

// Checks the call NAME with ARGUMENTS (null when the request carried none) of a server in
// SERVER_FOLDER whose clients may use WORKSPACE; nothing runs.
McpPreparedCall mcp_prepare_call(std::string_view name, const JsonValue* arguments,
                                 const std::string& server_folder, const McpWorkspace& workspace);

// Runs a prepared call (its child through GUARD when given) and gives its tool result text.
std::string mcp_run_call(const McpPreparedCall& call, ChildGuard* guard = nullptr);

// The tool result text (mcp_tool_result) of one tools/call, run at once. ARGUMENTS is null
// when the request carried none; WORKSPACE, when null, is that of this process.
std::string mcp_call_tool(std::string_view name, const JsonValue* arguments,
                          const std::string& server_folder,
                          const McpWorkspace* workspace = nullptr);

}  // namespace zelkor
