// What the window's input files share: the input state, the modifier reads, the scopes
// that restore Ctrl and repaint on change, and the mouse and key entry points the
// message routing calls. UI thread only.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "app/app_state.h"
#include "app/selection/screen_picking.h"
#include "app/services/shell_state.h"
#include "app/input/window_input.h"
#include "core/view/scene_pick.h"
#include "platform/gui/backend.h"

namespace zelkor::input_detail {

extern WindowInputState g_input;

constexpr float kOrbitStep = 0.004f;
constexpr float kPitchLimit = 1.5533f;

bool key_held(std::uint32_t vk);
bool ctrl_down();
bool shift_from(gui::WPARAM w);

std::array<std::int32_t, 2> lparam_point(gui::LPARAM lp);

std::string format(const char* fmt, std::uint64_t a);

// Restores the Ctrl state of the click being handled on every way out.
struct CtrlAtClickScope {
    bool saved;
    explicit CtrlAtClickScope(gui::WPARAM w) : saved(g_input.ctrl_at_click) {
        g_input.ctrl_at_click = (w & gui::MK_CONTROL) != 0;
    }
    ~CtrlAtClickScope() { g_input.ctrl_at_click = saved; }
};

// Invalidates the whole window when what it shows changed while the scope was open.
struct UiStateWatch {
    gui::WindowId window;
    std::uint64_t before;
    explicit UiStateWatch(gui::WindowId w) : window(w), before(ui_state_fingerprint()) {}
    ~UiStateWatch() {
        if (ui_state_fingerprint() != before) backend().invalidate(window);
    }
};

// The mouse capture of a drag, taken and given back.
void capture(gui::WindowId window);
void release();
// The presses of the dragging tools (tool_presses.cpp) and the triple click of the Select
// tool (multi_clicks.cpp): true when that third click selected everything attached.
void push_pull_press(gui::WindowId window, std::array<std::int32_t, 2> p);
void offset_press(gui::WindowId window, std::array<std::int32_t, 2> p);
void hover_scale_grip(gui::WindowId window, std::array<std::int32_t, 2> p);
void scale_grip_press(gui::WindowId window, std::array<std::int32_t, 2> p);
void drag_scale_grip(gui::WindowId window, std::array<std::int32_t, 2> p);
bool third_click(gui::WindowId window, std::array<std::int32_t, 2> p);

Mesh& active_mesh_of(AppState& s);
// The tool context of a click or move at a picked point: the model, the modifiers, the face
// under the cursor and the pick radius there.
void fill_tool_context(bool shift, bool copy, bool alt, const ScreenPick& pick, bool snapped, Vec3 point);
void refresh_inference();
// After a lock or plane change without a mouse move: the shown snap at the last mouse pixel
// is found again and the tool follows it.
void refresh_tool_hover();
// Down (SHIFT false) or Shift with nothing locked: locks along or across the edge under the
// cursor, else the direction under the cursor; the status says which or that there is none.
bool lock_direction_at_cursor(bool shift);
void camera_changed();
void set_nav_mode(NavMode mode);
std::string toggle_text(bool on, const char* yes, const char* no);

// The mouse messages.
void left_down(gui::WindowId window, gui::WPARAM wparam, gui::LPARAM lparam);
void left_up(gui::WindowId window, gui::WPARAM wparam, gui::LPARAM lparam);
void left_double(gui::WindowId window, gui::WPARAM, gui::LPARAM lparam);
void mouse_move(gui::WindowId window, gui::WPARAM wparam, gui::LPARAM lparam);
void capture_changed(gui::WindowId window);
void middle_down(gui::WindowId window, gui::WPARAM wparam, gui::LPARAM lparam, bool begin);
void middle_double(gui::WindowId window, gui::WPARAM wparam, gui::LPARAM lparam);
void wheel(gui::WindowId window, gui::WPARAM wparam, gui::LPARAM lparam);

// The key messages.
gui::LRESULT key_down(gui::WindowId window, gui::WPARAM wkey, gui::LPARAM lparam);
gui::LRESULT sys_key_down(gui::WindowId window, gui::WPARAM wkey, gui::LPARAM lparam);
gui::LRESULT key_up(gui::WindowId window, gui::WPARAM wkey, gui::LPARAM);
void note_key(std::uint32_t message, gui::WPARAM key);
gui::LRESULT on_char(gui::WindowId window, gui::WPARAM wch);

}  // namespace zelkor::input_detail
