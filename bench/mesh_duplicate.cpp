// Duplicating a million linked quads into a fresh mesh, against building the same rings
// straight through the bulk builder (the floor the duplication is measured against).
#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

#include "bench/grid_fixture.h"
#include "bench/support/once.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// The id list runs from 0 to the last face, so the whole linked grid is duplicated. Source and ids
// are prepared once outside the loop, and each round starts from an empty destination mesh, so
// nothing carries over between rounds.
void BM_DuplicateMillionFaces(benchmark::State& state) {
    Mesh src = bench::island_quad_grid_or_middle(1000, 1000, 100);
    src.link_shared_edges();
    std::vector<std::uint32_t> ids(src.faces().size());
    std::iota(ids.begin(), ids.end(), 0u);
    for (auto _ : state) {
        Mesh subset;
        benchmark::DoNotOptimize(src.duplicate_faces(ids, subset).size());
        state.PauseTiming();
        // Replacing the mesh while the clock is stopped keeps the release of its arrays out of the
        // figure; left to the closing brace, that would be timed.
        subset = Mesh();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DuplicateMillionFaces)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));

void BM_BulkBuildSameRings(benchmark::State& state) {
    const Mesh src = bench::island_quad_grid_or_middle(1000, 1000, 100);
    // offsets starts at 0 and gains the running end after each face, so face f owns
    // ring_ids[offsets[f]] up to offsets[f + 1]. Two quads give 0, 4, 8.
    std::vector<std::uint32_t> ring_ids, offsets{0}, out;
    for (std::uint32_t f = 0; f < src.faces().size(); ++f) {
        for (std::uint32_t v : src.face_vertices(f)) ring_ids.push_back(v);
        offsets.push_back(static_cast<std::uint32_t>(ring_ids.size()));
    }
    for (auto _ : state) {
        Mesh m;
        // Adding the vertices is timed along with the faces, because duplication has to produce
        // both as well.
        m.reserve_more(src.vertices().size(), 0, 0, 0);
        for (const Vertex& v : src.vertices()) m.add_vertex(v.position());
        out.clear();
        m.add_faces_from_rings(ring_ids, offsets, out);
        benchmark::DoNotOptimize(out.data());
        state.PauseTiming();
        m = Mesh();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BulkBuildSameRings)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));

}  // namespace
}  // namespace zelkor
