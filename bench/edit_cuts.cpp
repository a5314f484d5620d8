// Cutting a closed million-triangle box: plane split, slice with cap and a ten-point knife
// path; intersecting ten thousand faces; a thousand vertex look-ups on a million vertices.
#include <benchmark/benchmark.h>

#include <numeric>
#include <unordered_map>
#include <vector>

#include "bench/grid_fixture.h"
#include "bench/support/once.h"
#include "core/edit/intersect_faces.h"
#include "core/edit/knife.h"
#include "core/edit/plane_cuts.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// The surface of the unit box cut into n x n squares per side, every square two triangles,
// outward and linked: 12 n^2 triangles (n = 289 gives 1,002,252).
Mesh closed_triangle_box(std::uint32_t n) {
    Mesh m;
    std::unordered_map<std::uint64_t, std::uint32_t> ids;
    auto vertex = [&](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
        const std::uint64_t key = (std::uint64_t(x) * (n + 1) + y) * (n + 1) + z;
        const auto [it, fresh] = ids.emplace(key, 0u);
        if (fresh) it->second = m.add_vertex({float(x) / n, float(y) / n, float(z) / n});
        return it->second;
    };
    std::vector<std::uint32_t> rings;
    std::vector<std::uint32_t> offsets{0};
    auto quad = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        rings.insert(rings.end(), {a, b, c});
        offsets.push_back(static_cast<std::uint32_t>(rings.size()));
        rings.insert(rings.end(), {a, c, d});
        offsets.push_back(static_cast<std::uint32_t>(rings.size()));
    };
    for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t j = 0; j < n; ++j) {
            // Each pair of opposite sides, wound to face out of the box.
            quad(vertex(i, j, 0), vertex(i, j + 1, 0), vertex(i + 1, j + 1, 0), vertex(i + 1, j, 0));
            quad(vertex(i, j, n), vertex(i + 1, j, n), vertex(i + 1, j + 1, n), vertex(i, j + 1, n));
            quad(vertex(i, 0, j), vertex(i + 1, 0, j), vertex(i + 1, 0, j + 1), vertex(i, 0, j + 1));
            quad(vertex(i, n, j), vertex(i, n, j + 1), vertex(i + 1, n, j + 1), vertex(i + 1, n, j));
            quad(vertex(0, i, j), vertex(0, i, j + 1), vertex(0, i + 1, j + 1), vertex(0, i + 1, j));
            quad(vertex(n, i, j), vertex(n, i + 1, j), vertex(n, i + 1, j + 1), vertex(n, i, j + 1));
        }
    }
    std::vector<std::uint32_t> faces;
    m.add_faces_from_rings(rings, offsets, faces);
    m.link_shared_edges();
    return m;
}

// The box's squares per side (a tenth in the single checking run).
const std::uint32_t kSide = bench::scene_size(289u, 29u);

const Mesh& million_triangles() {
    static const Mesh box = closed_triangle_box(kSide);
    return box;
}

void BM_SplitByPlaneMillionTriangles(benchmark::State& state) {
    const Mesh& box = million_triangles();
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m = box;
        state.ResumeTiming();
        const SplitPlaneResult r = m.split_by_plane({0, 0, 0.37f}, {0.1f, 0.2f, 1});
        benchmark::DoNotOptimize(r.faces_split);
        state.counters["faces_split"] = double(r.faces_split);
        state.PauseTiming();
        m = Mesh();
        state.ResumeTiming();
    }
    state.counters["faces"] = double(box.faces().size());
}
BENCHMARK(BM_SplitByPlaneMillionTriangles)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));

void BM_SliceWithCapMillionTriangles(benchmark::State& state) {
    const Mesh& box = million_triangles();
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m = box;
        state.ResumeTiming();
        const SliceResult r = m.slice_by_plane({0, 0, 0.37f}, {0.1f, 0.2f, 1}, true, true);
        benchmark::DoNotOptimize(r.cap_triangles);
        state.counters["closed"] = r.closed;
        state.counters["cap_triangles"] = double(r.cap_triangles);
        state.PauseTiming();
        m = Mesh();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SliceWithCapMillionTriangles)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));

// Argument 0: a fresh copy of the mesh, so the knife pays for building the spatial index and
// for the first growth of the element arrays. Argument 1: the index is built before the clock
// starts, as it is once the model has been looked at. Argument 2: a mesh in use - index built,
// arrays with room to grow (as after any earlier edit), the vertex look-up warmed.
void BM_KnifeTenPointsMillionTriangles(benchmark::State& state) {
    const Mesh& box = million_triangles();
    const std::int64_t warmth = state.range(0);
    // A straight cut over the top through the middle of a row of cells, its points where it
    // crosses the cells' sides and their diagonals, so that every segment runs across one
    // triangle (as the knife tool hands its path over).
    std::vector<Vec3> path;
    for (int k = 0; k < 10; ++k) path.push_back({(20.0f + 0.5f * k) / kSide, 21.5f / kSide, 1.0f});
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m = box;
        if (warmth >= 1) m.spatial_index();
        if (warmth >= 2) {
            m.vertices().reserve(2 * m.vertices().size());
            m.half_edges().reserve(2 * m.half_edges().size());
            m.edges().reserve(2 * m.edges().size());
            m.faces().reserve(2 * m.faces().size());
            m.find_or_add_vertex(m.vertices()[0].position(), 1e-4f);
        }
        state.ResumeTiming();
        const KnifeResult r = m.knife_path(path);
        benchmark::DoNotOptimize(r.faces_split);
        state.counters["faces_split"] = double(r.faces_split);
        state.counters["t_vertices"] = double(r.t_vertices);
        state.PauseTiming();
        m = Mesh();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KnifeTenPointsMillionTriangles)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(5));

// A 100 x 100 floor grid of quads crossed by 100 upright strips: 10,100 faces listed, most
// pairs far apart.
void BM_IntersectTenThousandFaces(benchmark::State& state) {
    Mesh grid = bench::island_quad_grid(100, 100);
    for (int k = 0; k < 100; ++k) {
        const float x = 0.5f + float(k);
        const std::uint32_t a = grid.add_vertex({x, 0.25f, -0.5f});
        const std::uint32_t b = grid.add_vertex({x, 0.75f, -0.5f});
        const std::uint32_t c = grid.add_vertex({x, 0.75f, 0.5f});
        const std::uint32_t d = grid.add_vertex({x, 0.25f, 0.5f});
        grid.add_quad(a, b, c, d);
    }
    grid.link_shared_edges();
    std::vector<std::uint32_t> ids(grid.faces().size());
    std::iota(ids.begin(), ids.end(), 0u);
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m = grid;
        state.ResumeTiming();
        const IntersectResult r = m.intersect_faces(ids);
        benchmark::DoNotOptimize(r);
        state.PauseTiming();
        m = Mesh();
        state.ResumeTiming();
    }
    state.counters["faces"] = double(ids.size());
}
BENCHMARK(BM_IntersectTenThousandFaces)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));

// A thousand look-ups on a million-vertex grid, half finding a vertex, half adding one.
void BM_FindOrAddVertexThousandOnMillion(benchmark::State& state) {
    const std::uint32_t n = bench::scene_size(999u, 99u);
    const Mesh grid = bench::island_quad_grid(n, n);
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m = grid;
        state.ResumeTiming();
        std::uint64_t sum = 0;
        for (int k = 0; k < 1000; ++k) {
            const float x = float((k * 7919) % (n + 1));
            const float y = float((k * 104729) % (n + 1)) + (k % 2 ? 0.5f : 0.0f);
            sum += m.find_or_add_vertex({x, y, 0}, 1e-4f);
        }
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        m = Mesh();
        state.ResumeTiming();
    }
    state.counters["vertices"] = double(grid.vertices().size());
}
BENCHMARK(BM_FindOrAddVertexThousandOnMillion)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));

}  // namespace
}  // namespace zelkor
