// Straight skeleton of random orthogonal polygons of 100 to 30,000 points and of regular polygons
// of 250 to 4,000 corners (a growth family): the incremental solver, the recomputing twin (small
// sizes only) and CGAL's interior skeleton on the same outlines.
#include <benchmark/benchmark.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/create_straight_skeleton_2.h>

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
}
BENCHMARK(BM_Skeleton)->Arg(100)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

// Regular polygons of radius 10 m: every corner reaches the centre at nearly one moment.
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
    ->Arg(4000)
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
