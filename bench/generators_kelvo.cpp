// Grip-box deformation on a 1,000 x 1,000 quad grid (1,000,000 faces): the mesh command over
// every face (each vertex once through a mark per vertex), its undo and redo; the nodes
// command on a group of that grid, its undo and redo; and the preview of one frame. The
// commands should stay linear in the faces; the preview is constant.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/document/document.h"
#include "generators/kelvo_commands.h"
#include "generators/kelvo_scale.h"
#include "grid_fixture.h"

namespace zelkor {
namespace {

const Mesh& million_faces() {
    static const Mesh grid = [] {
        Mesh m = bench::island_quad_grid_or_middle(1000, 1000, 100);
        m.link_shared_edges();
        return m;
    }();
    return grid;
}

KelvoScaleParams scale_corner(const Aabb& box, float factor) {
    KelvoScaleParams p;
    p.mode = kKelvoBoxScaling;
    p.pick = kelvo_pick_grip(kKelvoBoxScaling, 7, -1);
    p.box = box;
    p.factors = {factor, factor, factor};
    return p;
}

void BM_KelvoMeshCommandAllFaces(benchmark::State& state) {
    Mesh m = million_faces();
    const std::vector<std::uint32_t> faces = m.alive_faces();
    Aabb box;
    m.compute_aabb(box);
    std::uint64_t moved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        m = million_faces();
        state.ResumeTiming();
        KelvoMeshCommand cmd(&m, faces, {}, scale_corner(box, 1.5f));
        cmd.redo();
        moved = cmd.moved;
    }
    state.counters["faces"] = static_cast<double>(faces.size());
    state.counters["moved"] = static_cast<double>(moved);
}

// Undo then redo of a command that has run: positions written back, normals refreshed.
void BM_KelvoMeshCommandUndoRedo(benchmark::State& state) {
    Mesh m = million_faces();
    Aabb box;
    m.compute_aabb(box);
    KelvoMeshCommand cmd(&m, m.alive_faces(), {}, scale_corner(box, 1.5f));
    cmd.redo();
    for (auto _ : state) {
        cmd.undo();
        cmd.redo();
    }
    state.counters["vertices"] = static_cast<double>(cmd.vertices.size());
}

struct GridDocument {
    Document doc;
    SceneNode* group = nullptr;
    Aabb box;
    Mat4 frame;
    bool own = false;
    GridDocument() {
        group = doc.create_group(doc.root(), "grid");
        group->mesh = million_faces();
        doc.scaling_box({group}, box, frame, own);
    }
};

void BM_KelvoNodesCommandFirstRun(benchmark::State& state) {
    GridDocument g;
    std::uint64_t changes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g.group->mesh = million_faces();
        state.ResumeTiming();
        KelvoNodesCommand cmd(&g.doc, {g.group}, scale_corner(g.box, 2.0f), g.frame, g.own);
        cmd.redo();
        changes = cmd.changes.size();
    }
    state.counters["changes"] = static_cast<double>(changes);
}

// Arg 0 times the undo (the redo between untimed), arg 1 the redo.
void BM_KelvoNodesCommandUndoRedo(benchmark::State& state) {
    GridDocument g;
    KelvoNodesCommand cmd(&g.doc, {g.group}, scale_corner(g.box, 2.0f), g.frame, g.own);
    cmd.redo();
    const bool time_redo = state.range(0) == 1;
    for (auto _ : state) {
        if (time_redo) state.PauseTiming();
        cmd.undo();
        if (time_redo) {
            state.ResumeTiming();
        } else {
            state.PauseTiming();
        }
        cmd.redo();
        if (!time_redo) state.ResumeTiming();
    }
}

void BM_KelvoPreview(benchmark::State& state) {
    KelvoScaleParams p;
    p.mode = kKelvoBoxTapering;
    p.pick = kelvo_pick_grip(kKelvoBoxTapering, 4, -1);
    p.box = {{0, 0, 0}, {3, 2, 1}};
    p.factors = {0.5f, 0.7f, 1.0f};
    const Mat4 frame = Mat4::translation({5, 5, 0}) * Mat4::rotation_z(0.3f);
    std::uint64_t segments = 0;
    for (auto _ : state) {
        const ToolPreview preview = kelvo_preview(p, frame);
        segments = preview.segments.size();
        benchmark::DoNotOptimize(preview.markers.data());
    }
    state.counters["segments"] = static_cast<double>(segments);
}

}  // namespace

BENCHMARK(BM_KelvoMeshCommandAllFaces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KelvoMeshCommandUndoRedo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KelvoNodesCommandFirstRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KelvoNodesCommandUndoRedo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KelvoPreview)->Unit(benchmark::kNanosecond);

}  // namespace zelkor
