// Welding and stitching a grid of quads built as islands (every quad has its own four
// vertices, so each inner grid point is held by four vertices and each inner side by two
// naked edges): 500 x 500 quads give one million vertices, 1000 x 1000 four million. The
// T-junction split runs on a 500 x 500 island grid whose odd rows are halved cells, so each
// whole cell's top and bottom side has a corner of a halved cell on its middle. The weld's
// plan for a file of loose triangles (six million corners on a million points) is timed on
// one thread and on several; the weld of the commands, which settles the faces a weld
// collapses, on the island grid and on one whose quads it folds to lines.
#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "bench/support/once.h"
#include "core/edit/collapsed_rings.h"
#include "core/edit/weld_search.h"
#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Builds axis-aligned quads in the plane z = 0, each on four vertices of its own.
class IslandQuads {
  public:
    void quad(float x0, float y0, float x1, float y1) {
        const std::uint32_t a = mesh_.add_vertex({x0, y0, 0.0f});
        mesh_.add_vertex({x1, y0, 0.0f});
        mesh_.add_vertex({x1, y1, 0.0f});
        mesh_.add_vertex({x0, y1, 0.0f});
        ids_.insert(ids_.end(), {a, a + 1, a + 2, a + 3});
        offsets_.push_back(static_cast<std::uint32_t>(ids_.size()));
    }
    Mesh finish() {
        std::vector<std::uint32_t> faces;
        mesh_.add_faces_from_rings(ids_, offsets_, faces);
        return std::move(mesh_);
    }

  private:
    Mesh mesh_;
    std::vector<std::uint32_t> ids_;
    std::vector<std::uint32_t> offsets_{0};
};

Mesh island_vertex_grid(std::uint32_t cols, std::uint32_t rows) {
    IslandQuads b;
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < cols; ++c) {
            b.quad(float(c), float(r), float(c) + 1.0f, float(r) + 1.0f);
        }
    }
    return b.finish();
}

// The island grid of a side, built on its first use (a tenth of the side in the single
// checking run).
const Mesh& grid_of(std::int64_t side) {
    static std::map<std::int64_t, Mesh> grids;
    auto [it, fresh] = grids.try_emplace(side);
    if (fresh) {
        const auto n = static_cast<std::uint32_t>(bench::scene_size(side, side / 10));
        it->second = island_vertex_grid(n, n);
    }
    return it->second;
}

// Runs op on a fresh copy of the source each iteration; `count` names what op returns.
template <class Op>
void run_on(benchmark::State& state, const Mesh& source, const char* count, Op op) {
    Mesh m;
    std::uint64_t result = 0;
    for (auto _ : state) {
        state.PauseTiming();
        m = source;
        state.ResumeTiming();
        result = op(m);
    }
    state.counters["vertices"] = double(source.vertices().size());
    state.counters["edges"] = double(source.edges().size());
    state.counters[count] = double(result);
}

// Second arg: the search (0: chosen by size and threads, 1: serial, 2: parallel, 3: sieved).
WeldSearch weld_search_of(std::int64_t arg) {
    return arg == 1   ? WeldSearch::serial
           : arg == 2 ? WeldSearch::parallel
           : arg == 3 ? WeldSearch::sieved
                      : WeldSearch::by_size;
}

void BM_WeldIslandGrid(benchmark::State& state) {
    const WeldSearchOverride search(weld_search_of(state.range(1)));
    run_on(state, grid_of(state.range(0)), "merged",
           [](Mesh& m) { return m.weld_vertices(1e-4f); });
}
BENCHMARK(BM_WeldIslandGrid)
    ->ArgNames({"side", "search"})
    ->ArgsProduct({{500, 1000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// The weld of the console and the window: the same weld, then the pass over the faces that
// finds none it collapsed (side 500 and 1000), or settles a million it did: the island grid's
// quads are drawn 0.02 mm tall (side 1000, thin 1), so the weld folds every one to a line.
const Mesh& thin_grid() {
    static const Mesh m = [] {
        const auto n = static_cast<std::uint32_t>(bench::scene_size(1000, 100));
        IslandQuads b;
        for (std::uint32_t r = 0; r < n; ++r) {
            for (std::uint32_t c = 0; c < n; ++c) {
                b.quad(float(c), float(r), float(c) + 1.0f, float(r) + 0.00002f);
            }
        }
        return b.finish();
    }();
    return m;
}

void BM_WeldSettledIslandGrid(benchmark::State& state) {
    const Mesh& source = state.range(1) == 1 ? thin_grid() : grid_of(state.range(0));
    std::uint64_t removed = 0;
    run_on(state, source, "merged", [&](Mesh& m) {
        const SettledWeld weld = weld_vertices_settled(m, 1e-4f);
        removed = weld.rings.removed;
        return weld.welded;
    });
    state.counters["removed"] = double(removed);
}
BENCHMARK(BM_WeldSettledIslandGrid)
    ->ArgNames({"side", "thin"})
    ->Args({500, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);

// The same weld held to one thread: the work the parallel search spreads over the cores.
void BM_WeldIslandGridOneThread(benchmark::State& state) {
    const WeldSearchOverride search(weld_search_of(state.range(1)));
    ParallelThreadLimit one(1);
    run_on(state, grid_of(state.range(0)), "merged",
           [](Mesh& m) { return m.weld_vertices(1e-4f); });
}
BENCHMARK(BM_WeldIslandGridOneThread)
    ->ArgNames({"side", "search"})
    ->ArgsProduct({{1000}, {0, 2}})
    ->Unit(benchmark::kMillisecond);

// A 1000 x 1000 quad grid on 1,002,001 shared corners, spacing 0.25, not yet linked: what a
// reader of an indexed file hands the weld, with no vertex within reach of another.
const Mesh& shared_grid() {
    static const Mesh m = [] {
        const std::uint32_t side = bench::scene_size(1000u, 100u);
        Mesh g;
        for (std::uint32_t r = 0; r <= side; ++r) {
            for (std::uint32_t c = 0; c <= side; ++c) g.add_vertex({c * 0.25f, r * 0.25f, 0.0f});
        }
        std::vector<std::uint32_t> ids, offsets{0}, faces;
        for (std::uint32_t r = 0; r < side; ++r) {
            for (std::uint32_t c = 0; c < side; ++c) {
                const std::uint32_t a = r * (side + 1) + c;
                ids.insert(ids.end(), {a, a + 1, a + side + 2, a + side + 1});
                offsets.push_back(static_cast<std::uint32_t>(ids.size()));
            }
        }
        g.add_faces_from_rings(ids, offsets, faces);
        return g;
    }();
    return m;
}

// Args: the search, then 1 to hold the weld to one thread.
void BM_WeldSharedGrid(benchmark::State& state) {
    const WeldSearchOverride search(weld_search_of(state.range(0)));
    std::optional<ParallelThreadLimit> one;
    if (state.range(1) == 1) one.emplace(1);
    run_on(state, shared_grid(), "merged", [](Mesh& m) { return m.weld_vertices(1e-4f); });
}
BENCHMARK(BM_WeldSharedGrid)
    ->ArgNames({"search", "one_thread"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The corners of a 1000 x 1000 quad grid as a file of loose triangles lists them: two
// triangles a quad, three vertices of its own each, six million vertices on 1,002,001
// positions, and no face yet. What the STL reader hands the weld before it builds the faces.
const Mesh& triangle_soup() {
    static const Mesh m = [] {
        const std::uint32_t side = bench::scene_size(1000u, 100u);
        std::vector<Vec3> corners;
        corners.reserve(std::uint64_t{6} * side * side);
        for (std::uint32_t r = 0; r < side; ++r) {
            for (std::uint32_t c = 0; c < side; ++c) {
                const Vec3 a{float(c), float(r), 0.0f}, b{float(c + 1), float(r), 0.0f};
                const Vec3 d{float(c + 1), float(r + 1), 0.0f}, e{float(c), float(r + 1), 0.0f};
                corners.insert(corners.end(), {a, b, d, a, d, e});
            }
        }
        Mesh g;
        g.reserve_more(corners.size(), 0, 0, 0);
        for (const Vec3& p : corners) g.add_vertex(p);
        return g;
    }();
    return m;
}

// The weld's plan for the soup (which vertices join which, nothing written), as the import
// asks for it. Arg: the threads it may use (0: all).
void BM_PlanWeldTriangleSoup(benchmark::State& state) {
    const Mesh& soup = triangle_soup();
    std::optional<ParallelThreadLimit> limit;
    if (state.range(0) > 0) limit.emplace(static_cast<std::size_t>(state.range(0)));
    std::uint64_t joins = 0;
    for (auto _ : state) {
        const WeldPlan plan = plan_weld(soup, 1e-4f, 2 * soup.vertices().size());
        joins = plan.joins;
    }
    state.counters["vertices"] = double(soup.vertices().size());
    state.counters["joins"] = double(joins);
}
BENCHMARK(BM_PlanWeldTriangleSoup)
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_StitchIslandGrid(benchmark::State& state) {
    run_on(state, grid_of(state.range(0)), "pairs",
           [](Mesh& m) { return m.stitch_naked_edges(1e-4f); });
}
BENCHMARK(BM_StitchIslandGrid)->ArgName("side")->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

Mesh halved_rows_grid(std::uint32_t side) {
    IslandQuads b;
    for (std::uint32_t r = 0; r < side; ++r) {
        for (std::uint32_t c = 0; c < side; ++c) {
            const float x = float(c), y = float(r);
            if (r % 2 == 0) {
                b.quad(x, y, x + 1.0f, y + 1.0f);
            } else {
                b.quad(x, y, x + 0.5f, y + 1.0f);
                b.quad(x + 0.5f, y, x + 1.0f, y + 1.0f);
            }
        }
    }
    return b.finish();
}

// Arg: the split budget (100000 as the repair sequences pass, or 0 for no limit).
void BM_SplitTJunctionsHalvedRows(benchmark::State& state) {
    static const Mesh source = halved_rows_grid(bench::scene_size(500u, 50u));
    const std::uint64_t budget =
        state.range(0) == 0 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(state.range(0));
    run_on(state, source, "splits",
           [budget](Mesh& m) { return m.split_edges_at_t_junctions(1e-4f, budget); });
}
BENCHMARK(BM_SplitTJunctionsHalvedRows)
    ->ArgName("budget")
    ->Arg(100000)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelkor
