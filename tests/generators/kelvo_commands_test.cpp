// The grip-box deformation commands: listed faces and curves inside one mesh (each shared
// vertex once, curves listed twice, bad ids, no-ops, mirroring with reversed rings, undo and
// redo) and groups and component instances (own frame and world frame, nested selections,
// shared definitions made unique, nodes without geometry or gone from the tree, deep trees).
#include "generators/kelvo_commands.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/document/document.h"
#include "generators/kelvo_scale.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

// Scales geometry inside a grip box through two undoable commands, calling redo and undo directly.
// KelvoMeshCommand takes face and curve ids of one mesh and keeps the old and new positions and
// the reversed faces; KelvoNodesCommand takes scene nodes, finds those at or below them that hold
// geometry and records a change for each. In both, is_noop answers false until a redo has found
// nothing to move. Positions scale about the side opposite the grip: with the unit box, grip 7
// holds the minimum corner and grip 21 the side at x 0.
KelvoScaleParams scaling(std::int32_t grip, std::array<float, 3> factors, Aabb box,
                         std::int32_t mode = kKelvoBoxScaling) {
    KelvoScaleParams p;
    p.mode = mode;
    p.pick = kelvo_pick_grip(mode, grip, -1);
    p.box = box;
    p.factors = factors;
    return p;
}

constexpr Aabb kUnitBox{{0, 0, 0}, {1, 1, 1}};

Mesh solid_box(Vec3 lo, Vec3 hi) {
    Mesh m;
    test::add_box(m, lo, hi);
    m.link_shared_edges();
    return m;
}

Aabb kelvo_bounds(const Mesh& m) {
    Aabb b;
    m.compute_aabb(b);
    return b;
}

// The faces' rings as vertex lists, to see windings change and come back.
std::vector<std::vector<std::uint32_t>> rings(const Mesh& m) {
    std::vector<std::vector<std::uint32_t>> out;
    // Rings compare equal only with the same face order and the same starting vertex, so a ring
    // that comes back rotated counts as changed.
    for (std::uint32_t f : m.alive_faces()) out.push_back(m.face_vertices(f));
    return out;
}

// --- listed faces and curves -------------------------------------------------------------

TEST(KelvoMeshCommand, SharedVerticesMoveOnceAndUndoRedoSwapPositions) {
    Mesh m = solid_box({0, 0, 0}, {1, 1, 1});
    // Copied before the loose vertex is added, so it holds eight vertices; that is why the undo
    // loop stops at 8 and the redo loop at 9.
    const Mesh original = m;
    // Bottom and front share an edge; the bottom is listed twice, a dead and a huge id too.
    m.add_vertex({5, 5, 5});  // a vertex of no face stays where it is
    // Id 99 and the largest 32-bit id name no face and must be skipped, and the repeated 0 must
    // not scale its corners a second time.
    std::vector<std::uint32_t> faces{0, 2, 0, 99, 0xFFFFFFFFu};
    KelvoMeshCommand cmd(&m, faces, {}, scaling(7, {2, 2, 2}, kUnitBox));
    EXPECT_FALSE(cmd.is_noop());
    cmd.redo();
    EXPECT_FALSE(cmd.is_noop());
    EXPECT_EQ(cmd.label(), "Box Scaling");
    // Bottom: 0 1 2 3; front: 0 1 4 5 -> six vertices, ascending, each once.
    EXPECT_EQ(cmd.vertices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(cmd.old_positions.size(), 6u);
    ASSERT_EQ(cmd.new_positions.size(), 6u);
    EXPECT_EQ(cmd.moved, 5u);  // vertex 0 is the fixed corner
    // The factor 2 works from the origin: (1, 1, 0) becomes (2, 2, 0). A second pass for the
    // repeated bottom face would give 4.
    EXPECT_EQ(m.vertices()[3].position(), (Vec3{2, 2, 0}));
    EXPECT_EQ(m.vertices()[5].position(), (Vec3{2, 0, 2}));
    EXPECT_EQ(m.vertices()[7].position(), (Vec3{1, 1, 1}));  // not on a listed face
    EXPECT_EQ(m.vertices()[8].position(), (Vec3{5, 5, 5}));
    const Mesh after = m;
    cmd.undo();
    for (std::uint32_t v = 0; v < 8; ++v)
        EXPECT_EQ(m.vertices()[v].position(), original.vertices()[v].position()) << v;
    // Face 1 is not listed but has corners 4 and 5 on the moved front edge, so undo has to bring
    // its normal back too.
    EXPECT_EQ(m.faces()[1].normal.z, original.faces()[1].normal.z);
    cmd.redo();
    for (std::uint32_t v = 0; v < 9; ++v)
        EXPECT_EQ(m.vertices()[v].position(), after.vertices()[v].position()) << v;
    for (std::uint32_t f = 0; f < 6; ++f) EXPECT_EQ(m.faces()[f].normal, after.faces()[f].normal);
}

TEST(KelvoMeshCommand, CurvesListedTwiceDeformTwiceAndUndoRestoresTheOriginal) {
    Mesh m;
    const std::uint64_t c0 = m.add_curve({{1, 0, 0}, {1, 1, 0}}, false);
    const std::uint64_t dead = m.add_curve({{1, 1, 1}}, false);
    // An erased curve keeps its points and its index, so the id stays in range and must be skipped
    // for being dead.
    m.erase_curve(dead);
    KelvoMeshCommand cmd(&m, {}, {c0, 77, dead, c0}, scaling(21, {2, 1, 1}, kUnitBox));
    cmd.redo();
    // Entries stay parallel to the list: out of range and dead curves get empty entries.
    ASSERT_EQ(cmd.old_curve_points.size(), 4u);
    ASSERT_EQ(cmd.new_curve_points.size(), 4u);
    EXPECT_TRUE(cmd.old_curve_points[1].empty());
    EXPECT_TRUE(cmd.new_curve_points[2].empty());
    // The first pass takes x from 1 to 2 and the second from 2 to 4, so the last entry's old
    // points equal the first entry's new ones.
    EXPECT_EQ(cmd.new_curve_points[0][0], (Vec3{2, 0, 0}));
    EXPECT_EQ(cmd.old_curve_points[3][0], (Vec3{2, 0, 0}));
    EXPECT_EQ(m.curves()[c0].points[0], (Vec3{4, 0, 0}));  // deformed twice
    // Two points in two passes count as four; moved counts moves, not distinct points.
    EXPECT_EQ(cmd.moved, 4u);
    EXPECT_EQ(m.curves()[dead].points[0], (Vec3{1, 1, 1}));
    cmd.undo();
    // Entries must be put back last first: in list order the last one written would be x 2, not 1.
    EXPECT_EQ(m.curves()[c0].points, (std::vector<Vec3>{{1, 0, 0}, {1, 1, 0}}));
    cmd.redo();
    EXPECT_EQ(m.curves()[c0].points, (std::vector<Vec3>{{4, 0, 0}, {4, 1, 0}}));
}

TEST(KelvoMeshCommand, NothingMovedIsANoOp) {
    struct Case {
        const char* what;
        KelvoScaleParams params;
    };
    KelvoScaleParams refused = scaling(0, {2, 2, 2}, kUnitBox, kKelvoBoxStretching);
    KelvoScaleParams nan_box = scaling(7, {2, 2, 2}, {{NAN, 0, 0}, {1, 1, 1}});
    const Case cases[] = {
        {"factors of one", scaling(7, {1, 1, 1}, kUnitBox)},
        {"a grip the mode refuses", refused},
        {"a box that is not finite", nan_box},
        {"the fixed corner only", scaling(7, {2, 2, 2}, {{0, 0, 0}, {1, 1, 1}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mesh m;
        const std::uint32_t v = m.add_vertex({0, 0, 0});
        const std::uint64_t curve = m.add_curve({{0, 0, 0}}, false);
        // The loose vertex is on no listed face, and the curve's one point sits on the corner that
        // grip 7 holds, so factor 2 leaves it in place.
        KelvoMeshCommand cmd(&m, {}, {curve}, c.params);
        cmd.redo();
        EXPECT_TRUE(cmd.is_noop());
        EXPECT_EQ(cmd.moved, 0u);
        cmd.undo();
        EXPECT_EQ(m.vertices()[v].position(), (Vec3{0, 0, 0}));
        EXPECT_EQ(m.curves()[curve].points[0], (Vec3{0, 0, 0}));
    }
    KelvoMeshCommand without_mesh(nullptr, {0}, {0}, scaling(7, {2, 2, 2}, kUnitBox));
    without_mesh.redo();
    without_mesh.undo();
    // With no mesh, redo returns without marking itself as run, and the undo after it has nothing
    // to restore.
    EXPECT_FALSE(without_mesh.has_run);
}

TEST(KelvoMeshCommand, AMirrorReversesTheListedFacesSoTheSolidStaysOutward) {
    Mesh m = solid_box({0, 0, 0}, {1, 1, 1});
    const auto before = rings(m);
    EXPECT_GT(m.signed_volume(), 0.0f);
    KelvoMeshCommand cmd(&m, m.alive_faces(), {}, scaling(21, {-1, 1, 1}, kUnitBox));
    cmd.redo();
    EXPECT_EQ(kelvo_bounds(m), (Aabb{{-1, 0, 0}, {0, 1, 1}}));
    // Mirroring x alone would turn the volume to -1; reversing the six rings brings it back to +1.
    EXPECT_NEAR(m.signed_volume(), 1.0f, 1e-5f);
    EXPECT_EQ(cmd.reversed_faces.size(), 6u);
    EXPECT_NE(rings(m), before);
    cmd.undo();
    // Undo has to reverse the rings again as well as restore the positions, or the box would be
    // inside out.
    EXPECT_EQ(rings(m), before);
    EXPECT_NEAR(m.signed_volume(), 1.0f, 1e-5f);
    cmd.redo();
    EXPECT_NEAR(m.signed_volume(), 1.0f, 1e-5f);
    EXPECT_EQ(kelvo_bounds(m), (Aabb{{-1, 0, 0}, {0, 1, 1}}));
    // Two negative factors turn the box without mirroring it: no face is reversed.
    Mesh turned = solid_box({0, 0, 0}, {1, 1, 1});
    // The product of the factors decides: (-1) * (-1) * 1 is positive, so orientation is kept.
    KelvoMeshCommand twice(&turned, turned.alive_faces(), {}, scaling(7, {-1, -1, 1}, kUnitBox));
    twice.redo();
    EXPECT_TRUE(twice.reversed_faces.empty());
    EXPECT_NEAR(turned.signed_volume(), 1.0f, 1e-5f);
}

// --- groups and component instances ------------------------------------------------------

SceneNode* box_group(Document& doc, SceneNode* parent, Vec3 lo, Vec3 hi) {
    SceneNode* g = doc.create_group(parent ? parent : doc.root(), "group");
    g->mesh = solid_box(lo, hi);
    return g;
}

KelvoNodesCommand nodes_command(Document& doc, std::vector<SceneNode*> nodes, std::int32_t grip,
                                std::array<float, 3> factors,
                                std::int32_t mode = kKelvoBoxScaling) {
    Aabb box;
    Mat4 frame;
    bool own = false;
    // Runs before nodes is moved away below. It fills the box, the frame and the flag that says
    // whether the frame is the node's own.
    EXPECT_TRUE(doc.scaling_box(nodes, box, frame, own));
    return KelvoNodesCommand(&doc, std::move(nodes), scaling(grip, factors, box, mode), frame, own);
}

TEST(KelvoNodesCommand, OneGroupScalesAlongItsOwnAxes) {
    Document doc;
    SceneNode* g = box_group(doc, nullptr, {0, 0, 0}, {1, 0.5f, 0.3f});
    g->transform = Mat4::translation({5, 0, 0}) * Mat4::rotation_z(0.5f);
    KelvoNodesCommand cmd = nodes_command(doc, {g}, 7, {2, 2, 2});
    EXPECT_TRUE(cmd.own_frame);
    cmd.redo();
    EXPECT_TRUE(cmd.effective);
    EXPECT_EQ(cmd.label(), "Box Scaling");
    Aabb local;
    ASSERT_TRUE(doc.node_local_bounds(g, local));
    EXPECT_NEAR(local.max.x - local.min.x, 2.0f, 1e-6f);
    EXPECT_NEAR(local.max.y - local.min.y, 1.0f, 1e-6f);
    EXPECT_NEAR(local.max.z - local.min.z, 0.6f, 1e-6f);
    // The held corner is the group's own minimum; scaling about the corner of a world-aligned box
    // would move it, since the group is turned.
    EXPECT_EQ(local.min, (Vec3{0, 0, 0}));
    cmd.undo();
    ASSERT_TRUE(doc.node_local_bounds(g, local));
    EXPECT_EQ(local, (Aabb{{0, 0, 0}, {1, 0.5f, 0.3f}}));
    cmd.redo();
    ASSERT_TRUE(doc.node_local_bounds(g, local));
    EXPECT_NEAR(local.max.x, 2.0f, 1e-6f);
}

TEST(KelvoNodesCommand, TwoGroupsScaleAlongTheWorldAxes) {
    Document doc;
    SceneNode* a = box_group(doc, nullptr, {0, 0, 0}, {1, 1, 1});
    SceneNode* b = box_group(doc, nullptr, {0, 0, 0}, {1, 1, 1});
    // A quarter turn takes own x 0..1, y 0..1 to world x -1..0, y 0..1; the shift by 3 then puts b
    // at world x 2..3.
    b->transform =
        Mat4::translation({3, 0, 0}) * Mat4::rotation_z(static_cast<float>(std::numbers::pi / 2));
    KelvoNodesCommand cmd = nodes_command(doc, {a, b}, 21, {2, 1, 1});  // x maximum face
    EXPECT_FALSE(cmd.own_frame);
    EXPECT_EQ(cmd.frame, Mat4{});
    cmd.redo();
    Aabb world;
    ASSERT_TRUE(doc.nodes_world_bounds({a, b}, world));
    EXPECT_NEAR(world.min.x, 0.0f, 1e-5f);  // the far side (world x = 0) stays
    // The joint box spans x 0..3 and doubles to 0..6, so b's part 2..3 becomes 4..6.
    EXPECT_NEAR(world.max.x, 6.0f, 1e-5f);
    ASSERT_TRUE(doc.node_world_bounds(b, world));
    EXPECT_NEAR(world.min.x, 4.0f, 1e-5f);  // b spanned x 2..3 in the world
    EXPECT_NEAR(world.max.y, 1.0f, 1e-5f);
    // b's own mesh was scaled along world x, which is its own y.
    Aabb own;
    ASSERT_TRUE(b->mesh.compute_aabb(own));
    EXPECT_NEAR(own.max.y - own.min.y, 2.0f, 1e-5f);
    EXPECT_NEAR(own.max.x - own.min.x, 1.0f, 1e-5f);
}

TEST(KelvoNodesCommand, AGroupListedWithItsAncestorDeformsOnce) {
    Document doc;
    SceneNode* outer = box_group(doc, nullptr, {0, 0, 0}, {1, 1, 1});
    SceneNode* inner = box_group(doc, outer, {0, 0, 0}, {1, 1, 1});
    inner->transform = Mat4::translation({0, 0, 0});
    // Listed before and after its ancestor, and the outer group twice.
    KelvoNodesCommand cmd(&doc, {inner, outer, outer}, scaling(21, {2, 1, 1}, kUnitBox), Mat4{},
                          false);
    cmd.redo();
    // Three listed nodes give two changes, the ancestor first, although inner comes first in the
    // list.
    ASSERT_EQ(cmd.changes.size(), 2u);
    EXPECT_EQ(cmd.changes[0].node, outer);
    EXPECT_EQ(cmd.changes[1].node, inner);
    // A second pass over inner, once for itself and once through outer, would give x 4 instead of
    // 2.
    EXPECT_EQ(kelvo_bounds(inner->mesh), (Aabb{{0, 0, 0}, {2, 1, 1}}));
    EXPECT_EQ(kelvo_bounds(outer->mesh), (Aabb{{0, 0, 0}, {2, 1, 1}}));
}

TEST(KelvoNodesCommand, OneOfTwoInstancesGetsADefinitionOfItsOwn) {
    Document doc;
    ComponentDefinition def;
    def.id = "crate";
    def.mesh = solid_box({0, 0, 0}, {1, 1, 1});
    doc.add_definition(def);
    SceneNode* first = doc.create_instance(doc.root(), "crate", "first", Mat4{}, false);
    SceneNode* second =
        doc.create_instance(doc.root(), "crate", "second", Mat4::translation({4, 0, 0}), false);
    const std::size_t definitions = doc.definition_count();
    KelvoNodesCommand cmd = nodes_command(doc, {first}, 7, {2, 2, 2});
    cmd.redo();
    ASSERT_EQ(cmd.changes.size(), 1u);
    EXPECT_TRUE(cmd.changes[0].is_instance);
    // The definition is shared with second, so the command adds a copy for first and deforms that;
    // changing crate in place would resize both boxes.
    EXPECT_EQ(doc.definition_count(), definitions + 1);
    EXPECT_NE(first->definition_id, "crate");
    EXPECT_EQ(second->definition_id, "crate");
    EXPECT_EQ(kelvo_bounds(doc.node_mesh(first)), (Aabb{{0, 0, 0}, {2, 2, 2}}));
    EXPECT_EQ(kelvo_bounds(doc.node_mesh(second)), kUnitBox);
    cmd.undo();
    // Undo removes the added definition besides pointing first back at crate; otherwise each undo
    // and redo could leave one more behind.
    EXPECT_EQ(doc.definition_count(), definitions);
    EXPECT_EQ(first->definition_id, "crate");
    EXPECT_EQ(kelvo_bounds(doc.node_mesh(first)), kUnitBox);
    cmd.redo();
    EXPECT_EQ(doc.definition_count(), definitions + 1);
    EXPECT_NE(first->definition_id, "crate");
    EXPECT_EQ(kelvo_bounds(doc.node_mesh(first)), (Aabb{{0, 0, 0}, {2, 2, 2}}));
    EXPECT_EQ(kelvo_bounds(doc.node_mesh(second)), kUnitBox);
}

TEST(KelvoNodesCommand, AnInstanceOfItsOwnDefinitionDeformsTheDefinition) {
    Document doc;
    ComponentDefinition def;
    def.id = "crate";
    def.mesh = solid_box({0, 0, 0}, {1, 1, 1});
    doc.add_definition(def);
    SceneNode* only = doc.create_instance(doc.root(), "crate", "only", Mat4{}, false);
    KelvoNodesCommand cmd = nodes_command(doc, {only}, 7, {2, 2, 2});
    cmd.redo();
    ASSERT_EQ(cmd.changes.size(), 1u);
    // With one user there is nothing to protect, so crate itself is deformed and the change isn't
    // marked as an instance's.
    EXPECT_FALSE(cmd.changes[0].is_instance);
    EXPECT_EQ(doc.definition_count(), 1u);
    EXPECT_EQ(only->definition_id, "crate");
    EXPECT_EQ(kelvo_bounds(doc.find_definition("crate")->mesh), (Aabb{{0, 0, 0}, {2, 2, 2}}));
    cmd.undo();
    EXPECT_EQ(kelvo_bounds(doc.find_definition("crate")->mesh), kUnitBox);
}

TEST(KelvoNodesCommand, NoTargetsOrNoDeformationIsANoOp) {
    Document doc;
    SceneNode* empty = doc.create_group(doc.root(), "empty");
    empty->mesh.add_curve({}, false);  // a curve without points bears nothing
    SceneNode* boxed = box_group(doc, nullptr, {0, 0, 0}, {1, 1, 1});
    // A valid pointer to a node outside the tree: the command has to look for the node in the
    // document, not merely test for null.
    SceneNode gone;  // never in the document
    struct Case {
        const char* what;
        std::vector<SceneNode*> nodes;
        KelvoScaleParams params;
    };
    const Case cases[] = {
        {"no geometry", {empty}, scaling(7, {2, 2, 2}, kUnitBox)},
        {"a node gone from the document", {&gone}, scaling(7, {2, 2, 2}, kUnitBox)},
        {"null entries only", {nullptr}, scaling(7, {2, 2, 2}, kUnitBox)},
        {"no nodes", {}, scaling(7, {2, 2, 2}, kUnitBox)},
        {"factors of one", {boxed}, scaling(7, {1, 1, 1}, kUnitBox)},
        {"a grip the mode refuses", {boxed}, scaling(7, {2, 2, 2}, kUnitBox, kKelvoBoxStretching)},
        {"a box that is not finite", {boxed}, scaling(7, {2, 2, 2}, {{0, 0, 0}, {INFINITY, 1, 1}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KelvoNodesCommand cmd(&doc, c.nodes, c.params, Mat4{}, true);
        EXPECT_FALSE(cmd.is_noop());
        cmd.redo();
        EXPECT_TRUE(cmd.is_noop());
        cmd.undo();
        EXPECT_EQ(kelvo_bounds(boxed->mesh), kUnitBox);
    }
    KelvoNodesCommand no_document(nullptr, {boxed}, scaling(7, {2, 2, 2}, kUnitBox), Mat4{}, true);
    no_document.redo();
    EXPECT_TRUE(no_document.is_noop());
}

TEST(KelvoNodesCommand, AMirrorKeepsAClosedGroupOutward) {
    Document doc;
    SceneNode* g = box_group(doc, nullptr, {0, 0, 0}, {1, 1, 1});
    // Three negative factors multiply to -1, a mirror, so the rings must be reversed here, unlike
    // with two negative factors.
    KelvoNodesCommand cmd = nodes_command(doc, {g}, 7, {-1, -1, -1});
    cmd.redo();
    EXPECT_EQ(kelvo_bounds(g->mesh), (Aabb{{-1, -1, -1}, {0, 0, 0}}));
    EXPECT_NEAR(g->mesh.signed_volume(), 1.0f, 1e-5f);
    cmd.undo();
    EXPECT_NEAR(g->mesh.signed_volume(), 1.0f, 1e-5f);
    EXPECT_EQ(kelvo_bounds(g->mesh), kUnitBox);
}

TEST(KelvoNodesCommand, ATreeAHundredThousandDeepIsWalkedWithoutRecursion) {
    Document doc;
    SceneNode* top = doc.create_group(doc.root(), "top");
    SceneNode* at = top;
    // A walk with one call per level could exhaust the stack at this depth.
    for (int i = 0; i < 100000; ++i) {
        at->children.push_back(make_scene_node());
        at = at->children.back().get();
    }
    // Just the last node holds geometry, so the long walk must end in a single change.
    at->mesh = solid_box({0, 0, 0}, {1, 1, 1});
    // The deepest node listed with the top one: the top's targets already hold it.
    KelvoNodesCommand cmd(&doc, {at, top}, scaling(7, {2, 2, 2}, kUnitBox), Mat4{}, true);
    cmd.redo();
    ASSERT_EQ(cmd.changes.size(), 1u);
    EXPECT_EQ(cmd.changes[0].node, at);
    EXPECT_EQ(kelvo_bounds(at->mesh), (Aabb{{0, 0, 0}, {2, 2, 2}}));
    cmd.undo();
    EXPECT_EQ(kelvo_bounds(at->mesh), kUnitBox);
}

}  // namespace
}  // namespace zelkor
