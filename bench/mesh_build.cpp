// Mesh building and copying: one million quads through the bulk builder and through single
// add_quad calls, a million triangles through the linked build from parts, and copy assignment of a
// large mesh that differs from its target in one block (only that block is written).
#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <vector>

#include "bench/support/once.h"
#include "core/foundation/parallel.h"
#include "core/mesh/bulk_build.h"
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

// The linked build from parts that every import ends in: a million triangles of a sine
// height field (two per grid cell) in parts of 65,536 triangles, built and linked in one
// pass, without a weld (arg 0) and through a weld's map that sends every vertex to itself
// (arg 1: the ids read through the map, and each ring checked for a repeated vertex).
// Second arg 1: one thread, as the peers run.
void BM_LinkedBuildMillionTriangles(benchmark::State& state) {
    const std::uint32_t cols = bench::scene_size(1000u, 100u), rows = bench::scene_size(500u, 50u);
    Mesh vertices;
    for (std::uint32_t r = 0; r <= rows; ++r) {
        for (std::uint32_t c = 0; c <= cols; ++c) {
            vertices.add_vertex({float(c), float(r), std::sin(c * 0.05f) * std::cos(r * 0.07f)});
        }
    }
    std::vector<RingPart> parts;
    constexpr std::uint32_t kPart = 65536;
    for (std::uint32_t t = 0; t < 2 * cols * rows; ++t) {
        if (t % kPart == 0) parts.emplace_back();
        const std::uint32_t cell = t / 2, a = cell / cols * (cols + 1) + cell % cols;
        const std::uint32_t b = a + 1, d = a + cols + 1, e = d + 1;
        RingPart& part = parts.back();
        part.ids.insert(part.ids.end(), {a, t % 2 == 0 ? b : e, t % 2 == 0 ? e : d});
        part.sizes.push_back(3);
    }
    std::vector<std::uint32_t> identity(vertices.vertices().size());
    for (std::uint32_t v = 0; v < identity.size(); ++v) identity[v] = v;
    std::optional<ParallelThreadLimit> one_thread;
    if (state.range(1) == 1) one_thread.emplace(1);
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m = vertices;
        state.ResumeTiming();
        std::uint32_t first = 0;
        if (add_linked_faces_from_ring_parts(m, parts, first,
                                             state.range(0) == 1 ? identity.data() : nullptr) !=
            LinkedBuild::linked) {
            state.SkipWithError("not built linked");
            break;
        }
        state.PauseTiming();
        m = Mesh();
        state.ResumeTiming();
    }
    state.counters["faces"] = 2.0 * cols * rows;
}
BENCHMARK(BM_LinkedBuildMillionTriangles)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
