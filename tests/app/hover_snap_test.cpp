// The hover snap of the drawing tools: a vertex a few pixels away on screen turns a face snap
// into an Endpoint, a vertex hidden behind the face does not, of two near ones the nearer to
// the eye wins; the angle step about the Rotate tool's pivot and the length step from the
// anchor; the developer length note.
#include "app/input/hover_snap.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/actions/tool_switching.h"
#include "app/selection/screen_picking.h"
#include "support/box_mesh.h"
#include "tools/inference.h"
#include "tools/rotate_tool.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

class HoverSnap : public testing::WindowInput {
  protected:
    HoverSnap() {
        state_.view_camera.eye = {1, -6, 5};
        state_.view_camera.target = {1, 1.5f, 0.5f};
        state_.view_camera.up = {0, 0, 1};
    }
    void box() {
        test::add_box(*state_.root_mesh, {0, 0, 0}, {2, 3, 1});
        state_.root_mesh->link_shared_edges();
        rebuild_inference_with_index(state_.inference, *state_.root_mesh);
    }
    std::array<int, 2> pixel(Vec3 p) {
        float x = 0, y = 0;
        EXPECT_TRUE(world_to_screen(p, x, y));
        return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    }
};

TEST_F(HoverSnap, AVertexSixPixelsAwayIsAnEndpointAndAHiddenOneIsNot) {
    box();
    activate_tool(kToolLine);
    const Vec3 corner{2, 0, 1};  // the top's front right corner, seen from the front
    const auto c = pixel(corner);
    const ScreenPick on_top = pick_at_screen(c[0] - 6, c[1] + 1);
    ASSERT_TRUE(on_top.hit);
    const SnapResult r = snap_hover_point(on_top.point, c[0] - 6, c[1] + 1);
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.text, "Endpoint");
    EXPECT_LT(length(r.position - corner), 1e-5f);
    // The back bottom corner lies behind the box from here: never taken from the front face.
    const Vec3 hidden{2, 3, 0};
    const auto h = pixel(hidden);
    const ScreenPick in_front = pick_at_screen(h[0], h[1]);
    ASSERT_TRUE(in_front.hit);
    const SnapResult s = snap_hover_point(in_front.point, h[0], h[1]);
    EXPECT_GT(length(s.position - hidden), 1e-3f);
}

TEST_F(HoverSnap, TheAngleStepTurnsTheCursorAboutTheRotatePivot) {
    state_.document.angle_snap_on = true;
    state_.document.angle_snap = 15.0f;
    activate_tool(kToolRotate);
    auto& rotate = static_cast<RotateTool&>(*state_.active_tool);
    rotate.started = true;
    rotate.has_ray = true;
    rotate.centre = {10, 10, 0};
    rotate.axis = {0, 0, 1};
    rotate.start_ray = {1, 0, 0};
    struct Case {
        float degrees, snapped;
    };
    for (const Case c : {Case{22, 15}, Case{23, 30}, Case{-8, -15}, Case{5, 0}}) {
        const float a = c.degrees * 3.14159265f / 180.0f;
        const Vec3 p = rotate.centre + 2.0f * Vec3{std::cos(a), std::sin(a), 0};
        const auto px = pixel(p);
        const SnapResult r = snap_hover_point_with_increments(p, px[0], px[1]);
        const Vec3 d = r.position - rotate.centre;
        EXPECT_NEAR(std::atan2(d.y, d.x) * 180.0f / 3.14159265f, c.snapped, 0.05f) << c.degrees;
        EXPECT_NEAR(length(d), 2.0f, 1e-3f) << c.degrees;
    }
}

TEST_F(HoverSnap, TheLengthStepMovesTheHoverAlongItsLineFromTheAnchor) {
    state_.document.length_snap_on = true;
    state_.document.length_snap = 0.5f;
    activate_tool(kToolSelect);
    state_.inference.anchor = Vec3{10, 10, 0};
    const Vec3 dir = normalize(Vec3{1, 2, 0});
    struct Case {
        float distance, snapped;
    };
    for (const Case c : {Case{1.2f, 1.0f}, Case{1.3f, 1.5f}, Case{0.2f, 0.2f}}) {
        const Vec3 p = *state_.inference.anchor + c.distance * dir;
        const auto px = pixel(p);
        const SnapResult r = snap_hover_point_with_increments(p, px[0], px[1]);
        EXPECT_NEAR(length(r.position - *state_.inference.anchor), c.snapped, 1e-4f) << c.distance;
        EXPECT_LT(length(cross(r.position - *state_.inference.anchor, dir)), 1e-4f) << c.distance;
    }
}

TEST_F(HoverSnap, TheLengthNoteIsWrittenOnlyWithDeveloperInfo) {
    box();
    std::string text = "Line";
    append_edge_length_info(text, 0);
    EXPECT_EQ(text, "Line");
    state_.developer_info = true;
    append_edge_length_info(text, -1);
    append_length_info(text, 0.0f);
    EXPECT_EQ(text, "Line");
    append_length_info(text, 2.0f);
    EXPECT_EQ(text.rfind("Line len=", 0), 0u) << text;
}

}  // namespace
}  // namespace zelkor
