// The quad-face tools on a 1000 x 1000 grid of native quads (a million faces): Select Loop
// and Select Ring through one edge, Grow and Shrink Selection of a 100 x 100 block, Select
// Loop of 1,000 selected quads, Count Polygons of the whole mesh, and Make Planar of 100,000
// faces. Each verb builds its own topology, so every figure includes its cache fills.
#include <benchmark/benchmark.h>

#include "generators/roridara_tools.h"
#include "grid_fixture.h"

namespace zelkor {
namespace {

// (200 in the single checking run: room for the 100 x 100 blocks below.)
const std::uint32_t kSide = bench::scene_size(1000u, 200u);

const Mesh& grid() {
    static const Mesh mesh = [] {
        Mesh m = bench::island_quad_grid(kSide, kSide);
        m.link_shared_edges();
        return m;
    }();
    return mesh;
}

std::uint32_t face_at(std::uint32_t c, std::uint32_t r) {
    return r * kSide + c;
}

// An inner edge of the grid's middle cell.
std::uint32_t middle_edge() {
    return grid().face_edges(face_at(kSide / 2, kSide / 2))[1];
}

void BM_SelectLoopThroughOneEdge(benchmark::State& state) {
    ElementSelection s;
    s.edges = {middle_edge()};
    const Mesh& mesh = grid();  // built before the timing starts
    for (auto _ : state) {
        const ElementSelection out = qft_select_loop(mesh, s);
        benchmark::DoNotOptimize(out.edges.data());
        if (out.edges.size() != kSide) state.SkipWithError("loop length");
    }
}

void BM_SelectRingThroughOneEdge(benchmark::State& state) {
    ElementSelection s;
    s.edges = {middle_edge()};
    const Mesh& mesh = grid();  // built before the timing starts
    for (auto _ : state) {
        const ElementSelection out = qft_select_ring(mesh, s);
        benchmark::DoNotOptimize(out.edges.data());
        if (out.edges.size() != kSide + 1) state.SkipWithError("ring length");
    }
}

ElementSelection block(std::uint32_t size) {
    ElementSelection s;
    for (std::uint32_t r = 0; r < size; ++r) {
        for (std::uint32_t c = 0; c < size; ++c) s.faces.push_back(face_at(kSide * 2 / 5 + c, kSide * 2 / 5 + r));
    }
    return s;
}

void BM_GrowSelection10000Faces(benchmark::State& state) {
    const ElementSelection s = block(100);
    const Mesh& mesh = grid();  // built before the timing starts
    for (auto _ : state) {
        const ElementSelection out = qft_grow_selection(mesh, s);
        if (out.faces.size() != 102 * 102 - 4) state.SkipWithError("grown size");
    }
}

void BM_ShrinkSelection10000Faces(benchmark::State& state) {
    const ElementSelection s = block(100);
    const Mesh& mesh = grid();  // built before the timing starts
    for (auto _ : state) {
        const ElementSelection out = qft_shrink_selection(mesh, s);
        if (out.faces.size() != 98 * 98) state.SkipWithError("shrunk size");
    }
}

void BM_SelectLoopOf1000Quads(benchmark::State& state) {
    // One selected quad in every row, on a diagonal: each starts both strips through it.
    ElementSelection s;
    for (std::uint32_t r = 0; r < kSide; ++r) s.faces.push_back(face_at(r, r));
    const Mesh& mesh = grid();  // built before the timing starts
    for (auto _ : state) {
        const ElementSelection out = qft_select_loop(mesh, s);
        if (out.faces.size() != std::uint64_t(kSide) * kSide) state.SkipWithError("loop faces");
    }
}

void BM_CountPolygonsOfMillionFaces(benchmark::State& state) {
    const Mesh& mesh = grid();
    for (auto _ : state) {
        const QftPolygonCounts n = qft_count_polygons(mesh);
        if (n.quads != std::uint64_t(kSide) * kSide) state.SkipWithError("count");
    }
}

void BM_MakePlanar100000Faces(benchmark::State& state) {
    std::vector<std::uint32_t> faces;
    for (std::uint32_t r = 0; r < 100; ++r) {
        for (std::uint32_t c = 0; c < kSide; ++c) faces.push_back(face_at(c, kSide * 3 / 10 + r));
    }
    Mesh warped = grid();
    for (std::uint32_t v = 0; v < warped.vertices().size(); v += 7) {
        Vec3 p = warped.vertices()[v].position();
        p.z = 0.01f * static_cast<float>(v % 13);
        warped.vertices().write(v).set_position(p);
    }
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m = warped;
        state.ResumeTiming();
        const QftPlanarResult r = qft_make_planar(m, faces, 1e-6f);
        if (!r.changed) state.SkipWithError("nothing moved");
    }
}

BENCHMARK(BM_SelectLoopThroughOneEdge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectRingThroughOneEdge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrowSelection10000Faces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShrinkSelection10000Faces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectLoopOf1000Quads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountPolygonsOfMillionFaces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakePlanar100000Faces)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelkor
