// The Move tool's per-frame preview and the gathering steps of the editing tools on a
// 1,000,000-face grid: the ghost preview with 100,000 moving vertices (a cache hit must stay
// well under 1 ms; a rebuild is reported), vertices_to_move and loose_edge_segments on a
// 100,000-face selection, the Tape's first click with 1,000 component instances in the
// scene, and one erase-drag sample.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/grid_fixture.h"
#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "tools/edit_tools.h"
#include "tools/move_tool.h"
#include "tools/tape_tool.h"

namespace zelkor {
namespace {

struct Scene {
    Document document;
    ToolContext context;
    MoveTool move;
};

// The first 100 rows of the 1000 x 1000 grid: 100,000 faces, 101,101 vertices.
Scene& scene() {
    static std::unique_ptr<Scene> s = [] {
        auto out = std::make_unique<Scene>();
        Mesh& mesh = out->document.model_mesh();
        mesh = bench::island_quad_grid_or_middle(1000, 1000, 100);
        mesh.link_shared_edges();
        mesh.spatial_index();  // current, as after the inference rebuild that follows every edit
        out->context.mesh = &mesh;
        out->context.document = &out->document;
        // (The single checking run's grid is smaller: all of it then.)
        const auto faces = static_cast<std::uint32_t>(std::min<std::uint64_t>(100000, mesh.faces().size()));
        const auto edges = static_cast<std::uint32_t>(std::min<std::uint64_t>(200000, mesh.edges().size()));
        for (std::uint32_t f = 0; f < faces; ++f) out->move.sel_faces.push_back(f);
        for (std::uint32_t e = 0; e < edges; ++e) out->move.sel_edges.push_back(e);
        out->move.sel_vertices.clear();
        out->move.started = true;
        ComponentDefinition part;
        part.id = "part";
        part.name = "Part";
        part.mesh = bench::island_quad_grid(40, 25);
        part.mesh.link_shared_edges();
        out->document.add_definition(std::move(part));
        for (int i = 0; i < 1000; ++i) {
            const Mat4 at = Mat4::translation(Vec3{float(i % 32) * 45.0f, float(i / 32) * 30.0f, 3.0f});
            out->document.create_instance(out->document.root(), "part", "", at, true);
        }
        return out;
    }();
    return *s;
}

void BM_MovePreviewGhostCacheHit(benchmark::State& state) {
    Scene& s = scene();
    s.context.ghost_preview = true;
    s.move.cache_mesh = nullptr;
    s.move.preview(s.context, Vec3{0, 0, 1});
    const std::uint64_t rebuilds = s.move.cache_rebuilds;
    for (auto _ : state) {
        ToolPreview p = s.move.preview(s.context, Vec3{0, 0, 1});
        benchmark::DoNotOptimize(p.segments.data());
    }
    state.counters["rebuilds"] = double(s.move.cache_rebuilds - rebuilds);
    state.counters["edges"] = double(s.move.cache_edges.size());
}
BENCHMARK(BM_MovePreviewGhostCacheHit)->Unit(benchmark::kMicrosecond);

void BM_MovePreviewGhostRebuild(benchmark::State& state) {
    Scene& s = scene();
    s.context.ghost_preview = true;
    for (auto _ : state) {
        s.move.cache_mesh = nullptr;  // as after an edit of the mesh
        ToolPreview p = s.move.preview(s.context, Vec3{0, 0, 1});
        benchmark::DoNotOptimize(p.segments.data());
    }
}
BENCHMARK(BM_MovePreviewGhostRebuild)->Unit(benchmark::kMillisecond);

void BM_VerticesToMove100kFaces(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        std::vector<std::uint32_t> v = s.move.vertices_to_move(*s.context.mesh);
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_VerticesToMove100kFaces)->Unit(benchmark::kMillisecond);

void BM_LooseEdgeSegments100kFaces(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        std::vector<MoveSegment> v = s.move.loose_edge_segments(s.context);
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_LooseEdgeSegments100kFaces)->Unit(benchmark::kMillisecond);

void BM_TapeFirstClickWith1000Instances(benchmark::State& state) {
    Scene& s = scene();
    ToolContext context = s.context;
    for (auto _ : state) {
        TapeTool tape;
        tape.on_click(context, Vec3{500.3f, 500.0005f, 0});  // inside a grid edge
        benchmark::DoNotOptimize(tape.parallel);
        TapeTool miss;
        miss.on_click(context, Vec3{-50.0f, -50.0f, 0});  // nothing: every instance searched
        benchmark::DoNotOptimize(miss.parallel);
    }
}
BENCHMARK(BM_TapeFirstClickWith1000Instances)->Unit(benchmark::kMillisecond);

void BM_EraseDragSampleOverEmptySpace(benchmark::State& state) {
    Scene& s = scene();
    ToolContext context = s.context;
    context.pick_radius = 0.05f;
    EraseTool erase;
    for (auto _ : state) {
        benchmark::DoNotOptimize(erase.erase_linework(context, Vec3{500.5f, 500.5f, 2.0f}));
    }
}
BENCHMARK(BM_EraseDragSampleOverEmptySpace)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelkor
