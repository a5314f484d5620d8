// Welded edge splits on linked quad grids: one split through split_edge_welded on 10,000 to
// 1,000,000 faces of an open model (with the naked-edge count and the spatial index the mesh
// keeps, through which the split finds the faces at the edge's ends), and on the 1000 x 1000
// grid the edge grid division of 1,000 and 10,000 edges into quarters (3 splits each) through one
// splitter. The mesh copy each run starts from is outside the timing, and so is room for the
// appended elements: a copy's arrays are full, and the first append would otherwise move each
// of them (a one-off cost of the mesh's size, the same for one split as for thirty thousand).
// Figures are CPU time on a machine shared with other builds.
#include <benchmark/benchmark.h>

#include <map>

#include "bench/grid_fixture.h"
#include "bench/support/once.h"
#include "bench/support/open_copy.h"
#include "core/edit/vertex_split.h"
#include "generators/edge_grid.h"

namespace zelkor {
namespace {

// The grid the divisions run on (200 x 200 in the single checking run).
const std::uint32_t kDivisionSide = bench::scene_size(1000u, 200u);

// The linked SIDE x SIDE quad grid, kept as an open model keeps it: with the naked-edge count
// it was once asked for (each copy carries it; welded splits keep it current).
const Mesh& linked_grid(std::uint32_t side = kDivisionSide) {
    static std::map<std::uint32_t, Mesh> grids;
    auto [it, fresh] = grids.try_emplace(side);
    if (fresh) {
        it->second = bench::island_quad_grid(side, side);
        it->second.link_shared_edges();
        it->second.kept_naked_edge_count();
    }
    return it->second;
}

// The first N edges by id that run along x between two faces.
std::vector<std::uint32_t> inner_x_edges(std::size_t n, std::uint32_t side = kDivisionSide) {
    const Mesh& m = linked_grid(side);
    std::vector<std::uint32_t> out;
    for (std::uint32_t e = 0; e < m.edges().size() && out.size() < n; ++e) {
        std::uint32_t a = 0, b = 0;
        if (!m.edge_endpoints(e, a, b) || m.edge_faces(e).size() != 2) continue;
        if (m.vertices()[a].y == m.vertices()[b].y) out.push_back(e);
    }
    return out;
}

// The linked grid as an open model keeps it: with its spatial index too (built in place, so
// its block hashes belong to it; each copy is given its own outside the timing).
const Mesh& indexed_grid(std::uint32_t side) {
    static std::map<std::uint32_t, Mesh> grids;
    auto [it, fresh] = grids.try_emplace(side);
    if (fresh) {
        it->second = linked_grid(side);
        it->second.spatial_index();
        it->second.kept_naked_edge_count();
    }
    return it->second;
}

// One split of an inner edge half-way through the edge ids, on 10,000 to 1,000,000 faces.
void BM_SplitEdgeWeldedOnce(benchmark::State& state) {
    const auto side = static_cast<std::uint32_t>(state.range(0));
    const std::uint32_t edge = inner_x_edges(std::size_t(side) * (side - 1) / 2, side).back();
    bench::edit_open_copies(state, indexed_grid(side), {1, 2, 1, 0}, [&](Mesh& mesh) {
        const SplitEdgeWeldedResult r = split_edge_welded(mesh, edge, 0.5f);
        if (!r.ok) state.SkipWithError("split refused");
        if (r.naked_after != 4 * std::uint64_t(side)) state.SkipWithError("wrong naked count");
        benchmark::DoNotOptimize(r.new_vertex);
    });
}
BENCHMARK(BM_SplitEdgeWeldedOnce)
    ->Arg(100)
    ->Arg(316)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(zelkor::bench::rounds(5));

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
