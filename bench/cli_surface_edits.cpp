// The console's soft move, tile-face, edge-grid-divide and mesh-check on a 1,000,000-face model,
// in process (figures are CPU time on a machine shared with other builds): the 1000 x 1000 quad
// grid plus one 10 x 10 m quad beside it. Soft move drags the corners of a block of 100,000
// faces (a tenth of the grid) along the surface; tile-face lays the default tiles on the 100 m2
// quad; edge-grid-divide cuts 1 and 10,000 grid edges into quarters (30,000 welded splits, each
// made in place). Each writes the model; the baseline is the linked load plus the save, which is
// what a handler that adds nothing beyond its local work should cost. mesh-check only reads:
// its baseline is the plain load. The test command's single run uses a 100 x 100 grid (and a
// tenth of it, and the quad beside it, in proportion).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>
#include <sstream>

#include "bench/grid_fixture.h"
#include "bench/scratch_folder.h"
#include "bench/support/once.h"
#include "cli/commands/edge_vertex_handlers.h"
#include "cli/commands/model_files.h"
#include "cli/model_io.h"
#include "core/persist/native_file.h"

namespace zelkor {
namespace {

const std::uint32_t kSide = bench::scene_size(1000u, 100u);
const std::uint32_t kBigFace = kSide * kSide;  // the 10 x 10 m quad

const std::filesystem::path& big_model() {
    static const std::filesystem::path path = [] {
        Document doc;
        Mesh& mesh = doc.model_mesh();
        mesh = bench::island_quad_grid(kSide, kSide);
        const float x = static_cast<float>(kSide) + 100.0f;
        const std::uint32_t a = mesh.add_vertex({x, 0, 0}), b = mesh.add_vertex({x + 10, 0, 0}),
                            c = mesh.add_vertex({x + 10, 10, 0}), d = mesh.add_vertex({x, 10, 0});
        mesh.add_quad(a, b, c, d);
        mesh.link_shared_edges();
        MaterialLibrary materials = default_material_library();
        const std::filesystem::path file = bench::scratch_folder() / "grid.zelk";
        if (!save_native_model(file.string(), doc, materials, &mesh)) std::abort();
        return file;
    }();
    return path;
}

// The faces of a square block of 100,000 quads in the grid's middle.
std::vector<std::uint32_t> tenth_block() {
    std::vector<std::uint32_t> faces;
    const std::uint32_t low = kSide * 342 / 1000, high = kSide * 658 / 1000;
    for (std::uint32_t r = low; r < high; ++r) {
        for (std::uint32_t c = low; c < high; ++c) faces.push_back(r * kSide + c);
    }
    return faces;
}

// Runs a handler with standard output going nowhere.
template <typename Run>
void quietly(benchmark::State& state, Run run) {
    const std::filesystem::path& file = big_model();
    const std::filesystem::path out = bench::scratch_folder() / "out.zelk";
    std::ostringstream sink;
    for (auto _ : state) {
        sink.str("");
        std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
        const int code = run(file, out);
        std::cout.rdbuf(old);
        if (code != 0) state.SkipWithError("command failed");
        benchmark::DoNotOptimize(sink.str().size());
    }
}

void BM_LinkedLoadAndSave(benchmark::State& state) {
    quietly(state, [](const std::filesystem::path& in, const std::filesystem::path& out) {
        Document doc;
        MaterialLibrary materials;
        Mesh mesh;
        if (!load_model_or_default(in, doc, materials, mesh)) return 1;
        return save_model(out, doc, materials, mesh) ? 0 : 1;
    });
}

void BM_PlainLoad(benchmark::State& state) {
    quietly(state, [](const std::filesystem::path& in, const std::filesystem::path&) {
        Document doc;
        MaterialLibrary materials;
        Mesh mesh;
        return load_model_unlinked(in, doc, materials, mesh) ? 0 : 1;
    });
}

void BM_MeshCheck(benchmark::State& state) {
    quietly(state, [](const std::filesystem::path& in, const std::filesystem::path&) {
        return cmd_mesh_check(in, false);
    });
}

void BM_SoftMoveTenthOfTheGrid(benchmark::State& state) {
    const std::vector<std::uint32_t> faces = tenth_block();
    quietly(state, [&](const std::filesystem::path& in, const std::filesystem::path& out) {
        SoftMoveOptions options;
        options.radius = 3.0f;
        return cmd_soft_move(in, out, false, {}, true, faces, Vec3{0, 0, 0.5f}, options);
    });
}

void BM_TileFace100SquareMetres(benchmark::State& state) {
    quietly(state, [](const std::filesystem::path& in, const std::filesystem::path& out) {
        return cmd_tile_face(in, out, true, kBigFace, TileSpec{});
    });
}

// The first 10,000 edges (by id, as the linked load numbers them) that run along x.
const std::vector<std::uint32_t>& x_edges() {
    static const std::vector<std::uint32_t> edges = [] {
        Document doc;
        MaterialLibrary materials;
        Mesh mesh;
        if (!load_model_or_default(big_model(), doc, materials, mesh)) std::abort();
        std::vector<std::uint32_t> out;
        for (std::uint32_t e = 0; e < mesh.edges().size() && out.size() < 10000; ++e) {
            std::uint32_t a = 0, b = 0;
            if (!mesh.edge_endpoints(e, a, b)) continue;
            if (mesh.vertices()[a].y == mesh.vertices()[b].y) out.push_back(e);
        }
        return out;
    }();
    return edges;
}

void BM_EdgeGridDivide(benchmark::State& state) {
    const std::vector<std::uint32_t>& all = x_edges();
    const std::vector<std::uint32_t> edges(
        all.begin(), all.begin() + std::min<std::ptrdiff_t>(state.range(0), all.size()));
    quietly(state, [&](const std::filesystem::path& in, const std::filesystem::path& out) {
        return cmd_edge_grid_divide(in, out, edges, 0.25f, 256);
    });
    state.counters["splits"] = 3.0 * static_cast<double>(edges.size());
}

BENCHMARK(BM_LinkedLoadAndSave)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));
BENCHMARK(BM_PlainLoad)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));
BENCHMARK(BM_MeshCheck)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));
BENCHMARK(BM_SoftMoveTenthOfTheGrid)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));
BENCHMARK(BM_TileFace100SquareMetres)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));
BENCHMARK(BM_EdgeGridDivide)->Arg(1)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace zelkor
