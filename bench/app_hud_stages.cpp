// The costs of the HUD's selection and tool stages: the selection stage with 100,000
// selected edges on the device-context route, a 4,000-polygon ghost on the canvas, the
// Push/Pull preview of a 10,000-face smooth surface, a 20,000-edge placement wireframe and
// the inference marker of one mouse move.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/actions/tool_values.h"
#include "app/app_state.h"
#include "app/hud/gdi_overlay.h"
#include "app/hud/hud_frame.h"
#include "app/hud/shaded_previews.h"
#include "app/input/window_input.h"
#include "core/document/document.h"
#include "hud_bench_font.h"
#include "render/gl/gpu_viewport.h"
#include "render/gl/overlay_canvas.h"
#include "tools/tool.h"

namespace zelkor {
namespace {

// An oblique view of the square [0, 100] x [0, 100].
void set_view(AppState& s, int w, int h) {
    // Size, field of view and projection type are all set here, so the timings do not depend on
    // the defaults of AppState.
    s.view_width = w;
    s.view_height = h;
    s.view_camera.eye = {-40, -60, 80};
    s.view_camera.target = {50, 50, 0};
    s.view_camera.up = {0, 0, 1};
    s.view_camera.fov = 45;
    s.view_camera.ortho = false;
}

// A grid of N x N quads on [0, 100]^2, its inner edges soft (one smooth surface).
void add_grid(Mesh& m, int n, bool soft) {
    // The grid covers the same square for any n, and only the cell size changes: 1 for n = 100,
    // about 0.446 for n = 224. n must be above zero.
    const float step = 100.0f / static_cast<float>(n);
    std::vector<std::uint32_t> v;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            v.push_back(
                m.add_vertex({step * static_cast<float>(i), step * static_cast<float>(j), 0}));
    // Vertices were added row by row with n + 1 in each, so for n = 100 the corner (3, 2) is entry
    // 2 * 101 + 3 = 205.
    const auto at = [&](int i, int j) { return v[static_cast<std::size_t>(j * (n + 1) + i)]; };
    // The corners run counter-clockwise seen from above, so by the right-hand rule the quads face
    // +z, towards the camera of set_view.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            m.add_quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    if (!soft) return;
    // Every side but the border's is soft.
    const auto on_border = [](Vec3 p, Vec3 q) {
        // Both ends must lie on the same side of the square. The comparison with 100 is exact,
        // which holds for n = 100 because step is then exactly 1; another n needs step * n to come
        // out as exactly 100, or border edges would be made soft too.
        return (p.x == 0 && q.x == 0) || (p.x == 100 && q.x == 100) || (p.y == 0 && q.y == 0) ||
               (p.y == 100 && q.y == 100);
    };
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t a = kNoId, b = kNoId;
        // An edge whose end points cannot be obtained is passed over, so the kNoId values are not
        // used as vertex indices.
        if (m.edge_endpoints(e, a, b) &&
            !on_border(m.vertices()[a].position(), m.vertices()[b].position()))
            m.mutable_edges().write(e).soft = 1;
    }
}

void BM_SelectionStageEdgesOnTheDeviceContext(benchmark::State& state) {
    AppState s;
    ScopedAppState guard(s);
    set_view(s, 1280, 720);
    add_grid(*s.root_mesh, 224, false);  // about 100,800 edges
    // A grid of n x n quads has 2n(n + 1) edges once neighbours share them: 99,904 for n = 223 and
    // 100,800 for n = 224, so 224 is the smallest that reaches the cap of 100,000.
    for (std::uint32_t e = 0; e < s.root_mesh->edges().size() && s.selected_edges.size() < 100000;
         ++e)
        s.selected_edges.push_back(e);
    // Set before the loop so that the stage does not take the selection as already drawn by the
    // GPU.
    gpu_drew_selection = false;
    gui::ImagePaintSurface surface(1280, 720);
    for (auto _ : state) {
        GdiOverlay painter(surface, overlay_measure_context(), hud_font());
        painter.draw_selection_overlay();
    }
    state.counters["edges"] = static_cast<double>(s.selected_edges.size());
}
BENCHMARK(BM_SelectionStageEdgesOnTheDeviceContext)->Unit(benchmark::kMillisecond);

void BM_GhostOfFourThousandPolygonsOnTheCanvas(benchmark::State& state) {
    AppState s;
    ScopedAppState guard(s);
    set_view(s, 1280, 720);
    std::vector<ShadedPolygon> polygons;
    for (int k = 0; k < 4000; ++k) {
        // 64 quads to a row give 62 full rows and one of 32. Each is 1 wide at a spacing of 1.5,
        // so they do not overlap. A quad rises by 0.2 over its depth of 1, and the normal (0,
        // -0.2, 1) is perpendicular to that slope, though not of unit length.
        const float x = static_cast<float>(k % 64) * 1.5f, y = static_cast<float>(k / 64) * 1.5f;
        polygons.push_back(
            {{{x, y, 1}, {x + 1, y, 1}, {x + 1, y + 1, 1.2f}, {x, y + 1, 1.2f}}, {0, -0.2f, 1}});
    }
    OverlayCanvas canvas;
    for (auto _ : state) {
        canvas.begin_frame(view_projection(s.view_camera, 1280, 720), 1280, 720);
        GdiOverlay painter(canvas, overlay_measure_context(), hud_font());
        // The surface wraps this frame's painter, so it is constructed after it and anew in each
        // iteration.
        GdiplusSurface surface(painter);
        draw_shaded_polygons(surface, painter, polygons, 140);
        benchmark::DoNotOptimize(canvas.vertices.data());
    }
}
BENCHMARK(BM_GhostOfFourThousandPolygonsOnTheCanvas)->Unit(benchmark::kMillisecond);

void BM_PushPullPreviewOfASmoothSurface(benchmark::State& state) {
    AppState s;
    ScopedAppState guard(s);
    set_view(s, 1280, 720);
    add_grid(*s.root_mesh, 100, true);  // 10,000 faces
    // The preview takes no arguments, so the drag is described in the shared push_pull_drag().
    // Face 0 is enough to name the whole surface, as the grid's inner edges are soft.
    push_pull_drag().active = true;
    push_pull_drag().face = 0;
    push_pull_drag().distance = 2.0f;
    OverlayCanvas canvas;
    for (auto _ : state) {
        canvas.begin_frame(view_projection(s.view_camera, 1280, 720), 1280, 720);
        GdiOverlay painter(canvas, overlay_measure_context(), hud_font());
        painter.draw_pushpull_preview();
        benchmark::DoNotOptimize(canvas.vertices.data());
    }
    // Counted once after the timing, with the face and distance of the drag, and before the drag
    // is reset, since the distance is read from it.
    state.counters["polygons"] = static_cast<double>(
        pushpull_preview_polygons(*s.root_mesh, 0, push_pull_drag().distance).size());
    push_pull_drag() = PushPullDrag{};
}
BENCHMARK(BM_PushPullPreviewOfASmoothSurface)->Unit(benchmark::kMillisecond);

void BM_PlacementWireframe(benchmark::State& state) {
    AppState s;
    ScopedAppState guard(s);
    set_view(s, 1280, 720);
    // The definition stays a local object and the root mesh stays empty, so the wireframe is the
    // only geometry involved.
    ComponentDefinition d;
    d.id = "grid";
    add_grid(d.mesh, 100, false);  // 20,200 edges
    // Placed at the origin, the definition's grid covers the square from 0 to 100 that the camera
    // looks at.
    input_state().hover_valid = true;
    input_state().hover_point = {0, 0, 0};
    OverlayCanvas canvas;
    for (auto _ : state) {
        canvas.begin_frame(view_projection(s.view_camera, 1280, 720), 1280, 720);
        GdiOverlay painter(canvas, overlay_measure_context(), hud_font());
        painter.draw_placement_wireframe(d);
        benchmark::DoNotOptimize(canvas.vertices.data());
    }
    input_state() = WindowInputState{};
}
BENCHMARK(BM_PlacementWireframe)->Unit(benchmark::kMillisecond);

void BM_InferenceMarkerPerMouseMove(benchmark::State& state) {
    AppState s;
    ScopedAppState guard(s);
    set_view(s, 1280, 720);
    s.active_tool_kind = kToolLine;
    s.inference.anchor = Vec3{10, 10, 0};
    OverlayCanvas canvas;
    int k = 0;
    for (auto _ : state) {
        // The snap point stays at the anchor's x and y and climbs from z = 0 to 49 before starting
        // again, so the input changes with each simulated move. At every fiftieth iteration,
        // beginning with the first, it coincides with the anchor.
        s.hover_snap = SnapResult{9, {10, 10, static_cast<float>(k++ % 50)}, {}, {0, 0, 1}};
        canvas.begin_frame(view_projection(s.view_camera, 1280, 720), 1280, 720);
        GdiOverlay painter(canvas, overlay_measure_context(), hud_font());
        painter.draw_inference_hud();
        benchmark::DoNotOptimize(canvas.vertices.data());
    }
}
BENCHMARK(BM_InferenceMarkerPerMouseMove)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelkor
