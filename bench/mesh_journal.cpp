// The mesh edit journal around one small edit (move four vertices, recolour two faces, add
// one quad and link it) of linked grids of 10 thousand to 1 million quads: begin + edit +
// finish, and undo + redo. The cost should follow the blocks written, not the mesh size
// (begin zero-fills one byte per 64 records, the only part that grows with the mesh).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/grid_fixture.h"
#include "core/mesh/journal.h"
#include "core/mesh/link_twins.h"

namespace zelkor {
namespace {

Mesh linked_grid(std::uint32_t side) {
    Mesh m = bench::island_quad_grid(side, side);
    m.link_shared_edges();
    // Room for the edit's appends, so that no round pays for moving the whole arrays.
    m.reserve_more(64, 64, 64, 64);
    return m;
}

void small_edit(Mesh& m, std::uint32_t side) {
    for (std::uint32_t i = 0; i < 4; ++i) m.vertices().write(i * 97 + 5).z += 0.5f;
    m.faces().write(side / 2).material = 3;
    m.faces().write(side * side - 1).material = 4;
    // A quad against the grid's last row, on vertices (side-1, side) and (side, side).
    const std::uint32_t a = side * (side + 1) + side - 1;
    const std::uint32_t p = m.add_vertex({float(side - 1), float(side + 1), 0.0f});
    const std::uint32_t q = m.add_vertex({float(side), float(side + 1), 0.0f});
    const std::uint32_t f = *m.add_quad(a, a + 1, q, p);
    m.link_face_boundary_edges({f, (side - 1) * side + side - 1});
}

void BM_JournalAroundSmallEdit(benchmark::State& state) {
    const std::uint32_t side = static_cast<std::uint32_t>(state.range(0));
    Mesh m = linked_grid(side);
    std::uint64_t saved = 0;
    for (auto _ : state) {
        MeshEditJournal j;
        j.begin(m);
        small_edit(m, side);
        j.finish(m);
        saved = j.vertex_group().log.saved.size() + j.half_edge_group().log.saved.size() +
                j.edge_group().log.saved.size() + j.face_group().log.saved.size();
        state.PauseTiming();
        j.undo(m);  // back to the same mesh for the next round
        state.ResumeTiming();
    }
    state.counters["faces"] = double(side) * side;
    state.counters["saved_records"] = double(saved);
}
BENCHMARK(BM_JournalAroundSmallEdit)
    ->ArgName("side")
    ->Arg(100)
    ->Arg(316)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);

void BM_UndoRedoSmallEdit(benchmark::State& state) {
    const std::uint32_t side = static_cast<std::uint32_t>(state.range(0));
    Mesh m = linked_grid(side);
    MeshEditJournal j;
    j.begin(m);
    small_edit(m, side);
    j.finish(m);
    for (auto _ : state) {
        j.undo(m);
        j.redo(m);
    }
    state.counters["faces"] = double(side) * side;
}
BENCHMARK(BM_UndoRedoSmallEdit)
    ->ArgName("side")
    ->Arg(100)
    ->Arg(316)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelkor
