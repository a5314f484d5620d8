// The window's routing of mouse, keys and characters to the running sessions (Import
// Image placement, Match Photo, DivoDavu, Didov Ovazov, Kelvo Scale) and to the Interact
// tool, before the chrome and the active tool see them. Each call answers whether the
// session took the event. Points are viewport points unless named client points.
#pragma once
#include <array>
#include <cstdint>

#include "platform/gui/backend.h"

namespace zelkor {

enum class SessionKeyEnd { None, Handled, Consumed, Passed };

// Key down, after the Ctrl tap bookkeeping: the sessions' Enter, Esc and typing keys.
SessionKeyEnd session_key_down(gui::WindowId window, std::uint32_t key, bool ctrl, bool alt, bool repeat);
// A character for Import Image placement or Match Photo.
bool session_char(char32_t ch);
// Backspace in a DivoDavu or Kelvo Scale session.
bool session_backspace();

// Left press: Match Photo first (before the chrome), then the sessions that take a
// viewport press before the tools, then the Interact tool.
bool session_press_first(gui::WindowId window, std::array<std::int32_t, 2> p);
bool session_press_viewport(gui::WindowId window, std::array<std::int32_t, 2> p);
bool interact_press(std::array<std::int32_t, 2> p);
// Mouse move before the chrome; true when the move ends there.
bool session_move(gui::WindowId window, std::array<std::int32_t, 2> p);
// Left release before anything else, and the Match Photo grip drag's end.
bool session_release(gui::WindowId window, std::array<std::int32_t, 2> p);
bool session_release_grip(gui::WindowId window);
bool session_double_click(gui::WindowId window, std::array<std::int32_t, 2> p);

// Every session record back to idle (a fresh window).
void reset_session_state();

}  // namespace zelkor
