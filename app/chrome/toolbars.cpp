/*
 * Builds the buttons of the toolbar band and the tool palette from fixed tables, works out how
 * each one looks, and paints them through a kept image. toolbar_buttons_of gives rectangles
 * relative to a toolbar; once it is installed as the buttons source, toolbar_rows_layout and
 * placed_toolbar_buttons turn them into client pixels. paint_toolbars hashes that placed list
 * together with the button states and the window's measures, and calls paint_toolbars_now only
 * when the hash or the image size differs. While a toolbar is dragged the image is bypassed.
 * Anything new that the painting reads must therefore also enter toolbar_paint_fingerprint.
 */
#include "app/chrome/toolbars.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "app/app_state.h"
#include "app/chrome/chrome_layout.h"
#include "app/chrome/icon_cache.h"
#include "app/services/ui_scale.h"
#include "app/input/window_input.h"
#include "core/foundation/utf8.h"

namespace zelkor {
namespace {

struct CommandButtonRow {
    std::int32_t id;
    const char* tooltip;
    std::int32_t menu;  // the menu command it sends; 0 when it acts itself
};

// Every command button: its tooltip and the menu command it sends.
constexpr CommandButtonRow kCommandButtons[] = {
    {2001, "New (Ctrl+N)", 0},
    {2002, "Open (Ctrl+O)", 0},
    {2003, "Save (Ctrl+S)", 0},
    {2004, "Undo (Ctrl+Z)", 0},
    {2005, "Redo (Ctrl+Y)", 0},
    {2006, "Orbit (O) \u2014 drag in the view, or hold the scroll wheel", 0},
    {2007, "Pan (H) \u2014 drag in the view, or hold Shift and the scroll wheel", 0},
    {2008, "Zoom Extents (Shift+Z)", 0},
    {2009, "Zoom (Z) \u2014 drag up or down in the view, or roll the scroll wheel", 0},
    {2101, "Iso view", 1601},
    {2102, "Top view", 1602},
    {2103, "Bottom view", 1603},
    {2104, "Front view", 1604},
    {2105, "Back view", 1605},
    {2106, "Left view", 1606},
    {2107, "Right view", 1607},
    {2111, "Beauty shading", 1008},
    {2112, "Monochrome", 1028},
    {2113, "Show back faces", 1027},
    {2114, "Edges", 1013},
    {2115, "Parallel projection", 1609},
    {2116, "Perspective", 1610},
    {2121, "Solid: Union", 1627},
    {2122, "Solid: Subtract", 1628},
    {2123, "Solid: Intersect", 1629},
    {2124, "Solid: Outer Shell", 1630},
    {2131, "Section plane", 1623},
    {2132, "Update section plane", 1624},
    {2141, "Sculpt \u2014 pull with falloff", 1944},
    {2142, "Drape \u2014 project down", 1903},
    {2143, "Stamp \u2014 selected face as footprint", 1631},
    {2144, "Add detail", 1626},
    {2145, "Flip edge", 1820},
    {2151, "Push Face \u2014 T\u1ea1o Group c\u00f3 \u0111\u1ed9 d\u00e0y t\u00f9y ch\u1ec9nh t\u1eeb Face / Edge", 3302},
    {2152, "Xoay \u0111\u1ed1i t\u01b0\u1ee3ng theo tr\u1ee5c", 3306},
    {2153, "Face Maker \u2014 T\u1ea1o m\u1eb7t t\u1eeb c\u00e1c c\u1ea1nh", 3308},
    {2189, "DivoDavu", 3520},
    {2191, "Didov Ovazov - Select a shape to bend first", 3530},
    {2201, "KelvoScale - Box Scaling", 3550},
    {2202, "KelvoScale - Box Tapering", 3551},
    {2203, "KelvoScale - Box Planar Shearing", 3552},
    {2204, "KelvoScale - Box Stretching", 3553},
    {2211, "Joined Push Pull", 3600},
    {2212, "Joined Push Pull", 3601},
    {2213, "Round Push Pull", 3602},
    {2214, "Vector Push Pull", 3603},
    {2215, "Normal Push Pull", 3604},
    {2216, "Extrude Push Pull", 3605},
    {2217, "Follow Push Pull", 3606},
};

// A linear search over a short table. Null for an unknown id, which the two lookups below turn
// into an empty tooltip and menu id 0.
const CommandButtonRow* command_row(std::int32_t id) {
    for (const CommandButtonRow& row : kCommandButtons)
        if (row.id == id) return &row;
    return nullptr;
}

// One button of a toolbar's list: a tool (its kind), a split button (its group) or a
// command (its id).
struct ButtonSpec {
    enum Kind : std::uint8_t { Tool, Split, Command } kind;
    std::int32_t value;
};
using T = ButtonSpec;

// The position in the array is the toolbar id, so entries must stay in id order. The Split values
// 1 and 2 are group numbers, not tool kinds.
const std::vector<ButtonSpec>& toolbar_specs(std::int32_t id) {
    static const std::array<std::vector<ButtonSpec>, kToolbarCount> specs = {{
        {{T::Tool, 0}, {T::Tool, 7}, {T::Split, 1}, {T::Split, 2}},
        {{T::Tool, 3}, {T::Tool, 25}, {T::Tool, 4}, {T::Tool, 5}, {T::Tool, 23}, {T::Tool, 6}},
        {{T::Tool, 8}, {T::Tool, 9}, {T::Tool, 10}},
        {{T::Command, 2006}, {T::Command, 2007}, {T::Command, 2009}, {T::Command, 2008}},
        {{T::Command, 2001}, {T::Command, 2002}, {T::Command, 2003}},
        {{T::Command, 2004}, {T::Command, 2005}},
        {{T::Command, 2101}, {T::Command, 2102}, {T::Command, 2103}, {T::Command, 2104},
         {T::Command, 2105}, {T::Command, 2106}, {T::Command, 2107}},
        {{T::Command, 2111}, {T::Command, 2112}, {T::Command, 2113}, {T::Command, 2114},
         {T::Command, 2115}, {T::Command, 2116}},
        {{T::Command, 2121}, {T::Command, 2122}, {T::Command, 2123}, {T::Command, 2124}},
        {{T::Command, 2131}, {T::Command, 2132}},
        {{T::Command, 2141}, {T::Command, 2142}, {T::Command, 2143}, {T::Command, 2144},
         {T::Command, 2145}},
        {{T::Command, 2153}, {T::Command, 2151}, {T::Command, 2152}},
        {{T::Command, 2189}},
        {{T::Command, 2201}, {T::Command, 2202}, {T::Command, 2203}, {T::Command, 2204}},
        {{T::Command, 2211}, {T::Command, 2212}, {T::Command, 2213}, {T::Command, 2214},
         {T::Command, 2215}, {T::Command, 2216}, {T::Command, 2217}},
        {{T::Command, 2191}},
    }};
    // A static empty list lets the function return a reference for an id out of range too.
    static const std::vector<ButtonSpec> none;
    if (id < 0 || id >= kToolbarCount) return none;
    return specs[static_cast<std::size_t>(id)];
}

constexpr gui::Argb kActiveInk = 0xFFB85C2Eu;
constexpr gui::Argb kIdleInk = 0xFF4B5361u;

void fill_px(gui::PaintSurface& dc, std::int32_t left, std::int32_t top, std::int32_t right,
             std::int32_t bottom, std::uint32_t rgb) {
    // Empty and inverted rectangles are dropped here, so callers need not check small sizes. The
    // colours passed in have no alpha byte, unlike those given to fill_path.
    if (right > left && bottom > top) dc.fill_rect(gui::Rect{left, top, right, bottom}, rgb);
}

// The hash step of the fingerprints.
void mix(std::uint64_t& seed, std::uint64_t value) {
    // Shifting the seed into the sum makes the result depend on order, so the same values mixed in
    // another order generally give another hash.
    seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}
void mix_rect(std::uint64_t& seed, const gui::Rect& r) {
    // Going through 32 bits first stops sign extension: -1 is mixed as 0xFFFFFFFF.
    for (std::int32_t v : {r.left, r.top, r.right, r.bottom})
        mix(seed, static_cast<std::uint64_t>(static_cast<std::uint32_t>(v)));
}

// The image and the valid flag are separate: after a drag the flag is clear but the image stays,
// and the next paint draws into it again if the size still fits.
struct ToolbarCache {
    std::unique_ptr<gui::ImagePaintSurface> image;
    std::int32_t width = 0, height = 0;
    std::uint64_t fingerprint = 0;
    bool valid = false;
    std::uint64_t hits = 0;
};
ToolbarCache g_cache;

// The band the window lays out (no rows while it places no toolbars).
void copy_area(gui::PaintSurface& dc, const gui::ImagePaintSurface& from, const gui::Rect& r) {
    // The palette rectangle has width 0 while the palette is off, and is then skipped.
    if (r.width() > 0 && r.height() > 0) dc.copy_rect(from, r);
}

std::int32_t band_height() { return toolbar_band_height(); }

}  // namespace

// An empty result for an unknown id makes toolbar_tooltip_placement hide the tip.
std::u16string command_tooltip(std::int32_t id) {
    const CommandButtonRow* row = command_row(id);
    return row ? utf8_to_utf16(row->tooltip) : std::u16string();
}

// Returns 0 both for an unknown id and for a command that acts itself, so a caller cannot tell the
// two apart by this value.
std::int32_t toolbar_command_menu_id(std::int32_t id) {
    const CommandButtonRow* row = command_row(id);
    return row ? row->menu : 0;
}

std::vector<ToolbarButton> toolbar_buttons_of(std::int32_t toolbar_id) {
    const AppState& s = app();
    std::vector<ToolbarButton> out;
    const std::int32_t side = ui_scaled(32), drop = ui_scaled(13), space = ui_scaled(5);
    // Centres the button in its row: at scale 1, (44 - 32) / 2 = 6 px above and below.
    const std::int32_t y = (ui_scaled(44) - side) / 2;
    std::int32_t x = 0;
    for (const ButtonSpec& spec : toolbar_specs(toolbar_id)) {
        ToolbarButton b;
        b.rect = {x, y, x + side, y + side};
        if (spec.kind == ButtonSpec::Command) {
            b.is_command = 1;
            b.command_id = spec.value;
        } else if (spec.kind == ButtonSpec::Split) {
            b.group = static_cast<std::uint32_t>(spec.value);
            // A split button stands for whichever tool of its group was used last, so its icon,
            // its active state and its tooltip follow the application state.
            b.tool_kind = spec.value == 1 ? s.last_line_tool : s.last_shape_tool;
            b.dropdown_rect = {x + side, y, x + side + drop, y + side};
            // Moves past the drop-down part before the usual step. At scale 1 a split button at x
            // 74 covers 74 to 106, its drop-down 106 to 119, and the next button starts at 124.
            x += drop;
        } else {
            b.tool_kind = spec.value;
        }
        x += side + space;
        out.push_back(b);
    }
    return out;
}

bool palette_group_start(ToolKind kind) {
    return kind == 1 || kind == 3 || kind == 4 || kind == 8 || kind == 11;
}

std::vector<PaletteButton> palette_buttons() {
    std::vector<PaletteButton> out;
    // With the large tool set off the list is empty, so palette tools cannot be matched by the
    // tooltip either.
    if (!app().large_tool_set) return out;
    std::int32_t y = toolbar_area_height() + ui_scaled(4);
    const std::int32_t left = (ui_scaled(48) - ui_scaled(30)) / 2;
    for (ToolKind kind : tool_palette_order()) {
        // At scale 1 the buttons step by 32 px. The first three start 4, 36 and 68 px below the
        // toolbar area; kind 1 opens a group, so it starts at 107 and not at 100. The first button
        // never gets a gap.
        if (!out.empty() && palette_group_start(kind)) y += ui_scaled(7);
        out.push_back({kind, {left, y, left + ui_scaled(30), y + ui_scaled(30)}});
        y += ui_scaled(30) + ui_scaled(2);
    }
    return out;
}

ButtonState toolbar_button_state(const ToolbarButton& b) {
    const AppState& s = app();
    ButtonState st;
    if (b.is_command != 1) {
        // A tool button counts as active only outside the navigation modes; during Orbit, Pan or
        // Zoom the matching command button is lit in its place.
        st.active = b.tool_kind == s.active_tool_kind && s.nav_mode == NavMode::None;
        st.hovered = s.hover_is_tool && s.hover_command == 0 && s.hover_tool_kind == b.tool_kind;
        return st;
    }
    st.hovered = s.hover_command == b.command_id;
    // Only commands that reflect a lasting state are listed. The others, such as Save or Undo, can
    // be hovered but are never active.
    switch (b.command_id) {
        case 2006: st.active = s.nav_mode == NavMode::Orbit; break;
        case 2007: st.active = s.nav_mode == NavMode::Pan; break;
        case 2009: st.active = s.nav_mode == NavMode::Zoom; break;
        case 2111: st.active = s.beauty; break;
        case 2112: st.active = s.monochrome; break;
        case 2113: st.active = s.back_faces_tinted; break;
        case 2114: st.active = s.show_edges; break;
        case 2115: st.active = s.view_camera.ortho; break;
        // Two-point perspective turns this button off as well, so with a non-orthographic camera
        // neither projection button is lit in that mode.
        case 2116: st.active = !s.view_camera.ortho && !input_state().two_point_perspective; break;
        default: break;
    }
    return st;
}

ButtonState palette_button_state(const PaletteButton& p) {
    const AppState& s = app();
    // The navigation mode is not consulted here, so the palette keeps the current tool marked
    // while the view is being orbited or panned.
    return {p.tool == s.active_tool_kind, s.hover_is_tool && s.hover_command == 0 && s.hover_tool_kind == p.tool};
}

void add_rounded_rect(gui::PaintPath& path, double x, double y, double width, double height,
                      double radius) {
    constexpr double kPi = 3.14159265358979323846;
    // With y pointing down the angles run clockwise, from the left edge through top left, top
    // right, bottom right and bottom left. The radius should be at most half the shorter side, or
    // the corners overlap.
    path.arc(x + radius, y + radius, radius, kPi, 1.5 * kPi);
    path.arc(x + width - radius, y + radius, radius, 1.5 * kPi, 2 * kPi);
    path.arc(x + width - radius, y + height - radius, radius, 0, 0.5 * kPi);
    path.arc(x + radius, y + height - radius, radius, 0.5 * kPi, kPi);
    path.close();
}

void draw_button_highlight(gui::PaintSurface& dc, const gui::Rect& rect, bool active, bool hovered) {
    if (!active && !hovered) return;
    const double s = g_ui_scale;
    // The box reaches 3 px beyond the button at scale 1, so a 32 px button gets a 38 px box.
    // Buttons are 5 px apart, which keeps the box off the neighbour's icon. The active colours win
    // over the hovered ones.
    const std::int32_t g = ui_scaled(3);
    gui::PaintPath path;
    add_rounded_rect(path, rect.left - g, rect.top - g, rect.width() + 2 * g, rect.height() + 2 * g, 5.0 * s);
    dc.save();
    dc.set_antialias(true);
    dc.fill_path(path, active ? 0xFFFBF0E9u : 0xFFEDEFF2u);
    gui::StrokeStyle pen;
    pen.width = 1.0 * s;
    dc.stroke_path(path, active ? 0xFFB85C2Eu : 0xFFD6C4B2u, pen);
    dc.restore();
}

void blit_icon(gui::PaintSurface& dc, bool is_command, std::int32_t id, const gui::Rect& rect,
               std::uint32_t tint) {
    const int w = rect.width(), h = rect.height();
    if (w <= 0 || h <= 0) return;
    // Only the width enters the key, as the icons are square; both callers pass square rectangles.
    // The tint is part of it, so the idle and the active icon are separate bitmaps.
    const IconKey key = is_command ? toolbar_icon_key(id, w, tint) : tool_icon_key(id, w, tint);
    IconBitmapCache& cache = icon_bitmap_cache();
    cairo_surface_t* bitmap = cache.find(key);
    if (!bitmap) {
        // The cache renders on a miss; the scratch context only receives the copy.
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        // The drawing call needs a context, but its output on the 1 x 1 surface is thrown away;
        // what matters is that the bitmap is in the cache afterwards.
        cairo_t* cr = cairo_create(scratch);
        cairo_status_t status = CAIRO_STATUS_SUCCESS;
        if (is_command)
            draw_cached_icon(cr, status, key, gui::Rect{0, 0, w, h}, ToolbarIcon{id, tint});
        else
            draw_cached_icon(cr, status, key, gui::Rect{0, 0, w, h}, ToolIcon{id, tint});
        cairo_destroy(cr);
        cairo_surface_destroy(scratch);
        // Asks again after the drawing. The bitmap belongs to the cache and is not destroyed here;
        // if there is still none, the button is left without an icon.
        bitmap = cache.find(key);
        if (!bitmap) return;
    }
    // Cairo requires a flush before a surface's pixels are read directly.
    cairo_surface_flush(bitmap);
    const gui::ImageView view{cairo_image_surface_get_data(bitmap), cairo_image_surface_get_width(bitmap),
                              cairo_image_surface_get_height(bitmap), cairo_image_surface_get_stride(bitmap),
                              true};
    // Cairo gives a null data pointer for a surface that is in error or finished.
    if (!view.pixels) return;
    dc.draw_image(view, rect.left, rect.top, w, h, true);
}

// Covers what paint_toolbars_now draws from, apart from the drag state, which paint_toolbars
// handles before it gets here. A missing input would leave an outdated picture on screen until
// something else changed.
std::uint64_t toolbar_paint_fingerprint() {
    const AppState& s = app();
    std::uint64_t h = 0x7a1b0c3d5e6f8091ull;
    const std::int32_t area = toolbar_area_height();
    mix(h, static_cast<std::uint32_t>(chrome_client_width()));
    mix(h, static_cast<std::uint32_t>(ui_scaled(24) + area + s.view_height));
    std::uint32_t scale_bits = 0;
    // The raw bits are mixed because a conversion to an integer would make 1.25 and 1.5 equal. The
    // copy relies on the scale being a 4-byte float.
    std::memcpy(&scale_bits, &g_ui_scale, sizeof scale_bits);
    mix(h, scale_bits);
    mix(h, static_cast<std::uint32_t>(band_height()));
    mix(h, static_cast<std::uint32_t>(area));
    mix(h, s.large_tool_set ? 1 : 0);
    for (const ToolbarPlacement& p : toolbar_rows_layout()) {
        mix(h, static_cast<std::uint32_t>(p.id));
        mix(h, static_cast<std::uint32_t>(p.x));
        mix(h, static_cast<std::uint32_t>(p.row));
        mix(h, static_cast<std::uint32_t>(p.width));
    }
    for (const ToolbarButton& b : placed_toolbar_buttons()) {
        const ButtonState st = toolbar_button_state(b);
        mix(h, b.is_command);
        mix(h, static_cast<std::uint32_t>(b.tool_kind));
        mix(h, static_cast<std::uint32_t>(b.command_id));
        mix(h, b.group);
        // One bit per flag keeps the combinations apart: first and hovered is 5, active and
        // hovered is 6.
        mix(h, (b.first_in_toolbar ? 1u : 0u) + (st.active ? 2u : 0u) + (st.hovered ? 4u : 0u));
        mix_rect(h, b.rect);
        mix_rect(h, b.dropdown_rect);
    }
    if (s.large_tool_set) {
        const std::vector<PaletteButton> palette = palette_buttons();
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const PaletteButton& p = palette[i];
            const ButtonState st = palette_button_state(p);
            const bool group = i > 0 && palette_group_start(p.tool);
            mix(h, static_cast<std::uint32_t>(p.tool));
            mix(h, (st.active ? 2u : 0u) + (st.hovered ? 4u : 0u) + (group ? 8u : 0u));
            mix_rect(h, p.rect);
        }
    }
    return h;
}

// Paints back to front: backgrounds and lines first, then grips and buttons, then the drag ghost
// over the toolbars. Coordinates are client pixels on the window and on the kept image alike.
void paint_toolbars_now(gui::PaintSurface& dc) {
    const AppState& s = app();
    const double sc = g_ui_scale;
    const std::int32_t W = chrome_client_width();
    const std::int32_t band = band_height();
    const std::int32_t area = toolbar_area_height();
    const std::int32_t row_h = ui_scaled(44);
    const std::int32_t px1 = ui_scaled(1);
    const bool palette = s.large_tool_set;
    const std::int32_t palette_w = ui_scaled(48);
    const std::int32_t palette_bottom = area + s.view_height;

    dc.save();
    dc.set_antialias(true);
    // 1. The band's gradient.
    {
        gui::PaintPath rect;
        rect.rectangle(0, 0, W, band);
        gui::LinearGradient ramp;
        ramp.x0 = 0;
        ramp.y0 = 0;
        ramp.x1 = 0;
        ramp.y1 = band;
        ramp.stops = {{0.0, 0xFFFBFAF8u}, {1.0, 0xFFECE9E3u}};
        dc.fill_path(rect, ramp);
    }
    // 2. and 3. The palette column and the border lines.
    if (palette) fill_px(dc, 0, area, palette_w, palette_bottom, 0xFFFFFF);
    fill_px(dc, 0, band - px1, W, band, 0xDDE1E7);
    if (palette) fill_px(dc, palette_w - px1, area, palette_w, palette_bottom, 0xDDE1E7);

    // 4. The grips.
    const std::int32_t dot = std::max(1, px1);
    for (const ToolbarPlacement& p : toolbar_rows_layout()) {
        const std::int32_t top = p.row * row_h;
        const std::uint32_t colour = p.id == s.dragged_toolbar ? 0xB85C2E : 0xB2B2AC;
        // At scale 1 the dots lie at 12, 15 and so on up to 30 in a 44 px row, seven in each of
        // two columns. The step is at least 1, since a step of 0 would never end the loop.
        for (std::int32_t y = top + ui_scaled(12); y < top + row_h - ui_scaled(12); y += std::max(1, ui_scaled(3)))
            for (std::int32_t x : {p.x + ui_scaled(3), p.x + ui_scaled(6)}) fill_px(dc, x, y, x + dot, y + dot, colour);
    }

    // 5. The buttons.
    for (const ToolbarButton& b : placed_toolbar_buttons()) {
        if (b.first_in_toolbar) {
            // Integer division finds the row's top from the button: at scale 1 a button in row 1
            // has top 50, and 50 / 44 * 44 is 44. The check guards against dividing by 0.
            const std::int32_t top = row_h > 0 ? b.rect.top / row_h * row_h : 0;
            const std::int32_t x = b.rect.left - ui_scaled(7);
            fill_px(dc, x, top + ui_scaled(8), x + px1, top + row_h - ui_scaled(8), 0xE6E9ED);
        }
        const ButtonState st = toolbar_button_state(b);
        draw_button_highlight(dc, b.rect, st.active, st.hovered);
        blit_icon(dc, b.is_command == 1, b.is_command == 1 ? b.command_id : b.tool_kind, b.rect, st.active ? kActiveInk : kIdleInk);
        if (b.group != 0 && b.dropdown_rect.right > b.dropdown_rect.left) {
            const double cx = (b.dropdown_rect.left + b.dropdown_rect.right) / 2.0;
            // The arrow sits 4 units below the middle of the drop-down part and points down.
            const double cy = (b.dropdown_rect.top + b.dropdown_rect.bottom) / 2.0 + 4.0 * sc;
            gui::PaintPath tri;
            tri.move_to(cx - 3.5 * sc, cy - 2.0 * sc);
            tri.line_to(cx + 3.5 * sc, cy - 2.0 * sc);
            tri.line_to(cx, cy + 2.5 * sc);
            tri.close();
            dc.fill_path(tri, kIdleInk);
        }
    }

    // 6. The dragged toolbar's ghost and where it would go.
    if (s.dragged_toolbar != -1) {
        const std::vector<ToolbarPlacement>& placements = toolbar_rows_layout();
        const ToolbarPlacement* dragged = nullptr;
        for (const ToolbarPlacement& p : placements)
            if (p.id == s.dragged_toolbar) dragged = &p;
        // A dragged toolbar that has no row gets neither a ghost nor a marker.
        if (dragged) {
            // Subtracting the grab offset keeps the ghost under the pointer at the point where it
            // was picked up. Only x follows the pointer; the ghost stays in the toolbar's own row.
            const std::int32_t left = s.toolbar_drag_x - s.toolbar_grab_offset;
            const std::int32_t top = dragged->row * row_h;
            gui::PaintPath ghost;
            ghost.rectangle(left, top + ui_scaled(4), dragged->width, row_h - ui_scaled(8));
            dc.fill_path(ghost, 0x46B85C2Eu);
            gui::StrokeStyle pen;
            pen.width = 1.0 * sc;
            dc.stroke_path(ghost, 0xC8B85C2Eu, pen);

            // The index is counted without the dragged toolbar, so it has to be looked up in a
            // list that leaves it out too. The ghost's left edge is used, so the marker agrees
            // with what is shown.
            const std::size_t index = toolbar_drop_index(left, s.dragged_toolbar);
            std::vector<std::int32_t> others;
            for (std::int32_t id : s.toolbar_layout.order)
                if (id != s.dragged_toolbar) others.push_back(id);
            // Stays null when the drop is at the end of the order, or when the toolbar at that
            // index has no row; the marker then goes after the last row.
            const ToolbarPlacement* at = nullptr;
            if (index < others.size())
                for (const ToolbarPlacement& p : placements)
                    if (p.id == others[index]) at = &p;
            std::int32_t mx = 0, mrow = 0;
            if (at) {
                // Half of the 14 units between toolbars, which puts the bar in the middle of the
                // gap.
                mx = at->x - ui_scaled(7);
                mrow = at->row;
            } else {
                // Right of the rightmost toolbar of the last row.
                const std::int32_t last_row = ToolbarLayout::row_count(placements) - 1;
                for (const ToolbarPlacement& p : placements)
                    if (p.row == last_row) mx = std::max(mx, p.x + p.width + ui_scaled(7));
                mrow = std::max(0, last_row);
            }
            const std::int32_t mtop = mrow * row_h;
            gui::PaintPath marker;
            marker.move_to(mx, mtop + 5.0 * sc);
            marker.line_to(mx, mtop + row_h - 5.0 * sc);
            gui::StrokeStyle bar;
            bar.width = 3.0 * sc;
            dc.stroke_path(marker, kActiveInk, bar);
        }
    }

    // 7. The palette's buttons.
    if (palette) {
        const std::vector<PaletteButton> buttons = palette_buttons();
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            const PaletteButton& p = buttons[i];
            if (i > 0 && palette_group_start(p.tool)) {
                // Between two groups there are 2 + 7 = 9 px at scale 1; the line lies 4 px above
                // the new group, close to the middle.
                const std::int32_t y = p.rect.top - ui_scaled(4);
                fill_px(dc, ui_scaled(8), y, palette_w - ui_scaled(8), y + px1, 0xE6E9ED);
            }
            const ButtonState st = palette_button_state(p);
            draw_button_highlight(dc, p.rect, st.active, st.hovered);
            blit_icon(dc, false, p.tool, p.rect, st.active ? kActiveInk : kIdleInk);
        }
    }
    dc.restore();
}

void paint_toolbars(gui::PaintSurface& dc) {
    ToolbarCache& c = g_cache;
    const AppState& s = app();
    // The ghost moves with the pointer, so a kept picture would rarely match. Clearing the flag
    // forces one full repaint after the drop.
    if (s.dragged_toolbar != -1) {
        c.valid = false;
        paint_toolbars_now(dc);
        return;
    }
    const std::int32_t W = std::max(1, chrome_client_width());
    const std::int32_t band = band_height();
    const std::int32_t area = toolbar_area_height();
    const std::int32_t height = std::max(1, ui_scaled(24) + area + s.view_height);
    // Only the band and the palette column are copied to the window, so the viewport between them
    // is left untouched although the image spans the whole client area.
    const gui::Rect band_rect{0, 0, W, band};
    const gui::Rect palette_rect{0, area, s.large_tool_set ? ui_scaled(48) : 0, area + s.view_height};
    const std::uint64_t fingerprint = toolbar_paint_fingerprint();
    if (c.valid && c.image && c.fingerprint == fingerprint && c.width == W && c.height == height) {
        ++c.hits;
        copy_area(dc, *c.image, band_rect);
        copy_area(dc, *c.image, palette_rect);
        return;
    }
    // A change of content alone reuses the image; only a new size needs another one.
    if (!c.image || c.width != W || c.height != height) {
        // The old image is released before the new one is made, so two images of window size never
        // exist together.
        c.image.reset();
        c.valid = false;
        auto image = std::make_unique<gui::ImagePaintSurface>(W, height);
        if (image->width() != W || image->height() != height) {
            // No image of that size: the band is painted as it is, every time.
            paint_toolbars_now(dc);
            return;
        }
        c.image = std::move(image);
        c.width = W;
        c.height = height;
    }
    // The gradient and the palette's fill are opaque and cover both copied areas, so nothing of
    // the previous picture shows through and no clearing is needed.
    paint_toolbars_now(*c.image);
    copy_area(dc, *c.image, band_rect);
    copy_area(dc, *c.image, palette_rect);
    // Stored only after the painting is done, so the image is never marked valid before it holds
    // the matching picture.
    c.fingerprint = fingerprint;
    c.valid = true;
}

// Frees the image and also sets the hit count back to 0.
void reset_toolbar_cache() { g_cache = ToolbarCache{}; }

// Counts the paints served by copying alone since the last reset; repaints and paints during a
// drag are not included.
std::uint64_t toolbar_cache_hits() { return g_cache.hits; }

}  // namespace zelkor
