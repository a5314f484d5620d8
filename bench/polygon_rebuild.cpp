// Planar face rebuild of 10,000 segments: a lattice of unit squares (every side its own
// segment) with cell diagonals, and the same count of long crossing lines.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/geometry/polygon2d.h"

namespace {

using zelkor::PlanarSegment;
using zelkor::Vec2;

std::vector<PlanarSegment> lattice(int target) {
    std::vector<PlanarSegment> segs;
    int n = 1;
    while (2 * (n + 1) * (n + 2) <= target) ++n;
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j < n; ++j) {
            segs.push_back({{float(j), float(i)}, {float(j + 1), float(i)}, 0});
            segs.push_back({{float(i), float(j)}, {float(i), float(j + 1)}, 1});
        }
    }
    for (int k = 0; static_cast<int>(segs.size()) < target; ++k) {
        const int x = (k * 7) % n, y = (k * 13) % n;
        segs.push_back({{float(x), float(y)}, {float(x + 1), float(y + 1)}, 2});
    }
    return segs;
}

void BM_RebuildLattice(benchmark::State& state) {
    const std::vector<PlanarSegment> segs = lattice(static_cast<int>(state.range(0)));
    std::size_t faces = 0;
    for (auto _ : state) {
        const auto r = zelkor::rebuild_planar_faces(segs, 1e-4f);
        faces = r.faces.size();
        benchmark::DoNotOptimize(r.points.data());
    }
    state.counters["segments"] = static_cast<double>(segs.size());
    state.counters["faces"] = static_cast<double>(faces);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RebuildLattice)
    ->Arg(2500)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Long lines in a fan of directions: every pair really meets, so the cost follows the
// crossings themselves (quadratic in the output, not in the pair test).
void BM_RebuildCrossingLines(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<PlanarSegment> segs;
    for (int i = 0; i < n; ++i) {
        const double a = M_PI * i / n + 0.01;
        const float dx = static_cast<float>(50.0 * std::cos(a)),
                    dy = static_cast<float>(50.0 * std::sin(a));
        const float ox = static_cast<float>((i % 7) * 0.3), oy = static_cast<float>((i % 5) * 0.2);
        segs.push_back({{ox - dx, oy - dy}, {ox + dx, oy + dy}, static_cast<std::uint32_t>(i)});
    }
    for (auto _ : state) {
        const auto r = zelkor::rebuild_planar_faces(segs, 1e-4f);
        benchmark::DoNotOptimize(r.points.data());
    }
}
BENCHMARK(BM_RebuildCrossingLines)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
