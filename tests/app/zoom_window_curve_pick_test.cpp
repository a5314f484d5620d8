// The end of a Zoom Window drag (the hint under 8 pixels, the fill of the dragged box in
// perspective and orthographic views) and the curves of the edited mesh picked at a pixel and
// caught by a marquee (from 7 pixels nothing, arcs only when asked, points behind the eye).
#include <gtest/gtest.h>

#include <cmath>

#include "app/selection/curve_picking.h"
#include "app/selection/marquee_selection.h"
#include "app/selection/screen_picking.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

class ZoomWindow : public testing::WindowInput {
  protected:
    ZoomWindow() {
        test::add_box(*state_.root_mesh, {-1, -1, -1}, {1, 1, 1});
        state_.orbit_target = {0, 0, 0};
        state_.orbit_distance = 10.0f;
        state_.orbit_yaw = 0.3f;
        state_.orbit_pitch = 0.2f;
        update_camera();
    }
    void update_camera() {
        const float cy = std::cos(state_.orbit_yaw), sy = std::sin(state_.orbit_yaw);
        const float cp = std::cos(state_.orbit_pitch), sp = std::sin(state_.orbit_pitch);
        state_.view_camera.target = state_.orbit_target;
        state_.view_camera.eye =
            state_.orbit_target + state_.orbit_distance * Vec3{cy * cp, sy * cp, sp};
        state_.view_camera.up = {0, 0, 1};
    }
};

TEST_F(ZoomWindow, ABoxUnderEightPixelsOnlyWritesTheHint) {
    for (const auto& box :
         {std::array<int, 4>{100, 100, 107, 300}, std::array<int, 4>{100, 100, 400, 107}}) {
        state_.status_text.clear();
        finish_zoom_window({box[0], box[1]}, {box[2], box[3]});
        EXPECT_EQ(state_.status_text,
                  "Zoom Window: drag a box around what you want to fill the view");
        EXPECT_FLOAT_EQ(state_.orbit_distance, 10.0f);
        EXPECT_EQ(state_.orbit_target, (Vec3{0, 0, 0}));
    }
}

TEST_F(ZoomWindow, InPerspectiveTheOrbitDistanceBecomesTheFillTimesThePickedDepth) {
    const int w = state_.view_width, h = state_.view_height;
    const int cx = w / 2, cy = h / 2;
    const Vec3 eye = state_.view_camera.eye;
    const Vec3 f = normalize(state_.view_camera.target - eye);
    const ScreenPick pick = pick_at_screen(cx, cy);
    ASSERT_TRUE(pick.hit);
    const float depth = dot(pick.point - eye, f);
    // Half the width and a quarter of the height: the fill is one half.
    finish_zoom_window({cx - w / 4, cy - h / 8}, {cx + w / 4, cy + h / 8});
    EXPECT_EQ(state_.status_text, "Zoom Window");
    EXPECT_NEAR(state_.orbit_distance, 0.5f * depth, 1e-4f);
    // The target lies on the centre pixel's ray at the picked depth.
    EXPECT_NEAR(dot(state_.orbit_target - eye, f), depth, 1e-3f);
    EXPECT_TRUE(state_.scene_dirty);
    EXPECT_EQ(state_.nav_mode, NavMode::None);
}

TEST_F(ZoomWindow, InAnOrthographicViewTheHeightShrinksAndTheTargetSlidesUnderThePick) {
    state_.view_camera.ortho = true;
    state_.view_camera.ortho_height = 8.0f;
    const int w = state_.view_width, h = state_.view_height;
    const Vec3 eye = state_.view_camera.eye;
    const Vec3 f = normalize(state_.view_camera.target - eye);
    const float target_depth = dot(state_.orbit_target - eye, f);
    // A box off the centre: the target slides sideways toward what lies under its centre.
    finish_zoom_window({w / 2 + 40, h / 2 - 50}, {w / 2 + 240, h / 2 + 50});
    EXPECT_EQ(state_.status_text, "Zoom Window");
    const float fill = std::max(200.0f / w, 100.0f / h);
    EXPECT_NEAR(state_.view_camera.ortho_height, fill * 8.0f, 1e-5f);
    EXPECT_NEAR(dot(state_.orbit_target - eye, f), target_depth, 1e-3f);  // same depth
    EXPECT_GT(length(state_.orbit_target), 0.01f);
    // A box far smaller than a pixel's worth of height still keeps the height at 0.001.
    state_.view_camera.ortho_height = 0.0015f;
    finish_zoom_window({0, 0}, {10, 10});
    EXPECT_GE(state_.view_camera.ortho_height, 0.001f);
}

class CurvePicking : public testing::WindowInput {
  protected:
    CurvePicking() {
        state_.view_camera.eye = {0, -10, 0};
        state_.view_camera.target = {0, 0, 0};
        state_.view_camera.up = {0, 0, 1};
    }
    std::uint32_t curve(std::vector<Vec3> points, bool arc = false, bool bound = false) {
        const std::uint32_t c = state_.root_mesh->add_curve(std::move(points), false);
        state_.root_mesh->curves()[c].arc = arc ? 1 : 0;
        state_.root_mesh->curves()[c].bound = bound ? 1 : 0;
        return c;
    }
    std::array<int, 2> pixel(Vec3 p) {
        float x = 0, y = 0;
        EXPECT_TRUE(world_to_screen(p, x, y));
        return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    }
};

TEST_F(CurvePicking, TheNearestCurveUnderSevenPixelsIsPicked) {
    const std::uint32_t line = curve({{-2, 0, 0}, {2, 0, 0}});
    const std::uint32_t arc = curve({{-2, 0, 1}, {0, 0, 1.2f}, {2, 0, 1}}, true);
    curve({{-2, 0, -1}, {2, 0, -1}}, false, true);  // a face's outline: never picked
    const auto on_line = pixel({0.5f, 0, 0});
    struct Case {
        int dy;
        bool arcs_only;
        bool found;
        std::uint64_t curve;
    };
    const Case cases[] = {
        {0, false, true, line}, {3, false, true, line},
        {6, false, true, line}, {7, false, false, 0},
        {9, false, false, 0},   {0, true, false, 0},  // a polyline is no arc
    };
    for (const Case& c : cases) {
        const std::optional<std::uint64_t> got =
            pick_curve_at_screen(on_line[0], on_line[1] + c.dy, c.arcs_only);
        EXPECT_EQ(got.has_value(), c.found) << c.dy;
        if (c.found) {
            EXPECT_EQ(got.value_or(99), c.curve) << c.dy;
        }
    }
    const auto on_arc = pixel({0, 0, 1.2f});
    EXPECT_EQ(pick_curve_at_screen(on_arc[0], on_arc[1], true), std::optional<std::uint64_t>(arc));
    // The bound outline lies under this pixel, but only loose curves count.
    const auto on_outline = pixel({0, 0, -1});
    EXPECT_FALSE(pick_curve_at_screen(on_outline[0], on_outline[1], false).has_value());
}

TEST_F(CurvePicking, AMarqueeCatchesCurvesByTheirProjectedPolylines) {
    const std::uint32_t front = curve({{-1, 0, 0}, {1, 0, 0}});
    curve({{-1, -20, 0}, {1, 0, 0}});  // one point behind the eye
    const std::uint32_t tall = curve({{3, 0, -3}, {3, 0, 3}});
    const auto a = pixel({-1.5f, 0, 0.5f});
    const auto b = pixel({1.5f, 0, -0.5f});
    // Window: only the curve wholly inside; crossing: the tall one that passes through too.
    EXPECT_EQ(curves_in_marquee(a[0], a[1], b[0], b[1], 0), (std::vector<std::uint64_t>{front}));
    const auto c = pixel({3.5f, 0, 0.5f});
    EXPECT_EQ(curves_in_marquee(a[0], a[1], c[0], b[1], 1),
              (std::vector<std::uint64_t>{front, tall}));
    std::vector<Vec2> points;
    EXPECT_FALSE(curve_screen_points(*state_.root_mesh, 1, points));
    EXPECT_TRUE(curve_screen_points(*state_.root_mesh, front, points));
    EXPECT_EQ(points.size(), 2u);
}

}  // namespace
}  // namespace zelkor
