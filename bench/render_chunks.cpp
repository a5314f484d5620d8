// The viewport's chunk builders on a grid of triangles: every face and edge chunk of 1M and
// 2M triangles (plain, all edges soft, with stored corner UVs) on one thread and on all; the
// change marks after moving one vertex and after recolouring one face; selection marks of 1M
// ids; highlight buffers of every chunk with nothing selected.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <unordered_set>
#include <vector>

#include "bench/support/once.h"
#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"
#include "render/chunks/chunk_marks.h"
#include "render/chunks/edge_chunk_builder.h"
#include "triangle_grid.h"

namespace zelkor::gpu {
namespace {

// The grid's quads along and across per million triangles (a hundredth in the single checking
// run).
const std::uint32_t kCols = bench::scene_size(1000u, 100u);
// Only the rows grow with the model size: triangle_grid(kCols, kRows * millions) splits each quad
// in two, so 1000 x 500 quads make 1,000,000 triangles and 1000 x 1000 make 2,000,000. The
// checking run gets 100 x 50 quads, 10,000 triangles.
const std::uint32_t kRows = bench::scene_size(500u, 50u);

// The values double as benchmark arguments and as the second index of the cache in scene(), so a
// new variant also needs a wider cache array.
enum Variant { kPlain = 0, kSoft = 1, kUvs = 2 };

// After a soft build, smoothing points at the mesh, soft_keys and corners of this same object. A
// filled Scene must therefore stay at its address; a copy or a move would leave the pointers aimed
// at the old one.
struct Scene {
    Mesh mesh;
    SoftKeySet soft_keys;
    VertexCornerMap corners;
    SmoothingContext smoothing;
};

// Builds a scene on its first request and keeps it until the process ends, so repeated calls by
// the benchmark library don't pay for the mesh again. Both arguments index the cache directly:
// millions may be 0 to 2 and variant 0 to 2. The scene is shared and mutable, so the edits of
// BM_MarksAfterOneEdit remain in the plain 1M mesh that the other benchmarks read.
Scene& scene(std::uint32_t millions, int variant) {
    static Scene* cache[3][3] = {};
    Scene*& s = cache[millions][variant];
    if (s != nullptr) return *s;
    s = new Scene;
    s->mesh = triangle_grid(kCols, kRows * millions);
    Mesh& m = s->mesh;
    if (variant == kSoft) {
        for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
            if (m.edges()[e].alive) m.set_edge_soft(e, 1);
        }
        // Two passes are needed: the corner pass below takes the set of soft vertices, which is
        // complete only after every edge has been visited.
        std::unordered_set<std::uint32_t> soft_vertices;
        for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
            std::uint32_t a = 0;
            std::uint32_t b = 0;
            if (m.edges()[e].alive && m.edge_endpoints(e, a, b)) {
                // Counts the live edges per endpoint pair; two edges joining the same two vertices
                // raise one entry to 2.
                ++s->soft_keys[soft_edge_key(a, b)];
                soft_vertices.insert(a);
                soft_vertices.insert(b);
            }
        }
        std::vector<std::uint32_t> ring;
        for (std::uint32_t f = 0; f < m.faces().size(); ++f) {
            if (face_ring_vertices(m, f, ring)) collect_vertex_corners(f, ring, soft_vertices, s->corners);
        }
        // Set last, once the tables it points to are filled. For the other variants it keeps its
        // default value and BM_BuildAllChunks passes null instead.
        s->smoothing = {&m, &s->soft_keys, &s->corners};
    }
    if (variant == kUvs) {
        for (std::uint32_t f = 0; f < m.faces().size(); ++f) {
            // Three UVs, one for each corner of a triangle.
            m.set_face_uvs(f, {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}});
        }
    }
    return *s;
}

void BM_BuildAllChunks(benchmark::State& state) {
    const auto millions = static_cast<std::uint32_t>(state.range(0));
    const int variant = static_cast<int>(state.range(1));
    const bool one_thread = state.range(2) == 1;
    Scene& s = scene(millions, variant);
    const Mesh& m = s.mesh;
    MeshBuildOptions options;
    // Rounds up so that a partly filled last chunk is counted: with 4 faces per chunk, 9 faces
    // would give (9 + 3) / 4 = 3 chunks.
    const std::uint64_t face_chunks = (m.faces().size() + kFacesPerChunk - 1) / kFacesPerChunk;
    const std::uint64_t edge_chunks = (m.edges().size() + kEdgesPerChunk - 1) / kEdgesPerChunk;
    // The result vectors get one slot per chunk before any job runs. The context keeps their
    // addresses, and each job names a different chunk, so they must not be resized while the jobs
    // are running.
    std::vector<ChunkBlock> faces(face_chunks);
    std::vector<std::vector<std::int32_t>> used(face_chunks);
    std::vector<ChunkBlock> edges(edge_chunks);
    ChunkJobContext context;
    context.mesh = &m;
    context.options = &options;
    context.smoothing = variant == kSoft ? &s.smoothing : nullptr;
    context.face_chunks = &faces;
    context.used_materials = &used;
    context.edge_chunks = &edges;
    std::vector<ChunkJob> jobs;
    for (std::uint32_t k = 0; k < face_chunks; ++k) jobs.push_back({false, k});
    for (std::uint32_t k = 0; k < edge_chunks; ++k) jobs.push_back({true, k});
    // Declared outside the loop so that the limit object lives through all the timed rounds.
    ParallelThreadLimit limit(one_thread ? 1 : 64);
    for (auto _ : state) {
        parallel_chunks(jobs.size(), 1, [&](std::uint64_t j, std::uint64_t, std::uint64_t) {
            run_chunk_job(context, jobs[j]);
        });
        benchmark::DoNotOptimize(faces.back().vertices.data());
    }
    state.counters["faces"] = static_cast<double>(m.faces().size());
    // The rate flag gives million faces per second over all iterations and kInvert turns it round
    // into seconds per million faces. For 2M faces, 4 iterations and 0.4 s: 2 * 4 / 0.4 = 20,
    // inverted 0.05, which the console prints as 50m, that is 50 ms.
    state.counters["ms_per_Mface"] = benchmark::Counter(
        static_cast<double>(m.faces().size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildAllChunks)
    ->ArgNames({"M", "variant", "one_thread"})
    ->Args({1, kPlain, 1})
    ->Args({1, kPlain, 0})
    ->Args({2, kPlain, 0})
    ->Args({1, kSoft, 1})
    ->Args({1, kSoft, 0})
    ->Args({1, kUvs, 0})
    ->Iterations(zelkor::bench::rounds(4))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Builds the table from a vertex to the face and edge chunks that use it, by walking the
// half-edges of each live face and entering the face's chunk and the half-edge's edge chunk at its
// vertex. The walk takes exactly three steps, so it holds for triangle meshes only. The
// face_block_refs entries are sized but left at their defaults.
ChunkRefTables refs_for(const Mesh& m) {
    ChunkRefTables refs;
    refs.vertex_refs.resize(m.vertices().size());
    refs.face_block_refs.resize((m.faces().size() + kFacesPerChunk - 1) / kFacesPerChunk);
    std::vector<std::uint32_t> ring;
    const auto& hes = m.half_edges();
    for (std::uint32_t f = 0; f < m.faces().size(); ++f) {
        if (!m.faces()[f].alive) continue;
        const std::uint32_t chunk = f / kFacesPerChunk;
        std::uint32_t h = m.faces()[f].first_half_edge;
        for (int i = 0; i < 3; ++i) {
            VertexBlockRefs& r = refs.vertex_refs[hes[h].vertex];
            add_block_ref(r.face_a, r.face_b, refs.face_block_links, chunk);
            add_block_ref(r.edge_a, r.edge_b, refs.edge_block_links, hes[h].edge / kEdgesPerChunk);
            h = hes[h].next;
        }
    }
    return refs;
}

void BM_MarksAfterOneEdit(benchmark::State& state) {
    const bool recolour = state.range(0) == 1;
    Scene& s = scene(1, kPlain);
    Mesh& m = s.mesh;
    // Built once and reused by every later call. That holds because the edits below change a
    // position or a material and leave the connectivity, and so the chunk of each vertex, as it
    // was.
    static const ChunkRefTables refs = refs_for(m);
    ChangeMarks marks;
    std::uint64_t marked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The epoch has to be opened before the edit: the mark functions look for what changed
        // since it, and an edit made earlier would not count.
        const std::uint32_t since = open_block_epoch();
        if (recolour) {
            m.set_face_material(500000, 2);
        } else {
            m.translate_vertices({250000}, {0, 0, 0.001f});
        }
        state.ResumeTiming();
        // The same marks object serves every round, so without the reset the flags of earlier
        // rounds would add up. Its cost is part of the measured time.
        marks.reset_for(m);
        mark_changed_vertices(m, since, refs, marks);
        mark_changed_half_edges(m, since, marks);
        mark_changed_faces(m, since, refs, marks);
        marked = 0;
        // Counts the flags that are set rather than summing them, so a flag value above 1 still
        // counts as one chunk.
        for (const std::uint8_t f : marks.face_chunk_flags) marked += f != 0;
    }
    state.counters["face_chunks_marked"] = static_cast<double>(marked);
}
// A fixed round count: the marks take microseconds while the untimed vertex move between
// rounds takes about a millisecond, so rounds fitted to the timed part would run for minutes.
BENCHMARK(BM_MarksAfterOneEdit)
    ->ArgNames({"recolour"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(zelkor::bench::rounds(2000))
    ->Unit(benchmark::kMicrosecond);

void BM_MarkSelectedMillion(benchmark::State& state) {
    std::vector<std::uint32_t> ids(1000000);
    // Scatters the ids so that neighbours in the list are far apart: i = 1 gives 7919, i = 127
    // gives 1005713 % 1000000 = 5713. From i = 542363 on the product wraps at 2^32, which is well
    // defined for unsigned values; some ids then repeat, but all stay below 1,000,000.
    for (std::uint32_t i = 0; i < ids.size(); ++i) ids[i] = (i * 7919u) % 1000000u;
    std::vector<std::uint8_t> levels(1000000, 0);
    std::vector<std::uint8_t> flags(977, 0);
    for (auto _ : state) benchmark::DoNotOptimize(mark_selected_faces(ids, levels, flags));
}
BENCHMARK(BM_MarkSelectedMillion)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HighlightNothingSelected(benchmark::State& state) {
    Scene& s = scene(1, kPlain);
    const Mesh& m = s.mesh;
    const std::uint64_t face_chunks = (m.faces().size() + kFacesPerChunk - 1) / kFacesPerChunk;
    std::vector<ChunkBlock> blocks(face_chunks);
    std::vector<std::int32_t> used;
    // The blocks are built before the loop, so only the highlight buffers are timed. The used list
    // is scratch that nothing reads afterwards.
    for (std::uint32_t k = 0; k < face_chunks; ++k) {
        build_face_chunk(m, MeshBuildOptions{}, k, blocks[k], used, {}, nullptr);
    }
    const std::vector<std::uint8_t> levels(m.faces().size(), 0);
    for (auto _ : state) {
        for (ChunkBlock& b : blocks) benchmark::DoNotOptimize(build_highlight_buffer(b, levels));
    }
}
BENCHMARK(BM_HighlightNothingSelected)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelkor::gpu

// ---------------- whole syncs ----------------
#include "core/document/document.h"
#include "render/chunks/scene_chunks.h"

namespace zelkor::gpu {
namespace {

void BM_FullSync(benchmark::State& state) {
    const auto millions = static_cast<std::uint32_t>(state.range(0));
    Document doc;
    doc.model_mesh() = triangle_grid(kCols, kRows * millions);
    MeshBuildOptions options;
    for (auto _ : state) {
        // A new SceneChunks in each round makes every sync start from nothing; one kept across
        // rounds would have its blocks already. Its construction and destruction are timed too.
        SceneChunks chunks;
        const SceneSyncStats s = chunks.sync(doc, nullptr, options, 0);
        benchmark::DoNotOptimize(s.faces_built);
    }
    state.counters["triangles"] = static_cast<double>(doc.model_mesh().faces().size());
}
BENCHMARK(BM_FullSync)->ArgNames({"M"})->Arg(1)->Arg(2)->Iterations(zelkor::bench::rounds(3))->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SyncInstances(benchmark::State& state) {
    Document doc;
    ComponentDefinition def;
    def.id = "part";
    def.mesh = triangle_grid(10, 5);  // 100 triangles
    // The definition must be added before the instances, which refer to it by the id "part". It is
    // moved from here, so def is not to be read afterwards.
    doc.add_definition(std::move(def));
    for (int i = 0; i < 10000; ++i) {
        // Lays the instances out 100 to a row: i = 250 is column 50 of row 2, at x = 600 and y =
        // 14. Together the 10,000 instances show 1,000,000 triangles.
        doc.create_instance(doc.root(), "part", "p", Mat4::translation({float(i % 100) * 12.0f, float(i / 100) * 7.0f, 0.0f}), false);
    }
    MeshBuildOptions options;
    for (auto _ : state) {
        SceneChunks chunks;
        benchmark::DoNotOptimize(chunks.sync(doc, nullptr, options, 0).faces_built);
    }
}
BENCHMARK(BM_SyncInstances)->Iterations(zelkor::bench::rounds(3))->Unit(benchmark::kMillisecond)->UseRealTime();

// After one edit of the 1M mesh: a vertex moved (0), a face recoloured (1), nothing (2).
void BM_IncrementalSync(benchmark::State& state) {
    const int edit = static_cast<int>(state.range(0));
    static Document* doc = nullptr;
    static SceneChunks* chunks = nullptr;
    // Document and chunks are shared by all three edit kinds and all repeated calls. The first
    // full sync happens here, outside the timed loop, so the loop sees only syncs of an already
    // built scene.
    if (doc == nullptr) {
        doc = new Document;
        doc->model_mesh() = triangle_grid(kCols, kRows);
        chunks = new SceneChunks;
        chunks->sync(*doc, nullptr, MeshBuildOptions{}, 0);
    }
    Mesh& m = doc->model_mesh();
    std::uint64_t blocks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The moves add up, 0.001 in z per round, so each round really changes the vertex. Ids are
        // scaled with the grid to suit the smaller mesh of the checking run.
        if (edit == 0) m.translate_vertices({bench::scene_size(250500u, 2500u)}, {0, 0, 0.001f});
        if (edit == 1) m.set_face_material(bench::scene_size(500000u, 5000u), 1);
        state.ResumeTiming();
        const SceneSyncStats s = chunks->sync(*doc, nullptr, MeshBuildOptions{}, 0);
        blocks = s.face_chunks + s.edge_chunks;
    }
    state.counters["blocks_emitted"] = static_cast<double>(blocks);
}
BENCHMARK(BM_IncrementalSync)->ArgNames({"edit"})->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A 1M-triangle mesh opened with a 30 ms budget per sync, as the viewport loads it: how many
// syncs until every block is built, and the longest single sync; with the edges' adjacency
// (the window's default profiles) or without.
void BM_ProgressiveLoad(benchmark::State& state) {
    Document doc;
    doc.model_mesh() = triangle_grid(kCols, kRows);
    MeshBuildOptions options;
    options.edge_adjacency = state.range(0) != 0;
    double syncs = 0, longest_ms = 0, prep_ms = 0, emit_ms = 0, preparing_syncs = 0;
    for (auto _ : state) {
        SceneChunks chunks;
        // Cleared for each load, so the counters describe the last load and not the sum of all
        // rounds.
        syncs = longest_ms = prep_ms = emit_ms = preparing_syncs = 0;
        // Fresh chunks need at least one sync before their built fraction says anything, hence the
        // test at the end.
        do {
            const auto t0 = std::chrono::steady_clock::now();
            const SceneSyncStats s = chunks.sync(doc, nullptr, options, 30.0);
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - t0;
            longest_ms = std::max(longest_ms, took.count());
            prep_ms += s.prep_ms;
            emit_ms += s.emit_ms;
            // The sum is compared with 0 and the resulting bool added: a sync that emitted no
            // block counts 1, one with 3 face and 1 edge chunks counts 0.
            preparing_syncs += s.face_chunks + s.edge_chunks == 0;
            ++syncs;
        } while (chunks.built_fraction() < 1.0f);
    }
    state.counters["syncs"] = syncs;
    state.counters["preparing_syncs"] = preparing_syncs;
    state.counters["longest_sync_ms"] = longest_ms;
    state.counters["prep_ms"] = prep_ms;
    state.counters["emit_ms"] = emit_ms;
}
BENCHMARK(BM_ProgressiveLoad)
    ->ArgNames({"adjacency"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(zelkor::bench::rounds(3))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SelectHundredThousand(benchmark::State& state) {
    Document doc;
    doc.model_mesh() = triangle_grid(kCols, kRows);
    SceneChunks chunks;
    MeshBuildOptions options;
    // The blocks must exist before the loop, so that it times selection updates alone.
    chunks.sync(doc, nullptr, options, 0);
    std::vector<std::uint32_t> a(bench::scene_size(100000u, 1000u));
    std::vector<std::uint32_t> b(a.size());
    for (std::uint32_t i = 0; i < a.size(); ++i) {
        // The two lists share no face: a holds 0, 3, 6 and b holds 1, 4, 7. Swapping them each
        // round deselects 100,000 faces and selects 100,000 others, whereas passing one list twice
        // would leave nothing to change. The highest id, 299,998, lies well inside the mesh.
        a[i] = i * 3;
        b[i] = i * 3 + 1;
    }
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        chunks.update_selection(doc.model_mesh(), -1, flip ? &a : &b, Mat4{}, nullptr);
    }
}
BENCHMARK(BM_SelectHundredThousand)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zelkor::gpu
