// Mesh building and copying: one million quads through the bulk builder and through single
// add_quad calls, and copy assignment of a large mesh that differs from its target in one
// block (only that block is written).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/once.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// One million quads (a hundredth in the single checking run).
const std::uint32_t kCols = bench::scene_size(1000u, 100u);
const std::uint32_t kRows = bench::scene_size(1000u, 100u);

Mesh grid_vertices() {
    Mesh m;
    m.reserve_more(std::uint64_t(kCols + 1) * (kRows + 1), 0, 0, 0);
    for (std::uint32_t r = 0; r <= kRows; ++r) {
        for (std::uint32_t c = 0; c <= kCols; ++c) m.add_vertex({float(c), float(r), 0.0f});
    }
    return m;
}

void grid_rings(std::vector<std::uint32_t>& ids, std::vector<std::uint32_t>& offsets) {
    ids.clear();
    offsets.assign(1, 0);
    ids.reserve(std::uint64_t(kCols) * kRows * 4);
    offsets.reserve(std::uint64_t(kCols) * kRows + 1);
    for (std::uint32_t r = 0; r < kRows; ++r) {
        for (std::uint32_t c = 0; c < kCols; ++c) {
            const std::uint32_t a = r * (kCols + 1) + c;
            ids.insert(ids.end(), {a, a + 1, a + kCols + 2, a + kCols + 1});
            offsets.push_back(static_cast<std::uint32_t>(ids.size()));
        }
    }
}

void BM_BulkBuildMillionQuads(benchmark::State& state) {
    std::vector<std::uint32_t> ids, offsets, out;
    grid_rings(ids, offsets);
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m = grid_vertices();
        out.clear();
        state.ResumeTiming();
        m.add_faces_from_rings(ids, offsets, out);
        benchmark::DoNotOptimize(out.data());
        state.PauseTiming();
        m = Mesh();
        state.ResumeTiming();
    }
    state.counters["faces"] = double(kCols) * kRows;
}
BENCHMARK(BM_BulkBuildMillionQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument 1: the caller reserves room for all elements first (Mesh::reserve_more).
void BM_SingleQuadsMillion(benchmark::State& state) {
    const bool reserve = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m = grid_vertices();
        state.ResumeTiming();
        if (reserve) {
            const std::uint64_t quads = std::uint64_t(kCols) * kRows;
            m.reserve_more(0, 8 * quads, 4 * quads, quads);
        }
        for (std::uint32_t r = 0; r < kRows; ++r) {
            for (std::uint32_t c = 0; c < kCols; ++c) {
                const std::uint32_t a = r * (kCols + 1) + c;
                m.add_quad(a, a + 1, a + kCols + 2, a + kCols + 1);
            }
        }
        benchmark::DoNotOptimize(m.faces().size());
        state.PauseTiming();
        m = Mesh();
        state.ResumeTiming();
    }
    state.counters["faces"] = double(kCols) * kRows;
}
BENCHMARK(BM_SingleQuadsMillion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyAssignOneBlockDiffers(benchmark::State& state) {
    std::vector<std::uint32_t> ids, offsets, out;
    grid_rings(ids, offsets);
    Mesh source = grid_vertices();
    source.add_faces_from_rings(ids, offsets, out);
    Mesh target(source);
    for (auto _ : state) {
        state.PauseTiming();
        // The source differs from the target in one face block.
        const std::uint32_t face = kCols * kRows / 2;
        source.set_face_material(face, target.faces()[face].material + 1);
        state.ResumeTiming();
        target = source;
        benchmark::DoNotOptimize(target.faces().array_stamp());
    }
    state.counters["faces"] = double(source.faces().size());
}
BENCHMARK(BM_CopyAssignOneBlockDiffers)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zelkor
