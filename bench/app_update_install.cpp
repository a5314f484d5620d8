// The install across windows and the restore after it: the prepare-for-update
// request's round trip over a window's channel socket (frame out, peer
// credentials checked, frame in, one answer back), with the answering window
// served on another thread; and the restore of 20 records by the first start
// after an update (claim, 19 instances started one after another, each waited
// for until its loop reports idle, the installing window's model reopened
// here). The started program is a small stand-in that reports idle at once, so
// the figure is the restore's own cost, not a toolkit's start-up.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <stdlib.h>

#include <atomic>
#include <thread>

#include <sys/stat.h>

#include <fstream>

#include "app/app_state.h"
#include "app/document/crash_recovery.h"
#include "app/document/restore_records.h"
#include "app/services/shell_state.h"
#include "app/update/update_install.h"
#include "app/update/update_restore.h"
#include "bench/support/once.h"
#include "platform/gui/headless.h"
#include "platform/gui/channel.h"
#include "scratch_folder.h"

namespace {

void BM_PrepareRequestRoundTrip(benchmark::State& state) {
    const std::filesystem::path run = zelkor::bench::scratch_folder() / "run";
    std::filesystem::create_directories(run);
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    const auto folder = zelkor::gui::channel_folder(true);
    zelkor::gui::ChannelServer server;
    if (!folder || !server.open(*folder, "window-1.sock", nullptr)) {
        state.SkipWithError("no channel folder");
        return;
    }
    std::atomic<bool> stop{false};
    std::thread peer([&] {
        while (!stop.load()) {
            pollfd p{server.fd(), POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            server.serve_one(
                [](const zelkor::gui::ChannelRequest& r) -> std::optional<zelkor::gui::LRESULT> {
                    if (r.text != zelkor::kPrepareForUpdateName) return std::nullopt;
                    return zelkor::kPrepareAccepted;
                },
                1000);
        }
    });
    zelkor::gui::ChannelRequest request;
    request.message = zelkor::prepare_for_update_message();
    request.text = zelkor::kPrepareForUpdateName;
    for (auto _ : state) {
        const auto answer = zelkor::gui::channel_send(server.path(), request, 60000);
        if (!answer || *answer != zelkor::kPrepareAccepted) state.SkipWithError("no answer");
        benchmark::DoNotOptimize(answer);
    }
    stop = true;
    peer.join();
}
BENCHMARK(BM_PrepareRequestRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_RestoreTwentyRecords(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path root = zelkor::bench::scratch_folder() / "restore";
    ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    const fs::path program = root / "instance.sh";
    fs::create_directories(root);
    std::ofstream(program) << "#!/bin/sh\nprintf x >&$ZELKOR_READY_FD\n";
    ::chmod(program.c_str(), 0700);
    zelkor::set_restore_program_for_testing(program.string());
    zelkor::gui::HeadlessBackend backend;
    zelkor::AppState app_state;
    zelkor::ShellState shell_state;
    shell_state.backend = &backend;
    zelkor::ScopedAppState app_guard(app_state);
    zelkor::ScopedShellState shell_guard(shell_state);
    const fs::path folder = zelkor::restore_after_update_path();
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(folder.string() + ".claimed-" + std::to_string(::getpid()), ec);
        for (std::uint32_t i = 1; i <= 20; ++i) {
            zelkor::RestoreRecord r;
            r.pid = 4000000 + i;  // no such process
            r.active = i == 20;
            r.from_version = "0.2.11";
            r.written_unix = i;
            zelkor::write_restore_file(zelkor::restore_record_path(folder, r.pid), r);
        }
        state.ResumeTiming();
        if (!zelkor::restore_after_update(0, "", false)) state.SkipWithError("nothing reopened");
    }
    zelkor::set_restore_program_for_testing("");
}
BENCHMARK(BM_RestoreTwentyRecords)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(10));

}  // namespace
