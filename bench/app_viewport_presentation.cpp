// The paint road of the 3-D view: a paint with nothing changed (the held frame reused, no GL
// call), the frame sync of an unchanged 1,000,000-triangle model (atlas, scene chunks, lines
// and progress; without a GL context, so the CPU side alone; with no tile in use, and with a
// tile that no face draws, which asks the whole root mesh each time), the selected-edge lines of
// 1,000,000 edges (indexed form, parallel) and of 4,095 (plain form), an overlay canvas of 10,000
// strokes and 2,000 text runs (filled, its text laid out with a warm glyph atlas, and drawn by the
// overlay renderer), and a camera-only frame of the 1,000,000-triangle grid drawn on the render
// thread versus synchronously (the last needs an X display:
//   xvfb-run -a -s "-screen 0 1600x1000x24" scripts/bench.sh app_viewport_presentation).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include <epoxy/gl.h>

#include "app/app_state.h"
#include "app/view/material_atlas.h"
#include "app/view/render_thread.h"
#include "app/view/selected_edge_lines.h"
#include "app/view/viewport_presentation.h"
#include "bench/support/once.h"
#include "render/gl/glyph_atlas.h"
#include "render/gl/overlay_canvas.h"
#include "render/gl/overlay_renderer.h"
#include "render/gl/x11_window_host.h"
#include "triangle_grid.h"

// After the shell's headers: Xlib defines None, a name the shell uses.
#include <X11/Xlib.h>

namespace zelkor {
namespace {

constexpr int kW = 1280;
constexpr int kH = 720;

// The grid's quads along and across: 1,000,000 triangles (a hundredth in the single checking
// run).
const std::uint32_t kCols = bench::scene_size(1000u, 100u);
const std::uint32_t kRows = bench::scene_size(500u, 50u);

void BM_PaintWithNothingChanged(benchmark::State& state) {
    AppState s;
    ScopedAppState guard(s);
    s.root_mesh = &s.document.model_mesh();
    s.viewport_fresh = s.scene_dirty = false;
    s.readback_pixels.assign(std::size_t(kW) * kH * 4, 0);
    s.readback_width = kW;
    s.readback_height = kH;
    s.readback_valid = s.frame_cached = true;
    s.last_frame_params = build_frame_params(kW, kH);
    record_edge_line_key();
    for (auto _ : state) draw_viewport_gl(kW, kH);
    state.counters["redrawn"] = s.frame_cached && s.last_frame_stats.draw_ms == 0 ? 0 : 1;
}
BENCHMARK(BM_PaintWithNothingChanged)->Unit(benchmark::kMicrosecond);

// The frame sync (prepare_viewport_frame) with nothing changed since the last one: the scene
// chunks are all built, so the sync only checks its keys. Arg 1: material 1 has a tile and
// the atlas has not been uploaded, which no face of the grid (material 0) draws.
void BM_PrepareFrameUnchanged(benchmark::State& state) {
    static Mesh grid = triangle_grid(kCols, kRows);
    AppState s;
    ScopedAppState guard(s);
    s.root_mesh = &grid;
    while (s.materials.materials().size() < 2) s.materials.add(Material{});
    TextureAtlasState& atlas = texture_atlas();
    atlas = TextureAtlasState{};
    sync_texture_atlas();
    if (state.range(0) == 1) {
        atlas.atlas_slot_of_material[1] = 0;
        atlas.pixels.assign(std::size_t{kMaterialAtlasSize} * kMaterialAtlasSize * 4, 0);
    }
    GpuFrameStats stats;
    for (int i = 0; i < 1000; ++i) {
        prepare_viewport_frame(nullptr, -1, stats);
        if (!s.chunks_pending) break;
    }
    for (auto _ : state) prepare_viewport_frame(nullptr, -1, stats);
    state.counters["pending"] = s.chunks_pending ? 1 : 0;
    atlas = TextureAtlasState{};
}
BENCHMARK(BM_PrepareFrameUnchanged)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A grid whose edges are selected: each iteration selects a slightly different list, so the
// unique-edge mask, the key and the lines are rebuilt (the vertex positions stay cached).
void BM_SelectedEdgeLines(benchmark::State& state) {
    static Mesh grid = triangle_grid(kCols, kRows);
    AppState s;
    ScopedAppState guard(s);
    s.root_mesh = &grid;
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint32_t> ids;
    for (std::uint32_t e = 0; e < grid.edges().size() && ids.size() < n + 1; ++e)
        if (grid.edges()[e].alive) ids.push_back(e);
    std::vector<std::uint32_t> a(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(n));
    std::vector<std::uint32_t> b(ids.begin() + 1, ids.end());
    bool flip = false;
    // Warm: the mesh's edge-to-vertex table and the shared vertex positions exist, as they do
    // after the first selection.
    s.selected_edges = b;
    build_selected_edge_lines();
    for (auto _ : state) {
        s.selected_edges = flip ? b : a;
        flip = !flip;
        build_selected_edge_lines();
    }
    state.counters["indexed"] = s.gpu_viewport.selection_uses_line_vertices;
    state.counters["edges"] = static_cast<double>(n);
}
BENCHMARK(BM_SelectedEdgeLines)->Arg(4095)->Arg(1000000)->Unit(benchmark::kMillisecond);

// 10,000 strokes (half of them dashed) and 2,000 text runs of a dimension label.
void fill_overlay(OverlayCanvas& c) {
    OverlayPen pen;
    pen.width = 2;
    pen.colour = packed_colour(0, 0, 0);
    OverlayPen dashed = pen;
    dashed.dash_on = dashed.dash_off = 4;
    const std::u16string label = u"12.50 m";
    c.begin_frame(Mat4{}, kW, kH);
    const int font = c.font_index({u"DejaVu Sans", -13, 400, 0, 0});
    for (int i = 0; i < 10000; ++i) {
        const float x = static_cast<float>(i % kW), y = static_cast<float>((i * 7) % kH);
        c.stroke_segment({x, y}, {x + 40, y + 15}, i % 2 ? dashed : pen, 0);
    }
    for (int i = 0; i < 2000; ++i)
        c.draw_text(font, static_cast<float>(i % kW), static_cast<float>((i * 13) % kH), label,
                    packed_colour(0, 0, 0), kW);
}

void BM_OverlayCanvas(benchmark::State& state) {
    OverlayCanvas c;
    for (auto _ : state) {
        fill_overlay(c);
        benchmark::DoNotOptimize(c.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(c.vertices.size());
    state.counters["batches"] = static_cast<double>(c.batches.size());
}
BENCHMARK(BM_OverlayCanvas)->Unit(benchmark::kMillisecond);

// The text runs of the overlay laid out with a warm atlas: 2,000 runs of seven clusters each
// become glyph quads (no rasterising after the first pass; no GL).
void BM_TextLayoutWarmAtlas(benchmark::State& state) {
    GlyphAtlas atlas(nullptr);
    atlas.reset_atlas(GlyphAtlas::kFirstSize);
    OverlayCanvas c;
    c.begin_frame(Mat4{}, kW, kH);
    const int font = c.font_index({u"DejaVu Sans", -13, 400, 0, 0});
    for (int i = 0; i < 2000; ++i)
        c.draw_text(font, static_cast<float>(i % kW), static_cast<float>((i * 13) % kH), u"12.50 m",
                    packed_colour(0, 0, 0), kW);
    std::vector<OverlayVertex> out;
    for (const OverlayBatch& b : c.batches) atlas.layout_text_run(c, b, out);  // warm
    for (auto _ : state) {
        out.clear();
        for (const OverlayBatch& b : c.batches) atlas.layout_text_run(c, b, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["quads"] = static_cast<double>(out.size() / 6);
    state.counters["glyphs_made"] = static_cast<double>(atlas.glyphs_made());
}
BENCHMARK(BM_TextLayoutWarmAtlas)->Unit(benchmark::kMillisecond);

// The GL viewport in read-back mode on the grid.
struct GlBench {
    Display* display = nullptr;
    std::unique_ptr<X11WindowHost> host;
    GpuViewport viewport;
    Document doc;
    bool ok = false;
    GlBench() {
        display = XOpenDisplay(nullptr);
        if (!display) return;
        const std::uint64_t top = gui::x11_create_top_level(display, 0, 0, kW, kH);
        host = std::make_unique<X11WindowHost>(display, top);
        setenv("ZELKOR_GL_SELFTEST", "0", 1);
        if (!viewport.create(host.get(), 0, 0, kW, kH, 4, 1)) return;
        doc.model_mesh() = triangle_grid(kCols, kRows);
        GpuFrameStats stats;
        viewport.sync_scene(doc, nullptr, {}, stats, true);
        ok = viewport.frame_triangles == 2 * kCols * kRows;
    }
};

FrameKey camera_at(int i) {
    FrameKey p;
    p.width = kW;
    p.height = kH;
    p.camera.eye = {500.0f + static_cast<float>(i % 50), -300, 400};
    p.camera.target = {500, 250, 0};
    p.camera.up = {0, 0, 1};
    return p;
}

// Argument 0: the UI thread draws and reads back each frame. Argument 1: each frame is
// posted to the render thread and the UI thread waits for its result; CPU time is the UI
// thread's own, which is what navigation gets back.
void BM_CameraOnlyFrame(benchmark::State& state) {
    static GlBench b;
    if (!b.ok) {
        state.SkipWithError("no GL viewport (needs an X display)");
        return;
    }
    GpuViewport& v = b.viewport;
    std::vector<std::uint8_t> pixels;
    int i = 0;
    if (state.range(0) == 0) {
        for (auto _ : state) {
            GpuFrameStats stats;
            v.make_current();
            const FrameKey p = camera_at(++i);
            v.draw_frame(p, kW, kH, stats, false);
            v.read_frame(pixels, kW, kH, stats, true);
        }
        return;
    }
    RenderThreadState st;
    st.ops.make_current = [&v] { return v.make_current(); };
    st.ops.release_current = [&v] { v.release_current(); };
    st.ops.render = [&v](const FrameKey& p, std::vector<std::uint8_t>& px, GpuFrameStats& stats) {
        v.draw_frame(p, p.width, p.height, stats, false);
        return v.read_frame(px, p.width, p.height, stats, true);
    };
    st.ops.release_on_ui_thread = [&v] { v.release_current(); };
    std::int32_t w = 0, h = 0;
    bool valid = false, cached = false, produced = false;
    FrameKey held;
    GpuFrameStats stats;
    for (auto _ : state) {
        post_frame(st, camera_at(++i), {pixels, w, h, valid, cached, held, stats, produced});
        std::unique_lock<std::mutex> lock(st.mutex);
        st.wake.wait(lock, [&] { return st.result_ready || st.failed; });
    }
    shutdown_render_thread(st);
}
BENCHMARK(BM_CameraOnlyFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole overlay drawn by the renderer over a held frame of the grid: 10,000 strokes (half
// dashed) and 2,000 text runs with a warm atlas; each iteration copies the frame into the
// overlay target, draws the canvas and waits for the GPU.
void BM_OverlayDraw(benchmark::State& state) {
    static GlBench b;
    if (!b.ok) {
        state.SkipWithError("no GL viewport (needs an X display)");
        return;
    }
    GpuViewport& v = b.viewport;
    v.make_current();
    static OverlayRenderer renderer;
    if (!renderer.build()) {
        state.SkipWithError("the overlay renderer could not be built");
        return;
    }
    GpuFrameStats stats;
    v.draw_frame(camera_at(0), kW, kH, stats, false);
    OverlayCanvas c;
    fill_overlay(c);
    v.begin_overlay(kW, kH);
    renderer.draw(c);  // warm the atlas
    for (auto _ : state) {
        v.begin_overlay(kW, kH);
        renderer.draw(c);
        glFinish();
    }
    state.counters["glyphs_made"] = static_cast<double>(renderer.glyphs_made());
    state.counters["draw_calls"] = renderer.last_draw_calls();
}
BENCHMARK(BM_OverlayDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zelkor
