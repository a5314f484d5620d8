// Autosave of a 1M-face model: the UI thread's share (document sections and
// the lazy snapshot) against the worker's (completing the snapshot, the MESH
// block and the safe write); and listing 10k recovery candidates.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "app/app_state.h"
#include "app/document/autosave.h"
#include "app/shell/main_window.h"
#include "app/document/recovery_files.h"
#include "app/services/shell_state.h"
#include "bench/support/once.h"
#include "grid_fixture.h"
#include "platform/gui/headless.h"

namespace {

using namespace zelkor;
namespace fs = std::filesystem;

fs::path temp_folder(const char* stem) {
    // mkdtemp writes the unique name over the six X characters in place, so the template has to be
    // a writable string of its own.
    std::string tmpl = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    return ::mkdtemp(tmpl.data());
}

void BM_AutosaveUiShareAndWorker(benchmark::State& state) {
    // State written under XDG_STATE_HOME lands in this scratch folder, which is removed once the
    // last round is over.
    const fs::path root = temp_folder("zelkor-bench-autosave");
    ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    gui::HeadlessBackend backend;
    AppState app_state;
    ShellState shell_state;
    // The guards are declared after the states they refer to, so they are destroyed first and
    // never refer to a dead object.
    ScopedAppState a(app_state);
    ScopedShellState s(shell_state);
    shell_state.backend = &backend;
    const gui::WindowId w =
        backend.create_window({kMainWindowClass, "Untitled - Zelkor", 1440, 900, false}, traced_window_proc);
    const auto side = static_cast<std::uint32_t>(state.range(0));
    *app_state.root_mesh = bench::island_quad_grid(side, side);
    double ui = 0, worker = 0;
    for (auto _ : state) {
        // Set again each round, so that every tick starts from a model marked as modified.
        app_state.modified_since_autosave = true;
        autosave_tick(w, false);  // timed: the UI thread's share
        state.PauseTiming();
        AutosaveState& job = autosave_state();
        // The join ends the worker before its time is read and before the next round starts; the
        // pump then handles what is queued for the window. Both stay outside the timing.
        if (job.worker.joinable()) job.worker.join();
        backend.pump();
        ui += job.ui_ms;
        worker += job.worker_ms.load();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["faces"] = static_cast<double>(side) * side;
    state.counters["ui_ms"] = ui / n;
    state.counters["worker_ms"] = worker / n;
    discard_autosave_files();
    reset_autosave_for_testing();
    backend.destroy_window(w);
    fs::remove_all(root);
}
// The argument is the grid's side, so 100 gives 10,000 faces and 1000 gives 1,000,000.
BENCHMARK(BM_AutosaveUiShareAndWorker)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(5));

void BM_ListRecoveryCandidates(benchmark::State& state) {
    const fs::path folder = temp_folder("zelkor-bench-candidates");
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        const fs::path p = folder / ("model" + std::to_string(i) + "-0000abcd.zelk");
        std::ofstream(p) << "ZELKOR 0.1\n";
        // Even candidates get an owner file and odd ones none, so the listing meets both cases.
        // The owner numbers start at 99999999 and count down, above the highest process id Linux
        // hands out, so the aliveness test finds no such process.
        if (i % 2 == 0)
            std::ofstream(p.string() + ".owner")
                << (99999999 - i) << "\nsession " << autosave_session() << "\ndocument /home/u/model"
                << i << ".zelk\n";
    }
    // Read once before the loop, so every round judges the files' ages against the same moment.
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    const AliveTest alive = is_owner_running;
    for (auto _ : state) benchmark::DoNotOptimize(list_recovery_candidates(folder, alive, now, 604800));
    state.SetItemsProcessed(state.iterations() * n);
    fs::remove_all(folder);
}
BENCHMARK(BM_ListRecoveryCandidates)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

