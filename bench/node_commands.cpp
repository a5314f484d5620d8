// Node commands on large models (figures are CPU time on a machine shared with other
// builds): loose geometry split into 100k pieces, a group made from 500k faces at one thread
// and at all, explode of a million-face group against Mesh::merge_mesh as the peer, axis
// reset of a million faces, an import of 10k colliding definition ids, and deep unhide over
// 10k instances of one definition. The test command's single run uses a 100 x 100 grid and
// 1,000 loose pieces.
#include <benchmark/benchmark.h>

#include <numeric>
#include <string>
#include <vector>

#include "bench/grid_fixture.h"
#include "bench/support/once.h"
#include "core/commands/explode.h"
#include "core/commands/import_document.h"
#include "core/commands/make_group.h"
#include "core/commands/reset_axis.h"
#include "core/commands/visibility.h"
#include "core/foundation/parallel.h"

namespace zelkor {
namespace {

// Squared, this gives 1,000,000 faces, or 10,000 in the checking run.
const std::uint32_t kSide = bench::scene_size(1000u, 100u);
const std::uint32_t kPieces = bench::scene_size(100000u, 1000u);

// `pieces` strips of 10 triangles over 12 shared vertices, one unit apart.
void add_triangle_strips(Mesh& m, std::uint32_t pieces) {
    // Vertices are added straight to the mesh, while the triangles are gathered as rings and
    // handed over in one bulk call at the end. No vertex index is used by two strips, which is
    // what keeps them separate pieces.
    m.reserve_more(std::uint64_t(pieces) * 12, 0, 0, 0);
    std::vector<std::uint32_t> ids, offsets{0}, out;
    ids.reserve(std::uint64_t(pieces) * 30);
    for (std::uint32_t p = 0; p < pieces; ++p) {
        // Strips stand 1000 to a row. Each is 5 wide and 1 high, so steps of 8 and 3 leave gaps
        // between neighbours. Strip 1001 starts at x = 8, y = 3.
        const float x = float(p % 1000) * 8.0f, y = float(p / 1000) * 3.0f;
        const std::uint32_t first = static_cast<std::uint32_t>(m.vertices().size());
        // The vertices zigzag between the lower and upper side: (0,0), (0,1), (1,0), (1,1) and so
        // on to (5,1).
        for (int k = 0; k < 12; ++k) m.add_vertex({x + float(k / 2), y + float(k % 2), 0.0f});
        for (std::uint32_t t = 0; t < 10; ++t) {
            const std::uint32_t a = first + t;
            // Swapping the last two corners on even triangles gives the whole strip one winding.
            // Triangle 0 is 0, 2, 1 and triangle 1 is 1, 2, 3, so their common edge runs 2 to 1 in
            // one and 1 to 2 in the other, as linking two faces of one orientation expects.
            if (t % 2 == 0) {
                ids.insert(ids.end(), {a, a + 2, a + 1});
            } else {
                ids.insert(ids.end(), {a, a + 1, a + 2});
            }
            offsets.push_back(static_cast<std::uint32_t>(ids.size()));
        }
    }
    m.add_faces_from_rings(ids, offsets, out);
}

// At ten triangles a strip, 100,000 pieces make the million. The command changes the document, so
// each round builds and links a new one with the clock stopped and times redo().
void BM_LooseToGroupsMillionTriangles(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Document document;
        add_triangle_strips(document.model_mesh(), kPieces);
        document.model_mesh().link_shared_edges();
        LooseToGroupsCommand command(&document, document.root(), &document.model_mesh(), {}, {});
        state.ResumeTiming();
        command.redo();
        benchmark::DoNotOptimize(command.groups.size());
        state.PauseTiming();
        // Each strip must end up as one group. A strip that was split, or two that were joined,
        // would change the count and fail the benchmark instead of reporting a time for the wrong
        // work.
        if (command.groups.size() != kPieces) state.SkipWithError("wrong piece count");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LooseToGroupsMillionTriangles)->Unit(benchmark::kMillisecond)->Iterations(1);

// The argument is the thread limit. The faces taken are the first half by index, 500,000 of the
// million, so the command has to separate them from neighbours that stay behind in the model mesh.
void BM_MakeGroupHalfMillionFaces(benchmark::State& state) {
    const std::size_t threads = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Document document;
        document.model_mesh() = bench::island_quad_grid(kSide, kSide);
        document.model_mesh().link_shared_edges();
        std::vector<std::uint32_t> faces(kSide * kSide / 2);
        std::iota(faces.begin(), faces.end(), 0u);
        MakeGroupFromFacesCommand command(&document, document.root(), &document.model_mesh(),
                                          std::move(faces), "G", -1);
        state.ResumeTiming();
        {
            // The inner scope confines the limit to redo(), so the untimed building of the next
            // round's grid does not run under it.
            ParallelThreadLimit limit(threads);
            command.redo();
        }
        benchmark::DoNotOptimize(command.faces_moved);
    }
}
BENCHMARK(BM_MakeGroupHalfMillionFaces)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2));

// The group is built once and read in each round, with the result going into a new target. Its
// translation is the same one the merge_mesh peer below applies, so the two figures cover the same
// geometry and placement.
void BM_ExplodeMillionFaceGroup(benchmark::State& state) {
    Document document;
    SceneNode* group = document.create_group(document.root(), "G");
    group->mesh = bench::island_quad_grid(kSide, kSide);
    group->mesh.link_shared_edges();
    group->transform = Mat4::translation({1, 2, 3});
    for (auto _ : state) {
        Mesh target;
        append_subtree_meshes(target, *group, Mat4{}, -1, &document);
        benchmark::DoNotOptimize(target.faces().size());
        state.PauseTiming();
        target = Mesh();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExplodeMillionFaceGroup)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));

void BM_MergeMeshPeerMillionFaces(benchmark::State& state) {
    Mesh source = bench::island_quad_grid(kSide, kSide);
    source.link_shared_edges();
    std::vector<std::uint32_t> out;
    for (auto _ : state) {
        Mesh target;
        // clear() keeps the vector's capacity, so later rounds can reuse the storage the first one
        // allocated.
        out.clear();
        target.merge_mesh(out, source, Mat4::translation({1, 2, 3}), false);
        benchmark::DoNotOptimize(out.size());
        state.PauseTiming();
        target = Mesh();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MergeMeshPeerMillionFaces)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));

// redo() alters the group, so a second call on the same document would not measure the same work;
// hence the new document in each round.
void BM_ResetAxisMillionFaces(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Document document;
        SceneNode* group = document.create_group(document.root(), "G");
        group->mesh = bench::island_quad_grid(kSide, kSide);
        // The turn and shift go into the mesh itself and not into the group's transform, which
        // leaves geometry that is out of line with the group's axes for the reset to deal with.
        group->mesh.apply_transform(Mat4::translation({5, 5, 1}) * Mat4::rotation_z(0.4f));
        ResetGroupAxisCommand command(&document, {group});
        state.ResumeTiming();
        command.redo();
        benchmark::DoNotOptimize(command.resets.size());
    }
}
BENCHMARK(BM_ResetAxisMillionFaces)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2));

void BM_ImportTenThousandCollidingIds(benchmark::State& state) {
    constexpr int kCount = 10000;
    for (auto _ : state) {
        state.PauseTiming();
        Document document;
        MaterialLibrary library;
        std::vector<ComponentDefinition> imported;
        SceneNodePtr root = make_scene_node();
        for (int i = 0; i < kCount; ++i) {
            ComponentDefinition own, in;
            // The same id goes to a definition already in the document and to an imported one, so
            // each of the 10,000 imports collides.
            own.id = in.id = "part" + std::to_string(i);
            document.add_definition(std::move(own));
            imported.push_back(std::move(in));
            // One instance per imported definition refers to it by id, so the imported tree holds
            // 10,000 references to the colliding names.
            SceneNodePtr instance = make_scene_node();
            instance->kind = SceneNode::ComponentInstance;
            instance->definition_id = "part" + std::to_string(i);
            root->children.push_back(std::move(instance));
        }
        // The tree and the definitions are moved into the command, which is why both are rebuilt
        // in each round.
        ImportDocumentCommand command(&document, &library, std::move(root), std::move(imported), 0, {});
        state.ResumeTiming();
        command.redo();
        // The undo lies inside the timed part, so the figure is for the pair and not for the
        // import alone.
        command.undo();
        benchmark::DoNotOptimize(command.added_ids.size());
    }
}
BENCHMARK(BM_ImportTenThousandCollidingIds)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));

void BM_DeepUnhideTenThousandInstances(benchmark::State& state) {
    Document document;
    ComponentDefinition definition;
    definition.id = "chair";
    definition.mesh = bench::island_quad_grid(10, 10);
    // One hidden face in the shared definition is hidden in 10,000 placements at once, so the
    // command meets the same definition again at each instance.
    definition.mesh.hide_face(3);
    document.add_definition(std::move(definition));
    for (int i = 0; i < 10000; ++i) {
        SceneNode* instance = document.create_instance(document.root(), "chair", "C",
                                                       Mat4::translation({float(i), 0, 0}), false);
        // Odd instances are hidden, 5,000 of them, which mixes nodes that need a change with nodes
        // that don't.
        instance->visible = (i % 2) == 0;
    }
    for (auto _ : state) {
        // The document is built once, so undo() has to bring back the hidden nodes and the hidden
        // face; otherwise later rounds would find nothing to unhide. Constructing the command is
        // timed too.
        DeepUnhideAllCommand command(&document, &document.model_mesh());
        command.redo();
        command.undo();
        benchmark::DoNotOptimize(command.hidden_nodes.size());
    }
}
BENCHMARK(BM_DeepUnhideTenThousandInstances)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelkor
