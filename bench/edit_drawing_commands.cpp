// Drawing and topology commands on large meshes: closing a run and a stroke on a million-quad
// grid (each call under a throwaway journal, as the drawing tools try them), splitting faces
// along polylines of up to 100 segments across the grid, deleting 10,000 and 40,000 edges
// (and 1,000 from grids of 10,000 to 1,000,000 quads), triangulating a million faces and
// repairing the topology of a million unlinked faces.
#include <benchmark/benchmark.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "bench/grid_fixture.h"
#include "bench/support/once.h"
#include "bench/support/open_copy.h"
#include "core/commands/erase_commands.h"
#include "core/commands/face_split_commands.h"
#include "core/commands/repair_commands.h"
#include "core/edit/close_run.h"
#include "core/edit/close_stroke.h"
#include "core/edit/edge_lookup.h"
#include "core/edit/polyline_split.h"
#include "core/mesh/journal.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// The grid's side (300 in the single checking run: room for the longest zigzag below), its
// middle cell's corner, and where the zigzags start.
const std::uint32_t kSide = bench::scene_size(1000u, 300u);
const float kMid = float(kSide / 2);
const float kZigzagX = float(kSide / 10) + 0.25f;
const float kZigzagY = float(kSide * 2 / 5) + 0.25f;

Mesh& linked_grid() {
    static Mesh grid = [] {
        Mesh m = bench::island_quad_grid(kSide, kSide);
        m.link_shared_edges();
        // Room for what the trials append, outside the timing: the built grid's arrays are
        // full, and the first append would move each of them (a one-off cost of the mesh's
        // size, whatever the edit).
        m.reserve_more(100000, 400000, 200000, 100000);
        m.spatial_index();
        return m;
    }();
    return grid;
}

// Runs the operation on the shared grid under a journal that is rolled back at once; the
// rollback and the refresh of the spatial index after it are not timed (a tool's mesh keeps
// its index warm between calls).
template <class Operation>
void trial(benchmark::State& state, Operation&& operation) {
    Mesh& grid = linked_grid();
    for (auto _ : state) {
        MeshEditJournal journal;
        journal.begin(grid);
        benchmark::DoNotOptimize(operation(grid));
        state.PauseTiming();
        journal.rollback(grid);
        grid.spatial_index();
        state.ResumeTiming();
    }
    state.counters["faces"] = double(grid.count_alive_faces());
}

void BM_CloseRunOnGrid(benchmark::State& state) {
    trial(state, [](Mesh& m) {
        const CloseRunResult r =
            close_run_into_face(m, {{kMid, kMid + 0.5f, 0}, {kMid + 0.5f, kMid + 0.5f, 0}, {kMid + 0.5f, kMid + 1, 0}});
        if (!r.ok) throw std::runtime_error(r.message);
        return r.face;
    });
}
BENCHMARK(BM_CloseRunOnGrid)->Unit(benchmark::kMillisecond);

void BM_CloseStrokeOnGrid(benchmark::State& state) {
    trial(state, [](Mesh& m) {
        // A stroke across one cell from its bottom side to its top side.
        std::vector<Vec3> stroke;
        for (int i = 0; i <= 10; ++i) stroke.push_back({kMid + 0.5f, kMid + 0.1f * float(i), 0});
        const CloseStrokeResult r = close_stroke_into_face(m, stroke);
        return r.faces.size();
    });
}
BENCHMARK(BM_CloseStrokeOnGrid)->Unit(benchmark::kMillisecond);

// A zigzag of 25, 50 and 100 segments, each across about ten cells (the splits stop at 256).
void BM_SplitAlongSegments(benchmark::State& state) {
    const int segments = static_cast<int>(state.range(0));
    std::uint64_t splits = 0;
    trial(state, [&](Mesh& m) {
        std::vector<Vec3> line;
        for (int i = 0; i <= segments; ++i) {
            line.push_back({kZigzagX + 7.0f * float(i), kZigzagY + (i % 2 ? 7.0f : 0.0f), 0});
        }
        const PolylineSplitResult r = face_new_edges(m, line);
        if (!r.ok) throw std::runtime_error("no split");
        splits = r.splits;
        return r.splits;
    });
    state.counters["splits"] = double(splits);
}
BENCHMARK(BM_SplitAlongSegments)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

// Every other side between columns c and c + 1 (c even) in every other row of the grid, up
// to LIMIT of them: edges between two quads that no other listed edge touches.
std::vector<std::uint32_t> spaced_grid_edges(Mesh& grid, std::uint32_t side,
                                             std::size_t limit) {
    std::vector<std::uint32_t> edges;
    for (std::uint32_t r = 0; r < side && edges.size() < limit; r += 2) {
        for (std::uint32_t c = 0; c < side && edges.size() < limit; c += 2) {
            const std::int32_t e = find_edge_by_segment(grid, {float(c) + 1.0f, float(r), 0},
                                                        {float(c) + 1.0f, float(r) + 1.0f, 0});
            if (e < 0) throw std::runtime_error("grid side not found");
            edges.push_back(std::uint32_t(e));
        }
    }
    return edges;
}

// Deletes the edges from a fresh copy of the grid per run, prepared as an open model.
void delete_edges(benchmark::State& state, const Mesh& base,
                  const std::vector<std::uint32_t>& edges) {
    bench::edit_open_copies(state, base, {1024, 4096, 2048, 1024}, [&](Mesh& m) {
        DeleteEdgesCommand del(&m, std::vector<std::uint32_t>(edges), false, "Delete Edges");
        del.redo();
        if (del.removed != edges.size()) throw std::runtime_error("not every edge went");
    });
    state.counters["edges"] = double(edges.size());
    state.counters["per_edge"] =
        benchmark::Counter(double(edges.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

// 10,000 edges on a 200 x 200 grid (and 40,000 on a 400 x 400 one).
void BM_DeleteEdges(benchmark::State& state) {
    const std::uint32_t side = static_cast<std::uint32_t>(state.range(0));
    Mesh base = bench::island_quad_grid(side, side);
    base.link_shared_edges();
    delete_edges(state, base, spaced_grid_edges(base, side, std::size_t(-1)));
}
BENCHMARK(BM_DeleteEdges)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

// 1,000 edges on grids of 10,000, 100,000 and 1,000,000 quads: the time should stay flat.
void BM_DeleteThousandEdges(benchmark::State& state) {
    const std::uint32_t side = static_cast<std::uint32_t>(state.range(0));
    Mesh base = bench::island_quad_grid(side, side);
    base.link_shared_edges();
    base.spatial_index();
    delete_edges(state, base, spaced_grid_edges(base, side, 1000));
}
BENCHMARK(BM_DeleteThousandEdges)
    ->Arg(100)
    ->Arg(316)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

void BM_TriangulateAll1M(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m = linked_grid();
        state.ResumeTiming();
        TriangulateAllCommand tri(&m);
        tri.redo();
        benchmark::DoNotOptimize(tri.count);
    }
}
BENCHMARK(BM_TriangulateAll1M)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2));

void BM_RepairTopology1M(benchmark::State& state) {
    // (A hundredth of the grid in the single checking run.)
    const std::uint32_t side = bench::scene_size(1000u, 100u);
    const Mesh islands = bench::island_quad_grid(side, side);
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m = islands;
        state.ResumeTiming();
        RepairTopologyCommand repair(&m, 1e-4f);
        repair.redo();
        benchmark::DoNotOptimize(repair.stitched);
    }
}
BENCHMARK(BM_RepairTopology1M)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2));

}  // namespace
}  // namespace zelkor
