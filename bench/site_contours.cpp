// Contour operations at survey sizes: the crossing check of 1,000 closed contours of 1,000
// points against CGAL's constrained Delaunay triangulation of the same segments, joining
// 2,000 open contours, and extruding 100,000 site faces up to 1,000 contours.
#include <benchmark/benchmark.h>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <cmath>

#include "bench/support/once.h"
#include "core/mesh/mesh.h"
#include "generators/terrain/contour_check.h"
#include "generators/terrain/contour_join.h"
#include "generators/terrain/extrude_up.h"

namespace {

using namespace zelkor;

// Concentric wavy rings, one level each: no two meet.
std::vector<Curve> rings(int count, int points) {
    std::vector<Curve> out;
    for (int k = 0; k < count; ++k) {
        Curve c;
        c.closed = 1;
        const float radius = 10.0f + 2.0f * static_cast<float>(k);
        for (int s = 0; s < points; ++s) {
            const float a = 6.2831853f * static_cast<float>(s) / static_cast<float>(points);
            const float r = radius + 0.3f * std::sin(7.0f * a);
            c.points.push_back({r * std::cos(a), r * std::sin(a), static_cast<float>(k)});
        }
        out.push_back(std::move(c));
    }
    return out;
}

void BM_CheckContours(benchmark::State& state) {
    // (A tenth of the rings in the single checking run, as below.)
    const std::vector<Curve> curves = rings(zelkor::bench::scene_size(1000, 100), 1000);
    ContourCheckResult r;
    for (auto _ : state) {
        r = check_contours(curves, {});
        if (!r.ok) state.SkipWithError(r.message);
    }
    state.counters["segments"] = double(r.segments);
    state.counters["pair_tests"] = double(r.pair_tests);
}
BENCHMARK(BM_CheckContours)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2));

void BM_CgalConstrainedDelaunay(benchmark::State& state) {
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel>;
    // (A hundredth of the rings in the test command's single run.)
    const std::vector<Curve> curves = rings(zelkor::bench::scene_size(1000, 10), 1000);
    std::vector<std::pair<Kernel::Point_2, Kernel::Point_2>> segments;
    for (const Curve& c : curves) {
        const std::size_t n = c.points.size();
        for (std::size_t k = 0; k < n; ++k) {
            const Vec3 a = c.points[k], b = c.points[(k + 1) % n];
            segments.push_back({{a.x, a.y}, {b.x, b.y}});
        }
    }
    for (auto _ : state) {
        Cdt cdt;
        for (const auto& s : segments) cdt.insert_constraint(s.first, s.second);
        benchmark::DoNotOptimize(cdt.number_of_faces());
    }
    state.counters["segments"] = double(segments.size());
}
BENCHMARK(BM_CgalConstrainedDelaunay)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_JoinContourEnds(benchmark::State& state) {
    // 1,000 rings, each broken into two open halves meeting end to end, one joint 1 cm apart.
    std::vector<Curve> curves;
    for (const Curve& ring : rings(zelkor::bench::scene_size(1000, 100), 40)) {
        Curve a, b;
        a.points.assign(ring.points.begin(), ring.points.begin() + 21);
        b.points.assign(ring.points.begin() + 20, ring.points.end());
        b.points.push_back(ring.points.front());
        b.points.back().x += 0.01f;
        curves.push_back(a);
        curves.push_back(b);
    }
    ContourJoinOptions o;
    o.join_tolerance = 1.0f;
    o.pair_budget = 100000000;
    ContourJoinResult r;
    for (auto _ : state) {
        r = join_contour_ends(curves, o);
        if (!r.ok) state.SkipWithError(r.message);
    }
    state.counters["contours"] = double(curves.size());
    state.counters["joined"] = double(r.joined);
    state.counters["closed"] = double(r.loops_closed);
}
BENCHMARK(BM_JoinContourEnds)->Unit(benchmark::kMillisecond);

void BM_ExtrudeUpToContours(benchmark::State& state) {
    // 1,000 square contours on a 40 x 25 plan grid, 0.2 m apart, each around 100 unit faces.
    std::vector<Curve> curves;
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 25; ++j) {
            Curve c;
            c.closed = 1;
            const float x = 10.0f * static_cast<float>(i), y = 10.0f * static_cast<float>(j);
            const float z = static_cast<float>(i + j) + 1.0f;
            c.points = {{x - 0.4f, y - 0.4f, z}, {x + 9.4f, y - 0.4f, z}, {x + 9.4f, y + 9.4f, z},
                        {x - 0.4f, y + 9.4f, z}};
            curves.push_back(std::move(c));
        }
    }
    Mesh base;
    std::vector<std::uint32_t> faces;
    // (The first tenth of the rows only in the single checking run.)
    for (int i = 0; i < 400; ++i) {
        for (int j = 0, rows = zelkor::bench::scene_size(250, 25); j < rows; ++j) {
            const float x = static_cast<float>(i), y = static_cast<float>(j);
            const std::uint32_t a = base.add_vertex({x + 0.1f, y + 0.1f, 0}),
                                b = base.add_vertex({x + 0.9f, y + 0.1f, 0}),
                                c = base.add_vertex({x + 0.9f, y + 0.9f, 0}),
                                d = base.add_vertex({x + 0.1f, y + 0.9f, 0});
            faces.push_back(*base.add_quad(a, b, c, d));
        }
    }
    ExtrudeUpOptions o;
    o.link_edges = false;
    ExtrudeUpResult r;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh(base);
        state.ResumeTiming();
        r = extrude_up_to_contours(mesh, faces, curves, o);
        if (!r.ok) state.SkipWithError(r.message);
    }
    state.counters["faces"] = double(faces.size());
    state.counters["extruded"] = double(r.extruded);
}
BENCHMARK(BM_ExtrudeUpToContours)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
