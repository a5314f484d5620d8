// Spatial index: a full build over a linked grid of one million quads, the incremental
// rebuild after one face moved (cost in proportion to the chunks it touches), and box and ray
// queries per second on the built index.
#include "core/spatial/spatial_index.h"

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/once.h"
#include "core/mesh/caches.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// One million quads (a hundredth in the single checking run, its middle face the moved one).
const std::uint32_t kSide = bench::scene_size(1000u, 100u);

Mesh& grid_mesh() {
    static Mesh* mesh = [] {
        auto* m = new Mesh();
        m->reserve_more(std::uint64_t(kSide + 1) * (kSide + 1), 0, 0, 0);
        for (std::uint32_t r = 0; r <= kSide; ++r) {
            for (std::uint32_t c = 0; c <= kSide; ++c) m->add_vertex({float(c), float(r), 0.0f});
        }
        std::vector<std::uint32_t> ids, offsets{0}, out;
        ids.reserve(std::uint64_t(kSide) * kSide * 4);
        for (std::uint32_t r = 0; r < kSide; ++r) {
            for (std::uint32_t c = 0; c < kSide; ++c) {
                const std::uint32_t a = r * (kSide + 1) + c;
                ids.insert(ids.end(), {a, a + 1, a + kSide + 2, a + kSide + 1});
                offsets.push_back(static_cast<std::uint32_t>(ids.size()));
            }
        }
        m->add_faces_from_rings(ids, offsets, out);
        m->link_shared_edges();
        m->spatial_index();
        return m;
    }();
    return *mesh;
}

void BM_FullIndexBuildMillionQuads(benchmark::State& state) {
    Mesh& m = grid_mesh();
    const MeshBlockHashes& hashes = m.block_hashes();
    std::uint64_t built = 0;
    for (auto _ : state) {
        auto index = build_spatial_index(m, nullptr, hashes);
        built = index->chunks_built;
        benchmark::DoNotOptimize(index.get());
    }
    state.counters["faces"] = double(m.faces().size());
    state.counters["chunks"] = double(built);
}
BENCHMARK(BM_FullIndexBuildMillionQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullBlockHashesMillionQuads(benchmark::State& state) {
    Mesh& m = grid_mesh();
    for (auto _ : state) {
        state.PauseTiming();
        m.caches().hash_owner = nullptr;  // hashes from elsewhere: prime hashes everything
        state.ResumeTiming();
        m.prime_block_hashes();
    }
}
BENCHMARK(BM_FullBlockHashesMillionQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RebuildAfterMovingOneFace(benchmark::State& state) {
    Mesh& m = grid_mesh();
    m.spatial_index();
    const std::vector<std::uint32_t> ring =
        m.face_vertices(bench::scene_size(static_cast<std::uint32_t>(state.range(0)), kSide / 2 * kSide + kSide / 2));
    float dz = 0.25f;
    std::uint64_t built = 0;
    for (auto _ : state) {
        // The face's corners move (its neighbours' rings follow); then the index catches up.
        for (std::uint32_t v : ring) m.vertices().write(v).z += dz;
        m.touch(kDirtyVertices);
        dz = -dz;
        built = m.spatial_index()->chunks_built;
    }
    state.counters["chunks_rebuilt"] = double(built);
}
BENCHMARK(BM_RebuildAfterMovingOneFace)->Arg(500500)->Unit(benchmark::kMicrosecond)->UseRealTime();

std::uint32_t next_random(std::uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

void BM_BoxQuery(benchmark::State& state) {
    const auto index = grid_mesh().spatial_index();
    const float size = static_cast<float>(state.range(0));
    std::vector<std::uint32_t> out;
    std::uint32_t seed = 1;
    std::uint64_t found = 0;
    for (auto _ : state) {
        const float x = float(next_random(seed) % 990);
        const float y = float(next_random(seed) % 990);
        out.clear();
        index->faces_in_box(Aabb{{x, y, -1}, {x + size, y + size, 1}}, out);
        found += out.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["faces_per_query"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_BoxQuery)->Arg(0)->Arg(4);

void BM_EdgeBoxQuery(benchmark::State& state) {
    const auto index = grid_mesh().spatial_index();
    std::vector<std::uint32_t> out;
    std::uint32_t seed = 3;
    for (auto _ : state) {
        const float x = float(next_random(seed) % 1000) + 0.5f;
        const float y = float(next_random(seed) % 1000);
        out.clear();
        index->edges_in_box(Aabb{{x - 0.01f, y - 0.01f, -0.01f}, {x + 0.01f, y + 0.01f, 0.01f}},
                            out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EdgeBoxQuery);

void BM_RayQuery(benchmark::State& state) {
    const auto index = grid_mesh().spatial_index();
    std::vector<FaceRayCandidate> out;
    std::uint32_t seed = 2;
    for (auto _ : state) {
        const float x = float(next_random(seed) % 100000) / 100.0f;
        const float y = float(next_random(seed) % 100000) / 100.0f;
        out.clear();
        // Slanted rays down onto the grid from above.
        index->faces_on_ray({x, y, 10}, {0.3f, 0.2f, -1}, 100.0f, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RayQuery);

}  // namespace
}  // namespace zelkor
