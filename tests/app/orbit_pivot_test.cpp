// Orbiting about a pivot: the pivot keeps its place on the screen, the part of the model's box
// in view is found by clipping, and the pivot of a drag is the model point under the cursor or
// the middle of what is in view.
#include "app/input/orbit_pivot.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/shell/chrome_services.h"
#include "shell_fixture.h"

namespace zelkor {
namespace {

// PIVOT in the camera's own axes (right, up, forward from the eye) for POSE.
Vec3 in_camera(const OrbitPose& pose, Vec3 pivot) {
    const Vec3 dir{std::cos(pose.yaw) * std::cos(pose.pitch), std::sin(pose.yaw) * std::cos(pose.pitch),
                   std::sin(pose.pitch)};
    const Vec3 eye = pose.target + pose.distance * dir;
    const Vec3 f = -dir;
    const Vec3 r = normalize(cross(f, Vec3{0, 0, 1}));
    const Vec3 u = cross(r, f);
    const Vec3 d = pivot - eye;
    return {dot(d, r), dot(d, u), dot(d, f)};
}

TEST(OrbitPivot, ThePivotKeepsItsPlaceOnTheScreen) {
    const OrbitPose pose{{2.5f, 6.0f, 3.0f}, -0.9f, 0.3f, 19.0f};
    const struct {
        Vec3 pivot;
        float yaw, pitch;
    } cases[] = {
        {{2.5f, 6.0f, 3.0f}, -0.5f, 0.3f},   // the target itself
        {{40.0f, -3.0f, 0.0f}, -1.4f, 0.6f},  // far to one side
        {{0.0f, 0.0f, 0.0f}, 0.7f, -0.2f},
        {{10.0f, 10.0f, 10.0f}, -0.9f, 1.5533f},  // pitch at its limit
    };
    for (const auto& c : cases) {
        const OrbitPose turned = turn_about_pivot(pose, c.pivot, c.yaw, c.pitch);
        EXPECT_EQ(turned.yaw, c.yaw);
        EXPECT_EQ(turned.pitch, c.pitch);
        EXPECT_EQ(turned.distance, pose.distance);
        const Vec3 before = in_camera(pose, c.pivot), after = in_camera(turned, c.pivot);
        EXPECT_NEAR(before.x, after.x, 1e-3f);
        EXPECT_NEAR(before.y, after.y, 1e-3f);
        EXPECT_NEAR(before.z, after.z, 1e-3f);
    }
    // Turning about the target is the plain orbit.
    const OrbitPose plain = turn_about_pivot(pose, pose.target, 0.2f, 0.1f);
    EXPECT_NEAR(length(plain.target - pose.target), 0.0f, 1e-4f);
}

class OrbitPivotInWindow : public testing::ShellTest {
  protected:
    OrbitPivotInWindow() {
        state_.view_width = 800;
        state_.view_height = 600;
        state_.view_camera.fov = 45.0f;
        state_.orbit_target = {0, 0, 0};
        state_.orbit_yaw = -1.5708f;  // looking along +Y
        state_.orbit_pitch = 0.0f;
        state_.orbit_distance = 20.0f;
        update_camera_from_orbit();
    }
    // A wall 4 wide and 2 tall standing across the view at y = 5, its left edge at x = LEFT.
    void add_wall(float left) {
        Mesh& m = *app().root_mesh;
        m.add_quad(m.add_vertex({left, 5, 0}), m.add_vertex({left + 4, 5, 0}), m.add_vertex({left + 4, 5, 2}),
                   m.add_vertex({left, 5, 2}));
    }
};

TEST_F(OrbitPivotInWindow, TheBoxInViewIsTheBoxClippedToTheView) {
    Aabb seen;
    Aabb inside;
    inside.min = {-1, 0, -1};
    inside.max = {1, 2, 1};
    ASSERT_TRUE(box_in_view(ViewFrame(), inside, seen));
    EXPECT_NEAR(length(seen.min - inside.min), 0.0f, 1e-4f);
    EXPECT_NEAR(length(seen.max - inside.max), 0.0f, 1e-4f);
    // A box reaching far to the right is cut at the right side of the view.
    Aabb wide = inside;
    wide.max.x = 1000;
    ASSERT_TRUE(box_in_view(ViewFrame(), wide, seen));
    EXPECT_LT(seen.max.x, 100.0f);
    EXPECT_NEAR(seen.min.x, -1.0f, 1e-4f);
    // Behind the eye (y below -20) nothing is in view.
    Aabb behind;
    behind.min = {-1, -40, -1};
    behind.max = {1, -30, 1};
    EXPECT_FALSE(box_in_view(ViewFrame(), behind, seen));
}

TEST_F(OrbitPivotInWindow, ThePivotIsTheModelUnderTheCursorElseTheMiddleOfTheModelInView) {
    EXPECT_NEAR(length(orbit_pivot_at(400, 300) - app().orbit_target), 0.0f, 1e-6f);  // no model
    add_wall(-2);
    // The middle of the view hits the wall at its middle.
    const Vec3 hit = orbit_pivot_at(400, 290);
    EXPECT_NEAR(hit.y, 5.0f, 1e-3f);
    EXPECT_NEAR(hit.x, 0.0f, 0.1f);
    // The top-left corner sees sky: the middle of the wall (all of it is in view).
    const Vec3 middle = orbit_pivot_at(5, 5);
    EXPECT_NEAR(length(middle - Vec3{0, 5, 1}), 0.0f, 1e-3f);
}

TEST_F(OrbitPivotInWindow, ADragKeepsThePointUnderTheCursorWhereItIs) {
    add_wall(3);
    // The press lands on the wall right of the middle; the orbit target lies far from it.
    begin_orbit_drag(560, 290);
    const Vec3 pivot = orbit_pivot_at(560, 290);
    ASSERT_NEAR(pivot.y, 5.0f, 1e-3f);
    int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    ASSERT_TRUE(ViewFrame().project(pivot, c0, r0));
    for (int step = 0; step < 20; ++step) orbit_drag_to(app().orbit_yaw + 0.02f, app().orbit_pitch + 0.01f);
    update_camera_from_orbit();
    ASSERT_TRUE(ViewFrame().project(pivot, c1, r1));
    EXPECT_NEAR(c1, c0, 1);
    EXPECT_NEAR(r1, r0, 1);
    EXPECT_NEAR(app().orbit_yaw, -1.5708f + 0.4f, 1e-4f);
}

}  // namespace
}  // namespace zelkor
