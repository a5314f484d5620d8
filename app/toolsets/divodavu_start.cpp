// DivoDavu start, handle, typed values, commit and reset, and the session menu.
#include "app/toolsets/divodavu_start.h"

#include <cmath>

#include "app/app_state.h"
#include "app/services/gui_services.h"
#include "app/selection/inference_refresh.h"
#include "app/actions/face_drag_starts.h"
#include "app/actions/interactive_ops.h"
#include "app/selection/window_selection.h"
#include "app/document/run_command.h"
#include "app/selection/screen_picking.h"
#include "app/services/shell_state.h"
#include "app/toolsets/toolset_sessions.h"
#include "app/input/typed_value.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "generators/divodavu_command.h"

namespace zelkor {

namespace {

// The dirty flag goes up before the repaint is requested, so that the paint finds the scene marked
// for drawing.
void request_redraw() {
    AppState& a = app();
    a.scene_dirty = true;
    request_repaint(a);
}

// The amount the state shows: 0 while no direction is set.
double current_amount(const DivoDavuState& state) {
    // The sign comes from the direction: -1 with a distance of 0.5 gives -0.5. A drag starts from
    // this signed amount.
    return state.direction == 0 ? 0.0 : state.direction * state.bend_distance();
}

}  // namespace

std::unique_ptr<BendFrame> new_divodavu_preview() {
    auto frame = std::make_unique<BendFrame>();
    frame->segments = 24;
    return frame;
}

// One session exists per process. Ending it overwrites the contents and not the object, so a
// reference stays valid, though its node, state and preview may have become null.
DivoDavuSession& divodavu_session() {
    static DivoDavuSession session;
    return session;
}

// An inactive session is still reset, to drop leftovers, but asks for no repaint. In an active one
// capture must be released before the reset clears the dragging flag, and just when the main
// window holds it.
void end_divodavu_session() {
    DivoDavuSession& s = divodavu_session();
    if (!s.active) {
        s = DivoDavuSession{};
        return;
    }
    if (s.dragging && backend().get_capture() == app().main_window) backend().release_capture();
    s = DivoDavuSession{};
    request_redraw();
}

// More than a query: when a part is missing or the node has left the document, it ends the
// session. Call it before using the node or state, and expect both to be gone after false.
bool divodavu_active() {
    const DivoDavuSession& s = divodavu_session();
    if (s.active && s.node && s.state && s.preview && app().document.contains_node(s.node))
        return true;
    // A session whose instance left the document (an undo, a delete) ends here.
    end_divodavu_session();
    return false;
}

void commit_divodavu() {
    if (!divodavu_active()) return;
    DivoDavuSession& s = divodavu_session();
    // With no bend set there is nothing to commit, and the session stays open.
    if (s.state->direction == 0) return;
    AppState& a = app();
    // The two options are copied to the application so that the next session starts with them;
    // this must happen before the session, and its state, is destroyed.
    a.divodavu_segmented = s.state->segmented;
    a.divodavu_soft_smooth = s.state->soft_smooth;
    auto command = std::make_unique<DivoDavuCommand>(&a.document, s.node, s.state->options());
    const Command* ran = run_command(a, std::move(command));
    // The cast gives null both for a null result and for another kind of command, and either is
    // reported as nothing to bend.
    const auto* bend = dynamic_cast<const DivoDavuCommand*>(ran);
    const bool effective = bend != nullptr && bend->effective;
    end_divodavu_session();
    refresh_active_inference(a);
    request_redraw();
    a.status_text = effective ? "Bend" : "DivoDavu: nothing to bend";
}

// Drops the amount, not the session: any drag is released and the typed text cleared, but the
// handle stays usable. True means that a session was there to act on.
bool divodavu_cancel_amount() {
    if (!divodavu_active()) return false;
    DivoDavuSession& s = divodavu_session();
    divodavu_release();
    s.typed_text.clear();
    s.state->reset_bend();
    app().status_text = divodavu_prompt();
    request_redraw();
    return true;
}

std::string divodavu_prompt() {
    const DivoDavuSession& s = divodavu_session();
    return s.state ? divodavu_drag_prompt(s.dragging) : std::string();
}

void start_divodavu(const std::vector<SceneNode*>& nodes, std::size_t others) {
    AppState& a = app();
    // End whatever gesture runs, as a tool switch does.
    end_divodavu_session();
    cancel_kelvo_scale_session();
    cancel_tool_drags();
    cancel_typed_prompt();

    std::vector<SceneNode*> selected;
    // Null entries are dropped before the check, so the node taken below can be used without a
    // test of its own.
    for (SceneNode* n : nodes)
        if (n) selected.push_back(n);
    BendFrame bounds;
    const int code = check_divodavu_selection(a.document, selected, others, bounds);
    if (code != 0) {
        backend().message_box(a.main_window, divodavu_selection_message(code), "Zelkor",
                              gui::MB_OK | gui::MB_ICONINFORMATION);
        return;
    }
    SceneNode* node = selected.front();
    if (node->locked) {
        // The refusal names the node the bend would change, whatever else the list holds.
        const std::vector<SceneNode*> saved = a.node_selection;
        // The refusal helper works from the application's selection, so the selection is narrowed
        // to this node for the call and then put back.
        a.node_selection = {node};
        refuse_if_selection_locked(a, "DivoDavu");
        a.node_selection = saved;
        return;
    }
    const LengthUnit unit =
        a.document.length_unit == kUnitMetres ? kUnitMillimetres : a.document.length_unit;
    auto state = std::make_unique<DivoDavuState>(bounds, unit);
    state->segmented = a.divodavu_segmented;
    state->soft_smooth = a.divodavu_soft_smooth;
    auto preview = new_divodavu_preview();
    // The preview is prepared before the session record is filled, so a failure here leaves no
    // half-open session.
    if (!a.document.prepare_bend_frame(node, static_cast<std::int32_t>(state->segments),
                                       *preview)) {
        show_info_message("Unable to bend because the distance along the x-axis is zero.");
        return;
    }
    DivoDavuSession& s = divodavu_session();
    // Starting from a fresh record clears the drag and typed text of an earlier session. Active,
    // node, state and preview must then all be set, or divodavu_active would close the session
    // again.
    s = DivoDavuSession{};
    s.active = true;
    s.node = node;
    s.state = std::move(state);
    s.preview = std::move(preview);
    a.status_text = divodavu_prompt();
    request_redraw();
}

// Test ok before using the coordinates; it is false when the view cannot project the point.
ScreenPoint project_to_screen(Vec3 world) {
    ScreenPoint p;
    const ViewFrame view;
    p.ok = view.project(world, p.x, p.y);
    return p;
}

// Finds the handle arrow in world and screen terms. Each early return leaves ok false, so callers
// need test just that. It is worked out afresh per call and so follows the current view and node
// transform.
GizmoLayout divodavu_gizmo_layout() {
    GizmoLayout layout;
    const DivoDavuSession& s = divodavu_session();
    if (!s.active || !s.state || !s.node) return layout;
    Mat4 world;
    if (!app().document.node_world_transform(s.node, world)) return layout;
    const BendFrame& frame = s.state->frame;
    const Vec3 origin = world.transform_point(frame.handle);
    const Vec3 axis = world.transform_vector(frame.handle_direction);
    const float length = std::sqrt(dot(axis, axis));
    // Written as a negated comparison so that NaN fails too; the second test catches infinity.
    if (!(length > 1e-9f) || !std::isfinite(length)) return layout;
    const Vec3 unit = axis * (1.0f / length);
    const ScreenPoint at = project_to_screen(origin);
    if (!at.ok) return layout;
    double pixels_per_metre = 0.0;
    // Measures the screen scale with a probe along the axis, trying shorter ones when the 1 m
    // point cannot be projected. A probe 30 pixels long at 0.1 m gives 300 pixels per metre. An
    // axis pointing almost at the viewer moves no probe by more than 2 pixels, and there is then
    // no layout.
    for (const float step : {1.0f, 0.1f, 0.01f}) {
        const ScreenPoint q = project_to_screen(origin + unit * step);
        if (!q.ok) continue;
        const double dx = q.x - at.x, dy = q.y - at.y;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d > 2.0) {
            pixels_per_metre = d / step;
            break;
        }
    }
    if (pixels_per_metre <= 0.0) return layout;
    // The arrow aims at 50 pixels times the interface scale whatever the zoom: at scale 1 and 200
    // pixels per metre the tip lies 0.25 m along the axis.
    const ScreenPoint tip =
        project_to_screen(origin + unit * static_cast<float>(50.0 * g_ui_scale / pixels_per_metre));
    if (!tip.ok) return layout;
    layout.ok = true;
    layout.origin = origin;
    layout.axis = unit;
    layout.axis_length = length;
    layout.origin_x = at.x;
    layout.origin_y = at.y;
    layout.tip_x = tip.x;
    layout.tip_y = tip.y;
    return layout;
}

// Finds the point on the handle axis nearest to the ray under the pointer, and gives its position
// along the axis from the handle. The layout must have ok set.
bool divodavu_axis_parameter(std::int32_t x, std::int32_t y, const GizmoLayout& layout,
                             double& parameter) {
    const Ray ray = screen_ray(x, y);
    const double dl = std::sqrt(static_cast<double>(dot(ray.direction, ray.direction)));
    if (!(dl > 1e-9)) return false;
    const double dx = ray.direction.x / dl, dy = ray.direction.y / dl, dz = ray.direction.z / dl;
    const Vec3 a = layout.axis;
    const double t = a.x * dx + a.y * dy + a.z * dz;
    // With unit vectors, 1 - t * t is the squared sine of the angle between ray and axis. Below
    // 1e-4, about 0.6 degrees, the nearest point is too ill-defined to use, and the division would
    // blow up.
    if (1.0 - t * t < 1e-4) return false;
    const Vec3 w = ray.origin - layout.origin;
    const double aw = dot(a, w), dw = dx * w.x + dy * w.y + dz * w.z;
    const double along = (aw - dw * t) / (1.0 - t * t);
    // Dividing by the world length of the handle direction gives the distance in the node's own
    // units: 0.3 along an axis of length 2 becomes 0.15.
    parameter = along / layout.axis_length;
    return std::isfinite(parameter);
}

bool divodavu_press(std::int32_t x, std::int32_t y) {
    if (!divodavu_active()) return false;
    const GizmoLayout layout = divodavu_gizmo_layout();
    if (!layout.ok) return false;
    const double sx = layout.tip_x - layout.origin_x, sy = layout.tip_y - layout.origin_y;
    const double len2 = sx * sx + sy * sy;
    double u = len2 > 0.0 ? ((x - layout.origin_x) * sx + (y - layout.origin_y) * sy) / len2 : 0.0;
    // Clamping keeps the nearest point on the drawn arrow: u = 1.3 becomes 1, and the distance is
    // then measured from the tip.
    u = u < 0.0 ? 0.0 : u > 1.0 ? 1.0 : u;
    const double cx = layout.origin_x + u * sx - x, cy = layout.origin_y + u * sy - y;
    double parameter = 0.0;
    if (std::sqrt(cx * cx + cy * cy) > 10.0 * g_ui_scale ||
        !divodavu_axis_parameter(x, y, layout, parameter))
        return false;
    DivoDavuSession& s = divodavu_session();
    // Parameter and amount at the press are stored together, so grabbing the arrow away from its
    // origin does not make the bend jump. Taking the mouse capture is left to the caller.
    s.drag_start_param = parameter;
    s.dragging = true;
    s.drag_start_amount = current_amount(*s.state);
    s.typed_text.clear();
    app().status_text = divodavu_prompt();
    return true;
}

void divodavu_drag(std::int32_t x, std::int32_t y) {
    if (!divodavu_active()) return;
    DivoDavuSession& s = divodavu_session();
    if (!s.dragging) return;
    const GizmoLayout layout = divodavu_gizmo_layout();
    double parameter = 0.0;
    if (!layout.ok || !divodavu_axis_parameter(x, y, layout, parameter)) return;
    // Computed from the press and not from the last move, so errors do not add up. Pressed at 0.2
    // with amount 0.5, a pointer at 0.35 gives 0.65. Where the pointer gives no parameter, the
    // last amount stands.
    s.state->set_bend_distance(parameter - s.drag_start_param + s.drag_start_amount);
    app().status_text = divodavu_prompt();
}

void divodavu_release() {
    DivoDavuSession& s = divodavu_session();
    if (!s.dragging) return;
    // Cleared before capture is released, so a call that comes back here during the release
    // returns at once.
    s.dragging = false;
    if (backend().get_capture() == app().main_window) backend().release_capture();
    app().status_text = divodavu_prompt();
}

void divodavu_apply_typed() {
    if (!divodavu_active()) return;
    AppState& a = app();
    DivoDavuSession& s = divodavu_session();
    const std::string text = std::move(s.typed_text);
    // A moved-from string has unspecified contents, so it is cleared explicitly.
    s.typed_text.clear();
    const TypedValueResult answer = s.state->apply_typed(text);
    if (answer.code == 2) {
        backend().message_beep();
    } else if (answer.code == 3) {
        // Code 2 beeps, 3 shows the message and 4 rebuilds the preview; other codes just refresh
        // the prompt and the view.
        show_info_message(answer.message);
    } else if (answer.code == 4 && divodavu_active()) {
        // The new preview is built aside and swapped in on success, so a failed preparation keeps
        // the old one.
        auto preview = new_divodavu_preview();
        if (a.document.prepare_bend_frame(s.node, static_cast<std::int32_t>(s.state->segments),
                                          *preview))
            s.preview = std::move(preview);
    }
    a.status_text = divodavu_prompt();
    request_redraw();
}

// The numbers 1 to 4 are the ones the context menu switches on. With segments off, the soften row
// is shown checked and greyed even if the stored option is off; the option itself is not changed.
std::vector<DivoDavuMenuEntry> divodavu_menu_entries(const DivoDavuSession& session) {
    const bool bent = session.state && session.state->direction != 0;
    const bool segmented = session.state && session.state->segmented;
    const bool soft = session.state && session.state->soft_smooth;
    return {
        {1, "Commit", false, !bent},
        {2, "Cancel", false, !bent},
        {0, "", false, false},
        {3, "Segmented", segmented, false},
        {4, "Soften/Smooth Segments", !segmented || soft, !segmented},
    };
}

void divodavu_context_menu(gui::WindowId window, int x, int y) {
    if (!divodavu_active()) return;
    DivoDavuSession& s = divodavu_session();
    std::vector<gui::MenuItem> items;
    for (const DivoDavuMenuEntry& e : divodavu_menu_entries(s))
        items.push_back({e.id, e.label, {}, e.checked, e.greyed});
    const int chosen = backend().track_popup_menu(window, items, {x, y});
    AppState& a = app();
    // The session may have ended while the menu was open, so it is checked again before the choice
    // is used. The reference taken earlier is still good because the session object is static.
    if (!divodavu_active()) return;
    switch (chosen) {
        case 1:
            commit_divodavu();
            break;
        case 2:
            divodavu_cancel_amount();
            break;
        case 3:
            s.state->segmented = !s.state->segmented;
            // The toggle is written to the application as well, so it outlives this session even
            // without a commit.
            a.divodavu_segmented = s.state->segmented;
            break;
        case 4:
            s.state->soft_smooth = !s.state->soft_smooth;
            a.divodavu_soft_smooth = s.state->soft_smooth;
            break;
        default:
            break;
    }
    request_redraw();
    backend().invalidate(window);
}

}  // namespace zelkor
