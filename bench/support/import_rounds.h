// The timed rounds of an import benchmark: each round imports into a fresh mesh, and the mesh
// is freed outside the clock (the peers free outside theirs); the faces of the last import and
// the bytes read are reported.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/mesh/mesh.h"

namespace zelkor::bench {

// Runs IMPORT(mesh) once a round; a false result ends the benchmark with an error. BYTES is
// what one import reads.
template <class Import>
void time_import_rounds(benchmark::State& state, std::int64_t bytes, Import&& import) {
    std::uint64_t faces = 0;
    for (auto _ : state) {
        Mesh m;
        if (!import(m)) {
            state.SkipWithError("import failed");
            break;
        }
        faces = m.count_alive_faces();
        state.PauseTiming();
        m = Mesh{};
        state.ResumeTiming();
    }
    state.counters["faces"] = static_cast<double>(faces);
    state.SetBytesProcessed(state.iterations() * bytes);
}

}  // namespace zelkor::bench
