/*
 * Paints the panel's small controls from plain arguments and keeps no state of its own. A
 * clickable control appends its hit area in the same call that draws it, with the caller's number
 * as the field's identity, so the painted place and the clickable place agree.
 */
#include "app/chrome/entity_info_widgets.h"

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/chrome/tray_frame.h"
#include "app/chrome/tray_widgets.h"

namespace zelkor {

void draw_check_box(gui::PaintSurface& dc, int x, int y, const std::string& label, bool is_on,
                    std::int32_t value, int label_width) {
    const int b = ts(13), row = ts(18);
    // Centres the box in its row: at scale 1, (18 - 13) / 2 puts it 2 pixels below y.
    const int top = y + (row - b) / 2;
    const gui::Rect box{x, top, x + b, top + b};
    fill_rect_color(dc, box, 0xFFFFFF);
    frame_rect(dc, box, 0x787878, std::max(1, ts(1)));
    if (is_on) {
        gui::PaintPath tick;
        // The tick's points are fractions of the box side, so it keeps its shape at any UI scale.
        tick.move_to(x + 0.2 * b, top + 0.55 * b);
        tick.line_to(x + 0.42 * b, top + 0.78 * b);
        tick.line_to(x + 0.82 * b, top + 0.25 * b);
        gui::StrokeStyle pen;
        pen.width = tsf(2);
        // The save and restore keep antialiasing from leaking into later drawing.
        dc.save();
        dc.set_antialias(true);
        dc.stroke_path(tick, 0xFFB85C2E, pen);
        dc.restore();
    }
    // The width counts from the box's right edge and includes the 5 dip gap before the text.
    const int w = label_width > 0 ? label_width : ts(80);
    draw_tray_text(dc, {x + b + ts(5), y, x + b + w, y + row}, label, kTrayDarkText,
                   kTextSingleLine, tray_font());
    add_tray_hit_area(tray_hit::entity_field, {x, y, x + b + w, y + row}, value);
}

void draw_colour_swatch(gui::PaintSurface& dc, const gui::Rect& r, std::uint32_t rgb,
                        bool crossed) {
    fill_rect_color(dc, r, rgb);
    frame_rect(dc, r, 0x787878, std::max(1, ts(1)));
    if (crossed) {
        gui::PaintPath stroke;
        stroke.move_to(r.left + ts(2), r.bottom - ts(3));
        stroke.line_to(r.right - ts(2), r.top + ts(2));
        gui::StrokeStyle pen;
        pen.width = std::max(1, ts(1));
        dc.save();
        dc.set_antialias(true);
        dc.stroke_path(stroke, 0xFF787878, pen);
        dc.restore();
    }
}

void draw_value_field(gui::PaintSurface& dc, int x, int right, int y, const std::string& label,
                      const std::string& text, std::int32_t value, bool editable) {
    const int row = ts(18);
    const gui::FontDesc font = tray_font();
    draw_tray_text(dc, {x, y, x + ts(64), y + row}, label, kTrayDarkText, kTextSingleLine, font);
    const gui::Rect box{x + ts(66), y, right, y + row};
    if (editable) fill_rect_color(dc, box, 0xFFFFFF);
    frame_rect(dc, box, editable ? 0x969696 : 0xCDCDCD, std::max(1, ts(1)));
    draw_tray_text(dc, {box.left + ts(4), box.top, box.right - ts(2), box.bottom}, text,
                   kTrayDarkText, kTextSingleLine | kTextEllipsis, font);
    // A read-only field registers no area, so its value is ignored.
    if (editable) add_tray_hit_area(tray_hit::entity_field, box, value);
}

std::string count_heading(const std::string& singular, const std::string& plural,
                          std::uint64_t count, char tag, std::uint32_t id) {
    // A count of 0 also gives the singular. With developer info on, 3 faces and id 12 read "3
    // Faces  F12".
    std::string text = count > 1 ? std::to_string(count) + " " + plural : singular;
    if (app().developer_info) text += std::string("  ") + tag + std::to_string(id);
    return text;
}

}  // namespace zelkor
