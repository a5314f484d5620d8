// STL at scale: export of a grid of one million quads (two million triangles) and import of
// that file, welded and linked; the binary reader alone for comparison. The export's floor:
// the same number of bytes, prepared beforehand, written through the same safe writer (its
// flush to disk included), so that the export's own cost shows as the ratio of the two.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>

#include "bench/grid_fixture.h"
#include "bench/scratch_folder.h"
#include "core/edit/weld_search.h"
#include "core/foundation/parallel.h"
#include "exchange/stl.h"
#include "platform/files.h"

namespace zelkor {
namespace {

// In the program's own scratch folder: two runs at once (a test run beside a benchmark run)
// must not write, read and remove one another's files.
std::string scratch_file(const char* name) {
    return (bench::scratch_folder() / name).string();
}

void BM_ExportStlTwoMillionTriangles(benchmark::State& state) {
    const Mesh& m = bench::million_linked_quads();
    const std::string path = scratch_file("zelkor_bench_export.stl");
    for (auto _ : state) {
        if (!io::export_stl(path, m)) state.SkipWithError("export failed");
    }
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    state.SetBytesProcessed(state.iterations() * bytes);
    std::filesystem::remove(path);
}
BENCHMARK(BM_ExportStlTwoMillionTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteStlSizedBytesThroughTheSafeWriter(benchmark::State& state) {
    const std::string path = scratch_file("zelkor_bench_write_floor.stl");
    if (!io::export_stl(path, bench::million_linked_quads())) state.SkipWithError("fixture failed");
    const std::string bytes(std::filesystem::file_size(path), 'z');
    for (auto _ : state) {
        if (!platform::write_file_atomic(path, bytes)) state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteStlSizedBytesThroughTheSafeWriter)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg 0: import_stl (read, weld, link); 1: the binary reader alone; 2 and 3: import_stl with
// the weld held to its serial or its parallel search (0 lets the weld choose). Second arg 1:
// one thread, as the peers run.
void BM_ImportStlTwoMillionTriangles(benchmark::State& state) {
    const std::string path = scratch_file("zelkor_bench_import.stl");
    if (!io::export_stl(path, bench::million_linked_quads())) state.SkipWithError("fixture failed");
    const WeldSearchOverride search(state.range(0) == 2   ? WeldSearch::serial
                                    : state.range(0) == 3 ? WeldSearch::parallel
                                                          : WeldSearch::by_size);
    std::optional<ParallelThreadLimit> one_thread;
    if (state.range(1) == 1) one_thread.emplace(1);
    std::uint64_t faces = 0;
    for (auto _ : state) {
        Mesh m;
        const bool ok = state.range(0) == 1 ? import_stl_binary(path, m) : import_stl(path, m);
        if (!ok) {
            state.SkipWithError("import failed");
            break;
        }
        faces = m.count_alive_faces();
        // Freeing the mesh is not part of the import (the peers free outside their clock).
        state.PauseTiming();
        m = Mesh{};
        state.ResumeTiming();
    }
    state.counters["faces"] = static_cast<double>(faces);
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}
BENCHMARK(BM_ImportStlTwoMillionTriangles)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace zelkor
