// The linework helpers of the site commands on large inputs: the plan linework of 100,000
// guides and curves (and a selected face), and the road centerline walked through a run of
// 100,000 selected edges, listed in a scrambled order. Both only read the model.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/actions/selection_linework.h"
#include "app/app_state.h"
#include "core/mesh/mesh.h"

namespace {

using namespace zelkor;

void BM_SiteLinework100kGuidesAndCurves(benchmark::State& state) {
    AppState s;
    ScopedAppState guard(s);
    Mesh& m = *s.root_mesh;
    for (int i = 0; i < 50000; ++i) {
        const float x = static_cast<float>(i);
        m.add_guide({x, 0, 0}, {x, 1, 0}, static_cast<std::uint8_t>(i % 5 == 0 ? 1 : 0));
        m.add_curve({{x, 2, 0}, {x + 0.5f, 3, 0}, {x, 4, 0}}, i % 2 == 0);
    }
    const std::uint32_t a = m.add_vertex({0, -1, 0}), b = m.add_vertex({1, -1, 0}),
                        c = m.add_vertex({1, -2, 0});
    s.selected_faces = {*m.add_triangle(a, b, c)};
    SiteLineworkCounts counts;
    for (auto _ : state) benchmark::DoNotOptimize(site_linework(s, counts));
    state.counters["segments"] =
        static_cast<double>(counts.guides + counts.curves + counts.face_rings);
}
BENCHMARK(BM_SiteLinework100kGuidesAndCurves)->Unit(benchmark::kMillisecond);

// A zigzag strip of triangles whose bottom sides make one open run of N edges.
void BM_RoadCenterline100kEdges(benchmark::State& state) {
    constexpr std::uint32_t kEdges = 100000;
    AppState s;
    ScopedAppState guard(s);
    Mesh& m = *s.root_mesh;
    std::vector<std::uint32_t> bottom(kEdges + 1);
    for (std::uint32_t i = 0; i <= kEdges; ++i)
        bottom[i] = m.add_vertex({static_cast<float>(i), 0, 0});
    std::vector<std::uint32_t> run;
    run.reserve(kEdges);
    for (std::uint32_t i = 0; i < kEdges; ++i) {
        const std::uint32_t apex = m.add_vertex({static_cast<float>(i) + 0.5f, 1, 0});
        const std::uint32_t tri = *m.add_triangle(bottom[i], bottom[i + 1], apex);
        for (std::uint32_t e : m.face_edges(tri)) {
            std::uint32_t u = 0, v = 0;
            if (m.edge_endpoints(e, u, v) && (u == bottom[i] || v == bottom[i]) &&
                (u == bottom[i + 1] || v == bottom[i + 1]))
                run.push_back(e);
        }
    }
    // A fixed scramble of the selection order (a stride coprime with the count).
    s.selected_edges.resize(kEdges);
    for (std::uint32_t i = 0; i < kEdges; ++i)
        s.selected_edges[i] = run[static_cast<std::uint64_t>(i) * 7919u % kEdges];
    std::vector<Vec3> points;
    std::string error;
    for (auto _ : state) {
        const bool ok = road_centerline_from_selection(s, points, error);
        if (!ok) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(points.data());
    }
    state.counters["points"] = static_cast<double>(points.size());
}
BENCHMARK(BM_RoadCenterline100kEdges)->Unit(benchmark::kMillisecond);

}  // namespace
