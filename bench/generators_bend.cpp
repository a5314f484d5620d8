// Bending about an axis and onto a curve on 100,000-face groups: preparing the sliced frame
// with 24 and 1,000 slices (and a long box cut into 1,000 to 100,000 slices, where each face
// meets every plane), the preview of one paint, the curve chain found on hover among
// 10,000 curves with the index kept, and the working mesh of a curve pick with 200 points.
// Each should grow about linearly with the faces (and the crossings), not with faces x planes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/document/bend_frame.h"
#include "core/document/document.h"
#include "generators/didovovazov_session.h"
#include "generators/divodavu_geometry.h"
#include "grid_fixture.h"

namespace zelkor {
namespace {

// A group holding a linked 500 x 200 quad grid (100,000 faces; its first 20 rows in the
// single checking run).
SceneNode* grid_group(Document& doc) {
    SceneNode* g = doc.create_group(doc.root(), "grid");
    g->mesh = bench::island_quad_grid(500, bench::scene_size(200u, 20u));
    g->mesh.link_shared_edges();
    return g;
}

// Prepares the frame of G with the benchmark's slice count; the faces of the first part after.
std::uint64_t time_bend_frames(benchmark::State& state, Document& doc, SceneNode* g) {
    const auto slices = static_cast<std::int32_t>(state.range(0));
    std::uint64_t faces = 0;
    for (auto _ : state) {
        BendFrame frame;
        doc.prepare_bend_frame(g, slices, frame);
        faces = frame.parts.empty() ? 0 : frame.parts[0].cut_mesh.count_alive_faces();
    }
    state.counters["faces_after"] = static_cast<double>(faces);
    return faces;
}

void BM_PrepareBendFrame(benchmark::State& state) {
    Document doc;
    time_bend_frames(state, doc, grid_group(doc));
}

// A closed 100 x 1 x 1 box: its four long faces each meet every slice plane, so the time
// should grow with the slices (the pieces made), not with slices x pieces.
void BM_PrepareBendFrameLongBox(benchmark::State& state) {
    Document doc;
    SceneNode* g = doc.create_group(doc.root(), "beam");
    bench::add_separate_cubes(g->mesh, 1);
    g->mesh.apply_transform(Mat4::scale({100.0f, 1.0f, 1.0f}));
    const auto slices = static_cast<std::uint64_t>(state.range(0));
    if (time_bend_frames(state, doc, g) != 4 * slices + 2)
        state.SkipWithError("not every long face was cut");
    state.counters["per_slice"] = benchmark::Counter(
        double(slices), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DivoDavuPreview(benchmark::State& state) {
    Document doc;
    SceneNode* g = grid_group(doc);
    BendFrame frame;
    if (!doc.prepare_bend_frame(g, 24, frame)) state.SkipWithError("no frame");
    DivoDavuOptions options;
    options.angle = 1.5;
    std::uint64_t segments = 0;
    for (auto _ : state) segments = divodavu_preview(frame, options, Mat4{}).segments.size();
    state.counters["segments"] = static_cast<double>(segments);
}

// 10,000 curves: 2,000 runs of five segments each; the hover asks for one run's chain.
void BM_HoverChainFinder(benchmark::State& state) {
    Document doc;
    Mesh& m = doc.model_mesh();
    m.add_curve({{0, -1, 0}, {10, -1, 0}}, false);
    for (int run = 0; run < 2000; ++run) {
        const float y = 10.0f + static_cast<float>(run);
        for (int k = 0; k < 5; ++k)
            m.add_curve({{float(k), y, 0}, {float(k + 1), y + (k % 2 ? 0.5f : 0.0f), 0}}, false);
    }
    DidovOvazovSession session(&doc, nullptr);
    if (!session.pick(m, Mat4{}, 0).accepted) state.SkipWithError("no line");
    std::uint64_t found = 0, which = 0;
    for (auto _ : state) {
        which = (which + 7919) % 10000;
        found = session.hover_curves(m, Mat4{}, {1 + which, true}).curves.size();
    }
    state.counters["chain"] = static_cast<double>(found);
}

// The curve pick on a 100,000-face group and a 200-point curve: flatten, cut at 199 inner
// stations, soft cut edges, preview sources and the bent preview.
void BM_DidovOvazovWorkingMesh(benchmark::State& state) {
    Document doc;
    SceneNode* g = grid_group(doc);
    Mesh& m = doc.model_mesh();
    const std::uint64_t line = m.add_curve({{0, -1, 0}, {500, -1, 0}}, false);
    std::vector<Vec3> arc;
    for (int i = 0; i < 200; ++i) {
        const float a = 0.01f * static_cast<float>(i);
        arc.push_back({1000 + 300 * std::cos(a), 300 * std::sin(a), 0});
    }
    const std::uint64_t curve = m.add_curve(arc, false);
    std::uint64_t faces = 0;
    for (auto _ : state) {
        DidovOvazovSession session(&doc, g);
        session.pick(m, Mat4{}, line);
        session.pick(m, Mat4{}, curve);
        faces = session.working_mesh.count_alive_faces();
    }
    state.counters["faces_after"] = static_cast<double>(faces);
}

}  // namespace

BENCHMARK(BM_PrepareBendFrame)->Arg(24)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareBendFrameLongBox)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DivoDavuPreview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverChainFinder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DidovOvazovWorkingMesh)->Unit(benchmark::kMillisecond);

}  // namespace zelkor
