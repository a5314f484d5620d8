// The costs of the HUD's section, annotation and orientation stages per frame: the section
// cut (both sides of the plane, both routes) and the plane outlines over a model of
// 1,000,000 faces with their providers' caches warm, 10,000 dimension labels, 100,000
// guide point crosses, the view cube with the axis triad, 1,000 text notes and the
// KelvoScale box with its grips and deformed box while a grip is dragged.
#include <benchmark/benchmark.h>

#include "app/actions/section_planes.h"
#include "app/app_state.h"
#include "app/hud/gdi_overlay.h"
#include "app/hud/hud_frame.h"
#include "app/hud/section_cut_cache.h"
#include "app/services/shell_state.h"
#include "app/toolsets/toolset_sessions.h"
#include "app/input/window_input.h"
#include "platform/gui/headless.h"
#include "tests/support/box_mesh.h"
#include "bench/grid_fixture.h"
#include "core/mesh/dimension.h"
#include "hud_bench_font.h"
#include "render/gl/gpu_viewport.h"
#include "render/gl/overlay_canvas.h"

namespace zelkor {
namespace {

// Times the section, annotation and orientation stages by calling them directly on a GdiOverlay.
// The section benchmarks share one large scene, built on first use, while the others fill a small
// AppState of their own. Most pass a stage as a member pointer to run_on_canvas or run_on_surface,
// which read the view from app(), so the intended state has to be current by then. Camera and
// selection changes to the shared scene carry over to the next benchmark, which is why each
// section benchmark aims the camera itself.
struct SectionScene {
    AppState state;
    // Declared after state, so the guard is built on a finished object and destroyed before it. It
    // is also in place when the constructor body calls section_plane_outlines(), which takes no
    // state as an argument.
    ScopedAppState guard{state};
    SectionScene() {
        *state.root_mesh = bench::island_quad_grid_or_middle(1000, 1000, 100);
        state.root_mesh->link_shared_edges();
        state.view_width = 1280;
        state.view_height = 720;
        state.view_camera.eye = {500, -300, 700};
        state.view_camera.target = {500, 500, 0};
        state.view_camera.up = {0, 0, 1};
        state.section_cut_on = true;
        // The planes stand at x = 50.5, 150.5 and so on to 950.5, with normals along +x. Only
        // index 5, at x = 550.5, has its last field true, and it is the plane whose cut is fetched
        // below.
        for (int i = 0; i < 10; ++i)
            state.document.sections.push_back(
                SectionPlane{"", {50.5f + 100.0f * static_cast<float>(i), 0, 0}, {1, 0, 0}, i == 5});
        // The providers fill their caches once; the frames below only project and draw.
        state.document.sections[5].cut_overlay();
        section_plane_outlines();
    }
};

SectionScene& section_scene() {
    static SectionScene s;
    return s;
}

// The caller's AppState must be installed before this call. Working out the projection, beginning
// the frame and constructing the painter are inside the loop, so the result is the cost of a frame
// with one stage, not of the stage alone.
void run_on_canvas(benchmark::State& st, void (GdiOverlay::*stage)()) {
    AppState& s = app();
    OverlayCanvas canvas;
    for (auto _ : st) {
        canvas.begin_frame(view_projection(s.view_camera, s.view_width, s.view_height), s.view_width, s.view_height);
        GdiOverlay painter(canvas, overlay_measure_context(), hud_font());
        (painter.*stage)();
        benchmark::DoNotOptimize(canvas.vertices.data());
    }
}

// The surface is allocated once, outside the timing, and this loop does not clear it, so each pass
// paints over the pixels of the previous one.
void run_on_surface(benchmark::State& st, void (GdiOverlay::*stage)()) {
    AppState& s = app();
    gui::ImagePaintSurface surface(s.view_width, s.view_height);
    for (auto _ : st) {
        GdiOverlay painter(surface, overlay_measure_context(), hud_font());
        (painter.*stage)();
    }
}

// The camera on the normal side (x above the plane) or behind it.
void aim(SectionScene& s, bool normal_side) {
    // Only the eye's x changes. Against the plane at x = 550.5, 900 lies 349.5 in front of it and
    // 100 lies 450.5 behind it; the target stays at x = 500.
    s.state.view_camera.eye = {normal_side ? 900.0f : 100.0f, -300, 700};
}

void BM_SectionCutFrontCanvas(benchmark::State& st) {
    SectionScene& s = section_scene();
    aim(s, true);
    run_on_canvas(st, &GdiOverlay::draw_section_cut);
    // Two consecutive points in lines make one segment, hence the division by 2.
    st.counters["segments"] = static_cast<double>(s.state.document.sections[5].cut_overlay().lines.size() / 2);
}
BENCHMARK(BM_SectionCutFrontCanvas)->Unit(benchmark::kMillisecond);

void BM_SectionCutBehindCanvas(benchmark::State& st) {
    SectionScene& s = section_scene();
    aim(s, false);
    run_on_canvas(st, &GdiOverlay::draw_section_cut);
}
BENCHMARK(BM_SectionCutBehindCanvas)->Unit(benchmark::kMillisecond);

void BM_SectionCutBehindDeviceContext(benchmark::State& st) {
    SectionScene& s = section_scene();
    aim(s, false);
    run_on_surface(st, &GdiOverlay::draw_section_cut);
}
BENCHMARK(BM_SectionCutBehindDeviceContext)->Unit(benchmark::kMillisecond);

void BM_SectionPlaneOverlayTenPlanes(benchmark::State& st) {
    SectionScene& s = section_scene();
    aim(s, true);
    s.state.selected_section = 2;
    // Called after the selection changes and before the timed loop, so any work the new selection
    // causes in the provider is not charged to the first frame.
    section_plane_outlines();
    run_on_canvas(st, &GdiOverlay::draw_section_plane_overlay);
}
BENCHMARK(BM_SectionPlaneOverlayTenPlanes)->Unit(benchmark::kMillisecond);

// The camera looks obliquely at (50, 50, 0), so data for these benchmarks should lie roughly
// within 0 to 100 in x and y to be in view.
void set_view(AppState& s) {
    s.view_width = 1280;
    s.view_height = 720;
    s.view_camera.eye = {-40, -60, 80};
    s.view_camera.target = {50, 50, 0};
    s.view_camera.up = {0, 0, 1};
}

void BM_TenThousandDimensionLabels(benchmark::State& st) {
    AppState s;
    ScopedAppState guard(s);
    set_view(s);
    s.gl_enabled = true;
    s.gpu_viewport.gl_enabled = true;
    for (int i = 0; i < 10000; ++i) {
        Dimension d;
        // Lays the dimensions out 100 to a row: i = 1234 starts at (34, 12) and ends at (34.8,
        // 12), leaving a gap of 0.2 before its neighbour. Both end points are set before
        // remeasure() is called.
        const float x = static_cast<float>(i % 100), y = static_cast<float>(i / 100);
        d.a = {x, y, 0};
        d.b = {x + 0.8f, y, 0};
        d.end_mark = static_cast<std::uint8_t>(i % 2);
        d.remeasure();
        s.root_mesh->dimensions().push(d);
    }
    run_on_canvas(st, &GdiOverlay::draw_dimension_labels);
}
BENCHMARK(BM_TenThousandDimensionLabels)->Unit(benchmark::kMillisecond);

void BM_HundredThousandGuidePoints(benchmark::State& st) {
    AppState s;
    ScopedAppState guard(s);
    set_view(s);
    for (int i = 0; i < 100000; ++i) {
        // 316 x 316 is 99,856, so the points fill 316 rows and put the remaining 144 in one more.
        // With a spacing of 0.3 they reach x = 94.5 and y = 94.8, inside the view.
        const float x = static_cast<float>(i % 316) * 0.3f, y = static_cast<float>(i / 316) * 0.3f;
        s.root_mesh->guides().push_back(Guide{{0, 0, 0}, {x, y, 0}, 0});
    }
    run_on_canvas(st, &GdiOverlay::draw_guide_points);
}
BENCHMARK(BM_HundredThousandGuidePoints)->Unit(benchmark::kMillisecond);

// Two stages go into one frame here, whereas run_on_canvas takes a single stage, so the benchmark
// below has its own loop.
void cube_and_triad(GdiOverlay& p) {
    p.draw_axis_triad();
    p.draw_view_cube();
}

void BM_ViewCubeAndTriadPerFrame(benchmark::State& st) {
    AppState s;
    ScopedAppState guard(s);
    set_view(s);
    s.view_cube_hover[0] = 3;
    OverlayCanvas canvas;
    for (auto _ : st) {
        canvas.begin_frame(view_projection(s.view_camera, 1280, 720), 1280, 720);
        GdiOverlay painter(canvas, overlay_measure_context(), hud_font());
        cube_and_triad(painter);
        benchmark::DoNotOptimize(canvas.vertices.data());
    }
}
BENCHMARK(BM_ViewCubeAndTriadPerFrame)->Unit(benchmark::kMicrosecond);

void BM_ThousandTextNotes(benchmark::State& st) {
    AppState s;
    ScopedAppState guard(s);
    set_view(s);
    for (int i = 0; i < 1000; ++i) {
        TextNote n;
        // 40 notes to a row make 25 rows, the last note being anchored at (97.5, 96). Each text is
        // different, so measurements cannot be shared between notes as they could with repeated
        // labels.
        n.anchor = {static_cast<float>(i % 40) * 2.5f, static_cast<float>(i / 40) * 4.0f, 0};
        n.position = n.anchor + Vec3{1, 1, 2};
        n.text = "Note " + std::to_string(i);
        s.root_mesh->notes().push_back(n);
    }
    run_on_canvas(st, &GdiOverlay::draw_text_notes);
}
BENCHMARK(BM_ThousandTextNotes)->Unit(benchmark::kMillisecond);

void BM_KelvoScaleOverlayWhileDragging(benchmark::State& st) {
    // Declared first so that it outlives shell_state, which keeps a pointer to it.
    gui::HeadlessBackend backend;
    AppState s;
    ShellState shell_state;
    ScopedAppState guard(s);
    ScopedShellState shell_guard(shell_state);
    shell_state.backend = &backend;
    s.gl_enabled = false;
    reset_input_state();
    set_view(s);
    SceneNode* crate = s.document.create_group(s.document.root(), "Crate");
    test::add_box(crate->mesh, {0, 0, 0}, {40, 30, 20});
    s.node_selection = {crate};
    start_kelvo_scale(0);
    KelvoScaleSession& k = kelvo_scale_session();
    // The session has to be valid before k.box is dereferenced below; otherwise the benchmark is
    // reported as skipped.
    if (!kelvo_scale_session_valid()) {
        st.SkipWithError("no Kelvo Scale session");
        return;
    }
    // The drag is set up by hand instead of through mouse events: a grip is picked, the capture
    // flag raised and the factors fixed. At 1.5 the 40 x 30 x 20 crate corresponds to a deformed
    // box of 60 x 45 x 30.
    k.box->pick(7, -1);
    k.captured = true;
    k.live_factors = {1.5f, 1.5f, 1.5f};
    k.hovered_grip = 3;
    run_on_canvas(st, &GdiOverlay::draw_kelvoscale_overlay);
    // The session is ended while s and shell_state are still installed, before their guards go out
    // of scope.
    k.captured = false;
    cancel_kelvo_scale_session();
    reset_input_state();
}
BENCHMARK(BM_KelvoScaleOverlayWhileDragging)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelkor
