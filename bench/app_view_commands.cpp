// The view side of the window on a model of 1,000,000 faces with 10,000 groups: Zoom
// Extents, a plan-view section refresh that rebuilds and one that finds nothing changed,
// the CPU frame's key test per paint, and the node-state hash over 10,000 nodes.
#include <benchmark/benchmark.h>

#include "app/actions/plan_view.h"
#include "app/view/view_camera.h"
#include "app/app_state.h"
#include "app/view/cpu_frame.h"
#include "app/view/scene_fingerprint.h"
#include "bench/grouped_grid_scene.h"

using namespace zelkor;

namespace {

struct BigScene {
    AppState state;
    ScopedAppState guard{state};
    BigScene() {
        bench::fill_grouped_grid(state);
        for (std::uint32_t f = 0; f < 2000; ++f) state.selected_faces.push_back(f);
    }
};

BigScene& scene() {
    static BigScene s;
    return s;
}

void BM_ZoomExtents(benchmark::State& st) {
    BigScene& s = scene();
    for (auto _ : st) {
        zoom_extents();
        benchmark::DoNotOptimize(s.state.orbit_distance);
    }
}
BENCHMARK(BM_ZoomExtents)->Unit(benchmark::kMillisecond);

// Each round moves the cut plane, so the section is cut again from the whole model.
void BM_PlanRefreshRebuild(benchmark::State& st) {
    BigScene& s = scene();
    PlanViewState& p = s.state.plan;
    p.plan_view = true;
    float z = 1.2f;
    for (auto _ : st) {
        PlanSettings settings = p.section.settings;
        settings.section_z = z;
        z = z == 1.2f ? 1.3f : 1.2f;
        p.section.set_settings(settings);
        benchmark::DoNotOptimize(refresh_plan_section());
    }
}
BENCHMARK(BM_PlanRefreshRebuild)->Unit(benchmark::kMillisecond);

void BM_PlanRefreshUnchanged(benchmark::State& st) {
    BigScene& s = scene();
    s.state.plan.plan_view = true;
    refresh_plan_section();
    for (auto _ : st) benchmark::DoNotOptimize(refresh_plan_section());
}
BENCHMARK(BM_PlanRefreshUnchanged)->Unit(benchmark::kMillisecond);

// The key test of every paint, with 2,000 selected faces and 10,000 nodes in the
// fingerprint.
void BM_CpuFrameIsCurrent(benchmark::State& st) {
    BigScene& s = scene();
    CpuFrame& f = s.state.cpu_frame;
    f.pixels.assign(4, 0);
    f.width = f.height = 1;
    f.key = {s.state.view_camera,
             s.state.beauty,
             frame_sample_count(),
             s.state.hovered_face,
             s.state.selected_faces,
             1,
             1,
             view_fingerprint(s.state.document)};
    s.state.scene_dirty = false;
    for (auto _ : st) benchmark::DoNotOptimize(cpu_frame_is_current(1, 1));
}
BENCHMARK(BM_CpuFrameIsCurrent)->Unit(benchmark::kMicrosecond);

void BM_HashNodeState(benchmark::State& st) {
    BigScene& s = scene();
    for (auto _ : st) {
        std::uint64_t h = 0;
        hash_node_state(*s.state.document.root(), h);
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_HashNodeState)->Unit(benchmark::kMicrosecond);

}  // namespace
