// Triangulation of a large face: a wavy outer ring with many small holes (5,000 corners with
// 50 holes), and a plain concave ring without holes for the ear scan alone.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/geometry/polygon2d.h"

namespace {

using zelkor::Vec2;

// Outer ring of outer_n corners on a wavy circle of radius 100, and holes of hole_n corners
// on a jittered grid inside it.
void make_face(int outer_n, int holes, int hole_n, std::vector<Vec2>& outer,
               std::vector<std::vector<Vec2>>& hole_rings) {
    outer.clear();
    hole_rings.clear();
    for (int i = 0; i < outer_n; ++i) {
        const double a = 2.0 * M_PI * i / outer_n;
        const double r = 100.0 + 3.0 * std::sin(a * 37.0) + ((i % 2) ? 0.4 : 0.0);
        outer.push_back(
            Vec2{static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
    }
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(holes))));
    int made = 0;
    for (int gy = 0; gy < side && made < holes; ++gy) {
        for (int gx = 0; gx < side && made < holes; ++gx, ++made) {
            const double cx = -50.0 + 100.0 * (gx + 0.5) / side + 0.37 * ((gx * 7 + gy * 3) % 5);
            const double cy = -50.0 + 100.0 * (gy + 0.5) / side + 0.29 * ((gx * 5 + gy * 11) % 7);
            std::vector<Vec2> ring;
            for (int k = 0; k < hole_n; ++k) {
                const double a = 2.0 * M_PI * k / hole_n;
                const double r = 3.0 + ((k % 3) ? 0.0 : 0.8);
                ring.push_back(Vec2{static_cast<float>(cx + r * std::cos(a)),
                                    static_cast<float>(cy + r * std::sin(a))});
            }
            hole_rings.push_back(std::move(ring));
        }
    }
}

void BM_TriangulateWithHoles(benchmark::State& state) {
    const int holes = static_cast<int>(state.range(0));
    const int hole_n = 10;
    const int outer_n = 5000 - holes * hole_n;
    std::vector<Vec2> outer;
    std::vector<std::vector<Vec2>> hole_rings;
    make_face(outer_n, holes, hole_n, outer, hole_rings);
    std::size_t triangles = 0;
    for (auto _ : state) {
        const auto tris = zelkor::triangulate_with_holes(outer, hole_rings);
        triangles = tris.size();
        benchmark::DoNotOptimize(tris.data());
    }
    state.counters["corners"] = 5000;
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_TriangulateWithHoles)->Arg(0)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_TriangulateConcaveRing(benchmark::State& state) {
    std::vector<Vec2> outer;
    std::vector<std::vector<Vec2>> none;
    make_face(static_cast<int>(state.range(0)), 0, 0, outer, none);
    for (auto _ : state) {
        const auto tris = zelkor::triangulate_with_holes(outer, {});
        benchmark::DoNotOptimize(tris.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TriangulateConcaveRing)
    ->RangeMultiplier(4)
    ->Range(1250, 20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
