// The RodorAd3 clean-up at scale: a full default run over separate closed cubes with nothing
// to do (up to 1,000,000 faces), the coplanar merge of an N x N grid of hard-edged coplanar
// quads (up to 40,000 faces, beside the dissolve-per-merge loop it replaces, up to 10,000),
// the duplicate-name fix and the unique-name search over 10,000 equal names, and the
// material grouping over 10,000 materials. Sizes grow by two or four so the growth can be read:
// near linear means the time per item stays flat.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/grid_fixture.h"
#include "bench/support/once.h"
#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"
#include "generators/face_merge_batch.h"
#include "generators/rodorad3_command.h"
#include "generators/rodorad3_passes.h"

namespace zelkor {
namespace {

// Call after the timing loop with the items of one iteration, not the total over the run: the
// invariant-rate flag multiplies by the iteration count itself, and the invert flag turns items
// per second into seconds per item. With 600 items, 10 iterations and 3 s, per_item is 3 / 6000 =
// 0.0005 s.
void per_item(benchmark::State& state, const char* name, double items) {
    state.counters[name] = items;
    state.counters["per_item"] = benchmark::Counter(
        items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One document serves every iteration without a copy or an undo, which holds only while redo()
// finds nothing to change; the is_noop() check guards that.
void BM_Rodorad3FullRunNothingToDo(benchmark::State& state) {
    const auto cubes = static_cast<std::uint32_t>(state.range(0));
    Document doc;
    MaterialLibrary library;
    library.add(Material{});
    bench::add_separate_cubes(doc.model_mesh(), cubes);
    for (auto _ : state) {
        // Built anew each time because the command takes the scope by move.
        Rodorad3Scope scope;
        scope.whole_model = true;
        Rodorad3Command command(&doc, &doc.model_mesh(), &library, std::move(scope),
                                Rodorad3Options{}, 0);
        command.redo();
        if (!command.is_noop()) state.SkipWithError("the cubes needed a clean-up");
    }
    // Six quads a cube, so the largest argument, 166667, makes 1,000,002 faces.
    per_item(state, "faces", 6.0 * cubes);
}
BENCHMARK(BM_Rodorad3FullRunNothingToDo)
    ->Arg(417)
    ->Arg(41667)
    ->Arg(166667)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(zelkor::bench::rounds(2));

// Shared body of the two merge benchmarks, so both time the same grid and pass the same check.
// Edges are linked once, before the loop, and each untimed copy starts from that linked grid. The
// copy is destroyed with the clock running, so freeing it counts in both.
void merge_grid(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    Mesh grid = bench::island_quad_grid(n, n);
    grid.link_shared_edges();
    std::uint64_t merges = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m(grid);
        state.ResumeTiming();
        merges = rodorad3_merge_faces(m, Rodorad3Options{}, {}, {}).first;
    }
    // Joining n * n faces into one takes one merge fewer than there are faces: 624 for n = 25. The
    // count comes from the last iteration.
    if (merges + 1 != std::uint64_t(n) * n) state.SkipWithError("the grid did not become one face");
    per_item(state, "merges", static_cast<double>(merges));
}

void BM_Rodorad3MergeGrid(benchmark::State& state) { merge_grid(state); }
BENCHMARK(BM_Rodorad3MergeGrid)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Arg(zelkor::bench::scene_size(200, 100))
    ->Unit(benchmark::kMillisecond);

// The same merge by the dissolve-per-merge loop.
void BM_Rodorad3MergeGridStepwise(benchmark::State& state) {
    // Not passed on: its lifetime around the call is all that sets this run apart from
    // BM_Rodorad3MergeGrid. Keep it a named local, since an unnamed temporary would be gone before
    // the merging starts.
    StepwiseFaceMerges stepwise;
    merge_grid(state);
}
BENCHMARK(BM_Rodorad3MergeGridStepwise)
    ->Arg(25)
    ->Arg(50)
    ->Arg(zelkor::bench::scene_size(100, 50))
    ->Unit(benchmark::kMillisecond);

// The definitions differ in id but share one name, and each has an instance in the scene.
void BM_Rodorad3DuplicateNames(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    Document doc;
    MaterialLibrary library;
    for (std::uint32_t i = 0; i < n; ++i) {
        ComponentDefinition d;
        d.id = "door" + std::to_string(i);
        d.name = "Door";
        doc.add_definition(std::move(d));
        doc.create_instance(doc.root(), "door" + std::to_string(i), "Door", Mat4{}, false);
    }
    Rodorad3Options options;
    // These four passes are switched off to keep their work out of the time per name.
    options.purge = false;
    options.merge_faces = false;
    options.repair_split_edges = false;
    options.remove_lonely_edges = false;
    for (auto _ : state) {
        Rodorad3Scope scope;
        scope.whole_model = true;
        Rodorad3Command command(&doc, &doc.model_mesh(), &library, std::move(scope), options, 0);
        command.redo();
        // One definition keeps the plain name, so 2500 equal names give 2499 fixes.
        if (command.counters.duplicate_component_names_fixed + 1 != n) {
            state.SkipWithError("not every repeat was renamed");
            break;
        }
        // Undo brings the equal names back for the next iteration, off the clock; without it the
        // second redo() would find no repeats and the check above would fail.
        state.PauseTiming();
        command.undo();
        state.ResumeTiming();
    }
    per_item(state, "names", n);
}
BENCHMARK(BM_Rodorad3DuplicateNames)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);

// Taken names run from "Door" and "Door#1" to "Door#" + (n - 1) without a gap, so the first free
// one is "Door#" + n: "Door#2500" for n = 2500.
void BM_Rodorad3UniqueName(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    Document doc;
    for (std::uint32_t i = 0; i < n; ++i) {
        ComponentDefinition d;
        d.id = "door" + std::to_string(i);
        d.name = i == 0 ? std::string("Door") : "Door#" + std::to_string(i);
        doc.add_definition(std::move(d));
    }
    std::string name;
    for (auto _ : state) name = unique_component_name(doc, "Door");
    if (name != "Door#" + std::to_string(n)) state.SkipWithError("wrong free name");
    per_item(state, "names", n);
}
BENCHMARK(BM_Rodorad3UniqueName)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Rodorad3GroupMaterials(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const bool distinct = state.range(1) != 0;
    MaterialLibrary library;
    for (std::uint32_t i = 0; i < n; ++i) {
        Material m;
        // Two base-256 digits of i keep the colours distinct up to 65,536 materials; i = 300 gives
        // 44/255 and 1/255. Without this line all the materials are equal.
        if (distinct) m.albedo = {float(i % 256) / 255.0f, float(i / 256 % 256) / 255.0f, 0.5f};
        library.add(m);
    }
    std::vector<std::int32_t> table;
    for (auto _ : state) table = group_identical_materials(library, true);
    const auto merged = static_cast<std::uint32_t>(
        std::count_if(table.begin(), table.end(), [](std::int32_t t) { return t != -1; }));
    // An entry of -1 counts as not merged. Distinct materials must leave the whole table at -1;
    // equal ones must leave exactly two such entries, so 2500 materials give 2498 merges.
    if (merged != (distinct ? 0u : n - 2)) state.SkipWithError("wrong merge table");
    per_item(state, "materials", n);
}
// The second argument picks the case: 0 for equal materials, 1 for distinct ones.
BENCHMARK(BM_Rodorad3GroupMaterials)
    ->Args({2500, 0})
    ->Args({10000, 0})
    ->Args({2500, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelkor
