// The one-click repair at scale: a whole-model run over separate closed cubes with nothing to
// repair (up to 1,000,000 faces), the coplanar merge of an N x N grid of hard-edged coplanar
// quads (up to 40,000 faces, beside the dissolve-per-merge loop it replaces, up to 10,000),
// the split-curve pass with up to 4,000 candidate pieces, and undo plus redo of a run that
// closed one box among a million faces. Sizes grow by two or four so the growth can be read:
// near linear means the time per face (or merge, or piece) stays flat. The merge also reports
// the sizes of the record arrays it leaves: the one pass builds each face once, the loop
// merges into the faces it built in place (a merge through the dissolve would build the
// merged face anew, and the half-edges would grow with the sum of the merged rings). The
// test command's single run uses 1,000 cubes for the whole-model run and 2,000 for undo and
// redo.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/grid_fixture.h"
#include "bench/support/once.h"
#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "generators/face_merge_batch.h"
#include "generators/fixit_command.h"

namespace zelkor {
namespace {

void BM_FixItWholeModelNothingToRepair(benchmark::State& state) {
    const auto cubes = static_cast<std::uint32_t>(state.range(0));
    Document doc;
    bench::add_separate_cubes(doc.model_mesh(), cubes);
    for (auto _ : state) {
        FixItRequest request;
        request.whole_model = true;
        FixIt101Command command(&doc, &doc.model_mesh(), request);
        command.redo();
        if (!command.is_noop()) state.SkipWithError("the cubes needed a repair");
    }
    const double faces = 6.0 * cubes;
    state.counters["faces"] = faces;
    state.counters["per_face"] = benchmark::Counter(
        faces, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FixItWholeModelNothingToRepair)
    ->Arg(zelkor::bench::scene_size(41667, 1000))
    ->Arg(166667)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(zelkor::bench::rounds(2));

void coplanar_merge_grid(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    Mesh grid = bench::island_quad_grid(n, n);
    grid.link_shared_edges();
    std::uint64_t merged = 0;
    double records[4] = {0, 0, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m(grid);
        state.ResumeTiming();
        FixItCounts counts;
        bool changed = false;
        VertexPairSet merged_pairs, rejected_pairs;
        merge_coplanar_face_pairs(m, FixItScope{}, counts, changed, merged_pairs, rejected_pairs);
        merged = counts.faces_merged;
        records[0] = double(m.half_edges().size());
        records[1] = double(m.edges().size());
        records[2] = double(m.faces().size());
        records[3] = double(m.vertices().size());
    }
    state.counters["half_edges"] = records[0];
    state.counters["edges"] = records[1];
    state.counters["faces_after"] = records[2];
    state.counters["vertices"] = records[3];
    if (merged + 1 != std::uint64_t(n) * n) state.SkipWithError("the grid did not become one face");
    state.counters["merges"] = static_cast<double>(merged);
    state.counters["per_merge"] = benchmark::Counter(
        static_cast<double>(merged),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FixItCoplanarMergeGrid(benchmark::State& state) { coplanar_merge_grid(state); }
BENCHMARK(BM_FixItCoplanarMergeGrid)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Arg(zelkor::bench::scene_size(200, 100))
    ->Unit(benchmark::kMillisecond);

// The same merge by the dissolve-per-merge loop.
void BM_FixItCoplanarMergeGridStepwise(benchmark::State& state) {
    StepwiseFaceMerges stepwise;
    coplanar_merge_grid(state);
}
BENCHMARK(BM_FixItCoplanarMergeGridStepwise)
    ->Arg(25)
    ->Arg(50)
    ->Arg(zelkor::bench::scene_size(100, 50))
    ->Unit(benchmark::kMillisecond);

// Chains of loose edges, each drawn as `pieces` two-point curves in shuffled order.
void split_chains(Mesh& m, std::uint32_t chains, std::uint32_t pieces) {
    std::vector<std::vector<Vec3>> curves;
    for (std::uint32_t c = 0; c < chains; ++c) {
        std::uint32_t previous = 0;
        for (std::uint32_t i = 0; i <= pieces; ++i) {
            const Vec3 p{float(c), 0.01f * float(i), 0.0f};
            const std::uint32_t v = m.add_vertex(p);
            if (i > 0) {
                const std::uint32_t ha = m.append_half_edge();
                const std::uint32_t hb = m.append_half_edge();
                m.half_edges().write(ha).vertex = previous;
                m.half_edges().write(hb).vertex = v;
                m.make_edge(ha, hb);
                curves.push_back({m.vertices()[previous].position(), p});
            }
            previous = v;
        }
    }
    std::uint32_t seed = 7;
    for (std::size_t i = curves.size(); i > 1; --i) {
        seed = seed * 1664525u + 1013904223u;
        std::swap(curves[i - 1], curves[(seed >> 8) % i]);
    }
    for (auto& c : curves) m.add_curve(std::move(c), false);
}

void BM_FixItSplitCurves(benchmark::State& state) {
    const auto pieces = static_cast<std::uint32_t>(state.range(0));
    Mesh chains;
    split_chains(chains, pieces / 4, 4);
    std::uint64_t joins = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m(chains);
        state.ResumeTiming();
        FixItCounts counts;
        bool changed = false;
        repair_split_curves(m, FixItScope{}, counts, changed);
        joins = counts.split_curves_repaired;
    }
    if (joins != pieces - pieces / 4) state.SkipWithError("not every chain joined");
    state.counters["joins"] = static_cast<double>(joins);
    state.counters["per_piece"] = benchmark::Counter(
        static_cast<double>(pieces),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FixItSplitCurves)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_FixItUndoRedoMillionFaces(benchmark::State& state) {
    Document doc;
    Mesh& root = doc.model_mesh();
    bench::add_separate_cubes(root, bench::scene_size(166667u, 2000u));
    root.erase_face(3);  // one cube open: the run closes it
    FixItRequest request;
    request.whole_model = true;
    FixIt101Command command(&doc, &root, request);
    command.redo();
    if (command.counts.facets_added != 1) state.SkipWithError("the open cube was not closed");
    for (auto _ : state) {
        command.undo();
        command.redo();
    }
    state.counters["faces"] = static_cast<double>(root.faces().size());
}
BENCHMARK(BM_FixItUndoRedoMillionFaces)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));

}  // namespace
}  // namespace zelkor
