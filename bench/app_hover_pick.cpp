// The pick under the hovering mouse and the snap candidate near the cursor on a
// model of 1,000,000 faces with 10,000 groups: current_hover_pick when nothing
// changed (no pick), refresh_hover_pick per mouse move, snap_candidate_at_screen
// per mouse move, and a pick over the sky (no face under it, so the loose edges
// are looked at) per move and after an edit, which lists the loose edges again.
#include <benchmark/benchmark.h>

#include <vector>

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

// A pixel of the sky, above the horizon of the fixture's view.
constexpr int kSkyRow = 2;

void BM_PickOverTheSkyPerMove(benchmark::State& st) {
    scene();
    int x = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(pick_at_screen(300 + (x & 511), kSkyRow).hit);
        ++x;
    }
}
BENCHMARK(BM_PickOverTheSkyPerMove)->Unit(benchmark::kMicrosecond);

void BM_PickOverTheSkyAfterAnEdit(benchmark::State& st) {
    BigScene& s = scene();
    Mesh& mesh = *s.state.root_mesh;
    std::uint8_t soft = 0;
    for (auto _ : st) {
        st.PauseTiming();
        soft ^= 1;
        mesh.set_edge_soft(0, soft);  // an edit of the edge array: the loose edges are listed anew
        st.ResumeTiming();
        benchmark::DoNotOptimize(pick_at_screen(640, kSkyRow).hit);
    }
    mesh.set_edge_soft(0, 0);
}
BENCHMARK(BM_PickOverTheSkyAfterAnEdit)->Unit(benchmark::kMillisecond);

// The same after an edit of a root mesh of 1,000 x 1,000 linked quads (2,002,000 edges, none
// loose): the one pass that lists the loose edges again.
void BM_PickOverTheSkyAfterAnEditOfAMillionQuads(benchmark::State& st) {
    AppState state;
    ScopedAppState guard{state};
    Mesh& mesh = *state.root_mesh;
    constexpr std::uint32_t n = 1000;
    for (std::uint32_t j = 0; j <= n; ++j)
        for (std::uint32_t i = 0; i <= n; ++i) mesh.add_vertex({float(i), float(j), 0.0f});
    std::vector<std::uint32_t> ids, offsets{0}, faces;
    for (std::uint32_t j = 0; j < n; ++j)
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t a = j * (n + 1) + i;
            ids.insert(ids.end(), {a, a + 1, a + n + 2, a + n + 1});
            offsets.push_back(static_cast<std::uint32_t>(ids.size()));
        }
    mesh.add_faces_from_rings(ids, offsets, faces);
    mesh.link_shared_edges();
    state.view_width = 1280;
    state.view_height = 720;
    state.view_camera.eye = {500, -300, 400};
    state.view_camera.target = {500, 500, 0};
    state.view_camera.up = {0, 0, 1};
    scene_pick_cache() = ScenePickCache{};
    std::uint8_t soft = 0;
    for (auto _ : st) {
        st.PauseTiming();
        soft ^= 1;
        mesh.set_edge_soft(0, soft);
        st.ResumeTiming();
        benchmark::DoNotOptimize(pick_at_screen(640, kSkyRow).hit);
    }
}
BENCHMARK(BM_PickOverTheSkyAfterAnEditOfAMillionQuads)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
