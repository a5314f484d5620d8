// The presses of the tools that drag: Push/Pull and Offset (a first press starts the drag,
// the second applies it) and the Scale tool's grips (the hover, the press, the drag). UI
// thread only; each is O(1) besides the pick it makes.
#include <cmath>

#include "app/actions/face_drag_starts.h"
#include "app/app_state.h"
#include "app/input/input_internal.h"
#include "app/input/typed_value_internal.h"
#include "app/document/persistence_services.h"
#include "app/input/click_selection.h"
#include "app/toolsets/scale_grip_drag.h"
#include "app/toolsets/scale_grips.h"
#include "app/view/viewport_presentation.h"

namespace zelkor::input_detail {

using namespace gui;

// Push/Pull's press: a second press applies the pending push with the live distance, a first
// one picks the face and captures the mouse for the drag.
void push_pull_press(WindowId window, std::array<std::int32_t, 2> p) {
    AppState& s = app();
    const std::uint64_t stamp = s.history.stamp();
    if (push_pull_drag().active) {
        apply_pending_push_pull(push_pull_drag().distance);
        release();
        note_history_change(stamp);
    } else if (start_push_pull_drag(pack_cursor_point(p[0], p[1]))) {
        capture(window);
    }
    s.left_drag = false;
    update_pushpull_typing_status();
    invalidate_viewport(window);
}

// Offset's press: the same road; a first press that finds no face says so.
void offset_press(WindowId window, std::array<std::int32_t, 2> p) {
    AppState& s = app();
    const std::uint64_t stamp = s.history.stamp();
    if (offset_drag().active) {
        const float d = offset_drag().distance;
        const std::int32_t face = offset_drag().face;
        if (!apply_pending_offset(d) && std::fabs(d) > 1e-4f)
            report_offset_refused(face, d, d);
        else
            update_offset_typing_status();
        release();
        note_history_change(stamp);
    } else if (start_offset_drag(pack_cursor_point(p[0], p[1]))) {
        capture(window);
        update_offset_typing_status();
    } else {
        s.status_text = "Nothing under the cursor to offset. Click a face.";
    }
    s.left_drag = false;
    invalidate_viewport(window);
}

// The Scale tool's hover: the modifiers (about the centre: the kept option inverted while
// Ctrl is held; Shift the uniform toggle) and the grip under the cursor; the status and
// the picture follow when either changed.
void hover_scale_grip(WindowId window, std::array<std::int32_t, 2> p) {
    AppState& s = app();
    ScaleGripDrag& drag = scale_grip_drag();
    drag.cursor_x = p[0];
    drag.cursor_y = p[1];
    const bool flags_changed = set_scale_modifiers(s.typing.scale_sticky_centre != key_held(VK_CONTROL),
                                                   key_held(VK_SHIFT));
    const std::int32_t grip = scale_grip_at_screen(p[0], p[1]);
    if (!flags_changed && grip == drag.hovered_grip) return;
    drag.hovered_grip = grip;
    update_scale_typing_status();
    invalidate_viewport(window);
}

// The Scale tool's every press: a second press commits an active grip drag (click, move,
// click), a press on a grip starts one, and a press away from the grips picks what to scale;
// on empty ground it starts nothing and changes nothing.
void scale_grip_press(WindowId window, std::array<std::int32_t, 2> p) {
    ScaleGripDrag& drag = scale_grip_drag();
    if (drag.active) {
        finish_grip_scale_drag();
    } else if (begin_scale_grip_drag(p[0], p[1], drag.about_centre != 0)) {
        capture(window);
        update_scale_typing_status();
    } else if (!select_under_cursor(p[0], p[1])) {
        return;
    }
    invalidate_viewport(window);
}

// A move of an active grip drag: the modifiers, then the factors the cursor gives.
void drag_scale_grip(WindowId window, std::array<std::int32_t, 2> p) {
    AppState& s = app();
    ScaleGripDrag& drag = scale_grip_drag();
    drag.cursor_x = p[0];
    drag.cursor_y = p[1];
    set_scale_modifiers(s.typing.scale_sticky_centre != key_held(VK_CONTROL), key_held(VK_SHIFT));
    const ScaleFactors f = scale_factors_at_screen(p[0], p[1]);
    if (f.ok) drag.scale = grip_scale_vector(drag.grip, f, drag.uniform_toggle != 0);
    update_scale_typing_status();
    invalidate_viewport(window);
}

}  // namespace zelkor::input_detail
