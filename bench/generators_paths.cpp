// Path-driven generators at scale: a ring swept along paths of 10,000 to 100,000 points, a
// railing of 100 m to 1 km, a stepped roof of 128 to 512 contours, and lofts of 2 sections of
// 20,000 samples and 50 sections of 2,000 (alignment on all threads and on one).
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"
#include "generators/loft.h"
#include "generators/pitched_roof.h"
#include "generators/railing.h"
#include "generators/ring_sweep.h"

namespace {

using namespace zelkor;

// One turn takes about 628 points (2 pi / 0.01) and climbs 0.628, well over the 0.2 width of the
// ring swept below, so neighbouring turns stay apart. Points lie about 0.1 apart whatever the
// count: more points make a longer path, not a finer one.
std::vector<Vec3> helix(std::size_t points) {
    std::vector<Vec3> path;
    for (std::size_t i = 0; i < points; ++i) {
        const float a = 0.01f * float(i);
        path.push_back({10.0f * std::cos(a), 10.0f * std::sin(a), 0.001f * float(i)});
    }
    return path;
}

void BM_RingSweep(benchmark::State& state) {
    const std::vector<Vec3> path = helix(static_cast<std::size_t>(state.range(0)));
    std::vector<Vec3> ring;
    for (int i = 0; i < 8; ++i) {
        const float a = 6.2831853f * float(i) / 8.0f;
        // The ring is centred on the path's first point, (10, 0, 0), in the plane y = 0. The helix
        // sets out almost along +y, so the ring stands nearly square to the first segment. The
        // last point is at 7/8 of a turn; the first is not repeated.
        ring.push_back({10.0f + 0.1f * std::cos(a), 0.0f, 0.1f * std::sin(a)});
    }
    for (auto _ : state) {
        Mesh mesh;
        const SweepResult r = sweep_ring_along_polyline(mesh, ring, path, SweepOptions{});
        if (!r.ok) state.SkipWithError(r.message);
        benchmark::DoNotOptimize(r.quads);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RingSweep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_Railing(benchmark::State& state) {
    const float length = float(state.range(0));
    // Two equal legs with one right-angle corner, together as long as the argument: 100 gives (0,
    // 0) to (50, 0) to (50, 50).
    const std::vector<Vec3> path = {{0, 0, 0}, {length / 2, 0, 0}, {length / 2, length / 2, 0}};
    Profile rail;
    rail.id = "rail";
    rail.outline = {{-0.02f, 0}, {0.02f, 0}, {0.02f, 0.06f}, {-0.02f, 0.06f}};
    std::uint64_t members = 0;
    for (auto _ : state) {
        Mesh mesh;
        const RailingResult r = build_railing(mesh, path, RailingSpec{}, &rail);
        if (!r.ok) state.SkipWithError(r.message);
        members = r.members;
    }
    state.counters["members"] = double(members);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Railing)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_SteppedRoof(benchmark::State& state) {
    PitchedRoofSpec spec;
    spec.step = 0.01f;
    spec.max_contours = static_cast<std::uint64_t>(state.range(0));
    const std::vector<Vec2> plan = {{0, 0}, {30, 0}, {30, 12}, {18, 12}, {18, 24}, {0, 24}};
    for (auto _ : state) {
        Mesh mesh;
        const RoofResult r = build_pitched_roof(mesh, plan, spec, RoofOptions{});
        // The contour count must equal the cap: a roof finished in fewer contours would be timed
        // under a size it never reached, and that size is the N of the complexity fit.
        if (!r.ok || r.contours != spec.max_contours) state.SkipWithError("contours");
        benchmark::DoNotOptimize(r.volume);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SteppedRoof)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond)->Complexity();

std::vector<LoftSection> loft_stack(std::size_t sections, std::size_t samples) {
    std::vector<LoftSection> out;
    for (std::size_t k = 0; k < sections; ++k) {
        std::vector<Vec3> ring;
        for (std::size_t i = 0; i < samples; ++i) {
            // Each section is turned 0.37 rad further than the one before, so equal sample indices
            // do not line up. With 200 samples that is about 11.8 sample steps, so no whole shift
            // of indices matches exactly.
            const float a = 6.2831853f * float(i) / float(samples) + 0.37f * float(k);
            ring.push_back({std::cos(a), std::sin(a), float(k)});
        }
        out.push_back({ring, true});
    }
    return out;
}

void BM_Loft(benchmark::State& state) {
    const auto stack = loft_stack(static_cast<std::size_t>(state.range(0)),
                                  static_cast<std::size_t>(state.range(1)));
    // Declared outside the loop so that the limit, when made, lasts through all iterations and
    // ends on return; for 0 the pointer stays null.
    std::unique_ptr<ParallelThreadLimit> limit;
    if (state.range(2) == 1) limit = std::make_unique<ParallelThreadLimit>(1);
    for (auto _ : state) {
        Mesh mesh;
        const LoftResult r = loft_polylines(mesh, stack, LoftOptions{});
        if (!r.ok) state.SkipWithError(r.message);
        benchmark::DoNotOptimize(r.pairing_cost);
    }
}
// Arguments: sections, samples, 1 = one thread (0 = all).
BENCHMARK(BM_Loft)
    ->Args({2, 200, 0})
    ->Args({2, 20000, 0})
    ->Args({2, 20000, 1})
    ->Args({50, 2000, 0})
    ->Args({50, 2000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
