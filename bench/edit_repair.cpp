// The whole-mesh repairs on a linked grid of a million quads: triangulating every face, and
// the topology repair (weld, stitch, fill, stitch) on a grid with nothing to mend, the work
// a console run does between its load and its save. Near linear means each stays within a
// few loads of the same mesh.
#include <benchmark/benchmark.h>

#include "bench/grid_fixture.h"
#include "bench/support/once.h"
#include "core/edit/repair_topology.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

void BM_TriangulateAllMillionQuads(benchmark::State& state) {
    std::uint64_t replaced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m = bench::island_quad_grid_or_middle(1000, 1000, 100);
        m.link_shared_edges();
        state.ResumeTiming();
        replaced = m.triangulate_all();
        state.PauseTiming();
        m = Mesh();
        state.ResumeTiming();
    }
    state.counters["replaced"] = static_cast<double>(replaced);
}
BENCHMARK(BM_TriangulateAllMillionQuads)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2));

void BM_RepairTopologyMillionQuads(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m = bench::island_quad_grid_or_middle(1000, 1000, 100);
        m.link_shared_edges();
        state.ResumeTiming();
        const TopologyRepairCounts counts = repair_topology(m, 1e-4f);
        benchmark::DoNotOptimize(counts.welded);
        state.PauseTiming();
        m = Mesh();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RepairTopologyMillionQuads)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2));

}  // namespace
}  // namespace zelkor
