// Straight skeleton of random orthogonal polygons of 1,000 to 64,000 points (a growth family, up
// to plans 32 km long whose plain run gets its faces wrong and is run again finer) and of
// regular polygons of 250 to 8,000 corners; the hip roof on the long plans and on round towers;
// the recomputing twin (small sizes only) and CGAL's interior skeleton on the same outlines.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/create_straight_skeleton_2.h>
#include <benchmark/benchmark.h>

#include "core/mesh/mesh.h"
#include "generators/skeleton_roof.h"
#include "generators/straight_skeleton.h"
#include "tests/support/orthogonal_polygons.h"
#include "tests/support/regular_polygon.h"

namespace {

using namespace zelkor;

std::vector<Vec2> plan_of(benchmark::State& state) {
    return testing::random_orthogonal_polygon(static_cast<std::size_t>(state.range(0)) / 4, 7);
}

void BM_Skeleton(benchmark::State& state) {
    const std::vector<Vec2> plan = plan_of(state);
    std::uint64_t events = 0;
    for (auto _ : state) {
        const SkeletonResult r = straight_skeleton(plan, {});
        if (!r.ok) state.SkipWithError(r.message);
        events = r.edge_events + r.split_events;
        benchmark::DoNotOptimize(r.nodes.data());
    }
    state.counters["points"] = double(plan.size());
    state.counters["events"] = double(events);
    state.SetComplexityN(static_cast<std::int64_t>(plan.size()));
}
BENCHMARK(BM_Skeleton)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Arg(64000)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

// The hip roof on the same plans (30 degrees, no overhang: grown outward, the narrow notches
// between bars would cross) and on round towers of 200 and 2,000 corners (given as minus the
// corner count).
void BM_SkeletonRoof(benchmark::State& state) {
    const std::vector<Vec2> plan =
        state.range(0) < 0
            ? testing::regular_polygon(static_cast<std::size_t>(-state.range(0)), 10.0)
            : plan_of(state);
    for (auto _ : state) {
        Mesh mesh;
        const RoofResult r = build_skeleton_roof(mesh, plan, {}, {});
        if (!r.ok) state.SkipWithError(r.message);
        benchmark::DoNotOptimize(r.facets);
    }
    state.counters["points"] = double(plan.size());
}
BENCHMARK(BM_SkeletonRoof)
    ->Arg(8000)
    ->Arg(64000)
    ->Arg(-200)
    ->Arg(-2000)
    ->Unit(benchmark::kMillisecond);

// Regular polygons of radius 10 m: every corner reaches the centre at nearly one moment. The
// plain run refuses them, and how many runs again with joined corners it takes before one fits
// depends on the corner count (one at 250 to 3,000, 6,000 and 8,000, four at 4,000), so the
// sizes run on past 4,000 to show the growth apart from that.
void BM_SkeletonRegular(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<Vec2> plan = testing::regular_polygon(n, 10.0);
    for (auto _ : state) {
        const SkeletonResult r = straight_skeleton(plan, {});
        if (!r.ok) state.SkipWithError(r.message);
        benchmark::DoNotOptimize(r.nodes.data());
    }
    state.SetComplexityN(static_cast<std::int64_t>(n));
}
BENCHMARK(BM_SkeletonRegular)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(3000)
    ->Arg(4000)
    ->Arg(6000)
    ->Arg(8000)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

void BM_SkeletonRecomputing(benchmark::State& state) {
    const std::vector<Vec2> plan = plan_of(state);
    for (auto _ : state) {
        const SkeletonResult r = straight_skeleton_recomputing(plan, {});
        benchmark::DoNotOptimize(r.nodes.data());
    }
}
BENCHMARK(BM_SkeletonRecomputing)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SkeletonCgal(benchmark::State& state) {
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    const std::vector<Vec2> plan = plan_of(state);
    CGAL::Polygon_2<K> polygon;
    for (const Vec2& p : plan) polygon.push_back(K::Point_2(p.x, p.y));
    for (auto _ : state) {
        auto skeleton = CGAL::create_interior_straight_skeleton_2(polygon.vertices_begin(),
                                                                  polygon.vertices_end(), K());
        benchmark::DoNotOptimize(skeleton.get());
    }
}
// CGAL at 10,000 points of these outlines ran for minutes and grew past 3.5 GB; it is left out.
BENCHMARK(BM_SkeletonCgal)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
