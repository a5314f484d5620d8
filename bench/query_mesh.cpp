// Mesh queries on a linked grid of one million quads: the face pick under a hover ray (direct
// and through the scene pick cache of a document), every face along such a ray, the
// whole-grid flood fills (connected, coplanar, by position with cached position sets), the
// edges of all faces and a soft surface walk.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/document/document.h"
#include "core/mesh/face_sets.h"
#include "core/mesh/mesh.h"
#include "core/mesh/ray_queries.h"
#include "core/mesh/walks.h"
#include "core/view/camera.h"
#include "core/view/scene_pick.h"
#include "grid_fixture.h"

namespace zelkor {
namespace {

constexpr std::uint32_t kSide = 1000;  // one million quads

// A side x side grid of unit quads in z = 0, linked, with its spatial index built (in the
// single checking run only its middle 100 x 100 quads, and the faces asked below among them).
void fill_grid(Mesh& m, std::uint32_t side) {
    m = bench::island_quad_grid_or_middle(side, side, 100);
    m.link_shared_edges();
    m.spatial_index();
}

Document& grid_document() {
    static Document* doc = [] {
        auto* d = new Document();
        fill_grid(d->model_mesh(), kSide);
        return d;
    }();
    return *doc;
}

Mesh& grid_mesh() {
    return grid_document().model_mesh();
}

// Hover rays of a camera looking down at the grid at an angle, one per cursor position.
std::vector<Ray> hover_rays(std::size_t n) {
    Camera camera;
    camera.eye = {500.0f, -300.0f, 400.0f};
    camera.target = {500.0f, 500.0f, 0.0f};
    camera.fov = 60.0f;
    std::vector<Ray> rays;
    for (std::size_t i = 0; i < n; ++i) {
        const float x = float((i * 37) % 1600) + 0.25f;
        const float y = float((i * 53) % 900) + 0.75f;
        rays.push_back(ray_through_pixel(camera, 1600, 900, x, y));
    }
    return rays;
}

// Casts the hover rays in turn, one a timed iteration; CAST returns how many faces a ray hit.
// Returns the hits per ray.
template <class Cast>
double cast_hover_rays(benchmark::State& state, Cast cast) {
    const std::vector<Ray> rays = hover_rays(512);
    std::size_t i = 0;
    std::uint64_t hits = 0;
    for (auto _ : state) {
        const Ray& r = rays[i++ % rays.size()];
        hits += cast(r);
    }
    return double(hits) / double(state.iterations());
}

void BM_PickFaceMillionQuads(benchmark::State& state) {
    Mesh& m = grid_mesh();
    state.counters["hit_rate"] = cast_hover_rays(state, [&](const Ray& r) {
        const std::uint32_t f = m.pick_face(r.origin, r.direction);
        benchmark::DoNotOptimize(f);
        return std::uint64_t(f != kNoId);
    });
    state.counters["faces"] = double(m.faces().size());
}
BENCHMARK(BM_PickFaceMillionQuads)->Unit(benchmark::kMicrosecond);

// Every face along each hover ray, as the inside and visibility tests ask for them.
void BM_RayHitsMillionQuads(benchmark::State& state) {
    Mesh& m = grid_mesh();
    state.counters["hits_per_ray"] = cast_hover_rays(state, [&](const Ray& r) {
        const std::vector<RayHit> found = m.ray_hits(r.origin, r.direction, 1e30f, 1e-4f);
        benchmark::DoNotOptimize(found.data());
        return std::uint64_t(found.size());
    });
}
BENCHMARK(BM_RayHitsMillionQuads)->Unit(benchmark::kMicrosecond);

void BM_ScenePickCacheHoverMillionQuads(benchmark::State& state) {
    Document& doc = grid_document();
    ScenePickCache cache;
    cache.refresh(doc);
    const std::vector<Ray> rays = hover_rays(512);
    std::size_t i = 0;
    for (auto _ : state) {
        const DocumentFaceHit hit = cache.pick(doc, rays[i++ % rays.size()]);
        benchmark::DoNotOptimize(hit.face);
    }
    state.counters["generation"] = double(cache.generation);
}
BENCHMARK(BM_ScenePickCacheHoverMillionQuads)->Unit(benchmark::kMicrosecond);

void BM_ConnectedFacesMillionQuads(benchmark::State& state) {
    Mesh& m = grid_mesh();
    std::size_t n = 0;
    for (auto _ : state) n = m.connected_faces(bench::scene_size(123456u, 1234u)).size();
    state.counters["faces"] = double(n);
}
BENCHMARK(BM_ConnectedFacesMillionQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CoplanarFacesMillionQuads(benchmark::State& state) {
    Mesh& m = grid_mesh();
    std::size_t n = 0;
    for (auto _ : state) n = m.coplanar_faces(bench::scene_size(123456u, 1234u), 0.999f).size();
    state.counters["faces"] = double(n);
}
BENCHMARK(BM_CoplanarFacesMillionQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first call builds the position sets; the measured calls reuse them.
void BM_FacesByPositionMillionQuads(benchmark::State& state) {
    Mesh& m = grid_mesh();
    m.connected_faces_by_position(0, 1e-4f);
    std::size_t n = 0;
    for (auto _ : state) n = m.connected_faces_by_position(bench::scene_size(777777u, 7777u), 1e-4f).size();
    state.counters["faces"] = double(n);
}
BENCHMARK(BM_FacesByPositionMillionQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EdgesOfAllFacesMillionQuads(benchmark::State& state) {
    Mesh& m = grid_mesh();
    const std::vector<std::uint32_t> all = m.alive_faces();
    std::size_t n = 0;
    for (auto _ : state) n = m.edges_of_faces(all, false).size();
    state.counters["edges"] = double(n);
}
BENCHMARK(BM_EdgesOfAllFacesMillionQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

// A soft surface of 100,000 quads walked from one face (the cost is the per-pair cache).
void BM_SoftSurfaceWalkHundredThousandQuads(benchmark::State& state) {
    static Mesh* soft = [] {
        auto* m = new Mesh();
        fill_grid(*m, 316);
        for (std::uint32_t e = 0; e < m->edges().size(); ++e) m->set_edge_soft(e, 1);
        m->spatial_index();
        return m;
    }();
    std::size_t n = 0;
    for (auto _ : state) n = soft->surface_faces(5000, true, 0.999f).size();
    state.counters["faces"] = double(n);
}
BENCHMARK(BM_SoftSurfaceWalkHundredThousandQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zelkor
