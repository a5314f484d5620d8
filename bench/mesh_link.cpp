// Linking twins over two models: a grid of one million island quads (four million naked
// edges, two million pairs), and a welded triangle soup as an import leaves it (two million
// triangles with three vertices each, welded, so five in six vertex slots are dead; six
// million naked edges, three million pairs, an open border). Each with the automatic
// choice (the parallel fast path), the serial pass after the parallel preparation (a
// journal watches the arrays), the serial dense strategy, the sparse strategy,
// link_shared_edges and the automatic choice on one thread.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/grid_fixture.h"
#include "bench/support/once.h"
#include "bench/triangle_grid.h"
#include "core/foundation/parallel.h"
#include "core/mesh/journal.h"
#include "core/mesh/link_twins.h"

namespace zelkor {
namespace {

const Mesh& million_quads() {
    static const Mesh grid = bench::island_quad_grid_or_middle(1000, 1000, 100);
    return grid;
}

// The soup: the triangles of a 1000 x 1000 quad grid, each on three vertices of its own
// (as the STL reader adds them), welded.
const Mesh& welded_soup() {
    static const Mesh soup = [] {
        const Mesh grid = triangle_grid(1000, 1000);
        Mesh m;
        std::vector<std::uint32_t> ids;
        std::vector<std::uint32_t> offsets{0};
        for (std::uint32_t f = 0; f < grid.faces().size(); ++f) {
            for (std::uint32_t h : grid.face_half_edges(f)) {
                ids.push_back(m.add_vertex(
                    grid.vertices()[grid.half_edges()[h].vertex].position()));
            }
            offsets.push_back(static_cast<std::uint32_t>(ids.size()));
        }
        std::vector<std::uint32_t> faces;
        m.add_faces_from_rings(ids, offsets, faces);
        m.weld_vertices(1e-4f);
        return m;
    }();
    return soup;
}

// Arg 0: automatic over the naked-edge list (the parallel fast path); 1: dense parallel under
// a journal (serial pass); 2: dense serial; 3: sparse; 4: link_shared_edges (naked-edge scan
// included); 5: as 0 on one thread (the whole work in the CPU column, for a busy machine).
void BM_Link(benchmark::State& state, const Mesh& (*fixture)()) {
    const Mesh& source = fixture();
    const std::vector<std::uint32_t> naked = source.naked_edges();
    Mesh m;
    std::uint64_t pairs = 0;
    std::unique_ptr<ParallelThreadLimit> one;
    if (state.range(0) == 5) one = std::make_unique<ParallelThreadLimit>(1);
    for (auto _ : state) {
        state.PauseTiming();
        m = source;
        MeshEditJournal journal;
        if (state.range(0) == 1) journal.begin(m);
        state.ResumeTiming();
        switch (state.range(0)) {
            case 1:
                pairs = link_naked_edges_with(m, naked, TwinLinkStrategy::dense_parallel);
                break;
            case 2:
                pairs = link_naked_edges_with(m, naked, TwinLinkStrategy::dense_serial);
                break;
            case 3:
                pairs = link_naked_edges_with(m, naked, TwinLinkStrategy::sparse);
                break;
            case 4:
                pairs = m.link_shared_edges();
                break;
            default:
                pairs = m.link_naked_edges(naked);
                break;
        }
        state.PauseTiming();
        journal.finish(m);
        state.ResumeTiming();
    }
    state.counters["vertex_slots"] = double(source.vertices().size());
    state.counters["naked_edges"] = double(naked.size());
    state.counters["pairs"] = double(pairs);
}
BENCHMARK_CAPTURE(BM_Link, MillionIslandQuads, million_quads)
    ->ArgName("strategy")
    ->DenseRange(0, 5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(zelkor::bench::rounds(3));
BENCHMARK_CAPTURE(BM_Link, WeldedTriangleSoup, welded_soup)
    ->ArgName("strategy")
    ->DenseRange(0, 5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(zelkor::bench::rounds(3));

}  // namespace
}  // namespace zelkor
