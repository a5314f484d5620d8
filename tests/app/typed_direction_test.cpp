// Typed values follow the direction the marker shows: a typed Move distance along an axis
// snap moves along that axis exactly (a cursor over the ground below adds no height), a typed
// Line length likewise; Down and Shift lock the rubber band in free space; a lock overrides
// the remembered hover direction and gives it back when released.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/actions/tool_switching.h"
#include "app/input/typed_value.h"
#include "app/services/window_input_state.h"
#include "support/box_mesh.h"
#include "tools/inference.h"
#include "tools/line_tool.h"
#include "tools/move_tool.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

class TypedDirection : public testing::WindowInput {
  protected:
    TypedDirection() {
        state_.main_window = window_;
        state_.view_camera.eye = {1, -9, 7};
        state_.view_camera.target = {1, 0.5f, 0};
        state_.view_camera.up = {0, 0, 1};
        test::add_box(*state_.root_mesh, {0, 0, 0}, {2, 3, 1});
        state_.root_mesh->link_shared_edges();
        rebuild_inference_with_index(state_.inference, *state_.root_mesh);
    }
    void click(std::array<int, 2> p) {
        move(p[0], p[1]);
        press(p[0], p[1]);
        release(p[0], p[1]);
    }
    // Each character as the keyboard delivers it, then Enter.
    void type_and_enter(const std::string& text) {
        for (char c : text) {
            const std::uint32_t vk = c == '.' ? VK_OEM_PERIOD : static_cast<std::uint32_t>(c);
            key(vk);
            send(WM_CHAR, static_cast<unsigned char>(c), 1);
            key(vk, false);
        }
        tap(VK_RETURN);
    }
    std::vector<Vec3> top_corners() {
        std::vector<Vec3> out;
        for (const Vertex& v : state_.root_mesh->vertices())
            if (v.alive && v.position().z > 0.5f) out.push_back(v.position());
        return out;
    }
};

TEST_F(TypedDirection, ATypedMoveFollowsTheShownAxisExactly) {
    activate_tool(kToolMove);
    // The base point on the top face; the cursor then runs right past the box, over the
    // ground a metre below, where the marker shows the red axis through the base point.
    click(pixel_of({1.0f, 1.5f, 1.0f}));
    ASSERT_TRUE(static_cast<MoveTool&>(*state_.active_tool).started);
    const auto beyond = pixel_of({3.2f, 1.5f, 1.0f});
    move(beyond[0], beyond[1] + 2);
    ASSERT_EQ(state_.hover_snap.kind, 5);
    ASSERT_STREQ(snap_label(state_.hover_snap), "On Red Axis");
    type_and_enter("0.5");
    EXPECT_EQ(state_.status_text.rfind("Move \xe2\x80\x94 applied ", 0), 0u) << state_.status_text;
    EXPECT_NE(state_.status_text.find("along +X"), std::string::npos) << state_.status_text;
    for (const Vec3& p : top_corners()) {
        EXPECT_FLOAT_EQ(p.z, 1.0f);
        EXPECT_TRUE(p.x == 0.5f || p.x == 2.5f) << p.x;
        EXPECT_TRUE(p.y == 0.0f || p.y == 3.0f) << p.y;
    }
}

// A copy made with Move, by a second click with Ctrl held or by a typed distance with the copy
// toggle on, is the selection afterwards (its faces and their edges), so the Delete pressed
// next erases the copy and the original box stays whole where it was.
TEST_F(TypedDirection, AMoveCopyIsTheSelectionThatDeleteErases) {
    Mesh& mesh = *state_.root_mesh;
    const std::vector<std::uint32_t> box = mesh.alive_faces();
    ASSERT_EQ(box.size(), 6u);
    const std::vector<std::uint32_t> box_edges = mesh.edges_of_faces(box, true);
    for (bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed distance" : "second click");
        state_.selected_faces = box;
        state_.selected_edges = box_edges;
        activate_tool(kToolMove);
        click(pixel_of({1.0f, 1.5f, 1.0f}));
        ASSERT_TRUE(static_cast<MoveTool&>(*state_.active_tool).started);
        const auto beyond = pixel_of({3.2f, 1.5f, 1.0f});
        if (typed) {
            move(beyond[0], beyond[1] + 2);
            input_state().copy_toggle = 1;
            type_and_enter("4");
            input_state().copy_toggle = 0;
        } else {
            move(beyond[0], beyond[1]);
            press(beyond[0], beyond[1], MK_CONTROL);
            release(beyond[0], beyond[1], MK_CONTROL);
        }
        ASSERT_EQ(mesh.count_alive_faces(), 12u) << state_.status_text;
        ASSERT_EQ(state_.selected_faces.size(), 6u);
        for (std::uint32_t f : state_.selected_faces) EXPECT_GE(f, 6u) << "a face of the copy";
        EXPECT_EQ(state_.selected_edges.size(), 12u);
        for (std::uint32_t e : state_.selected_edges)
            EXPECT_EQ(std::count(box_edges.begin(), box_edges.end(), e), 0);
        key(VK_DELETE);
        EXPECT_EQ(state_.status_text,
                  "Erased 6 face(s), 12 edge(s) and 0 group(s) or component(s).");
        EXPECT_EQ(mesh.alive_faces(), box);
        EXPECT_EQ(mesh.count_alive_edges(), box_edges.size()) << "no edge of the copy is left";
    }
}

TEST_F(TypedDirection, ATypedLineLengthFollowsTheShownAxisExactly) {
    activate_tool(kToolLine);
    const auto start = pixel_of({-3.0f, -1.0f, 0.0f});
    click(start);
    auto& line = static_cast<LineTool&>(*state_.active_tool);
    ASSERT_TRUE(line.drawing);
    const Vec3 a = line.start;
    const auto along = pixel_of(a + Vec3{0, 0, 1.5f});
    move(along[0] + 2, along[1]);
    ASSERT_STREQ(snap_label(state_.hover_snap), "On Blue Axis");
    type_and_enter("1.25");
    EXPECT_EQ(line.start.x, a.x);
    EXPECT_EQ(line.start.y, a.y);
    EXPECT_FLOAT_EQ(line.start.z, a.z + 1.25f);
}

TEST_F(TypedDirection, DownAndShiftLockTheRubberBandInFreeSpace) {
    struct Case {
        const char* name;
        bool shift;
    };
    for (const Case c : {Case{"Down", false}, Case{"Shift", true}}) {
        SCOPED_TRACE(c.name);
        activate_tool(kToolLine);
        click(pixel_of({-3.0f, -1.0f, 0.0f}));
        const Vec3 a = *state_.inference.anchor;
        // Off every axis and far from the box: nothing snaps, the rubber band is all there is.
        const auto free = pixel_of({-1.9f, -2.3f, 0.0f});
        move(free[0], free[1]);
        ASSERT_EQ(state_.hover_snap.kind, 0) << snap_label(state_.hover_snap);
        const Vec3 cursor = input_state().hover_point;
        if (c.shift)
            key(VK_SHIFT);
        else
            tap(VK_DOWN);
        ASSERT_TRUE(state_.inference.locked_dir.has_value()) << state_.status_text;
        EXPECT_LT(length(*state_.inference.locked_dir - normalize(cursor - a)), 1e-5f);
        EXPECT_EQ(state_.status_text.find("Nothing to lock yet"), std::string::npos);
        if (c.shift) key(VK_SHIFT, false);
        else tap(VK_DOWN);
        EXPECT_FALSE(state_.inference.locked_dir.has_value());
        key(VK_ESCAPE);
    }
}

TEST_F(TypedDirection, ALockOverridesTheRememberedDirectionAndGivesItBack) {
    activate_tool(kToolMove);
    const auto ctrl_digit = [&](std::uint32_t digit) {
        key(VK_CONTROL);
        key(digit);
        key(digit, false);
        key(VK_CONTROL, false);
    };
    // Hovering the front top edge remembers its direction, along X.
    const auto front = pixel_of({0.45f, 0.0f, 1.0f});
    move(front[0], front[1] + 2);
    ASSERT_EQ(state_.hover_snap.kind, 3);
    ASSERT_TRUE(state_.typing.last_direction_valid);
    const Vec3 along_x = state_.typing.last_direction;
    ASSERT_FLOAT_EQ(std::fabs(along_x.x), 1.0f);
    // The lock's axis stands in for it, and its release gives it back.
    ctrl_digit('3');
    ASSERT_EQ(state_.inference.locked_axis(), 3);
    EXPECT_EQ(state_.typing.last_direction, (Vec3{0, 0, 1}));
    ctrl_digit('0');
    EXPECT_EQ(state_.typing.last_direction, along_x);
    // A hover while locked is kept for the release instead.
    ctrl_digit('3');
    const auto right = pixel_of({2.0f, 0.8f, 1.0f});
    move(right[0] - 2, right[1]);
    ASSERT_EQ(state_.hover_snap.kind, 3);
    EXPECT_EQ(state_.typing.last_direction, (Vec3{0, 0, 1}));
    tap(VK_ESCAPE);
    EXPECT_FALSE(state_.inference.locked_dir.has_value());
    EXPECT_FLOAT_EQ(std::fabs(state_.typing.last_direction.y), 1.0f);
}

}  // namespace
}  // namespace zelkor
