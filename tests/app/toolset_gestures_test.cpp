// The DivoDavu handle (layout, grab, drag, typed values, reset), the Didov Ovazov gesture
// (start, picks, hover, keys, commit) and the Mirror tool's selection modes (the erase
// question, the refusal, the results selected), driven through the window's session calls.
#include <gtest/gtest.h>

#include <cmath>

#include "app/actions/tamix_mirror.h"
#include "app/actions/tool_switching.h"
#include "app/shell/chrome_services.h"
#include "app/toolsets/divodavu_start.h"
#include "app/selection/screen_picking.h"
#include "app/toolsets/toolset_sessions.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "generators/didovovazov_session.h"
#include "support/box_mesh.h"
#include "tools/mirror_tool.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;
using testing::WindowInput;

class ToolsetGestures : public WindowInput {
  protected:
    ToolsetGestures() {
        state_.main_window = window_;
        activate_tool(kToolSelect);
        Document& d = state_.document;
        beam_ = d.create_group(d.root(), "Beam");
        zelkor::test::add_box(beam_->mesh, {0, 0, 0}, {4, 0.2f, 0.3f});
        state_.orbit_target = {2, 0, 0};
        state_.orbit_distance = 10.0f;
        update_camera_from_orbit();
    }
    ~ToolsetGestures() override {
        end_divodavu_session();
        end_didovovazov_session();
    }
    std::array<int, 2> at(Vec3 p) {
        const ViewFrame view;
        int x = 0, y = 0;
        EXPECT_TRUE(view.project(p, x, y));
        return {x, y};
    }
    std::size_t beeps() {
        std::size_t n = 0;
        for (const std::string& call : backend_.calls()) n += call == "message_beep";
        return n;
    }
    // The Mirror tool with the beam selected, in its mode of mirroring at picked points;
    // null when it is not that.
    MirrorTool* mirror_the_beam_at_points() {
        state_.node_selection = {beam_};
        activate_tool(kToolMirror);
        auto* tool = dynamic_cast<MirrorTool*>(state_.active_tool.get());
        return tool && tool->mode == MirrorTool::MirrorSelection ? tool : nullptr;
    }
    SceneNode* beam_ = nullptr;
};

// --- DivoDavu ----------------------------------------------------------------------------

TEST_F(ToolsetGestures, TheHandleIsFiftyPixelsLongAtAnyZoomUntilItCannotBeMeasured) {
    start_divodavu({beam_}, 0);
    ASSERT_TRUE(divodavu_active());
    for (const float distance : {10.0f, 40.0f}) {
        SCOPED_TRACE(distance);
        state_.orbit_distance = distance;
        update_camera_from_orbit();
        const GizmoLayout layout = divodavu_gizmo_layout();
        ASSERT_TRUE(layout.ok);
        EXPECT_NEAR(layout.axis_length, 1.0f, 1e-6f);
        EXPECT_NEAR(layout.origin.x, 2.0f, 1e-6f);
        const double dx = layout.tip_x - layout.origin_x, dy = layout.tip_y - layout.origin_y;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 50.0 * g_ui_scale, 2.0);
    }
    // So far away that a metre covers no more than two pixels: no handle, no grab.
    state_.orbit_distance = 200.0f;
    state_.view_camera.eye = {2, -5e6f, 0};
    state_.view_camera.target = {2, 0, 0};
    const GizmoLayout far = divodavu_gizmo_layout();
    EXPECT_FALSE(far.ok);
    EXPECT_FALSE(divodavu_press(far.origin_x, far.origin_y));
}

TEST_F(ToolsetGestures, APressWithinTenPixelsOfTheArrowGrabsAndADragSetsTheBend) {
    start_divodavu({beam_}, 0);
    const GizmoLayout layout = divodavu_gizmo_layout();
    ASSERT_TRUE(layout.ok);
    // Behind the origin, away from the tip, so the nearest point of the arrow is its origin.
    const int sx = layout.tip_x - layout.origin_x, sy = layout.tip_y - layout.origin_y;
    std::array<int, 2> back{0, 0};
    int best = 1 << 30;
    for (const std::array<int, 2> d : {std::array<int, 2>{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        if (d[0] * sx + d[1] * sy < best) {
            best = d[0] * sx + d[1] * sy;
            back = d;
        }
    const int reach = static_cast<int>(std::lround(10.0 * g_ui_scale));
    EXPECT_FALSE(divodavu_press(layout.origin_x + back[0] * (reach + 1),
                                layout.origin_y + back[1] * (reach + 1)));
    EXPECT_FALSE(divodavu_session().dragging);
    ASSERT_TRUE(
        divodavu_press(layout.origin_x + back[0] * reach, layout.origin_y + back[1] * reach));
    EXPECT_TRUE(divodavu_session().dragging);
    EXPECT_EQ(state_.status_text, "Drag to adjust the amount of bend.");
    // Dragging out along the arrow bends one way, back past the press the other way.
    divodavu_drag(layout.tip_x, layout.tip_y);
    const DivoDavuState& st = *divodavu_session().state;
    EXPECT_NE(st.direction, 0);
    const std::int32_t outward = st.direction;
    divodavu_drag(layout.origin_x - 3 * sx, layout.origin_y - 3 * sy);
    EXPECT_EQ(st.direction, -outward);
    // Far past a full turn (L / pi): the angle stops at 2 pi.
    divodavu_drag(layout.origin_x + 40 * sx, layout.origin_y + 40 * sy);
    EXPECT_LE(st.angle, 2.0 * 3.141592653589793 + 1e-9);
    divodavu_release();
    EXPECT_FALSE(divodavu_session().dragging);
    EXPECT_EQ(state_.status_text, "Pick a handle to start bending the instance.");
    // Escape zeroes the bend and keeps the handle; Enter then commits nothing.
    EXPECT_TRUE(divodavu_cancel_amount());
    EXPECT_EQ(st.direction, 0);
    EXPECT_TRUE(divodavu_gizmo_layout().ok);
    commit_divodavu();
    EXPECT_TRUE(divodavu_active());
    EXPECT_EQ(state_.history.size(), 0u);
}

TEST_F(ToolsetGestures, ARayAlongTheAxisGivesNoParameter) {
    start_divodavu({beam_}, 0);
    GizmoLayout layout = divodavu_gizmo_layout();
    ASSERT_TRUE(layout.ok);
    double p = 0.0;
    ASSERT_TRUE(divodavu_axis_parameter(layout.tip_x, layout.tip_y, layout, p));
    const Ray ray = screen_ray(300, 300);
    layout.axis = normalize(ray.direction);
    p = 12345.0;
    EXPECT_FALSE(divodavu_axis_parameter(300, 300, layout, p));
    EXPECT_EQ(p, 12345.0);
}

TEST_F(ToolsetGestures, TypedValuesSetSegmentsAnglesOrSayWhatIsWrong) {
    start_divodavu({beam_}, 0);
    DivoDavuSession& s = divodavu_session();
    struct Case {
        const char* text;
        bool beep;
        const char* box;  // the info box's text, or null
        std::uint32_t segments;
    };
    const Case cases[] = {
        {"10deg", true, nullptr, 24},  // no direction yet
        {"1s", false, "Value must be no less than 2", 24},
        {"40s", false, nullptr, 40},
        {"", false, nullptr, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::size_t b = beeps(), boxes = backend_.message_boxes().size();
        s.typed_text = c.text;
        divodavu_apply_typed();
        EXPECT_TRUE(s.typed_text.empty());
        EXPECT_EQ(beeps(), b + (c.beep ? 1 : 0));
        if (c.box) {
            ASSERT_EQ(backend_.message_boxes().size(), boxes + 1);
            EXPECT_EQ(backend_.message_boxes().back(), std::string("Zelkor|") + c.box);
        } else {
            EXPECT_EQ(backend_.message_boxes().size(), boxes);
        }
        EXPECT_EQ(s.state->segments, c.segments);
        EXPECT_EQ(s.preview->segments, static_cast<std::int32_t>(c.segments));
    }
    // With a direction, 10deg sets the angle and Enter commits "Bend".
    s.state->set_bend_distance(0.2);
    s.typed_text = "10deg";
    divodavu_apply_typed();
    EXPECT_NEAR(s.state->angle, 10.0 * 3.141592653589793 / 180.0, 1e-12);
    tap(VK_RETURN);
    EXPECT_FALSE(divodavu_session().active);
    EXPECT_EQ(state_.status_text, "Bend");
    EXPECT_EQ(state_.history.size(), 1u);
}

// --- Didov Ovazov ---------------------------------------------------------------------------

class DidovGesture : public ToolsetGestures {
  protected:
    DidovGesture() {
        Mesh& m = *state_.root_mesh;
        line_ = m.add_curve({{0, -1, 0}, {4, -1, 0}}, false);
        arc_ = m.add_curve({{0, -3, 0}, {2, -4, 0}, {4, -3, 0}}, false);
        std::vector<Vec3> circle;
        for (int i = 0; i < 12; ++i)
            circle.push_back(
                {6 + 0.5f * std::cos(i * 0.5236f), -3 + 0.5f * std::sin(i * 0.5236f), 0});
        circle_ = m.add_curve(circle, true);
        state_.node_selection = {beam_};
    }
    // A pixel on a curve: the middle of its first segment.
    std::array<int, 2> on(std::uint64_t curve) {
        const Curve& c = state_.root_mesh->curves()[curve];
        return at((c.points[0] + c.points[1]) * 0.5f);
    }
    std::uint64_t line_ = 0, arc_ = 0, circle_ = 0;
};

TEST_F(DidovGesture, AWrongSelectionIsRefusedWithTheBoxAndTheSelectTool) {
    const std::vector<std::uint32_t> loose =
        zelkor::test::add_box(*state_.root_mesh, {9, 9, 0}, {10, 10, 1});
    state_.selected_faces = {loose[0]};
    activate_tool(kToolLine);
    start_didovovazov();
    EXPECT_FALSE(didovovazov_gesture().active);
    ASSERT_FALSE(backend_.message_boxes().empty());
    EXPECT_EQ(backend_.message_boxes().back(),
              "Zelkor|Please have a single group or Component to bend selected before activating "
              "the script.");
    EXPECT_EQ(state_.active_tool_kind, kToolSelect);
}

TEST_F(DidovGesture, TwoPicksAndEnterBendTheGroupAlongTheCurve) {
    start_didovovazov();
    ASSERT_TRUE(didovovazov_active());
    EXPECT_EQ(state_.status_text, "Please select a single line that lies on the red axis.");
    // The hover takes the selection once and highlights the line; the group stays the target.
    const auto l = on(line_);
    didovovazov_hover(l[0], l[1]);
    EXPECT_TRUE(state_.node_selection.empty());
    EXPECT_EQ(state_.selected_curve_ids, std::vector<std::uint64_t>{line_});
    EXPECT_EQ(didovovazov_gesture().node, beam_);
    // Keys that do not fit the state are not consumed; Escape is, and changes nothing.
    EXPECT_FALSE(didovovazov_key(VK_RETURN, false));
    EXPECT_FALSE(didovovazov_key(VK_DOWN, false));
    EXPECT_TRUE(didovovazov_key(VK_ESCAPE, false));
    EXPECT_FALSE(didovovazov_key('A', false));
    didovovazov_click(l[0], l[1]);
    EXPECT_EQ(didovovazov_gesture().session->state, DidovOvazovSession::pick_curve);
    EXPECT_EQ(state_.status_text, "Please select an curve to bend the shape to.");
    // The circle: no highlight, and a click says why.
    const auto c = on(circle_);
    didovovazov_hover(c[0], c[1]);
    EXPECT_TRUE(state_.selected_curve_ids.empty());
    didovovazov_click(c[0], c[1]);
    EXPECT_EQ(backend_.message_boxes().back(),
              "Zelkor|You can not select a close loop - like a circle.");
    EXPECT_EQ(didovovazov_gesture().session->state, DidovOvazovSession::pick_curve);
    const auto a = on(arc_);
    didovovazov_click(a[0], a[1]);
    ASSERT_EQ(didovovazov_gesture().session->state, DidovOvazovSession::ready);
    // Down toggles the line once however long it is held.
    const bool reversed =
        didovovazov_gesture().session->line_start.x > didovovazov_gesture().session->line_end.x;
    EXPECT_TRUE(didovovazov_key(VK_DOWN, false));
    EXPECT_TRUE(didovovazov_key(VK_DOWN, true));
    EXPECT_TRUE(didovovazov_key(VK_DOWN, true));
    EXPECT_NE(
        didovovazov_gesture().session->line_start.x > didovovazov_gesture().session->line_end.x,
        reversed);
    EXPECT_TRUE(didovovazov_key(VK_DOWN, false));  // back
    EXPECT_TRUE(didovovazov_key(VK_UP, true));
    const std::size_t nodes = state_.document.root()->children.size();
    EXPECT_TRUE(didovovazov_key(VK_RETURN, false));
    EXPECT_FALSE(didovovazov_gesture().active);
    EXPECT_EQ(state_.status_text, "Didov Ovazov");
    EXPECT_EQ(state_.active_tool_kind, kToolSelect);
    ASSERT_EQ(state_.history.size(), 1u);
    EXPECT_EQ(state_.history.command_at(0)->label(), "Didov Ovazov");
    EXPECT_GT(state_.document.root()->children.size(), nodes);
}

TEST_F(DidovGesture, AClickOnAFaceGivesTheStatesHintAndAGoneNodeEndsTheGesture) {
    zelkor::test::add_box(*state_.root_mesh, {-1, -1, -3}, {5, 1, -2});
    start_didovovazov();
    ASSERT_TRUE(didovovazov_active());
    const auto f = at({2, 0, -2});
    const ScreenPick pick = pick_at_screen(f[0], f[1]);
    if (pick.face >= 0 && !pick.node) {
        didovovazov_click(f[0], f[1]);
        EXPECT_EQ(backend_.message_boxes().back(),
                  "Zelkor|Please select a single straight line first.");
    }
    // Another tool ends it; so does its node leaving the document.
    activate_tool(kToolLine);
    EXPECT_FALSE(didovovazov_gesture().active);
    activate_tool(kToolSelect);
    state_.node_selection = {beam_};
    start_didovovazov();
    ASSERT_TRUE(didovovazov_active());
    SceneNodePtr held;
    ASSERT_TRUE(state_.document.root()->detach_child(beam_, held));
    EXPECT_FALSE(didovovazov_key(VK_ESCAPE, false));
    EXPECT_FALSE(didovovazov_gesture().active);
}

// --- the Mirror tool's selection modes -------------------------------------------------------

TEST_F(ToolsetGestures, TheEraseQuestionStandsInTheStatusAndNoKeepsTheSource) {
    backend_.script_message_box(IDNO);
    EXPECT_FALSE(confirm_erase_mirror_source());
    EXPECT_EQ(state_.status_text, "Mirror: Erase Original Selection ?");
    EXPECT_EQ(backend_.message_boxes().back(), "|Mirror: Erase Original Selection ? ");
    backend_.script_message_box(IDYES);
    EXPECT_TRUE(confirm_erase_mirror_source());
}

TEST_F(ToolsetGestures, MirrorWithoutASelectionIsRefusedOnceOnEntry) {
    state_.node_selection.clear();
    activate_tool(kToolMirror);
    EXPECT_EQ(state_.active_tool_kind, kToolSelect);
    // The refusal's status gave way to the Select tool's prompt; the box and the beep stay.
    ASSERT_EQ(backend_.message_boxes().size(), 1u);
    EXPECT_EQ(backend_.message_boxes().back(), "|Select Something Valid BEFORE Using Mirror...");
    EXPECT_EQ(beeps(), 1u);
    // With a group selected the tool stays, and a second activation asks nothing.
    state_.node_selection = {beam_};
    activate_tool(kToolMirror);
    activate_tool(kToolMirror);
    EXPECT_EQ(state_.active_tool_kind, kToolMirror);
    EXPECT_EQ(backend_.message_boxes().size(), 1u);
}

// Esc leaves the picks of a mirror at points: no marker or rubber line stays, nothing is
// mirrored and the tool asks for the first point again.
TEST_F(ToolsetGestures, EscLeavesTheMirrorPicksAndTheirPreview) {
    MirrorTool* tool = mirror_the_beam_at_points();
    ASSERT_NE(tool, nullptr);
    const std::string first = tool->prompt();
    const auto p = at({2.0f, 0.0f, 0.3f});
    move(p[0], p[1]);
    press(p[0], p[1]);
    release(p[0], p[1]);
    ASSERT_EQ(tool->selection_state.picks.size(), 1u);
    EXPECT_FALSE(tool->preview(state_.tool_context, {0, 0, 0}).markers.empty());
    const std::uint64_t stamp = state_.history.stamp();
    tap(VK_ESCAPE);
    EXPECT_TRUE(tool->selection_state.picks.empty());
    EXPECT_TRUE(tool->preview(state_.tool_context, {0, 0, 0}).markers.empty());
    EXPECT_TRUE(tool->preview(state_.tool_context, {0, 0, 0}).segments.empty());
    EXPECT_EQ(state_.active_tool_kind, kToolMirror);
    EXPECT_EQ(state_.history.stamp(), stamp);
    EXPECT_EQ(state_.status_text, first);
}

TEST_F(ToolsetGestures, AMirrorsResultsAreSelectedAndReported) {
    MirrorTool* tool = mirror_the_beam_at_points();
    ASSERT_NE(tool, nullptr);
    // What a mirror at a plane left: a node, a live face, a dead face and one out of range.
    const std::vector<std::uint32_t> faces =
        zelkor::test::add_box(*state_.root_mesh, {9, 9, 0}, {10, 10, 1});
    state_.root_mesh->erase_face(faces[1]);
    SceneNode* gone = state_.document.create_group(state_.document.root(), "Gone");
    SceneNodePtr held;
    ASSERT_TRUE(state_.document.root()->detach_child(gone, held));
    MirrorSelectionState& st = tool->selection_state;
    st.done = true;
    st.last_mode = 2;
    st.result_nodes = {gone, beam_};
    st.result_faces = {faces[1], faces[0], 99999u};
    st.result_curves = {3};
    select_tamix_mirror_result();
    EXPECT_EQ(state_.active_tool_kind, kToolSelect);
    EXPECT_EQ(state_.status_text, "Mirror at Plane");
    EXPECT_EQ(state_.node_selection, std::vector<SceneNode*>{beam_});
    EXPECT_EQ(state_.selected_faces, std::vector<std::uint32_t>{faces[0]});
    EXPECT_EQ(state_.primary_face, static_cast<std::int32_t>(faces[0]));
    EXPECT_EQ(state_.selected_curve_ids, std::vector<std::uint64_t>{3});

    // The object mirror keeps the tool, selects the copies and mirrors them next.
    command(3910);
    ASSERT_EQ(state_.active_tool_kind, kToolMirror);
    tool = dynamic_cast<MirrorTool*>(state_.active_tool.get());
    ASSERT_EQ(tool->mode, MirrorTool::ObjectMirror);
    SceneNode* copy = state_.document.create_group(state_.document.root(), "Copy");
    tool->tamix_done = true;
    tool->tamix_results = {copy, gone};
    const std::size_t b = beeps();
    select_tamix_mirror_result();
    EXPECT_EQ(state_.active_tool_kind, kToolMirror);
    EXPECT_EQ(state_.status_text, "Tamix Mirror");
    EXPECT_EQ(state_.node_selection, std::vector<SceneNode*>{copy});
    EXPECT_EQ(tool->selection_state.selection.nodes, std::vector<SceneNode*>{copy});
    EXPECT_TRUE(tool->selection_state.selection.faces.empty());
    EXPECT_FALSE(tool->tamix_done);
    EXPECT_EQ(beeps(), b + 1);
}

}  // namespace
}  // namespace zelkor

namespace zelkor {
namespace {

// Seen from straight above in a parallel view, the arrow leaves the middle of the beam's
// near side and runs down the screen.
TEST_F(ToolsetGestures, InAParallelTopViewTheArrowRunsDownTheScreen) {
    state_.view_camera.eye = {2, 0.1f, 30};
    state_.view_camera.target = {2, 0.1f, 0};
    state_.view_camera.up = {0, 1, 0};
    state_.view_camera.ortho = true;
    state_.view_camera.ortho_height = 8;
    start_divodavu({beam_}, 0);
    const GizmoLayout layout = divodavu_gizmo_layout();
    ASSERT_TRUE(layout.ok);
    const auto near_side = at({2, 0, 0.3f});
    EXPECT_NEAR(layout.origin_x, near_side[0], 1);
    EXPECT_NEAR(layout.origin_y, near_side[1], 1);
    EXPECT_NEAR(layout.tip_x, layout.origin_x, 1);
    EXPECT_NEAR(layout.tip_y - layout.origin_y, 50.0 * g_ui_scale, 2.0);
    EXPECT_TRUE(divodavu_press(layout.origin_x, layout.origin_y + 20));
}

}  // namespace
}  // namespace zelkor
