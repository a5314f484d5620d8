// Entry of the console program: start-up, then one run of the dispatch frame.
// Every failure ends as an exit code; no exception leaves main. A write error
// on standard output (a full disk, a closed pipe reader) is reported at exit
// with exit code 1, as the standard tools do.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>

#include "cli/console_start.h"
#include "cli/dispatch.h"
#include "cli/mcp/mcp_call_record.h"
#include "cli/mcp/mcp_workspace.h"
#include "cli/model_io.h"
#include "platform/files.h"

namespace {

// Flushes standard output; false when any write to it failed.
bool flush_standard_output() {
    std::cout.flush();
    const bool stream_ok = static_cast<bool>(std::cout);
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    return stream_ok && flushed && std::ferror(stdout) == 0;
}

int finish(int code) {
    if (flush_standard_output()) return code;
    const int err = errno;
    std::cerr << "zelkor_cli: write error on standard output"
              << (err != 0 ? std::string(": ") + std::strerror(err) : std::string()) << "\n"
              << std::flush;
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    zelkor::platform::ignore_file_size_signal();
    zelkor::platform::remove_temporaries_on_termination_signals();
    zelkor::mcp_confine_child_writes();
    zelkor::mcp_record_child_writes();
    try {
        zelkor::utf8_console_args(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "zelkor_cli: " << e.what() << "\n";
        return finish(1);
    }
    const int code = finish(zelkor::run_cli_guarded(argc, argv));
    // A command that failed or was refused leaves no folder it made for its output.
    if (code != 0) zelkor::remove_folders_made_by_this_run();
    return code;
}
