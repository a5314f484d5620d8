// The Mirror tool's point-pick mode (mirror at a point, a line or a plane through picks)
// and its object mode (mirror across a clicked face, moved or copied with Ctrl), driven
// through recorded input.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "support/mirror_fixtures.h"
#include "support/tool_clicks.h"
#include "support/tool_replay.h"
#include "tools/mirror_tool.h"

namespace zelkor {
namespace {

using test::ToolReplay;

void expect_near(Vec3 a, Vec3 b, const char* what = "") {
    EXPECT_NEAR(a.x, b.x, 1e-4) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

// A unit wall in the plane x = x0 facing +x.
std::uint32_t add_wall(Mesh& m, float x0) {
    // Going round a, b, c, d turns from +y towards +z, which by the right-hand rule gives a normal
    // along +x. Another order of the corners would turn the wall to face -x.
    const auto a = m.add_vertex({x0, 0, 0}), b = m.add_vertex({x0, 1, 0}),
               c = m.add_vertex({x0, 1, 1}), d = m.add_vertex({x0, 0, 1});
    return *m.add_quad(a, b, c, d);
}

Vec3 world_origin(const Document& doc, const SceneNode* node) {
    Mat4 w;
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed lookup is
    // recorded here and the function still returns a point.
    EXPECT_TRUE(doc.node_world_transform(node, w));
    return w.transform_point({0, 0, 0});
}

MirrorTool& mirror_tool(ToolReplay& replay) { return static_cast<MirrorTool&>(*replay.tool); }

TEST(MirrorToolPicks, OnePickAndReturnMirrorASelectedGroupAtThePoint) {
    ToolReplay replay(std::make_unique<MirrorTool>());
    MirrorTool& tool = mirror_tool(replay);
    tool.mode = MirrorTool::MirrorSelection;
    SceneNode* g = replay.document.create_group(replay.document.root(), "g");
    g->transform = Mat4::translation({3, 0, 0});
    EXPECT_EQ(tool.prompt(), "Mirror: NO Valid Selection !");
    tool.selection_state.selection.nodes = {g};
    // Putting the node into the selection is not enough; after this call the prompt moves on from
    // its warning to asking for the first point.
    ASSERT_TRUE(tool.selection_state.activate(&replay.document, replay.context.mesh));
    EXPECT_EQ(tool.prompt(), "Mirror:  Pick First Point");
    // A ready selection does not count as work in progress. The tool becomes busy with the first
    // pick.
    EXPECT_FALSE(tool.is_busy());
    replay.handle(test::exact_press({1, 0, 0}));
    EXPECT_TRUE(tool.is_busy());
    EXPECT_EQ(tool.prompt(), "Mirror:  Hit RETURN to Mirror at Point or Pick Point 2");
    const ToolPreview preview = tool.preview(replay.context, {1, 1, 0});
    ASSERT_EQ(preview.markers.size(), 1u);
    EXPECT_EQ(preview.markers[0].kind, 1);
    ASSERT_EQ(preview.segments.size(), 1u);
    expect_near(preview.segments[0][1], {1, 1, 0}, "to the cursor");
    // Finishing with a single pick mirrors through that point: the group at x = 3 reflected at x =
    // 1 lands at 2 * 1 - 3 = -1.
    ASSERT_TRUE(tool.finish(replay.context));
    EXPECT_FALSE(tool.is_busy());
    ASSERT_EQ(replay.document.root()->children.size(), 2u);
    // The copy is added behind its source, so it is the second child of the root. After the undo
    // below it is no longer in the tree, and this pointer is not used again.
    SceneNode* copy = replay.document.root()->children[1].get();
    EXPECT_EQ(tool.selection_state.result_nodes, (std::vector<SceneNode*>{copy}));
    expect_near(world_origin(replay.document, copy), {-1, 0, 0}, "copy");
    expect_near(world_origin(replay.document, g), {3, 0, 0}, "source");
    EXPECT_EQ(replay.history.size(), 1u);
    replay.history.undo();
    EXPECT_EQ(replay.document.root()->children.size(), 1u);
    // Other modes do not finish on RETURN; reset forgets the picks.
    replay.handle(test::exact_press({5, 5, 0}));
    EXPECT_TRUE(tool.is_busy());
    tool.reset();
    EXPECT_FALSE(tool.is_busy());
    tool.mode = MirrorTool::FacePlane;
    EXPECT_FALSE(tool.finish(replay.context));
}

TEST(MirrorToolObject, ClickOnAWallMovesOrCopiesTheSelection) {
    ToolReplay replay(std::make_unique<MirrorTool>());
    MirrorTool& tool = mirror_tool(replay);
    tool.mode = MirrorTool::ObjectMirror;
    const std::uint32_t wall = add_wall(replay.mesh(), 0);
    SceneNode* g = replay.document.create_group(replay.document.root(), "g");
    g->transform = Mat4::translation({2, 0, 0});
    tool.selection_state.selection.nodes = {g};
    EXPECT_EQ(tool.prompt(), "Pick edge or face or point + drag to mirror, Ctrl = Copy, Tab = Object Axes");
    // In this mode a single click does the whole mirror. The hover id names the clicked wall and
    // is signed because -1 stands for no face.
    replay.handle(test::exact_press({0, 0.5f, 0.5f}, std::int32_t(wall)));
    ASSERT_TRUE(tool.tamix_done);
    // Without Ctrl the result is the source node itself, now at x = -2, and the root still has one
    // child.
    EXPECT_EQ(tool.tamix_results, (std::vector<SceneNode*>{g}));
    expect_near(world_origin(replay.document, g), {-2, 0, 0}, "moved");
    EXPECT_EQ(replay.document.root()->children.size(), 1u);
    ASSERT_EQ(replay.history.size(), 1u);
    EXPECT_EQ(replay.history.command_at(0)->label(), "Tamix Mirror");
    replay.history.undo();
    expect_near(world_origin(replay.document, g), {2, 0, 0}, "undone");
    tool.tamix_done = false;
    // The undo put the group back at x = 2, so the same plane gives x = -2 again, this time for a
    // second node.
    replay.handle(test::exact_press({0, 0.5f, 0.5f}, std::int32_t(wall), true));  // Ctrl: copy
    ASSERT_EQ(replay.document.root()->children.size(), 2u);
    SceneNode* copy = replay.document.root()->children[1].get();
    EXPECT_EQ(tool.tamix_results, (std::vector<SceneNode*>{copy}));
    expect_near(world_origin(replay.document, copy), {-2, 0, 0}, "copy");
    expect_near(world_origin(replay.document, g), {2, 0, 0}, "source stays");
}

TEST(MirrorToolObject, TheClickedPlaneIsTakenToWorldSpaceInsideAPlacedGroup) {
    // The edit context is a group turned a quarter about z and moved; inside it a wall at
    // local x = 1 and a face at local x = 3. Mirroring that face across the wall puts its
    // copy at local x = -1, whatever the group's placement.
    ToolReplay replay(std::make_unique<MirrorTool>());
    MirrorTool& tool = mirror_tool(replay);
    tool.mode = MirrorTool::ObjectMirror;
    SceneNode* c = replay.document.create_group(replay.document.root(), "context");
    // The rotation applies first, then the shift. The wall point (1, 0.5, 0.5) turns into (-0.5,
    // 1, 0.5) and ends at (9.5, 6, 0.5), so the local plane x = 1 is the world plane y = 6.
    c->transform = Mat4::translation({10, 5, 0}) * Mat4::rotation_z(float(M_PI / 2));
    Mesh& inner = replay.document.mutable_node_mesh(c);
    // From here the tool edits the group's mesh, and the click coordinates and face ids below are
    // local to it.
    replay.context.mesh = &inner;
    const std::uint32_t wall = add_wall(inner, 1);
    const std::uint32_t face = add_wall(inner, 3);
    tool.selection_state.selection.faces = {face};
    replay.handle(test::exact_press({1, 0.5f, 0.5f}, std::int32_t(wall), true));
    ASSERT_EQ(replay.history.size(), 1u);
    // Copying one face appends one slot, so the last index is the new face.
    const std::uint32_t made = std::uint32_t(inner.faces().size() - 1);
    // In world space the face goes from y = 8 across y = 6 to y = 4, which is local x = -1. Using
    // the local plane as if it were a world plane would miss this.
    EXPECT_NEAR(inner.face_center(made).x, -1.0f, 1e-4);
    EXPECT_NEAR(inner.face_center(made).y, 0.5f, 1e-4);
    EXPECT_TRUE(inner.faces()[face].alive);
}

}  // namespace
}  // namespace zelkor
