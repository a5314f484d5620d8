// Kelvo Scale's session and the Didov Ovazov gesture of the main window.
#include "app/toolsets/toolset_sessions.h"

#include <algorithm>
#include <cmath>

#include "app/actions/tool_switching.h"
#include "app/app_state.h"
#include "app/selection/curve_picking.h"
#include "app/toolsets/divodavu_start.h"
#include "app/actions/face_drag_starts.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "app/toolsets/scale_grips.h"
#include "app/selection/screen_picking.h"
#include "app/selection/window_selection.h"
#include "app/services/shell_state.h"
#include "app/dialogs/shell_messages.h"
#include "app/input/typed_value.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "app/input/window_input.h"
#include "generators/didovovazov_session.h"
#include "generators/kelvo_commands.h"
#include "platform/gui/backend.h"

namespace zelkor {

namespace {

// Both records live as long as the program, so references from the accessors stay usable. A cancel
// assigns a fresh value over them, which destroys the box, session and target lists they own; copy
// out whatever is needed afterwards.
KelvoScaleSession g_kelvo;
DidovOvazovGesture g_didov;

void request_session_redraw() {
    AppState& s = app();
    s.scene_dirty = true;
    request_repaint(s);
}

// Asks who holds the capture first, so a capture held by another window is left alone.
void release_capture_if_held() {
    AppState& s = app();
    if (backend().get_capture() == s.main_window) backend().release_capture();
}

// Ctrl as the last mouse message or the key-down set says; Shift from the key-down set.
bool kelvo_ctrl() {
    return input_state().ctrl_at_click || input_state().keys_down[gui::VK_CONTROL];
}
bool kelvo_shift() {
    return input_state().keys_down[gui::VK_SHIFT];
}

// An index other than 0 or 1 reads z, so callers must keep k within 0 to 2 themselves, as
// kelvo_drag does for the shear axes.
float session_axis_of(Vec3 v, int k) {
    return k == 0 ? v.x : k == 1 ? v.y : v.z;
}
void toolset_set_axis(Vec3& v, int k, float value) {
    (k == 0 ? v.x : k == 1 ? v.y : v.z) = value;
}

// A frame whose inverse exists and is finite: a box framed by a node scaled to zero on an
// axis would turn every drag ray into non-finite factors.
bool invertible_frame(const Mat4& frame) {
    for (float v : frame.m)
        if (!std::isfinite(v)) return false;
    // The determinant acts as a volume factor: a uniform scale of 0.001 gives about 1e-9 and
    // passes, while 0.00001 gives about 1e-15 and is refused.
    return std::fabs(frame.det3()) >= 1e-12f;
}

// The box of the session's targets: the nodes' (their frame), else the faces' and curves' in
// the edited mesh (identity frame). False when nothing can be measured.
bool measure_kelvo_box(AppState& s, const std::vector<SceneNode*>& nodes,
                       const std::vector<std::uint32_t>& faces,
                       const std::vector<std::uint64_t>& curves, Aabb& box, Mat4& frame,
                       bool& own_frame) {
    // Nodes win: once there is one, the faces and curves are not looked at.
    if (!nodes.empty()) {
        if (!s.document.scaling_box(nodes, box, frame, own_frame)) return false;
    } else {
        frame = Mat4{};
        own_frame = false;
        if (!active_mesh(s).faces_and_curves_bounds(faces, curves, box)) return false;
    }
    return invertible_frame(frame);
}

std::string select_entities_text(std::int32_t mode) {
    return std::string(kelvo_scale_mode(mode).label) +
           ": Select entities - SHIFT to extend to connected entities";
}

void refresh_kelvo_status() {
    app().status_text = kelvo_status_text();
}

// What a new session ends first: the other sessions, pending tool drags with the mouse
// capture, and an open typed prompt.
void end_gestures_before_a_start() {
    // Ending an open typed prompt can write "Cancelled" into the status, so a start that succeeds
    // must set its own status after this call.
    cancel_kelvo_scale_session();
    end_divodavu_session();
    end_didovovazov_session();
    cancel_tool_drags();
    cancel_typed_prompt();
}

// The selected nodes without null entries, in selection order.
std::vector<SceneNode*> selected_nodes_in_order(const AppState& s) {
    std::vector<SceneNode*> nodes;
    for (SceneNode* n : s.node_selection)
        if (n) nodes.push_back(n);
    return nodes;
}

// The ray's closest point on the line through P along the unit axis U, as the signed
// distance from P; false when the ray runs parallel to the line.
bool line_parameter_nearest_ray(Vec3 p, Vec3 u, Vec3 origin, Vec3 direction, double& out) {
    // Setting the derivatives of the squared distance between the two lines to zero gives this
    // quotient. With P at 0, U along x and a ray from (3, 0, 5) down z: b = 0, c = 1, d = -3, e =
    // 5, so the result is (0 - 1 * -3) / 1 = 3.
    const double b = dot(u, direction), c = dot(direction, direction);
    const Vec3 w = p - origin;
    const double d = dot(u, w), e = dot(direction, w);
    const double denominator = c - b * b;  // |u| = 1
    // The direction need not be a unit vector, since c carries its squared length. The negated
    // comparison also turns away a NaN.
    if (!(denominator >= 1e-8)) return false;
    out = (b * e - c * d) / denominator;
    return std::isfinite(out);
}

}  // namespace

// --- Kelvo Scale ------------------------------------------------------------------------

KelvoScaleSession& kelvo_scale_session() {
    return g_kelvo;
}

void cancel_kelvo_scale_session() {
    if (!g_kelvo.active) return;
    // This has to come before the reset, which clears the captured flag and with it the knowledge
    // that there is something to release.
    if (g_kelvo.captured) release_capture_if_held();
    g_kelvo = KelvoScaleSession{};
    request_session_redraw();
}

// Not a plain query: when the test fails the session is cancelled, so a caller that gets false
// must not touch the box any more. The gesture functions call this before they use the box.
bool kelvo_scale_session_valid() {
    const KelvoScaleSession& k = g_kelvo;
    bool ok = k.active && k.box;
    // One null or removed node ends the session for all of them. Face and curve ids are not
    // checked here.
    if (ok && k.targets_are_nodes)
        for (const SceneNode* n : k.nodes)
            if (!n || !app().document.contains_node(n)) ok = false;
    if (!ok) cancel_kelvo_scale_session();
    return ok;
}

std::string kelvo_status_text() {
    return g_kelvo.box ? g_kelvo.box->prompt() : std::string();
}

void start_kelvo_scale(std::int32_t mode) {
    AppState& s = app();
    end_gestures_before_a_start();
    std::vector<SceneNode*> nodes = selected_nodes_in_order(s);
    std::vector<std::uint32_t> faces;
    std::vector<std::uint64_t> curves;
    // Faces and curves are collected only without selected nodes, so a session has one kind of
    // target and targets_are_nodes can choose the command later.
    if (nodes.empty()) {
        faces = target_faces();
        curves = selected_curves(s);
    }
    Aabb box;
    Mat4 frame;
    bool own_frame = false;
    // Tested first so that an empty selection is never measured.
    const bool nothing = nodes.empty() && faces.empty() && curves.empty();
    if (nothing || !measure_kelvo_box(s, nodes, faces, curves, box, frame, own_frame)) {
        activate_tool(kToolSelect);
        // Written after the tool switch, so this text stands whatever the switch puts into the
        // status.
        s.status_text = select_entities_text(mode);
        return;
    }
    // The lock is asked about for nodes only. The record is still in its reset state here, so a
    // refusal has nothing to take back.
    if (!nodes.empty() &&
        refuse_if_selection_locked(s, std::string(kelvo_scale_mode(mode).label).c_str()))
        return;

    KelvoScaleSession& k = g_kelvo;
    k = KelvoScaleSession{};
    k.active = true;
    k.box = std::make_unique<KelvoGripState>(kelvo_scale_mode(mode).mode, box);
    // Must be read before the next line moves the list away and leaves it without its nodes.
    k.targets_are_nodes = !nodes.empty();
    k.nodes = std::move(nodes);
    k.faces = std::move(faces);
    k.curves = std::move(curves);
    k.frame = frame;
    k.own_frame = own_frame;
    refresh_kelvo_status();
    request_session_redraw();
}

// Projects the grips to pixels through the session's frame and lets pick_grip choose among the
// distances; the centre is then weighed separately, because it is not one of the box grips in the
// array.
std::int32_t kelvo_grip_at_screen(std::int32_t x, std::int32_t y) {
    const KelvoScaleSession& k = g_kelvo;
    if (!k.active || !k.box) return -1;
    const ViewFrame view;
    const Aabb& b = k.box->box;
    const auto distance_to = [&](Vec3 box_point) {
        int cx = 0, cy = 0;
        // A negative distance marks a point that has no place on the screen; the centre test below
        // checks for it explicitly.
        if (!view.project(k.frame.transform_point(box_point), cx, cy)) return -1.0f;
        const float dx = static_cast<float>(cx - x), dy = static_cast<float>(cy - y);
        return std::sqrt(dx * dx + dy * dy);
    };
    float dist[kBoxGripCount];
    for (std::int32_t i = 0; i < kBoxGripCount; ++i)
        dist[i] = distance_to(scale_grip_position(b.min, b.max, i));
    // Both pixel limits follow the interface scale: at 1.5 the radius is 18 pixels and the second
    // limit 6.
    const float radius = 12.0f * g_ui_scale;
    const std::int32_t chosen = pick_grip(dist, kBoxGripCount, radius, 4.0f * g_ui_scale);
    const float centre = distance_to((b.min + b.max) * 0.5f);
    // The centre needs to be strictly nearer than the chosen grip, so a tie goes to the box grip.
    // Testing for a negative choice first keeps it from being used as an index.
    if (centre >= 0.0f && centre <= radius && (chosen < 0 || centre < dist[chosen]))
        return kKelvoCentreGrip;
    return chosen;
}

bool kelvo_press(std::int32_t x, std::int32_t y) {
    if (!kelvo_scale_session_valid()) return false;
    KelvoScaleSession& k = g_kelvo;
    // The caller captures the mouse when this flag comes back true, so it is cleared first: a
    // click that ends a drag or misses the grips must not ask for a capture.
    k.captured = false;
    if (k.box->phase == kKelvoDragging) {  // the second click of a click-move-click drag
        kelvo_finish_drag();
        return true;
    }
    const std::int32_t grip = kelvo_grip_at_screen(x, y);
    // A click beside the grips is still consumed and leaves the session open.
    if (grip < 0) return true;
    // A grip the box does not accept ends the whole session and returns to the Select tool.
    if (!k.box->pick(grip, -1)) {
        cancel_kelvo_scale_session();
        activate_tool(kToolSelect);
        return true;
    }
    k.typed_text.clear();
    k.live_angle = 0.0;
    // Cleared so that a press without a usable move has nothing to commit when the drag ends.
    k.has_live_factors = false;
    k.live_factors = {1.0f, 1.0f, 1.0f};
    k.live_command = false;  // a new drag makes the last commit permanent
    k.captured = true;
    k.press_x = x;
    k.press_y = y;
    refresh_kelvo_status();
    return true;
}

// Turns the cursor position into scale factors or a shear angle. The ray is taken into box space,
// where the box is aligned with the axes, and compared with the grip and a pivot; the result goes
// to the box as a preview and is kept for kelvo_finish_drag.
void kelvo_drag(std::int32_t x, std::int32_t y) {
    if (!kelvo_scale_session_valid()) return;
    KelvoScaleSession& k = g_kelvo;
    KelvoGripState& box = *k.box;
    if (box.phase != kKelvoDragging) return;
    const Ray ray = screen_ray(x, y);
    // The inverse exists because a frame enters the session only after measure_kelvo_box has
    // accepted it.
    const Mat4 to_box = k.frame.inverse();
    const Vec3 origin = to_box.transform_point(ray.origin);
    const Vec3 direction = to_box.transform_vector(ray.direction);
    // Measuring from the box as it was when the drag began makes each move independent of the one
    // before, so factors do not pile up.
    const Aabb& start = box.start_box;
    const KelvoGripPick& pick = box.grip_pick;
    const Vec3 grip = scale_grip_position(start.min, start.max, pick.grip);
    const Vec3 centre = (start.min + start.max) * 0.5f;
    const bool ctrl = kelvo_ctrl();
    std::array<float, 3> factors{1.0f, 1.0f, 1.0f};
    double angle = 0.0;
    if (box.mode == kKelvoBoxPlanarShearing) {
        const int measured = pick.ref_axis, shear = pick.shear_axis;
        // The indices are checked here because session_axis_of would quietly take a wrong one as
        // z.
        if (measured < 0 || measured > 2 || shear < 0 || shear > 2) return;
        Vec3 along;
        toolset_set_axis(along, shear, 1.0f);
        double displacement = 0.0;
        if (!line_parameter_nearest_ray(grip, along, origin, direction, displacement)) return;
        const double side =
            pick.ref_side == 0 ? session_axis_of(start.min, measured) : session_axis_of(start.max, measured);
        const double opposite =
            pick.ref_side == 0 ? session_axis_of(start.max, measured) : session_axis_of(start.min, measured);
        // The opposite side stays put, or the middle with Ctrl, which halves the lever and so
        // steepens the angle for the same cursor move.
        const double pivot = ctrl ? session_axis_of(centre, measured) : opposite;
        const double lever = std::fabs(side - pivot);
        // A box that is flat along the measured axis has no lever, and no angle can be derived
        // from it.
        if (!(lever > 1e-9)) return;
        constexpr double kLimit = 1.5533430342749535;  // 89 degrees
        // For a box from 0 to 2 with the grip's side at 2, a displacement of 2 and a positive sign
        // give atan2(2, 2) = 45 degrees; with Ctrl the lever is 1 and the angle about 63.4. The
        // limit keeps the tangent finite.
        angle = std::clamp(std::atan2(pick.shear_sign * displacement, lever), -kLimit, kLimit);
    } else {
        const auto& codes = kBoxGripCodes[static_cast<std::size_t>(pick.grip)];
        Vec3 pivot;
        for (int a = 0; a < 3; ++a) {
            float value = session_axis_of(grip, a);
            // A scaled axis pivots on the centre with Ctrl, else on the maximum for code 0 and on
            // the minimum otherwise. Other axes keep the grip's own coordinate, so the pivot does
            // not differ from the grip there.
            if (pick.axes[a])
                value = ctrl            ? session_axis_of(centre, a)
                        : codes[a] == 0 ? session_axis_of(start.max, a)
                                        : session_axis_of(start.min, a);
            toolset_set_axis(pivot, a, value);
        }
        const ScaleFactors f = scale_factors_on_ray(pivot, grip, origin, direction, pick.grip);
        if (!f.ok) return;
        // Shift lets each axis have its own factor; without it the uniform factor is used for all
        // three.
        factors = kelvo_shift() ? std::array<float, 3>{f.x, f.y, f.z}
                                : std::array<float, 3>{f.uniform, f.uniform, f.uniform};
        for (float v : factors)
            if (!std::isfinite(v)) return;
    }
    // Stored only after every early return above, so a ray that gives no usable result leaves the
    // last good values in place for the commit.
    k.live_factors = factors;
    k.live_angle = angle;
    k.has_live_factors = true;
    box.drag_to(factors, angle);
}

// Commits the stored preview when it changes something; a drag without movement or with an
// identity result only releases the grip and leaves the history alone.
void kelvo_finish_drag() {
    if (!kelvo_scale_session_valid()) return;
    KelvoScaleSession& k = g_kelvo;
    KelvoGripState& box = *k.box;
    if (box.phase == kKelvoDragging && k.has_live_factors) {
        const KelvoScaleParams result = box.params(k.live_factors, k.live_angle, kelvo_ctrl());
        if (!result.is_identity()) {
            kelvo_commit(result);
            // The commit does its own status refresh and redraw, and may have ended the session,
            // so nothing may follow it here.
            return;
        }
    }
    if (box.phase == kKelvoDragging || box.phase == kKelvoApplied) box.release();
    k.has_live_factors = false;
    refresh_kelvo_status();
    request_session_redraw();
}

void kelvo_commit(const KelvoScaleParams& result) {
    if (!kelvo_scale_session_valid()) return;
    AppState& s = app();
    KelvoScaleSession& k = g_kelvo;
    if (k.live_command) {
        // Someone else's command came after ours: it is not ours to undo.
        if (s.history.stamp() != k.live_stamp) {
            cancel_kelvo_scale_session();
            return;
        }
        // Taken before the undo, because afterwards the old stamp can no longer be read.
        const std::uint64_t undone_from = s.history.stamp();
        s.history.undo();
        note_history_change(s, undone_from);  // also drops a vanished edit context and nodes
        k.live_command = false;
        // The undo may have removed target nodes, so the session is checked again before a command
        // is built on them.
        if (!kelvo_scale_session_valid()) return;
    }
    // Read after the undo, so the comparison further down tells only whether the new command
    // changed the history.
    const std::uint64_t before = s.history.stamp();
    std::unique_ptr<Command> command;
    if (k.targets_are_nodes)
        command =
            std::make_unique<KelvoNodesCommand>(&s.document, k.nodes, result, k.frame, k.own_frame);
    else
        command = std::make_unique<KelvoMeshCommand>(&active_mesh(s), k.faces, k.curves, result);
    run_command(s, std::move(command));
    if (!kelvo_scale_session_valid()) return;
    Aabb box = k.box->box;
    // After a planar shear the box is kept as it is; for the other modes it is measured again on
    // the changed targets. If that fails, the old box and old frame stay together.
    if (result.mode != kKelvoBoxPlanarShearing) {
        Aabb measured;
        Mat4 frame;
        bool own_frame = false;
        if (measure_kelvo_box(s, k.targets_are_nodes ? k.nodes : std::vector<SceneNode*>{}, k.faces,
                              k.curves, measured, frame, own_frame)) {
            box = measured;
            k.frame = frame;
            k.own_frame = own_frame;
        }
    }
    k.box->applied(box, result);
    // A command that left the stamp unchanged added nothing, so the next commit must not undo
    // anything for it.
    k.live_command = s.history.stamp() != before;
    k.live_stamp = s.history.stamp();
    k.has_live_factors = false;
    k.live_factors = {1.0f, 1.0f, 1.0f};
    k.live_angle = 0.0;
    // The inference index still describes the geometry from before the command.
    rebuild_inference_with_index(s.inference, active_mesh(s));
    request_session_redraw();
    refresh_kelvo_status();
}

void kelvo_apply_typed() {
    if (!kelvo_scale_session_valid()) return;
    KelvoScaleSession& k = g_kelvo;
    // The text is taken out first because the commit may reset the session that holds it. The
    // explicit clear is needed since a moved-from string has no specified content.
    const std::string text = std::move(k.typed_text);
    k.typed_text.clear();
    const KelvoTypedResult typed = k.box->typed_value(text, kelvo_shift(), kelvo_ctrl());
    // Code 0 brings parameters to commit, and code 1 ends the drag just as a release would. Other
    // codes beep and keep the session open for another try.
    if (typed.code == 0) {
        kelvo_commit(typed.params);
    } else if (typed.code == 1) {
        kelvo_finish_drag();
    } else {
        backend().message_beep();
        refresh_kelvo_status();
        request_session_redraw();
    }
}

bool kelvo_escape() {
    if (!kelvo_scale_session_valid()) return false;
    AppState& s = app();
    KelvoScaleSession& k = g_kelvo;
    k.typed_text.clear();
    k.has_live_factors = false;
    if (k.captured) {
        k.captured = false;
        release_capture_if_held();
    }
    // The box decides how far one Esc steps back; the session closes only if this leaves it in the
    // ended phase.
    k.box->escape();
    if (k.box->phase == kKelvoEnded) {
        // Copied before the cancel, which destroys the box the text comes from, and shown after
        // the tool switch.
        const std::string text = kelvo_status_text();
        cancel_kelvo_scale_session();
        activate_tool(kToolSelect);
        s.status_text = text;
    } else {
        refresh_kelvo_status();
    }
    request_session_redraw();
    return true;
}

// --- Didov Ovazov -------------------------------------------------------------------------

DidovOvazovGesture::DidovOvazovGesture() = default;
// Defined here and not in the header because destroying or replacing the owned session needs its
// complete type, which the header only forward-declares.
DidovOvazovGesture::~DidovOvazovGesture() = default;
DidovOvazovGesture::DidovOvazovGesture(DidovOvazovGesture&&) noexcept = default;
DidovOvazovGesture& DidovOvazovGesture::operator=(DidovOvazovGesture&&) noexcept = default;

DidovOvazovGesture& didovovazov_gesture() {
    return g_didov;
}

void end_didovovazov_session() {
    if (!g_didov.active) return;
    g_didov = DidovOvazovGesture{};
    request_session_redraw();
}

// Like the check for the other session, this ends a stale gesture as a side effect, so after false
// the node and session pointers are gone.
bool didovovazov_active() {
    const DidovOvazovGesture& g = g_didov;
    if (g.active && g.node && g.session && app().document.contains_node(g.node)) return true;
    end_didovovazov_session();
    return false;
}

std::string didovovazov_prompt() {
    return g_didov.session ? g_didov.session->prompt() : std::string();
}

void start_didovovazov() {
    AppState& s = app();
    end_gestures_before_a_start();
    const std::vector<SceneNode*> nodes = selected_nodes_in_order(s);
    // Anything selected besides nodes counts here, whatever its kind.
    const std::size_t others = target_faces().size() + selected_curves(s).size() +
                               s.selected_edges.size() + s.selected_vertices.size();
    const int error = didovovazov_selection_error(nodes, others);
    if (error != 0) {
        backend().message_box(s.main_window, didovovazov_start_message(error), "Zelkor",
                              gui::MB_OK | gui::MB_ICONINFORMATION);
        activate_tool(kToolSelect);
        return;
    }
    DidovOvazovGesture& g = g_didov;
    g = DidovOvazovGesture{};
    g.active = true;
    // Taking the first node relies on the selection check above having refused an empty list.
    g.node = nodes.front();
    g.session = std::make_unique<DidovOvazovSession>(&s.document, g.node);
    // The prompt is read from the new session, so the session has to be stored first.
    s.status_text = didovovazov_prompt();
    request_session_redraw();
}

namespace {

// The selectable curve of the edited mesh under the pixel, with the mesh and the edit
// context's world transform.
CurveHit didovovazov_curve_at(AppState& s, std::int32_t x, std::int32_t y) {
    CurveHit hit;
    const std::optional<std::uint64_t> curve = pick_curve_at_screen(x, y, false);
    if (curve && active_mesh(s).curve_selectable(*curve)) {
        hit.curve = *curve;
        hit.found = true;
    }
    return hit;
}

Mat4 edit_context_world(const AppState& s) {
    Mat4 world;
    // World stays the identity outside an edit context; it is reset on failure so that a partly
    // written matrix is not used.
    if (s.open_node && !s.document.node_world_transform(s.open_node, world)) world = Mat4{};
    return world;
}

}  // namespace

void didovovazov_hover(std::int32_t x, std::int32_t y) {
    if (!didovovazov_active()) return;
    AppState& s = app();
    DidovOvazovGesture& g = g_didov;
    const CurveHit hit = didovovazov_curve_at(s, x, y);
    const HoverCurves answer = g.session->hover_curves(active_mesh(s), edit_context_world(s), hit);
    // An answer that is not valid leaves the current highlight as it is.
    if (!answer.valid) return;
    // The first valid hover clears the user's selection, once per gesture. From then on the
    // selected curves serve as the hover highlight and are replaced below.
    if (!g.hover_took_selection) {
        clear_selection();
        g.hover_took_selection = true;
    }
    // Mouse moves are frequent, so a redraw is requested only when the highlighted set differs.
    if (answer.curves != s.selected_curve_ids) {
        s.selected_curve_ids = answer.curves;
        request_session_redraw();
    }
}

void didovovazov_click(std::int32_t x, std::int32_t y) {
    if (!didovovazov_active()) return;
    AppState& s = app();
    DidovOvazovGesture& g = g_didov;
    const char* message = nullptr;
    const CurveHit hit = didovovazov_curve_at(s, x, y);
    if (hit.found) {
        message = g.session->pick(active_mesh(s), edit_context_world(s), hit.curve).message;
    } else {
        update_camera_from_orbit();
        const ScreenPick pick = pick_at_screen(x, y);
        // Only a face that belongs to no node brings up the message; a click into empty space or
        // on a node passes silently.
        if (pick.face >= 0 && !pick.node) message = g.session->wrong_pick_message();
    }
    // Read after the pick, which may have moved the session to another state.
    s.status_text = didovovazov_prompt();
    request_session_redraw();
    // Shown last, so the new status and the redraw request are already in place while the message
    // is up.
    if (message) show_info_message(message);
}

bool didovovazov_key(std::uint32_t key, bool repeat) {
    if (!didovovazov_active()) return false;
    AppState& s = app();
    DidovOvazovGesture& g = g_didov;
    const std::uint32_t state = g.session->state;
    switch (key) {
        case gui::VK_RETURN: {
            if (state != DidovOvazovSession::ready) return false;
            std::unique_ptr<DidovOvazovCommand> command = g.session->make_command();
            // Without a command the key still counts as consumed and the gesture stays open.
            if (command) {
                run_command(s, std::move(command));
                end_didovovazov_session();
                activate_tool(kToolSelect);
                rebuild_inference_with_index(s.inference, active_mesh(s));
                request_session_redraw();
                s.status_text = "Didov Ovazov";
            }
            return true;
        }
        case gui::VK_UP:
        case gui::VK_HOME:
            if (state != DidovOvazovSession::ready) return false;
            // Auto-repeat is consumed without toggling, or holding the key would flip the choice
            // back and forth.
            if (!repeat && g.session->toggle_curve()) request_session_redraw();
            return true;
        case gui::VK_DOWN:
        case gui::VK_END:
            // Down and End work in any state other than pick_line, while Up and Home need the
            // ready state.
            if (state == DidovOvazovSession::pick_line) return false;
            if (!repeat && g.session->toggle_line()) request_session_redraw();
            return true;
        case gui::VK_ESCAPE:
            return true;
        default:
            return false;
    }
}

}  // namespace zelkor
