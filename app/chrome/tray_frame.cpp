/*
 * Paints the tray from top to bottom and rebuilds, on each paint, the list of rectangles that can
 * be clicked. paint_tray lays the panels out on a tall virtual strip shifted up by the scroll
 * offset and clips it to the content rectangle; each title bar and open content takes a y and
 * returns the y below it. The strip's final y becomes the content height, which decides whether
 * there is a scrollbar and how far scrolling may go, so a changed height can need a second pass.
 * Painters, hover tests and thumb geometry share g_tray, so content_rect and the offset have to be
 * set before a panel is painted.
 */
#include "app/chrome/tray_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/app_state.h"
#include "app/chrome/entity_info_panel.h"
#include "app/chrome/instructor_panel.h"
#include "app/chrome/list_panels.h"
#include "app/chrome/model_panels.h"
#include "app/chrome/tray_widgets.h"
#include "app/chrome/view_panels.h"
#include "app/chrome/chrome_layout.h"
#include "app/chrome/chrome_mouse.h"
#include "app/chrome/panel_cache.h"
#include "app/services/perf_trace.h"
#include "app/services/shell_state.h"
#include "app/services/ui_scale.h"

namespace zelkor {

namespace {

TrayState g_tray;
double (*g_clock)() = nullptr;

double tray_clock() {
    return g_clock ? g_clock() : perf_clock_ms();
}

// Half-open like the rectangles themselves: of two bars at y 0 to 24 and 24 to 48, a mouse at y 24
// is only in the second, so two touching rows are never hovered together.
bool contains(const gui::Rect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

DibCache& title_cache() {
    static DibCache cache;
    return cache;
}

// Open and hovered come in as arguments and are not read again here, so the pixels match the cache
// key that paint_panel_title built from the same values.
void paint_title_content(gui::PaintSurface& dc, const gui::Rect& r, std::int32_t panel, bool open,
                         bool hovered) {
    const int h = r.height();
    fill_rect_color(dc, r, hovered ? 0xE5E9EF : 0xF3F4F6);
    const double cx = r.left + tsf(13), cy = r.top + h / 2;
    gui::PaintPath tri;
    // The triangle points down for an open panel and right for a closed one. At scale 1 in a bar
    // 24 high at the origin, the centre is (13, 12) and the open shape is (9, 10), (17, 10), (13,
    // 15).
    if (open) {
        tri.move_to(cx - tsf(4), cy - tsf(2));
        tri.line_to(cx + tsf(4), cy - tsf(2));
        tri.line_to(cx, cy + tsf(3));
    } else {
        tri.move_to(cx - tsf(2), cy - tsf(4));
        tri.line_to(cx + tsf(3), cy);
        tri.line_to(cx - tsf(2), cy + tsf(4));
    }
    tri.close();
    dc.save();
    dc.set_antialias(true);
    dc.fill_path(tri, 0xFF4B5361);
    dc.restore();
    gui::FontDesc semibold = ui_semibold_font(backend());
    draw_tray_text(dc, {r.left + ts(24), r.top, r.right - ts(8), r.bottom}, tray_panel_name(panel),
                   kTrayDarkText, kTextSingleLine | kTextEllipsis, semibold);
    const int pen = ts(1);
    fill_rect_color(dc, {r.left, r.bottom - pen, r.right, r.bottom}, kTrayOutline);
    fill_rect_color(dc, {r.left, r.top, r.right, r.top + pen}, kTrayOutline);
}

// The thumb is a capsule: a half circle at each end, with the radius half the width. It stays dark
// during a drag even when the mouse has left it, which is why thumb_dragging is tested beside the
// position.
void paint_thumb(gui::PaintSurface& dc) {
    const gui::Rect t = tray_scroll_thumb_rect();
    if (t.width() <= 0 || t.height() <= 0) return;
    const double w = t.width(), r = w / 2;
    gui::PaintPath path;
    path.arc(t.left + r, t.top + r, r, M_PI, 2 * M_PI);
    path.arc(t.left + r, t.bottom - r, r, 0, M_PI);
    path.close();
    const auto& mouse = chrome_input().last_client_mouse;
    const bool strong = g_tray.thumb_dragging || contains(t, mouse[0], mouse[1]);
    dc.save();
    dc.set_antialias(true);
    dc.fill_path(path, strong ? 0xFF787E88 : 0xFFB0B5BD);
    dc.restore();
}

// The panel's content painter from Y; the y below it.
int paint_panel_content(gui::PaintSurface& dc, const gui::Rect& layout, int y, std::int32_t panel) {
    // The panel painters that take the cursor report their height by moving p.y, while the
    // Instructor and Entity Info painters return the new y. Both forms must end at the y below the
    // content, or the next title bar lands in the wrong place.
    PanelCursor p{dc, layout, y};
    switch (panel) {
        case kPanelInstructor:
            return paint_instructor_panel(dc, layout, y);
        case kPanelEntityInfo:
            // Entity Info gets its margins here: 8 dip at each side, 6 above and 4 below.
            return paint_entity_info(dc, layout.left + ts(8), layout.right - ts(8), y + ts(6)) + ts(4);
        case kPanelMaterials:
            paint_materials_panel(p);
            return p.y;
        case kPanelComponents:
            paint_components_panel(p);
            return p.y;
        case kPanelSolidCheck:
            paint_solid_check_panel(p);
            return p.y;
        case kPanelTags:
            paint_tags_panel(p);
            return p.y;
        case kPanelLayers:
            paint_layers_panel(p);
            return p.y;
        case kPanelStyles:
            paint_styles_panel(p);
            return p.y;
        case kPanelFog:
            paint_fog_panel(p);
            return p.y;
        case kPanelShadows:
            paint_shadows_panel(p);
            return p.y;
        case kPanelSoftenEdges:
            paint_soften_panel(p);
            return p.y;
        case kPanelModelInfo:
            paint_model_info_panel(p);
            return p.y;
        case kPanelScenes:
            paint_scenes_panel(p);
            return p.y;
        case kPanelOutliner:
            paint_outliner_panel(p);
            return p.y;
        default:
            return y;
    }
}

}  // namespace

TrayState& tray_state() {
    return g_tray;
}
// Resets only the scroll, drag and layout state. The open flags live in AppState, and the replaced
// clock and the cached title images also stay as they are.
void reset_tray_state() {
    g_tray = TrayState{};
}
void set_tray_clock_for_testing(double (*clock)()) {
    g_clock = clock;
}

std::string tray_panel_name(std::int32_t panel) {
    static const char* const kNames[14] = {
        "Instructor", "Entity Info", "Materials",    "Components",  "Styles",
        "Shadows",    "Fog",         "Soften Edges", "Solid Check", "Tags",
        "Layers",     "Scenes",      "Outliner",     "Model Info"};
    return panel >= 0 && panel < 14 ? kNames[panel] : std::string();
}

bool& tray_panel_open_flag(std::int32_t panel) {
    AppState& s = app();
    // The slots follow the TrayPanel ids, not the on-screen order; slot 8, Solid Check, is the
    // flag named tray_inspector_open. The result is a reference into AppState, so assigning to it
    // opens or closes the panel.
    bool* flags[14] = {&s.tray_instructor_open, &s.tray_entity_open,    &s.tray_materials_open,
                       &s.tray_components_open, &s.tray_styles_open,    &s.tray_shadows_open,
                       &s.tray_fog_open,        &s.tray_soften_open,    &s.tray_inspector_open,
                       &s.tray_tags_open,       &s.tray_layers_open,    &s.tray_scenes_open,
                       &s.tray_outliner_open,   &s.tray_model_info_open};
    return panel >= 0 && panel < 14 ? *flags[panel] : s.tray_entity_open;
}

// The thumb's height is to the track as the visible height is to the content, and its travel is
// spread over the scroll range. At scale 1, with a tray from 0 to 626 and content of 1200, v is
// 600 and the thumb is 596 * 600 / 1200 = 298 high. At offset 600 its top is 28 + 298 = 326 and
// its bottom 624, two pixels above the tray's end. The 64-bit types keep the products from
// overflowing.
gui::Rect tray_scroll_thumb_rect() {
    const gui::Rect tray = tray_rect();
    if (tray.width() <= 0 || tray.height() <= 0) return {};
    const std::int64_t content_top = std::min(tray.top + ts(26), tray.bottom);
    const std::int64_t v = tray.bottom - content_top;
    const std::int64_t h = g_tray.content_height;
    if (v <= 0 || v >= h) return {};
    const std::int64_t four = ts(4);
    const std::int64_t t = std::max<std::int64_t>(ts(24), (v - four) * v / h);
    // The divisor is at least 1, and v >= h has already returned above, so the division is always
    // defined.
    const std::int64_t d = h - v < 2 ? 1 : h - v;
    const std::int64_t top = content_top + ts(2) + (v - four - t) * g_tray.scroll_offset / d;
    return {tray.right - ts(7), static_cast<int>(top), tray.right - ts(2),
            static_cast<int>(top + t)};
}

bool clamp_tray_scroll() {
    const gui::Rect content = tray_content_rect();
    const std::int64_t visible = content.bottom - content.top;
    // The upper limit is never below 0, as std::clamp needs its bounds in order. With content 1200
    // and 600 visible, an offset of 700 becomes 600 and the result is true; content shorter than
    // the view always gives 0.
    const std::int64_t most =
        std::max<std::int64_t>(0, static_cast<std::int64_t>(g_tray.content_height) - visible);
    const std::int32_t clamped =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(g_tray.scroll_offset, 0, most));
    const bool changed = clamped != g_tray.scroll_offset;
    g_tray.scroll_offset = clamped;
    return changed;
}

bool tray_hover(const gui::Rect& rect) {
    const auto& m = chrome_input().last_client_mouse;
    return contains(rect, m[0], m[1]) && contains(g_tray.content_rect, m[0], m[1]);
}

void add_tray_hit_area(std::int32_t kind, const gui::Rect& rect, std::int32_t arg) {
    g_tray.tray_hit_areas.push_back({kind, rect, arg});
}

gui::FontDesc tray_font() {
    return ui_message_font(backend());
}

std::string font_key_text(const gui::FontDesc& font) {
    // Size is kept to two decimals, so a font of 12 px and weight 400 adds "/12.00/400" to its
    // family name.
    char buf[48];
    std::snprintf(buf, sizeof buf, "/%.2f/%d", font.size_px, font.weight);
    return font.family + buf;
}

void paint_tray_outline(gui::PaintSurface& dc) {
    const gui::Rect t = tray_rect();
    if (t.width() < 40 || t.height() < 40) return;
    frame_rect(dc, t, kTrayOutline, ts(1));
}

int paint_panel_title(gui::PaintSurface& dc, const gui::Rect& layout, int y, std::int32_t panel) {
    const int h = ts(24);
    // Widened to 64 bits so that a y near the int limit cannot wrap round and pass the test.
    if (static_cast<std::int64_t>(y) + h > layout.bottom) return y;
    const gui::Rect r{layout.left, y, layout.right, y + h};
    // Registered before the cached paint, because a bar copied from the cache must be clickable
    // too. The rectangle is the whole bar, even where the clip hides part of it.
    add_tray_hit_area(tray_hit::panel_title, r, panel);
    const bool open = tray_panel_open_flag(panel);
    const bool hovered = tray_hover(r);
    char buf[64];
    // The key holds the bar's size but not its position, so scrolling reuses the image.
    // Instructor, open, not hovered, 240 wide at scale 1 starts "0|1|0|240|24|1000|". Anything new
    // that changes the pixels in paint_title_content has to be added here.
    std::snprintf(buf, sizeof buf, "%d|%d|%d|%d|%d|%ld|", panel, open ? 1 : 0, hovered ? 1 : 0,
                  r.width(), h, std::lround(static_cast<double>(g_ui_scale) * 1000.0));
    std::string key = buf;
    key += font_key_text(tray_font());
    key += '|';
    key += font_key_text(ui_semibold_font(backend()));
    paint_through_pool(title_cache(), dc, r, std::move(key), nullptr, [&](gui::PaintSurface& into) {
        paint_title_content(into, r, panel, open, hovered);
    });
    return y + h;
}

void paint_tray(gui::PaintSurface& dc) {
    AppState& s = app();
    TrayState& t = g_tray;
    // Emptied before the size test, so a tray that is hidden or too small leaves no clickable
    // areas from an earlier paint.
    t.tray_hit_areas.clear();
    t.outliner_rect = {};
    const gui::Rect tray = tray_rect();
    if (tray.width() < 40 || tray.height() < 40) return;

    fill_rect_color(dc, tray, 0xFFFFFF);
    const gui::Rect header{tray.left, tray.top, tray.right,
                           std::min(tray.top + ts(26), tray.bottom)};
    fill_rect_color(dc, header, 0xE9ECF0);
    draw_tray_text(dc, {tray.left + ts(10), header.top, tray.right - ts(8), header.bottom},
                   "Default Tray", kTrayDarkText, kTextSingleLine | kTextEllipsis,
                   ui_semibold_font(backend()));
    paint_tray_outline(dc);

    const gui::Rect content = tray_content_rect();
    // tray_hover tests against this rectangle, so it must be current before the first title bar is
    // painted. The clamp likewise has to come before layout_top is derived from the offset.
    t.content_rect = content;
    clamp_tray_scroll();
    const std::int32_t visible = content.bottom - content.top;
    const bool scrollbar = t.content_height > visible;
    // The layout reaches far below the tray: every row fits and the content simply grows;
    // the clip and the offset show the visible part.
    const int layout_top = content.top - t.scroll_offset;
    const gui::Rect layout{tray.left, layout_top, scrollbar ? tray.right - ts(8) : tray.right,
                           layout_top + 200000};

    dc.save();
    dc.clip_rect(content.left, content.top, content.width(), content.height());
    // A panel skipped below keeps -1, which tells the scroll request further down that it has no
    // position.
    t.panel_tops.fill(-1);
    struct Stamp {
        double at;
        std::int32_t panel;
    };
    std::vector<Stamp> stamps;
    const double start = tray_clock();
    int y = layout.top;
    for (std::int32_t panel : kTrayPaintOrder) {
        if (panel == kPanelLayers && !s.developer_info) continue;
        // The stamp is taken before the title bar, so a panel's logged time covers its title and
        // its content; the log's "title" figure is only the time before the first panel.
        if (stamps.size() < 15) stamps.push_back({tray_clock(), panel});
        t.panel_tops[static_cast<std::size_t>(panel)] = y - layout.top;
        y = paint_panel_title(dc, layout, y, panel);
        if (tray_panel_open_flag(panel)) y = paint_panel_content(dc, layout, y, panel);
    }
    dc.restore();

    const double end = tray_clock();
    if (std::FILE* log = perf_log_file(); log && end - start > 3.0) {
        std::fprintf(log, "%.3f trayprof %.2f | title %.2f", start, end - start,
                     (stamps.empty() ? end : stamps.front().at) - start);
        for (std::size_t i = 0; i < stamps.size(); ++i) {
            const double next = i + 1 < stamps.size() ? stamps[i + 1].at : end;
            std::fprintf(log, " %s %.2f", tray_panel_name(stamps[i].panel).c_str(),
                         next - stamps[i].at);
        }
        std::fputc('\n', log);
        std::fflush(log);
    }

    bool relayout = false;
    const std::int32_t height = y - layout.top;
    if (height != t.content_height) {
        t.content_height = height;
        const bool moved = clamp_tray_scroll();
        // The width depended on the old answer to whether a scrollbar is needed. On a first paint
        // the content height is 0 and the layout is full width; if the panels then turn out taller
        // than the view, they must be laid out again 8 dip narrower.
        relayout = (height > visible) != scrollbar || moved;
    }
    if (t.scroll_to_panel >= 0 && t.scroll_to_panel < 14) {
        const std::int32_t top = t.panel_tops[static_cast<std::size_t>(t.scroll_to_panel)];
        // A request for a panel that was not painted, such as Layers without developer_info, stays
        // pending until a later paint includes it.
        if (top >= 0) {
            t.scroll_offset = top;
            t.scroll_to_panel = -1;
            relayout = true;
        }
    }
    if (relayout) {
        clamp_tray_scroll();
        // The guard allows one nested pass, so a height that keeps changing cannot recurse without
        // end. The nested pass clears and refills the hit areas and paints the thumb, hence the
        // return here.
        if (t.repaint_guard == 0) {
            t.repaint_guard = 1;
            paint_tray(dc);
            t.repaint_guard = 0;
            return;
        }
    }
    paint_thumb(dc);
}

}  // namespace zelkor
