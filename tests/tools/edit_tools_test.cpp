// The Erase, Paint, Tag and Interact tools: what a click erases (curves, guides, whole bound
// circles, dissolved or healed edges, faces), softening and hiding with the modifiers,
// painting and tagging with their samples and fills, and working doors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/shape_commands.h"
#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "core/commands/topology_fixtures.h"
#include "support/box_mesh.h"
#include "support/tool_clicks.h"
#include "support/tool_replay.h"
#include "tools/edit_tools.h"

namespace zelkor {
namespace {

using test::add_square;
using test::InputEvent;
using test::ToolReplay;

InputEvent click_at(Vec3 p, std::int32_t hover = -1, bool shift = false, bool ctrl = false,
                    bool alt = false) {
    InputEvent e = test::exact_press(p, hover, ctrl);
    e.shift = shift;
    e.alt = alt;
    return e;
}

// The unit square's two triangles; returns the shared diagonal's id.
std::uint32_t split_square(Mesh& mesh) {
    topology_fixtures::square_of_two_triangles(mesh);
    return mesh.find_edge_at({0.5f, 0.5f, 0}, 1e-3f);
}

TEST(EraseTool, CoplanarEdgeDissolvesIntoOneFace) {
    ToolReplay replay(std::make_unique<EraseTool>());
    const std::uint32_t diagonal = split_square(replay.mesh());
    ASSERT_NE(diagonal, kNoId);
    EXPECT_EQ(replay.tool->prompt(),
              "Click an edge or face to erase it \xe2\x80\x94 Shift+click hides an edge \xc2\xb7 Ctrl+Z undoes");
    replay.handle(click_at({0.5f, 0.5f, 0}));
    EXPECT_EQ(replay.mesh().count_alive_faces(), 1u);
    EXPECT_EQ(replay.history.size(), 1u);
    EXPECT_EQ(replay.status,
              "Click the next edge or face to erase \xe2\x80\x94 Shift+click hides an edge \xc2\xb7 Ctrl+Z undoes");
    replay.history.undo();
    EXPECT_EQ(replay.mesh().count_alive_faces(), 2u);
}

TEST(EraseTool, AnEdgeOfABoundCircleErasesTheCircleInOneStep) {
    ToolReplay replay(std::make_unique<EraseTool>());
    Mesh& mesh = replay.mesh();
    CreateCircleCommand circle(&mesh, Vec3{0, 0, 0}, 1.0f, 12);
    circle.redo();
    ASSERT_EQ(mesh.curves().size(), 1u);
    const Vec3 rim_point = (mesh.curves()[0].points[0] + mesh.curves()[0].points[1]) * 0.5f;
    replay.handle(click_at(rim_point));
    ASSERT_EQ(replay.history.size(), 1u);
    EXPECT_EQ(replay.history.command_at(0)->label(), "Erase");
    EXPECT_FALSE(mesh.curves()[0].alive);
    EXPECT_EQ(mesh.count_alive_edges(), 0u);
    EXPECT_EQ(mesh.count_alive_faces(), 0u);
    replay.history.undo();
    EXPECT_TRUE(mesh.curves()[0].alive);
    EXPECT_EQ(mesh.count_alive_edges(), 12u);
}

TEST(EraseTool, FreeCurvesGuidesLooseEdgesAndFacesInThatOrder) {
    ToolReplay replay(std::make_unique<EraseTool>());
    Mesh& mesh = replay.mesh();
    const std::uint32_t face = add_square(mesh, {0, 0, 0});
    mesh.add_curve({Vec3{5, 0, 0}, Vec3{6, 0, 0}}, false);
    mesh.add_guide({0, 5, 0}, {1, 5, 0}, 1);
    replay.handle(click_at({5.5f, 0.01f, 0}));
    EXPECT_FALSE(mesh.curves()[0].alive);
    replay.handle(click_at({300, 5, 0}));  // far along the infinite guide
    EXPECT_TRUE(mesh.guides().empty());
    EXPECT_EQ(static_cast<EraseTool&>(*replay.tool).last_action, 0);
    replay.handle(click_at({0.5f, 0.5f, 0}, std::int32_t(face)));
    EXPECT_FALSE(mesh.faces()[face].alive);
    EXPECT_EQ(static_cast<EraseTool&>(*replay.tool).last_action, 1);
    EXPECT_EQ(replay.history.size(), 3u);
    replay.handle(click_at({50, 50, 0}));  // nothing there
    EXPECT_EQ(static_cast<EraseTool&>(*replay.tool).last_action, 0);
    EXPECT_EQ(replay.history.size(), 3u);
}

TEST(EraseTool, ModifiersSoftenShowAndHideEdges) {
    ToolReplay replay(std::make_unique<EraseTool>());
    Mesh& mesh = replay.mesh();
    const std::uint32_t e = split_square(mesh);
    EraseTool& tool = static_cast<EraseTool&>(*replay.tool);
    // Ctrl on a soft edge: nothing changes, no entry.
    mesh.set_edge_soft(e, 1);
    replay.handle(click_at({0.5f, 0.5f, 0}, -1, false, true));
    EXPECT_EQ(replay.history.size(), 0u);
    EXPECT_EQ(tool.last_action, 0);
    // Alt on a soft hidden edge: unsoftened and shown in one "Eraser" step.
    mesh.set_edge_visible(e, 0);
    replay.handle(click_at({0.5f, 0.5f, 0}, -1, false, false, true));
    ASSERT_EQ(replay.history.size(), 1u);
    EXPECT_EQ(replay.history.command_at(0)->label(), "Eraser");
    EXPECT_EQ(mesh.edges()[e].soft, 0);
    EXPECT_EQ(mesh.edges()[e].visible, 1);
    EXPECT_EQ(tool.last_action, 2);
    // Shift flips visibility both ways.
    replay.handle(click_at({0.5f, 0.5f, 0}, -1, true));
    EXPECT_EQ(mesh.edges()[e].visible, 0);
    replay.handle(click_at({0.5f, 0.5f, 0}, -1, true));
    EXPECT_EQ(mesh.edges()[e].visible, 1);
    replay.history.undo();
    replay.history.undo();
    replay.history.undo();
    EXPECT_EQ(mesh.edges()[e].soft, 1);
    EXPECT_EQ(mesh.edges()[e].visible, 0);
    // Without a history the flags change in place.
    replay.context.history = nullptr;
    replay.handle(click_at({0.5f, 0.5f, 0}, -1, false, false, true));
    EXPECT_EQ(mesh.edges()[e].soft, 0);
    EXPECT_EQ(mesh.edges()[e].visible, 1);
}

TEST(PaintTool, PaintsOneFaceFillsMatchingFacesAndSamplesWithAlt) {
    ToolReplay replay(std::make_unique<PaintTool>());
    Mesh& mesh = replay.mesh();
    PaintTool& tool = static_cast<PaintTool&>(*replay.tool);
    // Two squares sharing an edge, and one apart.
    topology_fixtures::two_squares(mesh);
    const std::uint32_t a = 0;
    const std::uint32_t b = 1;
    const std::uint32_t c = add_square(mesh, {5, 0, 0});
    for (std::uint32_t f : {a, b, c}) mesh.faces().write(f).material = 2;
    EXPECT_EQ(tool.prompt(), "");
    // Alt samples: the context material becomes the face's; no entry.
    replay.handle(click_at({0.5f, 0.5f, 0}, std::int32_t(c), false, false, true));
    EXPECT_EQ(replay.material, 2);
    EXPECT_EQ(replay.history.size(), 0u);
    // Shift on a face already of the current material paints nothing.
    replay.handle(click_at({0.5f, 0.5f, 0}, std::int32_t(a), true));
    EXPECT_EQ(tool.painted_count, 0u);
    EXPECT_EQ(replay.history.size(), 0u);
    // Ctrl fills the connected faces only; Shift every matching face.
    replay.material = 7;
    replay.handle(click_at({0.5f, 0.5f, 0}, std::int32_t(a), false, true));
    EXPECT_EQ(tool.painted_count, 2u);
    EXPECT_EQ(mesh.faces()[c].material, 2);
    replay.history.undo();
    replay.handle(click_at({0.5f, 0.5f, 0}, std::int32_t(a), true));
    EXPECT_EQ(tool.painted_count, 3u);
    EXPECT_EQ(mesh.faces()[c].material, 7);
    // A plain click paints the one face.
    replay.material = 9;
    replay.handle(click_at({0.5f, 0.5f, 0}, std::int32_t(b)));
    EXPECT_EQ(tool.painted_count, 1u);
    EXPECT_EQ(mesh.faces()[b].material, 9);
    EXPECT_EQ(mesh.faces()[a].material, 7);
}

// A plain click paints the surface the user sees: a wall with a window cut through it is two
// coplanar faces joined by seams, and both take the material in one undo step; the back of the
// wall, the jambs, and a hidden piece joined across a soft edge keep theirs.
TEST(PaintTool, APlainClickPaintsTheWholeSurfaceOfTheFace) {
    ToolReplay replay(std::make_unique<PaintTool>());
    Mesh& mesh = replay.mesh();
    PaintTool& tool = static_cast<PaintTool&>(*replay.tool);
    test::add_box(mesh, {0, 0, 0}, {4, 0.3f, 2.7f});  // the front (face 2) faces -y
    mesh.link_shared_edges();
    ASSERT_TRUE(mesh.cut_window_opening_through(2, 1.2f, 1.4f, 0.9f, 0.0f));
    mesh.link_shared_edges();
    std::vector<std::uint32_t> front, back;
    for (std::uint32_t f : mesh.alive_faces()) {
        if (mesh.faces()[f].normal.y < -0.99f) front.push_back(f);
        if (mesh.faces()[f].normal.y > 0.99f) back.push_back(f);
    }
    ASSERT_EQ(front.size(), 2u);
    ASSERT_EQ(back.size(), 2u);

    replay.material = 5;
    replay.handle(click_at({0.5f, 0.0f, 0.5f}, std::int32_t(front[0])));
    EXPECT_EQ(tool.painted_count, 2u);
    ASSERT_EQ(replay.history.size(), 1u);
    std::uint64_t painted = 0;
    for (std::uint32_t f : mesh.alive_faces()) painted += mesh.faces()[f].material == 5 ? 1 : 0;
    EXPECT_EQ(painted, 2u);
    for (std::uint32_t f : front) EXPECT_EQ(mesh.faces()[f].material, 5) << f;
    replay.history.undo();
    for (std::uint32_t f : front) EXPECT_EQ(mesh.faces()[f].material, 0) << f;

    // A piece joined across a soft edge belongs to the surface; hidden, it is not painted.
    ToolReplay strip(std::make_unique<PaintTool>());
    Mesh& squares = strip.mesh();
    topology_fixtures::two_squares(squares);
    const std::uint32_t left = 0, right = 1;
    const std::uint32_t shared = squares.find_edge_at({1.0f, 0.5f, 0}, 1e-3f);
    ASSERT_NE(shared, kNoId);
    squares.set_edge_soft(shared, 1);
    strip.material = 6;
    strip.handle(click_at({0.5f, 0.5f, 0}, std::int32_t(left)));
    EXPECT_EQ(static_cast<PaintTool&>(*strip.tool).painted_count, 2u);
    EXPECT_EQ(squares.faces()[right].material, 6);
    strip.history.undo();
    squares.hide_face(right);
    strip.handle(click_at({0.5f, 0.5f, 0}, std::int32_t(left)));
    EXPECT_EQ(static_cast<PaintTool&>(*strip.tool).painted_count, 1u);
    EXPECT_EQ(squares.faces()[left].material, 6);
    EXPECT_EQ(squares.faces()[right].material, 0);
}

TEST(TagTool, TagsTheFaceAndAltOnlySamples) {
    ToolReplay replay(std::make_unique<TagTool>());
    Mesh& mesh = replay.mesh();
    const std::uint32_t a = add_square(mesh, {0, 0, 0});
    const std::uint32_t b = add_square(mesh, {3, 0, 0});
    mesh.set_face_layer(b, 4);
    EXPECT_EQ(replay.tool->prompt(), "Click to tag a face \xc2\xb7 Alt samples the tag under the cursor");
    replay.context.tag = 4;
    // The window sets the tag on the context; Alt samples it from the face.
    replay.context.tag = 0;
    replay.handle(click_at({3.5f, 0.5f, 0}, std::int32_t(b), false, false, true));
    EXPECT_EQ(replay.context.tag, 4);
    EXPECT_EQ(replay.history.size(), 0u);
    replay.handle(click_at({0.5f, 0.5f, 0}, std::int32_t(a)));
    EXPECT_EQ(mesh.faces()[a].layer, 4);
    EXPECT_EQ(replay.history.size(), 1u);
    replay.handle(click_at({0.5f, 0.5f, 0}, std::int32_t(a)));
    EXPECT_EQ(replay.history.size(), 1u) << "already tagged";
    replay.context.tag = -1;
    replay.handle(click_at({3.5f, 0.5f, 0}, std::int32_t(b)));
    EXPECT_EQ(mesh.faces()[b].layer, 4);
}

TEST(InteractTool, DoorsSwingOpenAndBackWithOrWithoutAHistory) {
    for (const bool with_history : {true, false}) {
        Document document;
        CommandHistory history;
        ComponentDefinition door;
        door.id = "door";
        door.name = "Door";
        door.interact_angle = 90.0f;
        door.interact_axis = 2;
        add_square(door.mesh, {0, 0, 0});
        ComponentDefinition still = door;
        still.id = "still";
        still.interact_angle = 0.0f;
        document.add_definition(std::move(door));
        document.add_definition(std::move(still));
        SceneNode* node = document.create_instance(document.root(), "door", "", Mat4{}, true);
        SceneNode* fixed = document.create_instance(document.root(), "still", "", Mat4{}, true);
        SceneNode* group = document.create_group(document.root(), "g");
        CommandHistory* h = with_history ? &history : nullptr;
        EXPECT_FALSE(toggle_interact(document, fixed, h));
        EXPECT_FALSE(toggle_interact(document, group, h));
        EXPECT_FALSE(toggle_interact(document, nullptr, h));
        ASSERT_TRUE(toggle_interact(document, node, h));
        EXPECT_TRUE(node->open);
        const Vec3 x = node->transform.transform_vector({1, 0, 0});
        EXPECT_NEAR(x.x, 0.0f, 1e-5f);
        EXPECT_NEAR(x.y, 1.0f, 1e-5f) << "a quarter turn, whichever path";
        ASSERT_TRUE(toggle_interact(document, node, h));
        EXPECT_FALSE(node->open);
        EXPECT_NEAR(node->transform.transform_vector({1, 0, 0}).x, 1.0f, 1e-5f);
        EXPECT_EQ(history.size(), with_history ? 2u : 0u);
    }
    InteractTool tool;
    EXPECT_EQ(tool.prompt(), "Click a component to work it \xe2\x80\x94 a door swings, a window opens");
    EXPECT_FALSE(tool.is_busy());
}

}  // namespace
}  // namespace zelkor
