// The drawing and selecting tools: a Line click (both segment ends, the edge-graph test,
// the curve split, the path search, the stroke healer and both dry runs) and a Rectangle
// click on grids of 10,000 and 1,000,000 faces (the cost must not follow the face count
// beyond the index queries); find_curve_path on a 100 x 100 web of split lines, bounded by
// its visit budget; a Shift-click that adds or removes a 100,000-face smooth surface; the
// Wall preview of a 200-corner run; 100,000 Freehand moves.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bench/grid_fixture.h"
#include "bench/support/once.h"
#include "core/commands/history.h"
#include "core/mesh/mesh.h"
#include "tools/drawn_run.h"
#include "tools/freehand_tool.h"
#include "tools/inference.h"
#include "tools/line_tool.h"
#include "tools/rectangle_tools.h"
#include "tools/select_tool.h"
#include "tools/wall_tool.h"

namespace zelkor {
namespace {

struct Bench {
    Mesh mesh;
    InferenceEngine engine;
    CommandHistory history;
    ToolContext context;
};

Bench& grid(std::uint32_t side) {
    static std::unique_ptr<Bench> small;
    static std::unique_ptr<Bench> large;
    std::unique_ptr<Bench>& slot = side <= 100 ? small : large;
    if (!slot) {
        slot = std::make_unique<Bench>();
        slot->mesh = bench::island_quad_grid(side, side);
        slot->mesh.link_shared_edges();
        rebuild_inference_with_index(slot->engine, slot->mesh);
        slot->context.mesh = &slot->mesh;
        slot->context.inference = &slot->engine;
        slot->context.history = &slot->history;
        slot->context.exact_point = true;
        slot->context.pick_radius = 0.1f;
    }
    return *slot;
}

void undo_all(Bench& b) {
    while (b.history.can_undo()) b.history.undo();
    b.history.clear();
}

// Two clicks inside one quad of the grid: for the Line the segment lies on the face from
// interior point to interior point, so every case of the segment end runs and nothing
// closes; for the Rectangle the two clicks are its corners.
// The first edit of a freshly built grid grows its full element arrays (once per doubling, as
// after loading a model); that click is made before the timing, so the figures are per click.
template <class T>
void click_twice_on_grid(benchmark::State& state) {
    Bench& b = grid(std::uint32_t(state.range(0)));
    const float mid = float(state.range(0)) / 2.0f;
    const auto click_twice = [&] {
        T tool;
        tool.on_click(b.context, Vec3{mid + 0.2f, mid + 0.2f, 0.0f});
        tool.on_click(b.context, Vec3{mid + 0.7f, mid + 0.6f, 0.0f});
        return tool.is_busy();
    };
    click_twice();
    undo_all(b);
    for (auto _ : state) {
        benchmark::DoNotOptimize(click_twice());
        state.PauseTiming();
        undo_all(b);
        state.ResumeTiming();
    }
    state.counters["faces"] = double(b.mesh.faces().size());
}

void BM_LineClickOnGrid(benchmark::State& state) {
    click_twice_on_grid<LineTool>(state);
}
BENCHMARK(BM_LineClickOnGrid)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RectangleClickOnGrid(benchmark::State& state) {
    click_twice_on_grid<RectangleTool>(state);
}
BENCHMARK(BM_RectangleClickOnGrid)->Arg(100)->Arg(1000)->Iterations(zelkor::bench::rounds(20))->Unit(benchmark::kMillisecond);

// Every junction of the web branches three ways; the target is on no curve.
void BM_FindCurvePathOnWeb(benchmark::State& state) {
    Mesh mesh;
    const int n = 100;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i + 1 < n; ++i) {
            mesh.add_curve({Vec3{float(i), float(j), 0}, Vec3{float(i + 1), float(j), 0}}, false);
            mesh.add_curve({Vec3{float(j), float(i), 0}, Vec3{float(j), float(i + 1), 0}}, false);
        }
    }
    for (auto _ : state) {
        std::vector<Vec3> points{Vec3{50, 50, 0}};
        std::vector<std::uint64_t> ids;
        benchmark::DoNotOptimize(find_curve_path(mesh, Vec3{50, 50, 0}, Vec3{0.5f, 0.5f, 0}, {}, points, ids));
    }
    state.counters["curves"] = double(mesh.curves().size());
}
BENCHMARK(BM_FindCurvePathOnWeb)->Unit(benchmark::kMillisecond);

// One smooth surface of 100,000 faces (every edge soft); Shift-click adds it, the next
// Shift-click removes it.
void BM_ShiftClickSmoothSurface(benchmark::State& state) {
    static std::unique_ptr<Bench> b = [] {
        auto s = std::make_unique<Bench>();
        // (The first 25 rows only in the single checking run: the clicked face is in row 2.)
        s->mesh = bench::island_quad_grid(400, bench::scene_size(250u, 25u));
        s->mesh.link_shared_edges();
        for (std::uint32_t e = 0; e < s->mesh.edges().size(); ++e) s->mesh.set_edge_soft(e, 1);
        s->context.mesh = &s->mesh;
        s->context.pick_radius = 0.1f;
        s->mesh.surface_faces(0, false, 0.999f);  // the spatial index is built before timing
        return s;
    }();
    SelectTool tool;
    tool.set_selection({0}, {});
    for (auto _ : state) {
        b->context.shift = true;
        b->context.has_hover = true;
        b->context.hover_face = 1000;
        tool.on_click(b->context, Vec3{200.5f, 2.5f, 0.0f});
        benchmark::DoNotOptimize(tool.faces.size());
    }
    state.counters["faces"] = double(b->mesh.faces().size());
}
BENCHMARK(BM_ShiftClickSmoothSurface)->Iterations(zelkor::bench::rounds(4))->Unit(benchmark::kMillisecond);

void BM_WallPreview200Corners(benchmark::State& state) {
    WallTool tool;
    for (int i = 0; i < 200; ++i) {
        const float a = float(i) * 0.031f;
        tool.points.push_back(Vec3{float(i) * 0.5f, 3.0f * std::sin(a * 5.0f), 0.0f});
    }
    ToolContext context;
    for (auto _ : state) {
        const ToolPreview p = tool.preview(context, Vec3{120, 4, 0});
        benchmark::DoNotOptimize(p.segments.size());
    }
}
BENCHMARK(BM_WallPreview200Corners)->Unit(benchmark::kMicrosecond);

void BM_FreehandMoves(benchmark::State& state) {
    Mesh mesh;
    ToolContext context;
    context.mesh = &mesh;
    context.pick_radius = 0.04f;
    for (auto _ : state) {
        FreehandTool tool;
        tool.on_click(context, Vec3{0, 0, 0});
        for (int i = 1; i <= 100000; ++i) {
            const float t = float(i) * 0.001f;
            tool.on_move(context, Vec3{t, std::sin(t), 0.3f});
        }
        benchmark::DoNotOptimize(tool.samples.size());
    }
}
BENCHMARK(BM_FreehandMoves)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelkor
