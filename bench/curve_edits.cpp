// Curve and copy edits at scale: a new 1,000-point curve cut against 2,000 curves of 500
// points (pairs culled by boxes), resampling a 96-segment circle and a 32-segment arc drawn
// in a model of a million quads, and mirroring and merging a million faces.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/grid_fixture.h"
#include "core/edit/curve_crossings.h"
#include "core/edit/curve_resample.h"
#include "core/mesh/curve_measure.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

constexpr float kPi = 3.1415927f;

// 2,000 wavy curves of 500 points over a 100 x 100 square and a new 1,000-point curve
// across them.
Mesh crossing_scene() {
    Mesh m;
    for (int c = 0, n = bench::scene_size(2000, 100); c < n; ++c) {
        std::vector<Vec3> pts;
        const float y0 = 0.05f * float(c);
        for (int i = 0; i < 500; ++i) {
            const float x = 0.2f * float(i);
            pts.push_back({x, y0 + 0.3f * std::sin(0.7f * x + float(c)), 0});
        }
        m.add_curve(pts, false);
    }
    std::vector<Vec3> line;
    for (int i = 0; i < 1000; ++i) {
        const float t = 0.1f * float(i);
        line.push_back({t, 100.0f - t + 0.5f * std::sin(t), 0});
    }
    m.add_curve(line, false);
    return m;
}

void BM_SplitCurvesAtCrossings(benchmark::State& state) {
    const Mesh scene = crossing_scene();
    std::uint64_t crossings = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m = scene;
        state.ResumeTiming();
        crossings = m.split_curves_at_crossings(m.curves().size() - 1, 1e-4f).crossings;
    }
    state.counters["crossings"] = double(crossings);
}
BENCHMARK(BM_SplitCurvesAtCrossings)->Unit(benchmark::kMillisecond);

// A million quads at z = 0 with, above them, a disc of 96 segments and a quarter arc of 32
// segments bounding a pie face.
struct CurveModel {
    Mesh mesh;
    std::uint64_t circle = 0;
    std::uint64_t arc = 0;
};

CurveModel curve_model() {
    CurveModel cm;
    cm.mesh = bench::island_quad_grid_or_middle(1000, 1000, 100);
    cm.mesh.link_shared_edges();
    Mesh& m = cm.mesh;
    std::vector<Vec3> circle;
    std::vector<std::uint32_t> ring;
    for (int i = 0; i < 96; ++i) {
        const float a = 2 * kPi * float(i) / 96.0f;
        circle.push_back({500 + 3 * std::cos(a), 500 + 3 * std::sin(a), 1});
        ring.push_back(m.add_vertex(circle.back()));
    }
    m.add_ngon(ring);
    cm.circle = m.add_curve(circle, true);
    m.curves()[cm.circle].bound = 1;
    std::vector<Vec3> arc;
    ring = {m.add_vertex({200, 200, 1})};
    for (int i = 0; i <= 32; ++i) {
        const float a = kPi / 2 * float(i) / 32.0f;
        arc.push_back({200 + 4 * std::cos(a), 200 + 4 * std::sin(a), 1});
        ring.push_back(m.add_vertex(arc.back()));
    }
    m.add_ngon(ring);
    cm.arc = m.add_curve(arc, false);
    m.curves()[cm.arc].arc = 1;
    m.spatial_index();
    return cm;
}

// Each pass re-divides the same curve, alternating between two segment counts, so the time
// is the resample's own (the index follows the edit incrementally).
void BM_ResampleCircleInMillionQuads(benchmark::State& state) {
    CurveModel cm = curve_model();
    const float radius = measure_curve(cm.mesh.curves()[cm.circle]).radius;
    std::int32_t segments = 48;
    for (auto _ : state) {
        const CurveResampleResult r =
            resample_circle(cm.mesh, cm.circle, static_cast<std::uint32_t>(segments), radius);
        if (!r.ok) state.SkipWithError(r.message.c_str());
        segments = segments == 48 ? 96 : 48;
    }
}
BENCHMARK(BM_ResampleCircleInMillionQuads)->Unit(benchmark::kMillisecond);

void BM_ResampleArcInMillionQuads(benchmark::State& state) {
    CurveModel cm = curve_model();
    // The radius as measured: the face on the arc keeps it.
    const float radius = measure_arc(cm.mesh.curves()[cm.arc]).radius;
    std::int32_t segments = 64;
    for (auto _ : state) {
        const CurveResampleResult r =
            resample_arc(cm.mesh, cm.arc, static_cast<std::uint32_t>(segments), radius);
        if (!r.ok) state.SkipWithError(r.message.c_str());
        segments = segments == 64 ? 32 : 64;
    }
}
BENCHMARK(BM_ResampleArcInMillionQuads)->Unit(benchmark::kMillisecond);

void BM_MirrorMillionFaces(benchmark::State& state) {
    const Mesh grid = bench::island_quad_grid_or_middle(1000, 1000, 100);
    const std::vector<std::uint32_t> faces = grid.alive_faces();
    for (auto _ : state) {
        Mesh out;
        std::vector<std::uint32_t> added;
        grid.mirror_faces(added, faces, {0, 0, 0}, {1, 0, 0}, out);
        benchmark::DoNotOptimize(added.data());
    }
}
BENCHMARK(BM_MirrorMillionFaces)->Unit(benchmark::kMillisecond);

void BM_MergeMillionFaces(benchmark::State& state) {
    const Mesh grid = bench::island_quad_grid_or_middle(1000, 1000, 100);
    Mat4 mirror;
    mirror.m[0] = -1.0f;
    for (auto _ : state) {
        Mesh out;
        std::vector<std::uint32_t> added;
        out.merge_mesh(added, grid, mirror, false);
        benchmark::DoNotOptimize(added.data());
    }
}
BENCHMARK(BM_MergeMillionFaces)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelkor
