// Linking twins over a grid of one million island quads (four million naked edges, two
// million pairs): the automatic choice (the parallel fast path), the serial pass after the
// parallel preparation (a journal watches the arrays), the serial dense strategy and the
// sparse strategy.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/mesh/journal.h"
#include "bench/grid_fixture.h"
#include "core/mesh/link_twins.h"

namespace zelkor {
namespace {

const Mesh& million_quads() {
    static const Mesh grid = bench::island_quad_grid(1000, 1000);
    return grid;
}

// Arg 0: automatic over the naked-edge list (the parallel fast path); 1: dense parallel under
// a journal (serial pass); 2: dense serial; 3: sparse; 4: link_shared_edges (naked-edge scan
// included).
void BM_LinkMillionIslandQuads(benchmark::State& state) {
    const Mesh& source = million_quads();
    const std::vector<std::uint32_t> naked = source.naked_edges();
    Mesh m;
    std::uint64_t pairs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        m = source;
        MeshEditJournal journal;
        if (state.range(0) == 1) journal.begin(m);
        state.ResumeTiming();
        switch (state.range(0)) {
            case 0:
                pairs = m.link_naked_edges(naked);
                break;
            case 1:
                pairs = link_naked_edges_with(m, naked, TwinLinkStrategy::dense_parallel);
                break;
            case 2:
                pairs = link_naked_edges_with(m, naked, TwinLinkStrategy::dense_serial);
                break;
            case 3:
                pairs = link_naked_edges_with(m, naked, TwinLinkStrategy::sparse);
                break;
            default:
                pairs = m.link_shared_edges();
                break;
        }
        state.PauseTiming();
        journal.finish(m);
        state.ResumeTiming();
    }
    state.counters["naked_edges"] = double(naked.size());
    state.counters["pairs"] = double(pairs);
}
BENCHMARK(BM_LinkMillionIslandQuads)
    ->ArgName("strategy")
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
}  // namespace zelkor
