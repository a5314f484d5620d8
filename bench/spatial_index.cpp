// Spatial index: a full build over a linked grid of one million quads, the incremental
// rebuild after one face moved (cost in proportion to the chunks it touches), the refresh
// around it when no chunk changes, and box and ray queries per second on the built index.
#include "core/spatial/spatial_index.h"

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "bench/grid_fixture.h"
#include "bench/support/once.h"
#include "core/mesh/caches.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// One million quads (a hundredth in the single checking run, its middle face the moved one).
const std::uint32_t kSide = bench::scene_size(1000u, 100u);

// A linked grid of side x side quads with its index built, one per side.
Mesh& grid_mesh_of(std::uint32_t side) {
    static std::map<std::uint32_t, Mesh*> meshes;
    Mesh*& mesh = meshes[side];
    if (mesh == nullptr) {
        mesh = new Mesh(bench::island_quad_grid(side, side));
        mesh->link_shared_edges();
        mesh->spatial_index();
    }
    return *mesh;
}

Mesh& grid_mesh() { return grid_mesh_of(kSide); }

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

// What a refresh costs beside the chunks it rebuilds: one vertex rewritten as it was (its
// block is stamped and rehashed, no chunk changes), on 10,000 to 1,000,000 quads. The
// refresh should not grow with the mesh.
void BM_RefreshAfterRewritingOneVertex(benchmark::State& state) {
    Mesh& m = grid_mesh_of(bench::scene_size(static_cast<std::uint32_t>(state.range(0)), 30u));
    m.spatial_index();
    const auto v = static_cast<std::uint32_t>(m.vertices().size() / 2);
    std::uint64_t built = 0;
    for (auto _ : state) {
        const Vertex same = m.vertices()[v];
        m.vertices().write(v) = same;
        m.touch(kDirtyVertices);
        built += m.spatial_index()->chunks_built;
    }
    if (built != 0) state.SkipWithError("a chunk was rebuilt");
    state.counters["faces"] = double(m.faces().size());
}
BENCHMARK(BM_RefreshAfterRewritingOneVertex)
    ->Arg(100)
    ->Arg(316)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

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
