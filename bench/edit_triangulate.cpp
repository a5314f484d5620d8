// Triangulation: the triangle arrays of a linked million-quad grid with soft edges (every
// third row soft, so the smoothing gather and the corner walk have work), and triangulate_all
// over 100,000 separate hexagons and over a linked grid of a million quads, whose triangles
// are linked to each other and take over the quads' shared edges.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/grid_fixture.h"
#include "bench/support/once.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

Mesh soft_grid() {
    Mesh m = bench::island_quad_grid_or_middle(1000, 1000, 100);
    m.link_shared_edges();
    for (std::uint64_t e = 0; e < m.edges().size(); e += 3) {
        m.set_edge_soft(static_cast<std::uint32_t>(e), 1);
    }
    return m;
}

void BM_TriangleArraysMillionQuads(benchmark::State& state) {
    const Mesh m = soft_grid();
    std::vector<Vec3> positions, normals;
    std::vector<std::uint32_t> materials;
    std::vector<Uv> uvs;
    for (auto _ : state) {
        m.build_triangle_arrays(positions, normals, materials, &uvs);
        benchmark::DoNotOptimize(positions.data());
    }
    state.counters["corners"] = static_cast<double>(positions.size());
}
BENCHMARK(BM_TriangleArraysMillionQuads)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));

Mesh hexagons(std::uint32_t count) {
    Mesh m;
    m.reserve_more(std::uint64_t(count) * 6, std::uint64_t(count) * 12, std::uint64_t(count) * 6,
                   count);
    std::vector<std::uint32_t> ids, offsets{0}, out;
    for (std::uint32_t k = 0; k < count; ++k) {
        const float x = static_cast<float>(k % 1000) * 3.0f;
        const float y = static_cast<float>(k / 1000) * 3.0f;
        for (int i = 0; i < 6; ++i) {
            const float a = static_cast<float>(i) * 1.04719755f;
            ids.push_back(m.add_vertex({x + std::cos(a), y + std::sin(a), 0.0f}));
        }
        offsets.push_back(static_cast<std::uint32_t>(ids.size()));
    }
    m.add_faces_from_rings(ids, offsets, out);
    return m;
}

// Times triangulate_all alone on a fresh MAKE() each round.
template <class Make>
void time_triangulate_all(benchmark::State& state, Make make) {
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m = make();
        state.ResumeTiming();
        benchmark::DoNotOptimize(m.triangulate_all());
        state.PauseTiming();
        m = Mesh();
        state.ResumeTiming();
    }
}

void BM_TriangulateAllHundredThousandHexagons(benchmark::State& state) {
    time_triangulate_all(state, [] { return hexagons(100000); });
}
BENCHMARK(BM_TriangulateAllHundredThousandHexagons)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));

void BM_TriangulateAllLinkedMillionQuads(benchmark::State& state) {
    time_triangulate_all(state, [] {
        Mesh m = bench::island_quad_grid_or_middle(1000, 1000, 100);
        m.link_shared_edges();
        return m;
    });
}
BENCHMARK(BM_TriangulateAllLinkedMillionQuads)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));

}  // namespace
}  // namespace zelkor
