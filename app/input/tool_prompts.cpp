/*
 * Turns the active tool and a held inference lock into the text of the status line. A tool switch
 * closes whatever was being typed and then asks for the new tool's first prompt; later refreshes
 * take a second path, which also records the hint state. Both paths choose between a typing status
 * and the tool's general prompt. The refresh then extends the status text just written, so the
 * lock note has to come after the prompt.
 */
#include "app/input/tool_prompts.h"

#include <string>

#include "app/actions/door_window_placement.h"
#include "app/actions/material_actions.h"
#include "app/actions/tool_switching.h"
#include "app/app_state.h"
#include "app/input/typed_value.h"
#include "app/services/gui_services.h"
#include "app/toolsets/divodavu_start.h"
#include "app/toolsets/toolset_sessions.h"

namespace zelkor {

void end_typing_and_sessions() {
    cancel_typed_prompt();
    end_divodavu_session();
    cancel_kelvo_scale_session();
    end_didovovazov_session();
}

// A tool with a case returns once its own status is written; the others break out to the general
// prompt, so a ToolKind without a case still gets a text.
void write_tool_switch_prompt(ToolKind kind) {
    switch (kind) {
        case kToolLine: update_line_typing_status(); return;
        case kToolRectangle: update_rectangle_typing_status(); return;
        case kToolPushPull: update_pushpull_typing_status(); return;
        case kToolMove: update_move_typing_status(); return;
        case kToolRotate: update_rotate_typing_status(); return;
        case kToolOffset: update_offset_typing_status(); return;
        case kToolPaint: show_paint_prompt("Paint: "); return;
        case kToolArray: update_array_typing_status(); return;
        case kToolCircle: update_radius_typing_status(); return;
        case kToolScale: update_scale_typing_status(); return;
        case kToolPie: case kToolCenterArc: case kToolTwoPointArc: case kToolRotatedRectangle:
        case kToolThreePointArc: update_arc_typing_status(); return;
        case kToolOpening: update_opening_typing_status(); return;
        case kToolPlaceComponent: show_place_opening_prompt(); return;
        case kToolTape: update_tape_entry_status(); return;
        case kToolFollowMe: show_follow_me_prompt(); return;
        default: break;
    }
    show_active_tool_prompt();
}

// Fewer tools have a case here than at a switch: Rectangle and Push/Pull, for example, get the
// general prompt on a refresh.
void refresh_tool_prompt(std::int32_t hint_state) {
    AppState& s = app();
    const ToolKind kind = s.active_tool_kind;
    switch (kind) {
        case kToolLine: update_line_typing_status(); break;
        case kToolMove: update_move_typing_status(); break;
        case kToolRotate: update_rotate_typing_status(); break;
        case kToolTape: update_tape_entry_status(); break;
        case kToolArray: update_array_typing_status(); break;
        case kToolScale: update_scale_typing_status(); break;
        case kToolFollowMe: show_follow_me_prompt(); break;
        default: show_active_tool_prompt();
    }
    // Rotate is left out, so its prompt stays without a note even while a direction is locked.
    if (s.inference.locked_dir && kind != kToolRotate) {
        // The prompt must end as a sentence first, because the notes below start a new one.
        std::string text = end_sentence(s.status_text);
        if (tool_uses_inference_lock(kind)) {
            switch (s.inference.locked_axis()) {
                case 1: text += " Locked to the red axis."; break;
                case 2: text += " Locked to the green axis."; break;
                case 3: text += " Locked to the blue axis."; break;
                default: text += " Locked direction."; break;
            }
        } else if (kind == kToolRectangle) {
            text += " The lock is held, but Rectangle draws corner to corner.";
        } else {
            text += " The lock is held for the next tool that draws a point.";
        }
        s.status_text = text;
    }
    set_tool_hint_state(hint_state);
}

}  // namespace zelkor
