// What the click road leaves for the operations after it: the Select tool's whole
// selection (vertices and primary face too) in the window's selection, the stamp that
// lets a typed radius remake the ring just placed, and the navigation state that the
// picture's quality follows.
#include <gtest/gtest.h>

#include "app/actions/interactive_ops.h"
#include "app/view/viewport_presentation.h"
#include "support/box_mesh.h"
#include "tools/ring_tools.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;
using testing::WindowInput;

TEST_F(WindowInput, ASelectClickHandsOverVerticesAndThePrimaryFace) {
    test::add_box(*state_.root_mesh, {-1, -1, 0}, {1, 1, 2});
    state_.root_mesh->link_shared_edges();
    const auto face = pixel_of({1.0f, 0.0f, 1.0f});
    press(face[0], face[1]);
    release(face[0], face[1]);
    ASSERT_EQ(state_.selected_faces.size(), 1u);
    EXPECT_EQ(state_.primary_face, static_cast<std::int32_t>(state_.selected_faces.front()));
    EXPECT_TRUE(state_.selected_vertices.empty());
    // A click on a corner picks the point: the face goes, the vertex comes.
    const auto corner = pixel_of({1.0f, -1.0f, 2.0f});
    press(corner[0] - 1, corner[1] + 1);
    release(corner[0] - 1, corner[1] + 1);
    ASSERT_EQ(state_.selected_vertices.size(), 1u);
    EXPECT_LT(length(state_.root_mesh->vertices()[state_.selected_vertices[0]].position() - Vec3{1, -1, 2}), 1e-5f);
    EXPECT_TRUE(state_.selected_faces.empty());
    EXPECT_EQ(state_.primary_face, -1);
    // Select None empties every list.
    command(1703);
    EXPECT_TRUE(state_.selected_vertices.empty());
    EXPECT_EQ(state_.primary_face, -1);
}

TEST_F(WindowInput, APlacedRingCanBeRemadeByATypedRadius) {
    struct Case {
        CommandId tool;
        bool circle;
        int x;  // apart, so that the second ring does not cut into the first
    };
    for (const Case c : {Case{1104, true, 300}, Case{1131, false, 1100}}) {
        command(c.tool);
        ASSERT_NE(state_.active_tool, nullptr);
        const std::uint64_t faces = state_.root_mesh->count_alive_faces();
        press(c.x, 500);
        release(c.x, 500);
        press(c.x + 40, 500);
        release(c.x + 40, 500);
        ASSERT_EQ(state_.root_mesh->count_alive_faces(), faces + 1) << c.tool;
        EXPECT_EQ(state_.ring_commit_stamp, state_.history.stamp()) << c.tool;
        const std::size_t steps = state_.history.size();
        const bool remade =
            c.circle ? amend_last_circle(state_, static_cast<CircleTool&>(*state_.active_tool), 0.5f, 12)
                     : amend_last_polygon(state_, static_cast<PolygonTool&>(*state_.active_tool), 0.5f, 12);
        EXPECT_TRUE(remade) << c.tool;
        EXPECT_EQ(state_.history.size(), steps) << c.tool;
        EXPECT_EQ(state_.root_mesh->count_alive_faces(), faces + 1) << c.tool;
        key(VK_ESCAPE);
    }
    // A Line commit leaves the stamp where it was: the ring can no longer be remade.
    const std::uint64_t ring_stamp = state_.ring_commit_stamp;
    command(1101);
    press(300, 300);
    release(300, 300);
    press(400, 300);
    release(400, 300);
    EXPECT_NE(state_.history.stamp(), ring_stamp);
    EXPECT_EQ(state_.ring_commit_stamp, ring_stamp);
}

TEST_F(WindowInput, LeftDragsInANavigationModeCountAsNavigating) {
    struct Case {
        CommandId mode;  // 0: none, the Line tool takes the drag
        bool navigating;
    };
    for (const Case c : {Case{1015, true}, Case{1016, true}, Case{1611, true}, Case{1613, true}, Case{1614, true},
                         Case{0, false}}) {
        if (c.mode != 0)
            command(c.mode);
        else
            command(1101);
        EXPECT_FALSE(is_navigating(state_)) << c.mode;
        press(500, 400);
        move(520, 410, MK_LBUTTON);
        EXPECT_EQ(is_navigating(state_), c.navigating) << c.mode;
        release(520, 410);
        EXPECT_FALSE(is_navigating(state_)) << c.mode;
        key(VK_ESCAPE);
    }
    send(WM_MBUTTONDOWN, MK_MBUTTON, make_lparam(500, 400));
    EXPECT_TRUE(is_navigating(state_));
    send(WM_MBUTTONUP, 0, make_lparam(500, 400));
    EXPECT_FALSE(is_navigating(state_));
}

}  // namespace
}  // namespace zelkor
