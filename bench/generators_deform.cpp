// Deform of a quad grid of 250,000 and 1,000,000 vertices (a twist, every face), and
// clapboards on walls of 25 x 30 and 100 x 30 m: both should grow linearly.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/mesh/mesh.h"
#include "generators/clapboards.h"
#include "generators/deform.h"
#include "grid_fixture.h"

namespace zelkor {
namespace {

// The argument counts vertices along a side, one more than the quads: 500 gives 499 x 499 quads
// and 250,000 vertices.
void BM_DeformGrid(benchmark::State& state) {
    const auto side = static_cast<std::uint32_t>(state.range(0));
    Mesh mesh = bench::island_quad_grid(side - 1, side - 1);
    const std::vector<std::uint32_t> faces = mesh.alive_faces();
    DeformSpec spec;
    spec.kind = kDeformTwist;
    spec.amount = 0.01f;
    // Fitted once, untimed. The mesh is not restored between passes, so each twist starts from
    // what the previous one left, still using this first frame.
    if (!fit_deform_frame(mesh, faces, spec)) state.SkipWithError("no frame");
    std::uint64_t moved = 0;
    for (auto _ : state) moved = deform_faces(mesh, faces, spec);
    state.counters["vertices_moved"] = static_cast<double>(moved);
}

void BM_ClapboardWall(benchmark::State& state) {
    const float length = static_cast<float>(state.range(0));
    std::uint64_t boards = 0;
    for (auto _ : state) {
        // Each pass needs a bare wall, and building it is left out of the time. The mesh and ids
        // go out of scope with the clock running, so freeing them is counted.
        state.PauseTiming();
        Mesh mesh;
        std::vector<std::uint32_t> ids;
        // Corners run in order round an upright wall at y = 0, length along x and 30 high along z.
        for (Vec3 p : {Vec3{0, 0, 0}, Vec3{length, 0, 0}, Vec3{length, 0, 30}, Vec3{0, 0, 30}})
            ids.push_back(mesh.add_vertex(p));
        const std::uint32_t face = *mesh.add_ngon(ids);
        state.ResumeTiming();
        boards = lay_clapboards(mesh, face, ClapboardSpec{}).boards;
    }
    state.counters["boards"] = static_cast<double>(boards);
}

BENCHMARK(BM_DeformGrid)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClapboardWall)->Arg(25)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelkor
