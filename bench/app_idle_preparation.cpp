// The housekeeping tick's idle checks on a 1,000,000-face model (already warmed, and with
// input 0.5 s ago), and the UI thread's share of 200 component thumbnails: queueing the
// requests, handing them to the batch and adopting the 200 posted results (the rendering
// itself runs on the worker and is not timed).
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "app/actions/component_thumbnails.h"
#include "app/app_state.h"
#include "app/shell/idle_preparation.h"
#include "app/shell/main_window.h"
#include "app/services/perf_trace.h"
#include "app/services/shell_state.h"
#include "bench/grid_fixture.h"
#include "bench/support/once.h"
#include "platform/gui/headless.h"

using namespace zelkor;

namespace {

// The fake clock's current tick in milliseconds, set by hand so that a benchmark chooses how long
// ago the last input was.
std::uint64_t g_now = 0;
std::uint64_t fake_ticks() {
    return g_now;
}

// The guards are declared last, so they are released first, but only after the destructor's body,
// which therefore still runs with this app and shell state in force.
struct IdleScene {
    gui::HeadlessBackend backend;
    AppState state;
    ShellState shell;
    ScopedAppState app_guard{state};
    ScopedShellState shell_guard{shell};
    IdleScene() {
        shell.backend = &backend;
        state.gl_enabled = false;
        set_shell_tick_for_testing(&fake_ticks);
    }
    ~IdleScene() {
        // Workers are joined before the resets, so no job is still running while the state is
        // cleared.
        shell.workers.cancel_and_join_all();
        reset_idle_preparation_for_testing();
        reset_thumbnail_state_for_testing();
        set_shell_tick_for_testing(nullptr);
    }
};

void BM_IdleTickOnAWarmedMillionFaceModel(benchmark::State& st) {
    IdleScene scene;
    *scene.state.root_mesh = bench::island_quad_grid_or_middle(1000, 1000, 100);
    Mesh& m = *scene.state.root_mesh;
    // Asks for spare room for as many half-edges as the mesh already holds, so the reserve check
    // should find nothing to start.
    m.reserve_more(0, m.half_edges().size(), 0, 0);
    IdlePreparation& p = idle_preparation();
    // Enters the mesh as already warmed under its present serial and block epoch; the reserve
    // above comes first, so the serial is read after it.
    p.warm_table[0] = {&m, m.serial(), open_block_epoch(), true};
    perf_trace().last_input_tick = 0;
    g_now = 10000;
    for (auto _ : st) {
        start_idle_cache_warming(0);
        start_group_spare_reserve(0);
        // A new input each round keeps the idle memo from short-cutting the checks.
        perf_trace().last_input_tick = 1;
        // Input at 1 and now at 10001 keep the idle gap at 10 s.
        g_now = perf_trace().last_input_tick + 10000;
        p.idle_memo = false;
    }
    // A started job would put its launch into the timing, so such a run is reported as an error.
    if (p.warm_running || p.reserve_running) st.SkipWithError("a job started");
}
BENCHMARK(BM_IdleTickOnAWarmedMillionFaceModel)->Unit(benchmark::kMicrosecond);

void BM_IdleTickRightAfterInput(benchmark::State& st) {
    IdleScene scene;
    *scene.state.root_mesh = bench::island_quad_grid_or_middle(1000, 1000, 100);
    perf_trace().last_input_tick = 10000;
    // 10500 - 10000 leaves a gap of 500 ms, and the clock stands still, so every round sees the
    // same one.
    g_now = 10500;
    for (auto _ : st) {
        start_idle_cache_warming(0);
        start_group_spare_reserve(0);
    }
}
BENCHMARK(BM_IdleTickRightAfterInput)->Unit(benchmark::kMicrosecond);

void BM_TwoHundredThumbnailsUiShare(benchmark::State& st) {
    IdleScene scene;
    scene.backend.create_window({kMainWindowClass, "Untitled - Zelkor", 1440, 900, false},
                                traced_window_proc);
    // Handles whatever the window's creation queued before timing begins.
    scene.backend.pump();
    std::vector<const ComponentDefinition*> defs;
    for (int i = 0; i < 200; ++i) {
        ComponentDefinition d;
        d.id = "bench-" + std::to_string(i);
        d.name = d.id;
        d.mesh = bench::island_quad_grid(4, 4);
        // The returned pointers are kept while more definitions are added, so the timed loop
        // relies on them staying valid.
        defs.push_back(scene.state.document.add_definition(std::move(d)));
    }
    for (auto _ : st) {
        st.PauseTiming();
        // Forgets the previous round's pictures, so all 200 are requested anew.
        reset_thumbnail_state_for_testing();
        st.ResumeTiming();
        for (const ComponentDefinition* d : defs)
            benchmark::DoNotOptimize(definition_thumbnail(*d, 48));
        start_thumbnail_jobs();
        st.PauseTiming();
        while (scene.shell.workers.running() != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Reaped with the timer still paused, which leaves only the adoption in pump() to be
        // timed.
        scene.shell.workers.reap();
        st.ResumeTiming();
        scene.backend.pump();  // the 200 results adopted
    }
    // The ids bench-0 to bench-199 are distinct, so a complete last round leaves exactly 200
    // pictures.
    if (thumbnail_state().pictures.size() != 200) st.SkipWithError("pictures missing");
}
BENCHMARK(BM_TwoHundredThumbnailsUiShare)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(5));

}  // namespace
