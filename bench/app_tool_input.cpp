// The tool input's per-move and per-gesture costs: the hover snap of a drawing tool on a
// model of 1,000,000 faces (one mouse move: the engine query and the pick frustum through
// the spatial index), the curve marquee over 100,000 loose curves, and a grip scale of the
// 100,000 vertices of a selection.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/app_state.h"
#include "app/selection/curve_picking.h"
#include "app/input/hover_snap.h"
#include "app/toolsets/scale_grip_drag.h"
#include "app/toolsets/scale_grips.h"
#include "bench/grid_fixture.h"
#include "tools/inference.h"
#include "tools/line_tool.h"

using namespace zelkor;

namespace {

struct Scene {
    AppState state;
    ScopedAppState guard{state};
    explicit Scene(std::uint32_t side) {
        *state.root_mesh = bench::island_quad_grid(side, side);
        state.root_mesh->link_shared_edges();
        state.view_width = 1280;
        state.view_height = 720;
        const float mid = 0.5f * static_cast<float>(side);
        state.view_camera.eye = {mid, mid - 40.0f, 40.0f};
        state.view_camera.target = {mid, mid, 0};
        state.view_camera.up = {0, 0, 1};
    }
};

void BM_HoverSnapPerMove(benchmark::State& st) {
    Scene scene(bench::scene_size(1000u, 100u));
    AppState& s = scene.state;
    rebuild_inference_with_index(s.inference, *s.root_mesh);
    s.active_tool = std::make_unique<LineTool>();
    s.active_tool_kind = kToolLine;
    s.inference.anchor = Vec3{500, 500, 0};
    // Arg 0: near a grid vertex (the engine's own snap); 1: a face's middle, where the screen
    // vertex search runs through the pick frustum.
    const Vec3 cursor = st.range(0) == 0 ? Vec3{500.05f, 500.05f, 0} : Vec3{500.5f, 500.5f, 0};
    std::int32_t x = 640;
    for (auto _ : st) {
        const SnapResult r = snap_hover_point_with_increments(cursor, x, 360);
        benchmark::DoNotOptimize(r.kind);
        x = x == 640 ? 641 : 640;
    }
}
BENCHMARK(BM_HoverSnapPerMove)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CurvesInMarquee(benchmark::State& st) {
    Scene scene(10);
    AppState& s = scene.state;
    Mesh& mesh = *s.root_mesh;
    for (int i = 0; i < 100000; ++i) {
        const float x = static_cast<float>(i % 400) * 0.025f,
                    y = static_cast<float>(i / 400) * 0.04f;
        mesh.add_curve({{x, y, 0}, {x + 0.01f, y, 0}, {x + 0.01f, y + 0.01f, 0}}, false);
    }
    for (auto _ : st) {
        const std::vector<std::uint64_t> caught =
            curves_in_marquee(200, 100, 1100, 650, static_cast<int>(st.range(0)));
        benchmark::DoNotOptimize(caught.data());
    }
}
BENCHMARK(BM_CurvesInMarquee)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GripScale100kVertices(benchmark::State& st) {
    Scene scene(bench::scene_size(316u, 100u));  // 100,489 vertices
    AppState& s = scene.state;
    Mesh& mesh = *s.root_mesh;
    s.selected_faces = mesh.alive_faces();
    ScaleGripDrag& d = scale_grip_drag();
    for (auto _ : st) {
        d = ScaleGripDrag{};
        d.active = true;
        d.grip = 7;
        d.box_min = {0, 0, 0};
        d.box_max = {316, 316, 0};
        d.anchor = {0, 0, 0};
        d.scale = {1.001f, 1.001f, 1.0f};
        benchmark::DoNotOptimize(apply_grip_scale());
    }
}
BENCHMARK(BM_GripScale100kVertices)->Unit(benchmark::kMillisecond);

}  // namespace
