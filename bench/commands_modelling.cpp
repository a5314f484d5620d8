// The modelling edits at size: a paste of n points into an n-vertex mesh, serial against
// parallel (half the points weld, half are new), and of 3,000 points into a model that keeps
// its spatial index; thicken of a connected quad grid; rounding the vertical edges of separate
// boxes; shape bend of a grid's vertices along a curve; and a vertex move. Each should grow
// near linearly; every iteration starts from a fresh copy (copied untimed).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/commands/modelling_commands.h"
#include "core/commands/paste_faces.h"
#include "core/commands/thicken_commands.h"
#include "core/commands/vertex_transform_commands.h"
#include "core/edit/shape_bend.h"
#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"
#include "grid_fixture.h"
#include "bench/support/open_copy.h"

namespace zelkor {
namespace {

// An n-vertex point mesh and a clipboard of `points` points (n when 0) as triangles: even
// points sit 1e-6 from a vertex, odd ones one unit above the grid.
std::shared_ptr<const FaceClipboard> paste_fixture(std::uint64_t n, Mesh& mesh,
                                                   std::uint64_t points = 0) {
    if (points == 0) points = n;
    const std::uint64_t side = static_cast<std::uint64_t>(std::sqrt(double(n))) + 1;
    mesh.reserve_more(n, 0, 0, 0);
    for (std::uint64_t i = 0; i < n; ++i) {
        mesh.add_vertex({float(i % side) * 0.01f, float(i / side) * 0.01f, 0});
    }
    auto board = std::make_shared<FaceClipboard>();
    board->points.reserve(points);
    for (std::uint64_t i = 0; i < points; ++i) {
        const std::uint64_t k = (i * 7919) % n;
        const float x = float(k % side) * 0.01f;
        const float y = float(k / side) * 0.01f;
        board->points.push_back(i % 2 == 0 ? Vec3{x + 1e-6f, y, 0} : Vec3{x, y, 1});
    }
    for (std::uint32_t i = 0; i + 2 < points; i += 3)
        board->faces.push_back({{i, i + 1, i + 2}, 0, 0, 1});
    return board;
}

// 3,000 points (1,000 triangles) pasted into a model of 10,000 to 1,000,000 vertices that
// keeps its spatial index, each run on a copy prepared as an open model. The time should stay
// flat: it follows the points, not the model.
void BM_PasteIntoKeptModel(benchmark::State& state) {
    const auto n = static_cast<std::uint64_t>(state.range(0));
    Mesh base;
    const auto board = paste_fixture(n, base, 3000);
    base.spatial_index();
    std::uint64_t faces = 0;
    bench::edit_open_copies(state, base, {3000, 6000, 3000, 1000}, [&](Mesh& mesh) {
        PasteFacesCommand c(&mesh, board, {0, 0, 0});
        c.redo();
        faces = c.new_faces.size();
    });
    if (faces != 1000) state.SkipWithError("not every triangle was pasted");
    state.counters["faces"] = static_cast<double>(faces);
}

void BM_Paste(benchmark::State& state) {
    const auto n = static_cast<std::uint64_t>(state.range(0));
    const bool serial = state.range(1) == 1;
    Mesh base;
    const auto board = paste_fixture(n, base);
    std::unique_ptr<ParallelThreadLimit> limit;
    if (serial) limit = std::make_unique<ParallelThreadLimit>(1);
    std::uint64_t faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh = base;
        state.ResumeTiming();
        PasteFacesCommand c(&mesh, board, {0, 0, 0});
        c.redo();
        faces = c.new_faces.size();
    }
    state.counters["faces"] = static_cast<double>(faces);
}

void BM_ThickenGrid(benchmark::State& state) {
    const auto side = static_cast<std::uint32_t>(state.range(0));
    Mesh base = bench::island_quad_grid(side, side);
    base.link_shared_edges();
    const std::vector<std::uint32_t> faces = base.alive_faces();
    ThickenOptions options;
    options.distance = 0.1f;
    std::uint64_t built = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh = base;
        state.ResumeTiming();
        built = thicken_faces(mesh, faces, options).faces.size();
    }
    state.counters["faces"] = static_cast<double>(faces.size());
    state.counters["built"] = static_cast<double>(built);
}

void BM_RoundBoxEdges(benchmark::State& state) {
    const auto boxes = static_cast<std::uint32_t>(state.range(0));
    Mesh base;
    std::vector<std::uint32_t> verticals;
    const std::uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                       {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (std::uint32_t b = 0; b < boxes; ++b) {
        const Vec3 at{float(b % 100) * 3.0f, float(b / 100) * 3.0f, 0};
        std::uint32_t v[8];
        for (std::uint32_t i = 0; i < 8; ++i) {
            v[i] = base.add_vertex(
                at + Vec3{(i & 1) ? 2.0f : 0.0f, (i & 2) ? 2.0f : 0.0f, (i & 4) ? 2.0f : 0.0f});
        }
        for (const auto& q : quads) base.add_quad(v[q[0]], v[q[1]], v[q[2]], v[q[3]]);
    }
    base.link_shared_edges();
    for (std::uint32_t e = 0; e < base.edges().size(); ++e) {
        std::uint32_t a = 0, b = 0;
        if (!base.edge_endpoints(e, a, b)) continue;
        if (base.vertices()[a].x == base.vertices()[b].x &&
            base.vertices()[a].y == base.vertices()[b].y)
            verticals.push_back(e);
    }
    BevelStatus status = BevelStatus::kNoEdges;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh = base;
        state.ResumeTiming();
        status = round_edges(mesh, verticals, 0.1f, 8).status;
    }
    if (status != BevelStatus::kOk) state.SkipWithError(bevel_error_text(status));
    state.counters["edges"] = static_cast<double>(verticals.size());
}

void BM_ShapeBendGrid(benchmark::State& state) {
    const auto side = static_cast<std::uint32_t>(state.range(0));
    Mesh base = bench::island_quad_grid(side - 1, side - 1);
    const std::vector<std::uint32_t> faces = base.alive_faces();
    ShapeBendOptions options;
    options.ref_start = {0, 0, 0};
    options.ref_end = {float(side), 0, 0};
    for (int i = 0; i <= 64; ++i) {
        const float a = 1.5f * float(i) / 64.0f;
        options.curve.push_back({float(side) * std::sin(a), 0, float(side) * (1 - std::cos(a))});
    }
    std::uint64_t moved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh = base;
        state.ResumeTiming();
        moved = shape_bend_faces(mesh, faces, options).moved;
    }
    state.counters["moved"] = static_cast<double>(moved);
}

void BM_MoveVertices(benchmark::State& state) {
    const auto side = static_cast<std::uint32_t>(state.range(0));
    Mesh base = bench::island_quad_grid(side - 1, side - 1);
    base.link_shared_edges();
    std::vector<std::uint32_t> ids(base.vertices().size());
    for (std::uint32_t i = 0; i < ids.size(); ++i) ids[i] = i;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh = base;
        state.ResumeTiming();
        MoveVerticesCommand c(&mesh, ids, {0, 0, 1});
        c.redo();
    }
    state.counters["vertices"] = static_cast<double>(ids.size());
}

BENCHMARK(BM_Paste)
    ->Args({2500, 1})
    ->Args({250000, 1})
    ->Args({250000, 0})
    ->Args({1000000, 1})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteIntoKeptModel)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThickenGrid)->Arg(71)->Arg(224)->Arg(447)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundBoxEdges)->Arg(250)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeBendGrid)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveVertices)->Arg(158)->Arg(317)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelkor
