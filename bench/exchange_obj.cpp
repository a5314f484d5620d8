// OBJ import and export of a 1000 x 1000 quad grid (1,002,001 shared vertices, spacing 0.25),
// with and without "vt" lines: the import reads, welds and links; the export writes the OBJ
// (and its library) through the safe writer, beside the same bytes, already prepared,
// written through that writer. Files live in a fresh scratch folder.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/grid_fixture.h"
#include "bench/scratch_folder.h"
#include "core/foundation/parallel.h"
#include "core/document/material.h"
#include "exchange/obj_export.h"
#include "exchange/obj_import.h"
#include "platform/files.h"

namespace zelkor {
namespace {

// The grid, linked, with a corner UV per vertex position when asked.
const Mesh& grid(bool uvs) {
    static const Mesh plain = [] {
        Mesh m = bench::island_quad_grid_or_middle(1000, 1000, 100);
        m.scale_uniform_about({0, 0, 0}, 0.25f);
        m.link_shared_edges();
        return m;
    }();
    static const Mesh textured = [] {
        Mesh m = plain;
        std::vector<Uv> uv(4);
        for (std::uint32_t f = 0; f < m.faces().size(); ++f) {
            const std::vector<std::uint32_t> ring = m.face_vertices(f);
            for (int k = 0; k < 4; ++k) {
                const Vec3 p = m.vertices()[ring[k]].position();
                uv[k] = {p.x / 250.0f, p.y / 250.0f};
            }
            m.set_face_uvs(f, uv);
        }
        return m;
    }();
    return uvs ? textured : plain;
}

std::string grid_file(bool uvs) {
    const std::string path = (bench::scratch_folder() / (uvs ? "grid_vt.obj" : "grid.obj")).string();
    if (!std::filesystem::exists(path)) io::export_obj(path, grid(uvs), nullptr);
    return path;
}

// Arg: 0 without vt, 1 with vt.
void BM_ImportObjGrid(benchmark::State& state) {
    const std::string path = grid_file(state.range(0) != 0);
    std::uint64_t faces = 0;
    // Second arg 1: one thread, as the peers run.
    std::optional<ParallelThreadLimit> one_thread;
    if (state.range(1) == 1) one_thread.emplace(1);
    for (auto _ : state) {
        Mesh m;
        benchmark::DoNotOptimize(import_obj(path, m));
        faces = m.count_alive_faces();
        state.PauseTiming();
        m = Mesh{};
        state.ResumeTiming();
    }
    state.counters["faces"] = static_cast<double>(faces);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_ImportObjGrid)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg: 0 without vt, 1 with vt; with the default material library.
void BM_ExportObjGrid(benchmark::State& state) {
    const Mesh& m = grid(state.range(0) != 0);
    const MaterialLibrary lib = default_material_library();
    const std::string path = (bench::scratch_folder() / "out.obj").string();
    for (auto _ : state) benchmark::DoNotOptimize(io::export_obj(path, m, &lib));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_ExportObjGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The export's floor: the bytes of the same OBJ, already prepared, through the same safe
// writer. Arg: 0 without vt, 1 with vt.
void BM_WriteObjBytesThroughTheSafeWriter(benchmark::State& state) {
    std::string bytes;
    platform::read_file(grid_file(state.range(0) != 0), bytes, std::size_t(1) << 31);
    const std::string path = (bench::scratch_folder() / "copy.obj").string();
    for (auto _ : state) {
        if (!platform::write_file_atomic(path, bytes)) state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_WriteObjBytesThroughTheSafeWriter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One big face of N corners, one "f" line; its import goes through the triangulator.
// Shape 0: a noisy twelve-pointed star; 1: a circle; 2: a comb of N / 4 teeth; 3: a circle
// that is a little out of its plane; 4: a two-turn spiral strip.
std::string big_face_file(int corners, int shape) {
    const std::string path = (bench::scratch_folder() / ("face_" + std::to_string(shape) + "_" +
                                                         std::to_string(corners) + ".obj"))
                                 .string();
    if (std::filesystem::exists(path)) return path;
    std::string text;
    text.reserve(static_cast<std::size_t>(corners) * 40);
    std::uint32_t seed = 12345;
    char line[96];
    auto put = [&](double x, double y, double z) {
        std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", x, y, z);
        text += line;
    };
    const double two_pi = 6.283185307179586;
    for (int k = 0; k < corners; ++k) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = (seed >> 8) / 16777216.0;
        const double th = two_pi * k / corners;
        if (shape == 0) {
            const double r = (0.6 + 0.4 * std::cos(12.0 * th)) * (1.0 + 0.02 * noise);
            put(100.0 * r * std::cos(th), 100.0 * r * std::sin(th), 0.0);
        } else if (shape == 1) {
            put(100.0 * std::cos(th), 100.0 * std::sin(th), 0.0);
        } else if (shape == 3) {
            put(100.0 * std::cos(th), 100.0 * std::sin(th), 0.01 * noise);
        } else if (shape == 2) {
            // Teeth along x on the way out, a straight back along the bottom.
            const int half = corners - 2;
            if (k < half) {
                const int tooth = k / 2;
                const double x = tooth + ((k % 2 == 0) ? 0.0 : 0.5);
                put(x, (k % 4 < 2) ? 0.0 : 10.0, 0.0);
            } else {
                put(k == half ? half / 2 : 0.0, -1.0, 0.0);
            }
        } else if (shape == 5) {
            put(100.0 * std::sin(th), 50.0 * std::sin(2.0 * th), 0.0);
        } else if (shape == 6) {
            put(100.0 * noise, 100.0 * ((seed >> 3) % 65536) / 65536.0, 0.0);
        } else {
            // A spiral strip: out along one arm, back along a parallel one.
            const int half = corners / 2;
            const int i = k < half ? k : corners - 1 - k;
            const double a = 2.0 * two_pi * i / half;
            const double r = 10.0 + 10.0 * a + (k < half ? 0.0 : 3.0);
            put(r * std::cos(a), r * std::sin(a), 0.0);
        }
    }
    text += "f";
    for (int k = 1; k <= corners; ++k) text += " " + std::to_string(k);
    text += "\n";
    platform::write_file_atomic(path, text);
    return path;
}

void BM_ImportObjBigFace(benchmark::State& state) {
    const std::string path = big_face_file(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::uint64_t faces = 0;
    for (auto _ : state) {
        Mesh m;
        benchmark::DoNotOptimize(import_obj(path, m));
        faces = m.count_alive_faces();
    }
    state.counters["faces"] = static_cast<double>(faces);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ImportObjBigFace)
    ->ArgsProduct({{12500, 25000, 50000, 100000, 200000}, {0, 1, 2, 3, 4, 5, 6}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oNLogN);

}  // namespace
}  // namespace zelkor
