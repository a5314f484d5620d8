// The sessions' share of the window's input. The order of the checks is the order in
// which the window gives them the event: the image placement first, then Match Photo,
// then DivoDavu, Didov Ovazov and Kelvo Scale.
#include "app/session_routing.h"

#include "app/app_state.h"
#include "app/shell.h"
#include "app/chrome_services.h"
#include "app/divodavu_start.h"
#include "app/image_placement.h"
#include "app/joined_push_pull_prompt.h"
#include "app/match_photo_session.h"
#include "app/node_commands.h"
#include "app/run_command.h"
#include "app/stairs_placement.h"
#include "app/toolset_sessions.h"
#include "app/ui_scale.h"
#include "app/window_input.h"
#include "core/foundation/units.h"
#include "tools/edit_tools.h"

namespace zelkor {

using namespace gui;

namespace {

// Virtual-key codes of letters equal their capital ASCII codes, so this range holds whether or not
// Shift is down.
bool is_letter_or_space(std::uint32_t key) { return (key >= 'A' && key <= 'Z') || key == VK_SPACE; }

// The empty test comes first because back() on an empty string is undefined. "12" passes, while
// "12m" does not, so a second unit letter is no longer claimed as part of the number.
bool ends_in_digit(const std::string& text) { return !text.empty() && text.back() >= '0' && text.back() <= '9'; }

// The key whose character is a unit mark of a typed length (its character follows as WM_CHAR).
bool unit_suffix_key(std::uint32_t key) {
    // The range test also keeps the cast to char lossless. VK_OEM_7 is the quote key on a US
    // layout, which gives the foot and inch marks.
    return (key >= 'A' && key <= 'Z' && is_unit_suffix_char(static_cast<char>(key))) || key == VK_OEM_7;
}

}  // namespace

// Sessions are asked in turn and the first that answers ends the search; None means that no
// session claimed the key. A session that is active but has no use for the key lets it fall
// through to the next one, except Match Photo, which keeps whatever reaches it.
SessionKeyEnd session_key_down(WindowId window, std::uint32_t key, bool ctrl, bool alt, bool repeat) {
    AppState& s = app();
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
    if (match_photo().active) {
        match_photo_key(key);
        return SessionKeyEnd::Handled;
    }
    // Image placement and Match Photo are asked above this line, so they also see keys held with
    // Ctrl or Alt; the sessions below never do.
    if (ctrl || alt) return SessionKeyEnd::None;
    if (divodavu_session_valid()) {
        // A reference, so the clear() under Escape empties the session's own text and not a copy.
        std::string& typed = divodavu_typed_text();
        if (key == VK_RETURN) {
            // Enter has two meanings: with "12" typed it applies that value, and with nothing
            // typed it commits the session as it stands.
            if (!typed.empty())
                apply_divodavu_typed_value();
            else
                commit_divodavu();
            s.scene_dirty = true;
            return SessionKeyEnd::Handled;
        }
        if (key == VK_ESCAPE) {
            typed.clear();
            divodavu_release();
            reset_divodavu();
            // Asked for after the reset, so that the status line describes the state the session
            // has returned to.
            s.status_text = divodavu_prompt();
            s.scene_dirty = true;
            return SessionKeyEnd::Handled;
        }
        // Letters and space are held back only once typing has begun. With "12" typed, M returns
        // Passed; with no text, M goes on to the checks below.
        if (!typed.empty() && is_letter_or_space(key)) return SessionKeyEnd::Passed;
    }
    // An active session may still refuse a key, and the key then goes on to Kelvo Scale.
    if (didovovazov_session_active() && didovovazov_key(key, repeat)) return SessionKeyEnd::Handled;
    if (kelvo_scale_session_valid()) {
        KelvoScaleSession& k = kelvo_scale_session();
        if (key == VK_RETURN) {
            if (!k.typed_text.empty())
                apply_kelvo_scale_typed_value();
            else
                commit_kelvo_scale();
            return SessionKeyEnd::Handled;
        }
        if (key == VK_ESCAPE) {
            escape_kelvo_scale();
            return SessionKeyEnd::Handled;
        }
        if (!k.typed_text.empty() && is_letter_or_space(key)) return SessionKeyEnd::Passed;
    }
    (void)window;
    return SessionKeyEnd::None;
}

// The short circuit matters: Match Photo sees a character only when image placement did not take
// it.
bool session_char(char32_t ch) { return image_placement_char(ch) || match_photo_char(ch); }

bool session_backspace() {
    AppState& s = app();
    if (divodavu_session_valid()) {
        std::string& typed = divodavu_typed_text();
        // Backspace is claimed even when there is nothing left to delete, but pop_back() must not
        // run on an empty string.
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

bool session_press_viewport(WindowId window, std::array<std::int32_t, 2> p) {
    if (image_placement().active) {
        image_placement_click(p[0], p[1]);
        backend().invalidate(window);
        return true;
    }
    // Image placement and stairs are tried before the viewport test below, so they also receive
    // presses that lie outside it.
    if (do_place_stairs(p[0], p[1])) {
        backend().invalidate(window);
        return true;
    }
    if (!inside_viewport(p)) return false;
    if (divodavu_session_valid()) {
        // The mouse is captured only when the press took hold of something, yet the press is
        // claimed either way.
        if (divodavu_press(p[0], p[1])) backend().set_capture(window);
        backend().invalidate(window);
        return true;
    }
    if (didovovazov_session_active()) {
        didovovazov_click(p[0], p[1]);
        backend().invalidate(window);
        return true;
    }
    if (kelvo_scale_session_valid()) {
        if (kelvo_scale_press(p[0], p[1])) {
            // session_release looks at this flag to know that it has a capture to give back, so
            // the two are set together.
            kelvo_scale_session().captured = true;
            backend().set_capture(window);
        }
        backend().invalidate(window);
        return true;
    }
    return false;
}

// While the Interact tool is active every press is claimed, including one that hits nothing or a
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
    // Taken before the toggle, so that note_history_change receives the stamp from before the
    // edit.
    const std::uint64_t stamp = s.history.stamp();
    if (toggle_interact(s.document, node, &s.history)) {
        note_history_change(s, stamp);
        s.scene_dirty = true;
        // The open flag is read after the toggle, so the text names the new state.
        s.status_text = "Interact: " + node_window_name(*node) + (node->open ? " — opened" : " — closed");
    } else {
        s.status_text = "Interact: that one has no click behaviour";
    }
    return true;
}

// Didov Ovazov and Kelvo Scale update themselves without claiming the move; only a valid DivoDavu
// session or a Match Photo drag returns true and ends it.
bool session_move(WindowId window, std::array<std::int32_t, 2> p) {
    AppState& s = app();
    if (didovovazov_session_active()) {
        didovovazov_move(p[0], p[1]);
        backend().invalidate(window);
    }
    if (kelvo_scale_session_valid()) {
        KelvoScaleSession& k = kelvo_scale_session();
        k.hovered_grip = kelvo_scale_grip_at(p[0], p[1]);
        if (k.mode == 1) kelvo_scale_drag(p[0], p[1]);
        backend().invalidate(window);
    }
    if (divodavu_session().active && divodavu_session_valid()) {
        double distance = 0.0;
        // The distance is used only when divodavu_drag_distance succeeds; otherwise the bend keeps
        // its last value.
        if (divodavu_session().dragging && divodavu_drag_distance(p[0], p[1], distance)) {
            divodavu_session().state->set_bend_distance(distance);
            s.status_text = divodavu_prompt();
        }
        s.last_mouse[0] = p[0];
        s.last_mouse[1] = p[1];
        backend().invalidate(window);
        return true;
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
    // Tests active alone, not validity as the press does, so a session that became invalid during
    // a drag is still released.
    if (divodavu_session().active) {
        divodavu_release();
        backend().invalidate(window);
        return true;
    }
    KelvoScaleSession& k = kelvo_scale_session();
    if (k.captured) {
        k.captured = false;
        backend().release_capture();
        const std::int64_t dx = p[0] - k.press[0], dy = p[1] - k.press[1];
        const std::int64_t reach = ui_scaled(5);
        // A press that hardly moved counts as a click and leaves the session open. With a reach of
        // 5, a move of (3, 4) gives 25, which is not above 25, so nothing is committed; (4, 4)
        // gives 32 and commits. Comparing squares avoids a root.
        if (kelvo_scale_session_valid() && k.mode == 1 && dx * dx + dy * dy > reach * reach) {
            kelvo_scale_drag(p[0], p[1]);
            commit_kelvo_scale();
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

bool session_double_click(WindowId window, std::array<std::int32_t, 2> p) {
    if (!inside_viewport(p)) return false;
    if (didovovazov_session_active()) {
        // Windows sends a double-click message in place of the second press, so it is passed on as
        // an ordinary click; otherwise quick clicking would lose every second point.
        didovovazov_click(p[0], p[1]);
        backend().invalidate(window);
        return true;
    }
    if (divodavu_session_valid()) {
        commit_divodavu();
        app().scene_dirty = true;
        backend().invalidate(window);
        return true;
    }
    return false;
}

// Assigning a default-constructed value returns every field of a session to its initial state at
// once, so a field added later is covered too.
void reset_session_state() {
    image_placement() = ImagePlacement{};
    stairs_placement() = StairsPlacement{};
    match_photo() = MatchPhotoState{};
    kelvo_scale_session() = KelvoScaleSession{};
    didovovazov_session() = DidovOvazovGesture{};
    divodavu_typed_text().clear();
    reset_jpp_session();
}

bool session_right_up(WindowId window, std::array<std::int32_t, 2> c) {
    if (!divodavu_session().active) return false;
    // The point arrives in client coordinates and is converted only for this test; the menu below
    // is given the client point.
    if (!inside_viewport(client_to_viewport(c[0], c[1]))) return false;
    show_divodavu_menu(window, c[0], c[1]);
    backend().invalidate(window);
    return true;
}

}  // namespace zelkor
