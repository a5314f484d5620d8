// The Scale tool's grip drag in the main window (headless backend): a grip dragged and
// released scales the selection about the opposite side; a grip clicked takes a typed
// value; a value typed right after a commit replaces it; refused values and Escape leave
// the model alone; one turned group scales along its own axes.
#include "app/scale_grip_drag.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/run_command.h"
#include "app/scale_grips.h"
#include "app/selection_bounds.h"
#include "app/typed_value.h"
#include "app/ui_scale.h"
#include "core/commands/node_properties.h"
#include "core/foundation/decimal.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

constexpr CommandId kScaleTool = 1206;

class GripDrag : public testing::WindowInput {
  protected:
    GripDrag() {
        state_.main_window = window_;
        set_decimal_mark(kDecimalPoint);
        g_ui_scale = 1.0f;
        clear_grip_state();
    }
    ~GripDrag() override { clear_grip_state(); }
    static void clear_grip_state() {
        scale_grip_drag() = ScaleGripDrag{};
        forget_committed_grip_scale();
        reset_selection_bounds_cache();
    }
    // The box [-1, 1] x [-1, 1] x [0, 2] of the root mesh, all its faces selected, and the
    // Scale tool on.
    void select_box_faces() {
        state_.selected_faces = test::add_box(*state_.root_mesh, {-1, -1, 0}, {1, 1, 2});
        state_.root_mesh->link_shared_edges();
        command(kScaleTool);
        ASSERT_EQ(state_.active_tool_kind, kToolScale);
    }
    // The pixel of GRIP on the selection box (through the box's frame).
    std::array<int, 2> grip_pixel(std::int32_t grip) {
        Aabb box;
        Mat4 frame;
        EXPECT_TRUE(selection_bounds(box, &frame));
        return pixel_of(frame.transform_point(scale_grip_position(box.min, box.max, grip)));
    }
    // A press and release on GRIP: the drag starts and waits for a value or the next press.
    void click_grip(std::int32_t grip) {
        const auto p = grip_pixel(grip);
        move(p[0], p[1]);
        ASSERT_EQ(scale_grip_drag().hovered_grip, grip);
        press(p[0], p[1]);
        release(p[0], p[1]);
        ASSERT_TRUE(scale_grip_drag().active);
        ASSERT_EQ(scale_grip_drag().grip, grip);
    }
    void type(const std::string& text) {
        for (char c : text) send(WM_CHAR, static_cast<unsigned char>(c), 1);
    }
    // The box of the root mesh's alive vertices.
    Aabb mesh_box() {
        Aabb b;
        const Mesh& m = *state_.root_mesh;
        for (std::uint32_t v = 0; v < m.vertices().size(); ++v)
            if (m.vertex_alive(v)) b.include_point(m.vertices()[v].position());
        return b;
    }
    void expect_box(Vec3 lo, Vec3 hi, float tolerance) {
        const Aabb b = mesh_box();
        EXPECT_NEAR(b.min.x, lo.x, tolerance);
        EXPECT_NEAR(b.min.y, lo.y, tolerance);
        EXPECT_NEAR(b.min.z, lo.z, tolerance);
        EXPECT_NEAR(b.max.x, hi.x, tolerance);
        EXPECT_NEAR(b.max.y, hi.y, tolerance);
        EXPECT_NEAR(b.max.z, hi.z, tolerance);
    }
};

TEST_F(GripDrag, ACornerDraggedAndReleasedScalesTheFacesUniformlyAboutTheOppositeCorner) {
    select_box_faces();
    const auto from = grip_pixel(7);  // the corner (1, 1, 2)
    move(from[0], from[1]);
    press(from[0], from[1]);
    ASSERT_TRUE(scale_grip_drag().active);
    // Twice as far from the opposite corner (-1, -1, 0).
    const auto to = pixel_of({3, 3, 4});
    move(to[0], to[1], MK_LBUTTON);
    EXPECT_NEAR(scale_grip_drag().scale.x, 2.0f, 0.05f);
    EXPECT_EQ(scale_grip_drag().scale.x, scale_grip_drag().scale.z);
    EXPECT_EQ(measurement_box_text().label, "Scale");
    release(to[0], to[1]);
    EXPECT_FALSE(scale_grip_drag().active);
    EXPECT_EQ(state_.status_text.rfind("Scaled by ", 0), 0u) << state_.status_text;
    expect_box({-1, -1, 0}, {3, 3, 4}, 0.1f);
    EXPECT_TRUE(state_.modified);
    // One step: a single undo gives the box back.
    state_.history.undo();
    expect_box({-1, -1, 0}, {1, 1, 2}, 1e-6f);
}

TEST_F(GripDrag, AClickedGripTakesTypedFactorsOrLengthsForItsOwnAxes) {
    struct Case {
        std::int32_t grip;
        const char* typed;
        Vec3 lo, hi;
    };
    const Case cases[] = {
        // The edge middle (max x, mid y, min z): its two axes about (-1, y, 2).
        {13, "2", {-1, -1, -2}, {3, 1, 2}},
        // The face centre of max x: a length over the box's 2 m gives the factor.
        {21, "4m", {-1, -1, 0}, {3, 1, 2}},
        // The corner (1, 1, 2): one factor per axis.
        {7, "2;3;4", {-1, -1, 0}, {3, 5, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        state_.root_mesh->clear();
        clear_grip_state();
        select_box_faces();
        click_grip(c.grip);
        type(c.typed);
        tap(VK_RETURN);
        EXPECT_FALSE(scale_grip_drag().active);
        expect_box(c.lo, c.hi, 1e-5f);
        EXPECT_TRUE(state_.typing.buffers[static_cast<std::size_t>(TypedBuffer::Scale)].empty());
    }
}

TEST_F(GripDrag, RefusedValuesAndEscapeLeaveTheModelAlone) {
    select_box_faces();
    click_grip(7);
    for (const char* typed : {"0", "0.0005", "2;3;4;5", "2;3"}) {
        SCOPED_TRACE(typed);
        type(typed);
        tap(VK_RETURN);
        EXPECT_EQ(state_.status_text.rfind("Scale \xe2\x80\x94 type a factor", 0), 0u)
            << state_.status_text;
        EXPECT_TRUE(scale_grip_drag().active);
        expect_box({-1, -1, 0}, {1, 1, 2}, 0);
        tap(VK_ESCAPE);  // the first Escape clears the text only
        EXPECT_TRUE(scale_grip_drag().active);
    }
    EXPECT_FALSE(state_.modified);
    tap(VK_ESCAPE);
    EXPECT_FALSE(scale_grip_drag().active);
    expect_box({-1, -1, 0}, {1, 1, 2}, 0);
    // A click on no grip afterwards starts nothing.
    press(5, 5);
    release(5, 5);
    EXPECT_FALSE(scale_grip_drag().active);
}

TEST_F(GripDrag, AValueTypedRightAfterACommitReplacesIt) {
    select_box_faces();
    click_grip(7);
    type("2");
    tap(VK_RETURN);
    expect_box({-1, -1, 0}, {3, 3, 4}, 1e-5f);
    EXPECT_TRUE(state_.modified);
    type("3");
    tap(VK_RETURN);
    expect_box({-1, -1, 0}, {5, 5, 6}, 1e-5f);
    // The second value replaced the first: one undo gives the box back.
    state_.history.undo();
    expect_box({-1, -1, 0}, {1, 1, 2}, 1e-5f);
    // After that undo a typed value has no commit to replace.
    type("2");
    tap(VK_RETURN);
    expect_box({-1, -1, 0}, {1, 1, 2}, 1e-5f);
}

// A cleared history (a new or opened document) with one other command in it has the same
// stamp as the commit had; the typed value must not undo that command.
TEST_F(GripDrag, AfterTheHistoryIsClearedATypedValueReplacesNothing) {
    select_box_faces();
    click_grip(7);
    type("2");
    tap(VK_RETURN);
    const std::uint64_t committed_stamp = state_.history.stamp();
    state_.history.clear();
    SceneNode* g = state_.document.create_group(state_.document.root(), "Other");
    const Mat4 moved = Mat4::translation({5, 0, 0});
    run_command(state_, std::make_unique<SetNodeTransformCommand>(&state_.document, g, moved));
    ASSERT_EQ(state_.history.stamp(), committed_stamp);
    type("3");
    tap(VK_RETURN);
    EXPECT_EQ(g->transform, moved);
    EXPECT_TRUE(state_.history.can_undo());
    expect_box({-1, -1, 0}, {3, 3, 4}, 1e-5f);
}

TEST_F(GripDrag, OneTurnedGroupScalesAlongItsOwnAxes) {
    SceneNode* g = state_.document.create_group(state_.document.root(), "Box");
    test::add_box(g->mesh, {0, 0, 0}, {2, 1, 1});
    const Mat4 turned = Mat4::rotation_z(1.5707964f);
    g->transform = turned;
    state_.node_selection = {g};
    command(kScaleTool);
    ASSERT_EQ(state_.active_tool_kind, kToolScale);
    click_grip(21);  // the face centre of its own max x
    type("2");
    tap(VK_RETURN);
    // Its own x doubled about its own min x side; its mesh untouched.
    const Mat4 want = turned * Mat4::scale({2, 1, 1});
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(g->transform.m[i], want.m[i], 1e-5f) << i;
    Aabb own;
    ASSERT_TRUE(state_.document.node_local_bounds(g, own));
    EXPECT_EQ(own.max, (Vec3{2, 1, 1}));
}

}  // namespace
}  // namespace zelkor
