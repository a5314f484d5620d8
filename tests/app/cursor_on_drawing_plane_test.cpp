// The cursor point of a tool that draws on a plane: the view ray's crossing with the plane
// (the arrow-key lock, else the tool's own normal while no face is hovered), the picked
// point in every other case.
#include <gtest/gtest.h>

#include "app/actions/tool_switching.h"
#include "app/selection/screen_picking.h"
#include "app/input/window_input.h"
#include "support/box_mesh.h"
#include "tools/rectangle_tools.h"
#include "tools/ring_tools.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;
using testing::WindowInput;

class CursorOnDrawingPlane : public WindowInput {
  protected:
    // The Rectangle tool with its first corner at CORNER on the plane of NORMAL.
    RectangleTool& rectangle_from(Vec3 corner, Vec3 normal) {
        activate_tool(kToolRectangle);
        auto& r = static_cast<RectangleTool&>(*state_.active_tool);
        r.has_corner = true;
        r.corner = corner;
        r.plane.normal = normal;
        return r;
    }
    const Vec3 elsewhere_{50.0f, 60.0f, 70.0f};  // the "picked" point handed in
};

TEST_F(CursorOnDrawingPlane, TheWorkingPlaneHoldsOnlyWhereNoFaceIsHovered) {
    const Vec3 corner{1.0f, -0.5f, 0.5f};
    rectangle_from(corner, {1.0f, 0.0f, 0.0f});  // a wall facing +x
    const auto px = pixel_of({1.0f, 0.5f, 4.0f});
    state_.hovered_face = -1;
    const Vec3 on = cursor_on_drawing_plane(px[0], px[1], elsewhere_);
    EXPECT_NEAR(on.x, 1.0f, 1e-4f);
    EXPECT_NEAR(on.z, 4.0f, 0.05f);
    // Over a face the picked point stands.
    state_.hovered_face = 3;
    EXPECT_EQ(cursor_on_drawing_plane(px[0], px[1], elsewhere_), elsewhere_);
    // A short normal (below 0.5 long) is no plane.
    state_.hovered_face = -1;
    static_cast<RectangleTool&>(*state_.active_tool).plane.normal = {0.4f, 0.0f, 0.0f};
    EXPECT_EQ(cursor_on_drawing_plane(px[0], px[1], elsewhere_), elsewhere_);
}

TEST_F(CursorOnDrawingPlane, TheArrowLockWinsForToolsThatDrawOnAPlane) {
    // A circle on a sloped plane, the Z lock held, a face under the cursor: the level plane
    // through the centre.
    activate_tool(kToolCircle);
    auto& ring = static_cast<RingTool&>(*state_.active_tool);
    ring.has_centre = true;
    ring.centre = {0.0f, 0.0f, 1.0f};
    ring.plane.normal = normalize(Vec3{1.0f, 0.0f, 1.0f});
    state_.tool_context.plane_lock = {0.0f, 0.0f, 1.0f};
    state_.hovered_face = 2;
    const auto px = pixel_of({0.5f, 0.5f, 1.0f});
    EXPECT_NEAR(cursor_on_drawing_plane(px[0], px[1], elsewhere_).z, 1.0f, 1e-4f);
    // A lock shorter than 0.5 does not count, so the hovered face's point stands.
    state_.tool_context.plane_lock = {0.0f, 0.0f, 0.4f};
    EXPECT_EQ(cursor_on_drawing_plane(px[0], px[1], elsewhere_), elsewhere_);
    state_.tool_context.plane_lock = {};
}

TEST_F(CursorOnDrawingPlane, NoPlaneAParallelRayOrACrossingBehindTheEyeKeepThePoint) {
    // No tool point: the Select tool and a Rectangle before its first corner.
    activate_tool(kToolSelect);
    state_.hovered_face = -1;
    EXPECT_EQ(cursor_on_drawing_plane(400, 300, elsewhere_), elsewhere_);
    activate_tool(kToolRectangle);
    EXPECT_EQ(cursor_on_drawing_plane(400, 300, elsewhere_), elsewhere_);

    const Ray ray = screen_ray(400, 300);
    // A plane that contains the ray's direction.
    Vec3 side = cross(ray.direction, Vec3{0.0f, 0.0f, 1.0f});
    if (length_squared(side) < 1e-6f) side = cross(ray.direction, Vec3{1.0f, 0.0f, 0.0f});
    rectangle_from(ray.origin + 5.0f * ray.direction, normalize(side));
    EXPECT_EQ(cursor_on_drawing_plane(400, 300, elsewhere_), elsewhere_);
    // A plane crossed behind the eye.
    rectangle_from(ray.origin - 5.0f * ray.direction, ray.direction);
    EXPECT_EQ(cursor_on_drawing_plane(400, 300, elsewhere_), elsewhere_);
    // The same plane in front of the eye is crossed.
    rectangle_from(ray.origin + 5.0f * ray.direction, ray.direction);
    EXPECT_LT(length(cursor_on_drawing_plane(400, 300, elsewhere_) - (ray.origin + 5.0f * ray.direction)), 1e-3f);
}

TEST_F(CursorOnDrawingPlane, ARectangleStartedOnAWallAndFinishedOverTheSkyStaysOnTheWall) {
    test::add_box(*state_.root_mesh, {-1, -1, 0}, {1, 1, 2});
    const std::uint64_t vertices = state_.root_mesh->vertices().size();
    key('R');
    const auto a = pixel_of({1.0f, -0.5f, 0.5f});
    const auto b = pixel_of({1.0f, 0.5f, 6.0f});  // far above the box: nothing under it
    press(a[0], a[1]);
    release(a[0], a[1]);
    move(b[0], b[1]);
    press(b[0], b[1]);
    release(b[0], b[1]);
    ASSERT_GT(state_.root_mesh->vertices().size(), vertices);
    for (std::uint64_t v = vertices; v < state_.root_mesh->vertices().size(); ++v)
        EXPECT_NEAR(state_.root_mesh->vertices()[v].x, 1.0f, 1e-4f) << v;
}

}  // namespace
}  // namespace zelkor
