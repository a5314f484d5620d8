// The right button's menus of the main window: the scene tabs' menu, the tray's panel
// menu, the toolbar area's menu and the viewport's context menu, and the order in which a
// right button release picks one of them (or the DivoDavu session's menu). A chosen item
// reaches the window as WM_COMMAND, as a menu bar item does.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "app/app_state.h"
#include "platform/gui/backend.h"

namespace zelkor {

// The scene tabs' menu; items 1502-1505 are greyed unless a tab was under the point.
std::vector<gui::MenuItem> scene_tab_menu_items(bool on_tab);
// The panels in the tray's order with their open flags checked (Layers only with
// Developer Info), then "Collapse All" and "Default Tray".
std::vector<gui::MenuItem> tray_menu_items(const AppState& state);
// One item per toolbar in the layout's order, checked while shown, then the palette.
std::vector<gui::MenuItem> toolbar_menu_items(const AppState& state);
// The viewport's context menu for the current selection (a stale selected section plane
// is dropped first).
std::vector<gui::MenuItem> viewport_context_menu_items(AppState& state);

// The toolbar area's menu and the viewport's menu at a client point; the chosen item is
// sent as WM_COMMAND.
void show_toolbar_menu(gui::WindowId window, std::int32_t x, std::int32_t y);
void show_viewport_context_menu(gui::WindowId window, std::int32_t x, std::int32_t y);

// After the toolbars' order or visibility changed: saves the settings, rebuilds the menu
// bar and lays the window out again (WM_SIZE with the client size).
void relayout_after_toolbars_changed(gui::WindowId window);
// Commands 2030-2049: shows or hides toolbar id - 2030, saves the settings, rebuilds the
// menu bar and lays the window out again.
void toggle_toolbar_visible(gui::WindowId window, std::int32_t toolbar);

// WM_RBUTTONUP at a client point: the first menu whose place it is, then invalidate.
void right_button_up(gui::WindowId window, std::array<std::int32_t, 2> client);

}  // namespace zelkor
