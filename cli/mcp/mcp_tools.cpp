#include "cli/mcp/mcp_tools.h"

#include <functional>
#include <system_error>
#include <thread>

#include "cli/console_text.h"
#include "cli/mcp/mcp_call_record.h"
#include "cli/mcp/mcp_envelopes.h"
#include "core/foundation/utf8.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

// Commands that a remote agent may not run: release tooling reads and writes
// signing keys, and text inside a model could steer an AI app into signing a
// release with a key that lies on this machine.
bool is_release_tooling(std::string_view word) {
    return word == "update-keygen" || word == "update-sign" || word == "update-verify";
}

// Why TEXT, a string of a call's arguments, is no text of Unicode characters, as the end of
// a sentence that names it; empty when it is one. The request line is well-formed UTF-8,
// so what is left is an escaped surrogate without its partner ("caf\udcc3.zelk"), which
// names no character: written as it is, a file would get a name no program shows.
std::string not_unicode(std::string_view text) {
    const std::size_t at = first_ill_formed_utf8(text);
    if (at == std::string_view::npos) return {};
    std::string why = " is not valid Unicode";
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    if (text.size() - at >= 3 && byte(0) == 0xED && byte(1) >= 0xA0 && byte(1) <= 0xBF &&
        (byte(2) & 0xC0) == 0x80) {
        const unsigned unit = 0xD000u | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
        static constexpr char kDigits[] = "0123456789abcdef";
        why += ": it holds the lone surrogate \\u";
        for (int shift = 12; shift >= 0; shift -= 4) why.push_back(kDigits[(unit >> shift) & 15]);
    }
    return why + "; file names, folders and other texts must be whole Unicode characters.";
}

McpPreparedCall answered(std::string text) {
    McpPreparedCall call;
    call.answer = mcp_tool_result(text, true);
    return call;
}

McpPreparedCall prepare_run(const JsonValue* arguments, const std::string& server_folder,
                            const McpWorkspace& workspace) {
    const JsonValue* args =
        arguments != nullptr && arguments->is_object() ? json_member(*arguments, "args") : nullptr;
    if (args == nullptr || !args->is_array() || args->items.empty()) {
        return answered("\"args\" must be a non-empty array of strings.");
    }
    McpPreparedCall call;
    call.items.reserve(args->items.size());
    for (const JsonValue& item : args->items) {
        // A NUL cannot travel inside a process argument.
        if (!item.is_string() || item.string.find('\0') != std::string::npos) {
            return answered("Every item in \"args\" must be a string.");
        }
        call.items.push_back(item.string);
    }
    for (std::size_t i = 0; i < call.items.size(); ++i) {
        if (std::string why = not_unicode(call.items[i]); !why.empty()) {
            return answered("Item " + std::to_string(i + 1) + " of \"args\"" + why);
        }
    }
    const std::string& command = call.items.front();
    if (command == "mcp") return answered("\"mcp\" starts a server; it is not a command to run.");
    if (is_release_tooling(command)) {
        return answered("\"" + command +
                        "\" is release tooling; run it yourself, not through an AI app.");
    }
    call.folder = server_folder;
    bool cwd_given = false;
    if (const JsonValue* cwd = json_member(*arguments, "cwd");
        cwd != nullptr && cwd->is_string() && !cwd->string.empty()) {
        if (std::string why = not_unicode(cwd->string); !why.empty()) {
            return answered("\"cwd\"" + why);
        }
        call.folder = cwd->string;
        cwd_given = true;
    }
    const std::optional<std::uint32_t> timeout_ms = mcp_run_timeout_ms(*arguments);
    if (!timeout_ms) {
        return answered(
            "\"timeout_ms\" must be a number of milliseconds from 1 to below 4000000000.");
    }
    call.timeout_ms = *timeout_ms;
    if (std::optional<std::string> refusal =
            mcp_check_run_paths(workspace, call.items, call.folder, cwd_given)) {
        return answered(*refusal);
    }
    return call;
}

}  // namespace

std::optional<std::uint32_t> mcp_run_timeout_ms(const JsonValue& arguments) {
    const JsonValue* t = json_member(arguments, "timeout_ms");
    if (t == nullptr) return kMcpDefaultTimeoutMs;
    // Below one millisecond the run would be killed before it began.
    if (!t->is_number() || !(t->number >= 1.0 && t->number < 4e9)) return std::nullopt;
    return static_cast<std::uint32_t>(t->number);  // truncated toward zero
}

std::string mcp_run_report(const std::vector<std::string>& items, const std::string& folder,
                           const CliRunResult& r) {
    if (!r.started) return mcp_tool_result(r.error, true);
    std::string text = "$ zelkor_cli";
    for (const std::string& item : items) text.append(" ").append(item);
    text.append("\ncwd: ").append(folder).append("\n");
    if (r.timed_out) {
        // The command may have replaced files before it was stopped: those it had are
        // named, so the answer never says less than what was done.
        text.append("TIMED OUT");
        std::error_code ec;
        fs::path base;
        int err = 0;
        const fs::path here = fs::current_path(ec);
        const bool based = !ec && platform::resolve_path(here, folder, base, err);
        for (std::size_t i = 0; i < r.written.size(); ++i) {
            const fs::path& file = r.written[i];
            const bool inside = based && platform::path_is_inside(base, file) && file != base;
            text.append(i == 0 ? " after writing " : ", ")
                .append(quoted_path(inside ? file.lexically_relative(base) : file));
        }
    } else {
        text.append("exit code: ").append(std::to_string(r.exit_code));
    }
    if (!r.out.empty()) text.append("\n--- stdout ---\n").append(r.out);
    if (!r.err.empty()) text.append("\n--- stderr ---\n").append(r.err);
    if (r.out.size() >= kMcpOutputCap || r.err.size() >= kMcpOutputCap) {
        text.append("\n...[output truncated]");
    }
    return mcp_tool_result(text, r.timed_out || r.exit_code != 0);
}

void read_pipe_capped(platform::PipeReader& pipe, std::string& target) {
    char chunk[kMcpPipeReadSize];
    for (;;) {
        const std::ptrdiff_t n = pipe.read(chunk, sizeof chunk);
        if (n <= 0) return;
        if (target.size() < kMcpOutputCap) target.append(chunk, static_cast<std::size_t>(n));
    }
}

CliRunResult run_child(platform::ProcessService& service, const std::string& program,
                       const std::vector<std::string>& args, const std::string& working_dir,
                       std::uint32_t timeout_ms, ChildGuard* guard) {
    CliRunResult r;
    platform::SpawnOptions options;
    options.program = program;
    options.argv.reserve(args.size() + 1);
    options.argv.push_back(program);
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.working_dir = working_dir;
    options.in = platform::ChildStream::kNull;
    options.out = platform::ChildStream::kPipe;
    options.err = platform::ChildStream::kPipe;
    // A server ended by SIGKILL, which no watch can see, takes its commands with it.
    options.end_with_parent = true;
    McpCallRecord record;
    if (record.fd() < 0) {
        r.error = "could not start zelkor_cli: " + std::generic_category().message(record.error());
        return r;
    }
    options.pass_fd = record.fd();
    platform::SpawnResult spawned =
        guard != nullptr ? guard->spawn(service, options) : service.spawn(options);
    if (!spawned.child) {
        r.error = spawned.failure == platform::SpawnResult::Failure::kPipes
                      ? "could not create pipes"
                      : "could not start zelkor_cli: " +
                            std::generic_category().message(spawned.error);
        return r;
    }
    platform::ChildProcess& child = *spawned.child;
    // Destroyed before the child, so the guard lets go of it first.
    struct Release {
        ChildGuard* guard;
        ~Release() {
            if (guard != nullptr) guard->ended();
        }
    } release{guard};
    const std::unique_ptr<platform::PipeReader> out = child.take_stdout();
    const std::unique_ptr<platform::PipeReader> err = child.take_stderr();
    std::thread out_reader;
    std::thread err_reader;
    try {
        out_reader = std::thread(read_pipe_capped, std::ref(*out), std::ref(r.out));
        err_reader = std::thread(read_pipe_capped, std::ref(*err), std::ref(r.err));
    } catch (const std::system_error&) {
        // Without both readers the child could block on a full pipe: end it,
        // let a reader that did start see the pipe close, and report the run
        // as not started.
        child.kill_group();
        child.wait_for(kMcpKillWaitMs);
        if (out_reader.joinable()) out_reader.join();
        record.read();
        record.remove_leftovers();
        CliRunResult failed;
        failed.error = "could not start zelkor_cli (no thread to read its output)";
        return failed;
    }
    r.started = true;
    if (!child.wait_for(timeout_ms)) {
        r.timed_out = true;
        child.kill_group();
        child.wait_for(kMcpKillWaitMs);
    }
    r.exit_code = child.exit_code();
    out_reader.join();
    err_reader.join();
    if (r.timed_out || r.exit_code != 0) {
        record.read();
        r.written = record.written();
        record.remove_leftovers();
    }
    return r;
}

CliRunResult run_cli_child(const std::vector<std::string>& args, const std::string& working_dir,
                           std::uint32_t timeout_ms, ChildGuard* guard) {
    return run_child(platform::process_service(), platform::executable_path().string(), args,
                     working_dir, timeout_ms, guard);
}

McpPreparedCall mcp_prepare_call(std::string_view name, const JsonValue* arguments,
                                 const std::string& server_folder, const McpWorkspace& workspace) {
    if (name == "zelkor_help") {
        McpPreparedCall call;
        call.help = true;
        call.folder = server_folder;
        return call;
    }
    if (name == "zelkor_run") return prepare_run(arguments, server_folder, workspace);
    McpPreparedCall call;
    call.answer = mcp_tool_result("Unknown tool: " + std::string(name), true);
    return call;
}

std::string mcp_run_call(const McpPreparedCall& call, ChildGuard* guard) {
    if (call.answer) return *call.answer;
    const CliRunResult r = run_cli_child(call.items, call.folder, call.timeout_ms, guard);
    if (!call.help) return mcp_run_report(call.items, call.folder, r);
    if (!r.started) return mcp_tool_result(r.error, true);
    // Started without a command the console prints its usage and exits with 1;
    // the text is what was asked for, so the exit code does not matter.
    return mcp_tool_result(r.out.empty() ? r.err : r.out, false);
}

std::string mcp_call_tool(std::string_view name, const JsonValue* arguments,
                          const std::string& server_folder, const McpWorkspace* workspace) {
    if (workspace != nullptr) {
        return mcp_run_call(mcp_prepare_call(name, arguments, server_folder, *workspace));
    }
    const McpWorkspace own = mcp_workspace_of_process(server_folder);
    return mcp_run_call(mcp_prepare_call(name, arguments, server_folder, own));
}

}  // namespace zelkor
