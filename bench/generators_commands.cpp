// Replays of the undoable generators beside a large model: a roof's linked append log (whole
// half-edge and edge arrays written back on each undo and redo) and a wall opening's composite
// record, both on a linked grid of up to 1000 x 1000 quads (1M faces). Each replay is linear
// in the saved arrays; the builders never run again.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/grid_fixture.h"
#include "core/commands/history.h"
#include "generators/generator_commands.h"
#include "generators/opening_commands.h"

namespace zelkor {
namespace {

Mesh linked_grid(std::uint32_t n) {
    Mesh mesh = bench::island_quad_grid(n, n);
    mesh.link_shared_edges();
    return mesh;
}

// One flat roof built off the grid, then undo and redo replayed: each pair writes the whole
// half-edge and edge arrays twice.
void BM_RoofReplayBesideGrid(benchmark::State& state) {
    const std::uint32_t n = static_cast<std::uint32_t>(state.range(0));
    Mesh mesh = linked_grid(n);
    CommandHistory history;
    const std::vector<Vec2> plan = {{-20, 0}, {-10, 0}, {-10, 8}, {-20, 8}};
    history.execute(std::make_unique<BuildFlatRoofCommand>(mesh, plan, FlatRoofSpec{},
                                                           RoofOptions{}));
    for (auto _ : state) {
        history.undo();
        history.redo();
    }
    state.counters["faces"] = static_cast<double>(mesh.faces().size());
    state.counters["half_edges"] = static_cast<double>(mesh.half_edges().size());
}
BENCHMARK(BM_RoofReplayBesideGrid)->Arg(100)->Arg(316)->Arg(1000)->Unit(benchmark::kMillisecond);

// One opening cut into a wall face off the grid, then undo and redo replayed: the record
// holds the faces and edges the cut killed and its appended range, so a pair costs little
// beyond the range whatever the size of the model.
void BM_OpeningReplayBesideGrid(benchmark::State& state) {
    const std::uint32_t n = static_cast<std::uint32_t>(state.range(0));
    Mesh mesh = linked_grid(n);
    const std::uint32_t a = mesh.add_vertex({-10, -5, 0});
    const std::uint32_t b = mesh.add_vertex({-6, -5, 0});
    const std::uint32_t c = mesh.add_vertex({-6, -5, 3});
    const std::uint32_t d = mesh.add_vertex({-10, -5, 3});
    const std::uint32_t face = *mesh.add_quad(a, b, c, d);
    CommandHistory history;
    auto owned = std::make_unique<CutOpeningCommand>(mesh, face, 1, 1.2f, 1.0f, 0.9f, 0.0f);
    const CutOpeningCommand* cut = owned.get();
    history.execute(std::move(owned));
    for (auto _ : state) {
        history.undo();
        history.redo();
    }
    state.counters["faces"] = static_cast<double>(mesh.faces().size());
    state.counters["cut"] = cut->executed() ? 1.0 : 0.0;
}
BENCHMARK(BM_OpeningReplayBesideGrid)->Arg(100)->Arg(316)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelkor
