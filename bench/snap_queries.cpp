// Snap queries on the index of a linked grid of one million quads (a regular hexagon every
// 97th cell top): a cursor-sized box, a pick frustum of five planes, pickable edges near a
// point and faces with a usable plane near a point. Each query reuses its output vector, so
// after the first pass nothing is allocated.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/grid_fixture.h"
#include "core/spatial/spatial_index.h"

namespace zelkor {
namespace {

// (100 in the single checking run, with a hundredth of the hexagons.)
const std::uint32_t kSide = bench::scene_size(1000u, 100u);

Mesh& grid_mesh() {
    static Mesh* mesh = [] {
        auto* m = new Mesh(bench::island_quad_grid(kSide, kSide));
        m->link_shared_edges();
        for (std::uint32_t k = 0, n = bench::scene_size(10000u, 100u); k < n; ++k) {
            const float cx = float((k * 97) % kSide) + 0.5f;
            const float cy = float((k * 89) % kSide) + 0.5f;
            std::vector<std::uint32_t> ring;
            for (int i = 0; i < 6; ++i) {
                const float a = 6.2831855f * float(i) / 6.0f;
                ring.push_back(m->add_vertex({cx + 0.3f * std::cos(a), cy + 0.3f * std::sin(a), 1}));
            }
            m->add_ngon(ring);
        }
        m->spatial_index();
        return m;
    }();
    return *mesh;
}

std::uint32_t next_random(std::uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

void BM_SnapPointsInBox(benchmark::State& state) {
    const auto index = grid_mesh().spatial_index();
    std::vector<SnapPoint> out;
    std::uint32_t seed = 1;
    std::uint64_t found = 0;
    for (auto _ : state) {
        const float x = float(next_random(seed) % (kSide - 10));
        const float y = float(next_random(seed) % (kSide - 10));
        out.clear();
        index->snap_points_in_box(Aabb{{x, y, -1}, {x + 0.6f, y + 0.6f, 2}}, out);
        found += out.size();
    }
    state.counters["points_per_query"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_SnapPointsInBox)->Unit(benchmark::kMicrosecond);

void BM_SnapPointsInPlanes(benchmark::State& state) {
    const auto index = grid_mesh().spatial_index();
    std::vector<SnapPoint> out;
    std::uint32_t seed = 7;
    std::uint64_t found = 0;
    for (auto _ : state) {
        const float x = float(next_random(seed) % (kSide - 10));
        const float y = float(next_random(seed) % (kSide - 10));
        // A narrow frustum looking down on (x, y) from z = 20.
        const QueryPlane planes[] = {{-1, 0, 0.02f, -x + 0.4f},  {1, 0, 0.02f, x + 1.4f},
                                     {0, -1, 0.02f, -y + 0.4f},  {0, 1, 0.02f, y + 1.4f},
                                     {0, 0, -1, 5}};
        out.clear();
        index->snap_points_in_planes(planes, 5, out);
        found += out.size();
    }
    state.counters["points_per_query"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_SnapPointsInPlanes)->Unit(benchmark::kMicrosecond);

void BM_PickableEdgesInBox(benchmark::State& state) {
    const auto index = grid_mesh().spatial_index();
    std::vector<EdgeSegment> out;
    std::uint32_t seed = 3;
    for (auto _ : state) {
        const float x = float(next_random(seed) % (kSide - 10)) + 0.25f;
        const float y = float(next_random(seed) % (kSide - 10)) + 0.5f;
        out.clear();
        index->pickable_edges_in_box(Aabb{{x - 0.05f, y - 0.05f, -0.05f}, {x + 0.05f, y + 0.05f, 0.05f}}, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PickableEdgesInBox)->Unit(benchmark::kMicrosecond);

void BM_PlaneFacesNearBox(benchmark::State& state) {
    const auto index = grid_mesh().spatial_index();
    std::vector<PlaneFace> out;
    std::uint32_t seed = 5;
    std::uint64_t found = 0;
    for (auto _ : state) {
        const Vec3 p{float(next_random(seed) % (kSide - 10)) + 0.3f, float(next_random(seed) % (kSide - 10)) + 0.6f, 0.01f};
        out.clear();
        index->plane_faces_near_box(Aabb{p, p}, 0.05f, out);
        found += out.size();
    }
    state.counters["faces_per_query"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_PlaneFacesNearBox)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelkor
