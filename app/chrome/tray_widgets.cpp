/*
 * Supplies the drawing pieces that tray panels are built from: scaled lengths, text, fills and
 * frames, option rows, glyphs, buttons, headings and sliders. Most are plain painters on a surface
 * in client pixels. Option rows instead go through a bitmap pool: a text key describes what the
 * row shows, and the row is drawn over a prepared ground that includes the tray outline. Section
 * headers and slider rows work on a PanelCursor and move its y down, so the order of calls sets
 * the layout. Hover tests depend on the content rectangle that paint_tray stores before it paints
 * the panels.
 */
#include "app/chrome/tray_widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/app_state.h"
#include "app/chrome/tray_frame.h"
#include "app/chrome/chrome_layout.h"
#include "app/chrome/panel_cache.h"
#include "app/services/ui_scale.h"

namespace zelkor {

namespace {

// The Argb values go to path fills and strokes and carry alpha in the top byte; kSelectedFlat has
// none, as it goes to fill_rect_color.
constexpr gui::Argb kAccent = 0xFFB85C2E;
constexpr gui::Argb kNeutralTicked = 0xFFB0B4BC;
constexpr gui::Argb kGlyphOutline = 0xFF828892;
constexpr gui::Argb kSelectedRounded = 0xFFE8D4C3;
constexpr std::uint32_t kSelectedFlat = 0xFBF0E9;

// Raised inside the content painter, so a row that is copied without calling that painter does not
// count.
std::uint64_t g_option_paints = 0;

PanelBitmapPool& option_row_cache() {
    static PanelBitmapPool pool(128);
    return pool;
}

gui::Rect hover_inset(const gui::Rect& r) {
    // Integer halving: at scale 1 the inset is 1 / 2 = 0 and the fill takes the full height, while
    // at scale 2 it is 1 pixel at top and bottom.
    const int inset = ts(1) / 2;
    return {r.left, r.top + inset, r.right, r.bottom - inset};
}

void paint_option_row_content(gui::PaintSurface& dc, const OptionRow& row, bool hovered,
                              const gui::FontDesc& font) {
    const gui::Rect& r = row.rect;
    // The background goes first, as glyph and label are drawn over it. The label starts after
    // box_width whether or not there is a glyph, which keeps labels in one column.
    if (row.selected) paint_selected_row_background(dc, r);
    if (hovered) fill_rect_color(dc, hover_inset(r), kTrayHoverFill);
    const gui::Rect box{r.left, r.top, r.left + row.box_width, r.bottom};
    const gui::Rect text{r.left + row.box_width, r.top, r.right - row.right_inset, r.bottom};
    if (row.glyph) paint_check_glyph(dc, box, row.ticked, row.radio, row.accent);
    if (row.label)
        draw_tray_text(dc, text, row.label, row.text_colour, kTextSingleLine | kTextEllipsis, font);
}

}  // namespace

// The arcs run top left, top right, bottom right, bottom left, each starting where the straight
// edge from the last one ends. The radius is not limited here: twice r has to fit in both w and h,
// or the arcs cross.
gui::PaintPath rounded_rect_path(double x, double y, double w, double h, double r) {
    gui::PaintPath path;
    path.arc(x + r, y + r, r, M_PI, 1.5 * M_PI);
    path.arc(x + w - r, y + r, r, 1.5 * M_PI, 2 * M_PI);
    path.arc(x + w - r, y + h - r, r, 0, 0.5 * M_PI);
    path.arc(x + r, y + h - r, r, 0.5 * M_PI, M_PI);
    path.close();
    return path;
}

// Each length is rounded on its own, so sums can differ: at scale 1.5, ts(1) + ts(1) is 4 but
// ts(2) is 3. Edges that must meet should come from the same ts values. tsf keeps the fraction,
// for antialiased shapes.
int ts(double dip) {
    return static_cast<int>(std::lround(dip * static_cast<double>(g_ui_scale)));
}
double tsf(double dip) {
    return dip * static_cast<double>(g_ui_scale);
}

void draw_tray_text(gui::PaintSurface& dc, const gui::Rect& rect, const std::string& text,
                    std::uint32_t rgb, unsigned flags, const gui::FontDesc& font) {
    if (text.empty() || rect.width() <= 0 || rect.height() <= 0) return;
    gui::TextFormat format;
    format.vcenter = (flags & kTextSingleLine) != 0;
    format.end_ellipsis = (flags & kTextEllipsis) != 0;
    // Right wins when both alignment flags are set. Text without kTextSingleLine is not centred
    // vertically.
    format.align = (flags & kTextRight)    ? gui::TextAlign::Right
                   : (flags & kTextCenter) ? gui::TextAlign::Center
                                           : gui::TextAlign::Left;
    format.prefix = false;
    format.clip = true;
    dc.draw_text(rect, text, font, gui::opaque_rgb(rgb), format);
}

void fill_rect_color(gui::PaintSurface& dc, const gui::Rect& rect, std::uint32_t rgb) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    dc.fill_rect(rect, rgb);
}

// The frame lies wholly inside the rectangle. A width that ts rounded to 0 still gives one pixel,
// and the min and max keep each edge inside a rectangle thinner than the frame.
void frame_rect(gui::PaintSurface& dc, const gui::Rect& r, std::uint32_t rgb, int width) {
    const int w = std::max(1, width);
    if (r.width() <= 0 || r.height() <= 0) return;
    fill_rect_color(dc, {r.left, r.top, r.right, std::min(r.bottom, r.top + w)}, rgb);
    fill_rect_color(dc, {r.left, std::max(r.top, r.bottom - w), r.right, r.bottom}, rgb);
    fill_rect_color(dc, {r.left, r.top, std::min(r.right, r.left + w), r.bottom}, rgb);
    fill_rect_color(dc, {std::max(r.left, r.right - w), r.top, r.right, r.bottom}, rgb);
}

// A row near the tray's outline has part of that line in its bitmap, so its key must say where the
// line falls. With a tray 240 wide and 800 high at (0, 0), a full-width row at y 300 gets
// "|u0,-300,240,500", which changes as it scrolls. A row from x 10 to 232 at the same height
// touches no edge at scale 1 and gets "|u-", so its bitmap serves at any such position.
std::string tray_border_key(const gui::Rect& row) {
    const gui::Rect t = tray_rect();
    const int b = ts(1);
    const bool touches = (t.top - b - 1 < row.bottom && row.top < t.top + b + 1) ||
                         (t.bottom - b - 2 < row.bottom && row.top < t.bottom + b + 1) ||
                         row.left < t.left + b + 1 || t.right - b - 2 < row.right;
    if (!touches) return "|u-";
    char buf[80];
    std::snprintf(buf, sizeof buf, "|u%d,%d,%d,%d", t.left - row.left, t.top - row.top,
                  t.right - row.left, t.bottom - row.top);
    return buf;
}

// Rebuilds what lies under the row on the tray itself, white and then the outline. The rounded
// selection and the antialiased glyph blend with this ground, so it has to be there before the
// content is painted.
void prepare_row_bitmap(gui::PaintSurface& dc, const gui::Rect& row) {
    fill_rect_color(dc, row, 0xFFFFFF);
    paint_tray_outline(dc);
}

// Must cover everything paint_option_row_content uses; a new OptionRow field that changes pixels
// but is left out would show stale rows. The six digits are ticked, radio, accent, hovered,
// selected and glyph, so a ticked radio row with its glyph gives "110001".
std::string option_row_key(const OptionRow& row, const gui::FontDesc& font) {
    const bool hovered = !row.selected && tray_hover(row.rect);
    char buf[160];
    std::snprintf(buf, sizeof buf, "%d|%d|%d|%d|%d%d%d%d%d%d|%06lx|%ld|", row.rect.width(),
                  row.rect.height(), row.box_width, row.right_inset, row.ticked ? 1 : 0,
                  row.radio ? 1 : 0, row.accent ? 1 : 0, hovered ? 1 : 0, row.selected ? 1 : 0,
                  row.glyph ? 1 : 0, static_cast<unsigned long>(row.text_colour & 0xFFFFFF),
                  std::lround(static_cast<double>(g_ui_scale) * 1000.0));
    std::string key = buf;
    key += font_key_text(font);
    key += '|';
    // A null label and an empty one give the same key, which is harmless because neither draws any
    // text.
    if (row.label) key += row.label;
    key += tray_border_key(row.rect);
    return key;
}

void paint_option_row(gui::PaintSurface& dc, const OptionRow& row) {
    const gui::FontDesc font = tray_font();
    // The same test as in option_row_key, and the two must stay alike: otherwise a hovered image
    // could be stored under the key of a plain row.
    const bool hovered = !row.selected && tray_hover(row.rect);
    const gui::Rect rect = row.rect;
    paint_through_pool(
        option_row_cache(), dc, rect, option_row_key(row, font),
        [&rect](gui::PaintSurface& into) { prepare_row_bitmap(into, rect); },
        [&](gui::PaintSurface& into) {
            ++g_option_paints;
            paint_option_row_content(into, row, hovered, font);
        });
}

std::uint64_t option_row_paints() {
    return g_option_paints;
}

void paint_check_glyph(gui::PaintSurface& dc, const gui::Rect& box, bool ticked, bool radio,
                       bool accent) {
    const double g = tsf(12);
    const double left = (box.left + box.right) / 2.0 - tsf(6);
    const double top = (box.top + box.bottom) / 2.0 - tsf(6);
    const gui::Argb fill = accent ? kAccent : kNeutralTicked;
    // Accent shows only on a ticked glyph; unticked boxes and circles have the same grey outline
    // either way.
    const gui::Argb outline = ticked ? fill : kGlyphOutline;
    gui::StrokeStyle pen;
    pen.width = tsf(1.2);
    dc.save();
    dc.set_antialias(true);
    if (radio) {
        gui::PaintPath circle;
        circle.arc(left + g / 2, top + g / 2, g / 2, 0, 2 * M_PI);
        circle.close();
        dc.fill_path(circle, 0xFFFFFFFF);
        dc.stroke_path(circle, outline, pen);
        if (ticked) {
            // The dot is 6 dip across and starts 3 dip in, which centres it in the 12 dip circle.
            const double d = tsf(6);
            gui::PaintPath dot;
            dot.arc(left + tsf(3) + d / 2, top + tsf(3) + d / 2, d / 2, 0, 2 * M_PI);
            dot.close();
            dc.fill_path(dot, fill);
        }
    } else if (ticked) {
        gui::PaintPath square;
        square.rectangle(left, top, g, g);
        dc.fill_path(square, fill);
        gui::PaintPath tick;
        // The tick's points are fractions of the box, so it scales with it: for a 12 pixel box at
        // the origin they are (2.64, 6.24), (5.04, 8.64) and (9.36, 3.6).
        tick.move_to(left + 0.22 * g, top + 0.52 * g);
        tick.line_to(left + 0.42 * g, top + 0.72 * g);
        tick.line_to(left + 0.78 * g, top + 0.30 * g);
        gui::StrokeStyle white;
        white.width = tsf(1.8);
        white.cap = gui::LineCap::Round;
        white.join = gui::LineJoin::Round;
        dc.stroke_path(tick, 0xFFFFFFFF, white);
    } else {
        gui::PaintPath square;
        square.rectangle(left, top, g, g);
        dc.fill_path(square, 0xFFFFFFFF);
        dc.stroke_path(square, outline, pen);
    }
    dc.restore();
}

void paint_tray_button_frame(gui::PaintSurface& dc, const gui::Rect& r, bool enabled) {
    if (enabled && tray_hover(r)) fill_rect_color(dc, r, kTrayHoverFill);
    gui::PaintPath path;
    // One less than the size puts the right and bottom lines on the last pixel inside the
    // half-open rectangle: a button from 100 to 120 gets lines at 100 and 119.
    path.rectangle(r.left, r.top, r.width() - 1, r.height() - 1);
    gui::StrokeStyle pen;
    pen.width = tsf(1);
    dc.save();
    dc.set_antialias(true);
    dc.stroke_path(path, enabled ? 0xAA787878 : 0x46787878, pen);
    dc.restore();
}

// Unlike paint_tray_button_frame it has no hover fill and does not set antialiasing, so the line
// is drawn in whatever mode the caller left on the surface.
void draw_button_outline(gui::PaintSurface& dc, const gui::Rect& r, bool enabled) {
    gui::PaintPath path;
    path.rectangle(r.left, r.top, r.width() - 1, r.height() - 1);
    gui::StrokeStyle pen;
    pen.width = tsf(1);
    dc.stroke_path(path, enabled ? 0x96787878 : 0x3C787878, pen);
}

void paint_selected_row_background(gui::PaintSurface& dc, const gui::Rect& r) {
    const double w = r.width() - tsf(6);
    const double h = r.height() - tsf(2);
    // Too little room for rounded corners gives a flat fill of the whole row. At scale 1 a row of
    // 240 by 22 leaves 234 by 20 and radius 4, while one 10 wide leaves 4 and is filled flat.
    if (w <= tsf(4) || h <= tsf(2)) {
        fill_rect_color(dc, r, kSelectedFlat);
        return;
    }
    const double x = r.left + tsf(3), y = r.top + tsf(1);
    const double radius = std::min(h / 2, tsf(4));
    const gui::PaintPath path = rounded_rect_path(x, y, w, h, radius);
    dc.save();
    dc.set_antialias(true);
    dc.fill_path(path, kSelectedRounded);
    dc.restore();
}

void paint_row_hover(gui::PaintSurface& dc, const gui::Rect& r, bool selected) {
    if (!selected && tray_hover(r)) fill_rect_color(dc, hover_inset(r), kTrayHoverFill);
}

void draw_rounded_outline(gui::PaintSurface& dc, const gui::Rect& r, gui::Argb colour, float radius,
                          float width) {
    const double d = 2.0 * radius;
    // The path runs half a pixel outside the rectangle, so a line of width 1 surrounds it without
    // covering its pixels: for x 10 to 30 the lines are centred on 9.5 and 30.5. Radius and width
    // are used as given, without scaling. A diameter that does not fit draws nothing.
    const double w = r.width() + 1.0, h = r.height() + 1.0;
    if (d >= w || d >= h) return;
    const double x = r.left - 0.5, y = r.top - 0.5, rr = d / 2;
    const gui::PaintPath path = rounded_rect_path(x, y, w, h, rr);
    gui::StrokeStyle pen;
    pen.width = width;
    dc.save();
    dc.set_antialias(true);
    dc.stroke_path(path, colour, pen);
    dc.restore();
}

// Arm is half the length of a stroke in pixels and is not scaled here, unlike the pen width.
void draw_plus_minus_icon(gui::PaintSurface& dc, const gui::Rect& r, bool plus, double arm,
                          bool enabled) {
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    gui::PaintPath path;
    path.move_to(cx - arm, cy);
    path.line_to(cx + arm, cy);
    if (plus) {
        path.move_to(cx, cy - arm);
        path.line_to(cx, cy + arm);
    }
    gui::StrokeStyle pen;
    pen.width = tsf(1.6);
    dc.save();
    dc.set_antialias(true);
    dc.stroke_path(path, enabled ? 0xFF464C54 : 0x5A464C54, pen);
    dc.restore();
}

void paint_section_header(PanelCursor& p, const std::string& text) {
    const gui::Rect r{p.layout.left + ts(10), p.y + ts(4), p.layout.right - ts(8), p.y + ts(20)};
    gui::FontDesc semibold = tray_font();
    semibold.weight = 600;
    draw_tray_text(p.dc, r, text, kTraySubheadText, kTextSingleLine | kTextEllipsis, semibold);
    // The 22 dip step holds 4 above the text, its 16 and 2 below. There is no test for room, so
    // the cursor always moves.
    p.y += ts(22);
}

void paint_subheading_line(gui::PaintSurface& dc, const gui::Rect& rect, const std::string& text) {
    gui::FontDesc semibold = tray_font();
    semibold.weight = 600;
    draw_tray_text(dc, rect, text, kTraySubheadText, kTextSingleLine, semibold);
}

void paint_note_line(gui::PaintSurface& dc, const gui::Rect& rect, const std::string& text) {
    draw_tray_text(dc, rect, text, kTrayGreyText, kTextSingleLine | kTextEllipsis, tray_font());
}

void paint_slider_row(PanelCursor& p, const std::string& label, const std::string& value,
                      double fraction, std::int32_t kind, int h) {
    const gui::Rect& L = p.layout;
    const int y = p.y;
    // A row that does not fit draws nothing, adds no hit area and leaves the cursor where it was.
    if (L.bottom < y + h) return;
    const gui::Rect label_rect{L.left + ts(10), y, L.left + ts(48), y + h};
    const gui::Rect value_rect{L.right - ts(60), y, L.right - ts(8), y + h};
    // The track takes what the fixed label and value columns leave. In a layout from 0 to 240 at
    // scale 1 it runs from 52 to 174, the line from 56 to 170, and a fraction of 0.5 puts the knob
    // at 113.
    const gui::Rect track{label_rect.right + ts(4), y, value_rect.left - ts(6), y + h};
    if (tray_hover(track)) fill_rect_color(p.dc, hover_inset(track), kTrayHoverFill);
    const gui::FontDesc font = tray_font();
    draw_tray_text(p.dc, label_rect, label, kTrayDarkText, kTextSingleLine, font);
    draw_tray_text(p.dc, value_rect, value, kTrayDarkText, kTextSingleLine | kTextRight, font);
    const double cy = (track.top + track.bottom) / 2.0;
    const double x0 = track.left + tsf(4), x1 = track.right - tsf(4);
    // A fraction that is not a number sits at the left end, like any below 0.
    const double f = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    p.dc.save();
    p.dc.set_antialias(true);
    gui::PaintPath line;
    line.move_to(x0, cy);
    line.line_to(x1, cy);
    gui::StrokeStyle pen;
    pen.width = tsf(2);
    p.dc.stroke_path(line, 0xFFBEBEBE, pen);
    gui::PaintPath knob;
    knob.arc(x0 + (x1 - x0) * f, cy, tsf(5), 0, 2 * M_PI);
    knob.close();
    // The colour follows shadows_on whatever the slider's kind, and grey does not disable it: the
    // hit area below is added in both cases.
    p.dc.fill_path(knob, app().shadows_on ? 0xFF3C78C8 : 0xFF969696);
    p.dc.restore();
    // The clickable area is the full row height of the track, not just the thin line. It is 4 dip
    // longer than the line at each end, which matters when a press is turned back into a fraction.
    add_tray_hit_area(kind, track, 0);
    p.y += h;
}

}  // namespace zelkor
