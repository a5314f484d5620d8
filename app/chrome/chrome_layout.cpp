/*
 * Works out the places of the bands around the 3-D view from the stored viewport size, the show
 * flags and the UI scale, afresh on each call. The viewport size is the base: the client width and
 * the status bar's top are sums built on it, so after the window, the tray, the palette or a top
 * band changes, fit_viewport_to_client has to run before hit tests and repaint rectangles match
 * the window again. update_viewport_size does that and asks for a repaint. Scene tabs differ:
 * their hit test reads the rectangles of the last paint.
 */
#include "app/chrome/chrome_layout.h"

#include <algorithm>
#include <cstdio>

#include "app/app_state.h"
#include "app/chrome/scene_tabs.h"
#include "app/services/gui_services.h"
#include "app/services/shell_state.h"
#include "app/services/status_texts.h"
#include "app/chrome/toolbar_buttons.h"
#include "app/input/typing_axis_utilities.h"
#include "app/services/ui_scale.h"

namespace zelkor {

namespace {

// Half-open: the right and bottom edges are outside, so two rectangles that share an edge never
// both claim a point.
bool contains(const gui::Rect& r, std::int32_t x, std::int32_t y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

std::int32_t palette_width() { return app().large_tool_set ? ui_scaled(48) : 0; }

std::int32_t tray_width() { return app().tray_docked ? ui_scaled(240) : 0; }

std::int32_t status_bar_height() { return ui_scaled(24); }

// A sum, not a query of the window: when fit_viewport_to_client has raised the width to 64, this
// exceeds the real client width.
std::int32_t chrome_client_width() { return app().view_width + palette_width() + tray_width(); }

std::int32_t toolbar_band_height() {
    // One row even while every toolbar is hidden.
    if (!toolbar_band_placed()) return 0;
    return ui_scaled(44) * std::max(1, ToolbarLayout::row_count(toolbar_rows_layout()));
}

std::int32_t scene_tab_band_height() {
    const AppState& s = app();
    return s.scene_tabs && !s.document.scenes.empty() ? ui_scaled(23) : 0;
}

std::int32_t status_bar_top() { return toolbar_area_height() + app().view_height; }

bool fit_viewport_to_client(std::int32_t client_width, std::int32_t client_height) {
    AppState& s = app();
    // At scale 1, a 1280 x 720 client with the tray docked, no palette, one toolbar row and no
    // scene tabs gives 1280 - 240 = 1040 by 720 - 24 - 44 = 652.
    const std::int32_t w = std::max(64, client_width - palette_width() - tray_width());
    const std::int32_t h = std::max(64, client_height - status_bar_height() - toolbar_area_height());
    const bool changed = w != s.view_width || h != s.view_height;
    s.view_width = w;
    s.view_height = h;
    return changed;
}

gui::Rect tray_rect() {
    if (!app().tray_docked) return {};
    const std::int32_t right = chrome_client_width();
    return {right - ui_scaled(240), toolbar_area_height(), right, status_bar_top()};
}

gui::Rect tray_content_rect() {
    gui::Rect r = tray_rect();
    // The clamp keeps top from passing bottom when the column is shorter than the header.
    r.top = std::min(r.top + ui_scaled(26), r.bottom);
    return r;
}

bool in_top_or_left_toolbar(std::int32_t x, std::int32_t y) {
    if (y < toolbar_area_height()) return true;
    const std::int32_t palette = palette_width();
    return x < palette && y < status_bar_top();
}

bool in_status_bar(std::int32_t y) { return y >= status_bar_top(); }

bool in_tray_panel(std::int32_t x, std::int32_t y) {
    // Right of the tray's left edge and, for a drag captured outside the window, inside the
    // client width.
    if (!app().tray_docked) return false;
    const std::int32_t right = chrome_client_width();
    return x >= right - ui_scaled(240) && x < right && y >= toolbar_area_height() && y < status_bar_top();
}

bool in_scene_tab_strip(std::int32_t y) {
    // Below the toolbar rows the window has placed (none while it draws no toolbars, so the
    // strip then starts at the top), above the viewport.
    if (scene_tab_band_height() <= 0) return false;  // hidden, no scenes, or scaled to nothing
    return y >= toolbar_band_height() && y < toolbar_area_height();
}

std::string scene_tab_label(const std::string& name, std::size_t index) {
    return scene_display_name(name, index);
}

std::vector<SceneTab> scene_tab_layout(const std::vector<std::string>& labels, std::int32_t band_top,
                                       std::int32_t width,
                                       const std::function<std::int32_t(const std::string&)>& text_width) {
    std::vector<SceneTab> tabs;
    if (ui_scaled(23) <= 0) return tabs;
    // Widths first: the row ends at the first tab that does not fit.
    std::vector<std::int32_t> widths;
    std::int32_t x = ui_scaled(3);
    for (const std::string& label : labels) {
        // At scale 1 a 20-pixel label asks for 44 and gets the minimum 58; a 200-pixel label asks
        // for 224 and is cut to 190.
        const std::int32_t w =
            std::min(std::max(ui_scaled(58), text_width(label) + ui_scaled(24)), ui_scaled(190));
        // Here x runs 6 dip left of where the tab is finally placed, which the first added 6 makes
        // up for. At scale 1 with width 200 and 40-pixel labels, each tab is 64 wide: two fit (76
        // and 142 against 194), the third needs 208 and ends the row.
        if (width - ui_scaled(6) < x + w + ui_scaled(6) + ui_scaled(3)) break;
        widths.push_back(w);
        x += w + ui_scaled(2);
    }
    const std::int32_t top = band_top + ui_scaled(4);
    const std::int32_t bottom = top + (ui_scaled(23) - ui_scaled(8));
    x = ui_scaled(3) + ui_scaled(6);
    for (std::size_t j = 0; j < widths.size(); ++j) {
        // The row stops at the first misfit and skips none, so j is also the scene's index.
        tabs.push_back({{x, top, x + widths[j], bottom}, static_cast<std::int32_t>(j)});
        x += widths[j] + ui_scaled(2);
    }
    return tabs;
}

std::int32_t scene_tab_at(std::int32_t x, std::int32_t y) {
    // The tabs as the last paint drew them, only while the strip is still shown: hiding the tabs
    // or the last scene leaves the last paint's places behind until the next paint.
    if (!in_scene_tab_strip(y)) return -1;
    for (const SceneTabHit& hit : scene_tab_hits())
        if (contains(hit.rect, x, y)) return static_cast<std::int32_t>(hit.scene);
    return -1;
}

std::int32_t toolbar_area_height() { return toolbar_band_height() + scene_tab_band_height(); }

void update_viewport_size(gui::WindowId window) {
    AppState& s = app();
    const gui::Rect r = backend().client_rect(window);
    // The result is ignored on purpose of the repaint below: a band may have changed while the
    // viewport size stayed the same.
    fit_viewport_to_client(r.width(), r.height());
    hide_tracking_tooltip(window);
    s.scene_dirty = true;
    backend().invalidate(window);
}

void do_toggle_default_tray(AppState& s) {
    // Flipped before the resize, because tray_width reads the flag when the viewport is fitted.
    s.tray_docked = !s.tray_docked;
    if (s.main_window)
        update_viewport_size(s.main_window);
    else
        s.scene_dirty = true;
    s.status_text = s.tray_docked ? "Default Tray docked" : "Default Tray hidden";
}

void invalidate_viewport(gui::WindowId window) {
    const AppState& s = app();
    const int vx = palette_width();
    const int vy = toolbar_area_height();
    backend().invalidate_rect(window, {vx, vy, vx + s.view_width, vy + s.view_height});
    invalidate_status_row(window);
}

void invalidate_status_row(gui::WindowId window) {
    const int bottom = status_bar_bottom();
    backend().invalidate_rect(window, {0, bottom - status_bar_height(), chrome_client_width(), bottom});
}

void invalidate_chrome_bands(gui::WindowId window) {
    const int vy = toolbar_area_height();
    backend().invalidate_rect(window, {0, 0, chrome_client_width(), vy});
    // Starts below the top bands, whose full width is already marked, and ends with the viewport.
    if (palette_width() > 0) backend().invalidate_rect(window, {0, vy, palette_width(), vy + app().view_height});
}

void invalidate_tray_area(gui::WindowId window) { backend().invalidate_rect(window, tray_rect()); }

// The flag is not cleared here, so a later call may go through both steps again.
void hide_tracking_tooltip(gui::WindowId window) {
    if (!app().tooltip_window) return;
    backend().kill_timer(window, 7);
    backend().hide_tooltip(window);
}

}  // namespace zelkor
