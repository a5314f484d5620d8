/*
 * Checks mirroring of nodes, faces and curves at a point, a line or a plane, from the bare matrix
 * up to interactive picking. mirror_matrix turns picks into a transform, collect_mirror_selection
 * drops what cannot be mirrored, and the commands apply the transform and take it back.
 * MirrorSelectionState ties these together: activate filters the selection, add_point gathers
 * picks, and either finish or the third pick runs the command. That command goes to the history in
 * the ToolContext, or stays with the state when there is none. activate has to succeed before
 * picks are accepted.
 */
#include "generators/mirror_selection.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/commands/history.h"
#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "support/mirror_fixtures.h"
#include "tools/tool.h"

namespace zelkor {
namespace {

void expect_near(Vec3 got, Vec3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-5) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5) << what;
}

using test::add_wall;
using test::world_origin;

TEST(MirrorMatrix, MapsPointsAsEachModeSays) {
    // A point mirror maps a point to 2 * p - in, so (0, 0, 0) through (1, 1, 1) gives (2, 2, 2). A
    // line mirror is a half-turn about the line: x = 3 about x = 1 goes to -1 and z stays.
    // Collinear picks still define a plane, the one through the first pick at right angles to
    // their line. Coinciding picks and an unknown mode give the identity, so nothing moves.
    struct Case {
        const char* what;
        std::int32_t mode;
        Vec3 p1, p2, p3;
        Vec3 in, out;
    } cases[] = {
        {"point at origin", kMirrorAtPoint, {0, 0, 0}, {}, {}, {1, 0, 0}, {-1, 0, 0}},
        {"point elsewhere", kMirrorAtPoint, {1, 1, 1}, {}, {}, {0, 0, 0}, {2, 2, 2}},
        {"line along z", kMirrorAtLine, {0, 0, 0}, {0, 0, 1}, {}, {1, 0, 0}, {-1, 0, 0}},
        {"line keeps its own points", kMirrorAtLine, {0, 0, 0}, {0, 0, 1}, {}, {0, 0, 5}, {0, 0, 5}},
        {"offset line", kMirrorAtLine, {1, 0, 0}, {1, 0, 3}, {}, {3, 0, 2}, {-1, 0, 2}},
        {"coincident line points", kMirrorAtLine, {2, 2, 2}, {2, 2, 2}, {}, {1, 0, 0}, {1, 0, 0}},
        {"plane x = 2", kMirrorAtPlane, {2, 0, 0}, {2, 1, 0}, {2, 0, 1}, {3, 0, 0}, {1, 0, 0}},
        {"collinear picks along x", kMirrorAtPlane, {0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {1, 2, 3}, {-1, 2, 3}},
        {"one repeated pick", kMirrorAtPlane, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {5, 0, 0}, {5, 0, 0}},
        {"other mode", 7, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {5, 0, 0}, {5, 0, 0}},
    };
    for (const Case& c : cases) expect_near(mirror_matrix(c.mode, c.p1, c.p2, c.p3).transform_point(c.in), c.out, c.what);
    // The determinant's sign tells whether the map reverses orientation: a half-turn is a rotation
    // and keeps it positive, while a point mirror negates three axes and gives -1. The face tests
    // below show the effect, with the copied ring reversed in one case and not in the other.
    EXPECT_GT(mirror_matrix(kMirrorAtLine, {0, 0, 0}, {0, 0, 1}, {}).det3(), 0.0f);
    EXPECT_LT(mirror_matrix(kMirrorAtPoint, {0, 0, 0}, {}, {}).det3(), 0.0f);
}

TEST(MirrorMatrix, LabelsAndPrompts) {
    EXPECT_EQ(mirror_mode_label(0), "Mirror at Point");
    EXPECT_EQ(mirror_mode_label(1), "Mirror at Line");
    EXPECT_EQ(mirror_mode_label(2), "Mirror at Plane");
    EXPECT_EQ(mirror_mode_label(-4), "Mirror at Point");
    EXPECT_EQ(tamix_mirror_prompt(false),
              "Pick edge or face or point + drag to mirror, Ctrl = Copy, Tab = Object Axes");
    EXPECT_EQ(tamix_mirror_prompt(true),
              "Pick edge or face or point + drag to mirror, Ctrl = Copy, Tab = Global Axes");
}

// The context holds plain pointers into the fixture, so it is good only while the fixture lives.
// history is declared after doc and so destroyed before it, which lets commands that point into
// the document go first.
class MirrorFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        mesh = &doc.model_mesh();
        context.mesh = mesh;
        context.document = &doc;
        context.history = &history;
    }
    Document doc;
    Mesh* mesh = nullptr;
    CommandHistory history;
    ToolContext context;
};

TEST_F(MirrorFixture, CollectFiltersTheSelection) {
    SceneNode* g = doc.create_group(doc.root(), "g");
    SceneNode* locked = doc.create_group(doc.root(), "locked");
    locked->locked = true;
    SceneNode foreign;
    const std::uint32_t f = add_wall(*mesh, 1);
    const std::uint32_t dead = add_wall(*mesh, 2);
    mesh->faces().write(dead).alive = 0;
    const std::uint64_t c = mesh->add_curve({{0, 0, 0}, {1, 0, 0}}, false);
    const std::uint64_t bound = mesh->add_curve({{0, 0, 0}, {0, 1, 0}}, false);
    mesh->curves()[bound].bound = 1;
    // Null, the root, a node from outside the document and repeats are dropped; a locked node is
    // dropped too but reported once. For faces and curves, dead or bound entries, ids out of range
    // (999 and 77) and repeats go.
    MirrorSelectionSet source{{nullptr, doc.root(), &foreign, g, locked, g, locked},
                              {f, dead, 999, f},
                              {c, bound, 77, c}};
    std::vector<SceneNode*> locked_list;
    const MirrorSelectionSet got = collect_mirror_selection(&doc, mesh, source, &locked_list);
    EXPECT_EQ(got.nodes, (std::vector<SceneNode*>{g}));
    EXPECT_EQ(got.faces, (std::vector<std::uint32_t>{f}));
    EXPECT_EQ(got.curves, (std::vector<std::uint64_t>{c}));
    EXPECT_EQ(locked_list, (std::vector<SceneNode*>{locked}));
    EXPECT_TRUE(collect_mirror_selection(&doc, mesh, {{locked}, {}, {}}, nullptr).empty());
}

TEST_F(MirrorFixture, PromptsFollowThePicks) {
    MirrorSelectionState s;
    EXPECT_FALSE(s.activate(&doc, mesh));
    EXPECT_EQ(s.prompt(), "Mirror: NO Valid Selection !");
    // add_point answers 0 for a pick that is ignored, 1 for one that is taken and 2 when the pick
    // also ran the mirror.
    EXPECT_EQ(s.add_point(context, {0, 0, 0}), 0);
    EXPECT_FALSE(s.finish(context));
    s.selection.faces = {add_wall(*mesh, 1)};
    EXPECT_TRUE(s.activate(&doc, mesh));
    EXPECT_EQ(s.prompt(), "Mirror:  Pick First Point");
    EXPECT_FALSE(s.finish(context));  // RETURN without a pick does nothing
    EXPECT_EQ(s.add_point(context, {0, 0, 0}), 1);
    EXPECT_EQ(s.prompt(), "Mirror:  Hit RETURN to Mirror at Point or Pick Point 2");
    EXPECT_EQ(s.add_point(context, {0, 0, 0.000005f}), 0);  // within 1e-5: ignored
    EXPECT_EQ(s.prompt(), "Mirror:  Hit RETURN to Mirror at Point or Pick Point 2");
    EXPECT_EQ(s.add_point(context, {0, 1, 0}), 1);
    EXPECT_EQ(s.prompt(), "Mirror:  Hit RETURN to Mirror at Line or Pick Point 3");
    std::string asked;
    // The question is asked from inside the third add_point, while prompt() returns its text;
    // answering false keeps the originals.
    s.ask_erase_source = [&] {
        asked = s.prompt();
        return false;
    };
    EXPECT_EQ(s.add_point(context, {0, 0, 1}), 2);  // the third pick mirrors at the plane
    EXPECT_EQ(asked, "Mirror: Erase Original Selection ?");
    EXPECT_TRUE(s.done);
    EXPECT_TRUE(s.picks.empty());
    EXPECT_EQ(s.last_mode, kMirrorAtPlane);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.command_at(0)->label(), "Mirror at Plane");
}

TEST_F(MirrorFixture, PointMirrorCopiesAFaceReversedAndUndoRemovesTheCopy) {
    const std::uint32_t f = add_wall(*mesh, 1);
    MirrorSelectionState s;
    s.selection.faces = {f};
    ASSERT_TRUE(s.activate(&doc, mesh));
    s.add_point(context, {0, 0, 0});
    ASSERT_TRUE(s.finish(context));
    ASSERT_EQ(s.result_faces.size(), 1u);
    const std::uint32_t copy = s.result_faces[0];
    EXPECT_NEAR(mesh->face_center(copy).x, -1.0f, 1e-5);
    // Negating the corners leaves the cross product of two sides unchanged, so the copied ring
    // alone would still face the way of its source. Reversing it turns the normal round, which is
    // the true image of the wall.
    expect_near(mesh->faces()[copy].normal, mesh->faces()[f].normal * -1.0f, "reversed ring");
    EXPECT_TRUE(mesh->faces()[f].alive);
    EXPECT_FALSE(s.last_erase);
    history.undo();
    // Undo marks the copy dead instead of removing it, so its id stays readable and redo revives
    // the same face.
    EXPECT_FALSE(mesh->faces()[copy].alive);
    EXPECT_TRUE(mesh->faces()[f].alive);
    history.redo();
    EXPECT_TRUE(mesh->faces()[copy].alive);
}

// Two picks and finish give the line mode. The half-turn already rotates the normal, so reversing
// the ring here would make it face +x again.
TEST_F(MirrorFixture, LineMirrorKeepsRingOrder) {
    const std::uint32_t f = add_wall(*mesh, 1);
    MirrorSelectionState s;
    s.selection.faces = {f};
    s.activate(&doc, mesh);
    s.add_point(context, {0, 0, 0});
    s.add_point(context, {0, 0, 1});
    ASSERT_TRUE(s.finish(context));
    ASSERT_EQ(s.result_faces.size(), 1u);
    // A half-turn about z: the face at x = 1 facing +x lands at x = -1 facing -x.
    expect_near(mesh->faces()[s.result_faces[0]].normal, {-1, 0, 0}, "half-turn normal");
    EXPECT_NEAR(mesh->face_center(s.result_faces[0]).x, -1.0f, 1e-5);
}

TEST_F(MirrorFixture, EraseAnswerMovesNodesAndErasesFacesAndCurves) {
    SceneNode* g = doc.create_group(doc.root(), "g");
    g->transform = Mat4::translation({2, 0, 0});
    SceneNode* locked = doc.create_group(doc.root(), "locked");
    locked->locked = true;
    const std::uint32_t f = add_wall(*mesh, 1);
    const std::uint64_t c = mesh->add_curve({{1, 0, 0}, {1, 0, 1}}, false);
    MirrorSelectionState s;
    s.selection = {{g, locked}, {f}, {c}};
    s.ask_erase_source = [] { return true; };
    ASSERT_TRUE(s.activate(&doc, mesh));
    EXPECT_EQ(s.skipped_locked, (std::vector<SceneNode*>{locked}));
    s.add_point(context, {0, 0, 0});
    s.add_point(context, {0, 1, 0});
    s.add_point(context, {0, 0, 1});  // the plane x = 0
    // With the answer yes, a node is moved in place, while a face or curve gets a mirrored copy
    // and its source dies. The root still has its two children, g and locked.
    EXPECT_EQ(doc.root()->children.size(), 2u);  // moved, not duplicated
    EXPECT_EQ(s.result_nodes, (std::vector<SceneNode*>{g}));
    expect_near(world_origin(doc, g), {-2, 0, 0}, "moved group");
    EXPECT_EQ(s.skipped_locked, (std::vector<SceneNode*>{locked}));
    EXPECT_FALSE(mesh->faces()[f].alive);
    EXPECT_FALSE(mesh->curves()[c].alive);
    ASSERT_EQ(s.result_curves.size(), 1u);
    expect_near(mesh->curves()[s.result_curves[0]].points[0], {-1, 0, 0}, "mirrored curve");
    EXPECT_TRUE(s.last_erase);
    // One undo brings everything back.
    history.undo();
    EXPECT_TRUE(mesh->faces()[f].alive);
    EXPECT_TRUE(mesh->curves()[c].alive);
    expect_near(world_origin(doc, g), {2, 0, 0}, "restored group");
}

TEST_F(MirrorFixture, NodesMirrorInWorldSpace) {
    // A group inside a parent turned a quarter about z and moved: its world placement after
    // the mirror is the mirror applied after the old one.
    SceneNode* parent = doc.create_group(doc.root(), "parent");
    parent->transform = Mat4::translation({5, 0, 0}) * Mat4::rotation_z(float(M_PI / 2));
    SceneNode* child = doc.create_group(parent, "child");
    child->transform = Mat4::translation({1, 2, 0});
    Mat4 before;
    ASSERT_TRUE(doc.node_world_transform(child, before));
    // The plane x = 1. The parent's quarter turn takes (1, 2, 0) to (-2, 1, 0) and its move to (3,
    // 1, 0), so the mirrored origin is (-1, 1, 0) in the world. The copy sits under the same
    // parent, so its local transform has to cancel the parent's.
    const Mat4 m = mirror_matrix(kMirrorAtPlane, {1, 0, 0}, {1, 1, 0}, {1, 0, 1});
    MirrorSelectionCommand command(&doc, mesh, {{child}, {}, {}}, kMirrorAtPlane, m, Mat4{}, false);
    command.redo();
    ASSERT_EQ(command.mirrored_nodes.size(), 1u);
    SceneNode* copy = command.mirrored_nodes[0];
    EXPECT_NE(copy, child);
    EXPECT_EQ(copy->name, "child");
    Mat4 after;
    ASSERT_TRUE(doc.node_world_transform(copy, after));
    const Mat4 want = m * before;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(after.m[i], want.m[i], 1e-5) << i;
    command.undo();
    EXPECT_EQ(parent->children.size(), 1u);
    command.redo();
    EXPECT_EQ(parent->children.size(), 2u);
    // The command keeps the copy across undo, so redo puts back the same node and pointers to it
    // stay good while the command lives.
    EXPECT_EQ(parent->children[1].get(), copy);
}

TEST_F(MirrorFixture, SingularParentLeavesTheNodeOut) {
    SceneNode* parent = doc.create_group(doc.root(), "flat");
    // A z scale of 0 has no inverse, so a world placement cannot be turned back into a local
    // transform under this parent.
    parent->transform = Mat4::scale({1, 1, 0});
    SceneNode* child = doc.create_group(parent, "child");
    MirrorSelectionCommand command(&doc, mesh, {{child}, {}, {}}, kMirrorAtPoint,
                                   mirror_matrix(kMirrorAtPoint, {1, 0, 0}, {}, {}), Mat4{}, false);
    command.redo();
    EXPECT_TRUE(command.is_noop());
    EXPECT_EQ(parent->children.size(), 1u);  // the duplicate was taken back
    EXPECT_EQ(child->transform, Mat4{});
}

TEST_F(MirrorFixture, FacesOfAMovedContextMirrorAboutTheWorldPlane) {
    SceneNode* g = doc.create_group(doc.root(), "g");
    g->transform = Mat4::translation({10, 0, 0});
    Mesh& inner = doc.mutable_node_mesh(g);
    const std::uint32_t f = add_wall(inner, 1);  // world x = 11
    expect_near(edit_context_world_transform(&doc, &inner).transform_point({0, 0, 0}), {10, 0, 0}, "context");
    expect_near(edit_context_world_transform(&doc, mesh).transform_point({0, 0, 0}), {0, 0, 0}, "model");
    expect_near(edit_context_world_transform(nullptr, mesh).transform_point({1, 0, 0}), {1, 0, 0}, "none");
    // Picks are in world space and the faces in the group's space, so the mirror must pass through
    // the context transform. Mirroring the local x = 1 directly would give -1 instead of -21.
    context.mesh = &inner;
    MirrorSelectionState s;
    s.selection.faces = {f};
    ASSERT_TRUE(s.activate(&doc, &inner));
    s.add_point(context, {0, 0, 0});
    ASSERT_TRUE(s.finish(context));  // through the world origin: world x -11, local x -21
    ASSERT_EQ(s.result_faces.size(), 1u);
    EXPECT_NEAR(inner.face_center(s.result_faces[0]).x, -21.0f, 1e-4);
}

TEST_F(MirrorFixture, WithoutAHistoryTheStateKeepsTheCommand) {
    context.history = nullptr;
    MirrorSelectionState s;
    s.selection.curves = {mesh->add_curve({{1, 0, 0}, {2, 0, 0}}, false)};
    s.activate(&doc, mesh);
    s.add_point(context, {0, 0, 0});
    s.finish(context);
    // With no history to take it, the command stays with the state and so outlives finish.
    ASSERT_NE(s.kept_command, nullptr);
    EXPECT_EQ(s.result_curves.size(), 1u);
    // The whole selection gone before the mirror: nothing made, the state turns invalid.
    mesh->curves()[0].alive = 0;
    mesh->curves()[1].alive = 0;
    // The pick is still taken: the dead selection shows up in finish, which returns true although
    // nothing is made.
    EXPECT_EQ(s.add_point(context, {0, 0, 0}), 1);
    EXPECT_TRUE(s.finish(context));
    EXPECT_FALSE(s.valid);
    EXPECT_EQ(s.prompt(), "Mirror: NO Valid Selection !");
}

TEST_F(MirrorFixture, TamixMovesOrCopiesAcrossAWall) {
    SceneNode* g = doc.create_group(doc.root(), "g");
    g->transform = Mat4::translation({2, 0, 0});
    {
        // The arguments after the selection are a point on the wall and its normal. The final flag
        // asks for a copy, so false moves the node; in MirrorSelectionCommand above, a final false
        // left the source and made a copy.
        TamixMirrorCommand move(&doc, mesh, {{g}, {}, {}}, {0, 0, 0}, {1, 0, 0}, Mat4{}, false);
        EXPECT_EQ(move.label(), "Tamix Mirror");
        move.redo();
        expect_near(world_origin(doc, g), {-2, 0, 0}, "moved");
        EXPECT_EQ(doc.root()->children.size(), 1u);
        move.undo();
        expect_near(world_origin(doc, g), {2, 0, 0}, "undone");
    }
    // The normal is 3 long, yet x = 2 still goes to -2, so the length must be divided out. Used
    // raw in p - 2 (p . n) n, it would give 2 - 36 = -34.
    TamixMirrorCommand copy(&doc, mesh, {{g}, {}, {}}, {0, 0, 0}, {3, 0, 0}, Mat4{}, true);
    copy.redo();
    ASSERT_EQ(doc.root()->children.size(), 2u);
    expect_near(world_origin(doc, doc.root()->children[1].get()), {-2, 0, 0}, "copy");
    expect_near(world_origin(doc, g), {2, 0, 0}, "source stays");
    // A zero normal is the identity: the copy lands on the source.
    TamixMirrorCommand degenerate(&doc, mesh, {{g}, {}, {}}, {0, 0, 0}, {0, 0, 0}, Mat4{}, true);
    degenerate.redo();
    ASSERT_EQ(doc.root()->children.size(), 3u);
    expect_near(world_origin(doc, doc.root()->children[2].get()), {2, 0, 0}, "identity");
    // Faces without Ctrl: the copies are made and the sources erased.
    const std::uint32_t f = add_wall(*mesh, 1);
    TamixMirrorCommand faces(&doc, mesh, {{}, {f}, {}}, {0, 0, 0}, {1, 0, 0}, Mat4{}, false);
    faces.redo();
    EXPECT_FALSE(mesh->faces()[f].alive);
    ASSERT_EQ(faces.inner->new_faces.size(), 1u);
    EXPECT_NEAR(mesh->face_center(faces.inner->new_faces[0]).x, -1.0f, 1e-5);
}

}  // namespace
}  // namespace zelkor
