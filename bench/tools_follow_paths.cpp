// The Follow Me path chaining on 100,000 pieces: chain_edges over a closed loop of edges
// given out of order, and chain_segments over the same loop as loose segments (welded
// within 1e-4). Both must grow near linearly: 10,000 and 100,000 pieces are timed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/mesh/mesh.h"
#include "tools/follow_paths.h"

namespace zelkor {
namespace {

// Points on a circle of radius 1000; piece i of the permuted order joins k and k + 1.
std::vector<PathSegment> loop_segments(int n) {
    std::vector<PathSegment> out;
    for (int i = 0; i < n; ++i) {
        const int k = int((std::int64_t(i) * 7919) % n);
        const double a0 = 6.283185307179586 * k / n;
        const double a1 = 6.283185307179586 * (k + 1) / n;
        out.push_back({Vec3{float(1000 * std::cos(a0)), float(1000 * std::sin(a0)), 0},
                       Vec3{float(1000 * std::cos(a1)), float(1000 * std::sin(a1)), 0}});
    }
    return out;
}

void BM_ChainSegments(benchmark::State& state) {
    const std::vector<PathSegment> segments = loop_segments(int(state.range(0)));
    for (auto _ : state) {
        std::vector<Vec3> points;
        bool closed = false;
        benchmark::DoNotOptimize(chain_segments(segments, points, closed));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ChainSegments)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ChainEdges(benchmark::State& state) {
    const int n = int(state.range(0));
    Mesh mesh;
    std::vector<std::uint32_t> rim;
    for (int k = 0; k < n; ++k) {
        const double a = 6.283185307179586 * k / n;
        rim.push_back(mesh.add_vertex({float(1000 * std::cos(a)), float(1000 * std::sin(a)), 0}));
    }
    // A fan of triangles to the centre; its rim is n edges.
    const std::uint32_t centre = mesh.add_vertex({0, 0, 0});
    for (int k = 0; k < n; ++k) mesh.add_triangle(rim[std::size_t(k)], rim[std::size_t((k + 1) % n)], centre);
    // The rim edges (those away from the centre), in a permuted order.
    std::vector<std::uint32_t> rim_edges;
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        if (mesh.edge_endpoints(e, a, b) && a != centre && b != centre) rim_edges.push_back(e);
    }
    const std::size_t m = rim_edges.size();
    std::vector<std::uint32_t> edges;
    for (std::size_t i = 0; i < m; ++i) edges.push_back(rim_edges[(i * 7919) % m]);
    for (auto _ : state) {
        std::vector<Vec3> points;
        bool closed = false;
        benchmark::DoNotOptimize(chain_edges(mesh, edges, points, closed));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ChainEdges)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
}  // namespace zelkor
