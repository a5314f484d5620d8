// Imprinting a drawn rectangle: onto a linked floor of n x n hard-edged tiles (the whole
// coplanar floor is the rebuilt region) and onto one box top among many boxes (the region is
// one face; the rest of the model is only passed over).
#include <benchmark/benchmark.h>

#include "bench/grid_fixture.h"
#include "core/commands/imprint.h"
#include "core/edit/planar_region.h"

namespace {

using zelkor::Mesh;
using zelkor::Vec3;

std::uint32_t add_rect(Mesh& m, float x0, float y0, float x1, float y1, float z) {
    const std::uint32_t a = m.add_vertex({x0, y0, z});
    const std::uint32_t b = m.add_vertex({x1, y0, z});
    const std::uint32_t c = m.add_vertex({x1, y1, z});
    const std::uint32_t d = m.add_vertex({x0, y1, z});
    return *m.add_quad(a, b, c, d);
}

// Runs the imprint on a fresh copy of the model each time (the copy is not timed).
void run_imprint(benchmark::State& state, const Mesh& model, float x0, float y0, float x1, float y1,
                 float z) {
    std::size_t faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh = model;
        const std::uint32_t drawn = add_rect(mesh, x0, y0, x1, y1, z);
        zelkor::ImprintRecord record;
        state.ResumeTiming();
        zelkor::imprint_contained_faces(record, mesh, static_cast<std::int32_t>(drawn));
        state.PauseTiming();
        if (!record.done) state.SkipWithError("the imprint did nothing");
        faces = mesh.faces().size();
        state.ResumeTiming();
    }
    state.counters["model_faces"] = static_cast<double>(model.faces().size());
    state.counters["faces_after"] = static_cast<double>(faces);
    state.SetComplexityN(static_cast<std::int64_t>(model.faces().size()));
}

void BM_ImprintOnTiledFloor(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    Mesh floor = zelkor::bench::island_quad_grid(n, n);
    floor.link_shared_edges();
    const float mid = 0.5f * static_cast<float>(n);
    run_imprint(state, floor, mid - 2.5f, mid - 1.5f, mid + 2.5f, mid + 1.5f, 0.0f);
}
BENCHMARK(BM_ImprintOnTiledFloor)
    ->Arg(32)
    ->Arg(64)
    ->Arg(128)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_ImprintOnOneBoxAmongMany(benchmark::State& state) {
    const auto side = static_cast<std::uint32_t>(state.range(0));
    Mesh model;
    for (std::uint32_t i = 0; i < side; ++i) {
        for (std::uint32_t j = 0; j < side; ++j) {
            const float x = 3.0f * static_cast<float>(i);
            const float y = 3.0f * static_cast<float>(j);
            std::uint32_t v[8];
            for (int k = 0; k < 8; ++k) {
                v[k] = model.add_vertex({x + ((k & 1) ? 2.0f : 0.0f), y + ((k & 2) ? 2.0f : 0.0f),
                                         (k & 4) ? 2.0f : 0.0f});
            }
            const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
            for (const auto& q : quads) model.add_quad(v[q[0]], v[q[1]], v[q[2]], v[q[3]]);
        }
    }
    model.link_shared_edges();
    run_imprint(state, model, 0.5f, 0.5f, 1.5f, 1.5f, 2.0f);
}
BENCHMARK(BM_ImprintOnOneBoxAmongMany)
    ->Arg(32)
    ->Arg(128)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
