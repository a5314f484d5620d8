// Timing an edit on fresh copies of a model, each made what an open model is before its edit.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/mesh/mesh.h"

namespace zelkor::bench {

// Room a copy gets for what its edit appends: vertices, half-edges, edges, faces.
struct CopyRoom {
    std::uint64_t vertices = 64, half_edges = 256, edges = 128, faces = 64;
};

// One edit per run on a fresh copy of SOURCE (the copy is not timed, so the runs are
// counted). The copy is made what an open model is before its edit, outside the timing too:
// room for the appended elements (a copy's arrays are full, and the first append would
// otherwise move each of them) and block hashes and a spatial index of its own (a copy's
// shared ones are rehashed in full on their first refresh, and asking a copy for its index
// alone hands back the shared one, hashes and all). Both are one-off costs of the mesh's size
// that an open model pays once, not per edit. Dropping the copy is untimed too.
template <class Edit>
void edit_open_copies(benchmark::State& state, const Mesh& source, CopyRoom room, Edit edit) {
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m = source;
        m.reserve_more(room.vertices, room.half_edges, room.edges, room.faces);
        m.prime_block_hashes();
        m.spatial_index();
        state.ResumeTiming();
        edit(m);
        state.PauseTiming();
        m = Mesh();
        state.ResumeTiming();
    }
}

}  // namespace zelkor::bench
