// PLY at scale: export of a grid of one million triangles (shared corners) and of the linked
// 1000 x 1000 quad grid, each with the memory it takes beyond what was resident before it
// (peak_mib), and import of the triangles' file, welded and linked.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/grid_fixture.h"
#include "bench/scratch_folder.h"
#include "bench/support/import_rounds.h"
#include "bench/support/once.h"
#include "bench/support/peak_memory.h"
#include "core/foundation/parallel.h"
#include "exchange/ply.h"

namespace zelkor {
namespace {

// 500 x 1000 quads, each cut into two triangles over shared corners: 1M triangles.
const Mesh& million_triangles() {
    static const Mesh grid = [] {
        // (A hundredth of them in the single checking run.)
        const std::uint32_t cols = bench::scene_size(500u, 50u), rows = bench::scene_size(1000u, 100u);
        Mesh m;
        for (std::uint32_t r = 0; r <= rows; ++r) {
            for (std::uint32_t c = 0; c <= cols; ++c) m.add_vertex({c * 0.37f, r * 0.29f, (c % 7) * 0.01f});
        }
        std::vector<std::uint32_t> ids, offsets{0}, faces;
        for (std::uint32_t r = 0; r < rows; ++r) {
            for (std::uint32_t c = 0; c < cols; ++c) {
                const std::uint32_t a = r * (cols + 1) + c;
                ids.insert(ids.end(), {a, a + 1, a + cols + 2, a, a + cols + 2, a + cols + 1});
                offsets.push_back(std::uint32_t(ids.size() - 3));
                offsets.push_back(std::uint32_t(ids.size()));
            }
        }
        m.add_faces_from_rings(ids, offsets, faces);
        m.link_shared_edges();
        return m;
    }();
    return grid;
}

// Exports M over and over; peak_mib is the most the resident set grew over an export (the
// file's text and the writer's working lists), averaged over the rounds.
void export_rounds(benchmark::State& state, const Mesh& m) {
    const std::string path = (bench::scratch_folder() / "zelkor_bench_export.ply").string();
    double growth = 0;
    bool failed = false;
    for (auto _ : state) {
        state.PauseTiming();
        bench::reset_peak_memory();
        const double before = bench::peak_memory_mib();
        state.ResumeTiming();
        if (!io::export_ply(path, m)) {
            state.SkipWithError("export failed");
            failed = true;
            break;
        }
        state.PauseTiming();
        growth += bench::peak_memory_mib() - before;
        state.ResumeTiming();
    }
    if (failed) return;
    state.counters["peak_mib"] = growth / double(state.iterations());
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}

void BM_ExportPlyMillionTriangles(benchmark::State& state) {
    export_rounds(state, million_triangles());
}
BENCHMARK(BM_ExportPlyMillionTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportPlyMillionQuads(benchmark::State& state) {
    export_rounds(state, bench::million_linked_quads());
}
BENCHMARK(BM_ExportPlyMillionQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg 1: one thread, as the peers run.
void BM_ImportPlyMillionTriangles(benchmark::State& state) {
    const std::string path = (bench::scratch_folder() / "zelkor_bench_import.ply").string();
    if (!io::export_ply(path, million_triangles())) state.SkipWithError("fixture failed");
    std::optional<ParallelThreadLimit> one_thread;
    if (state.range(0) == 1) one_thread.emplace(1);
    bench::time_import_rounds(state, static_cast<std::int64_t>(std::filesystem::file_size(path)),
                              [&](Mesh& m) { return import_ply(path, m); });
    std::filesystem::remove(path);
}
BENCHMARK(BM_ImportPlyMillionTriangles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zelkor
