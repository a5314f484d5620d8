// The Scale tool's grip drag in the main window (headless backend): a grip dragged and
// released scales the selection about the opposite side; a grip clicked takes a typed
// value; a value typed right after a commit replaces it; refused values and Escape leave
// the model alone; one turned group scales along its own axes.
#include "app/toolsets/scale_grip_drag.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/document/run_command.h"
#include "app/toolsets/scale_grips.h"
#include "app/selection/selection_bounds.h"
#include "app/input/typed_value.h"
#include "app/services/ui_scale.h"
#include "core/commands/face_split_commands.h"
#include "core/commands/history.h"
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
        last_grip_scale() = LastGripScale{};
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

// The grip scale as a press leaves it: GRIP picked on the box LO..HI with the fixed point
// opposite, world axes.
void pick_box_grip(std::int32_t grip, Vec3 lo, Vec3 hi) {
    ScaleGripDrag& d = scale_grip_drag();
    d.active = true;
    d.grip = grip;
    d.box_min = lo;
    d.box_max = hi;
    d.frame = Mat4{};
    d.node = nullptr;
    d.grip_point = scale_grip_position(lo, hi, grip);
    d.anchor = scale_anchor(lo, hi, grip, false);
    d.scale = {1, 1, 1};
}

TEST_F(GripDrag, FlatAxesZeroFactorsAndNearOneFactorsScaleNothing) {
    struct Case {
        const char* name;
        bool flat;  // the selection is the square face on the ground
        Vec3 factors;
        const char* status;
    };
    const Case cases[] = {
        {"a flat extent is never mirrored", true, {1, 1, -1}, "Nothing was scaled."},
        {"a factor below 0.001", false, {0.0005f, 1, 1}, "Scale: a factor of 0 would flatten it; nothing was scaled."},
        {"a factor of 0 on a flat axis", true, {2, 2, 0}, "Scale: a factor of 0 would flatten it; nothing was scaled."},
        {"all within 1e-4 of 1", false, {1.00005f, 0.99995f, 1}, "Nothing was scaled."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.root_mesh->clear();
        state_.history.clear();
        clear_grip_state();
        const Vec3 hi{1, 1, c.flat ? 0.0f : 2.0f};
        if (c.flat)
            state_.selected_faces = {*state_.root_mesh->add_face_from_points({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, 1e-5f, 1e-5f)};
        else
            state_.selected_faces = test::add_box(*state_.root_mesh, {-1, -1, 0}, hi);
        const Aabb before = mesh_box();
        pick_box_grip(7, {-1, -1, 0}, hi);
        scale_grip_drag().scale = c.factors;
        state_.status_text.clear();
        EXPECT_FALSE(finish_grip_scale_drag());
        EXPECT_EQ(state_.status_text, c.status);
        EXPECT_EQ(mesh_box(), before);
        EXPECT_EQ(state_.history.size(), 0u);
        EXPECT_FALSE(scale_grip_drag().active);
        EXPECT_EQ(scale_grip_drag().grip, -1);
        EXPECT_FALSE(last_grip_scale().ready);
    }
    // Nothing picked: nothing to carry out.
    EXPECT_FALSE(apply_grip_scale());
}

TEST_F(GripDrag, ATypedFlipOfAFlatFaceScalesNothing) {
    state_.selected_faces = {
        *state_.root_mesh->add_face_from_points({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, 1e-5f, 1e-5f)};
    command(kScaleTool);
    pick_box_grip(7, {-1, -1, 0}, {1, 1, 0});
    type("1;1;-1");
    tap(VK_RETURN);
    EXPECT_EQ(state_.status_text, "Nothing was scaled.");
    EXPECT_EQ(state_.history.size(), 0u);
    EXPECT_FALSE(state_.modified);
}

TEST_F(GripDrag, AMirroringScaleTurnsTheFacesOutAgainInTheSameStep) {
    select_box_faces();
    pick_box_grip(21, {-1, -1, 0}, {1, 1, 2});  // the face centre of max x, fixed at x = -1
    scale_grip_drag().scale = {-1, 1, 1};
    ASSERT_TRUE(finish_grip_scale_drag());
    expect_box({-3, -1, 0}, {-1, 1, 2}, 1e-5f);
    ASSERT_EQ(state_.history.size(), 1u);
    auto* group = dynamic_cast<CompoundCommand*>(state_.history.command_at(0));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->label(), "Scale");
    bool reversed = false;
    for (const auto& child : group->children)
        reversed = reversed || dynamic_cast<ReverseFaceSubsetCommand*>(child.get()) != nullptr;
    EXPECT_TRUE(reversed);
    EXPECT_EQ(state_.status_text, "Scaled by -1, 1, 1. Type again to change it.");
}

TEST_F(GripDrag, TheLastGripScaleIsRememberedAndATypedValueRedoesItFromTheSameGrip) {
    select_box_faces();
    click_grip(13);  // an edge middle: its two axes
    type("2");
    tap(VK_RETURN);
    const LastGripScale& last = last_grip_scale();
    ASSERT_TRUE(last.ready);
    EXPECT_EQ(last.grip, 13);
    EXPECT_EQ(last.factors, (Vec3{2, 1, 2}));
    EXPECT_EQ(last.stamp, state_.history.stamp());
    EXPECT_EQ(last.box_max, (Vec3{1, 1, 2}));
    EXPECT_EQ(state_.status_text, "Scaled by 2, 1, 2. Type again to change it.");
    type("3");
    tap(VK_RETURN);
    expect_box({-1, -1, -4}, {5, 1, 2}, 1e-5f);
    EXPECT_EQ(last_grip_scale().grip, 13);
    EXPECT_EQ(state_.history.size(), 1u);
    EXPECT_EQ(state_.history.last_label(), "Scale");
    // A text that does not read stays for correction; the last scale still stands.
    type("2;3;4;5");
    tap(VK_RETURN);
    EXPECT_EQ(state_.status_text.rfind("Scale \xe2\x80\x94 type a factor (1.5)", 0), 0u);
    EXPECT_EQ(typed_buffer(TypedBuffer::Scale), "2;3;4;5");
    expect_box({-1, -1, -4}, {5, 1, 2}, 1e-5f);
}

TEST_F(GripDrag, WithACommaDecimalMarkTheFactorsReadWithCommasAndSemicolons) {
    set_decimal_mark(kDecimalComma);
    select_box_faces();
    click_grip(7);
    type("1,5;1;1");
    tap(VK_RETURN);
    EXPECT_EQ(state_.status_text, "Scaled by 1,5; 1; 1. Type again to change it.");
    expect_box({-1, -1, 0}, {2, 1, 2}, 1e-5f);
    type("2;3;4;5");
    tap(VK_RETURN);
    EXPECT_EQ(state_.status_text.rfind("Scale \xe2\x80\x94 type a factor (1,5), one per axis (1,5;1;1)", 0), 0u);
    set_decimal_mark(kDecimalPoint);
}

// Two groups, the second turned 30 degrees about Z, both selected with a face of the root.
class GripScaleOfNodes : public GripDrag {
  protected:
    GripScaleOfNodes() {
        a_ = state_.document.create_group(state_.document.root(), "Plain");
        test::add_box(a_->mesh, {0, 0, 0}, {1, 1, 1});
        b_ = state_.document.create_group(state_.document.root(), "Turned");
        test::add_box(b_->mesh, {0, 0, 0}, {1, 1, 1});
        b_->transform = Mat4::translation({3, 0, 0}) * Mat4::rotation_z(0.52359878f);
        state_.node_selection = {a_, b_};
        command(kScaleTool);
    }
    SceneNode* a_ = nullptr;
    SceneNode* b_ = nullptr;
};

TEST_F(GripScaleOfNodes, NodesScaleAlongTheWorldAxesUnlessALockOrAShearStopsThem) {
    struct Case {
        const char* name;
        bool lock_turned;
        bool with_face;
        std::int32_t grip;
        Vec3 factors;
        const char* status;
    };
    const Case cases[] = {
        {"a stretch would shear the turned one", false, false, 21, {2, 1, 1},
         "Scale: that factor would shear \xc2\xabTurned\xc2\xbb. Scale it on its own to stretch it along its own axes."},
        {"a locked node stops it", true, false, 7, {2, 2, 2}, "Scale: \xc2\xabTurned\xc2\xbb is locked"},
        {"uniform", false, false, 7, {2, 2, 2}, "Scaled 2 group(s)/component(s) by 2.000, 2.000, 2.000"},
        {"uniform with a face", false, true, 7, {1.5f, 1.5f, 1.5f},
         "Scaled 2 group(s)/component(s) and the geometry with them by 1.500, 1.500, 1.500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.history.clear();
        clear_grip_state();
        a_->transform = Mat4{};
        b_->transform = Mat4::translation({3, 0, 0}) * Mat4::rotation_z(0.52359878f);
        b_->locked = c.lock_turned;
        state_.root_mesh->clear();
        state_.selected_faces.clear();
        if (c.with_face)
            state_.selected_faces = {
                *state_.root_mesh->add_face_from_points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 1e-5f, 1e-5f)};
        state_.node_selection = {a_, b_};
        const Mat4 a_before = a_->transform, b_before = b_->transform;
        click_grip(c.grip);
        ASSERT_EQ(scale_grip_drag().node, nullptr);
        scale_grip_drag().scale = c.factors;
        const bool scaled = finish_grip_scale_drag();
        const bool refused = std::string(c.status).rfind("Scaled", 0) != 0;
        EXPECT_EQ(state_.status_text, c.status);
        EXPECT_EQ(scaled, !refused);
        if (refused) {
            EXPECT_EQ(a_->transform, a_before);
            EXPECT_EQ(b_->transform, b_before);
            EXPECT_EQ(state_.history.size(), 0u);
            continue;
        }
        // One undo group that gives both back.
        EXPECT_EQ(state_.history.size(), 1u);
        Mat4 wa;
        ASSERT_TRUE(state_.document.node_world_transform(a_, wa));
        EXPECT_NEAR(wa.transform_vector({1, 0, 0}).x, c.factors.x, 1e-5f);
        if (c.with_face) {
            const Mesh& m = *state_.root_mesh;
            EXPECT_NEAR(m.vertices()[m.face_vertices(state_.selected_faces[0])[2]].position().x,
                        last_grip_scale().anchor.x + (1 - last_grip_scale().anchor.x) * 1.5f,
                        1e-5f);
        }
        state_.history.undo();
        EXPECT_EQ(a_->transform, a_before);
        EXPECT_EQ(b_->transform, b_before);
    }
}

TEST_F(GripDrag, ReleasingCtrlAfterAShortcutKeepsWhatTheShortcutSaid) {
    select_box_faces();
    const auto p = grip_pixel(7);
    move(p[0], p[1]);
    const std::string hovered = state_.status_text;
    // Ctrl held, another key pressed with it (a shortcut), and the shortcut's own words,
    // as a save that finishes before the release says them.
    key(VK_CONTROL);
    EXPECT_NE(state_.status_text, hovered);  // Ctrl shows the scale about the centre
    key(VK_SHIFT);
    key(VK_SHIFT, false);
    state_.status_text = "Saved house.zelk";
    key(VK_CONTROL, false);
    EXPECT_EQ(state_.status_text, "Saved house.zelk");
    EXPECT_EQ(scale_grip_drag().about_centre, 0);
    // A plain tap of Ctrl still names the grip with its new centre.
    key(VK_CONTROL);
    key(VK_CONTROL, false);
    EXPECT_NE(state_.status_text.find("about Center"), std::string::npos) << state_.status_text;
}

TEST_F(GripDrag, ALockedGroupAloneIsRefusedByName) {
    SceneNode* g = state_.document.create_group(state_.document.root(), "Box");
    test::add_box(g->mesh, {0, 0, 0}, {2, 1, 1});
    g->locked = true;
    state_.node_selection = {g};
    command(kScaleTool);
    click_grip(21);
    scale_grip_drag().scale = {2, 1, 1};
    EXPECT_FALSE(finish_grip_scale_drag());
    EXPECT_EQ(state_.status_text, "Scale: \xe2\x80\x9c" "Box\xe2\x80\x9d is locked.");
    EXPECT_EQ(g->transform, Mat4{});
    g->locked = false;
    click_grip(21);
    scale_grip_drag().scale = {2, 1, 1};
    EXPECT_TRUE(finish_grip_scale_drag());
    EXPECT_EQ(state_.status_text, "Scaled by 2, 1, 1 along its own axes.");
    EXPECT_EQ(g->transform, Mat4::scale({2, 1, 1}));
}

}  // namespace
}  // namespace zelkor
