/*
 * Paints four panels from top to bottom through a shared cursor: a row is drawn at the cursor's y,
 * its clickable area is recorded with its index, and y moves down by the row's height. The values
 * come from the application state, which is read afresh at each paint and not changed here. The
 * order of the label tables therefore matters, as a row's place is both the value it is compared
 * with and the number a click delivers.
 */
#include "app/chrome/view_panels.h"

#include <cmath>
#include <cstdio>

#include "app/actions/chrome_queries.h"
#include "app/actions/tray_actions.h"
#include "app/app_state.h"
#include "app/chrome/tray_frame.h"
#include "app/document/wide_texts.h"

namespace zelkor {

namespace {

// Indexed by the result of current_face_style and recorded as the click's value, so the order must
// match those codes.
constexpr const char* kFaceStyles[5] = {"Wireframe", "Hidden Line", "Shaded", "X-ray",
                                        "Monochrome"};
// Runs parallel to kFogLevels: row i is ticked by comparing the fog with level i.
constexpr const char* kFogRows[4] = {"Off", "Light", "Medium", "Heavy"};
constexpr const char* kLightingRows[5] = {"Exterior sun", "Overcast", "Interior warm", "Dusk",
                                          "Night"};

// As tall as the step the cursor takes afterwards, so neighbouring rows touch without a gap or an
// overlap.
gui::Rect row_rect(const PanelCursor& p) {
    return {p.layout.left + ts(4), p.y, p.layout.right - ts(4), p.y + ts(22)};
}

// The sum is taken in 64 bits so that a large y cannot overflow; a row ending exactly on the
// bottom edge still fits.
bool fits(const PanelCursor& p, int h) {
    return static_cast<std::int64_t>(p.y) + h <= p.layout.bottom;
}

// An option row of the four panels: glyph column 24s, accent, dark text.
void option(PanelCursor& p, const char* label, bool ticked, bool radio, std::int32_t kind,
            std::int32_t arg) {
    OptionRow row;
    row.rect = row_rect(p);
    row.box_width = ts(24);
    row.ticked = ticked;
    row.radio = radio;
    row.accent = true;
    row.label = label;
    paint_option_row(p.dc, row);
    // The painted rectangle is also the clickable one, so it has to be recorded before y moves on.
    add_tray_hit_area(kind, row.rect, arg);
    p.y += ts(22);
}

}  // namespace

// Shaded has no flag of its own: 2 is what remains when none of the four is set.
int current_face_style() {
    const AppState& s = app();
    if (s.wireframe) return 0;
    if (s.hidden_line) return 1;
    if (s.xray) return 3;
    if (s.monochrome) return 4;
    return 2;
}

void paint_styles_panel(PanelCursor& p) {
    paint_section_header(p, "Face Style");
    const int style = current_face_style();
    for (int i = 0; i < 5; ++i)
        option(p, kFaceStyles[i], i == style, true, tray_hit::face_style, i);
    paint_section_header(p, "Show");
    for (int i = 0; i < 7; ++i)
        option(p, style_toggle_name(i), style_toggle_flag(i), false, tray_hit::style_show_toggle,
               i);
    p.y += ts(4);
}

void paint_fog_panel(PanelCursor& p) {
    const float fog = app().fog;
    // The tolerance absorbs float rounding. A fog value between two levels ticks no row.
    for (int i = 0; i < 4 && fits(p, ts(22)); ++i)
        option(p, kFogRows[i], std::fabs(fog - kFogLevels[i]) < 0.001f, true, tray_hit::fog_level,
               i);
    p.y += ts(4);
}

void paint_shadows_panel(PanelCursor& p) {
    const AppState& s = app();
    if (fits(p, ts(22)))
        option(p, "Show shadows", s.shadows_on, false, tray_hit::shadows_toggle, 0);
    const int minutes = s.shadow_minute;
    // Maps minutes 300 to 1140 (05:00 to 19:00) onto 0 to 1: 720, noon, gives 420 / 840 = 0.5.
    // Times outside are clamped by the slider row.
    paint_slider_row(p, "Time", time_of_day_text(minutes),
                     (static_cast<double>(minutes) - 300.0) / 840.0, tray_hit::shadow_time_slider,
                     ts(22));
    // Days count from 1, so day 1 gives 0, day 183 gives 182 / 364 = 0.5 and day 365 gives 1.
    paint_slider_row(p, "Date", format_day_of_year(s.shadow_day),
                     (static_cast<double>(s.shadow_day) - 1.0) / 364.0,
                     tray_hit::shadow_date_slider, ts(22));
    if (p.layout.bottom >= static_cast<std::int64_t>(p.y) + ts(20)) {
        paint_subheading_line(
            p.dc, {p.layout.left + ts(10), p.y + ts(4), p.layout.right - ts(8), p.y + ts(20)},
            "Render Lighting");
        p.y += ts(20);
    }
    for (int i = 0; i < 5 && fits(p, ts(22)); ++i)
        option(p, kLightingRows[i], s.light_preset == i, true, tray_hit::lighting_preset, i);
    p.y += ts(4);
}

void paint_soften_panel(PanelCursor& p) {
    const AppState& s = app();
    const gui::Rect& L = p.layout;
    for (int i = 0; i < 5 && fits(p, ts(22)); ++i) {
        const float angle = kSoftenAngles[i];
        std::string label = number_text_g(angle) + "°";
        if (std::fabs(angle - 30.0f) < 0.001f) label += "  (default)";
        // The row holds only a pointer to the text, so the label string must live until this call
        // returns.
        option(p, label.c_str(), std::fabs(s.soften_angle_deg - angle) < 0.001f, true,
               tray_hit::soften_angle, i);
    }
    if (fits(p, ts(22))) {
        // Shows the angle in force even when it equals none of the choices and no row above is
        // ticked.
        paint_note_line(p.dc, {L.left + ts(8), p.y, L.right - ts(8), p.y + ts(22)},
                        "Current angle: " + number_text_g(s.soften_angle_deg) + "°");
        p.y += ts(22);
    }
    if (fits(p, ts(22))) {
        // One dip is left free above and below the button, while the cursor still moves by a full
        // row.
        const gui::Rect button{L.left + ts(10), p.y + ts(1), L.right - ts(10),
                               p.y + ts(22) - ts(1)};
        paint_tray_button_frame(p.dc, button, true);
        draw_tray_text(p.dc, button, "Soften " + number_text_g(typed_field_of_view()) + "°",
                       kTrayDarkText, kTextSingleLine | kTextCenter, tray_font());
        add_tray_hit_area(tray_hit::soften_button, button, 0);
        p.y += ts(22);
    }
    if (s.developer_info && fits(p, ts(22))) {
        std::uint64_t soft = 0, alive = 0;
        if (s.root_mesh) {
            soft = s.root_mesh->soft_edge_count();
            alive = s.root_mesh->count_alive_edges();
        }
        char buf[96];
        // The counts are unsigned, so the comparison keeps soft 12 with alive 10 from wrapping:
        // hard prints as 0. Two 20-digit counts with their words still fit the buffer.
        std::snprintf(buf, sizeof buf, "soft %llu · hard %llu",
                      static_cast<unsigned long long>(soft),
                      static_cast<unsigned long long>(alive > soft ? alive - soft : 0));
        draw_tray_text(p.dc, {L.left + ts(8), p.y, L.right - ts(8), p.y + ts(22)}, buf,
                       kTrayGreyText, kTextSingleLine, tray_font());
        p.y += ts(22);
    }
    p.y += ts(4);
}

}  // namespace zelkor
