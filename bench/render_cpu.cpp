// The CPU renderers: ray-cast frames of 1280 x 720 on the built-in townhouse and on a
// 1,000,000-triangle terrain (plain, and with edges and shadows), trace_nearest alone beside
// Embree's rtcIntersect1 over the same primary rays, path-traced samples at 640 x 360 with
// 16 samples per pixel on one and on all threads, and the edge passes of the big model.
// Items are primary rays, samples or segments; the machine is shared, so compare CPU times
// and ratios from one sitting.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <thread>

#include "bench/grid_fixture.h"
#include "core/document/material.h"
#include "core/view/camera.h"
#include "generators/demo_buildings.h"
#include "render/cpu/path_trace.h"
#include "render/cpu/raycast.h"
#include "render/cpu/raycast_lines.h"
#include "render/cpu/raycast_shade.h"
#include "render/cpu/render_bands.h"
#include "tests/render/cpu/peers/embree_scene.h"

namespace zelkor {
namespace {

struct Model {
    MaterialLibrary lib = default_material_library();
    Document doc;
    Camera camera;
};

const Model& townhouse() {
    static const Model m = [] {
        Model t;
        t.doc = BuildingGenerator::make_townhouse_document(TownhouseSpec{}, &t.lib, true);
        // The camera is the view stored in the generated document, so it can be copied only after
        // the document is made.
        t.camera = t.doc.view;
        return t;
    }();
    return m;
}

// 1000 x 500 bumpy quads: a million triangles seen at an angle.
const Model& terrain() {
    static const Model m = [] {
        Model t;
        Mesh grid = bench::island_quad_grid_or_middle(1000, 500, 100);
        auto& verts = grid.vertices();
        // Shrinks the unit quads to a tenth, which makes the terrain 100 x 50, and then derives
        // the height from the scaled x and y. Scaling after the height would make the bumps ten
        // times as frequent. Heights stay within 2.5 of zero, far below the eye at 25, and the
        // target (50, 25) is the middle of the terrain.
        for (std::uint64_t i = 0; i < verts.size(); ++i) {
            Vertex& v = verts.write(i);
            v.x *= 0.1f;
            v.y *= 0.1f;
            v.z = std::sin(v.x * 0.7f) * 1.5f + std::cos(v.y * 0.9f) * 1.0f;
        }
        t.doc.model_mesh() = std::move(grid);
        t.camera.eye = {-10.0f, -12.0f, 25.0f};
        t.camera.target = {50.0f, 25.0f, 0.0f};
        return t;
    }();
    return m;
}

// Each model is built on its first use and then shared, read-only, by all benchmarks of this file.
const Model& model(std::int64_t which) {
    return which == 0 ? townhouse() : terrain();
}

// Any argument but 0 asks for a fixed 16 threads, whatever the number of cores in the machine.
std::int32_t threads_of(std::int64_t arg) {
    return arg == 0 ? 1 : 16;
}

void BM_RaycastFrame(benchmark::State& state) {
    const Model& m = model(state.range(0));
    // One switch turns on edges, sun and shadows together, so the heavy rows measure their joint
    // cost over the plain ones.
    const bool heavy = state.range(1) != 0;
    set_render_thread_override(threads_of(state.range(2)));
    RaycastSettings s;
    s.set_materials(m.lib);
    s.set_camera(m.camera);
    s.show_edges = heavy;
    s.sun_enabled = heavy;
    s.shadows = heavy;
    s.sun_dir = normalize(Vec3{0.4f, -0.3f, 0.9f});
    // (A sixteenth of the pixels in the single checking run.)
    const int width = bench::scene_size(1280, 320), height = bench::scene_size(720, 180);
    Image out;
    for (auto _ : state) {
        raycast_image(s, out, m.doc, nullptr, width, height, 1.0f);
        benchmark::DoNotOptimize(out.pixels.data());
    }
    // The override outlives this function, so it goes back to 0 here; otherwise the benchmarks
    // that run next would inherit this row's thread count.
    set_render_thread_override(0);
    // One item per pixel, 1280 * 720 = 921,600 a frame. The 64-bit iteration count stands first,
    // so the whole product is computed in 64 bits.
    state.SetItemsProcessed(state.iterations() * width * height);
    state.SetLabel(std::string(state.range(0) == 0 ? "townhouse" : "1M triangles") +
                   (heavy ? ", edges+shadows" : ", plain") +
                   (state.range(2) == 0 ? ", 1 thread" : ", all threads"));
}
BENCHMARK(BM_RaycastFrame)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Each item id in the tree is an index into tris, so the triangle list must not be reordered or
// changed once the tree is built.
struct RaySet {
    RenderTriangleList tris;
    RayBvh bvh;
    std::vector<Ray> rays;
};

// Prepares triangles, tree and rays once per model, outside any timed loop, and hands the same set
// to trace_nearest and Embree so that their times compare directly. The argument indexes
// two-element arrays and must be 0 or 1.
const RaySet& ray_set(std::int64_t which) {
    static RaySet sets[2];
    static bool built[2] = {false, false};
    RaySet& r = sets[which];
    if (!built[which]) {
        const Model& m = model(which);
        std::vector<VisibleMesh> visible;
        m.doc.collect_visible_meshes(visible);
        scene_render_triangles(r.tris, visible, m.doc.root(), -1, {}, m.doc, nullptr, false);
        for (std::size_t i = 0; i < r.tris.size(); ++i) {
            Aabb b;
            b.include_point(r.tris[i].p0);
            b.include_point(r.tris[i].p1);
            b.include_point(r.tris[i].p2);
            r.bvh.add_item(static_cast<std::uint32_t>(i), b);
        }
        // Comes after all the triangle boxes are added and before the first trace.
        r.bvh.build();
        const ScreenProjection pj = make_screen_projection(m.camera, 1280, 720);
        // Rays are stored row by row, so consecutive rays are neighbours on the screen. Both
        // tracers get them in this order, which affects how well caches work.
        for (std::int32_t y = 0; y < 720; ++y)
            for (std::int32_t x = 0; x < 1280; ++x)
                r.rays.push_back(pj.ray(static_cast<float>(x), static_cast<float>(y)));
        built[which] = true;
    }
    return r;
}

void BM_TraceNearest(benchmark::State& state) {
    const RaySet& r = ray_set(state.range(0));
    // One scratch object serves all rays, while the hit record is new for each, so no ray sees the
    // hit of the one before.
    TraceScratch scratch;
    std::size_t hits = 0;
    for (auto _ : state) {
        for (const Ray& ray : r.rays) {
            TraceHit h;
            hits += trace_nearest(r.tris, r.bvh, ray.origin, ray.direction, CutPlane{}, h, scratch);
        }
    }
    // Using the sum keeps the compiler from dropping the traces as work without effect.
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(r.rays.size()));
    state.SetLabel(state.range(0) == 0 ? "townhouse, 1 thread" : "1M triangles, 1 thread");
}
BENCHMARK(BM_TraceNearest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_EmbreeIntersect1(benchmark::State& state) {
    const RaySet& r = ray_set(state.range(0));
    // Embree's own scene is built from the same triangles before the loop, so its build time is
    // not measured.
    const test::EmbreeScene embree(r.tris);
    std::size_t hits = 0;
    for (auto _ : state) {
        for (const Ray& ray : r.rays) {
            float t = 0.0f;
            unsigned prim = 0;
            hits += embree.nearest(ray.origin, ray.direction, t, prim);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(r.rays.size()));
    state.SetLabel(state.range(0) == 0 ? "townhouse, 1 thread" : "1M triangles, 1 thread");
}
BENCHMARK(BM_EmbreeIntersect1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PathTrace(benchmark::State& state) {
    const Model& m = model(state.range(0));
    set_render_thread_override(threads_of(state.range(1)));
    // (A sixteenth of the pixels at one sample each in the single checking run.)
    const int width = bench::scene_size(640, 160), height = bench::scene_size(360, 90);
    // The work per frame is set by this count: 640 * 360 * 16 = 3,686,400 samples, which is also
    // the item count per iteration.
    const int samples = bench::scene_size(16, 1);
    PathTraceSettings s(width, height);
    s.samples_per_pixel = samples;
    s.fast = false;
    s.time_budget_seconds = 0.0;
    PathTracer tracer;
    Image out;
    for (auto _ : state) {
        tracer.run_path_trace(out, m.doc, &m.lib, m.camera, s);
        benchmark::DoNotOptimize(out.pixels.data());
    }
    set_render_thread_override(0);
    state.SetItemsProcessed(state.iterations() * width * height * samples);
    state.SetLabel(std::string(state.range(0) == 0 ? "townhouse" : "1M triangles") +
                   (state.range(1) == 0 ? ", 1 thread" : ", all threads"));
}
// Four rows, two models by two thread settings, with a single frame each; a rate here rests on one
// measurement and not on an average.
BENCHMARK(BM_PathTrace)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_EdgePasses(benchmark::State& state) {
    const Model& m = terrain();
    RaycastSettings s;
    s.set_camera(m.camera);
    RenderLists lists;
    std::vector<VisibleMesh> visible;
    m.doc.collect_visible_meshes(visible);
    // The segments are gathered once before the loop; the timed part only draws them.
    scene_render_edges(lists.edges, visible, m.doc, nullptr, lists.faded, nullptr);
    // A depth of 1e30 at every pixel stands for an empty view with no surface in front of the
    // segments, so none is left out as hidden.
    const std::vector<float> depth(1280u * 720u, 1e30f);
    Image img;
    img.reset(1280, 720);
    // The image is reset only once, so later rounds draw over the lines of earlier ones and no
    // clearing is timed. The ShadeOptions are made anew in each round and do count.
    for (auto _ : state) {
        draw_edge_passes(img, depth, s, ShadeOptions(s), lists, 1.0f);
        benchmark::DoNotOptimize(img.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lists.edges.size()));
    state.SetLabel(std::to_string(lists.edges.size()) + " segments, 1280 x 720");
}
BENCHMARK(BM_EdgePasses)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelkor
