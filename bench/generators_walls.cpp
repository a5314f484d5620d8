// Wall runs at growing sizes: the band trace alone and the whole build of a grid of rooms
// (T and X junctions, one outer and many courts), a long curved run of short segments
// (softened side edges), and the undoable command's build, undo and redo beside a large
// existing wall. The figures should grow near linearly with the segment count.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/commands/history.h"
#include "core/mesh/mesh.h"
#include "generators/wall_commands.h"
#include "generators/wall_runs.h"

namespace zelkor {
namespace {

// The walls of an n x n grid of 4 m rooms: 2n(n + 1) segments.
std::vector<WallSegment> room_grid(int n) {
    std::vector<WallSegment> out;
    const float size = 4.0f;
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j < n; ++j) {
            out.push_back({{j * size, i * size, 0}, {(j + 1) * size, i * size, 0}});
            out.push_back({{i * size, j * size, 0}, {i * size, (j + 1) * size, 0}});
        }
    }
    return out;
}

// A closed circular run of n segments.
std::vector<WallSegment> circle_run(int n, float radius) {
    std::vector<WallSegment> out;
    const auto at = [&](int i) {
        const double t = 2.0 * std::numbers::pi * (i % n) / n;
        return Vec3{static_cast<float>(radius * std::cos(t)),
                    static_cast<float>(radius * std::sin(t)), 0.0f};
    };
    for (int i = 0; i < n; ++i) out.push_back({at(i), at(i + 1)});
    return out;
}

WallRunOptions run_options() {
    WallRunOptions o;
    o.relink_edges = true;
    o.mitre_limit = 8.0f;
    return o;
}

void BM_WallBandsRoomGrid(benchmark::State& state) {
    const std::vector<WallSegment> segments = room_grid(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        WallBandsResult r = wall_bands(segments, 0.1f, -0.1f, 8.0f);
        benchmark::DoNotOptimize(r.outlines.data());
    }
    state.counters["segments"] = static_cast<double>(segments.size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(segments.size()));
}
BENCHMARK(BM_WallBandsRoomGrid)->Arg(10)->Arg(40)->Arg(160)->Unit(benchmark::kMillisecond);

// Builds the run into a fresh mesh per iteration and reports its size.
void build_runs(benchmark::State& state, const std::vector<WallSegment>& segments) {
    std::uint64_t faces = 0;
    for (auto _ : state) {
        Mesh mesh;
        const WallRunResult r = build_wall_run(mesh, segments, 3.0f, 0.2f, 1, run_options());
        if (!r.ok) state.SkipWithError(r.message);
        faces = r.faces.size();
    }
    state.counters["segments"] = static_cast<double>(segments.size());
    state.counters["faces"] = static_cast<double>(faces);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(segments.size()));
}

void BM_BuildWallRunRoomGrid(benchmark::State& state) {
    build_runs(state, room_grid(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_BuildWallRunRoomGrid)->Arg(10)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond);

void BM_BuildWallRunCurved(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    build_runs(state, circle_run(n, n * 0.05f));
}
// Segments stay 0.31 m long, so the radius grows with the count; beyond about ten thousand
// segments the radius reaches kilometres, where 32-bit coordinates no longer resolve the
// joints of such short segments.
BENCHMARK(BM_BuildWallRunCurved)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One room built, undone and redone through the history beside an existing grid of n x n
// rooms: the saved link arrays make undo and redo linear in the whole mesh. Each run starts
// from a copy of the grid with room for the new room's elements (not timed): the undone room
// stays behind as dead slots, so runs on one mesh would each see a mesh grown by the runs
// before.
void BM_WallCommandBesideGrid(benchmark::State& state) {
    Mesh grid;
    build_wall_run(grid, room_grid(static_cast<int>(state.range(0))), 3.0f, 0.2f, 1, run_options());
    const std::vector<WallSegment> room = {{{-10, 0, 0}, {-6, 0, 0}},
                                           {{-6, 0, 0}, {-6, 4, 0}},
                                           {{-6, 4, 0}, {-10, 4, 0}},
                                           {{-10, 4, 0}, {-10, 0, 0}}};
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh = grid;
        mesh.reserve_more(1024, 4096, 2048, 1024);
        state.ResumeTiming();
        CommandHistory history;
        history.execute(
            std::make_unique<BuildWallRunCommand>(mesh, room, 3.0f, 0.2f, 1, run_options()));
        history.undo();
        history.redo();
        history.undo();
        state.PauseTiming();
        mesh = Mesh();
        state.ResumeTiming();
    }
    state.counters["half_edges"] = static_cast<double>(grid.half_edges().size());
}
BENCHMARK(BM_WallCommandBesideGrid)->Arg(10)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelkor
