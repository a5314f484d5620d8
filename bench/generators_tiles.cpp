// Tiles at the cell budget: stack, hopscotch4 (42 tiles a cell), diamonds (18) and irregular
// (a Voronoi cell each), on a square face of 2 triangles and on a band-shaped face of 10,000.
// The tile size is the smallest (in 2 % steps) that the 200,000-cell budget and the
// 4,000,000-tile bound accept (hopscotch4 meets the tile bound first, near 95,000 cells). A tile
// is clipped only against the triangles a grid returns for its box, so the larger face should
// not cost 5,000 times more. Counters: records, and the bytes the records and the new mesh
// elements take (the peak beyond the model).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/mesh/mesh.h"
#include "generators/tile_layout.h"

namespace zelkor {
namespace {

constexpr float kSide = 10.0f;

// A square of 4 points, or a band whose bottom and top edges both zigzag (triangles / 2 + 1
// points each), so that its triangulation is a strip of narrow triangles across the band.
Mesh face_mesh(std::uint32_t triangles) {
    Mesh mesh;
    std::vector<std::uint32_t> ids;
    if (triangles <= 2) {
        for (Vec3 p : {Vec3{0, 0, 0}, Vec3{kSide, 0, 0}, Vec3{kSide, kSide, 0}, Vec3{0, kSide, 0}})
            ids.push_back(mesh.add_vertex(p));
    } else {
        const std::uint32_t per_edge = triangles / 2 + 1;
        const auto x_at = [&](std::uint32_t i) {
            return kSide * static_cast<float>(i) / static_cast<float>(per_edge - 1);
        };
        for (std::uint32_t i = 0; i < per_edge; ++i)
            ids.push_back(mesh.add_vertex({x_at(i), i % 2 == 0 ? 0.0f : 0.3f, 0}));
        for (std::uint32_t i = per_edge; i-- > 0;)
            ids.push_back(mesh.add_vertex({x_at(i), kSide - (i % 2 == 0 ? 0.0f : 0.3f), 0}));
    }
    mesh.add_ngon(ids);
    return mesh;
}

TileSpec spec_for(TilePattern pattern, const Mesh& mesh) {
    TileSpec spec;
    spec.pattern = pattern;
    spec.joint = 0.0f;
    spec.length = 0.005f;
    for (;;) {
        spec.width = pattern == kTileHopscotch4 ? spec.length / 2.0f : spec.length;
        // A refused layout returns before its cells, so the probes are cheap until one passes.
        const TileLayoutResult probe = layout_tiles(mesh, 0, spec);
        const bool over_budget =
            probe.message == "tile is too small for this face (cell budget exceeded)" ||
            probe.message == "the layout would need more than 4000000 tiles";
        if (!over_budget) break;
        spec.length *= 1.02f;
    }
    return spec;
}

void BM_TileFace(benchmark::State& state) {
    const auto pattern = static_cast<TilePattern>(state.range(0));
    const auto triangles = static_cast<std::uint32_t>(state.range(1));
    const Mesh base = face_mesh(triangles);
    const TileSpec spec = spec_for(pattern, base);
    std::uint64_t records = 0;
    double bytes = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh = base;
        state.ResumeTiming();
        TileLayoutResult result;
        const std::vector<std::uint32_t> ids = tile_face(mesh, 0, spec, &result);
        benchmark::DoNotOptimize(ids.data());
        state.PauseTiming();
        records = result.tiles.size();
        bytes = static_cast<double>(records) * sizeof(TileRecord);
        for (const TileRecord& t : result.tiles) bytes += static_cast<double>(t.points.capacity()) * sizeof(Vec3);
        bytes += static_cast<double>(mesh.vertices().size() - base.vertices().size()) * sizeof(Vertex) +
                 static_cast<double>(mesh.half_edges().size() - base.half_edges().size()) * sizeof(HalfEdge) +
                 static_cast<double>(mesh.edges().size() - base.edges().size()) * sizeof(Edge) +
                 static_cast<double>(mesh.faces().size() - base.faces().size()) * sizeof(Face);
        {
            Mesh gone = std::move(mesh);
        }
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(records);
    state.counters["MB"] = bytes / 1e6;
    state.counters["tile_mm"] = spec.length * 1000.0;
}

BENCHMARK(BM_TileFace)
    ->ArgsProduct({{kTileStack, kTileHopscotch4, kTileDiamonds, kTileIrregular}, {2, 10000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace zelkor
