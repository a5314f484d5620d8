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

#include "app/toolbar_buttons.h"
#include "platform/gui/backend.h"

namespace zelkor {

// One clickable rectangle of the tray, recorded by the tray's painters in paint
// order; the first that holds a click takes it.
struct TrayHitRegion {
    std::int32_t kind = 0;
    gui::Rect rect;
    std::int32_t value = 0;
};

// The kinds of tray region the window itself acts on.
enum TrayRegionKind : std::int32_t {
    kTrayPanelTitle = 0,
    kTrayFogLevel = 5,
    kTraySceneRow = 10,
    kTrayTagRow = 13,
    kTrayComponentPageArrow = 30,
    kTrayShadowsToggle = 31,
    kTrayShadowTimeSlider = 32,
    kTrayShadowDateSlider = 33,
};

// What the tray painters leave for the input: the regions, the row rectangles
// (hover), the list area with its row height, and the scroll state.
struct TrayInputState {
    std::vector<TrayHitRegion> regions;
    std::vector<gui::Rect> rows;
    gui::Rect list_area;
    std::int32_t list_row_height = 0;
    std::int32_t scroll_offset = 0;
    std::int32_t content_height = 0;  // of all panels at the last paint; 0 before one
    bool thumb_dragging = false;
    std::int32_t thumb_grab_offset = 0;  // press y minus the thumb's top
    std::int32_t component_page = 0;
};

// The chrome's pointer state beside the application object's toolbar drag and hover.
struct ChromeInputState {
    std::int32_t hovered_scene_tab = -1;
    std::array<std::int32_t, 2> last_client_mouse{-1, -1};
    std::int32_t pressed_group_button = -1;  // index in toolbar_button_layout, -1 none
    bool shadow_slider_drag = false;
    std::int32_t slider_kind = 0;
    gui::Rect slider_track;
    bool tray_rename = false;  // a double click on a tag row started a rename
    std::int32_t current_scene = 0;
    std::int32_t current_tag = 0;
    TrayInputState tray;
};

ChromeInputState& chrome_input();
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

// Where a toolbar dragged with its left edge at X drops: the index in the layout
// order, counted without the dragged toolbar.
std::size_t toolbar_drop_position(std::int32_t x);
// Presses the toolbar button under a client point; false when none was hit.
bool toolbar_press(gui::WindowId window, std::int32_t x, std::int32_t y);
// Updates the hovered toolbar button; true when it changed.
bool toolbar_hover(std::int32_t x, std::int32_t y);
// The hovered button's tooltip text; empty when it has none.
std::string hovered_button_tooltip();
// The group menu of a grouped button under it; the chosen tool is activated.
void show_tool_group_menu(gui::WindowId window, std::int32_t button_index);
// The tools of a button group (1 lines and arcs, 2 shapes) in menu order.
std::vector<ToolKind> tool_group_tools(std::uint32_t group);

// The measurement box's client rectangle: 150 dip wide ending 10 dip from the
// client's right edge, 16 dip tall inside the status row.
gui::Rect measurement_box_rect();

// The tray scrollbar's thumb (at least 24 dip high); empty when nothing scrolls.
gui::Rect tray_scroll_thumb();
// Keeps the scroll offset between 0 and the scrollable range; true when it moved.
bool clamp_tray_scroll();
// A click in the tray: header, scrollbar, then the first region under it.
// False outside the tray.
bool tray_click(gui::WindowId window, std::int32_t x, std::int32_t y);
// The tray panel's title (panel 0 to 13); empty for another index.
std::string tray_panel_name(std::int32_t panel);
// The open flag of a tray panel (any other index: Entity Info's).
bool& tray_panel_open_flag(std::int32_t panel);

// Maps x on a shadow slider's track (4-dip inset each end) to the time of day
// (kind 32) or the day of the year (other kinds), turns shadows on and reports.
void drag_shadow_slider(std::int32_t kind, const gui::Rect& track, std::int32_t x);

// Makes a scene current: stops playback, then its camera; out of range: nothing.
void go_to_scene(gui::WindowId window, std::int32_t index);
// The previous (DELTA -1) or next (+1) scene, wrapping around; "No scenes" without any.
void step_scene(gui::WindowId window, std::int32_t delta);
// Makes sure the tag list holds "Layer0" and the current tag index is in it.
void ensure_current_tag();
// Asks for a new name of the current tag and renames it in one undo step.
void do_rename_tag(gui::WindowId window);

}  // namespace zelkor
