// Welding and stitching a grid of quads built as islands (every quad has its own four
// vertices, so each inner grid point is held by four vertices and each inner side by two
// naked edges): 500 x 500 quads give one million vertices, 1000 x 1000 four million. The
// T-junction split runs on a 500 x 500 island grid whose odd rows are halved cells, so each
// whole cell's top and bottom side has a corner of a halved cell on its middle.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

Mesh island_vertex_grid(std::uint32_t cols, std::uint32_t rows) {
    Mesh m;
    m.reserve_more(std::uint64_t(cols) * rows * 4, 0, 0, 0);
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> offsets{0};
    ids.reserve(std::uint64_t(cols) * rows * 4);
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < cols; ++c) {
            const float x = float(c);
            const float y = float(r);
            const std::uint32_t a = m.add_vertex({x, y, 0.0f});
            m.add_vertex({x + 1.0f, y, 0.0f});
            m.add_vertex({x + 1.0f, y + 1.0f, 0.0f});
            m.add_vertex({x, y + 1.0f, 0.0f});
            ids.insert(ids.end(), {a, a + 1, a + 2, a + 3});
            offsets.push_back(static_cast<std::uint32_t>(ids.size()));
        }
    }
    std::vector<std::uint32_t> faces;
    m.add_faces_from_rings(ids, offsets, faces);
    return m;
}

const Mesh& grid_of(std::int64_t side) {
    static const Mesh small = island_vertex_grid(500, 500);
    static const Mesh large = island_vertex_grid(1000, 1000);
    return side == 500 ? small : large;
}

// Runs op on a fresh copy of the grid each iteration; `count` names what op returns.
template <class Op>
void run_on_grid(benchmark::State& state, const char* count, Op op) {
    const Mesh& source = grid_of(state.range(0));
    Mesh m;
    std::uint64_t result = 0;
    for (auto _ : state) {
        state.PauseTiming();
        m = source;
        state.ResumeTiming();
        result = op(m);
    }
    state.counters["vertices"] = double(source.vertices().size());
    state.counters["naked_edges"] = double(source.edges().size());
    state.counters[count] = double(result);
}

void BM_WeldIslandGrid(benchmark::State& state) {
    run_on_grid(state, "merged", [](Mesh& m) { return m.weld_vertices(1e-4f); });
}
BENCHMARK(BM_WeldIslandGrid)->ArgName("side")->Arg(500)->Arg(1000)->Unit(
    benchmark::kMillisecond);

void BM_StitchIslandGrid(benchmark::State& state) {
    run_on_grid(state, "pairs", [](Mesh& m) { return m.stitch_naked_edges(1e-4f); });
}
BENCHMARK(BM_StitchIslandGrid)->ArgName("side")->Arg(500)->Arg(1000)->Unit(
    benchmark::kMillisecond);

Mesh halved_rows_grid(std::uint32_t side) {
    Mesh m;
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> offsets{0};
    auto quad = [&](float x0, float y0, float x1, float y1) {
        const std::uint32_t a = m.add_vertex({x0, y0, 0.0f});
        m.add_vertex({x1, y0, 0.0f});
        m.add_vertex({x1, y1, 0.0f});
        m.add_vertex({x0, y1, 0.0f});
        ids.insert(ids.end(), {a, a + 1, a + 2, a + 3});
        offsets.push_back(static_cast<std::uint32_t>(ids.size()));
    };
    for (std::uint32_t r = 0; r < side; ++r) {
        for (std::uint32_t c = 0; c < side; ++c) {
            const float x = float(c), y = float(r);
            if (r % 2 == 0) {
                quad(x, y, x + 1.0f, y + 1.0f);
            } else {
                quad(x, y, x + 0.5f, y + 1.0f);
                quad(x + 0.5f, y, x + 1.0f, y + 1.0f);
            }
        }
    }
    std::vector<std::uint32_t> faces;
    m.add_faces_from_rings(ids, offsets, faces);
    return m;
}

// Arg: the split budget (100000 as the repair sequences pass, or 0 for no limit).
void BM_SplitTJunctionsHalvedRows(benchmark::State& state) {
    static const Mesh source = halved_rows_grid(500);
    const std::uint64_t budget = state.range(0) == 0 ? ~std::uint64_t{0}
                                                     : static_cast<std::uint64_t>(state.range(0));
    Mesh m;
    std::uint64_t splits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        m = source;
        state.ResumeTiming();
        splits = m.split_edges_at_t_junctions(1e-4f, budget);
    }
    state.counters["vertices"] = double(source.vertices().size());
    state.counters["edges"] = double(source.edges().size());
    state.counters["splits"] = double(splits);
}
BENCHMARK(BM_SplitTJunctionsHalvedRows)->ArgName("budget")->Arg(100000)->Arg(0)->Unit(
    benchmark::kMillisecond);

}  // namespace
}  // namespace zelkor
