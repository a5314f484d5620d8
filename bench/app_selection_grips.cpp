// The selection readers, the selection box and the Scale tool's grips per mouse
// move: selection_bounds on a hit (no geometry walk) and on a miss with 100,000
// selected faces, scale_grip_at_screen, selected_vertex_ids over 500,000 faces,
// and an unchanged sync_inference_other_meshes with 10,000 groups.
#include <benchmark/benchmark.h>

#include <numeric>

#include "app/app_state.h"
#include "app/selection/inference_refresh.h"
#include "app/toolsets/scale_grips.h"
#include "app/selection/selection_bounds.h"
#include "app/selection/window_selection.h"
#include "bench/grid_fixture.h"
#include "tests/support/box_mesh.h"

using namespace zelkor;

namespace {

// Each benchmark builds its own instance, so a selection changed in one does not reach the next.
struct GridState {
    AppState state;
    ScopedAppState guard{state};
    GridState(std::uint32_t cols, std::uint32_t rows, std::uint32_t selected) {
        // (A tenth of the rows and of the selection in the single checking run.)
        rows = bench::scene_size(rows, rows / 10);
        // Rows and selection shrink by the same factor, which keeps the ids within the grid: 1000
        // x 100 with 100,000 selected becomes 1000 x 10 with 10,000.
        selected = bench::scene_size(selected, selected / 10);
        *state.root_mesh = bench::island_quad_grid(cols, rows);
        state.selected_faces.resize(selected);
        std::iota(state.selected_faces.begin(), state.selected_faces.end(), 0u);
        state.view_width = 1280;
        state.view_height = 720;
        state.view_camera.eye = {150, -200, 250};
        state.view_camera.target = {150, 150, 0};
        state.view_camera.up = {0, 0, 1};
        // Starts from an empty cache, so that nothing kept from an earlier benchmark's state can
        // answer for this one.
        reset_selection_bounds_cache();
    }
};

void BM_SelectionBoundsHit(benchmark::State& st) {
    GridState g(1000, 100, 100000);
    Aabb box;
    // The first call does the geometry walk, outside the timing.
    selection_bounds(box);
    for (auto _ : st) benchmark::DoNotOptimize(selection_bounds(box));
}
BENCHMARK(BM_SelectionBoundsHit)->Unit(benchmark::kMicrosecond);

void BM_SelectionBoundsMiss(benchmark::State& st) {
    GridState g(1000, 100, 100000);
    Aabb box;
    for (auto _ : st) {
        // Flipping the lowest bit swaps the last id between 99,999 and 99,998, so it stays in
        // range while the list differs from that of the pass before.
        g.state.selected_faces.back() ^= 1;  // a changed list each time
        benchmark::DoNotOptimize(selection_bounds(box));
    }
}
BENCHMARK(BM_SelectionBoundsMiss)->Unit(benchmark::kMillisecond);

void BM_ScaleGripAtScreen(benchmark::State& st) {
    GridState g(1000, 100, 100000);
    int x = 0;
    for (auto _ : st) {
        // The mask sweeps the pointer over x 300 to 555 and then starts again, so the passes do
        // not all test one spot.
        benchmark::DoNotOptimize(scale_grip_at_screen(300 + (x & 255), 400));
        ++x;
    }
}
BENCHMARK(BM_ScaleGripAtScreen)->Unit(benchmark::kMicrosecond);

void BM_SelectedVertexIds(benchmark::State& st) {
    GridState g(1000, 500, 500000);
    for (auto _ : st) {
        // The list is destroyed at the end of each pass, so freeing it is part of the measured
        // time.
        auto ids = selected_vertex_ids(g.state);
        benchmark::DoNotOptimize(ids.data());
    }
}
BENCHMARK(BM_SelectedVertexIds)->Unit(benchmark::kMillisecond);

void BM_SyncOtherMeshesUnchanged(benchmark::State& st) {
    AppState state;
    ScopedAppState guard(state);
    Document& d = state.document;
    for (int i = 0, groups = bench::scene_size(10000, 100); i < groups; ++i) {
        SceneNode* n = d.create_group(d.root(), "G");
        test::add_box(n->mesh, {0, 0, 0}, {1, 1, 1});
        // Unit boxes 2 apart in rows of 100: group 250 lands at x = 50 * 2 = 100 and y = 2 * 2 =
        // 4.
        n->transform = Mat4::translation({static_cast<float>(i % 100) * 2, static_cast<float>(i / 100) * 2, 0});
    }
    state.open_node = d.root()->children.front().get();
    // The first sync takes in the groups before timing, so the loop measures only the finding that
    // nothing changed.
    sync_inference_other_meshes(state);
    for (auto _ : st) sync_inference_other_meshes(state);
}
BENCHMARK(BM_SyncOtherMeshesUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace

