// The install across windows: the prepare-for-update request's round trip over
// a window's channel socket (frame out, peer credentials checked, frame in,
// one answer back), with the answering window served on another thread.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <stdlib.h>

#include <atomic>
#include <thread>

#include "app/update_install.h"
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

}  // namespace
