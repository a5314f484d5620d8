// The unpaired-edge count of the wall report on flat quad grids of 62,500 to 1,000,000 faces,
// beside a baseline pass that fetches every face's ring once (the count's own reading of the
// mesh). The fitted complexity shows the growth; figures are CPU time on a machine shared
// with other builds. Each call allocates its working arrays afresh; where the allocator gives
// large blocks back to the system between iterations, the 1,000,000-face figure also holds
// the page faults of refilling them.
#include <benchmark/benchmark.h>

#include <map>

#include "bench/grid_fixture.h"
#include "cli/commands/generator_handlers.h"

namespace zelkor {
namespace {

const Mesh& grid(std::int64_t side) {
    static std::map<std::int64_t, Mesh> grids;
    auto found = grids.find(side);
    if (found == grids.end()) {
        Mesh m = bench::island_quad_grid(std::uint32_t(side), std::uint32_t(side));
        m.link_shared_edges();
        found = grids.emplace(side, std::move(m)).first;
    }
    return found->second;
}

void BM_UnpairedEdgeCount(benchmark::State& state) {
    const Mesh& mesh = grid(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(unpaired_edge_count(mesh));
    state.SetComplexityN(std::int64_t(mesh.count_alive_faces()));
    state.counters["faces"] = double(mesh.count_alive_faces());
}
BENCHMARK(BM_UnpairedEdgeCount)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_RingPassBaseline(benchmark::State& state) {
    const Mesh& mesh = grid(state.range(0));
    for (auto _ : state) {
        std::uint64_t corners = 0;
        for (const std::uint32_t f : mesh.alive_faces()) corners += mesh.face_vertices(f).size();
        benchmark::DoNotOptimize(corners);
    }
    state.SetComplexityN(std::int64_t(mesh.count_alive_faces()));
}
BENCHMARK(BM_RingPassBaseline)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace zelkor
