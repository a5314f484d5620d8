// The Entity Info widgets on cairo with pango text.
#include "app/entity_info_widgets.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>

#include "app/app_state.h"
#include "app/chrome/tray_frame.h"
#include "app/shell.h"
#include "app/ui_scale.h"
#include "platform/gui/pango_font.h"

namespace zelkor {
namespace {

// Each size is rounded by itself, halves away from zero: at scale 1.25, 13 dip gives 16 pixels and
// 18 dip gives 23. Sums of rounded parts can therefore differ by a pixel from the rounded sum.
int s(double dip) { return static_cast<int>(std::lround(dip * g_ui_scale)); }

void set_rgb(cairo_t* cr, int r, int g, int b) { cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0); }

// Single line, vertically centred, clipped to the box; an ellipsis at the end when ELLIPSIS.
void draw_label(cairo_t* cr, const gui::Rect& box, const std::string& text, bool ellipsis) {
    if (box.width() <= 0 || box.height() <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, box.left, box.top, box.width(), box.height());
    // The clip lasts until the restore below, so it cannot cut off what is drawn after this label.
    cairo_clip(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    const gui::FontDesc font = ui_message_font(backend());
    pango_layout_set_font_description(layout, gui::pango_font(font).get());
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    // Line breaks in the text do not start new lines in this mode, which keeps the measured height
    // to one row.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    if (ellipsis) {
        // Pango counts in PANGO_SCALE units per pixel, and it shortens text only when a width is
        // set. Without the ellipsis the layout keeps its natural width and the clip cuts it.
        pango_layout_set_width(layout, box.width() * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    int w = 0, h = 0;
    // Measured after font, text and width are set, because the centring below depends on this
    // height. Text taller than the box gets a negative offset and loses as much above as below.
    pango_layout_get_pixel_size(layout, &w, &h);
    set_rgb(cr, 16, 20, 28);
    cairo_move_to(cr, box.left, box.top + (box.height() - h) / 2.0);
    pango_cairo_show_layout(cr, layout);
    // The layout was created here with its own reference, so it is released here on the only path
    // that creates it.
    g_object_unref(layout);
    cairo_restore(cr);
}

// A rectangle outline of pen width W drawn inside (left, top, right, bottom), as GDI does.
void outline(cairo_t* cr, const gui::Rect& r, int w) {
    cairo_set_line_width(cr, w);
    // A stroke lies half on each side of its path, hence the inset by w / 2: with left 10 and w 1
    // the line is centred on 10.5 and fills pixel column 10 exactly. The colour is whatever source
    // the caller has set.
    cairo_rectangle(cr, r.left + w / 2.0, r.top + w / 2.0, r.width() - w, r.height() - w);
    cairo_stroke(cr);
}

}  // namespace

void draw_check_box(cairo_t* cr, int x, int y, const std::string& label, bool is_on, std::int32_t value,
                    int label_width) {
    const int b = s(13), row = s(18);
    const int top = y + (row - b) / 2;
    const gui::Rect box{x, top, x + b, top + b};
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, box.left, box.top, b, b);
    cairo_fill(cr);
    set_rgb(cr, 120, 120, 120);
    outline(cr, box, std::max(1, s(1)));
    if (is_on) {
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        set_rgb(cr, 184, 92, 46);
        // Set again because outline left its own pen width in the context. The tick's points are
        // fractions of the box side, so it grows with the box.
        cairo_set_line_width(cr, 2.0 * g_ui_scale);
        cairo_move_to(cr, x + 0.2 * b, top + 0.55 * b);
        cairo_line_to(cr, x + 0.42 * b, top + 0.78 * b);
        cairo_line_to(cr, x + 0.82 * b, top + 0.25 * b);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
    // The width counts from the box's right edge, so the 5 dip gap comes out of it: 80 dip leaves
    // 75 for the text. The hit area spans box, gap and label.
    const int w = label_width > 0 ? label_width : s(80);
    draw_label(cr, {x + b + s(5), y, x + b + w, y + row}, label, false);
    add_tray_hit_area(tray_hit::entity_field, {x, y, x + b + w, y + row}, value);
}

void draw_colour_swatch(cairo_t* cr, const gui::Rect& r, std::uint32_t rgb, bool crossed) {
    cairo_save(cr);
    // The value is 0xRRGGBB: 0xB85C2E gives 184, 92, 46. Bits above the low 24 are ignored.
    set_rgb(cr, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
    cairo_fill(cr);
    set_rgb(cr, 120, 120, 120);
    outline(cr, r, std::max(1, s(1)));
    if (crossed) {
        cairo_set_line_width(cr, std::max(1, s(1)));
        cairo_move_to(cr, r.left + s(2), r.bottom - s(3));
        cairo_line_to(cr, r.right - s(2), r.top + s(2));
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void draw_value_field(cairo_t* cr, int x, int right, int y, const std::string& label, const std::string& text,
                      std::int32_t value, bool editable) {
    const int row = s(18);
    draw_label(cr, {x, y, x + s(64), y + row}, label, false);
    // RIGHT is an x coordinate, not a width. The field starts 2 dip after the label's 64, so
    // fields sharing x and RIGHT line up.
    const gui::Rect box{x + s(66), y, right, y + row};
    cairo_save(cr);
    if (editable) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, box.left, box.top, box.width(), box.height());
        cairo_fill(cr);
        set_rgb(cr, 150, 150, 150);
    } else {
        set_rgb(cr, 205, 205, 205);
    }
    outline(cr, box, std::max(1, s(1)));
    cairo_restore(cr);
    draw_label(cr, {box.left + s(4), box.top, box.right - s(2), box.bottom}, text, true);
    if (editable) add_tray_hit_area(tray_hit::entity_field, box, value);
}

std::string count_heading(const std::string& singular, const std::string& plural, std::uint64_t count, char tag,
                          std::uint32_t id) {
    std::string text = count > 1 ? std::to_string(count) + " " + plural : singular;
    // The std::string on the left makes + append the tag as a character; a bare literal would be
    // offset as a pointer. A count of 3 with tag F and id 12 reads "3 faces  F12".
    if (app().developer_info) text += std::string("  ") + tag + std::to_string(id);
    return text;
}

}  // namespace zelkor
