// The MCP server's two tools: zelkor_help (the usage text) and zelkor_run (one
// console command). Each call runs the console program's own executable once
// more as a child process with an argument vector (no shell, nothing quoted),
// under a time-out, with standard output and standard error read by two
// threads into capped byte strings. Cost: one child process per call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
};

// The body of one reader thread: reads PIPE in chunks of kMcpPipeReadSize
// until it ends or fails, appending whole chunks while TARGET holds fewer than
// kMcpOutputCap bytes and dropping them after that, so the writer never blocks.
void read_pipe_capped(platform::PipeReader& pipe, std::string& target);

// Runs PROGRAM with the argument vector [PROGRAM, ARGS...] in WORKING_DIR (this
// process's own folder when empty) through SERVICE, standard input on
// /dev/null; kills the child's process group after TIMEOUT_MS and then waits at
// most kMcpKillWaitMs. Blocks until the child has ended and both pipes are
// drained.
CliRunResult run_child(platform::ProcessService& service, const std::string& program,
                       const std::vector<std::string>& args, const std::string& working_dir,
                       std::uint32_t timeout_ms);

// run_child with this program's own executable.
CliRunResult run_cli_child(const std::vector<std::string>& args, const std::string& working_dir,
                           std::uint32_t timeout_ms);

// The time-out of a zelkor_run call: kMcpDefaultTimeoutMs without a "timeout_ms"
// member; its number truncated to whole milliseconds when it is a number from 1
// to below 4e9; nullopt (refused) for any other value.
std::optional<std::uint32_t> mcp_run_timeout_ms(const JsonValue& arguments);

// The zelkor_run tool result for the run R of ITEMS in FOLDER: the echo line
// (items unquoted), the folder, "TIMED OUT" or the exit code, each captured
// stream, and the truncation mark; an error when the run failed, timed out or
// did not start.
std::string mcp_run_report(const std::vector<std::string>& items, const std::string& folder,
                           const CliRunResult& r);

// The tool result text (mcp_tool_result) of one tools/call. ARGUMENTS is null
// when the request carried none.
std::string mcp_call_tool(std::string_view name, const JsonValue* arguments,
                          const std::string& server_folder);

}  // namespace zelkor
