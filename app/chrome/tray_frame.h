// The tray: the column of collapsible panels at the right of the main window. paint_tray
// draws its frame (white ground, the grey "Default Tray" header, the outline), the
// fourteen panels in their fixed order under title bars that open and close them, and the
// scrollbar thumb, and rebuilds tray_hit_areas, the clickable rectangles the tray input
// walks. Title bars are cached as images keyed by everything that changes their pixels,
// so a paint with nothing changed is a run of copies. UI thread only.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/paint_surface.h"

namespace zelkor {

// Panel ids: the order of the open flags and their settings keys.
enum TrayPanel : std::int32_t {
    kPanelInstructor = 0,
    kPanelEntityInfo = 1,
    kPanelMaterials = 2,
    kPanelComponents = 3,
    kPanelStyles = 4,
    kPanelShadows = 5,
    kPanelFog = 6,
    kPanelSoftenEdges = 7,
    kPanelSolidCheck = 8,
    kPanelTags = 9,
    kPanelLayers = 10,
    kPanelScenes = 11,
    kPanelOutliner = 12,
    kPanelModelInfo = 13,
};
inline constexpr std::int32_t kTrayPanelCount = 14;
// The on-screen order from top to bottom (Fog above Shadows, Model Info above Scenes).
inline constexpr std::array<std::int32_t, 14> kTrayPaintOrder = {0, 1, 2, 3,  4,  6,  5,
                                                                 7, 8, 9, 10, 13, 11, 12};

// What a clickable area of the tray is (tray_hit::panel_title, ...).
namespace tray_hit {
enum TrayHitKind : std::int32_t {
    panel_title = 0,
    material_swatch = 1,
    component_row = 2,
    style_show_toggle = 3,
    lighting_preset = 4,
    fog_level = 5,
    soften_angle = 6,
    soften_button = 7,
    layer_row = 8,
    layer_visibility = 9,
    scene_row = 10,
    scene_add = 11,
    scene_delete = 12,
    tag_row = 13,
    tag_visibility = 14,
    length_unit = 15,
    model_info_link = 16,
    entity_field = 17,
    defect_row = 18,
    defect_fix = 19,
    inspector_rescan = 20,
    curve_field = 21,
    attributes_toggle = 22,
    attribute_field = 23,
    material_category_arrow = 24,
    face_style = 25,
    tag_add = 26,
    tag_delete = 27,
    tag_rename = 28,
    tag_dropdown = 29,
    component_page_arrow = 30,
    shadows_toggle = 31,
    shadow_time_slider = 32,
    shadow_date_slider = 33,
};
}  // namespace tray_hit
using tray_hit::TrayHitKind;

// One clickable rectangle (client pixels, half-open) with its kind and argument.
struct TrayHitArea {
    std::int32_t kind = 0;
    gui::Rect rect;
    std::int32_t arg = 0;
};

// The tray of the main window. The open flags and the shown flag are the application
// object's persisted settings (tray_panel_open_flag, AppState::tray_docked).
struct TrayState {
    std::int32_t scroll_offset = 0;   // how far the content is scrolled up
    std::int32_t content_height = 0;  // of all panels at the last paint; 0 before one
    std::int32_t scroll_to_panel = -1;
    gui::Rect content_rect;  // of the last paint
    bool thumb_dragging = false;
    std::int32_t thumb_grab_offset = 0;  // press y minus the thumb's top
    gui::Rect outliner_rect;
    std::int32_t outliner_line_height = 16;
    std::int32_t material_filter = -1;  // -1: all categories
    std::int32_t component_page = 0;
    std::vector<TrayHitArea> tray_hit_areas;
    std::array<std::int32_t, 14> panel_tops{};  // of the last paint, -1 when not painted
    std::int32_t repaint_guard = 0;
    std::string last_outliner_text;
};

TrayState& tray_state();
void reset_tray_state();

// The panel's title ("Instructor" .. "Model Info"); empty for another id.
std::string tray_panel_name(std::int32_t panel);
// The open flag of a panel (any other id: Entity Info's).
bool& tray_panel_open_flag(std::int32_t panel);

// The scrollbar thumb (at least 24 dip high); empty when nothing scrolls.
gui::Rect tray_scroll_thumb_rect();
// Keeps the scroll offset between 0 and the content height less the visible height; true
// when it moved.
bool clamp_tray_scroll();

// The last mouse position (client pixels) lies in RECT and in the tray's content
// rectangle, so items scrolled under the header never show as hovered.
bool tray_hover(const gui::Rect& rect);
void add_tray_hit_area(std::int32_t kind, const gui::Rect& rect, std::int32_t arg);

// The font the tray paints text in (the UI message font) and its semibold form.
gui::FontDesc tray_font();
// The font's text in cache keys (it stands for the font handle of a device context).
std::string font_key_text(const gui::FontDesc& font);

// The whole tray; nothing while it is hidden or under 40 pixels either way.
void paint_tray(gui::PaintSurface& dc);
// The outline over the whole tray (skipped under 40 pixels).
void paint_tray_outline(gui::PaintSurface& dc);
// One title bar at Y in LAYOUT; the y below it (Y itself when it does not fit).
int paint_panel_title(gui::PaintSurface& dc, const gui::Rect& layout, int y, std::int32_t panel);

// Milliseconds of the tray's timing clock; tests may replace it (null: the process clock).
void set_tray_clock_for_testing(double (*clock)());

}  // namespace zelkor
