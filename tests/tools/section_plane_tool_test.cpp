// The Section Plane tool: planes from faces and from the hover plane, Ctrl's reversal,
// naming and activation, world conversion through the edit context, typed pushes, undo.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "support/box_mesh.h"
#include "support/tool_clicks.h"
#include "support/tool_replay.h"
#include "tools/section_plane_tool.h"

namespace zelkor {
namespace {

using test::exact_press;
using test::ToolReplay;

// The cast is unchecked, so it holds only for a replay built with a SectionPlaneTool, as each test
// below does.
SectionPlaneTool& section_tool_of(ToolReplay& replay) {
    return static_cast<SectionPlaneTool&>(*replay.tool);
}

// Compares signed components, so a reversed normal such as (0, 0, -1) against (0, 0, 1) fails.
void expect_section_near(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(SectionPlaneTool, TopFacePlacesAnActiveNamedPlaneAndCtrlFlipsIt) {
    // A new replay for each value of ctrl keeps the section count and the "Section 1" name from
    // carrying over.
    for (const bool ctrl : {false, true}) {
        ToolReplay replay(std::make_unique<SectionPlaneTool>());
        const auto faces = test::add_box(replay.mesh(), {0, 0, 0}, {2, 2, 3});
        EXPECT_EQ(replay.tool->prompt(), "Click a face to cut the model on its plane \xc2\xb7 Ctrl flips which half is hidden");
        // The press is 0.2 above the top face at z = 3. The point expected below is (1, 1, 3), so
        // the click is dropped onto the face's plane and not stored as it came.
        replay.handle(exact_press({1, 1, 3.2f}, std::int32_t(faces[1]), ctrl));
        ASSERT_EQ(replay.document.section_count(), 1u);
        const SectionPlane& plane = replay.document.sections[0];
        EXPECT_EQ(plane.name, "Section 1");
        EXPECT_TRUE(plane.active);
        expect_section_near(plane.point, {1, 1, 3});
        // Ctrl turns the normal round and leaves the point where it was.
        expect_section_near(plane.normal, {0, 0, ctrl ? -1.0f : 1.0f});
        EXPECT_TRUE(section_tool_of(replay).placed);
        // rfind with position 0 is a prefix test; the rest of the status text is left free.
        EXPECT_EQ(replay.status.rfind("Section placed", 0), 0u);
        ASSERT_EQ(replay.history.size(), 1u);
        EXPECT_EQ(replay.history.command_at(0)->label(), "Section Plane");
    }
}

TEST(SectionPlaneTool, ASecondPlaneTakesOverAndUndoRestoresTheActiveFlags) {
    ToolReplay replay(std::make_unique<SectionPlaneTool>());
    const auto faces = test::add_box(replay.mesh(), {0, 0, 0}, {2, 2, 3});
    replay.handle(exact_press({1, 1, 3}, std::int32_t(faces[1])));
    // The second press lies on the side x = 2 of the same box.
    replay.handle(exact_press({2, 1, 1}, std::int32_t(faces[5])));
    ASSERT_EQ(replay.document.section_count(), 2u);
    EXPECT_EQ(replay.document.sections[1].name, "Section 2");
    // Placing a plane switches the earlier one off, so at this point just the newest is active.
    EXPECT_FALSE(replay.document.sections[0].active);
    EXPECT_TRUE(replay.document.sections[1].active);
    // One undo has to take the second plane away and switch the first back on. If the flag change
    // were not part of the same command, the first plane would stay inactive.
    replay.history.undo();
    ASSERT_EQ(replay.document.section_count(), 1u);
    EXPECT_TRUE(replay.document.sections[0].active);
}

TEST(SectionPlaneTool, HoverPlaneOrNothingAndWorldConversion) {
    ToolReplay replay(std::make_unique<SectionPlaneTool>());
    // The mesh is empty and no hover plane is set, so the click finds nothing: the tool raises
    // no_face, explains itself in the status and leaves the document alone.
    replay.handle(exact_press({0, 0, 0}));
    EXPECT_TRUE(section_tool_of(replay).no_face);
    EXPECT_EQ(replay.status.rfind("There is no face there", 0), 0u);
    EXPECT_EQ(replay.document.section_count(), 0u);
    // A hover plane (the window sets it before the click) inside a group moved up by 10.
    replay.context.frame = ContextFrame::from_world(Mat4::translation({0, 0, 10}));
    replay.context.has_hover_plane = true;
    // The normal has length 2 on purpose: the stored one must come out as the unit vector (0, 1,
    // 0).
    replay.context.hover_plane_normal = {0, 2, 0};
    replay.context.hover_plane_point = {0, 1, 0};
    // The press (4, 3, 1) drops onto the hover plane y = 1 as (4, 1, 1) in the group's
    // coordinates. The frame then lifts it by 10, so the document holds the world point (4, 1,
    // 11).
    replay.handle(exact_press({4, 3, 1}));
    ASSERT_EQ(replay.document.section_count(), 1u);
    expect_section_near(replay.document.sections[0].point, {4, 1, 11});
    expect_section_near(replay.document.sections[0].normal, {0, 1, 0});
}

// A click on a face of a closed group (no face of the edited mesh hovered, as the window
// reports it, and the hover plane set) cuts on that face's plane, not on the nearest face of
// the edited mesh.
TEST(SectionPlaneTool, AGroupsFaceUnderTheCursorWinsOverTheNearestFaceOfTheModel) {
    ToolReplay replay(std::make_unique<SectionPlaneTool>());
    test::add_box(replay.mesh(), {0, 0, 0}, {2, 2, 3});
    ToolContext& c = replay.context;
    // No hovered face is reported, so the box can only come in through a search for the nearest
    // face.
    c.has_hover = false;
    c.hover_face = -1;
    c.has_hover_plane = true;
    c.hover_plane_normal = {1, 0, 0};
    c.hover_plane_point = {5, 0, 0};
    replay.tool->on_click(c, {5, 1, 1});
    ASSERT_EQ(replay.document.section_count(), 1u);
    // The box's own side at x = 2 has the same normal (1, 0, 0). It is the point's x of 5, not 2,
    // that shows the hover plane was used.
    expect_section_near(replay.document.sections[0].point, {5, 1, 1});
    expect_section_near(replay.document.sections[0].normal, {1, 0, 0});
    // Without a hover plane the nearest face of the model still serves.
    c.has_hover_plane = false;
    // Half a unit above the top face and with no hover plane left, the search for the nearest face
    // answers with the top and its normal (0, 0, 1).
    replay.tool->on_click(c, {1, 1, 3.5f});
    ASSERT_EQ(replay.document.section_count(), 2u);
    expect_section_near(replay.document.sections[1].normal, {0, 0, 1});
}

TEST(SectionPlaneTool, TypedPushMovesTheCutAgainstTheNormal) {
    // The second round runs without a history, where the push must still reach the document.
    for (const bool history : {true, false}) {
        ToolReplay replay(std::make_unique<SectionPlaneTool>());
        SectionPlaneTool& tool = section_tool_of(replay);
        if (!history) replay.context.history = nullptr;
        EXPECT_FALSE(tool.offset_by(replay.context, 0.5f)) << "nothing placed";
        const auto faces = test::add_box(replay.mesh(), {0, 0, 0}, {2, 2, 3});
        replay.handle(exact_press({1, 1, 3}, std::int32_t(faces[1])));
        // A zero distance is refused even with a plane placed.
        EXPECT_FALSE(tool.offset_by(replay.context, 0.0f));
        // The normal is (0, 0, 1), so a push of 0.5 against it takes the point from z = 3 to 2.5.
        ASSERT_TRUE(tool.offset_by(replay.context, 0.5f));
        expect_section_near(replay.document.sections[0].point, {1, 1, 2.5f});
        // Reset ends the click state but keeps the link to the last placed plane. The next push
        // starts from the moved position: 2.5 - 0.5 = 2.0.
        tool.reset();
        EXPECT_TRUE(tool.offset_by(replay.context, 0.5f)) << "still the last placed plane";
        expect_section_near(replay.document.sections[0].point, {1, 1, 2.0f});
    }
}

TEST(SectionPlaneTool, PreviewShowsTheFaceOutlineOrTheHoverSquare) {
    ToolReplay replay(std::make_unique<SectionPlaneTool>());
    const auto faces = test::add_box(replay.mesh(), {0, 0, 0}, {2, 2, 2});
    replay.context.has_hover = true;
    replay.context.hover_face = std::int32_t(faces[1]);
    ToolPreview p = replay.tool->preview(replay.context, {1, 1, 2});
    // Four sides of the square top face plus one segment for the normal. The normal must come
    // last, since the checks read it with back().
    EXPECT_EQ(p.segments.size(), 5u) << "outline and normal";
    expect_section_near(p.segments.back()[1], Vec3{1, 1, 2} + Vec3{0, 0, 0.70710678f});
    // has_hover stays true here, so the id of -1 is what sends the preview on to the hover plane.
    replay.context.hover_face = -1;
    replay.context.has_hover_plane = true;
    replay.context.hover_plane_normal = {0, 0, 1};
    replay.context.hover_plane_point = {0, 0, 5};
    replay.context.pick_radius = 0.01f;
    p = replay.tool->preview(replay.context, {1, 1, 7});
    ASSERT_EQ(p.segments.size(), 5u) << "square and normal";
    // The cursor at z = 7 is dropped onto the plane z = 5, and the normal segment starts from
    // there, not from the cursor.
    expect_section_near(p.segments.back()[0], {1, 1, 5});
    expect_section_near(p.segments.back()[1], {1, 1, 5.25f});
}

}  // namespace
}  // namespace zelkor
