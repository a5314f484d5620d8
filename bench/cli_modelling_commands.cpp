// The modelling commands on a million-face model, in process (CPU time, on a
// machine shared with other builds): a 1000 x 1000 grid of linked quads. Each
// command loads the file, runs its pass and saves; the baseline is the plain
// load plus the save, which is what a command that never scans the whole mesh
// per listed id should stay close to. The weld model repeats every row of
// vertices, so the weld merges a million of them.
#include <benchmark/benchmark.h>

#include <iostream>
#include <numeric>
#include <sstream>

#include "bench/grid_fixture.h"
#include "bench/scratch_folder.h"
#include "bench/support/once.h"
#include "cli/commands/model_files.h"
#include "cli/commands/modelling_handlers.h"
#include "cli/model_io.h"
#include "core/persist/native_file.h"

namespace zelkor {
namespace {

const std::uint32_t kSide = bench::scene_size(1000u, 100u);

std::filesystem::path saved(const char* name, const Mesh& mesh) {
    Document doc;
    doc.model_mesh() = mesh;
    const std::filesystem::path file = bench::scratch_folder() / name;
    if (!save_native_model(file.string(), doc, default_material_library(), &mesh)) std::abort();
    return file;
}

const std::filesystem::path& grid_model() {
    static const std::filesystem::path path = [] {
        Mesh mesh = bench::island_quad_grid(kSide, kSide);
        mesh.link_shared_edges();
        return saved("grid.zelk", mesh);
    }();
    return path;
}

// Every row of quads on vertices of its own: a million coincident pairs.
const std::filesystem::path& split_rows_model() {
    static const std::filesystem::path path = [] {
        Mesh m;
        std::vector<std::uint32_t> ids, offsets{0}, faces;
        for (std::uint32_t r = 0; r < kSide; ++r) {
            const std::uint32_t base = static_cast<std::uint32_t>(m.vertices().size());
            for (std::uint32_t k = 0; k < 2; ++k) {
                for (std::uint32_t c = 0; c <= kSide; ++c) m.add_vertex({float(c), float(r + k), 0});
            }
            for (std::uint32_t c = 0; c < kSide; ++c) {
                ids.insert(ids.end(), {base + c, base + c + 1, base + kSide + 2 + c,
                                       base + kSide + 1 + c});
                offsets.push_back(static_cast<std::uint32_t>(ids.size()));
            }
        }
        m.add_faces_from_rings(ids, offsets, faces);
        m.link_shared_edges();
        return saved("rows.zelk", m);
    }();
    return path;
}

std::vector<std::uint32_t> first_faces(std::uint32_t n) {
    std::vector<std::uint32_t> ids(n);
    std::iota(ids.begin(), ids.end(), 0u);
    return ids;
}

// Runs one command per iteration with standard output going nowhere.
template <typename Run>
void quietly(benchmark::State& state, const std::filesystem::path& in, Run run) {
    const std::filesystem::path out = bench::scratch_folder() / "out.zelk";
    std::ostringstream sink;
    for (auto _ : state) {
        sink.str("");
        std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
        const int code = run(in, out);
        std::cout.rdbuf(old);
        if (code != 0) state.SkipWithError("command failed");
    }
    state.SetLabel(sink.str().substr(0, sink.str().find(", saved")));
}

void BM_LoadAndSave(benchmark::State& state) {
    quietly(state, grid_model(), [](const auto& in, const auto& out) {
        Document doc;
        MaterialLibrary materials;
        Mesh mesh;
        if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
        return save_model(out, doc, materials, mesh) ? 0 : 1;
    });
}
void BM_WeldVertices(benchmark::State& state) {
    quietly(state, split_rows_model(),
            [](const auto& in, const auto& out) { return cmd_weld_vertices(in, out, 1e-4f); });
}
void BM_MeshRepair(benchmark::State& state) {
    quietly(state, split_rows_model(),
            [](const auto& in, const auto& out) { return cmd_mesh_repair(in, out, 1e-4f); });
}
void BM_MeshFillHoles(benchmark::State& state) {
    quietly(state, grid_model(),
            [](const auto& in, const auto& out) { return cmd_mesh_fill_holes(in, out); });
}
void BM_MeshTriangulateAll(benchmark::State& state) {
    quietly(state, grid_model(), [](const auto& in, const auto& out) {
        return cmd_mesh_triangulate(in, out, true, 0);
    });
}
void BM_FacesTranslateAll(benchmark::State& state) {
    const std::vector<std::uint32_t> all = first_faces(kSide * kSide);
    quietly(state, grid_model(), [&](const auto& in, const auto& out) {
        return cmd_faces_translate(in, out, all, Vec3{0, 0, 1});
    });
}
void BM_FacesEraseHalf(benchmark::State& state) {
    const std::vector<std::uint32_t> half = first_faces(kSide * kSide / 2);
    quietly(state, grid_model(),
            [&](const auto& in, const auto& out) { return cmd_faces_erase(in, out, half); });
}

#define ZELKOR_ONE_RUN(bm) \
    BENCHMARK(bm)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2))->MeasureProcessCPUTime()
ZELKOR_ONE_RUN(BM_LoadAndSave);
ZELKOR_ONE_RUN(BM_WeldVertices);
ZELKOR_ONE_RUN(BM_MeshRepair);
ZELKOR_ONE_RUN(BM_MeshFillHoles);
ZELKOR_ONE_RUN(BM_MeshTriangulateAll);
ZELKOR_ONE_RUN(BM_FacesTranslateAll);
ZELKOR_ONE_RUN(BM_FacesEraseHalf);

}  // namespace
}  // namespace zelkor
