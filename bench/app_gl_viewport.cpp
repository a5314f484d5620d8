// The OpenGL viewport on a 1,000,000-triangle grid at 1280 x 720 with 4x multisampling:
// frame time (draw and read-back, finished) on each draw route, without the sun's shadows,
// and with them both when the sun moved before each frame (its map drawn again) and when
// nothing changed (the map of an earlier frame sampled again); the full upload of the model into the chunk store; and the upload after one
// face was recoloured (bytes and milliseconds). Needs an X display:
//   xvfb-run -a -s "-screen 0 1600x1000x24" scripts/bench.sh app_gl_viewport
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>

#include "core/document/document.h"
#include "bench/support/once.h"
#include "render/gl/gpu_viewport.h"
#include "render/gl/x11_window_host.h"
#include "triangle_grid.h"

namespace zelkor {
namespace {

constexpr int kW = 1280;
constexpr int kH = 720;

struct Bench {
    Display* display = nullptr;
    std::unique_ptr<X11WindowHost> host;
    GpuViewport viewport;
    Document doc;
    bool ok = false;

    Bench() {
        display = XOpenDisplay(nullptr);
        if (!display) return;
        const std::uint64_t top = gui::x11_create_top_level(display, 0, 0, kW, kH);
        host = std::make_unique<X11WindowHost>(display, top);
        setenv("ZELKOR_GL_SELFTEST", "0", 1);
        if (!viewport.create(host.get(), 0, 0, kW, kH, 4, 2)) return;
        // 1,000,000 triangles (a hundredth in the single checking run)
        const std::uint32_t cols = bench::scene_size(1000u, 100u), rows = bench::scene_size(500u, 50u);
        doc.model_mesh() = triangle_grid(cols, rows);
        GpuFrameStats stats;
        viewport.sync_scene(doc, nullptr, {}, stats, true);
        ok = viewport.frame_triangles == 2 * cols * rows;
    }
};

Bench& bench() {
    static Bench b;
    return b;
}

Camera grid_camera() {
    Camera c;
    c.eye = {500, -300, 400};
    c.target = {500, 250, 0};
    c.up = {0, 0, 1};
    c.fov = 45;
    return c;
}

void BM_Frame(benchmark::State& state) {
    Bench& b = bench();
    if (!b.ok) {
        state.SkipWithError("no GL viewport (needs an X display)");
        return;
    }
    GpuViewport& v = b.viewport;
    const int route = static_cast<int>(state.range(0));
    if (!v.route_available[static_cast<std::size_t>(route)]) {
        state.SkipWithError("route not available");
        return;
    }
    v.route = route;
    const bool shadows = state.range(1) != 0;
    const bool sun_moves = state.range(2) != 0;
    const Vec3 suns[2] = {{0.3f, -0.5f, 0.8f}, {0.31f, -0.5f, 0.8f}};
    v.set_sun(shadows, suns[0], true);
    FrameKey params;
    params.camera = grid_camera();
    std::vector<std::uint8_t> px;
    GpuFrameStats stats;
    v.draw_frame(params, kW, kH, stats, false);  // the map the unchanged frames keep
    v.read_frame(px, kW, kH, stats, true);
    const std::uint64_t renders_before = v.shadow_renders;
    std::size_t frame = 0;
    for (auto _ : state) {
        if (sun_moves) v.set_sun(shadows, suns[++frame % 2], true);
        v.draw_frame(params, kW, kH, stats, false);
        v.read_frame(px, kW, kH, stats, true);
    }
    state.counters["triangles"] = static_cast<double>(v.frame_triangles);
    state.counters["shadow_renders"] = static_cast<double>(v.shadow_renders - renders_before);
    v.set_sun(false, suns[0], true);
}
BENCHMARK(BM_Frame)
    ->ArgNames({"route", "shadows", "sun_moves"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({2, 0, 0})
    ->Args({0, 1, 1})
    ->Args({0, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(bench::min_time(2.0));

// Every piece of the 1M model uploaded again into the store (the arenas keep their size).
void BM_FullUpload(benchmark::State& state) {
    Bench& b = bench();
    if (!b.ok) {
        state.SkipWithError("no GL viewport (needs an X display)");
        return;
    }
    GpuViewport& v = b.viewport;
    GpuFrameStats stats;
    for (auto _ : state) {
        v.chunk_store->clear_requested = 1;
        stats = GpuFrameStats{};
        v.upload_chunks(stats, true);
    }
    state.counters["bytes"] = static_cast<double>(stats.upload_bytes);
}
BENCHMARK(BM_FullUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench::min_time(2.0));

// One face recoloured: the sync re-emits its blocks (not timed), the upload sends only them.
void BM_UploadAfterOneFaceEdit(benchmark::State& state) {
    Bench& b = bench();
    if (!b.ok) {
        state.SkipWithError("no GL viewport (needs an X display)");
        return;
    }
    GpuViewport& v = b.viewport;
    Mesh& m = b.doc.model_mesh();
    GpuFrameStats stats;
    std::int32_t material = 1;
    for (auto _ : state) {
        state.PauseTiming();
        m.set_face_material(500000, material);
        material = 3 - material;
        v.scene_chunks->sync(b.doc, nullptr, {}, 0);
        stats = GpuFrameStats{};
        state.ResumeTiming();
        v.upload_chunks(stats, true);
    }
    state.counters["bytes"] = static_cast<double>(stats.upload_bytes);
}
BENCHMARK(BM_UploadAfterOneFaceEdit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zelkor
