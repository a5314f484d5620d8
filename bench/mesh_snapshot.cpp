// Mesh snapshots of grids of 10 thousand to 1 million quads: what taking (and dropping) a
// snapshot costs the writer (no record copies: one state byte and one empty slot per 64
// records), what a first write costs it under a preserving and a sealing snapshot, and what
// completing costs the worker.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/grid_fixture.h"
#include "core/mesh/snapshot.h"

namespace zelkor {
namespace {

Mesh quad_grid(std::uint32_t side) { return bench::island_quad_grid(side, side); }

std::uint64_t record_bytes(const Mesh& m) {
    return m.vertices().size() * sizeof(Vertex) + m.half_edges().size() * sizeof(HalfEdge) +
           m.edges().size() * sizeof(Edge) + m.faces().size() * sizeof(Face) +
           m.corner_uvs().size() * sizeof(CornerUv);
}

// Writer: construct and destroy a snapshot that nobody completes.
void BM_TakeSnapshot(benchmark::State& state) {
    const std::uint32_t side = static_cast<std::uint32_t>(state.range(0));
    Mesh live = quad_grid(side);
    std::uint64_t preserved = 0;
    for (auto _ : state) {
        MeshSnapshot snap(live, state.range(1) != 0);
        benchmark::DoNotOptimize(snap.mesh().curves().data());
        preserved = snap.preserved_chunk_count();
    }
    state.counters["faces"] = double(side) * side;
    state.counters["mesh_MB"] = double(record_bytes(live)) / (1 << 20);
    state.counters["preserved"] = double(preserved);
}
BENCHMARK(BM_TakeSnapshot)
    ->ArgNames({"side", "sealing"})
    ->ArgsProduct({{100, 316, 1000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// Writer: take a snapshot, then write one vertex (one block preserved, or the snapshot
// sealed), then drop it.
void BM_FirstWriteUnderSnapshot(benchmark::State& state) {
    const std::uint32_t side = static_cast<std::uint32_t>(state.range(0));
    Mesh live = quad_grid(side);
    for (auto _ : state) {
        MeshSnapshot snap(live, state.range(1) != 0);
        live.vertices().write(7).z += 1.0f;
        benchmark::DoNotOptimize(snap.was_sealed());
    }
    state.counters["faces"] = double(side) * side;
}
BENCHMARK(BM_FirstWriteUnderSnapshot)
    ->ArgNames({"side", "sealing"})
    ->ArgsProduct({{100, 316, 1000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// Worker: complete the copy of an unwritten mesh.
void BM_CompleteSnapshot(benchmark::State& state) {
    const std::uint32_t side = static_cast<std::uint32_t>(state.range(0));
    Mesh live = quad_grid(side);
    for (auto _ : state) {
        MeshSnapshot snap(live, false);
        snap.complete();
        benchmark::DoNotOptimize(snap.mesh().faces().data());
    }
    state.counters["faces"] = double(side) * side;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(record_bytes(live)));
}
BENCHMARK(BM_CompleteSnapshot)
    ->ArgName("side")
    ->Arg(100)
    ->Arg(316)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelkor
