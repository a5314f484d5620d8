// The Kelvo Scale session of the main window: its start on the selection and refusals, the
// grip under the cursor, drags through the window's messages, commits, a typed value that
// replaces the last commit, shearing's limits, Escape and targets that leave the document.
#include <gtest/gtest.h>

#include <cmath>

#include "app/actions/tool_switching.h"
#include "app/toolsets/toolset_sessions.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "core/commands/command.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;
using testing::WindowInput;

// A command that changes nothing in the model but stands in the history.
class MarkCommand : public Command {
  public:
    std::string label() const override { return "Mark"; }
    void redo() override {}
    void undo() override {}
    bool is_noop() const override { return false; }
};

class KelvoSession : public WindowInput {
  protected:
    KelvoSession() {
        state_.main_window = window_;
        activate_tool(kToolSelect);
        Document& d = state_.document;
        crate_ = d.create_group(d.root(), "Crate");
        zelkor::test::add_box(crate_->mesh, {0, 0, 0}, {2, 2, 2});
        state_.node_selection = {crate_};
    }
    ~KelvoSession() override { cancel_kelvo_scale_session(); }

    // The world box of the crate's vertices.
    Aabb crate_box() {
        Mat4 world;
        EXPECT_TRUE(state_.document.node_world_transform(crate_, world));
        Aabb b;
        for (const Vertex& v : crate_->mesh.vertices())
            if (v.alive) b.include_point(world.transform_point(v.position()));
        return b;
    }
    // The viewport pixel of a world point.
    std::array<int, 2> at(Vec3 p) {
        const ViewFrame view;
        int x = 0, y = 0;
        EXPECT_TRUE(view.project(p, x, y));
        return {x, y};
    }
    // Press, move and release at viewport points through the session calls, as the window
    // procedure drives them.
    void drag(Vec3 from, Vec3 to) {
        const auto a = at(from), b = at(to);
        ASSERT_TRUE(kelvo_press(a[0], a[1]));
        ASSERT_TRUE(kelvo_scale_session().captured);
        kelvo_drag(b[0], b[1]);
        kelvo_scale_session().captured = false;
        kelvo_finish_drag();
    }
    std::size_t beeps_() {
        std::size_t n = 0;
        for (const std::string& call : backend_.calls()) n += call == "message_beep";
        return n;
    }
    SceneNode* crate_ = nullptr;
};

TEST_F(KelvoSession, TheStartTakesNodesElseFacesAndCurvesAndRefusesWhatCannotBeMeasured) {
    const std::string refusal =
        "Box Tapering: Select entities - SHIFT to extend to connected entities";
    // Nothing selected: the Select tool and the mode's status.
    state_.node_selection.clear();
    activate_tool(kToolLine);
    start_kelvo_scale(1);
    EXPECT_FALSE(kelvo_scale_session().active);
    EXPECT_EQ(state_.active_tool_kind, kToolSelect);
    EXPECT_EQ(state_.status_text, refusal);

    // A node scaled to zero on an axis gives a box whose frame has no inverse: refused too.
    crate_->transform = Mat4::scale({1.0f, 0.0f, 1.0f});
    state_.node_selection = {crate_};
    start_kelvo_scale(1);
    EXPECT_FALSE(kelvo_scale_session().active);
    EXPECT_EQ(state_.status_text, refusal);
    crate_->transform = Mat4::translation({1.0f, 0.0f, 0.0f});

    // A locked first node: the lock refusal and no session.
    crate_->locked = true;
    start_kelvo_scale(0);
    EXPECT_FALSE(kelvo_scale_session().active);
    EXPECT_NE(state_.status_text.find("is locked"), std::string::npos);
    crate_->locked = false;

    // One node: its own box and world transform.
    start_kelvo_scale(0);
    KelvoScaleSession& k = kelvo_scale_session();
    ASSERT_TRUE(k.active);
    EXPECT_TRUE(k.targets_are_nodes);
    EXPECT_TRUE(k.own_frame);
    EXPECT_EQ(k.frame.m[12], 1.0f);
    EXPECT_EQ(k.box->box.max.x, 2.0f);
    EXPECT_EQ(state_.status_text, "Box Scaling: Select a grip and Click");

    // Faces of the edited mesh when no node is selected: a world box, identity frame.
    const std::vector<std::uint32_t> faces =
        zelkor::test::add_box(*state_.root_mesh, {5, 5, 0}, {6, 7, 1});
    state_.node_selection.clear();
    state_.selected_faces = faces;
    start_kelvo_scale(3);
    ASSERT_TRUE(k.active);
    EXPECT_FALSE(k.targets_are_nodes);
    EXPECT_EQ(k.faces, faces);
    EXPECT_EQ(k.box->box.min.y, 5.0f);
    EXPECT_EQ(k.box->box.max.y, 7.0f);
    EXPECT_EQ(state_.status_text, "Box Stretching: Select a grip and Click");
}

TEST_F(KelvoSession, GripsAreFoundWithinTwelvePixelsAndTheCentreOnlyWhenStrictlyNearer) {
    start_kelvo_scale(0);
    ASSERT_TRUE(kelvo_scale_session_valid());
    const auto corner = at({2, 2, 2});
    struct Case {
        int dx, dy;
        std::int32_t grip;
    };
    // Grip 7 is the corner at the box maximum.
    for (const Case& c :
         {Case{0, 0, 7}, Case{8, 0, 7}, Case{0, -12, 7}, Case{13, 0, -1}, Case{0, 40, -1}}) {
        SCOPED_TRACE(c.dx * 100 + c.dy);
        const std::int32_t found = kelvo_grip_at_screen(corner[0] + c.dx, corner[1] + c.dy);
        if (c.grip < 0)
            EXPECT_NE(found, 7);
        else
            EXPECT_EQ(found, c.grip);
    }
    const auto centre = at({1, 1, 1});
    EXPECT_EQ(kelvo_grip_at_screen(centre[0], centre[1]), kKelvoCentreGrip);
    // Far from every grip and from the centre.
    EXPECT_EQ(kelvo_grip_at_screen(-500, -500), -1);
}

TEST_F(KelvoSession, ACornerDragCommitsOnceAndATypedValueReplacesThatCommit) {
    start_kelvo_scale(0);
    drag({2, 2, 2}, {4, 4, 4});
    Aabb b = crate_box();
    EXPECT_NEAR(b.max.x - b.min.x, 4.0f, 0.1f);
    EXPECT_NEAR(b.min.x, 0.0f, 1e-4f);  // about the opposite corner
    EXPECT_EQ(state_.history.size(), 1u);
    EXPECT_EQ(state_.history.command_at(0)->label(), "Box Scaling");
    KelvoScaleSession& k = kelvo_scale_session();
    EXPECT_EQ(k.box->phase, kKelvoApplied);
    EXPECT_TRUE(k.live_command);

    // Typed 3 right after: one entry, three times the box as it was before the drag.
    k.typed_text = "3";
    kelvo_apply_typed();
    b = crate_box();
    EXPECT_NEAR(b.max.x - b.min.x, 6.0f, 1e-4f);
    EXPECT_NEAR(b.max.z - b.min.z, 6.0f, 1e-4f);
    EXPECT_EQ(state_.history.size(), 1u);
    EXPECT_EQ(state_.history.index(), 1u);
    // The box was measured again from the changed crate.
    EXPECT_NEAR(k.box->box.max.x - k.box->box.min.x, 6.0f, 1e-4f);

    // Ctrl+Z restores the crate and ends the session.
    const CommandHandler* undo = find_handler("do_undo");
    ASSERT_NE(undo, nullptr);
    (*undo)(window_, "");
    b = crate_box();
    EXPECT_NEAR(b.max.x - b.min.x, 2.0f, 1e-5f);
    EXPECT_FALSE(kelvo_scale_session().active);
}

TEST_F(KelvoSession, ANewPressMakesTheLastCommitPermanentAndAForeignCommandEndsTheSession) {
    start_kelvo_scale(0);
    drag({2, 2, 2}, {4, 4, 4});
    ASSERT_EQ(state_.history.size(), 1u);
    // A press on a grip, then a typed value: a second entry, the first kept.
    KelvoScaleSession& k = kelvo_scale_session();
    const Aabb grown = crate_box();
    const auto corner = at(grown.max);
    ASSERT_TRUE(kelvo_press(corner[0], corner[1]));
    EXPECT_FALSE(k.live_command);
    k.typed_text = "0.5";
    kelvo_apply_typed();
    EXPECT_EQ(state_.history.size(), 2u);
    Aabb b = crate_box();
    EXPECT_NEAR(b.max.x - b.min.x, 0.5f * (grown.max.x - grown.min.x), 1e-4f);

    // A command made elsewhere after that commit: the next typed value ends the session and
    // undoes nothing.
    state_.history.execute(std::make_unique<MarkCommand>());
    k.typed_text = "2";
    kelvo_apply_typed();
    EXPECT_FALSE(kelvo_scale_session().active);
    EXPECT_EQ(state_.history.size(), 3u);
    EXPECT_EQ(state_.history.command_at(2)->label(), "Mark");
    b = crate_box();
    EXPECT_NEAR(b.max.x - b.min.x, 0.5f * (grown.max.x - grown.min.x), 1e-4f);
}

TEST_F(KelvoSession, AShortClickLeavesTheDragRunningAndTheNextClickFinishesIt) {
    start_kelvo_scale(0);
    ASSERT_TRUE(kelvo_scale_session_valid());
    // Through the window's messages, in window pixels.
    const auto corner = pixel_of({2, 2, 2});
    const auto far = pixel_of({3, 3, 3});
    press(corner[0], corner[1]);
    KelvoScaleSession& k = kelvo_scale_session();
    ASSERT_EQ(k.box->phase, kKelvoDragging);
    EXPECT_TRUE(k.captured);
    release(corner[0] + ui_scaled(5), corner[1]);  // within 5 pixels: no commit
    EXPECT_EQ(k.box->phase, kKelvoDragging);
    EXPECT_FALSE(k.captured);
    EXPECT_EQ(state_.history.size(), 0u);
    move(far[0], far[1]);
    EXPECT_TRUE(k.has_live_factors);
    press(far[0], far[1]);  // the second click commits once
    release(far[0], far[1]);
    EXPECT_EQ(state_.history.size(), 1u);
    EXPECT_EQ(k.box->phase, kKelvoApplied);
    const Aabb b = crate_box();
    EXPECT_NEAR(b.max.x - b.min.x, 3.0f, 0.1f);
}

TEST_F(KelvoSession, ModifiersChooseTheCentreAndPerAxisFactors) {
    // A face grip (grip 21: the x maximum face) dragged outward by 1 m.
    struct Case {
        bool ctrl, shift;
        float min_x, max_x;
    };
    for (const Case& c : {Case{false, false, 0.0f, 3.0f}, Case{true, false, -1.0f, 3.0f}}) {
        SCOPED_TRACE(c.ctrl);
        crate_->mesh = Mesh{};
        zelkor::test::add_box(crate_->mesh, {0, 0, 0}, {2, 2, 2});
        state_.history.clear();
        start_kelvo_scale(0);
        input_state().keys_down[VK_CONTROL] = c.ctrl;
        input_state().keys_down[VK_SHIFT] = c.shift;
        // The face grip: the x maximum at the middle of y and z.
        const std::int32_t grip = scale_grip_nearest_point({0, 0, 0}, {2, 2, 2}, {2, 1, 1});
        ASSERT_TRUE(kelvo_scale_session().box->pick(grip, -1));
        kelvo_scale_session().box->phase = kKelvoChooseGrip;
        drag({2, 1, 1}, {3, 1, 1});
        input_state().keys_down[VK_CONTROL] = false;
        input_state().keys_down[VK_SHIFT] = false;
        const Aabb b = crate_box();
        EXPECT_NEAR(b.min.x, c.min_x, 0.05f);
        EXPECT_NEAR(b.max.x, c.max_x, 0.05f);
        EXPECT_NEAR(b.max.y - b.min.y, 2.0f, 1e-4f);  // a face grip scales its own axis only
        cancel_kelvo_scale_session();
    }
}

TEST_F(KelvoSession, ShearingStopsAt89DegreesAndATyped90Beeps) {
    start_kelvo_scale(2);
    KelvoScaleSession& k = kelvo_scale_session();
    ASSERT_TRUE(k.active);
    // An edge grip of the top: the x maximum, the z maximum, the middle of y.
    const std::int32_t grip = scale_grip_nearest_point({0, 0, 0}, {2, 2, 2}, {2, 1, 2});
    const auto a = at({2, 1, 2});
    ASSERT_EQ(kelvo_grip_at_screen(a[0], a[1]), grip);
    ASSERT_TRUE(kelvo_press(a[0], a[1]));
    ASSERT_EQ(k.box->phase, kKelvoDragging);
    // Toward the vanishing point of the grip's shear axis, on whichever side lies in front of
    // the eye: a displacement far beyond the box.
    const ViewFrame view;
    bool dragged = false;
    for (const float sign : {1.0f, -1.0f}) {
        Vec3 far{2, 1, 2};
        const int axis = k.box->grip_pick.shear_axis;
        (axis == 0 ? far.x : axis == 1 ? far.y : far.z) += sign * 1e6f;
        int fx = 0, fy = 0;
        if (dragged || !view.project(far, fx, fy)) continue;
        kelvo_drag(fx, fy);
        dragged = true;
    }
    ASSERT_TRUE(dragged);
    ASSERT_TRUE(k.has_live_factors);
    EXPECT_DOUBLE_EQ(std::fabs(k.live_angle), 1.5533430342749535);
    const std::size_t beeps = beeps_();
    k.typed_text = "90";
    kelvo_apply_typed();
    EXPECT_EQ(beeps_(), beeps + 1);
    EXPECT_TRUE(k.active);
    EXPECT_EQ(state_.history.size(), 0u);
    k.typed_text = "abc";
    kelvo_apply_typed();
    EXPECT_EQ(beeps_(), beeps + 2);
    k.typed_text = "30";
    kelvo_apply_typed();
    EXPECT_EQ(state_.history.size(), 1u);
    EXPECT_EQ(state_.history.command_at(0)->label(), "Box Planar Shearing");
}

TEST_F(KelvoSession, EscapeAbandonsADragThenEndsTheSession) {
    start_kelvo_scale(0);
    const auto corner = at({2, 2, 2});
    ASSERT_TRUE(kelvo_press(corner[0], corner[1]));
    KelvoScaleSession& k = kelvo_scale_session();
    k.typed_text = "4";
    EXPECT_TRUE(kelvo_escape());
    EXPECT_TRUE(k.active);
    EXPECT_EQ(k.box->phase, kKelvoChooseGrip);
    EXPECT_TRUE(k.typed_text.empty());
    activate_tool(kToolSelect);  // no-op for the session's sake: the tool is already Select
    start_kelvo_scale(0);
    EXPECT_TRUE(kelvo_escape());
    EXPECT_FALSE(kelvo_scale_session().active);
    EXPECT_EQ(state_.active_tool_kind, kToolSelect);
    EXPECT_EQ(state_.status_text,
              "Box Scaling: Select entities - SHIFT to extend to connected entities");
    EXPECT_EQ(state_.history.size(), 0u);
    EXPECT_FALSE(kelvo_escape());  // no session: not taken
}

TEST_F(KelvoSession, ATargetThatLeftTheDocumentEndsTheSessionSilently) {
    start_kelvo_scale(0);
    const auto corner = at({2, 2, 2});
    ASSERT_TRUE(kelvo_press(corner[0], corner[1]));
    SceneNodePtr held;
    ASSERT_TRUE(state_.document.root()->detach_child(crate_, held));
    kelvo_drag(corner[0] + 30, corner[1]);
    EXPECT_FALSE(kelvo_scale_session().active);
    EXPECT_EQ(state_.history.size(), 0u);
    EXPECT_FALSE(kelvo_press(corner[0], corner[1]));
    // Empty and odd typed values with no session do nothing.
    kelvo_apply_typed();
    kelvo_finish_drag();
    EXPECT_EQ(state_.history.size(), 0u);
}

}  // namespace
}  // namespace zelkor
