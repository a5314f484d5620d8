// Welded edge splits on the 1000 x 1000 linked quad grid (1,000,000 faces): one split through
// split_edge_welded (the naked-edge counts and one pass over the half-edges), and the edge grid
// division of 1,000 and 10,000 edges into quarters (3 splits each) through one splitter. The
// mesh copy each run starts from is outside the timing, and so is room for the appended
// elements: a copy's arrays are full, and the first append would otherwise move each of them
// (a one-off cost of the mesh's size, the same for one split as for thirty thousand). Figures
// are CPU time on a machine shared with other builds.
#include <benchmark/benchmark.h>

#include "bench/grid_fixture.h"
#include "bench/support/once.h"
#include "core/edit/vertex_split.h"
#include "generators/edge_grid.h"

namespace zelkor {
namespace {

const Mesh& linked_grid() {
    static const Mesh mesh = [] {
        Mesh m = bench::island_quad_grid(1000, 1000);
        m.link_shared_edges();
        return m;
    }();
    return mesh;
}

// The first N edges by id that run along x between two faces.
std::vector<std::uint32_t> inner_x_edges(std::size_t n) {
    const Mesh& m = linked_grid();
    std::vector<std::uint32_t> out;
    for (std::uint32_t e = 0; e < m.edges().size() && out.size() < n; ++e) {
        std::uint32_t a = 0, b = 0;
        if (!m.edge_endpoints(e, a, b) || m.edge_faces(e).size() != 2) continue;
        if (m.vertices()[a].y == m.vertices()[b].y) out.push_back(e);
    }
    return out;
}

void BM_SplitEdgeWeldedOnce(benchmark::State& state) {
    const std::uint32_t edge = inner_x_edges(500000).back();
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh(linked_grid());
        mesh.reserve_more(1, 2, 1, 0);
        state.ResumeTiming();
        const SplitEdgeWeldedResult r = split_edge_welded(mesh, edge, 0.5f);
        if (!r.ok) state.SkipWithError("split refused");
        benchmark::DoNotOptimize(r.new_vertex);
    }
}
BENCHMARK(BM_SplitEdgeWeldedOnce)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(5));

void BM_DivideEdgesIntoQuarters(benchmark::State& state) {
    const std::vector<std::uint32_t> edges = inner_x_edges(static_cast<std::size_t>(state.range(0)));
    EdgeGridDivideResult r;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh(linked_grid());
        const std::uint64_t splits = 3 * edges.size();
        mesh.reserve_more(splits, 2 * splits, splits, 0);
        state.ResumeTiming();
        r = divide_edges_on_grid(mesh, edges, 0.25f, 256);
        if (!r.ok || r.divided != edges.size()) state.SkipWithError("division incomplete");
    }
    state.counters["splits"] = double(r.splits);
}
BENCHMARK(BM_DivideEdgesIntoQuarters)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(zelkor::bench::rounds(3));

}  // namespace
}  // namespace zelkor
