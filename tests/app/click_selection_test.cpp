// What a click of the Select tool selects through the window: section planes by their
// outline, groups with the modifiers, guides before the nodes behind them, whole circles
// from one edge, loose curves, leaving open groups, and the right click before the menu.
#include "app/input/click_selection.h"

#include <gtest/gtest.h>

#include "app/actions/section_planes.h"
#include "app/actions/tool_switching.h"
#include "app/document/open_container.h"
#include "app/selection/window_selection.h"
#include "app/document/wide_texts.h"
#include "support/box_mesh.h"
#include "tools/select_tool.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

// Clicks are sent to the window as a press and a release at a pixel that pixel_of computes from a
// model point. The tests then read the selection lists and the status text in state_. The fixed
// camera set in the constructor decides what lies under each pixel, so test geometry has to be
// placed with it in mind.
class ClickSelection : public testing::WindowInput {
  protected:
    ClickSelection() {
        state_.main_window = window_;
        state_.view_camera.eye = {0, -20, 12};
        // The eye is in front (negative Y) and above, so a box shows its lower-Y side and its top.
        state_.view_camera.target = {0, 0, 0};
        activate_tool(kToolSelect);
    }
    void click(std::array<int, 2> p, WPARAM modifiers = 0) {
        press(p[0], p[1], modifiers);
        release(p[0], p[1], modifiers);
    }
    // A pixel near the window's corner, used as a point with no geometry under it.
    std::array<int, 2> sky() { return {5, 5}; }
    Mesh& mesh() { return *state_.root_mesh; }
};

TEST_F(ClickSelection, APlainClickOnAPlaneOutlineSelectsThePlane) {
    state_.document.sections.push_back(SectionPlane{"Front", {0, 0, 0}, {0, 1, 0}, false});
    std::array<Vec3, 4> c;
    ASSERT_TRUE(section_plane_corners(state_.document.sections[0], c));
    const auto p = pixel_of((c[0] + c[1]) * 0.5f);
    // Confirms that the pixel really hits the outline, so a later failure points at the click
    // handling and not at the aim.
    ASSERT_EQ(section_plane_at_screen(p[0], p[1]), 0);
    SceneNode* group = state_.document.create_group(state_.document.root(), "G");
    state_.node_selection = {group};
    state_.selected_faces = {0};
    state_.selected_edges = {4};
    click(p);
    EXPECT_EQ(state_.selected_section, 0);
    EXPECT_TRUE(state_.node_selection.empty());
    EXPECT_TRUE(state_.selected_faces.empty());
    // The click empties the node and face selections but leaves the edge selection as it was.
    EXPECT_EQ(state_.selected_edges, std::vector<std::uint32_t>{4});
    // The literal is split before "Front" because F is a hex digit and would otherwise be read as
    // part of the \x9c escape.
    EXPECT_EQ(state_.status_text,
              "Section plane \xe2\x80\x9c" "Front\xe2\x80\x9d selected. Right-click for Reverse and Active Cut.");
    // With Shift the outline is passed over and the selected plane stays.
    click(p, MK_SHIFT);
    EXPECT_EQ(state_.selected_section, 0);
    // A plane index past the list selects nothing.
    select_section_plane(5);
    EXPECT_EQ(state_.selected_section, 0);
}

// A plain click replaces the selection, Ctrl adds without duplicating, Shift toggles, and Shift
// with Ctrl removes. The last row lists the group twice to check that every occurrence goes.
TEST_F(ClickSelection, NodeClicksFollowTheModifiers) {
    SceneNode* group = state_.document.create_group(state_.document.root(), "Box");
    test::add_box(state_.document.mutable_node_mesh(group), {-1, -1, 0}, {1, 1, 2});
    const auto p = pixel_of({0, -1, 1});
    struct Case {
        WPARAM modifiers;
        std::vector<SceneNode*> before;
        std::vector<SceneNode*> after;
    };
    const Case cases[] = {
        {0, {}, {group}},
        {MK_CONTROL, {group}, {group}},
        {MK_SHIFT, {group}, {}},
        {MK_SHIFT, {}, {group}},
        {MK_SHIFT | MK_CONTROL, {group, group}, {}},
    };
    for (const Case& c : cases) {
        state_.node_selection = c.before;
        click(p, c.modifiers);
        EXPECT_EQ(state_.node_selection, c.after) << c.modifiers;
    }
    EXPECT_EQ(state_.status_text, "Nothing selected");
    // A guide in front of the node wins on a plain click.
    mesh().guides().push_back(Guide{{-3, -1.2f, 1}, {3, -1.2f, 1}, 0});
    click(p);
    EXPECT_EQ(state_.selected_guide, 0);
    EXPECT_TRUE(state_.node_selection.empty());
}

TEST_F(ClickSelection, OneEdgeOfACircleSelectsTheWholeRing) {
    mesh().create_circle_xy({0, 0, 0}, 3.0f, 24);
    mesh().link_shared_edges();
    // One of 24 segments spans 15 degrees, and 0.1309 rad is half of that, so the click aims at
    // the middle of an edge. That middle is at radius 3 * cos(7.5°) = 2.974, just inside the
    // clicked point.
    const auto p = pixel_of({3.0f * std::cos(0.1309f), 3.0f * std::sin(0.1309f) * 0.999f, 0});
    click(p);
    EXPECT_EQ(state_.selected_edges.size(), 24u);
    EXPECT_TRUE(state_.selected_faces.empty());
    EXPECT_GE(state_.picked_arc, 0);
    EXPECT_EQ(state_.status_text, "Circle selected. Change its segments or radius in Entity Info.");
}

TEST_F(ClickSelection, ALooseTwoPointCurveIsSelectedAsALine) {
    mesh().curves().push_back(Curve{{{-2, 0, 0}, {2, 0, 0}}});
    // Off the middle and away from both ends, so the segment itself has to be hit and not one of
    // its points.
    const auto p = pixel_of({0.5f, 0, 0});
    click(p);
    EXPECT_EQ(state_.selected_curve_ids, std::vector<std::uint64_t>{0});
    EXPECT_EQ(state_.status_text, "Line selected: " + wide_length_text_fine(4.0f) + ". Press Delete to erase it.");
    // Shift toggles it out again and shows the summary.
    click(p, MK_SHIFT);
    EXPECT_TRUE(state_.selected_curve_ids.empty());
    EXPECT_EQ(state_.status_text, "Nothing selected");
}

TEST_F(ClickSelection, EmptySpaceInsideOpenGroupsLeavesThemAll) {
    SceneNode* outer = state_.document.create_group(state_.document.root(), "Outer");
    SceneNode* inner = state_.document.create_group(outer, "Inner");
    test::add_box(state_.document.mutable_node_mesh(inner), {5, 5, 0}, {6, 6, 1});
    open_container_node(state_, outer);
    open_container_node(state_, inner);
    ASSERT_EQ(state_.open_node, inner);
    click(sky(), MK_CONTROL);
    EXPECT_EQ(state_.open_node, inner) << "Ctrl keeps the group open";
    click(sky());
    // One plain click closes both levels; stopping at the outer group would leave open_node at
    // outer.
    EXPECT_EQ(state_.open_node, nullptr);
    EXPECT_EQ(state_.status_text, "Closed the group");
}

TEST_F(ClickSelection, ARightClickInsideTheSelectionKeepsIt) {
    const std::vector<std::uint32_t> box = test::add_box(mesh(), {-1, -1, 0}, {1, 1, 2});
    mesh().link_shared_edges();
    const auto front = pixel_of({0, -1, 1});
    set_selection(state_, box, {});
    send(WM_RBUTTONDOWN, MK_RBUTTON, make_lparam(front[0], front[1]));
    select_under_right_click(front[0], front[1]);
    EXPECT_EQ(state_.selected_faces, box);
    // A face outside the selection becomes the selection.
    set_selection(state_, {box[0]}, {});
    select_under_right_click(front[0], front[1]);
    ASSERT_EQ(state_.selected_faces.size(), 1u);
    EXPECT_NE(state_.selected_faces[0], box[0]);
    // Outside the viewport nothing changes.
    set_selection(state_, {box[0]}, {});
    select_under_right_click(-5, -5);
    EXPECT_EQ(state_.selected_faces, std::vector<std::uint32_t>{box[0]});
}

}  // namespace
}  // namespace zelkor
