// DWG import at scale: a drawing of a million LINEs and 100k closed bulged LWPOLYLINEs, made by
// the tests' DWG encoder as an R2000 file (sections laid out directly) and as a 2018 file
// (paged, LZ77-compressed container), imported from memory: container, object map, both
// passes and the drawing build. The test command's single run uses 10,000 LINEs and 1,000
// LWPOLYLINEs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../tests/exchange/dwg_fixtures.h"
#include "bench/support/once.h"
#include "core/mesh/mesh.h"
#include "exchange/dwg_import.h"

namespace zelkor {
namespace {

using namespace dwg_test;

const int kLines = bench::scene_size(1000000, 10000);
const int kPolylines = kLines / 10;

std::string big_drawing(int release) {
    std::vector<ObjectSpec> objects;
    objects.reserve(kLines + kPolylines + 1);
    objects.push_back(block_header(release, 0x10, u"*Model_Space"));
    std::uint64_t h = 0x100;
    for (int i = 0; i < kLines; ++i) {
        const double x = i % 1000;
        const double y = i / 1000;
        objects.push_back(line(release, h++, {x, y, 0}, {x + 0.5, y + 0.25, 0}));
    }
    LwOptions o;
    o.closed = true;
    o.bulges = {0.5, 0, 0, 0};
    for (int i = 0; i < kPolylines; ++i) {
        const double x = 2000 + (i % 300) * 3.0;
        const double y = (i / 300) * 3.0;
        objects.push_back(lwpolyline(release, h++, {{x, y, 0}, {x + 2, y, 0}, {x + 2, y + 2, 0}, {x, y + 2, 0}}, o));
    }
    const DrawingParts parts = make_parts(release, objects, 6);
    return release <= 2000 ? write_flat_file(parts) : write_2004_file(parts, {}, 0x7400);
}

void import_bench(benchmark::State& state, int release) {
    static std::string files[2];
    std::string& file = files[release <= 2000 ? 0 : 1];
    if (file.empty()) file = big_drawing(release);
    for (auto _ : state) {
        Mesh mesh;
        DwgImportReport report;
        const bool ok = import_dwg_bytes(file, mesh, nullptr, &report);
        if (!ok || report.entities != static_cast<std::size_t>(kLines + kPolylines)) state.SkipWithError("import failed");
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["bytes"] = static_cast<double>(file.size());
}

void BM_DwgImportR2000(benchmark::State& state) { import_bench(state, 2000); }
void BM_DwgImportR2018(benchmark::State& state) { import_bench(state, 2018); }

BENCHMARK(BM_DwgImportR2000)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2))->MeasureProcessCPUTime();
BENCHMARK(BM_DwgImportR2018)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2))->MeasureProcessCPUTime();

}  // namespace
}  // namespace zelkor
