/*
 * Lays out the scene tabs for the current client width, draws the band with its strip and its
 * raised and hovered tabs, and records a hit rectangle for each tab drawn. The record is shared
 * state: painting empties and refills it and mouse handling reads it through the accessor, so it
 * mirrors the last paint rather than the current document. Label, colour and hit are tied together
 * by the scene index that each tab carries.
 */
#include "app/chrome/scene_tabs.h"

#include <string>

#include "app/app_state.h"
#include "app/chrome/toolbars.h"
#include "app/chrome/chrome_layout.h"
#include "app/chrome/chrome_mouse.h"
#include "app/services/gui_services.h"
#include "app/services/shell_state.h"
#include "app/services/ui_scale.h"

namespace zelkor {
namespace {
std::vector<SceneTabHit> g_hits;
}  // namespace

const std::vector<SceneTabHit>& scene_tab_hits() { return g_hits; }

void paint_scene_tabs(gui::PaintSurface& dc) {
    // Emptied ahead of the early returns, so a hidden band leaves no tab that could still be hit.
    g_hits.clear();
    const AppState& s = app();
    if (!s.scene_tabs || s.document.scenes.empty() || ui_scaled(23) <= 0) return;
    const double sc = g_ui_scale;
    const std::int32_t y0 = toolbar_band_height();
    const std::int32_t band = ui_scaled(23);
    const std::int32_t W = chrome_client_width();
    dc.fill_rect(gui::Rect{0, y0, W, y0 + band}, 0xFFFFFF);
    dc.fill_rect(gui::Rect{0, y0 + band - ui_scaled(1), W, y0 + band}, 0xDDE1E7);

    const gui::FontDesc font = ui_message_font(backend());
    std::vector<std::string> labels;
    labels.reserve(s.document.scenes.size());
    for (std::size_t i = 0; i < s.document.scenes.size(); ++i)
        labels.push_back(scene_tab_label(s.document.scenes[i].name, i));
    // Measuring goes through the callback, so the layout uses the same font as the drawing below.
    const std::vector<SceneTab> tabs = scene_tab_layout(
        labels, y0, W, [&](const std::string& label) { return dc.measure_text(label, font).width; });
    if (tabs.empty()) return;

    dc.save();
    dc.set_antialias(true);
    {
        // The strip behind the tabs reaches from the first tab's margin to the last's gap.
        const std::int32_t final_x = tabs.back().rect.right - ui_scaled(6) + ui_scaled(2);
        // At scale 1 the strip runs from y0 + 1 to y0 + 22 (23 + 6 - 8 = 21 high), which stops it
        // just above the separator row.
        gui::PaintPath strip;
        add_rounded_rect(strip, 6.0 * sc, y0 + ui_scaled(4) - ui_scaled(3), ui_scaled(3) + final_x - ui_scaled(2),
                         band + 2 * ui_scaled(3) - ui_scaled(8), 8.0 * sc);
        dc.fill_path(strip, 0xFFEDEFF2u);
    }
    const std::int32_t current = chrome_input().current_scene_index;
    const std::int32_t hovered = chrome_input().hovered_scene_tab;
    gui::TextFormat format;
    format.vcenter = true;
    format.end_ellipsis = true;
    for (const SceneTab& tab : tabs) {
        const gui::Rect& r = tab.rect;
        const bool is_current = tab.scene == current;
        if (is_current || tab.scene == hovered) {
            gui::PaintPath shape;
            add_rounded_rect(shape, r.left, r.top, r.width(), r.height(), 6.0 * sc);
            if (is_current) {
                dc.fill_path(shape, 0xFFFFFFFFu);
                gui::StrokeStyle pen;
                pen.width = 1.0 * sc;
                dc.stroke_path(shape, 0xFFD8DCE2u, pen);
            } else {
                dc.fill_path(shape, 0x78FFFFFFu);
            }
        }
        const gui::Rect text{r.left + ui_scaled(10), r.top, r.right - ui_scaled(8), r.bottom};
        // Fewer tabs than labels may come back, so the label is looked up by scene number and not
        // by loop position.
        dc.draw_text(text, labels[static_cast<std::size_t>(tab.scene)], font,
                     is_current ? 0xFF10141Cu : 0xFF8A919Cu, format);
        g_hits.push_back({r, static_cast<std::uint64_t>(tab.scene)});
    }
    dc.restore();
}

}  // namespace zelkor
