// FBX at scale: import of a binary FBX 7.5 file holding one Geometry of one million quads
// (raw arrays) under one Model.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/scratch_folder.h"
#include "bench/support/once.h"
#include "exchange/fbx_import.h"
#include "tests/exchange/fbx_fixtures.h"

namespace zelkor {
namespace {

std::string million_quads_fbx() {
    // (A hundredth of them in the single checking run.)
    const std::int32_t cols = bench::scene_size(1000, 100), rows = bench::scene_size(1000, 100);
    std::vector<double> points;
    for (std::int32_t r = 0; r <= rows; ++r) {
        // Points go in row by row, so row r, column c has index r * (cols + 1) + c, as the indices
        // below assume.
        for (std::int32_t c = 0; c <= cols; ++c) points.insert(points.end(), {c * 1.0, 0.0, r * 1.0});
    }
    std::vector<std::int32_t> indices;
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t c = 0; c < cols; ++c) {
            const std::int32_t a = r * (cols + 1) + c;
            // FBX marks a polygon's last corner by storing the bitwise complement of its index:
            // with 1,000 columns the first quad is 0, 1, 1002, -1002, since ~1001 = -1002.
            indices.insert(indices.end(), {a, a + 1, a + cols + 2, ~(a + cols + 1)});
        }
    }
    using test::BinNode;
    // Each node is a name, its properties and its child nodes. The "OO" connection ties object 10,
    // the Geometry, to object 20, the Model, so its two ids must match the ones given to those
    // nodes.
    const std::vector<BinNode> top{
        {"Objects",
         {},
         {{"Geometry",
           {test::prop_i64(10), test::prop_str("g"), test::prop_str("Mesh")},
           {{"Vertices", {test::prop_doubles(points)}, {}},
            {"PolygonVertexIndex", {test::prop_ints(indices)}, {}}}},
          {"Model", {test::prop_i64(20), test::prop_str("m"), test::prop_str("Mesh")}, {}}}},
        {"Connections", {}, {{"C", {test::prop_str("OO"), test::prop_i64(10), test::prop_i64(20)}, {}}}}};
    return test::binary_fbx(7500, top);
}

void BM_ImportFbxMillionPolygons(benchmark::State& state) {
    const std::string path = (bench::scratch_folder() / "zelkor_bench_import.fbx").string();
    {
        // The enclosing block frees these bytes before the timed loop starts.
        const std::string bytes = million_quads_fbx();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
            state.SkipWithError("fixture failed");
        }
        // Closing flushes the buffered bytes, so it must come before the imports and the size
        // query below.
        if (f != nullptr) std::fclose(f);
    }
    std::uint64_t polygons = 0;
    for (auto _ : state) {
        Mesh m;
        FbxImportReport report;
        if (!import_fbx(path, m, &report)) state.SkipWithError("import failed");
        polygons = report.polygons;
    }
    state.counters["polygons"] = static_cast<double>(polygons);
    // Throughput is counted in bytes of the file, not of the mesh built from it.
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_ImportFbxMillionPolygons)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zelkor
