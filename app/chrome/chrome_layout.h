// Where the chrome sits in the main window's client area, and the hit tests the
// mouse road asks before it hands a point to the viewport: the toolbar band and
// the scene tab band at the top, the tool palette on the left, the tray column
// on the right and the status bar at the bottom. Every length is in
// device-independent pixels, each scaled and rounded on its own (ui_scaled).
// UI thread only; nothing here paints.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/backend.h"

namespace zelkor {

struct AppState;

// 48 dip while the large tool set (the palette) is shown, else 0.
std::int32_t palette_width();
// 240 dip while the tray is docked, else 0.
std::int32_t tray_width();
// The status bar's 24 dip.
std::int32_t status_bar_height();
// Viewport width plus the palette and the tray: the client width once the
// window has sized its viewport.
std::int32_t chrome_client_width();
// 44 dip per row of placed toolbars, at least one row (none while the window places no
// toolbars at all).
std::int32_t toolbar_band_height();
// 23 dip while the scene tabs are shown and the document has a scene, else 0.
std::int32_t scene_tab_band_height();
// The top of the status bar: the toolbar area plus the viewport height.
std::int32_t status_bar_top();

// Sets the viewport size from a client size: the width less the palette and the
// tray, the height less the toolbar area and the status bar, each at least 64.
// True when either changed.
bool fit_viewport_to_client(std::int32_t client_width, std::int32_t client_height);

// The tray column between the toolbar area and the status bar; empty while the
// tray is hidden.
gui::Rect tray_rect();
// The tray below its 26-dip header (never below its bottom).
gui::Rect tray_content_rect();

// The point is above the bottom of the toolbar area, or left of the palette's right edge
// (while the palette is shown) and above the status bar.
bool in_top_or_left_toolbar(std::int32_t x, std::int32_t y);
// The point is at or below the viewport's bottom edge.
bool in_status_bar(std::int32_t y);
// The tray is shown and the point lies in its column (right of its left edge, inside the
// client width), between the toolbar area and the status bar.
bool in_tray_panel(std::int32_t x, std::int32_t y);
// Y lies in the scene tab band (shown, the document has scenes): below the toolbar rows and
// above the viewport.
bool in_scene_tab_strip(std::int32_t y);

// One scene tab: its rectangle in client pixels and its scene's index.
struct SceneTab {
    gui::Rect rect;
    std::int32_t scene = -1;
};
// A scene's tab label: its name, or "Scene N" (1-based) when it has none.
std::string scene_tab_label(const std::string& name, std::size_t index);
// The tabs that fit into a band of WIDTH at BAND_TOP, left to right: 58 dip at
// least, the label's width plus 24 dip, at most 190 dip, 2 dip apart; a tab that
// would not fit ends the row. TEXT_WIDTH measures a label in pixels.
std::vector<SceneTab> scene_tab_layout(const std::vector<std::string>& labels, std::int32_t band_top,
                                       std::int32_t width,
                                       const std::function<std::int32_t(const std::string&)>& text_width);
// The scene tab under a client point as the tabs were last painted, -1 for none.
std::int32_t scene_tab_at(std::int32_t x, std::int32_t y);

// Height of the toolbar area: the toolbar band and the scene tab band.
std::int32_t toolbar_area_height();
// The main window's repaints and sizing: the viewport fitted to the client area, and the
// bands marked for repainting.
void update_viewport_size(gui::WindowId window);
// Docks or hides the tray; the viewport takes the room (no main window: nothing to lay out).
void do_toggle_default_tray(AppState& state);
// Marks the viewport and the status row for repainting (no erase).
void invalidate_viewport(gui::WindowId window);
// Marks the status row alone for repainting.
void invalidate_status_row(gui::WindowId window);
// Marks the toolbar band and, when shown, the palette column for repainting.
void invalidate_chrome_bands(gui::WindowId window);
// Marks the tray column for repainting (nothing while the tray is hidden).
void invalidate_tray_area(gui::WindowId window);
void hide_tracking_tooltip(gui::WindowId window);

}  // namespace zelkor
