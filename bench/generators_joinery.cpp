// A joint on a board inside a large model: the board is emitted beside a 1000 x 1000 vertex
// grid (untimed) and then grooved, rabbeted or drilled (timed). Finding the sides, the edge
// map and the solid check are single passes over the model and each ring point is one welded
// look-up, so a joint should cost tens of milliseconds at a million vertices and grow linearly
// with the model.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/support/once.h"
#include "core/mesh/mesh.h"
#include "generators/joinery.h"
#include "grid_fixture.h"

namespace zelkor {
namespace {

Mesh& model(std::uint32_t side) {
    static std::uint32_t built = 0;
    static Mesh mesh;
    if (built != side) {
        mesh = bench::island_quad_grid(side - 1, side - 1);
        mesh.link_shared_edges();
        built = side;
    }
    return mesh;
}

// Boards emitted so far, by every joint: joints on the same model never share a place.
std::uint64_t boards = 0;

// A fresh board away from the grid and from every earlier board.
PanelBox board_at(std::uint64_t k) {
    PanelBox box;
    box.origin = {static_cast<float>(k % 1000) * 0.7f, -2.0f - static_cast<float>(k / 1000) * 0.5f,
                  0.0f};
    return box;
}

template <class Joint>
void run_joint(benchmark::State& state, Joint joint) {
    // (Every joint of the single checking run on the smallest model.)
    const auto side = bench::scene_size(static_cast<std::uint32_t>(state.range(0)), 250u);
    Mesh& mesh = model(side);
    for (auto _ : state) {
        state.PauseTiming();
        const PanelBox box = board_at(boards++);
        emit_panel(mesh, box, PanelOptions{});
        state.ResumeTiming();
        const bool ok = joint(mesh, box);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("the joint was refused");
    }
    state.counters["model_vertices"] = static_cast<double>(mesh.vertices().size());
}

void BM_GrooveInLargeModel(benchmark::State& state) {
    run_joint(state, [](Mesh& m, const PanelBox& b) {
        return cut_groove(m, b, GrooveSpec{}, PanelOptions{}).ok;
    });
}

void BM_RabbetInLargeModel(benchmark::State& state) {
    run_joint(state, [](Mesh& m, const PanelBox& b) {
        return cut_rabbet(m, b, RabbetSpec{}, PanelOptions{}).ok;
    });
}

void BM_DowelsInLargeModel(benchmark::State& state) {
    run_joint(state, [](Mesh& m, const PanelBox& b) {
        return drill_dowels(m, b, DowelSpec{}, PanelOptions{}).ok;
    });
}

void BM_EmitPanelInLargeModel(benchmark::State& state) {
    // (Every joint of the single checking run on the smallest model.)
    const auto side = bench::scene_size(static_cast<std::uint32_t>(state.range(0)), 250u);
    Mesh& mesh = model(side);
    static std::uint64_t boards = 500000;
    for (auto _ : state) {
        const PanelResult r = emit_panel(mesh, board_at(boards++), PanelOptions{});
        benchmark::DoNotOptimize(r.ok);
    }
}

BENCHMARK(BM_GrooveInLargeModel)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(10));
BENCHMARK(BM_RabbetInLargeModel)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(10));
BENCHMARK(BM_DowelsInLargeModel)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(10));
BENCHMARK(BM_EmitPanelInLargeModel)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(10));

}  // namespace
}  // namespace zelkor
