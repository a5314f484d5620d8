// The pick under the hovering mouse and the snap candidate near the cursor on a
// model of 1,000,000 faces with 10,000 groups: current_hover_pick when nothing
// changed (no pick), refresh_hover_pick per mouse move, and
// snap_candidate_at_screen per mouse move.
#include <benchmark/benchmark.h>

#include "app/app_state.h"
#include "app/selection/hover_pick.h"
#include "app/selection/screen_picking.h"
#include "bench/grouped_grid_scene.h"
#include "tools/inference.h"

using namespace zelkor;

namespace {

struct BigScene {
    AppState state;
    ScopedAppState guard{state};
    BigScene() {
        bench::fill_grouped_grid(state);
        state.view_camera.eye = {500, -300, 400};
        state.view_camera.target = {500, 500, 0};
        state.view_camera.up = {0, 0, 1};
        scene_pick_cache() = ScenePickCache{};
        rebuild_inference_with_index(state.inference, *state.root_mesh);
        state.last_mouse[0] = 640;
        state.last_mouse[1] = 360;
        current_hover_pick();
    }
};

BigScene& scene() {
    static BigScene s;
    return s;
}

void BM_CurrentHoverPickHit(benchmark::State& st) {
    BigScene& s = scene();
    for (auto _ : st) benchmark::DoNotOptimize(current_hover_pick().face);
    benchmark::DoNotOptimize(s.state.hover_pick.valid);
}
BENCHMARK(BM_CurrentHoverPickHit)->Unit(benchmark::kMicrosecond);

void BM_RefreshHoverPickPerMove(benchmark::State& st) {
    BigScene& s = scene();
    int x = 0;
    for (auto _ : st) {
        s.state.last_mouse[0] = 300 + (x & 511);
        benchmark::DoNotOptimize(current_hover_pick().face);
        ++x;
    }
}
BENCHMARK(BM_RefreshHoverPickPerMove)->Unit(benchmark::kMicrosecond);

void BM_SnapCandidateAtScreenPerMove(benchmark::State& st) {
    scene();
    int x = 0;
    SnapResult r;
    for (auto _ : st) {
        const int px = 300 + (x & 511);
        benchmark::DoNotOptimize(snap_candidate_at_screen(pick_point_at_screen(px, 360), px, 360, r));
        ++x;
    }
}
BENCHMARK(BM_SnapCandidateAtScreenPerMove)->Unit(benchmark::kMicrosecond);

}  // namespace
