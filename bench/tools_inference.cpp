// The inference engine on a 1,000,000-face mesh with 1,000 curves, 96 guides and 1,000
// instances of a 1,000-face component: infer_point and infer_along_direction with the cursor
// on a vertex, an edge, a face and in empty space (each must stay well under a frame, below
// 1 ms), infer_point again while a section cuts away everything beyond x = 500.4, and
// rebuild_inference_with_index after a one-face edit at two mesh sizes (its cost must follow
// curves and guides, not faces).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/grid_fixture.h"
#include "core/mesh/mesh.h"
#include "tools/inference.h"

namespace zelkor {
namespace {

struct Scene {
    Mesh mesh;
    Mesh part;
    InferenceEngine engine;
};

void add_annotations(Mesh& m, float span) {
    for (int i = 0; i < 1000; ++i) {
        const float x = float(i % 100) * span / 100.0f + 0.25f;
        const float y = float(i / 100) * span / 10.0f + 0.25f;
        m.add_curve({Vec3{x, y, 0.5f}, Vec3{x + 0.2f, y, 0.5f}, Vec3{x + 0.2f, y + 0.2f, 0.5f}}, i % 2 == 0);
    }
    for (int i = 0; i < 48; ++i) {
        m.add_guide({float(i) * 7.0f, -5, 0}, {float(i) * 7.0f, span + 5, 0}, 0);
        m.add_guide({-5, float(i) * 7.0f + 0.5f, 0}, {span + 5, float(i) * 7.0f + 0.5f, 0}, 0);
    }
}

Scene& big_scene() {
    static std::unique_ptr<Scene> scene = [] {
        auto s = std::make_unique<Scene>();
        s->mesh = bench::island_quad_grid_or_middle(1000, 1000, 100);
        s->mesh.link_shared_edges();
        add_annotations(s->mesh, 1000.0f);
        s->part = bench::island_quad_grid(40, 25);
        s->part.link_shared_edges();
        std::vector<std::pair<std::shared_ptr<MeshSpatialIndex>, Mat4>> list;
        const auto index = s->part.spatial_index();
        for (int i = 0; i < 1000; ++i) {
            list.emplace_back(index, Mat4::translation(Vec3{float(i % 32) * 45.0f, float(i / 32) * 30.0f, 3.0f}));
        }
        rebuild_inference_with_index(s->engine, s->mesh);
        s->engine.set_other_meshes(list);
        return s;
    }();
    return *scene;
}

const Vec3 kCursors[4] = {
    {500.01f, 500.02f, 0.01f},  // a vertex
    {500.5f, 500.03f, 0.0f},    // an edge
    {500.3f, 500.6f, 0.004f},   // a face
    {-60.0f, -60.0f, 40.0f},    // empty space
};
const char* kCursorNames[4] = {"vertex", "edge", "face", "empty"};

void BM_infer_point(benchmark::State& state) {
    Scene& s = big_scene();
    const Vec3 p = kCursors[state.range(0)];
    s.engine.anchor.reset();
    for (auto _ : state) {
        s.engine.clear_sticky_snap();
        benchmark::DoNotOptimize(infer_point(s.engine, p, 0.15f));
    }
    state.SetLabel(kCursorNames[state.range(0)]);
}
BENCHMARK(BM_infer_point)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_infer_point_with_a_section_cut(benchmark::State& state) {
    Scene& s = big_scene();
    const Vec3 p = kCursors[state.range(0)];
    s.engine.anchor.reset();
    s.engine.cut = CutAwayPlane{{500.4f, 0, 0}, {1, 0, 0}};
    for (auto _ : state) {
        s.engine.clear_sticky_snap();
        benchmark::DoNotOptimize(infer_point(s.engine, p, 0.15f));
    }
    s.engine.cut.reset();
    state.SetLabel(kCursorNames[state.range(0)]);
}
BENCHMARK(BM_infer_point_with_a_section_cut)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_infer_along_direction(benchmark::State& state) {
    Scene& s = big_scene();
    const Vec3 p = kCursors[state.range(0)];
    s.engine.anchor = p - Vec3{3.0f, 0.0f, 0.0f};
    s.engine.locked_dir = Vec3{1, 0, 0};
    for (auto _ : state) benchmark::DoNotOptimize(infer_along_direction(s.engine, p, 0.15f));
    s.engine.anchor.reset();
    s.engine.locked_dir.reset();
    state.SetLabel(kCursorNames[state.range(0)]);
}
BENCHMARK(BM_infer_along_direction)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// One vertex moved, then the rebuild (the index catches up on the changed chunk only).
void BM_rebuild_after_one_face_edit(benchmark::State& state) {
    const std::uint32_t side = std::uint32_t(state.range(0));
    Mesh mesh = bench::island_quad_grid(side, side);
    mesh.link_shared_edges();
    add_annotations(mesh, float(side));
    InferenceEngine engine;
    rebuild_inference_with_index(engine, mesh);
    float z = 0.0f;
    for (auto _ : state) {
        z += 0.001f;
        mesh.touch(kDirtyVertices);
        mesh.vertices().write(side + 2).z = z;
        rebuild_inference_with_index(engine, mesh);
    }
    state.counters["faces"] = double(side) * side;
}
BENCHMARK(BM_rebuild_after_one_face_edit)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelkor
