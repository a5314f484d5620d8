// The selection sentence and the click around the Select tool on a model of 1,000,000
// faces: the summary of 19,999 listed elements answered from its caches on the second call,
// the owed summary over 1,000,000 selected faces, one plain click, and the UI thread's share
// of a Solid Check scan (the command plus taking the result; the scan itself runs on a
// worker).
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

#include "app/actions/solid_check.h"
#include "app/chrome/list_panels.h"
#include "app/actions/tool_switching.h"
#include "app/app_state.h"
#include "app/input/click_selection.h"
#include "app/selection/selection_summary.h"
#include "app/services/shell_state.h"
#include "app/input/window_input.h"
#include "bench/grid_fixture.h"
#include "bench/support/once.h"
#include "platform/gui/headless.h"

using namespace zelkor;

namespace {

struct BigModel {
    gui::HeadlessBackend backend;
    ShellState shell;
    ScopedShellState shell_guard{shell};
    AppState state;
    ScopedAppState guard{state};
    BigModel() {
        shell.backend = &backend;
        // (The single run's grid still holds the 19,999 ids listed below.)
        const std::uint32_t side = bench::scene_size(1000u, 400u);
        *state.root_mesh = bench::island_quad_grid(side, side);
        state.view_width = 1280;
        state.view_height = 720;
        state.view_camera.eye = {500, -300, 400};
        state.view_camera.target = {500, 500, 0};
        activate_tool(kToolSelect);
    }
};

BigModel& model() {
    static BigModel m;
    return m;
}

void BM_SummaryOf19999ElementsCached(benchmark::State& st) {
    BigModel& m = model();
    m.state.selected_faces.clear();
    m.state.selected_edges.clear();
    for (std::uint32_t i = 0; i < 10000; ++i) m.state.selected_faces.push_back(i * 7);
    for (std::uint32_t i = 0; i < 9999; ++i) m.state.selected_edges.push_back(i * 5);
    selection_summary_text(m.state);  // the first call fills the caches
    for (auto _ : st) benchmark::DoNotOptimize(selection_summary_text(m.state).size());
}
BENCHMARK(BM_SummaryOf19999ElementsCached)->Unit(benchmark::kMicrosecond);

void BM_OwedSummaryOfAMillionFaces(benchmark::State& st) {
    BigModel& m = model();
    m.state.selected_edges.clear();
    std::vector<std::uint32_t> all(m.state.root_mesh->faces().size());
    for (std::uint32_t i = 0; i < all.size(); ++i) all[i] = i;
    std::uint32_t flip = 0;
    for (auto _ : st) {
        // A new list each time (the caches must compute): the last id alternates.
        all.back() = static_cast<std::uint32_t>(all.size() - 1 - (flip++ & 1));
        m.state.selected_faces = all;
        benchmark::DoNotOptimize(selection_summary_text(m.state).size());
    }
}
BENCHMARK(BM_OwedSummaryOfAMillionFaces)->Unit(benchmark::kMillisecond);

void BM_OnePlainClick(benchmark::State& st) {
    BigModel& m = model();
    m.state.selected_faces.clear();
    for (auto _ : st) {
        input_state().marquee_active = true;
        input_state().marquee_dragged = false;
        input_state().marquee_start = input_state().marquee_current = {640, 400};
        select_tool_click(false, false);
        benchmark::DoNotOptimize(m.state.selected_faces.size());
    }
}
BENCHMARK(BM_OnePlainClick)->Unit(benchmark::kMillisecond);

void BM_SolidCheckUiShare(benchmark::State& st) {
    BigModel& m = model();
    std::function<void()> held;
    const SolidScanStarter keep = [&](std::function<void()> body) {
        held = std::move(body);
        return true;
    };
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        do_solid_check(keep);
        const auto t1 = std::chrono::steady_clock::now();
        held();  // the worker's part, not counted
        const auto t2 = std::chrono::steady_clock::now();
        collect_solid_inspection(0);
        const auto t3 = std::chrono::steady_clock::now();
        st.SetIterationTime(std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count());
        st.counters["scan_ms"] = std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    benchmark::DoNotOptimize(m.state.status_text.size());
}
BENCHMARK(BM_SolidCheckUiShare)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(5))->UseManualTime();

// The command alone (the scan's start: key, snapshot, the worker handed its body).
void BM_SolidCheckCommandOnly(benchmark::State& st) {
    std::function<void()> held;
    const SolidScanStarter keep = [&](std::function<void()> body) {
        held = std::move(body);
        return true;
    };
    for (auto _ : st) {
        do_solid_check(keep);
        st.PauseTiming();
        abandon_solid_scan();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_SolidCheckCommandOnly)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(5));

}  // namespace
