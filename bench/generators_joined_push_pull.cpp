// Joined Push Pull on 100,000 faces (the first 100 rows) of a 1000 x 1000 quad grid (Joint,
// Normal, Extrude, which falls back to Normal on a flat grid), the command's undo and redo at
// 1,000,000 faces, combining two selections of 10^6 ids, and nesting 5,000 copies.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/once.h"
#include "core/document/element_selection.h"
#include "core/mesh/mesh.h"
#include "generators/jpp_command.h"
#include "generators/joined_push_pull.h"
#include "generators/nesting.h"
#include "grid_fixture.h"

namespace zelkor {
namespace {

// (A tenth of the side and of the rows in the single checking run, and fewer ids and parts
// below.)
const std::uint32_t kSide = bench::scene_size(1000u, 100u);
const std::uint32_t kRows = bench::scene_size(100u, 10u);

// Built on the first call and then shared by the benchmarks here; it is const, so each one that
// changes the mesh works on its own copy.
const Mesh& linked_grid() {
    static const Mesh grid = [] {
        Mesh m = bench::island_quad_grid(kSide, kSide);
        m.link_shared_edges();
        return m;
    }();
    return grid;
}

// Takes ids 0 to kSide * kRows - 1, which is 100,000 at full size. kRows must stay at or below
// kSide, or the ids would run past the grid's faces.
std::vector<std::uint32_t> first_rows() {
    std::vector<std::uint32_t> faces(kSide * kRows);
    for (std::uint32_t i = 0; i < faces.size(); ++i) faces[i] = i;
    return faces;
}

void BM_JppMode(benchmark::State& state) {
    JppParams params;
    params.mode = static_cast<std::int32_t>(state.range(0));
    params.offset = 0.25;
    const std::vector<std::uint32_t> faces = first_rows();
    JppResult result;
    for (auto _ : state) {
        // The push changes the mesh, so each pass starts from a new copy of the grid, made off the
        // clock.
        state.PauseTiming();
        Mesh mesh = linked_grid();
        state.ResumeTiming();
        result = joined_push_pull(mesh, faces, params);
        state.PauseTiming();
        // Emptied while paused; otherwise the destructor at the end of the pass would free the
        // large mesh on the clock.
        mesh = Mesh();
        state.ResumeTiming();
    }
    // Looks at the last pass only, which speaks for the others because they all have the same
    // input.
    if (!result.ok) state.SkipWithError(result.message.c_str());
    state.counters["pushed"] = static_cast<double>(result.pushed);
    state.counters["moved"] = static_cast<double>(result.moved);
}

void BM_JppCommandUndoRedo(benchmark::State& state) {
    Mesh mesh = linked_grid();
    JppParams params;
    params.mode = 1;
    params.offset = 0.25;
    JppCommand command(&mesh, first_rows(), params);
    // The first run happens here, untimed, so the loop's undo has something to take back. Each
    // pass then ends in the pushed state, ready for the next undo, and the face count below is
    // read in that state.
    command.redo();
    if (!command.result.ok) state.SkipWithError(command.result.message.c_str());
    for (auto _ : state) {
        command.undo();
        command.redo();
    }
    state.counters["faces"] = static_cast<double>(mesh.faces().size());
}

void BM_CombineSelections(benchmark::State& state) {
    ElementSelection a, b;
    for (std::uint32_t i = 0, n = bench::scene_size(1000000u, 10000u); i < n; ++i) {
        // Even ids against multiples of three, both ascending, so the two lists share the
        // multiples of 6: with a million ids each, 333,334 are in both. Every operation therefore
        // meets shared and unshared ids.
        a.faces.push_back(i * 2);
        b.faces.push_back(i * 3);
    }
    const auto op = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        // The operations change the selection in place, so a new copy is needed; a second subtract
        // on the same one would find nothing left to remove.
        ElementSelection self = a;
        state.ResumeTiming();
        if (op == 0) self.add(b);
        if (op == 1) self.subtract(b);
        if (op == 2) self.toggle(b);
        benchmark::DoNotOptimize(self.faces.data());
    }
}

void BM_NestParts5000(benchmark::State& state) {
    std::vector<CutListPart> parts;
    // 50 rows of 100 copies make the 5,000 parts. Widths rise from 0.05 to 0.197 while heights
    // cycle through seven values from 0.04 to 0.052, so every part is far smaller than the sheet.
    for (int i = 0; i < 50; ++i) {
        CutListPart p;
        p.name = "part";
        p.width = 0.05f + 0.003f * static_cast<float>(i);
        p.height = 0.04f + 0.002f * static_cast<float>(i % 7);
        p.thickness = 0.018f;
        p.material = "MDF";
        p.quantity = bench::scene_size(100, 10);
        parts.push_back(p);
    }
    NestSheet sheet;
    sheet.width = 2.44f;
    sheet.height = 1.22f;
    sheet.thickness = 0.018f;
    sheet.material = "MDF";
    sheet.edge_trim = 0.005f;
    sheet.saw_kerf = 0.0032f;
    sheet.grained = false;
    NestResult result;
    for (auto _ : state) result = nest_parts(parts, sheet);
    if (!result.ok) state.SkipWithError(result.error.c_str());
    state.counters["sheets"] = static_cast<double>(result.sheets.size());
    state.counters["strips"] = static_cast<double>(result.strip_count());
}

// The count is fixed because the library would otherwise repeat until enough timed work had built
// up, with an untimed copy of the whole grid on each pass.
BENCHMARK(BM_JppMode)->Arg(1)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));
BENCHMARK(BM_JppCommandUndoRedo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CombineSelections)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestParts5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelkor
