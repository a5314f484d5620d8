/*
 * Turns left-button and pointer events over the window's own controls into tool switches,
 * commands, scene changes and drags. A press that starts a drag or a hold records it in g_chrome,
 * the tray state or AppState; chrome_mouse_move feeds a running drag wherever the pointer goes,
 * and chrome_left_up ends it, clears the record and gives the capture back. Hover works by
 * comparison: what lies under the pointer is stored, and a repaint follows when it differs from
 * before. The bool results tell the caller whether to stop, so the order of the tests inside each
 * handler decides who gets an event.
 */
#include "app/chrome/chrome_mouse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <cairo.h>

#include <cstring>

#include "app/actions/scene_playback.h"
#include "app/actions/tag_actions.h"
#include "app/app_state.h"
#include "app/actions/tool_switching.h"
#include "app/chrome/named_icons.h"
#include "app/chrome/toolbars.h"
#include "app/chrome/chrome_layout.h"
#include "app/chrome/context_menus.h"
#include "app/dialogs/dialogs.h"
#include "app/services/gui_services.h"
#include "app/chrome/icon_cache.h"
#include "app/input/tray_input.h"
#include "app/document/run_command.h"
#include "app/document/settings_store.h"
#include "app/services/shell_state.h"
#include "app/services/ui_scale.h"
#include "app/input/window_input.h"
#include "core/commands/tag_commands.h"
#include "tools/tool.h"

namespace zelkor {

using namespace gui;

namespace {

ChromeInputState g_chrome;

// The hold timer is set by toolbar_click and killed by whichever comes first, grouped_button_timer
// or chrome_left_up.
constexpr std::uint32_t kGroupHoldTimer = 6;
constexpr std::uint32_t kTooltipTimer = 7;
// Bases that fit three kinds of hover target into the one integer hovered_chrome: a hit area as
// its index, the scrollbar thumb as 100000, an outliner line as 200000 plus its row. They stay
// apart while there are fewer than 100000 hit areas; -1 means nothing.
constexpr std::int32_t kHoverThumb = 100000;
constexpr std::int32_t kHoverListRow = 200000;

// Left and top edges are inside, right and bottom outside, so two rectangles sharing an edge never
// both claim a point, and an all-zero rectangle is never hit.
bool mouse_contains(const Rect& r, std::int32_t x, std::int32_t y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

Rect grown(const Rect& r, std::int32_t by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

// The tray, the toolbars and the palette each repaint with the whole window: the
// backend invalidates no smaller area.
void invalidate_tray(WindowId window) { backend().invalidate(window); }
void invalidate_toolbars(WindowId window) { backend().invalidate(window); }

// A capture that has since moved to another window is left alone.
void release_capture_of(WindowId window) {
    if (backend().get_capture() == window) backend().release_capture();
}

}  // namespace

ChromeInputState& chrome_input() { return g_chrome; }

// The contents are replaced in place, so references obtained from chrome_input() stay valid and
// see the defaults.
void reset_chrome_input() {
    g_chrome = ChromeInputState{};
    reset_tray_state();
}

// --- toolbars -------------------------------------------------------------------

std::vector<ToolKind> tool_group_tools(std::uint32_t group) {
    // The position in the list, plus one, is the item id in show_tool_group_menu. An empty list
    // means the group has no menu.
    if (group == 1) return {kToolLine, kToolFreehand, kToolCenterArc, kToolTwoPointArc, kToolThreePointArc, kToolPie};
    if (group == 2) return {kToolRectangle, kToolRotatedRectangle, kToolCircle, kToolPolygon};
    return {};
}

namespace {

// The picture of a group menu's item: the tool's icon in the toolbar ink on a transparent
// square of SIZE pixels, premultiplied ARGB32 rows top-down (cairo's own image format).
void set_tool_menu_icon(MenuItem& item, ToolKind kind, int size) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);  // cleared to 0
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        // The item keeps its label and simply has no picture.
        cairo_surface_destroy(image);
        return;
    }
    cairo_t* cr = cairo_create(image);
    {
        // The inner scope ends the painter's life before cairo_destroy takes away the context it
        // was given.
        PaintSurface surface(cr, size, size);
        IconGraphics graphics{&surface};
        const float side = static_cast<float>(size);
        draw_tool_icon(graphics, kind, 0.0f, 0.0f, side, side, kToolIconInk);
    }
    cairo_destroy(cr);
    cairo_surface_flush(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    item.image.resize(static_cast<std::size_t>(size) * size);
    // Copied row by row because cairo's stride may exceed the packed row. At size 24 a row is 96
    // bytes; row y starts at y * stride in the source but at pixel y * 24 in the target.
    for (int y = 0; y < size; ++y)
        std::memcpy(item.image.data() + static_cast<std::size_t>(y) * size, data + static_cast<std::ptrdiff_t>(y) * stride,
                    static_cast<std::size_t>(size) * 4);
    item.image_width = size;
    item.image_height = size;
    cairo_surface_destroy(image);
}

}  // namespace

// The index refers to placed_toolbar_buttons(), which is fetched again here, so an index that no
// longer fits is dropped, as is a button whose group has no tools.
void show_tool_group_menu(WindowId window, std::int32_t button_index) {
    const std::vector<ToolbarButton> buttons = placed_toolbar_buttons();
    if (button_index < 0 || static_cast<std::size_t>(button_index) >= buttons.size()) return;
    const ToolbarButton& b = buttons[static_cast<std::size_t>(button_index)];
    const std::vector<ToolKind> tools = tool_group_tools(b.group);
    if (tools.empty()) return;
    // The icons' side follows the window's resolution: 24 pixels at 96 dpi.
    const unsigned dpi = backend().window_dpi(window);
    // At 144 dpi this gives 24 * 144 / 96 = 36 pixels. A dpi of 0 falls back to 24, and the lower
    // bound of 1 keeps the image from being empty.
    const int icon_size = dpi == 0 ? 24 : std::max(1, static_cast<int>(std::lround(24.0 * dpi / 96.0)));
    std::vector<MenuItem> items;
    for (std::size_t i = 0; i < tools.size(); ++i) {
        // The group's current tool carries the check mark.
        const char* name = tool_display_name(tools[i]);
        MenuItem item;
        // Ids start at 1 so that 0 is free for a menu closed without a choice; the lookup after
        // tracking takes the 1 off again.
        item.id = static_cast<int>(i) + 1;
        item.label = name ? name : "";
        item.checked = tools[i] == b.tool_kind;
        set_tool_menu_icon(item, tools[i], icon_size);
        items.push_back(std::move(item));
    }
    const int chosen = backend().track_popup_menu(window, items, {b.rect.left, b.rect.bottom + ui_scaled(2)});
    if (chosen >= 1 && static_cast<std::size_t>(chosen) <= tools.size()) {
        activate_tool(tools[static_cast<std::size_t>(chosen) - 1]);
        backend().invalidate(window);
    }
}

// Buttons are tested in placement order and the first hit ends the search. Bodies are enlarged by
// 3 scaled units, so where two neighbours' margins overlap the earlier one wins.
bool toolbar_click(WindowId window, std::int32_t x, std::int32_t y) {
    const std::vector<ToolbarButton> buttons = placed_toolbar_buttons();
    const std::int32_t grow = ui_scaled(3);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const ToolbarButton& b = buttons[i];
        const bool split = b.group != 0;
        // The arrow part is tested before the body and without a margin, since it opens the menu
        // at once instead of starting a hold. A right edge of 0 counts as having no arrow part.
        if (split && b.dropdown_rect.right > 0 && mouse_contains(b.dropdown_rect, x, y)) {
            show_tool_group_menu(window, static_cast<std::int32_t>(i));
            return true;
        }
        if (!mouse_contains(grown(b.rect, grow), x, y)) continue;
        if (split) {
            // Held for 400 ms the group's menu opens; released earlier, its tool.
            g_chrome.pressed_group_button = static_cast<std::int32_t>(i);
            backend().set_capture(window);
            backend().set_timer(window, kGroupHoldTimer, 400);
        } else if (b.is_command == 1) {
            // A command without a registered handler does nothing, yet the click still counts as
            // taken.
            if (const CommandHandler* run = find_handler("run_toolbar_command"))
                (*run)(window, std::to_string(b.command_id));
        } else {
            activate_tool(b.tool_kind);
        }
        return true;
    }
    // The palette's buttons are plain tool buttons.
    for (const PaletteButton& p : palette_buttons()) {
        if (!mouse_contains(grown(p.rect, grow), x, y)) continue;
        activate_tool(p.tool);
        return true;
    }
    return false;
}

bool toolbar_hover(std::int32_t x, std::int32_t y) {
    AppState& s = app();
    bool is_tool = false;
    // Starts from the stored kind, which therefore survives leaving a tool button; it is compared
    // only while a tool is hovered.
    ToolKind kind = s.hover_tool_kind;
    std::int32_t command = 0;
    const std::int32_t grow = ui_scaled(3);
    bool found = false;
    for (const ToolbarButton& b : placed_toolbar_buttons()) {
        if (!mouse_contains(grown(b.rect, grow), x, y)) continue;
        is_tool = b.is_command != 1;
        if (is_tool) kind = b.tool_kind;
        command = is_tool ? 0 : b.command_id;
        found = true;
        break;
    }
    if (!found) {
        for (const PaletteButton& p : palette_buttons()) {
            if (!mouse_contains(grown(p.rect, grow), x, y)) continue;
            is_tool = true;
            kind = p.tool;
            break;
        }
    }
    // Moving about inside one button gives false, which spares a repaint and a restart of the
    // tooltip timer on each move.
    const bool changed = is_tool != s.hover_is_tool || (is_tool && kind != s.hover_tool_kind) ||
                         command != s.hover_command;
    s.hover_is_tool = is_tool;
    if (is_tool) s.hover_tool_kind = kind;
    s.hover_command = command;
    return changed;
}

// Relies on toolbar_hover setting at most one of the two fields: a tool button clears the command,
// and a command button clears the tool flag.
std::string hovered_tooltip_text() {
    const AppState& s = app();
    if (s.hover_command != 0) return wide_to_utf8(command_tooltip(s.hover_command));
    if (s.hover_is_tool) return tool_name_with_shortcut(s.hover_tool_kind);
    return {};
}

// Settles a hold in favour of the menu. The index is cleared before the menu is tracked, so a
// later release finds no pending press and chrome_left_up does not activate the tool as well.
void grouped_button_timer(WindowId window) {
    backend().kill_timer(window, kGroupHoldTimer);
    if (g_chrome.pressed_group_button != -1) {
        const std::int32_t index = g_chrome.pressed_group_button;
        g_chrome.pressed_group_button = -1;
        release_capture_of(window);
        show_tool_group_menu(window, index);
    }
    backend().invalidate(window);
}

// --- status bar -----------------------------------------------------------------

Rect measurement_box_rect() {
    // 150 x 16 at scale 1: 10 from the right edge, 4 inside the status row at top and bottom.
    const std::int32_t w = chrome_client_width();
    // The status row begins where the viewport ends. With a client width of 800, a toolbar area of
    // 100 and a view height of 500, the box at scale 1 is {640, 604, 790, 620}.
    const std::int32_t b = toolbar_area_height() + app().view_height;
    return {w - ui_scaled(150) - ui_scaled(10), b + ui_scaled(4), w - ui_scaled(10), b + ui_scaled(24) - ui_scaled(4)};
}

// --- tray -----------------------------------------------------------------------

void drag_shadow_slider(std::int32_t kind, const Rect& track, std::int32_t x) {
    AppState& s = app();
    // The usable travel is the track less 4 at each end, at least 1 so that a tiny track cannot
    // divide by zero. An x beyond either end counts as that end.
    const double span = std::max(track.right - track.left - 8, 1);
    const double at = std::clamp((static_cast<double>(x) - track.left - 4) / span, 0.0, 1.0);
    // The 5 in 305 makes the integer division round to the nearest ten minutes: the left end gives
    // 300 (05:00), the middle 725 cut to 720 (12:00), the right end 1145 cut to 1140 (19:00). The
    // day runs from 1 to 365 with 183 in the middle.
    if (kind == tray_hit::shadow_time_slider)
        s.shadow_minute = (305 + static_cast<std::int32_t>(std::floor(840.0 * at))) / 10 * 10;
    else
        s.shadow_day = std::clamp(static_cast<std::int32_t>(std::floor(364.0 * at + 0.5)) + 1, 1, 365);
    s.shadows_on = true;
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Whole months are taken off the day number, in a year without 29 February: day 183 loses 181
    // for January to June and becomes 2 Jul.
    int day = std::clamp(s.shadow_day, 1, 365);
    int month = 0;
    while (month < 11 && day > kLengths[month]) day -= kLengths[month++];
    char buf[64];
    std::snprintf(buf, sizeof buf, "Shadows: %02d:%02d, %d %s.", s.shadow_minute / 60, s.shadow_minute % 60, day,
                  kMonths[month]);
    s.status_text = buf;
    s.scene_dirty = true;
}

void go_to_scene(WindowId window, std::uint64_t n) {
    AppState& s = app();
    if (n >= s.document.scenes.size()) return;
    ScenePlayback& playback = scene_playback();
    if (playback.scene_playing && !playback.scene_transition_only) {
        // Going to one scene ends a whole animation without a word.
        playback.scene_playing = false;
        playback.scene_transition_only = false;
        backend().kill_timer(window, kScenePlaybackTimer);
    }
    // Pushed before the properties or the camera change, so that the history gets the view being
    // left.
    push_view_history();
    g_chrome.current_scene_index = static_cast<std::int32_t>(n);
    const Scene& scene = s.document.scenes[n];
    // On the immediate path the properties are applied in two steps, 0 before the camera and 1
    // after it. On the transition path only step 0 happens here.
    scene.props.apply(0);
    if (s.scene_transition_s > 0.0f) {
        // A running transition restarts from wherever the camera is now.
        start_scene_playback(window, n, true);
    } else {
        scene.apply_camera();
        scene.props.apply(1);
    }
    show_scene_status(n);
    s.scene_dirty = true;
    backend().invalidate(window);
}

void step_scene(WindowId window, std::int32_t delta) {
    AppState& s = app();
    const std::int64_t count = static_cast<std::int64_t>(s.document.scenes.size());
    if (count == 0) {
        s.status_text = "No scenes";
        return;
    }
    // A negative dividend leaves a negative remainder in C++, hence the added count: from scene 0
    // with delta -1 and 3 scenes, -1 plus 3 gives 2, the last scene.
    const std::int64_t next = ((static_cast<std::int64_t>(g_chrome.current_scene_index) + delta) % count + count) % count;
    go_to_scene(window, static_cast<std::uint64_t>(next));
}

// --- the mouse road's steps -------------------------------------------------------

bool chrome_press_top(WindowId window, std::int32_t x, std::int32_t y) {
    AppState& s = app();
    // The whole strip takes the press, even where there is no tab; the negative index found there
    // must not reach go_to_scene's unsigned parameter.
    if (in_scene_tab_strip(y)) {
        const std::int32_t tab = scene_tab_at(x, y);
        if (tab >= 0) go_to_scene(window, tab);
        return true;
    }
    if (!in_top_or_left_toolbar(x, y)) return false;
    hide_tracking_tooltip(window);
    const std::int32_t band = ui_scaled(44);
    // The leftmost 11 units of a toolbar are its grip. Rows are 44 units high, so at scale 1 row 1
    // covers y from 44 to 87.
    for (const ToolbarPlacement& r : toolbar_rows_layout()) {
        const bool in_row = y >= r.row * band && y < r.row * band + band;
        if (!in_row || x < r.x || x >= r.x + ui_scaled(11) || r.id < 0 || r.id >= kToolbarCount) continue;
        s.dragged_toolbar = r.id;
        s.toolbar_drag_x = x;
        // Lets the drop recover the toolbar's edge from the pointer: grabbed at 205 with the edge
        // at 200 gives 5, so a release at 305 drops it at 300.
        s.toolbar_grab_offset = x - r.x;
        backend().set_capture(window);
        backend().invalidate(window);
        return true;
    }
    if (toolbar_click(window, x, y)) backend().invalidate(window);
    return true;
}

bool chrome_press_bottom(WindowId window, std::int32_t x, std::int32_t y) {
    if (in_status_bar(y)) {
        if (mouse_contains(measurement_box_rect(), x, y)) backend().set_capture(window);
        return true;
    }
    if (in_tray_panel(x, y)) {
        on_tray_click(window, x, y);
        backend().invalidate(window);
        return true;
    }
    // A press outside the tray takes the keyboard from the Tags panel.
    g_chrome.tags_focused = false;
    return false;
}

bool chrome_mouse_move(WindowId window, WPARAM, std::int32_t x, std::int32_t y) {
    AppState& s = app();
    // Running drags are served before the hover tests and without checking the pointer's region,
    // because a drag goes on outside its control.
    if (g_chrome.shadow_slider_drag) {
        drag_shadow_slider(g_chrome.slider_kind, g_chrome.slider_track, x);
        backend().invalidate(window);
        return true;
    }
    TrayState& tray = tray_state();
    if (tray.thumb_dragging) {
        const Rect content = tray_content_rect();
        const Rect thumb = tray_scroll_thumb_rect();
        // Travel is how far the thumb can move, with 2 units kept free at both ends. A view 400
        // high, a thumb of 100 and content of 1600 give 296 at scale 1 and a range of 1200, so a
        // thumb 148 along means an offset of 600. Zero or negative travel skips the division.
        const std::int64_t travel =
            static_cast<std::int64_t>(content.bottom - content.top) - (thumb.bottom - thumb.top) - ui_scaled(4);
        if (travel > 0) {
            const std::int64_t range =
                std::max<std::int64_t>(1, tray.content_height - (content.bottom - content.top));
            const std::int64_t along =
                static_cast<std::int64_t>(y) - content.top - tray.thumb_grab_offset - ui_scaled(2);
            const std::int64_t offset = along * range / travel;
            // Bounded first so that the 64-bit result fits the 32-bit field.
            tray.scroll_offset = static_cast<std::int32_t>(std::clamp<std::int64_t>(offset, -(1 << 30), 1 << 30));
            clamp_tray_scroll();
        }
        invalidate_tray(window);
        return true;
    }
    if (s.dragged_toolbar != -1) {
        s.toolbar_drag_x = x;
        backend().invalidate(window);
        return true;
    }
    // During these drags the move is passed on and the hover state stays as it was.
    if (s.left_drag || s.middle_drag) return false;
    // The tray: its first hit area under the pointer, the scrollbar thumb or an outliner
    // line; a change repaints the tray, whose painters read the pointer.
    std::int32_t hovered = -1;
    if (in_tray_panel(x, y)) {
        g_chrome.last_client_mouse = {x, y};
        const auto contains_point = [x, y](const Rect& r) { return mouse_contains(r, x, y); };
        // The first match wins, so list order settles overlaps; the thumb and the outliner are
        // tried only when no area matched.
        for (std::size_t i = 0; i < tray.tray_hit_areas.size() && hovered == -1; ++i)
            if (contains_point(tray.tray_hit_areas[i].rect)) hovered = static_cast<std::int32_t>(i);
        if (hovered == -1 && contains_point(tray_scroll_thumb_rect())) hovered = kHoverThumb;
        if (hovered == -1 && contains_point(tray.outliner_rect))
            hovered = kHoverListRow + (y - tray.outliner_rect.top) / std::max(1, tray.outliner_line_height);
    } else {
        g_chrome.last_client_mouse = {-1, -1};
    }
    if (hovered != s.hovered_chrome) {
        s.hovered_chrome = hovered;
        invalidate_tray(window);
    }
    const std::int32_t tab = scene_tab_at(x, y);
    if (tab != g_chrome.hovered_scene_tab) {
        g_chrome.hovered_scene_tab = tab;
        invalidate_toolbars(window);
    }
    if (in_top_or_left_toolbar(x, y)) {
        if (toolbar_hover(x, y)) {
            hide_tracking_tooltip(window);
            // The old tooltip goes at once, the new one waits 450 ms, and a button without text
            // starts no wait.
            if (!hovered_tooltip_text().empty()) backend().set_timer(window, kTooltipTimer, 450);
            invalidate_toolbars(window);
        }
        return true;
    }
    // Off the toolbars the hover is cleared once; later moves find both fields empty and repaint
    // nothing for it.
    if (s.hover_is_tool || s.hover_command != 0) {
        s.hover_is_tool = false;
        s.hover_command = 0;
        hide_tracking_tooltip(window);
        invalidate_toolbars(window);
    }
    return false;
}

bool chrome_left_up(WindowId window) {
    AppState& s = app();
    if (s.dragged_toolbar != -1) {
        const std::int32_t id = s.dragged_toolbar;
        const std::size_t position = toolbar_drop_index(s.toolbar_drag_x - s.toolbar_grab_offset, id);
        // Cleared before the relayout, which sends WM_SIZE to the window, so that its handling no
        // longer sees a drag.
        s.dragged_toolbar = -1;
        if (s.toolbar_layout.move_toolbar(id, position)) relayout_after_toolbars_changed(window);
        release_capture_of(window);
        backend().invalidate(window);
        s.left_drag = false;
        return true;
    }
    if (tray_state().thumb_dragging) {
        tray_state().thumb_dragging = false;
        release_capture_of(window);
        invalidate_tray(window);
        return true;
    }
    if (g_chrome.shadow_slider_drag) {
        g_chrome.shadow_slider_drag = false;
        release_capture_of(window);
        // Settings are saved once at the end of the drag, not on each move.
        save_settings_if_changed();
        backend().invalidate(window);
        return true;
    }
    if (g_chrome.pressed_group_button != -1) {
        backend().kill_timer(window, kGroupHoldTimer);
        // An early release means the tool, not the menu. The button list is fetched anew, so the
        // stored index is checked against its size.
        const std::int32_t index = g_chrome.pressed_group_button;
        g_chrome.pressed_group_button = -1;
        release_capture_of(window);
        const std::vector<ToolbarButton> buttons = placed_toolbar_buttons();
        if (static_cast<std::size_t>(index) < buttons.size()) activate_tool(buttons[static_cast<std::size_t>(index)].tool_kind);
        backend().invalidate(window);
        return true;
    }
    return false;
}

bool chrome_double_click(WindowId window, std::int32_t x, std::int32_t y) {
    if (!in_tray_panel(x, y)) return false;
    for (const TrayHitArea& area : tray_state().tray_hit_areas) {
        if (area.kind != tray_hit::tag_row || !mouse_contains(area.rect, x, y)) continue;
        // A negative argument becomes tag 0. The current tag has to be set before do_rename_tag,
        // which is not told which tag was hit.
        g_chrome.current_tag = std::max(0, area.arg);
        ensure_current_tag();
        g_chrome.tags_focused = true;
        do_rename_tag(window, false);
        backend().invalidate(window);
        return true;
    }
    // The second press of a quick pair arrives as a double click; without this, rapid clicking in
    // the tray would lose presses.
    on_tray_click(window, x, y);
    backend().invalidate(window);
    return true;
}

}  // namespace zelkor
