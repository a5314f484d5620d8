// The keys around the measurement box that are not characters: the axis lock, the soften
// angle's Shift+digits, the Scale and Dimensions tools' modifier keys, and the quick-rotate
// prompt's arrows, Tab and Ctrl tap, with the menu commands that open prompts of their own.
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "app/actions/interactive_ops.h"
#include "app/actions/tool_switching.h"
#include "app/input/tool_prompts.h"
#include "app/app_state.h"
#include "app/input/typing_axis_utilities.h"
#include "app/actions/wex_commands.h"
#include "app/toolsets/scale_grips.h"
#include "app/services/shell_state.h"
#include "app/input/typed_value.h"
#include "app/input/typed_value_internal.h"
#include "app/input/window_input.h"
#include "app/selection/screen_picking.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "core/view/camera.h"
#include "tools/inference.h"
#include "tools/measure_tool.h"
#include "tools/rotate_tool.h"

namespace zelkor {

namespace {

bool tool_uses_lock(ToolKind k) { return tool_uses_inference_lock(k); }

// What a lock's status adds for a tool that does not follow it (empty when the tool does).
const char* lock_ignored_note(ToolKind k) {
    if (tool_uses_lock(k)) return "";
    return k == kToolRectangle ? " \xe2\x80\x94 Rectangle draws corner to corner and ignores it"
                               : " \xe2\x80\x94 waiting for a tool that draws a point";
}

}  // namespace

// Axis 1, 2 or 3 locks to X, Y or Z, and 0 releases the lock. The inference state is written first
// and the status text last, because the tool status updates run against the new lock.
void set_axis_lock(int axis) {
    AppState& s = app();
    s.inference.lock_label.clear();
    // With this flag down, end_shift_lock returns at once, so letting Shift go does not drop an
    // axis chosen here.
    shell().shift_lock_held = false;
    if (axis >= 1 && axis <= 3) {
        // Axis 2 gives (0, 1, 0). The vector already has unit length, so it is stored without the
        // normalize that set_inference_lock needs.
        s.inference.locked_dir = Vec3{axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f, axis == 3 ? 1.0f : 0.0f};
        save_remembered_direction(s.inference.locked_dir);
    } else {
        if (axis == 0) s.inference.locked_dir.reset();
        restore_remembered_direction();
    }
    const ToolKind k = s.active_tool_kind;
    if (k == kToolMove) {
        update_move_typing_status();
    } else if (k == kToolLine) {
        refresh_tool_prompt(tool_hint_state());
    } else if (k == kToolRotate && s.active_tool) {
        auto& rt = static_cast<RotateTool&>(*s.active_tool);
        // The tool's axis is written only while locking. A release keeps the last axis and just
        // lowers axis_locked.
        if (axis >= 1 && axis <= 3) rt.axis = *s.inference.locked_dir;
        rt.axis_locked = axis >= 1 && axis <= 3;
        update_rotate_typing_status();
    } else if (k == kToolMirror && s.active_tool) {
        s.status_text = s.active_tool->prompt();
    } else {
        std::string text = "Axis lock: " + axis_lock_name(axis);
        if (axis >= 1 && axis <= 3) text += lock_ignored_note(k);
        s.status_text = text;
    }
}

// No direction and a direction of almost no length both mean release. The limit is on the squared
// length, so 1e-12 stands for a length of 1e-6, below which normalize has nothing dependable to
// work on. A direction of (0, 0, 2) is stored as (0, 0, 1).
void set_inference_lock(std::optional<Vec3> direction) {
    AppState& s = app();
    s.inference.lock_label.clear();
    const bool set = direction && length_squared(*direction) >= 1e-12f;
    if (set) {
        s.inference.locked_dir = normalize(*direction);
        save_remembered_direction(s.inference.locked_dir);
    } else {
        s.inference.locked_dir.reset();
        restore_remembered_direction();
    }
    const ToolKind k = s.active_tool_kind;
    if (k == kToolMove) {
        update_move_typing_status();
    } else if (k == kToolLine) {
        update_line_typing_status();
    } else if (k == kToolRotate) {
        update_rotate_typing_status();
    } else if (!set) {
        s.status_text = "Inference lock released";
    } else {
        s.status_text = std::string("Inference lock: Locked direction") + lock_ignored_note(k);
    }
}

// Tries the hover marker, then an inference along the picked point, then the line from the anchor.
// The first one with a usable length wins. The caller's vector is written only when the result is
// true.
bool direction_under_cursor(Vec3& out) {
    AppState& s = app();
    switch (s.active_tool_kind) {
        case kToolLine: case kToolRectangle: case kToolMove: case kToolRotate: case kToolOffset:
        case kToolTape: case kToolMeasure: case kToolCircle: case kToolPie: case kToolCenterArc:
        case kToolTwoPointArc: case kToolMirror: case kToolWall: break;
        default: return false;
    }
    const ViewCameraScope scope;
    // The marker names the direction the user sees: it is the one locked.
    if (length_squared(s.hover_snap.direction) > 1e-10f) {
        out = normalize(s.hover_snap.direction);
        return true;
    }
    const Vec3 point = pick_at_screen(s.last_mouse[0], s.last_mouse[1]).point;
    const Camera& camera = active_camera ? *active_camera : s.view_camera;
    // Ten pixels, enlarged by the UI scale, expressed as a world length at the picked point. At a
    // scale of 1.5 this is the size of 15 pixels there.
    const float tolerance = pixel_world_size(camera, point, s.view_height, 10.0f * g_ui_scale);
    const SnapResult snap = infer_along_direction(s.inference, point, tolerance);
    if (length_squared(snap.direction) > 1e-10f) {
        out = normalize(snap.direction);
        return true;
    }
    // Free space: the rubber band from the tool's last point.
    if (s.inference.anchor && length_squared(snap.position - *s.inference.anchor) > 1e-8f) {
        out = normalize(snap.position - *s.inference.anchor);
        return true;
    }
    return false;
}

// The buffer holds at most eight characters. A ninth is dropped and the status is left as it was.
void type_soften_angle_digit(char digit) {
    std::string& t = typed_buffer(TypedBuffer::Soften);
    if (t.size() >= 8) return;
    t.push_back(digit);
    update_soften_typing_status();
}

// --- Scale and Dimensions ----------------------------------------------------------------

namespace {

// Once a scale value is being typed, a modifier change must not rewrite the status line.
void scale_status_unless_typing() {
    if (typed_buffer(TypedBuffer::Scale).empty()) update_scale_typing_status();
}

}  // namespace

// True means that the tool used the key. In Scale it is used even when the modifiers did not
// change.
bool tool_ctrl_down() {
    AppState& s = app();
    if (s.active_tool_kind == kToolScale) {
        // Holding Ctrl gives the opposite of the sticky setting without changing that setting.
        // With sticky off, the drag scales about the centre until scale_ctrl_released settles it.
        if (set_scale_modifiers(!s.typing.scale_sticky_centre, key_down_now(gui::VK_SHIFT)))
            scale_status_unless_typing();
        return true;
    }
    if (s.active_tool_kind == kToolMeasure && s.active_tool) {
        auto& m = static_cast<MeasureTool&>(*s.active_tool);
        // Outside circle mode the key is reported as unused and the diameter setting stays as it
        // is.
        if (!m.circle_mode) return false;
        m.diameter = !m.diameter;
        s.status_text = m.prompt();
        return true;
    }
    return false;
}

bool scale_shift_changed(bool shift_down) {
    AppState& s = app();
    if (s.active_tool_kind != kToolScale) return false;
    // The centre setting comes from the running drag and not from the sticky value. Ctrl may be
    // held at this moment, and the sticky value would cancel its effect.
    if (!set_scale_modifiers(scale_grip_drag().about_centre != 0, shift_down)) return false;
    scale_status_unless_typing();
    return true;
}

// A tap turns the sticky setting over, while a longer hold or a shortcut falls back to it.
void scale_ctrl_released(bool tapped) {
    AppState& s = app();
    // A shortcut pressed with Ctrl (Ctrl+S) may have said what it did, the save perhaps only
    // after it finished; the release keeps that said rather than the grip's name again.
    bool spoke = false;
    if (!tapped) {
        const std::string said = s.status_text;
        // The status is rebuilt as a probe while the modifiers still have their held values. If
        // the result differs from the text on show, something else wrote that text, so it is put
        // back and kept.
        scale_status_unless_typing();
        spoke = s.status_text != said;
        s.status_text = said;
    }
    // The toggle comes before the modifiers are set. With sticky off, the press already switched
    // the drag to centre; the tap makes sticky true and the drag stays that way.
    if (tapped) s.typing.scale_sticky_centre = !s.typing.scale_sticky_centre;
    set_scale_modifiers(s.typing.scale_sticky_centre, key_down_now(gui::VK_SHIFT));
    if (!spoke) scale_status_unless_typing();
}

// --- the quick-rotate prompt ---------------------------------------------------------------

void quick_rotate_step(std::int32_t choice) {
    AppState& s = app();
    TypedPrompt& p = s.typing.prompt;
    // Recorded before the rotation is tried, so Tab repeats this axis even after a failed turn.
    p.axis = choice;
    const bool copy = p.copy;  // a Ctrl tap copies once
    p.copy = false;
    if (do_quick_rotate(choice, p.angle, copy)) {
        // Refreshing the prompt overwrites the status line. The rotation's own message is saved
        // first and then joined in front of the prompt text.
        const std::string done = s.status_text;
        update_modal_prompt_status();
        s.status_text = done + " \xc2\xb7 " + s.status_text;
    }
    s.scene_dirty = true;
}

// Acts only while prompt kind 25 is open, and returns false for keys it does not use. Choices 0, 1
// and 2 are shown as X, Y and Z in the prompt's status.
bool quick_rotate_key(std::uint32_t key) {
    const TypedPrompt& p = app().typing.prompt;
    if (p.kind != 25) return false;
    switch (key) {
        case gui::VK_RIGHT: quick_rotate_step(0); return true;
        case gui::VK_LEFT: quick_rotate_step(1); return true;
        case gui::VK_UP: quick_rotate_step(2); return true;
        case gui::VK_TAB: quick_rotate_step(p.axis); return true;
        default: return false;
    }
}

bool quick_rotate_ctrl_tap() {
    TypedPrompt& p = app().typing.prompt;
    if (p.kind != 25) return false;
    p.copy = !p.copy;
    update_modal_prompt_status();
    return true;
}

void open_size_prompt(std::int32_t axis) {
    AppState& s = app();
    // Out-of-range axes are pulled to the nearest end, so -1 becomes 0 and 5 becomes 2. This is
    // set before opening, because the opening status reads the dimension for its label and
    // default.
    s.typing.prompt.dimension = axis < 0 ? 0 : axis > 2 ? 2 : axis;
    input_state().size_axis = s.typing.prompt.dimension;
    open_typed_prompt(3, s.typing.prompt.argument);
}

void open_push_face_prompt() { open_typed_prompt(24, app().typing.prompt.argument); }

void open_quick_rotate_prompt(bool guided) {
    TypedPrompt& p = app().typing.prompt;
    // These fields are filled before the prompt opens, since open_typed_prompt leaves them alone
    // and builds its status from them. The start is 90 degrees about Z without a copy.
    p.axis = 2;
    p.angle = 90.0f;
    p.copy = false;
    p.guided = guided;
    open_typed_prompt(25, p.argument);
}

// Releases a lock only if Shift took it. A lock made by set_axis_lock has lowered the flag and
// survives. A window of 0 skips the redraw request.
void end_shift_lock(gui::WindowId window) {
    if (!shell().shift_lock_held) return;
    shell().shift_lock_held = false;
    // The lock Shift took goes with it.
    set_inference_lock(std::nullopt);
    if (window != 0) backend().invalidate(window);
}

}  // namespace zelkor
