// SKP import at scale: a model of one million top-level faces (a 1000 x 1000 grid of shared
// corners), and one of 10,000 definitions each placed 100 times (through 100 holders placed
// 100 times each). Reported: import time, the share of it spent reading and inflating the
// model data (read_seconds), the time Debian's unzip takes to inflate the same entry, the
// import's own peak memory (the resident set's high mark from just before the import, after
// the fixture's and earlier iterations' memory went back to the system) beside the records of
// the model it made. Also the decomposition of a 10,000-corner face with 100 holes beside
// faces a quarter and four times that size, to show its growth.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/scratch_folder.h"
#include "bench/support/once.h"
#include "bench/support/peak_memory.h"
#include "core/mesh/record_blocks.h"
#include "exchange/skp_import.h"
#include "exchange/skp_triangulate.h"
#include "tests/support/skp_writer.h"

namespace zelkor {
namespace {

namespace skp = test::skp;

// The bytes of the element records a model holds: what the import must at least keep.
template <class T>
double array_mb(const StampedArray<T>& a) {
    return double(a.size()) * double(sizeof(T)) / 1048576.0;
}
double model_mb(const Mesh& m) {
    return array_mb(m.vertices()) + array_mb(m.half_edges()) + array_mb(m.edges()) +
           array_mb(m.faces()) + array_mb(m.corner_uvs());
}

const std::string& grid_file() {
    static const std::string path = [] {
        const std::string p = (bench::scratch_folder() / "grid.skp").string();
        const int n = bench::scene_size(1000, 100);
        skp::Bytes vertices, edges, faces;
        const auto vid = [n](int r, int c) { return std::uint64_t(10 + r * (n + 1) + c); };
        std::uint64_t next = 10 + std::uint64_t(n + 1) * (n + 1);
        for (int r = 0; r <= n; ++r) {
            for (int c = 0; c <= n; ++c) {
                vertices += skp::rec(2500, skp::id_record(vid(r, c)) +
                                               skp::rec(2501, skp::dbl({c * 1.0, r * 1.0, 0})));
            }
        }
        // Horizontal edges then vertical ones, then the faces naming them.
        const std::uint64_t h0 = next;
        const auto hid = [&](int r, int c) { return h0 + std::uint64_t(r) * n + c; };
        next += std::uint64_t(n + 1) * n;
        const std::uint64_t v0 = next;
        const auto vert = [&](int r, int c) { return v0 + std::uint64_t(r) * (n + 1) + c; };
        next += std::uint64_t(n) * (n + 1);
        const auto edge = [](std::uint64_t id, std::uint64_t a, std::uint64_t b) {
            return skp::rec(3000, skp::entity_header(id) + skp::rec(3001, skp::ref(a)) +
                                      skp::rec(3002, skp::ref(b)));
        };
        for (int r = 0; r <= n; ++r)
            for (int c = 0; c < n; ++c) edges += edge(hid(r, c), vid(r, c), vid(r, c + 1));
        for (int r = 0; r < n; ++r)
            for (int c = 0; c <= n; ++c) edges += edge(vert(r, c), vid(r, c), vid(r + 1, c));
        const auto use = [](std::uint64_t e, bool reversed) {
            return skp::rec(4000, skp::rec(4001, skp::ref(e)) + skp::rec(4002, skp::flag(reversed)));
        };
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) {
                const skp::Bytes loop = use(hid(r, c), false) + use(vert(r, c + 1), false) +
                                        use(hid(r + 1, c), true) + use(vert(r, c), true);
                faces += skp::rec(3500, skp::entity_header(next++) +
                                            skp::rec(3502, skp::rec(4500, skp::rec(4501, loop))));
            }
        }
        const skp::Bytes top = skp::rec(5000, skp::entity_header(1) + skp::rec(5001, vertices) +
                                                  skp::rec(5002, edges) + skp::rec(5003, faces));
        if (!skp::write_skp(p, skp::model_data(top))) std::abort();
        return p;
    }();
    return path;
}

const std::string& placements_file() {
    static const std::string path = [] {
        const std::string p = (bench::scratch_folder() / "placed.skp").string();
        // HOLDERS holders of HOLDERS placements each, of HOLDERS x HOLDERS definitions.
        const std::uint64_t holders = bench::scene_size<std::uint64_t>(100, 10);
        skp::Bytes defs;
        for (std::uint64_t i = 0; i < holders * holders; ++i) {
            skp::Entities e(1000000 + i * 100);
            skp::square(e, 1 + double(i % 5));
            defs += skp::definition({e.record(100000 + i), "D" + std::to_string(i), {}, 0});
        }
        for (std::uint64_t h = 0; h < holders; ++h) {
            skp::Entities e(50000000 + h * 1000);
            for (std::uint64_t k = 0; k < holders; ++k) {
                e.instance({100000 + h * holders + k, "", {1, 0, 0, 0, 1, 0, 0, 0, 1, double(k), 0, 0, 1},
                            {}, 0});
            }
            defs += skp::definition({e.record(200000 + h), "H" + std::to_string(h), {}, 0});
        }
        skp::Entities top(90000000);
        for (std::uint64_t h = 0; h < holders; ++h) {
            for (std::uint64_t k = 0; k < holders; ++k) {
                top.instance({200000 + h, "", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, double(k), double(h), 1},
                              {}, 0});
            }
        }
        if (!skp::write_skp(p, skp::model_data(top.record(1), skp::definitions_section(defs)))) {
            std::abort();
        }
        return p;
    }();
    return path;
}

void import_file(benchmark::State& state, const std::string& path) {
    double read = 0;
    double peak = 0;
    double model = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::reset_peak_memory();
        const double before = bench::peak_memory_mib();
        state.ResumeTiming();
        Document doc;
        MaterialLibrary library;
        Mesh mesh;
        io::SkpImportReport report;
        if (!io::import_skp(path, doc, library, mesh, &report)) {
            state.SkipWithError("import failed");
            break;
        }
        read = report.read_seconds;
        state.counters["faces"] = double(report.faces);
        state.counters["placements"] = double(report.placements);
        state.PauseTiming();
        peak = std::max(peak, bench::peak_memory_mib() - before);
        model = model_mb(mesh);
        state.ResumeTiming();
    }
    // Debian's unzip inflating the same entry, for comparison with read_seconds.
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(("unzip -p '" + path + "' model.dat > /dev/null").c_str());
    const double unzip = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["read_s"] = read;
    state.counters["unzip_s"] = rc == 0 ? unzip : -1;
    state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1048576.0;
    state.counters["peak_MB"] = peak;
    state.counters["model_MB"] = model;
}

void BM_ImportSkpMillionFaces(benchmark::State& state) {
    import_file(state, grid_file());
}
BENCHMARK(BM_ImportSkpMillionFaces)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(zelkor::bench::rounds(3));

void BM_ImportSkpTenThousandDefinitionsPlaced100Times(benchmark::State& state) {
    import_file(state, placements_file());
}
BENCHMARK(BM_ImportSkpTenThousandDefinitionsPlaced100Times)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(zelkor::bench::rounds(3));

// A wavy outer ring of N corners around a row of HOLES small square holes.
void BM_TriangulateFaceWithHoles(benchmark::State& state) {
    const auto corners = static_cast<std::uint32_t>(state.range(0));
    const auto holes = static_cast<std::uint32_t>(state.range(1));
    std::vector<SkpPoint2> pts;
    std::vector<std::vector<std::uint32_t>> rings(1);
    const double pi = std::acos(-1.0);
    for (std::uint32_t i = 0; i < corners; ++i) {
        const double a = 2 * pi * i / corners;
        const double r = 1000 + 20 * std::sin(a * 97);
        rings[0].push_back(static_cast<std::uint32_t>(pts.size()));
        pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    const auto side = static_cast<std::uint32_t>(std::ceil(std::sqrt(double(holes))));
    for (std::uint32_t h = 0; h < holes; ++h) {
        const double x = -600 + 1200.0 * (h % side) / side, y = -600 + 1200.0 * (h / side) / side;
        const auto b = static_cast<std::uint32_t>(pts.size());
        pts.insert(pts.end(), {{x, y}, {x + 5, y}, {x + 5, y + 5}, {x, y + 5}});
        rings.push_back({b, b + 1, b + 2, b + 3});
    }
    std::vector<std::vector<std::uint32_t>> out;
    for (auto _ : state) {
        std::uint64_t fallback = 0;
        if (!triangulate_face_with_holes(pts, rings, out, &fallback)) state.SkipWithError("failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["pieces"] = double(out.size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TriangulateFaceWithHoles)
    ->Args({2500, 25})
    ->Args({10000, 100})
    ->Args({40000, 400})
    ->Args({10000, 0})
    ->Args({20000, 0})
    ->Args({40000, 0})
    ->Args({80000, 0})
    ->Args({160000, 0})
    ->Args({320000, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelkor
