// The Move tool and the shared transform operations, driven through recorded input: plain
// moves, picks, locked nodes, copies and their arrays, typed distances and the preview.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/node_properties.h"
#include "core/commands/repair_commands.h"
#include "core/commands/vertex_transform_commands.h"
#include "core/mesh/mesh.h"
#include "support/box_mesh.h"
#include "support/tool_clicks.h"
#include "support/tool_replay.h"
#include "tools/move_tool.h"
#include "tools/transform_ops.h"

namespace zelkor {
namespace {

using test::InputEvent;
using test::InputType;
using test::ToolReplay;

// An exact press (no snapping) with the state the window would read.
InputEvent press(Vec3 p, std::int32_t hover = -1, bool ctrl = false) {
    return test::exact_press(p, hover, ctrl);
}

using test::add_square;

// Takes the smallest x, y and z separately, which for an upright square is its lower corner. A
// pure shift moves this point by the same amount, so one comparison shows where the face went. A
// face without vertices would give 1e30 on each axis.
Vec3 ring_min(const Mesh& mesh, std::uint32_t face) {
    Vec3 lo{1e30f, 1e30f, 1e30f};
    for (std::uint32_t v : mesh.face_vertices(face)) {
        const Vec3 p = mesh.vertices()[v].position();
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    }
    return lo;
}

void expect_moved_near(Vec3 a, Vec3 b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

struct MoveFixture {
    // The tool is created here, and that is what makes the unchecked cast in tool() valid.
    MoveFixture() : replay(std::make_unique<MoveTool>()) {}
    MoveTool& tool() { return static_cast<MoveTool&>(*replay.tool); }
    // Presses with the node and curve selection the window hands over for that click.
    void click(Vec3 p, std::vector<SceneNode*> nodes = {}, std::vector<std::uint64_t> curves = {},
               bool ctrl = false, std::int32_t hover = -1) {
        // Both selections are replaced at each click, so leaving an argument out clears it. A move
        // of a group must therefore pass the group again with the second click, or it would no
        // longer be selected when the move is applied.
        replay.context.selected_nodes = std::move(nodes);
        replay.context.selected_curves = std::move(curves);
        replay.handle(press(p, hover, ctrl));
    }
    ToolReplay replay;
};

// ------------------------------------------------------------------ shared operations

TEST(TransformOps, NodesFromTheListOrTheFirstSelectedNode) {
    Document document;
    SceneNode* a = document.create_group(document.root(), "a");
    SceneNode* b = document.create_group(document.root(), "b");
    ToolContext context;
    // The null entry and the second "a" must both vanish, while the order of the rest is kept. A
    // repeat left in would apply a transform twice to the same node.
    context.selected_nodes = {a, nullptr, b, a};
    EXPECT_TRUE(selected_transform_nodes(context, false).empty()) << "no document";
    context.document = &document;
    EXPECT_EQ(selected_transform_nodes(context, false), (std::vector<SceneNode*>{a, b}));
    context.selected_nodes.clear();
    // With an empty list the first selected node takes its place, but only while the flag is
    // false: the last check has the same context and gets nothing with true.
    context.first_selected_node = b;
    EXPECT_EQ(selected_transform_nodes(context, false), (std::vector<SceneNode*>{b}));
    EXPECT_TRUE(selected_transform_nodes(context, true).empty());
}

TEST(TransformOps, FreeCurvesDropRepeatsOutOfRangeDeadAndBound) {
    Mesh mesh;
    for (int i = 0; i < 4; ++i) mesh.add_curve({Vec3{float(i), 0, 0}, Vec3{float(i), 1, 0}}, false);
    mesh.curves()[1].alive = 0;
    mesh.curves()[2].bound = 1;
    ToolContext context;
    // Each entry has its own reason to stay or go: 3 and 0 are kept, 1 is dead, the second 3 is a
    // repeat, 2 is bound, and 99 is past the four curves. The result follows the order of the
    // selection, not of the ids.
    context.selected_curves = {3, 1, 0, 3, 2, 99};
    EXPECT_TRUE(selected_free_curves(context).empty());
    context.mesh = &mesh;
    EXPECT_EQ(selected_free_curves(context), (std::vector<std::uint64_t>{3, 0}));
}

TEST(TransformOps, PickTakesVertexEdgeOrFaceAndPassesSoftEdgesOverAFace) {
    Mesh mesh;
    const std::uint32_t face = add_square(mesh, Vec3{0, 0, 0}, 2.0f);
    ToolContext context;
    context.mesh = &mesh;
    context.pick_radius = 0.1f;
    // Both lists start with a stray 7, so a pick that added to them instead of replacing their
    // contents would fail, even in empty space.
    std::vector<std::uint32_t> verts{7};
    std::vector<std::uint32_t> faces{7};
    struct Case {
        const char* what;
        Vec3 point;
        bool hover;
        bool soft;
        std::vector<std::uint32_t> vertices;
        std::vector<std::uint32_t> faces;
    };
    // With a radius of 0.1 the vertex reach is 0.06, so 0.05 from a corner takes the vertex and
    // 0.08 from an edge takes its two ends. The soft and hard cases use the same point, so the
    // difference in result comes from the edge flag alone.
    const Case cases[] = {
        {"vertex within 0.6 r", {0.05f, 0.0f, 0}, false, false, {0}, {}},
        {"edge within r", {1.0f, 0.08f, 0}, false, false, {0, 1}, {}},
        {"soft edge over a face", {1.0f, 0.02f, 0}, true, true, {0, 1, 2, 3}, {face}},
        {"hard edge over a face", {1.0f, 0.02f, 0}, true, false, {0, 1}, {}},
        {"inside the face", {1.0f, 1.0f, 0}, false, false, {0, 1, 2, 3}, {face}},
        {"empty space", {5.0f, 5.0f, 0}, false, false, {}, {}},
    };
    for (const Case& c : cases) {
        // The mesh is shared by all cases, so the flag is written on every edge each time;
        // otherwise the soft setting of one case would leak into the next.
        for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) mesh.edges().write(e).soft = c.soft;
        context.has_hover = c.hover;
        context.hover_face = c.hover ? std::int32_t(face) : -1;
        pick_under_cursor(context, c.point, verts, faces);
        std::vector<std::uint32_t> sorted = verts;
        // Sorting makes the comparison independent of the order in which the pick lists the
        // vertices.
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, c.vertices) << c.what;
        EXPECT_EQ(faces, c.faces) << c.what;
    }
    context.mesh = nullptr;
    // A missing mesh must still empty both lists, which hold the results of the last case or are
    // already empty, so that a caller never acts on an old pick.
    pick_under_cursor(context, Vec3{}, verts, faces);
    EXPECT_TRUE(verts.empty() && faces.empty());
}

TEST(TransformOps, CurvesTransformOrCopyWithoutAHistory) {
    Mesh mesh;
    mesh.add_curve({Vec3{0, 0, 0}, Vec3{1, 0, 0}}, false);
    ToolContext context;
    context.mesh = &mesh;
    context.selected_curves = {0};
    std::vector<std::uint64_t> made;
    // As a copy, the shifted curve goes into the next slot, 1, and its id is reported. No history
    // is set in this context, and curves, unlike face or node copies, are still edited.
    EXPECT_TRUE(transform_selected_curves(context, Mat4::translation({0, 2, 0}), true, "Copy", &made));
    ASSERT_EQ(made, (std::vector<std::uint64_t>{1}));
    expect_moved_near(mesh.curves()[1].points[0], {0, 2, 0});
    // The source is changed in place this time: its second point (1, 0, 0) goes to (1, 0, 3). The
    // list for new ids can be left out.
    EXPECT_TRUE(transform_selected_curves(context, Mat4::translation({0, 0, 3}), false, "Move"));
    expect_moved_near(mesh.curves()[0].points[1], {1, 0, 3});
    context.selected_curves = {};
    EXPECT_FALSE(transform_selected_curves(context, Mat4{}, false, "Move"));
}

TEST(TransformOps, FaceCopyKeepsAPentagonWholeAndOwnsItsSource) {
    Document document;
    CommandHistory history;
    Mesh& mesh = document.model_mesh();
    std::vector<std::uint32_t> ring;
    for (int i = 0; i < 5; ++i) {
        // The corners are 72 degrees apart on a unit circle. Five sides matter because a copy made
        // by way of triangles or quads would come out with another side count.
        const float t = 6.2831853f * float(i) / 5.0f;
        ring.push_back(mesh.add_vertex({std::cos(t), std::sin(t), 0}));
    }
    const std::uint32_t pentagon = *mesh.add_ngon(ring);
    ToolContext context;
    context.mesh = &mesh;
    // Copying faces needs a history to take the command, so it is refused here even though the
    // mesh is present.
    EXPECT_FALSE(copy_faces_with_transform(context, {pentagon}, Mat4{})) << "no history";
    context.history = &history;
    std::vector<std::uint32_t> made;
    ASSERT_TRUE(copy_faces_with_transform(context, {pentagon}, Mat4::translation({3, 0, 0}), &made));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(mesh.face_side_count(made[0]), 5u);
    EXPECT_EQ(history.size(), 1u);
    // The merge stands in the history by itself, with no group around it. The cast gives null if
    // that changes, and the check after it stops the test before the pointer is used.
    auto* merge = dynamic_cast<MergeMeshCommand*>(history.command_at(0));
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->label(), "Merge Mesh");
    // The merge's source is still a live mesh holding the copied face after the call.
    ASSERT_NE(merge->source, nullptr);
    EXPECT_EQ(merge->source->count_alive_faces(), 1u);
    history.undo();
    // Undo marks the copied face dead but leaves its slot, so the index in made stays usable for
    // the redo check.
    EXPECT_FALSE(mesh.faces()[made[0]].alive);
    history.redo();
    EXPECT_TRUE(mesh.faces()[made[0]].alive);
    // Nothing copyable: no command in the history.
    EXPECT_FALSE(copy_faces_with_transform(context, {999}, Mat4{}));
    // The count is still the one from the first copy, so a refused call adds no empty undo step.
    EXPECT_EQ(history.size(), 1u);
}

TEST(TransformOps, NodeDuplicateIsOneCopyGroupWithTheComposedTransform) {
    Document document;
    CommandHistory history;
    SceneNode* group = document.create_group(document.root(), "Shed");
    group->transform = Mat4::translation({1, 0, 0});
    ToolContext context;
    context.document = &document;
    EXPECT_EQ(duplicate_node_with_transform(context, group, Mat4{}), nullptr) << "no history";
    context.history = &history;
    SceneNode* copy = duplicate_node_with_transform(context, group, Mat4::translation({0, 2, 0}));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Shed");
    // The given transform is combined with the group's own: a shift of (1, 0, 0) followed by (0,
    // 2, 0) puts the origin at (1, 2, 0).
    expect_moved_near(copy->transform.transform_point({}), {1, 2, 0});
    ASSERT_EQ(history.size(), 1u);
    auto* compound = dynamic_cast<CompoundCommand*>(history.command_at(0));
    ASSERT_NE(compound, nullptr);
    EXPECT_EQ(compound->label(), "Copy");
    // The copy is created first and placed second. Both steps sit in one group, so a single undo
    // removes them together.
    ASSERT_EQ(compound->children.size(), 2u);
    EXPECT_EQ(compound->children[0]->label(), "Duplicate Node");
    EXPECT_EQ(compound->children[1]->label(), "Transform");
}

// ------------------------------------------------------------------ moves

TEST(MoveTool, OneFaceMovesByOneVertexCommandWithoutAGroup) {
    MoveFixture f;
    const std::uint32_t face = add_square(f.replay.mesh(), Vec3{0, 0, 0});
    f.tool().sel_faces = {face};
    EXPECT_EQ(f.tool().prompt(), "Click the point to move from");
    // Faces are already selected, so the click just marks where the move starts; it does not need
    // to hit anything in particular.
    f.click({0.5f, 0.5f, 0});
    EXPECT_TRUE(f.tool().is_busy());
    EXPECT_EQ(f.replay.status, "Click the point to move to \xe2\x80\x94 or type a distance and press Enter");
    // The move is the difference of the two clicks: (2.5, 1.5) minus (0.5, 0.5) gives (2, 1, 0).
    f.click({2.5f, 1.5f, 0});
    EXPECT_FALSE(f.tool().is_busy());
    ASSERT_EQ(f.replay.history.size(), 1u);
    Command* command = f.replay.history.command_at(0);
    // A lone vertex move goes into the history without a group around it. Mixed selections, as in
    // the next test, get a compound.
    EXPECT_NE(dynamic_cast<MoveVerticesCommand*>(command), nullptr);
    EXPECT_EQ(command->label(), "Move");
    expect_moved_near(ring_min(f.replay.mesh(), face), {2, 1, 0});
    EXPECT_TRUE(f.tool().last_move_valid);
    expect_moved_near(f.tool().last_move, {2, 1, 0});
    EXPECT_FALSE(f.replay.inference.anchor.has_value());
    f.replay.history.undo();
    expect_moved_near(ring_min(f.replay.mesh(), face), {0, 0, 0});
}

TEST(MoveTool, GroupAndFacesMoveInOneMoveGroupUndoneAtOnce) {
    MoveFixture f;
    Mesh& mesh = f.replay.mesh();
    const std::uint32_t a = add_square(mesh, Vec3{0, 0, 0});
    const std::uint32_t b = add_square(mesh, Vec3{3, 0, 0});
    SceneNode* group = f.replay.document.create_group(f.replay.document.root(), "g");
    f.tool().sel_faces = {a, b};
    f.click({0, 0, 0}, {group});
    f.click({0, 0, 1}, {group});
    ASSERT_EQ(f.replay.history.size(), 1u);
    auto* compound = dynamic_cast<CompoundCommand*>(f.replay.history.command_at(0));
    ASSERT_NE(compound, nullptr);
    EXPECT_EQ(compound->label(), "Move");
    // Two children for three moved things: the group gets its own command, and both faces share
    // one vertex command after it.
    ASSERT_EQ(compound->children.size(), 2u);
    EXPECT_EQ(compound->children[0]->label(), "Nudge");
    EXPECT_EQ(compound->children[1]->label(), "Move");
    expect_moved_near(group->transform.transform_point({}), {0, 0, 1});
    expect_moved_near(ring_min(mesh, b), {3, 0, 1});
    f.replay.history.undo();
    expect_moved_near(group->transform.transform_point({}), {0, 0, 0});
    expect_moved_near(ring_min(mesh, a), {0, 0, 0});
}

TEST(MoveTool, LockedGroupStaysAndThePromptSaysSo) {
    MoveFixture f;
    const std::uint32_t face = add_square(f.replay.mesh(), Vec3{0, 0, 0});
    SceneNode* locked = f.replay.document.create_group(f.replay.document.root(), "l");
    locked->locked = true;
    f.tool().sel_faces = {face};
    f.click({0, 0, 0}, {locked});
    f.click({1, 0, 0}, {locked});
    expect_moved_near(locked->transform.transform_point({}), {0, 0, 0});
    // The lock holds back that node alone. The selected face still moves, so the status text
    // reports on a part of the selection and not on a failed move.
    expect_moved_near(ring_min(f.replay.mesh(), face), {1, 0, 0});
    EXPECT_EQ(f.replay.status,
              "Not moved \xe2\x80\x94 that group is locked \xc2\xb7 unlock it first (right-click > Unlock)");
}

TEST(MoveTool, WithNothingSelectedTheClickPicksVertexFaceOrNothing) {
    struct Case {
        const char* what;
        Vec3 first;
        std::int32_t hover;
        std::vector<std::uint32_t> moved;  // vertex ids expected to move
        bool started;
    };
    // Vertex 2 is the corner (1, 1, 0), 0.04 from the first click. The second case passes face 0
    // as the hovered face, and the third finds nothing, so the tool must not start.
    const Case cases[] = {
        {"near a vertex", {1.04f, 1.0f, 0}, -1, {2}, true},
        {"on the face", {0.5f, 0.5f, 0}, 0, {0, 1, 2, 3}, true},
        {"empty space", {5, 5, 0}, -1, {}, false},
    };
    for (const Case& c : cases) {
        MoveFixture f;
        add_square(f.replay.mesh(), Vec3{0, 0, 0});
        f.click(c.first, {}, {}, false, c.hover);
        EXPECT_EQ(f.tool().is_busy(), c.started) << c.what;
        if (!c.started) {
            EXPECT_EQ(f.replay.status, "Click the point to move from") << c.what;
            continue;
        }
        // Moving straight up separates the vertices clearly: those that were picked end at z = 2
        // and the others stay at 0.
        f.click(c.first + Vec3{0, 0, 2});
        for (std::uint32_t v = 0; v < 4; ++v) {
            const bool moves = std::find(c.moved.begin(), c.moved.end(), v) != c.moved.end();
            EXPECT_NEAR(f.replay.mesh().vertices()[v].z, moves ? 2.0f : 0.0f, 1e-6f) << c.what << v;
        }
    }
}

TEST(MoveTool, TypedDistanceMovesAlongTheDirectionAndRefusesBadInput) {
    MoveFixture f;
    const std::uint32_t face = add_square(f.replay.mesh(), Vec3{0, 0, 0});
    f.tool().sel_faces = {face};
    // A direction this short cannot be normalised reliably, so the call is refused and the face
    // stays where it was.
    EXPECT_FALSE(f.tool().apply_typed_distance(f.replay.context, 1.0f, Vec3{0, 0, 1e-9f}));
    // No start click is needed, as the selection is enough. {2, 0, 0} is reduced to unit length,
    // so -1 moves the face by exactly one unit towards -x.
    EXPECT_TRUE(f.tool().apply_typed_distance(f.replay.context, -1.0f, Vec3{2, 0, 0}));
    expect_moved_near(ring_min(f.replay.mesh(), face), {-1, 0, 0});
    EXPECT_TRUE(f.tool().last_move_valid);
    f.tool().sel_faces.clear();
    EXPECT_FALSE(f.tool().apply_typed_distance(f.replay.context, 1.0f, Vec3{1, 0, 0}))
        << "nothing to move";
    // A context with nothing set is refused as well, which shows that the tool checks its pointers
    // before it uses them.
    ToolContext bare;
    EXPECT_FALSE(f.tool().apply_typed_distance(bare, 1.0f, Vec3{1, 0, 0}));
}

TEST(MoveTool, MultipleCopiesStayStartedFromTheSameStart) {
    MoveFixture f;
    const std::uint32_t face = add_square(f.replay.mesh(), Vec3{0, 0, 0});
    f.tool().sel_faces = {face};
    // With this flag set the clicks below copy without Ctrl, and the tool stays started after each
    // one.
    f.tool().multi_copy = true;
    f.click({0, 0, 0});
    // Each distance is measured from the first click. Copies land at x = 2, 4 and 6; if the start
    // moved along with the clicks, the second one would be placed by a different shift.
    for (int i = 1; i <= 3; ++i) f.click({float(2 * i), 0, 0});
    EXPECT_TRUE(f.tool().is_busy());
    EXPECT_EQ(f.replay.history.size(), 3u);
    EXPECT_EQ(f.replay.mesh().count_alive_faces(), 4u);
    const std::uint64_t faces = f.replay.mesh().faces().size();
    // The new faces are counted back from the end of the list: with four slots, i = 1 to 3 gives
    // ids 1 to 3, in the order of the clicks.
    for (int i = 1; i <= 3; ++i) expect_moved_near(ring_min(f.replay.mesh(), std::uint32_t(faces - 4 + i)), {float(2 * i), 0, 0});
    expect_moved_near(ring_min(f.replay.mesh(), face), {0, 0, 0});
}

// ------------------------------------------------------------------ copies and arrays

TEST(MoveCopies, OneFaceCopyIsOneMergeAndBecomesTheSelection) {
    MoveFixture f;
    const std::uint32_t face = add_square(f.replay.mesh(), Vec3{0, 0, 0});
    std::vector<std::uint32_t> selected;
    // The tool reports its result through this callback. It writes to a local variable by
    // reference, so that variable has to live as long as the callback can be called.
    f.tool().select = [&](const auto&, const std::vector<std::uint32_t>& faces, const auto&) {
        selected = faces;
    };
    f.tool().sel_faces = {face};
    f.click({0, 0, 0});
    // Ctrl matters on the second click, where the result is made; the first click was an ordinary
    // one.
    f.click({1, 0, 0}, {}, {}, true);
    ASSERT_EQ(f.replay.history.size(), 1u);
    EXPECT_NE(dynamic_cast<MergeMeshCommand*>(f.replay.history.command_at(0)), nullptr);
    EXPECT_EQ(f.replay.history.command_at(0)->label(), "Merge Mesh");
    ASSERT_EQ(f.tool().made_faces.size(), 1u);
    // Making a copy fills made_faces, and this separate call hands them over as the new selection.
    f.tool().select_result(f.replay.context);
    EXPECT_EQ(selected, f.tool().made_faces);
    EXPECT_TRUE(f.tool().reload_selection);
    expect_moved_near(ring_min(f.replay.mesh(), f.tool().made_faces[0]), {1, 0, 0});
    expect_moved_near(ring_min(f.replay.mesh(), face), {0, 0, 0});
}

TEST(MoveCopies, GroupAndFaceCopyNestTheNodeCopyInOneCopyGroup) {
    MoveFixture f;
    const std::uint32_t face = add_square(f.replay.mesh(), Vec3{0, 0, 0});
    SceneNode* group = f.replay.document.create_group(f.replay.document.root(), "g");
    f.tool().sel_faces = {face};
    f.click({0, 0, 0}, {group});
    f.click({0, 3, 0}, {group}, {}, true);
    ASSERT_EQ(f.replay.history.size(), 1u);
    auto* outer = dynamic_cast<CompoundCommand*>(f.replay.history.command_at(0));
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->label(), "Copy");
    // The node copy is a complete "Copy" group of its own, made of a duplicate and a transform,
    // and it sits inside the outer one before the face merge. Code that walks the children must
    // expect this nesting.
    ASSERT_EQ(outer->children.size(), 2u);
    auto* node_copy = dynamic_cast<CompoundCommand*>(outer->children[0].get());
    ASSERT_NE(node_copy, nullptr);
    EXPECT_EQ(node_copy->label(), "Copy");
    EXPECT_EQ(outer->children[1]->label(), "Merge Mesh");
    ASSERT_EQ(f.tool().made_nodes.size(), 1u);
    expect_moved_near(f.tool().made_nodes[0]->transform.transform_point({}), {0, 3, 0});
    // The sources are kept beside the new nodes because an array is built from them, not from the
    // first copy.
    EXPECT_EQ(f.tool().copy_sources, (std::vector<SceneNode*>{group}));
    EXPECT_TRUE(f.tool().repeatable);
}

TEST(MoveCopies, OnlyLooseSelectedEdgesBecomeCurves) {
    MoveFixture f;
    Mesh& mesh = f.replay.mesh();
    const std::uint32_t face = add_square(mesh, Vec3{0, 0, 0});
    const std::uint32_t p = mesh.add_vertex({5, 0, 0});
    const std::uint32_t q = mesh.add_vertex({6, 0, 0});
    const std::uint32_t r = mesh.add_vertex({6, 1, 0});
    mesh.add_triangle(p, q, r);
    std::uint32_t face_edge = kNoId;
    std::uint32_t loose_edge = kNoId;
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        mesh.edge_endpoints(e, a, b);
        // An edge may store its ends in either order, so the smaller and larger ids are compared.
        if (std::min(a, b) == 0 && std::max(a, b) == 1) face_edge = e;
        if (std::min(a, b) == p && std::max(a, b) == q) loose_edge = e;
    }
    ASSERT_NE(face_edge, kNoId);
    ASSERT_NE(loose_edge, kNoId);
    f.tool().sel_faces = {face};
    // The first edge belongs to the selected face and is copied with it. Of the rest, the repeated
    // edge counts once and 12345 is out of range, so one segment remains.
    f.tool().sel_edges = {face_edge, loose_edge, loose_edge, 12345};
    const std::vector<MoveSegment> loose = f.tool().loose_edge_segments(f.replay.context);
    ASSERT_EQ(loose.size(), 1u);
    f.click({0, 0, 0});
    f.click({0, 0, 1}, {}, {}, true);
    const std::uint64_t curves_before = 0;
    ASSERT_EQ(mesh.curves().size(), curves_before + 1);
    const Curve& curve = mesh.curves()[0];
    EXPECT_FALSE(curve.closed);
    ASSERT_EQ(curve.points.size(), 2u);
    // Adding both ends makes the check independent of the curve's direction: (5, 0, 1) + (6, 0, 1)
    // = (11, 0, 2).
    expect_moved_near(curve.points[0] + curve.points[1], Vec3{11, 0, 2});
    EXPECT_EQ(f.replay.history.command_at(0)->label(), "Copy") << "faces and a segment: one group";
}

TEST(MoveCopies, RepeatAndDivideCountsReplaceTheCopyInOneArrayGroup) {
    struct Case {
        std::int32_t count;
        bool divide;
        std::vector<float> xs;
    };
    // The copy is at distance 2. Repeating 3 times steps by that distance, to 2, 4 and 6. Dividing
    // by 4 steps by 2 / 4 = 0.5, so the last one lands where the single copy was.
    const Case cases[] = {{3, false, {2, 4, 6}}, {4, true, {0.5f, 1, 1.5f, 2}}};
    for (const Case& c : cases) {
        MoveFixture f;
        const std::uint32_t face = add_square(f.replay.mesh(), Vec3{0, 0, 0});
        f.tool().sel_faces = {face};
        f.click({0, 0, 0});
        f.click({2, 0, 0}, {}, {}, true);
        f.tool().select_result(f.replay.context);
        ASSERT_TRUE(f.tool().array_from_last_copy(f.replay.context, c.count, c.divide));
        ASSERT_EQ(f.replay.history.index(), 1u) << "the single copy was undone and replaced";
        Command* top = f.replay.history.command_at(0);
        EXPECT_EQ(top->label(), "Array");
        // The live faces are the array's members and the source. One more would mean that the
        // single copy was left in place under the array.
        EXPECT_EQ(f.replay.mesh().count_alive_faces(), c.xs.size() + 1);
        ASSERT_EQ(f.tool().made_faces.size(), c.xs.size());
        for (std::size_t i = 0; i < c.xs.size(); ++i) {
            expect_moved_near(ring_min(f.replay.mesh(), f.tool().made_faces[i]), {c.xs[i], 0, 0});
        }
        // Undoing the array leaves the source alone; the single copy it replaced does not come
        // back.
        f.replay.history.undo();
        EXPECT_EQ(f.replay.mesh().count_alive_faces(), 1u);
    }
}

TEST(MoveCopies, ArraysAreRefusedOutsideTwoTo9999AndWithoutACopy) {
    MoveFixture f;
    const std::uint32_t face = add_square(f.replay.mesh(), Vec3{0, 0, 0});
    f.tool().sel_faces = {face};
    EXPECT_FALSE(f.tool().make_array(f.replay.context, 3, false)) << "no copy yet";
    f.click({0, 0, 0});
    f.click({1, 0, 0}, {}, {}, true);
    const std::uint64_t size = f.replay.history.size();
    // The accepted counts run from 2 to 9999, so 1 and 10000 are the nearest refused values on
    // either side. Refusals must leave the history as it was.
    for (std::int32_t n : {1, 0, -4, 10000}) {
        EXPECT_FALSE(f.tool().make_array(f.replay.context, n, false)) << n;
    }
    EXPECT_EQ(f.replay.history.size(), size);
    // An array needs the history exactly where the copy left it.
    f.tool().select_result(f.replay.context);
    f.replay.history.undo();
    EXPECT_FALSE(f.tool().array_from_last_copy(f.replay.context, 3, false));
}

TEST(MoveCopies, ArrayOfCurvesUsesTheCurvesOfTheCopyAndSkipsDeletedNodes) {
    MoveFixture f;
    Mesh& mesh = f.replay.mesh();
    mesh.add_curve({Vec3{0, 0, 0}, Vec3{1, 0, 0}}, false);
    SceneNode* group = f.replay.document.create_group(f.replay.document.root(), "g");
    f.click({0, 0, 0}, {group}, {0});
    f.click({0, 1, 0}, {group}, {0}, true);
    ASSERT_TRUE(f.tool().repeatable);
    ASSERT_EQ(f.tool().made_curves.size(), 1u);
    // The group goes away before the array; its steps are skipped.
    f.replay.document.root()->children.erase(f.replay.document.root()->children.begin());
    ASSERT_FALSE(f.replay.document.contains_node(group));
    // The selection now names the copy at y = 1. An array built from it would give y = 2, 3, 4;
    // the expected 1, 2, 3 show that the curve originally copied is used.
    f.replay.context.selected_curves = {f.tool().made_curves[0]};  // the selection moved on
    // This call is made directly and not through array_from_last_copy, so the single copy is not
    // undone first.
    ASSERT_TRUE(f.tool().make_array(f.replay.context, 3, false));
    EXPECT_TRUE(f.tool().made_nodes.empty());
    ASSERT_EQ(f.tool().made_curves.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        expect_moved_near(mesh.curves()[f.tool().made_curves[i]].points[0], {0, float(i + 1), 0});
    }
}

// ------------------------------------------------------------------ preview

TEST(MovePreview, GhostCacheHitsUntilTheMeshChangesAndSkipsWholeMeshMoves) {
    MoveFixture f;
    Mesh& mesh = f.replay.mesh();
    const std::vector<std::uint32_t> faces = test::add_box(mesh, {0, 0, 0}, {1, 1, 1});
    mesh.link_shared_edges();
    f.tool().sel_faces = {faces[1]};  // the top
    f.click({0, 0, 1});
    f.replay.context.ghost_preview = true;
    ToolPreview p = f.tool().preview(f.replay.context, {0, 0, 2});
    EXPECT_EQ(f.tool().cache_rebuilds, 1u);
    EXPECT_EQ(f.tool().cache_edges.size(), 4u) << "the four vertical edges stretch";
    EXPECT_EQ(p.segments.size(), 1u + 4u);
    // A different cursor position changes what is drawn but not which edges stretch, so the cached
    // list is used again.
    f.tool().preview(f.replay.context, {0, 0, 3});
    EXPECT_EQ(f.tool().cache_rebuilds, 1u);
    // One coordinate is changed without any command. The cache must notice the write itself, or
    // the preview would go on using edges from the older mesh.
    mesh.vertices().write(0).x = -0.5f;
    f.tool().preview(f.replay.context, {0, 0, 3});
    EXPECT_EQ(f.tool().cache_rebuilds, 2u);
    // An edge stretches when one end moves and the other stays. With all faces selected no such
    // edge is left, and the single remaining segment is the line to the cursor.
    f.tool().sel_faces = faces;  // every vertex moves
    p = f.tool().preview(f.replay.context, {0, 0, 3});
    EXPECT_TRUE(f.tool().cache_edges.empty());
    EXPECT_EQ(p.segments.size(), 1u);
}

TEST(MovePreview, StretchEdgesStopAt4000InAscendingOrder) {
    MoveFixture f;
    Mesh& mesh = f.replay.mesh();
    std::vector<std::uint32_t> moving;
    for (int i = 0; i < 2100; ++i) {
        // The unit squares stand 2 apart and share no corners. Moving one corner of each stretches
        // two edges, 2100 * 2 = 4200 in all, which is enough to pass the limit of 4000.
        const std::uint32_t face = add_square(mesh, Vec3{float(i) * 2.0f, 0, 0});
        moving.push_back(mesh.face_vertices(face)[0]);
    }
    f.tool().sel_vertices = moving;
    f.click({0, 0, 0});
    f.replay.context.ghost_preview = true;
    f.tool().preview(f.replay.context, {0, 0, 1});
    ASSERT_EQ(f.tool().cache_edges.size(), 4000u);
    EXPECT_TRUE(std::is_sorted(f.tool().cache_edges.begin(), f.tool().cache_edges.end()));
    // The stretching edges are drawn with this setting off too, so the count is the same 4000 and
    // the line to the cursor.
    f.replay.context.ghost_preview = false;
    const ToolPreview p = f.tool().preview(f.replay.context, {0, 0, 1});
    EXPECT_EQ(p.segments.size(), 1u + 4000u);
}

}  // namespace
}  // namespace zelkor
