#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "chunk_fixtures.h"
#include "core/document/document.h"
#include "core/document/material.h"
#include "generators/demo_buildings.h"
#include "render/chunks/scene_chunks.h"

namespace zelkor::gpu {
namespace {

using testing::edge_between;
using testing::quad_grid;

// A root mesh grid and a two-quad component placed twice inside a group.
struct Scene {
    Document doc;
    SceneNode* group = nullptr;
    SceneNode* first = nullptr;
    SceneNode* second = nullptr;
    std::vector<Material> materials{std::vector<Material>(4)};

    explicit Scene(std::uint32_t nx = 8, std::uint32_t ny = 4) {
        doc.model_mesh() = quad_grid(nx, ny);
        ComponentDefinition def;
        def.id = "box";
        def.name = "Box";
        def.mesh = quad_grid(2, 1);
        doc.add_definition(std::move(def));
        group = doc.create_group(doc.root(), "Group");
        first = doc.create_instance(group, "box", "A", Mat4::translation({10, 0, 0}), false);
        second = doc.create_instance(group, "box", "B", Mat4::translation({20, 0, 0}), false);
    }
    MeshBuildOptions options() const {
        MeshBuildOptions o;
        o.materials = &materials;
        return o;
    }
};

std::uint64_t emitted(const SceneSyncStats& s) {
    return s.face_chunks + s.edge_chunks;
}

// The blocks of budgeted build A are those of the unbudgeted build B, and what A's preparation
// planned for each before its first build is what it then held.
void expect_blocks_and_plans_of_the_whole_build(const MeshChunk& a, const MeshChunk& b) {
    ASSERT_EQ(a.face_blocks.size(), b.face_blocks.size());
    ASSERT_EQ(a.edge_blocks.size(), b.edge_blocks.size());
    for (std::size_t i = 0; i < a.face_blocks.size(); ++i) {
        EXPECT_EQ(a.face_blocks[i].vertices, b.face_blocks[i].vertices) << i;
        EXPECT_EQ(a.face_blocks[i].planned, static_cast<std::int64_t>(a.face_blocks[i].vertices.size())) << i;
    }
    for (std::size_t i = 0; i < a.edge_blocks.size(); ++i) {
        EXPECT_EQ(a.edge_blocks[i].edge_positions, b.edge_blocks[i].edge_positions) << i;
        EXPECT_EQ(a.edge_blocks[i].edge_adjacency, b.edge_blocks[i].edge_adjacency) << i;
        EXPECT_EQ(a.edge_blocks[i].planned, static_cast<std::int64_t>(a.edge_blocks[i].edge_positions.size())) << i;
    }
}

TEST(SceneChunks, EmptyDocumentHasTheRootChunkAndPlacement) {
    Document doc;
    SceneChunks chunks;
    const SceneSyncStats stats = chunks.sync(doc, nullptr, MeshBuildOptions{}, 0);
    ASSERT_EQ(chunks.chunks().size(), 1u);
    ASSERT_EQ(chunks.placements().size(), 1u);
    EXPECT_TRUE(chunks.placements()[0].is_active);
    EXPECT_EQ(chunks.placements()[0].node, doc.root());
    EXPECT_TRUE(chunks.chunks()[0]->face_blocks.empty());
    EXPECT_EQ(stats.full_rebuilds, 1u);
    EXPECT_EQ(chunks.built_fraction(), 1.0f);
    EXPECT_EQ(chunks.sync(doc, nullptr, MeshBuildOptions{}, 0).full_rebuilds, 1u);
}

TEST(SceneChunks, InstancesShareOneChunkAndQuietSyncsEmitNothing) {
    Scene s;
    SceneChunks chunks;
    const MeshBuildOptions o = s.options();
    SceneSyncStats first = chunks.sync(s.doc, nullptr, o, 0);
    ASSERT_EQ(chunks.chunks().size(), 2u);  // root mesh, and the definition's mesh once
    ASSERT_EQ(chunks.placements().size(), 3u);
    EXPECT_EQ(chunks.placements()[1].chunk_id, chunks.placements()[2].chunk_id);
    EXPECT_NE(std::memcmp(chunks.placements()[1].world.m, chunks.placements()[2].world.m, 64), 0);
    EXPECT_GT(emitted(first), 0u);
    EXPECT_EQ(chunks.built_fraction(), 1.0f);
    EXPECT_FALSE(chunks.has_pending_work());

    const std::uint64_t placement_rev = chunks.placement_revision();
    const std::uint64_t overlay_rev = chunks.overlay_revision();
    const SceneSyncStats quiet = chunks.sync(s.doc, nullptr, o, 0);
    EXPECT_EQ(emitted(quiet), 0u);
    EXPECT_EQ(quiet.full_rebuilds, 0u);
    EXPECT_EQ(chunks.placement_revision(), placement_rev);
    EXPECT_EQ(chunks.overlay_revision(), overlay_rev);

    // Moving an instance changes only the placements.
    s.doc.translate_node(s.first, {1, 0, 0});
    const SceneSyncStats moved = chunks.sync(s.doc, nullptr, o, 0);
    EXPECT_EQ(emitted(moved), 0u);
    EXPECT_NE(chunks.placement_revision(), placement_rev);
    EXPECT_EQ(chunks.overlay_revision(), overlay_rev);

    // A different material on one instance: a chunk of its own.
    s.first->material = 2;
    chunks.sync(s.doc, nullptr, o, 0);
    EXPECT_EQ(chunks.chunks().size(), 3u);
    Vec3 lo;
    Vec3 hi;
    ASSERT_TRUE(chunks.world_bounds(lo, hi));
    EXPECT_EQ(lo.x, 0.0f);
    EXPECT_EQ(hi.x, 22.0f);
}

TEST(SceneChunks, RetiredChunksComeBackWithTheirBlocks) {
    Scene s;
    SceneChunks chunks;
    const MeshBuildOptions o = s.options();
    chunks.sync(s.doc, nullptr, o, 0);
    const std::uint64_t box_id = chunks.placements()[1].chunk_id;
    s.first->cast_shadows = false;
    chunks.sync(s.doc, nullptr, o, 0);
    ASSERT_EQ(chunks.chunks().size(), 3u);
    s.first->cast_shadows = true;
    s.doc.set_node_visible(s.group, false);
    chunks.sync(s.doc, nullptr, o, 0);
    EXPECT_EQ(chunks.chunks().size(), 1u);
    EXPECT_EQ(chunks.retired_count(), 2u);
    s.doc.set_node_visible(s.group, true);
    const SceneSyncStats back = chunks.sync(s.doc, nullptr, o, 0);
    EXPECT_EQ(chunks.placements()[1].chunk_id, box_id);
    EXPECT_EQ(emitted(back), 0u);  // nothing changed while it was away

    // Hidden geometry switched on while the group is hidden: the returning chunk is rebuilt.
    s.doc.set_node_visible(s.group, false);
    chunks.sync(s.doc, nullptr, o, 0);
    MeshBuildOptions ghosts = o;
    ghosts.show_hidden = true;
    chunks.sync(s.doc, nullptr, ghosts, 0);
    s.doc.set_node_visible(s.group, true);
    const SceneSyncStats returned = chunks.sync(s.doc, nullptr, ghosts, 0);
    EXPECT_GE(returned.full_rebuilds, 1u);
}

TEST(SceneChunks, OneEditReemitsOnlyItsBlocks) {
    Scene s(160, 100);  // 16,000 root faces: 16 face blocks
    SceneChunks chunks;
    const MeshBuildOptions o = s.options();
    chunks.sync(s.doc, nullptr, o, 0);
    Mesh& m = s.doc.model_mesh();
    m.set_face_material(5000, 1);
    const SceneSyncStats recolour = chunks.sync(s.doc, nullptr, o, 0);
    EXPECT_EQ(recolour.face_chunks, 1u);
    EXPECT_EQ(recolour.full_rebuilds, 0u);

    // A vertex on the boundary of two face blocks: both blocks, plus its edge blocks.
    const std::uint32_t v = 160 * 161 / 161 * 0 + 6 * 161 + 64;  // row 6, column 64
    m.translate_vertices({v}, {0, 0, 0.25f});
    const SceneSyncStats moved = chunks.sync(s.doc, nullptr, o, 0);
    EXPECT_GE(moved.face_chunks, 1u);
    EXPECT_LE(moved.face_chunks, 2u);
    EXPECT_GE(moved.edge_chunks, 1u);
    EXPECT_EQ(moved.full_rebuilds, 0u);
    bool found = false;
    for (const GpuVertex& gv : chunks.chunks()[0]->face_blocks[0].vertices) {
        if (gv.pz == 0.25f) found = true;
    }
    EXPECT_TRUE(found);

    // A material colour edit re-emits the blocks using it only.
    s.materials[1].albedo = {0.1f, 0.2f, 0.3f};
    const SceneSyncStats colour = chunks.sync(s.doc, nullptr, o, 0);
    EXPECT_EQ(colour.face_chunks, 1u);

    // Softening one edge re-emits the face blocks around its vertices; hardening it again too.
    const std::uint32_t e = edge_between(m, 0, 1);
    m.set_edge_soft(e, 1);
    const SceneSyncStats soft = chunks.sync(s.doc, nullptr, o, 0);
    EXPECT_EQ(soft.face_chunks, 1u);
    m.set_edge_soft(e, 0);
    EXPECT_EQ(chunks.sync(s.doc, nullptr, o, 0).face_chunks, 1u);

    // Deleting a face: its block and the edge blocks of its neighbourhood.
    m.erase_face(15000);
    const SceneSyncStats erased = chunks.sync(s.doc, nullptr, o, 0);
    EXPECT_EQ(erased.face_chunks, 1u);
    EXPECT_GE(erased.edge_chunks, 1u);

    // Toggling a layer: the whole mesh is rebuilt.
    m.set_layer_visible(3, false);
    EXPECT_EQ(chunks.sync(s.doc, nullptr, o, 0).full_rebuilds, 1u);
}

TEST(SceneChunks, ABudgetSpreadsAFirstBuildOverSyncs) {
    Scene s(400, 250);  // 100,000 faces
    SceneChunks chunks;
    const MeshBuildOptions o = s.options();
    int syncs = 0;
    while (true) {
        chunks.sync(s.doc, nullptr, o, 1e-9);
        ++syncs;
        if (!chunks.has_pending_work() && chunks.built_fraction() == 1.0f) break;
        ASSERT_LT(syncs, 100000);
    }
    EXPECT_GT(syncs, 2);
    EXPECT_EQ(chunks.built_fraction(), 1.0f);
    // The result equals an unbudgeted build.
    SceneChunks whole;
    whole.sync(s.doc, nullptr, o, 0);
    const auto& a = chunks.chunks()[0]->face_blocks;
    const auto& b = whole.chunks()[0]->face_blocks;
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].vertices, b[i].vertices);
}

// With the edges' adjacency on (the window's default profiles), a budgeted first build gives
// the blocks an unbudgeted one gives, and what the preparation planned for each block before
// its first build is what it then held: the GPU buffers are sized from those plans.
TEST(SceneChunks, ABudgetedBuildWithAdjacencyMatchesTheWholeBuildAndItsPlans) {
    Scene s(300, 200);
    Mesh& mesh = s.doc.model_mesh();
    // A back material doubles a face's vertices; soft and hidden edges draw no segment.
    FaceExtras back;
    back.back_material = 2;
    for (std::uint32_t f = 0; f < 500; ++f) mesh.set_face_extras(f * 7, back);
    for (std::uint32_t e = 0; e < 3000; e += 3) mesh.set_edge_soft(e, 1);
    for (std::uint32_t e = 1; e < 3000; e += 5) mesh.set_edge_visible(e, 0);
    MeshBuildOptions o = s.options();
    o.edge_adjacency = true;
    SceneChunks chunks;
    int syncs = 0;
    while (chunks.has_pending_work() || chunks.built_fraction() < 1.0f || syncs == 0) {
        chunks.sync(s.doc, nullptr, o, 1e-9);
        ASSERT_LT(++syncs, 100000);
    }
    EXPECT_GT(syncs, 2);
    SceneChunks whole;
    whole.sync(s.doc, nullptr, o, 0);
    expect_blocks_and_plans_of_the_whole_build(*chunks.chunks()[0], *whole.chunks()[0]);
}

// A budgeted first build plans every block at its first sync, and what that sync put off of
// the preparation may go on on another thread while this one reads the chunks as the GPU
// upload does: the blocks are those of an unbudgeted build. Run to its end, the preparation
// leaves nothing for the syncs but the emission.
TEST(SceneChunks, APreparationGoingOnBesideTheUploadGivesTheBlocksOfTheWholeBuild) {
    Scene s(300, 200);
    FaceExtras back;
    back.back_material = 2;
    for (std::uint32_t f = 0; f < 500; ++f) s.doc.model_mesh().set_face_extras(f * 7, back);
    MeshBuildOptions o = s.options();
    o.edge_adjacency = true;
    SceneChunks chunks;
    chunks.sync(s.doc, nullptr, o, 1e-9);
    ASSERT_TRUE(chunks.preparation_left());
    for (const MeshChunk* c : {chunks.chunks()[0].get()}) {
        for (const ChunkBlock& b : c->face_blocks) EXPECT_GE(b.planned, 0);
        for (const ChunkBlock& b : c->edge_blocks) EXPECT_GE(b.planned, 0);
    }
    int syncs = 1;
    while (chunks.preparation_left()) {
        std::atomic<bool> stop{false};
        SceneSyncStats more;
        std::thread worker([&] { chunks.continue_preparation(stop, more); });
        // What an upload reads meanwhile.
        std::uint64_t seen = 0;
        for (const auto& c : chunks.chunks()) {
            for (const ChunkBlock& b : c->face_blocks) seen += b.built + b.vertices.size() + std::uint64_t(b.planned);
            for (const ChunkBlock& b : c->edge_blocks) seen += b.built + b.edge_positions.size() + std::uint64_t(b.planned);
        }
        seen += chunks.has_pending_work() + chunks.placements().size();
        EXPECT_GT(seen, 0u);
        stop.store(true);
        worker.join();
        chunks.sync(s.doc, nullptr, o, 1e-9);
        ASSERT_LT(++syncs, 100000);
    }
    while (chunks.has_pending_work() || chunks.built_fraction() < 1.0f) {
        chunks.sync(s.doc, nullptr, o, 1e-9);
        ASSERT_LT(++syncs, 100000);
    }
    SceneChunks whole;
    whole.sync(s.doc, nullptr, o, 0);
    const MeshChunk& a = *chunks.chunks()[0];
    expect_blocks_and_plans_of_the_whole_build(a, *whole.chunks()[0]);

    // Not stopped, the preparation runs to its end at once.
    SceneChunks other;
    other.sync(s.doc, nullptr, o, 1e-9);
    ASSERT_TRUE(other.preparation_left());
    const std::atomic<bool> never{false};
    SceneSyncStats more;
    other.continue_preparation(never, more);
    EXPECT_FALSE(other.preparation_left());
    const SceneSyncStats next = other.sync(s.doc, nullptr, o, 1e-9);
    EXPECT_GT(emitted(next), 0u);
}

TEST(SceneChunks, SelectionHighlightAndOutline) {
    Scene s(100, 30);  // 3,000 faces: 3 face blocks
    SceneChunks chunks;
    std::vector<std::uint32_t> selected{2500, 0xFFFFFFF0u};  // a stale id is skipped
    MeshBuildOptions o = s.options();
    o.selected_faces = &selected;
    chunks.sync(s.doc, nullptr, o, 0);
    const MeshChunk& root = *chunks.chunks()[0];
    ASSERT_EQ(root.face_blocks.size(), 3u);
    EXPECT_TRUE(root.face_blocks[0].highlight.empty());
    const ChunkBlock& b2 = root.face_blocks[2];
    ASSERT_EQ(b2.highlight.size(), b2.vertices.size());
    std::size_t lit = 0;
    for (const std::uint8_t h : b2.highlight) lit += h == 128;
    EXPECT_EQ(lit, 6u);
    // The quad's four hard edges: four segments.
    EXPECT_EQ(chunks.selection_lines().size(), 8u);
    // With one of its edges selected as an edge: three segments.
    const std::uint32_t e = s.doc.model_mesh().half_edges()[s.doc.model_mesh().faces()[2500].first_half_edge].edge;
    std::vector<std::uint32_t> edges{e};
    o.selected_edges = &edges;
    chunks.sync(s.doc, nullptr, o, 0);
    EXPECT_EQ(chunks.selection_lines().size(), 6u);
    // Moving the selection to block 0: block 2 ends empty; only the selection changed.
    selected = {10};
    o.selected_edges = nullptr;
    const std::uint64_t before = root.face_blocks[1].highlight_stamp;
    chunks.sync(s.doc, nullptr, o, 0);
    EXPECT_TRUE(root.face_blocks[2].highlight.empty());
    EXPECT_FALSE(root.face_blocks[0].highlight.empty());
    EXPECT_EQ(root.face_blocks[1].highlight_stamp, before);
    // The focus face lights its coplanar soft surface at 255.
    Mesh& m = s.doc.model_mesh();
    m.set_edge_soft(m.half_edges()[m.faces()[10].first_half_edge].edge, 1);
    std::vector<std::uint32_t> surface;
    m.selected_surface(10, {9, 10, 11, 110}, surface);
    ASSERT_FALSE(surface.empty());
    EXPECT_EQ(surface.front(), 10u);
    o.focus_face = 10;
    chunks.sync(s.doc, nullptr, o, 0);
    bool focus = false;
    for (const std::uint8_t h : chunks.chunks()[0]->face_blocks[0].highlight) focus |= h == 255;
    EXPECT_TRUE(focus);
    // No selection: every block empty, no lines.
    selected.clear();
    o.focus_face = -1;
    chunks.sync(s.doc, nullptr, o, 0);
    for (const ChunkBlock& b : chunks.chunks()[0]->face_blocks) EXPECT_TRUE(b.highlight.empty());
    EXPECT_TRUE(chunks.selection_lines().empty());
}

TEST(SceneChunks, GuidesAndDimensionsAreGatheredInWorldSpace) {
    Scene s;
    s.doc.model_mesh().add_guide({0, 0, 0}, {2, 0, 0}, 1);
    s.doc.model_mesh().add_guide({1, 1, 1}, {1, 1, 1}, 0);   // a zero-length finite guide stays
    s.doc.model_mesh().add_guide({5, 5, 5}, {5, 5, 5}, 1);   // a degenerate endless one is skipped
    s.doc.find_definition("box")->mesh.add_guide({0, 0, 0}, {1, 0, 0}, 0);
    SceneChunks chunks;
    MeshBuildOptions o = s.options();
    o.show_guides = true;
    chunks.sync(s.doc, nullptr, o, 0);
    const std::vector<Vec3>& g = chunks.guide_lines();
    ASSERT_EQ(g.size(), 8u);
    EXPECT_EQ(g[0], (Vec3{-999, 0, 0}));
    EXPECT_EQ(g[1], (Vec3{1001, 0, 0}));
    EXPECT_EQ(g[2], (Vec3{1, 1, 1}));
    EXPECT_EQ(g[4], (Vec3{10, 0, 0}));  // the component's guide, once per placement
    EXPECT_EQ(g[6], (Vec3{20, 0, 0}));
    const std::uint64_t rev = chunks.overlay_revision();
    o.show_guides = false;
    chunks.sync(s.doc, nullptr, o, 0);
    EXPECT_TRUE(chunks.guide_lines().empty());
    EXPECT_NE(chunks.overlay_revision(), rev);
    const std::uint64_t rev2 = chunks.overlay_revision();
    chunks.sync(s.doc, nullptr, o, 0);
    EXPECT_EQ(chunks.overlay_revision(), rev2);
}

TEST(GuideDashes, PhaseClipAndNearPlane) {
    // An orthographic view: world x, y map straight to clip space.
    Mat4 vp;
    std::vector<Vec3> out;
    dash_guide_lines({{-1, 0, 0}, {1, 0, 0}}, vp, 100, 100, out);
    ASSERT_FALSE(out.empty());
    ASSERT_EQ(out.size() % 2, 0u);
    // The first dash starts at the left edge and is 6 pixels long (0.12 in device units).
    EXPECT_NEAR(out[0].x, -1.0f, 1e-5f);
    EXPECT_NEAR(out[1].x - out[0].x, 0.12f, 1e-5f);
    EXPECT_EQ(out.size(), 20u);  // 100 pixels: ten dashes
    // Entering from far off screen keeps the phase of the unclipped start.
    out.clear();
    dash_guide_lines({{-1.05f, 0.5f, 0}, {1, 0.5f, 0}}, vp, 100, 100, out);
    ASSERT_FALSE(out.empty());
    // Behind the eye: nothing; a zero-size viewport: nothing.
    Mat4 behind;
    behind.m[15] = -1.0f;
    out.clear();
    dash_guide_lines({{0, 0, 0}, {1, 0, 0}}, behind, 100, 100, out);
    EXPECT_TRUE(out.empty());
    dash_guide_lines({{-1, 0, 0}, {1, 0, 0}}, vp, 0, 100, out);
    EXPECT_TRUE(out.empty());
}

TEST(ChunkTables, CoincidentEdgesAndCurves) {
    // Two unwelded quads sharing a segment: each edge completes the other's side.
    Document doc;
    Mesh& m = doc.model_mesh();
    const std::uint32_t a[] = {m.add_vertex({0, 0, 0}), m.add_vertex({1, 0, 0}),
                               m.add_vertex({1, 1, 0}), m.add_vertex({0, 1, 0})};
    const std::uint32_t b[] = {m.add_vertex({1, 0, 0}), m.add_vertex({2, 0, 0}),
                               m.add_vertex({2, 1, 0}), m.add_vertex({1, 1, 0})};
    m.add_quad(a[0], a[1], a[2], a[3]);
    m.add_quad(b[0], b[1], b[2], b[3]);
    m.link_shared_edges();
    m.add_curve({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}, true);
    SceneChunks chunks;
    MeshBuildOptions o;
    o.edge_adjacency = true;
    chunks.sync(doc, nullptr, o, 0);
    const MeshChunk& c = *chunks.chunks()[0];
    int both = 0;
    for (const EdgeAdjacency& r : c.edge_blocks[0].edge_adjacency) both += r.normal_a[3] == 127;
    EXPECT_EQ(both, 4);  // the two coincident edges, two records each
    EXPECT_EQ(c.loose_block.edge_positions.size(), 6u);
    EXPECT_EQ(c.loose_block.edge_adjacency.size(), 6u);
    EXPECT_EQ(c.loose_block.edge_adjacency[0].normal_a[3], 127);
    EXPECT_EQ(curves_hash(m, true), curves_hash(m, true));
    EXPECT_NE(curves_hash(m, true), curves_hash(m, false));
}

}  // namespace
}  // namespace zelkor::gpu


namespace zelkor::gpu {
namespace {

// The built-in townhouse with its door and window instances: one chunk per distinct key, one
// placement per shown node that draws a mesh, every instance of a definition on one chunk.
TEST(SceneChunks, TownhouseGetsOneChunkPerKeyAndOnePlacementPerShownMesh) {
    const Document doc = BuildingGenerator::make_townhouse_document(TownhouseSpec{}, nullptr, true);
    std::vector<VisibleMesh> visible;
    doc.collect_visible_meshes(visible);
    using Key = std::tuple<const Mesh*, std::int32_t, bool, bool>;
    std::set<Key> keys;
    std::size_t instances = 0;
    for (const VisibleMesh& v : visible) {
        keys.emplace(v.mesh, v.material, v.node->cast_shadows, v.node->receive_shadows);
        if (v.node->kind == SceneNode::ComponentInstance) ++instances;
    }
    ASSERT_GT(instances, 1u) << "the fixture should place door and window instances";

    SceneChunks chunks;
    const SceneSyncStats stats = chunks.sync(doc, nullptr, MeshBuildOptions{}, 0);
    EXPECT_EQ(chunks.chunks().size(), keys.size());
    ASSERT_EQ(chunks.placements().size(), visible.size());
    EXPECT_GT(stats.faces_built, 0u);
    EXPECT_EQ(chunks.built_fraction(), 1.0f);

    std::map<std::string, std::set<std::uint64_t>> chunks_of_definition;
    std::set<const SceneNode*> nodes;
    for (const ChunkPlacement& p : chunks.placements()) {
        ASSERT_NE(p.node, nullptr);
        EXPECT_TRUE(nodes.insert(p.node).second) << "one placement per node";
        EXPECT_EQ(chunks.chunks()[p.chunk_index]->id, p.chunk_id);
        if (p.node->kind == SceneNode::ComponentInstance) {
            chunks_of_definition[p.node->definition_id].insert(p.chunk_id);
        }
        EXPECT_EQ(p.is_active, p.node == doc.root());
    }
    for (const auto& [definition, ids] : chunks_of_definition) {
        EXPECT_EQ(ids.size(), 1u) << definition;
    }

    const std::uint64_t revision = chunks.placement_revision();
    const SceneSyncStats quiet = chunks.sync(doc, nullptr, MeshBuildOptions{}, 0);
    EXPECT_EQ(emitted(quiet), 0u);
    EXPECT_EQ(chunks.placement_revision(), revision);
}

}  // namespace
}  // namespace zelkor::gpu
