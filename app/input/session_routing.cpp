// The sessions' share of the window's input. The order of the checks is the order in
// which the window gives them the event: the image placement first, then Match Photo,
// then DivoDavu, Didov Ovazov and Kelvo Scale.
#include "app/input/session_routing.h"

#include "app/app_state.h"
#include "app/services/shell_state.h"
#include "app/chrome/chrome_layout.h"
#include "app/toolsets/divodavu_start.h"
#include "app/toolsets/image_placement.h"
#include "app/toolsets/joined_push_pull_prompt.h"
#include "app/toolsets/match_photo_session.h"
#include "app/selection/node_names.h"
#include "app/document/run_command.h"
#include "app/toolsets/stairs_placement.h"
#include "app/toolsets/toolset_sessions.h"
#include "app/services/ui_scale.h"
#include "app/input/window_input.h"
#include "core/foundation/units.h"
#include "tools/edit_tools.h"

namespace zelkor {

using namespace gui;

namespace {

// Offers keys, characters and mouse events to the running sessions in a fixed order and reports
// whether one of them took the event. The session records are shared and reached through accessor
// functions, so no state is kept here between events. Key presses get a four-way answer, the other
// event handlers a bool. A Kelvo Scale press can capture the mouse, and the release reads the same
// flag to give the capture back and decide whether the drag ends there.
bool is_letter_or_space(std::uint32_t key) { return (key >= 'A' && key <= 'Z') || key == VK_SPACE; }

// "24" passes, but "24m" and an empty text do not, so a letter counts as a unit mark only directly
// after a digit.
bool ends_in_digit(const std::string& text) { return !text.empty() && text.back() >= '0' && text.back() <= '9'; }

// The key whose character is a unit mark of a typed length (its character follows as WM_CHAR).
bool unit_suffix_key(std::uint32_t key) {
    // Letter key codes equal the upper-case ASCII letters, which is why the key can be tested as a
    // character. VK_OEM_7 is the quote key on a US layout.
    return (key >= 'A' && key <= 'Z' && is_unit_suffix_char(static_cast<char>(key))) || key == VK_OEM_7;
}

}  // namespace

// Handled means that a session acted on the key. Consumed marks a unit key whose character is
// still to come. Passed is for a letter or space while a session holds typed text, and None means
// that no session claimed the key.
SessionKeyEnd session_key_down(WindowId window, std::uint32_t key, bool ctrl, bool alt, bool repeat) {
    ImagePlacement& placing = image_placement();
    if (placing.active) {
        if (key == VK_RETURN) {
            apply_typed_image_width();
            return SessionKeyEnd::Handled;
        }
        if (key == VK_ESCAPE) {
            cancel_image_placement("Import Image cancelled");
            return SessionKeyEnd::Handled;
        }
        // A unit mark after a typed number is part of the width, not a tool's shortcut.
        if (!ctrl && !alt && ends_in_digit(placing.typed_width) && unit_suffix_key(key))
            return SessionKeyEnd::Consumed;
    }
    // Standing before the modifier test below, this takes every key while Match Photo is active,
    // Ctrl and Alt combinations included.
    if (match_photo().active) {
        match_photo_key(key);
        return SessionKeyEnd::Handled;
    }
    // The sessions below get plain keys only, so a shortcut such as Ctrl+Z is answered with None
    // even while one of them runs.
    if (ctrl || alt) return SessionKeyEnd::None;
    if (divodavu_active()) {
        const std::string& typed = divodavu_session().typed_text;
        // Enter has two meanings: with text typed it applies that amount, and with none it commits
        // the session.
        if (key == VK_RETURN) {
            if (!typed.empty())
                divodavu_apply_typed();
            else
                commit_divodavu();
            return SessionKeyEnd::Handled;
        }
        if (key == VK_ESCAPE) {
            divodavu_cancel_amount();
            return SessionKeyEnd::Handled;
        }
        if (!typed.empty() && is_letter_or_space(key)) return SessionKeyEnd::Passed;
        // Every other key goes on to the other handlers.
    }
    // A key that didovovazov_key turns down is still offered to Kelvo Scale.
    if (didovovazov_active() && didovovazov_key(key, repeat)) return SessionKeyEnd::Handled;
    if (kelvo_scale_session_valid()) {
        KelvoScaleSession& k = kelvo_scale_session();
        if (key == VK_RETURN) {
            if (!k.typed_text.empty())
                kelvo_apply_typed();
            else
                kelvo_finish_drag();
            return SessionKeyEnd::Handled;
        }
        if (key == VK_ESCAPE) {
            kelvo_escape();
            return SessionKeyEnd::Handled;
        }
        if (!k.typed_text.empty() && is_letter_or_space(key)) return SessionKeyEnd::Passed;
    }
    (void)window;
    return SessionKeyEnd::None;
}

// The first taker ends the chain: Match Photo sees a character only when the image placement did
// not take it.
bool session_char(char32_t ch) { return image_placement_char(ch) || match_photo_char(ch); }

// A running session takes Backspace even when its text is already empty, so the key does not fall
// through to another handler. The emptiness test is needed because pop_back on an empty string is
// undefined.
bool session_backspace() {
    AppState& s = app();
    if (divodavu_active()) {
        std::string& typed = divodavu_session().typed_text;
        if (!typed.empty()) typed.pop_back();
        s.scene_dirty = true;
        return true;
    }
    if (kelvo_scale_session_valid()) {
        std::string& typed = kelvo_scale_session().typed_text;
        if (!typed.empty()) typed.pop_back();
        s.scene_dirty = true;
        return true;
    }
    return false;
}

bool session_press_first(WindowId, std::array<std::int32_t, 2> p) {
    return match_photo().active && inside_viewport(p) && match_photo_press(p[0], p[1]);
}

// The image placement and the stairs are asked before the viewport test and receive any point; the
// sessions after it see only points inside the viewport.
bool session_press_viewport(WindowId window, std::array<std::int32_t, 2> p) {
    if (image_placement().active) {
        image_placement_click(p[0], p[1]);
        backend().invalidate(window);
        return true;
    }
    if (do_place_stairs(p[0], p[1])) {
        backend().invalidate(window);
        return true;
    }
    if (!inside_viewport(p)) return false;
    if (divodavu_active()) {
        // Capture depends on what divodavu_press answers, but the press is taken either way.
        if (divodavu_press(p[0], p[1])) backend().set_capture(window);
        backend().invalidate(window);
        return true;
    }
    if (didovovazov_active()) {
        didovovazov_click(p[0], p[1]);
        backend().invalidate(window);
        return true;
    }
    if (kelvo_scale_session_valid()) {
        kelvo_press(p[0], p[1]);
        if (kelvo_scale_session().captured) backend().set_capture(window);
        backend().invalidate(window);
        return true;
    }
    return false;
}

// While Interact is the active tool the press is always taken, also when it hits nothing or a
// component that cannot be toggled.
bool interact_press(std::array<std::int32_t, 2> p) {
    AppState& s = app();
    if (s.active_tool_kind != kToolInteract) return false;
    const ScreenPick pick = pick_at_screen(p[0], p[1]);
    SceneNode* node = const_cast<SceneNode*>(pick.node);
    if (!node) {
        s.status_text = "Interact: click a component";
        return true;
    }
    // Read before the toggle, so that note_history_change is given the state from before it.
    const std::uint64_t stamp = s.history.stamp();
    if (toggle_interact(s.document, node, &s.history)) {
        note_history_change(s, stamp);
        s.scene_dirty = true;
        s.status_text = "Interact: " + node_window_name(*node) + (node->open ? " — opened" : " — closed");
    } else {
        s.status_text = "Interact: that one has no click behaviour";
    }
    return true;
}

// DivoDavu ends the move, and so does a Match Photo drag. The other sessions update their hover or
// preview and let the move go on.
bool session_move(WindowId window, std::array<std::int32_t, 2> p) {
    AppState& s = app();
    if (divodavu_active()) {
        divodavu_drag(p[0], p[1]);
        s.last_mouse[0] = p[0];
        s.last_mouse[1] = p[1];
        backend().invalidate(window);
        return true;
    }
    if (didovovazov_active()) {
        didovovazov_hover(p[0], p[1]);
        backend().invalidate(window);
    }
    if (kelvo_scale_session_valid()) {
        KelvoScaleSession& k = kelvo_scale_session();
        k.hovered_grip = kelvo_grip_at_screen(p[0], p[1]);
        // Outside the dragging phase a move changes only the hovered grip.
        if (k.box->phase == kKelvoDragging) kelvo_drag(p[0], p[1]);
        backend().invalidate(window);
    }
    if (image_placement_move(p[0], p[1])) invalidate_viewport(window);
    if (match_photo_drag(p[0], p[1])) {
        invalidate_viewport(window);
        return true;
    }
    // The armed stair follows the cursor while no drag runs.
    if (stairs_placement().active && !s.left_drag && !s.middle_drag && inside_viewport(p)) {
        update_stairs_placement_point(p[0], p[1]);
        invalidate_viewport(window);
    }
    return false;
}

bool session_release(WindowId window, std::array<std::int32_t, 2> p) {
    if (divodavu_session().active) {
        divodavu_release();
        backend().invalidate(window);
        return true;
    }
    KelvoScaleSession& k = kelvo_scale_session();
    // The flag, not the session's validity, says that the mouse is held, so the capture is given
    // back even if the session has ended meanwhile.
    if (k.captured) {
        k.captured = false;
        backend().release_capture();
        // A short click leaves the drag running: the next click finishes it.
        const std::int64_t dx = p[0] - k.press_x, dy = p[1] - k.press_y;
        const std::int64_t reach = ui_scaled(5);
        // Validity is tested before box is dereferenced. The distance is compared squared: with a
        // reach of 5, a move of (3, 4) gives 25 and still counts as a click, while (4, 4) gives 32
        // and finishes the drag.
        if (kelvo_scale_session_valid() && k.box->phase == kKelvoDragging && dx * dx + dy * dy > reach * reach) {
            kelvo_drag(p[0], p[1]);
            kelvo_finish_drag();
        }
        backend().invalidate(window);
        return true;
    }
    return false;
}

bool session_release_grip(WindowId window) {
    if (!match_photo_release()) return false;
    backend().invalidate(window);
    return true;
}

// A double click commits DivoDavu, whereas Didov Ovazov treats it as one more click.
bool session_double_click(WindowId window, std::array<std::int32_t, 2> p) {
    if (!inside_viewport(p)) return false;
    if (divodavu_active()) {
        commit_divodavu();
        backend().invalidate(window);
        return true;
    }
    if (didovovazov_active()) {
        didovovazov_click(p[0], p[1]);
        backend().invalidate(window);
        return true;
    }
    return false;
}

// Default-built records are assigned directly, without going through the sessions' commit or
// cancel functions.
void reset_session_state() {
    image_placement() = ImagePlacement{};
    stairs_placement() = StairsPlacement{};
    match_photo() = MatchPhotoState{};
    kelvo_scale_session() = KelvoScaleSession{};
    didovovazov_gesture() = DidovOvazovGesture{};
    divodavu_session() = DivoDavuSession{};
    reset_jpp_session();
}

bool session_right_up(WindowId window, std::array<std::int32_t, 2> c) {
    if (!divodavu_session().active) return false;
    // The point is converted for this test only; the menu is given the client point unchanged.
    if (!inside_viewport(client_to_viewport(c[0], c[1]))) return false;
    divodavu_context_menu(window, c[0], c[1]);
    backend().invalidate(window);
    return true;
}

}  // namespace zelkor
