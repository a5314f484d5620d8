// The window keeps the view cube's part under the mouse for the painter: the face, edge or
// corner while no button is held, none off the cube, and nothing new while a button drags.
#include <gtest/gtest.h>

#include "app/view/view_camera.h"
#include "app/hud/view_cube_geometry.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using testing::WindowInput;

class ViewCubeHover : public WindowInput {};

TEST_F(ViewCubeHover, MovesOverTheCubeRecordItsPartAndMovesOffClearIt) {
    state_.orbit_yaw = -1.5708f;
    state_.orbit_pitch = 1.5533f;  // the Top view: the TOP face fills the cube's square
    const ViewCubeRect r = view_cube_rect();
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    move(cx, cy);
    const ViewCubeHit centre = view_cube_hit(cx, cy);
    ASSERT_EQ(centre.row, 4);
    EXPECT_EQ(state_.view_cube_hover[0], 4);
    EXPECT_EQ(state_.view_cube_hover[1], 0);
    EXPECT_EQ(state_.view_cube_hover[2], 0);
    // Near a corner of the face: a corner region.
    const auto q = kStandardViews[4].face_quad();
    const int kx = static_cast<int>(0.9f * q[2][0] + 0.1f * cx), ky = static_cast<int>(0.9f * q[2][1] + 0.1f * cy);
    move(kx, ky);
    const ViewCubeHit corner = view_cube_hit(kx, ky);
    ASSERT_EQ(corner.row, 4);
    EXPECT_NE(corner.u, 0);
    EXPECT_NE(corner.v, 0);
    EXPECT_EQ(state_.view_cube_hover[1], corner.u);
    EXPECT_EQ(state_.view_cube_hover[2], corner.v);
    // Off the cube: none.
    move(r.left - 40, r.bottom + 40);
    EXPECT_EQ(state_.view_cube_hover[0], -1);
    // A drag over the cube changes nothing.
    move(cx, cy, gui::MK_MBUTTON);
    EXPECT_EQ(state_.view_cube_hover[0], -1);
}

}  // namespace
}  // namespace zelkor
