// The section planes' drawn lines against a model of 1,000,000 faces: the outline rebuild of
// 100 planes (within its budget of 2,400 test pieces) and its cache hit, and the visible
// pieces of 1,000 cut segments (budget 6,000) rebuilt and hit.
#include <benchmark/benchmark.h>

#include "app/actions/section_planes.h"
#include "app/app_state.h"
#include "bench/grid_fixture.h"

using namespace zelkor;

namespace {

// section_plane_outlines takes no argument and works on the current state, which the guard sets.
// The constructor therefore calls it last, when the mesh, the camera and the planes are in place.
struct SectionScene {
    AppState state;
    ScopedAppState guard{state};
    std::vector<Vec3> cut_lines;
    SectionScene() {
        *state.root_mesh = bench::island_quad_grid_or_middle(1000, 1000, 100);
        state.root_mesh->link_shared_edges();
        state.view_width = 1280;
        state.view_height = 720;
        state.view_camera.eye = {500, -300, 700};
        state.view_camera.target = {500, 500, 0};
        state.view_camera.up = {0, 0, 1};
        // The planes stand at x = 5, 15 and so on up to 995, facing +x. The flag is true for index
        // 50 alone, at x = 505, the plane the cut segment benchmarks fetch as the active one.
        for (int i = 0; i < 100; ++i)
            state.document.sections.push_back(
                SectionPlane{"", {5.0f + 10.0f * static_cast<float>(i), 0, 0}, {1, 0, 0}, i == 50});
        state.section_cut_on = true;
        // Each segment is stored as its own pair of ends, so inner points appear twice: 1,000
        // segments give 2,000 points.
        for (int j = 0; j < 1000; ++j) {
            cut_lines.push_back({500.5f, static_cast<float>(j), 0});
            cut_lines.push_back({500.5f, static_cast<float>(j + 1), 0});
        }
        section_plane_outlines();  // builds the spatial index before timing
    }
};

SectionScene& scene() {
    static SectionScene s;
    return s;
}

std::size_t run_count(const std::vector<SectionPlaneOutline>& outlines) {
    std::size_t n = 0;
    for (const SectionPlaneOutline& plane : outlines)
        for (const std::vector<SectionRun>& list : plane) n += list.size();
    return n;
}

void BM_SectionOutlinesRebuild100Planes(benchmark::State& st) {
    SectionScene& s = scene();
    float nudge = 0.0f;
    std::size_t runs = 0;
    for (auto _ : st) {
        // Moving the eye a little in each pass makes the outlines of the pass before out of date,
        // which forces the rebuild.
        s.state.view_camera.eye.x = 500.0f + (nudge += 1e-3f);
        runs = run_count(section_plane_outlines());
    }
    st.counters["runs"] = static_cast<double>(runs);
}
BENCHMARK(BM_SectionOutlinesRebuild100Planes)->Unit(benchmark::kMillisecond);

void BM_SectionOutlinesHit(benchmark::State& st) {
    SectionScene& s = scene();
    section_plane_outlines();
    for (auto _ : st) benchmark::DoNotOptimize(section_plane_outlines().size());
    (void)s;
}
BENCHMARK(BM_SectionOutlinesHit)->Unit(benchmark::kMicrosecond);

void BM_VisibleCutSegmentsRebuild(benchmark::State& st) {
    SectionScene& s = scene();
    // This refers into the sections vector, so no plane may be added or removed while it is in
    // use.
    const SectionPlane& active = s.state.document.sections[50];
    float nudge = 0.0f;
    std::size_t points = 0;
    for (auto _ : st) {
        s.state.view_camera.eye.x = 500.0f + (nudge += 1e-3f);
        points = visible_cut_segments(active, s.cut_lines).size();
    }
    st.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_VisibleCutSegmentsRebuild)->Unit(benchmark::kMillisecond);

void BM_VisibleCutSegmentsHit(benchmark::State& st) {
    SectionScene& s = scene();
    const SectionPlane& active = s.state.document.sections[50];
    // Fills the cache with the same plane, lines and camera that the loop then asks for.
    visible_cut_segments(active, s.cut_lines);
    for (auto _ : st) benchmark::DoNotOptimize(visible_cut_segments(active, s.cut_lines).size());
}
BENCHMARK(BM_VisibleCutSegmentsHit)->Unit(benchmark::kMicrosecond);

}  // namespace
