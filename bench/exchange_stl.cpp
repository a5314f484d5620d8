// STL at scale: export of a grid of one million quads (two million triangles) and import of
// that file, welded and linked; the binary reader alone for comparison; an ASCII STL of the
// grid's first half million triangles (about 60 MB of text), imported and read alone. The
// export's floor: the same number of bytes, prepared beforehand, written through the same
// safe writer (its flush to disk included), so that the export's own cost shows as the ratio
// of the two.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/grid_fixture.h"
#include "bench/scratch_folder.h"
#include "bench/support/import_rounds.h"
#include "core/edit/weld_search.h"
#include "core/foundation/parallel.h"
#include "core/persist/number_text.h"
#include "exchange/import_finish.h"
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
    bench::time_import_rounds(state, static_cast<std::int64_t>(std::filesystem::file_size(path)),
                              [&](Mesh& m) {
                                  return state.range(0) == 1 ? import_stl_binary(path, m)
                                                             : import_stl(path, m);
                              });
    std::filesystem::remove(path);
}
BENCHMARK(BM_ImportStlTwoMillionTriangles)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The first COUNT triangles of the grid's binary STL as ASCII STL text, every coordinate in
// its shortest round-trip form, indented as writers indent it.
std::string ascii_stl_text(std::uint64_t count) {
    const std::string path = scratch_file("zelkor_bench_ascii_source.stl");
    std::string binary;
    if (!io::export_stl(path, bench::million_linked_quads()) || !read_file_bytes(path, binary)) {
        return {};
    }
    std::filesystem::remove(path);
    std::string text = "solid grid\n";
    NumberWriter w{&text};
    for (std::uint64_t k = 0; k < count && 84 + 50 * (k + 1) <= binary.size(); ++k) {
        const char* rec = binary.data() + 84 + 50 * k;
        const auto put = [&](const char* at) {
            for (int c = 0; c < 3; ++c) {
                float v;
                std::memcpy(&v, at + 4 * c, 4);
                text += ' ';
                w.write_real(v);
            }
            text += '\n';
        };
        text += "  facet normal";
        put(rec);
        text += "    outer loop\n";
        for (int c = 0; c < 3; ++c) {
            text += "      vertex";
            put(rec + 12 + 12 * c);
        }
        text += "    endloop\n  endfacet\n";
    }
    return text + "endsolid grid\n";
}

// Arg 0: import_stl (read, weld, link); 1: the ASCII reader alone. Second arg 1: one thread.
void BM_ImportAsciiStlHalfMillionTriangles(benchmark::State& state) {
    const std::string path = scratch_file("zelkor_bench_import_ascii.stl");
    const std::string text = ascii_stl_text(500000);
    if (text.empty() || !platform::write_file_atomic(path, text)) {
        state.SkipWithError("fixture failed");
        return;
    }
    std::optional<ParallelThreadLimit> one_thread;
    if (state.range(1) == 1) one_thread.emplace(1);
    bench::time_import_rounds(state, static_cast<std::int64_t>(text.size()), [&](Mesh& m) {
        return state.range(0) == 1 ? import_stl_ascii(path, m) : import_stl(path, m);
    });
    std::filesystem::remove(path);
}
BENCHMARK(BM_ImportAsciiStlHalfMillionTriangles)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace zelkor
