// Face Maker's loop finder on 20,000 segments in one plane (half the cells already filled),
// the selection kit's whole-mesh rules with 1,000 seeds and its floods over 1,000,000 faces,
// and a mirror of 100,000 faces.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "generators/face_maker.h"
#include "generators/mirror_selection.h"
#include "generators/selection_kit.h"
#include "grid_fixture.h"
#include "triangle_grid.h"

namespace zelkor {
namespace {

// A 100 x 100 grid of unit cells drawn as 202 lines (20,200 segments); the lower half of
// the cells are faces already.
const Mesh& line_grid() {
    // Built on the first call and then shared by reference. Callers fetch it before their timed
    // loop, so the build stays out of the figures.
    static const Mesh mesh = [] {
        Mesh m;
        const int n = 100;
        for (int i = 0; i <= n; ++i) {
            std::vector<Vec3> row, col;
            for (int j = 0; j <= n; ++j) {
                row.push_back({float(j), float(i), 0});
                col.push_back({float(i), float(j), 0});
            }
            // Each pass adds one horizontal and one vertical line of 101 points, so lines cross at
            // points that both hold at the same position; 101 passes give the 202 curves.
            m.add_curve(row, false);
            m.add_curve(col, false);
        }
        for (int r = 0; r < n / 2; ++r) {
            for (int c = 0; c < n; ++c) {
                // Four new vertices per quad: the 5,000 filled cells touch by position only and
                // share no vertex ids with each other.
                m.add_quad(m.add_vertex({float(c), float(r), 0}), m.add_vertex({float(c + 1), float(r), 0}),
                           m.add_vertex({float(c + 1), float(r + 1), 0}), m.add_vertex({float(c), float(r + 1), 0}));
            }
        }
        return m;
    }();
    return mesh;
}

void BM_FindEdgeLoops20k(benchmark::State& state) {
    const Mesh& m = line_grid();
    std::vector<std::uint64_t> curves;
    for (std::uint64_t i = 0; i < m.curves().size(); ++i) curves.push_back(i);
    std::size_t loops = 0;
    for (auto _ : state) {
        loops = find_edge_loops(m, curves).size();
        benchmark::DoNotOptimize(loops);
    }
    state.counters["loops"] = double(loops);
}
BENCHMARK(BM_FindEdgeLoops20k)->Unit(benchmark::kMillisecond);

// 1,000,000 triangles with a small ripple (a handful of distinct normals).
const Mesh& million() {
    // (A hundredth of them in the single checking run.)
    static const Mesh mesh = triangle_grid(bench::scene_size(1000u, 100u), bench::scene_size(500u, 50u));
    return mesh;
}

// A flat, linked grid of 1,000,000 quads.
const Mesh& flat_million() {
    static const Mesh mesh = [] {
        Mesh m = bench::island_quad_grid_or_middle(1000, 1000, 100);
        // The grid comes as islands that share vertex ids; this joins neighbouring quads along
        // their common edges.
        m.link_shared_edges();
        return m;
    }();
    return mesh;
}

// Picks one face from each of count equal stretches of the face list, at a shifting offset so the
// seeds do not all fall in one column. The offset is below step, so seeds are distinct and
// ascending. With 1,000,000 faces and 1,000 seeds step is 1,000: i = 1 gives 1007, i = 150 gives
// 150050. The mesh needs at least count faces, and count must not be 0, or step or the division
// fails.
std::vector<std::uint32_t> spread_seeds(const Mesh& m, std::uint32_t count) {
    std::vector<std::uint32_t> seeds;
    const std::uint64_t step = m.faces().size() / count;
    for (std::uint32_t i = 0; i < count; ++i) seeds.push_back(std::uint32_t(i * step + (i * 7) % step));
    return seeds;
}

void BM_WholeMeshRule(benchmark::State& state) {
    const Mesh& m = million();
    const std::vector<std::uint32_t> seeds = spread_seeds(m, 1000);
    // The benchmark argument is the rule's numeric value; the label set after the loop puts its
    // name in the report.
    const StRule rule = StRule(state.range(0));
    std::size_t taken = 0;
    for (auto _ : state) {
        taken = st_select_faces(m, seeds, rule, 15).size();
        benchmark::DoNotOptimize(taken);
    }
    state.SetLabel(st_rule_label(rule));
    state.counters["taken"] = double(taken);
}
BENCHMARK(BM_WholeMeshRule)->Arg(5)->Arg(6)->Arg(7)->Arg(8)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_FloodRule(benchmark::State& state) {
    const Mesh& m = flat_million();
    const StRule rule = StRule(state.range(0));
    std::size_t taken = 0;
    for (auto _ : state) {
        taken = st_select_faces(m, {500500}, rule, 15).size();
        benchmark::DoNotOptimize(taken);
    }
    state.SetLabel(st_rule_label(rule));
    state.counters["taken"] = double(taken);
}
BENCHMARK(BM_FloodRule)->Arg(0)->Arg(1)->Arg(3)->Arg(9)->Arg(11)->Unit(benchmark::kMillisecond);

void BM_Mirror100kFaces(benchmark::State& state) {
    // (The first 25 rows in the single checking run.)
    const Mesh source = bench::island_quad_grid(400, bench::scene_size(250u, 25u));
    // The list holds every face of the source, so the mirror covers the whole grid. The indices
    // stay valid in each document because its mesh is a copy of source.
    std::vector<std::uint32_t> faces;
    for (std::uint32_t f = 0; f < source.faces().size(); ++f) faces.push_back(f);
    const Mat4 mirror = mirror_matrix(kMirrorAtPlane, {0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    std::size_t made = 0;
    for (auto _ : state) {
        // Running the command changes the document's mesh, so each iteration gets a new document
        // and command, prepared with the clock stopped. Otherwise later runs would mirror within
        // an already grown mesh.
        state.PauseTiming();
        auto document = std::make_unique<Document>();
        document->model_mesh() = source;
        // The face list is copied here because the set is moved into the command, and the next
        // iteration needs the list again.
        MirrorSelectionSet set{{}, faces, {}};
        auto command = std::make_unique<MirrorSelectionCommand>(document.get(), &document->model_mesh(),
                                                                std::move(set), kMirrorAtPlane, mirror, Mat4{}, false);
        state.ResumeTiming();
        command->redo();
        made = command->new_faces.size();
        benchmark::DoNotOptimize(made);
        state.PauseTiming();
        // The command goes first since it was given pointers to the document and its mesh. Both
        // are freed off the clock, after the face count has been read.
        command.reset();
        document.reset();
        // The clock must be running again when the iteration ends, as the next PauseTiming expects
        // a running timer.
        state.ResumeTiming();
    }
    state.counters["faces"] = double(made);
}
BENCHMARK(BM_Mirror100kFaces)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelkor
