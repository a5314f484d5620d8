// The left button and the hover over the window's chrome: scene tabs, toolbar
// grips and buttons (with the press-and-hold menu of a grouped button), the
// status bar's measurement box and the tray (its scrollbar, its click regions
// and the shadow sliders). The window's mouse handlers call in here at their
// place in the order; each entry says whether it took the message. UI thread only.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/actions/tag_actions.h"
#include "app/chrome/tray_frame.h"
#include "app/chrome/toolbar_buttons.h"
#include "app/services/chrome_input_state.h"
#include "platform/gui/backend.h"

namespace zelkor {

void reset_chrome_input();

// --- the mouse road's chrome steps (client coordinates) -------------------------

// Left press on the scene tabs or the toolbars (the rules before the sessions
// and the navigation modes). True when the press went to the chrome.
bool chrome_press_top(gui::WindowId window, std::int32_t x, std::int32_t y);
// Left press on the status bar or the tray (the rules before the viewport).
// False for a point of the viewport, after forgetting the tag rename.
bool chrome_press_bottom(gui::WindowId window, std::int32_t x, std::int32_t y);
// Mouse move: the shadow slider, tray scrollbar and toolbar drags, then the
// chrome hover. True when the move ends there.
bool chrome_mouse_move(gui::WindowId window, gui::WPARAM wparam, std::int32_t x, std::int32_t y);
// Left release ending a toolbar drag, a tray scrollbar drag, a shadow slider
// drag or a grouped button's hold. True when one ended.
bool chrome_left_up(gui::WindowId window);
// Double click in the tray: a tag row renames its tag, elsewhere a click.
bool chrome_double_click(gui::WindowId window, std::int32_t x, std::int32_t y);
// Timer 6: the grouped button held for 400 ms opens its group's menu.
void grouped_button_timer(gui::WindowId window);

// --- services of the chrome the steps rely on -----------------------------------

// Presses the toolbar button under a client point; false when none was hit.
bool toolbar_click(gui::WindowId window, std::int32_t x, std::int32_t y);
// Updates the hovered toolbar button; true when it changed.
bool toolbar_hover(std::int32_t x, std::int32_t y);
// The hovered button's tooltip text; empty when it has none.
std::string hovered_tooltip_text();
// The group menu of a grouped button under it; the chosen tool is activated.
void show_tool_group_menu(gui::WindowId window, std::int32_t button_index);
// The tools of a button group (1 lines and arcs, 2 shapes) in menu order.
std::vector<ToolKind> tool_group_tools(std::uint32_t group);

// The measurement box's client rectangle: 150 dip wide ending 10 dip from the
// client's right edge, 16 dip tall inside the status row.
gui::Rect measurement_box_rect();

// Maps x on a shadow slider's track (4-dip inset each end) to the time of day
// (kind 32) or the day of the year (other kinds), turns shadows on and reports.
void drag_shadow_slider(std::int32_t kind, const gui::Rect& track, std::int32_t x);

// Makes scene N current: a running animation stops first, the old view goes on the view
// history, the scene's props apply, then its camera either at once (with its projection)
// or through a transition on timer 3 when the transition time is above 0; then its status
// line. N at or past the scene count: nothing at all, not even a status.
void go_to_scene(gui::WindowId window, std::uint64_t n);
// The previous (DELTA -1) or next (+1) scene, wrapping around; "No scenes" without any.
void step_scene(gui::WindowId window, std::int32_t delta);

}  // namespace zelkor
