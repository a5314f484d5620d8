// Both routes of the painter share every geometry rule; only the last step differs (the
// canvas's primitives, or cairo on the painting surface drawing the same primitives).
#include "app/hud/gdi_overlay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/foundation/utf16_text.h"

namespace zelkor {

namespace {

// Lies above the 1e29 limit tested in out_text, so on the device-context route no clip rectangle
// is set for it.
constexpr float kNoClip = 1e30f;

// A stroke of odd width covers whole pixels when centred on a pixel centre, one of even width when
// centred on a pixel edge. Width 3 therefore asks for the half-pixel offset and width 4 does not;
// a hairline counts as odd.
bool is_hairline_offset(bool hairline, float width) {
    return hairline || (static_cast<int>(width + 0.5f) % 2) != 0;
}

}  // namespace

// Leaves dc null. Each output primitive picks its route by testing which of the two pointers is
// set.
GdiOverlay::GdiOverlay(OverlayCanvas& c, const gui::TextMeasurer& m, const GdiFont& ui_font)
    : canvas(&c), measure_dc(&m) {
    bk_mode = gdi::TRANSPARENT;
    init(ui_font);
}

GdiOverlay::GdiOverlay(gui::PaintSurface& surface, const gui::TextMeasurer& m,
                       const GdiFont& ui_font)
    : dc(&surface), measure_dc(&m) {
    bk_mode = gdi::OPAQUE;
    // The save comes before the depth is read, so the recorded depth includes this save and the
    // destructor can undo it as well.
    dc->save();
    saved_depth_ = dc->save_depth();
    dc->set_antialias(false);
    init(ui_font);
}

GdiOverlay::~GdiOverlay() {
    // Unwinds to below the constructor's own save, including levels a caller left open. With a
    // recorded depth of 0 the first comparison could stay true for good, which the second test
    // prevents.
    if (dc)
        while (dc->save_depth() >= saved_depth_ && saved_depth_ > 0) dc->restore();
}

// Goes through the select calls instead of assigning the handles, because the stroke and fill
// fields that the drawing calls read are derived there.
void GdiOverlay::init(const GdiFont& ui_font) {
    select_object(stock_object(gdi::BLACK_PEN));
    select_object(stock_object(gdi::WHITE_BRUSH));
    select_font(ui_font);
}

// The old object is copied out before it is overwritten, so a caller can restore it by selecting
// the returned value. The derived fields are refreshed in the same step; a handle changed alone
// would not alter what is drawn.
GdiObject GdiOverlay::select_object(const GdiObject& object) {
    if (const auto* p = std::get_if<GdiPen>(&object)) {
        GdiObject previous = pen_handle;
        pen_handle = *p;
        sync_pen();
        return previous;
    }
    if (const auto* b = std::get_if<GdiBrush>(&object)) {
        GdiObject previous = brush_handle;
        brush_handle = *b;
        // A hollow brush leaves brush_color at its former value, so null_brush has to be tested
        // before that colour is used.
        null_brush = !gdi_brush_color(&brush_handle, brush_color);
        return previous;
    }
    if (const auto* f = std::get_if<GdiFont>(&object)) {
        GdiObject previous = font_handle;
        select_font(*f);
        return previous;
    }
    return std::monostate{};
}

// The flag is lowered first and raised only once font_face_ holds the new layout font, so a true
// flag means font_face_ belongs to font_handle. When no layout font can be made, font_handle still
// names the new font and text_extent reports failure.
void GdiOverlay::select_font(const GdiFont& font) {
    font_handle = font;
    font_desc_valid = false;
    gui::FontDesc desc;
    if (!measure_dc || !font_desc_for(font, *measure_dc, desc)) return;  // the old index stays
    font_face_ = std::move(desc);
    font_desc_valid = true;
    if (canvas) font_index = canvas->font_index(overlay_font_spec(font));
}

int GdiOverlay::set_bk_mode(int mode) {
    const int previous = bk_mode;
    // The mode is stored unchecked; text gets a background box only when it equals OPAQUE.
    bk_mode = mode;
    return previous;
}

ColorRef GdiOverlay::set_text_color(ColorRef colour) {
    const ColorRef previous = text_color;
    text_color = colour;
    return previous;
}

ColorRef GdiOverlay::set_bk_color(ColorRef colour) {
    const ColorRef previous = bk_color;
    bk_color = colour;
    return previous;
}

// Overwrites only the dash and gap of painter.pen, so sync_pen must have reset that pen
// beforehand. The mask drops cap and geometry flags from STYLE, and a dash of 0 is what the stroke
// code takes as a solid line.
void pen_dash_pattern(GdiOverlay& painter, std::uint32_t style) {
    float on = 0, off = 0;
    switch (style & gdi::PS_STYLE_MASK) {
        case gdi::PS_DASH:
            on = 18, off = 6;
            break;
        case gdi::PS_DOT:
            on = 3, off = 3;
            break;
        case gdi::PS_DASHDOT:
            on = 9, off = 6;
            break;
        case gdi::PS_DASHDOTDOT:
            on = 9, off = 3;
            break;
        case gdi::PS_ALTERNATE:
            on = 1, off = 1;
            break;
        default:
            break;
    }
    painter.pen.dash_on = on;
    painter.pen.dash_off = off;
}

// Rebuilds the whole stroke state from pen_handle, starting from defaults so that no dash or cap
// of the previous pen survives. It must run after any direct change to pen_handle.
void GdiOverlay::sync_pen() {
    null_pen = false;
    hairline = true;
    pen = OverlayPen{};
    pen.width = 1.0f;
    pen.colour = 0xFF000000u;
    pen.cap = kCapButt;
    const GdiPen& p = pen_handle;
    pen.colour = canvas_opaque(p.colour);
    const std::uint32_t style = p.style & gdi::PS_STYLE_MASK;
    if (style == gdi::PS_NULL) {
        null_pen = true;
        return;
    }
    if (!p.extended) {
        // A plain pen wider than one pixel loses its dash style: PS_DASH at width 3 is a solid
        // round-capped line, while at width 0 or 1 it is a one-pixel line dashed 18 on, 6 off.
        if (p.width > 1) {
            pen.width = static_cast<float>(p.width);
            hairline = false;
            pen.cap = kCapRound;
        } else {
            pen_dash_pattern(*this, style);
        }
        return;
    }
    // A cosmetic pen is placed as a hairline whatever its width, though it is still stroked at
    // that width. A geometric pen is placed so only up to width 1.
    const bool cosmetic = (p.style & gdi::PS_GEOMETRIC) == 0;
    hairline = cosmetic || p.width <= 1;
    pen.width = static_cast<float>(std::max(p.width, 1));
    const std::uint32_t cap = p.style & gdi::PS_ENDCAP_MASK;
    // The round cap's flag value is 0, so it cannot be tested as a bit and is what remains: a
    // geometric pen without cap flags ends round.
    pen.cap = cosmetic                       ? kCapButt
              : cap == gdi::PS_ENDCAP_FLAT   ? kCapButt
              : cap == gdi::PS_ENDCAP_SQUARE ? kCapSquare
                                             : kCapRound;
    // The stroke holds a single dash and gap, so later entries of the user style are not used, and
    // the lengths are not multiplied by the pen width. A geometric pen with one of the built-in
    // dash styles reaches neither branch and stays solid.
    if (style == gdi::PS_USERSTYLE && p.user_style.size() >= 2) {
        pen.dash_on = static_cast<float>(p.user_style[0]);
        pen.dash_off = static_cast<float>(p.user_style[1]);
    } else if (cosmetic) {
        pen_dash_pattern(*this, style);
    }
}

GdiPen make_dotted_pen(ColorRef colour, float ui_scale) {
    // Rounding a NaN or an infinity to an integer gives no dependable value, so such a scale
    // counts as 1.
    const long w = std::isfinite(ui_scale) ? std::lround(ui_scale) : 1;
    if (w <= 1) return create_pen(gdi::PS_DOT, 1, colour);
    const auto width = static_cast<std::int32_t>(std::min<long>(w, 1000));
    // The pen has to be extended, since sync_pen drops the dashes of a plain pen wider than one
    // pixel. Flat caps keep the gaps open: round ones would add half the width at each side and
    // close a gap of one width. A scale of 2.4 gives width 2, dashed 2 on, 2 off.
    return ext_create_pen(gdi::PS_GEOMETRIC | gdi::PS_USERSTYLE | gdi::PS_ENDCAP_FLAT, width,
                          colour,
                          {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(width)});
}

OverlayPen overlay_pen_from_gdiplus(GdiplusPen& gp, bool polygon) {
    OverlayPen out;
    out.width = 1.0f;
    out.colour = 0xFF000000u;
    out.cap = kCapButt;
    // A gradient or texture has no single colour, so such a pen keeps the opaque black set above.
    if (gp.solid_fill) {
        const std::uint32_t c = gp.argb;
        out.colour = (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
    }
    out.width = std::isfinite(gp.width) ? gp.width : 1.0f;
    // A closed outline has no free ends, and its segments are stroked one by one, so the cap has
    // to shape the corners. Square caps on two segments meeting at a right angle fill the corner
    // as a mitre would.
    if (polygon)
        out.cap = gp.join == GdiplusJoin::Round ? kCapRound : kCapSquare;
    else
        out.cap = gp.start_cap == GdiplusCap::Round || gp.end_cap == GdiplusCap::Round ? kCapRound
                  : gp.start_cap == GdiplusCap::Square || gp.end_cap == GdiplusCap::Square
                      ? kCapSquare
                      : kCapButt;
    // Dash lengths are multiples of the pen width, with thinner pens counted as one pixel. At
    // width 2 a dash pattern is 6 on, 2 off; at width 0.5 it is 3 on, 1 off.
    const float u = std::max(out.width, 1.0f);
    switch (gp.dash) {
        case GdiplusDash::Dash:
        case GdiplusDash::DashDot:
        case GdiplusDash::DashDotDot:
            out.dash_on = 3 * u, out.dash_off = u;
            break;
        case GdiplusDash::Dot:
            out.dash_on = u, out.dash_off = u;
            break;
        case GdiplusDash::Custom:
            if (gp.dash_pattern.size() >= 2)
                out.dash_on = u * gp.dash_pattern[0], out.dash_off = u * gp.dash_pattern[1];
            break;
        case GdiplusDash::Solid:
            break;
    }
    // Must follow the dash switch: a dashed pen ends flat whatever cap was chosen, so caps cannot
    // reach into the gaps.
    if (out.dash_on > 0) out.cap = kCapButt;
    return out;
}

// --- primitives of the two routes ----------------------------------------------------------

void GdiOverlay::out_fill_rect(float x0, float y0, float x1, float y1, PackedColour colour) {
    if (canvas) {
        canvas->fill_rect(x0, y0, x1, y1, colour);
        return;
    }
    // The negated comparisons refuse NaN corners as well as empty or reversed boxes.
    if (!(x0 < x1) || !(y0 < y1)) return;
    dc->fill_rect(x0, y0, static_cast<double>(x1) - x0, static_cast<double>(y1) - y0,
                  canvas_to_argb(colour));
}

void GdiOverlay::out_fill_polygon(const Vec2* points, std::size_t count, PackedColour colour,
                                  bool hatched) {
    if (canvas) {
        if (hatched)
            canvas->fill_polygon_hatched(points, count, colour);
        else
            canvas->fill_polygon(points, count, colour);
        return;
    }
    // Fewer than three points enclose no area, and the check also protects the read of points[0].
    if (count < 3) return;
    gui::PaintPath path;
    path.move_to(points[0].x, points[0].y);
    for (std::size_t i = 1; i < count; ++i) path.line_to(points[i].x, points[i].y);
    path.close();
    // The even-odd rule applies, so where a polygon overlaps itself twice the area stays
    // unpainted.
    out_fill_path(path, colour, false, hatched);
}

void GdiOverlay::out_fill_path(const gui::PaintPath& path, PackedColour colour, bool winding,
                               bool hatched) {
    // Has no canvas counterpart: on that route dc is null and the call draws nothing.
    if (!dc || path.empty()) return;
    const gui::FillRule rule = winding ? gui::FillRule::Winding : gui::FillRule::EvenOdd;
    if (hatched)
        dc->fill_path_checkered(path, canvas_to_argb(colour), hatch_phase, rule);
    else
        dc->fill_path(path, canvas_to_argb(colour), rule);
}

// Returns the phase at the segment's end even when nothing is painted, so that a chain of segments
// keeps one continuous dash pattern: phase 4 and length 10 give 14.
float GdiOverlay::out_stroke_segment(Vec2 a, Vec2 b, const OverlayPen& p, float phase) {
    if (canvas) return canvas->stroke_segment(a, b, p, phase);
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    const float next = phase + len;
    if (!std::isfinite(len) || (p.colour >> 24) == 0) return next;
    const bool round = p.cap == kCapRound;
    if (len < 1e-4f && !round) return next;
    // The canvas's stroke: a band of the pen's width (at least one pixel) along the segment,
    // a square cap extending it by half the width at both ends, the dash pattern counted
    // from the segment's start at PHASE.
    const float hw = std::max(1.0f, p.width) * 0.5f;
    // Only a round-capped pen gets here with no length, and it leaves a dot. The fixed direction
    // avoids a division by zero.
    const Vec2 u = len < 1e-4f ? Vec2{1, 0} : Vec2{dx / len, dy / len};
    double start_phase = phase;
    if (p.cap == kCapSquare) {
        a = {a.x - hw * u.x, a.y - hw * u.y};
        b = {b.x + hw * u.x, b.y + hw * u.y};
        // The start moved back by half the width, so the phase moves back too and the pattern
        // stays anchored at the original point. With width 4 and phase 10 the stroke begins at
        // phase 8 and reaches 10 where the segment began.
        start_phase -= hw;
    }
    gui::StrokeStyle style;
    style.width = 2.0 * hw;
    // Square ends are already built into the moved end points. Asking cairo for them as well would
    // extend the line twice and lengthen every dash.
    style.cap = round ? gui::LineCap::Round : gui::LineCap::Flat;
    if (p.dash_on > 0) {
        style.dashes = {p.dash_on, std::max(p.dash_off, 0.0f)};
        // The phase can be negative after the square-cap shift, and fmod keeps that sign. Adding
        // the period and reducing again brings it into range: -2 with period 24 becomes 22.
        const double period = static_cast<double>(p.dash_on) + std::max(p.dash_off, 0.0f);
        // The canvas tests each pixel's centre against the pattern; a boundary that falls
        // exactly on a centre counts for the later dash. The small shift makes cairo's
        // centre sampling agree.
        style.dash_offset = std::fmod(std::fmod(start_phase, period) + period, period) + 1.0 / 64.0;
    }
    gui::PaintPath path;
    path.move_to(a.x, a.y);
    path.line_to(b.x, b.y);
    dc->stroke_path(path, canvas_to_argb(p.colour), style);
    return next;
}

void GdiOverlay::out_stroke_polyline(const Vec2* points, std::size_t count, bool closed,
                                     const OverlayPen& p) {
    if (canvas) {
        canvas->stroke_polyline(points, count, closed, p);
        return;
    }
    if (count < 2) return;
    float phase = 0;
    for (std::size_t i = 1; i < count; ++i)
        phase = out_stroke_segment(points[i - 1], points[i], p, phase);
    // With two points the closing segment would only retrace the first one.
    if (closed && count > 2) out_stroke_segment(points[count - 1], points[0], p, phase);
}

namespace {
// The canvas's polygon of the ellipse in the box.
std::vector<Vec2> ellipse_polygon(float x, float y, float w, float h) {
    const float rx = w / 2, ry = h / 2;
    // Taking the count from the canvas gives both routes the same vertices. The first point is not
    // repeated at the end, so the caller has to close the shape.
    const int n = OverlayCanvas::ellipse_segments(rx, ry);
    std::vector<Vec2> pts(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float t = 6.28318530717958647692f * static_cast<float>(i) / static_cast<float>(n);
        // The angle starts at the right-hand end: a box at 0, 0 of size 10 by 6 has its first
        // vertex at (10, 3).
        pts[static_cast<std::size_t>(i)] = {x + rx + rx * std::cos(t), y + ry + ry * std::sin(t)};
    }
    return pts;
}
}  // namespace

void GdiOverlay::out_fill_ellipse(float x, float y, float w, float h, PackedColour colour) {
    if (canvas) {
        canvas->draw_ellipse(x, y, w, h, colour, nullptr);
        return;
    }
    if (!(w > 0) || !(h > 0) || (colour >> 24) == 0) return;
    const std::vector<Vec2> pts = ellipse_polygon(x, y, w, h);
    out_fill_polygon(pts.data(), pts.size(), colour);
}

void GdiOverlay::out_stroke_ellipse(float x, float y, float w, float h, const OverlayPen& p) {
    if (canvas) {
        canvas->draw_ellipse(x, y, w, h, 0, &p);
        return;
    }
    if (!(w > 0) || !(h > 0) || (p.colour >> 24) == 0) return;
    const std::vector<Vec2> pts = ellipse_polygon(x, y, w, h);
    out_stroke_polyline(pts.data(), pts.size(), true, p);
}

void GdiOverlay::out_text(float x, float y, std::u16string_view text, PackedColour colour,
                          float max_x) {
    if (canvas) {
        canvas->draw_text(font_index, x, y, std::u16string(text), colour, max_x);
        return;
    }
    // The index -1 is never read, because the overload looks at it only on the canvas route.
    out_text(x, y, text, colour, max_x, -1, font_handle);
}

void GdiOverlay::out_text(float x, float y, std::u16string_view text, PackedColour colour,
                          float max_x, std::int32_t index, const GdiFont& font) {
    if (canvas) {
        canvas->draw_text(index, x, y, std::u16string(text), colour, max_x);
        return;
    }
    gui::FontDesc face;
    // The stored layout font serves only the selected font, and only while it is valid. Any other
    // font is resolved anew on each call, and the text is left out if that fails.
    if (font == font_handle && font_desc_valid)
        face = font_face_;
    else if (!font_desc_for(font, *measure_dc, face))
        return;
    if (text.empty() || !std::isfinite(x) || !std::isfinite(y)) return;
    const bool clip = max_x < 1e29f;
    if (clip) {
        dc->save();
        // The rectangle's right edge is MAX_X; the other sides lie far out, so in practice only
        // the right side cuts the text. No return may come between this save and the restore
        // below.
        dc->clip_rect(static_cast<double>(max_x) - gui::kMaxPaintCoordinate / 2,
                      static_cast<double>(y) - 1e5, gui::kMaxPaintCoordinate / 2, 2e5);
    }
    dc->draw_text_at(x, y, utf16_to_utf8(text), face, canvas_to_argb(colour));
    if (clip) dc->restore();
}

// --- drawing calls ------------------------------------------------------------------------

void GdiOverlay::move_to(int x, int y) {
    current_point = {x, y};
    // Starting a new path restarts the dash pattern, whereas successive line_to calls carry it on
    // across their joints.
    dash_phase = 0.0f;
}

void GdiOverlay::line_to(int x, int y) {
    line(current_point, {x, y});
    // The point advances even when a null pen drew nothing, as the next line_to starts from it.
    current_point = {x, y};
}

void GdiOverlay::line(gui::Point p0, gui::Point p1) {
    if (null_pen) return;
    const float o = is_hairline_offset(hairline, pen.width) ? 0.5f : 0.0f;
    Vec2 a{static_cast<float>(p0.x) + o, static_cast<float>(p0.y) + o};
    Vec2 b{static_cast<float>(p1.x) + o, static_cast<float>(p1.y) + o};
    // A hairline from (0, 0) to (4, 0) runs from 0.5 to 4.5 after the offset and from 0 to 4 after
    // the shift, covering pixels 0 to 3. Joined lines thus do not paint their shared pixel twice.
    if (hairline) {
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        // Stops zero-length lines before the division, and NaN lengths too, because the comparison
        // is negated. The dash phase stays as it was.
        if (!(len >= 1e-4f)) return;
        // Back by half a pixel at both ends: the first pixel is covered, the last is not.
        const Vec2 u{dx / len, dy / len};
        a = {a.x - 0.5f * u.x, a.y - 0.5f * u.y};
        b = {b.x - 0.5f * u.x, b.y - 0.5f * u.y};
    }
    dash_phase = out_stroke_segment(a, b, pen, dash_phase);
}

// Keeps a dash phase of its own that starts at 0, and leaves dash_phase and current_point alone,
// so it can be mixed with move_to and line_to.
void GdiOverlay::polyline(const gui::Point* points, int count, bool closed) {
    if (null_pen || !points || count < 2) return;
    OverlayPen p = pen;
    float o;
    if (hairline) {
        // Unlike line, this covers the last pixel as well: (0, 0) to (4, 0) runs from 0.5 to 4.5,
        // and the square cap extends it to 0 and 5, pixels 0 to 4.
        p.cap = kCapSquare;
        o = 0.5f;
    } else {
        o = is_hairline_offset(false, pen.width) ? 0.5f : 0.0f;
    }
    const int segments = closed ? count : count - 1;
    float phase = 0.0f;
    for (int k = 0; k < segments; ++k) {
        const gui::Point& s = points[k];
        // The remainder leads the closing segment back to the first point.
        const gui::Point& e = points[(k + 1) % count];
        const Vec2 a{static_cast<float>(s.x) + o, static_cast<float>(s.y) + o};
        const Vec2 b{static_cast<float>(e.x) + o, static_cast<float>(e.y) + o};
        const float dx = b.x - a.x, dy = b.y - a.y;
        // Repeated points are passed over without moving the phase, so a path whose points all
        // coincide draws nothing, even with a round cap.
        if (std::sqrt(dx * dx + dy * dy) < 1e-4f) continue;
        phase = out_stroke_segment(a, b, p, phase);
    }
}

// Fills only; an outline takes a separate polyline call. The half-pixel offset puts the vertices
// on the pixel centres that a hairline outline runs through.
void GdiOverlay::polygon(const gui::Point* points, int count) {
    if (null_brush || !points || count < 3) return;
    std::vector<Vec2> pts(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        pts[static_cast<std::size_t>(i)] = {static_cast<float>(points[i].x) + 0.5f,
                                            static_cast<float>(points[i].y) + 0.5f};
    out_fill_polygon(pts.data(), pts.size(), canvas_opaque(brush_color));
}

int GdiOverlay::rectangle(int left, int top, int right, int bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (!null_brush) {
        // The outline runs along right - 1 and bottom - 1. For 0, 0, 10, 10 the fill spans 0 to 10
        // with the pen line on pixel 9 over it; with a null pen the fill ends at 9, one pixel
        // smaller each way.
        const int n = null_pen ? 1 : 0;
        out_fill_rect(static_cast<float>(left), static_cast<float>(top),
                      static_cast<float>(right - n), static_cast<float>(bottom - n),
                      canvas_opaque(brush_color));
    }
    const gui::Point outline[4] = {
        {left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
    // Comes after the fill so that the outline lies on top; polyline itself returns for a null
    // pen.
    polyline(outline, 4, true);
    return 1;
}

int GdiOverlay::fill_rect(const gui::Rect& rect, const GdiBrush* brush) {
    ColorRef colour = 0;
    // Paints with the brush passed in, leaving the selected one alone. Unlike rectangle, it takes
    // the edges as given, neither swapped nor shortened.
    if (!gdi_brush_color(brush, colour)) return 0;
    out_fill_rect(static_cast<float>(rect.left), static_cast<float>(rect.top),
                  static_cast<float>(rect.right), static_cast<float>(rect.bottom),
                  canvas_opaque(colour));
    return 1;
}

// A length beyond the end is harmless, and the text also stops at its first zero unit: five units
// "ab", zero, "cd" with length 4 give "ab". The result points into the caller's text and must not
// outlive it.
std::u16string_view GdiOverlay::clip_length(std::u16string_view text, int length) const {
    if (length >= 0 && static_cast<std::size_t>(length) < text.size())
        text = text.substr(0, length);
    const std::size_t nul = text.find(u'\0');
    return nul == std::u16string_view::npos ? text : text.substr(0, nul);
}

bool GdiOverlay::text_extent(std::u16string_view text, int length, TextSize& out) {
    const std::u16string_view t = clip_length(text, length);
    if (!font_desc_valid) return false;
    // Only an explicit length on the canvas route goes through the cache; a negative length is
    // measured directly.
    if (canvas && cache_text && length >= 0) {
        TextSize size;
        measure_text_extent(font_handle, t, *measure_dc, size);
        out = size;
        return true;
    }
    const std::string utf8 = utf16_to_utf8(t);
    const gui::TextExtent e =
        dc ? dc->measure_text(utf8, font_face_) : measure_dc->measure(utf8, font_face_);
    if (!e.ok) return false;
    out = TextSize{e.width, e.height};
    return true;
}

std::int32_t GdiOverlay::text_ascent() {
    if (canvas && cache_text) return std::max(0, cached_text_ascent(font_handle, *measure_dc));
    if (!font_desc_valid) return 0;
    // Measuring an empty string keeps the ascent independent of the text about to be drawn.
    const gui::TextExtent e =
        dc ? dc->measure_text("", font_face_) : measure_dc->measure("", font_face_);
    return e.ok ? e.ascent : 0;
}

int GdiOverlay::draw_text(std::u16string_view text, int length, gui::Rect& rect,
                          std::uint32_t flags) {
    const std::u16string_view t = clip_length(text, length);
    TextSize size;
    // Passing the clipped size, which is never negative, keeps the canvas route on the cached
    // measurement. If measuring fails the text counts as 0 by 0 and is still handed on for
    // drawing.
    if (!text_extent(t, static_cast<int>(t.size()), size)) size = {};
    const int w = size.cx, h = size.cy;
    // Returns before anything is painted; the left and top edges stay fixed.
    if (flags & gdi::DT_CALCRECT) {
        rect.right = rect.left + w;
        rect.bottom = rect.top + h;
        return h;
    }
    // In a rectangle from 10 to 110, text 40 wide starts at 40 when centred and at 70 when aligned
    // right. Text wider than the rectangle sticks out on both sides when centred.
    int x = rect.left;
    if (flags & gdi::DT_CENTER)
        x += (rect.right - rect.left - w) / 2;
    else if (flags & gdi::DT_RIGHT)
        x = rect.right - w;
    int y = rect.top;
    // Vertical placement counts only with DT_SINGLELINE; otherwise the text starts at the top.
    if (flags & gdi::DT_SINGLELINE) {
        if (flags & gdi::DT_VCENTER)
            y += (rect.bottom - rect.top - h) / 2;
        else if (flags & gdi::DT_BOTTOM)
            y = rect.bottom - h;
    }
    // The background has to go down before the glyphs, and it covers the text's extent, not the
    // whole rectangle.
    if (bk_mode == gdi::OPAQUE)
        out_fill_rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w),
                      static_cast<float>(y + h), canvas_opaque(bk_color));
    out_text(static_cast<float>(x), static_cast<float>(y), t, canvas_opaque(text_color),
             (flags & gdi::DT_NOCLIP) ? kNoClip : static_cast<float>(rect.right));
    return h;
}

void GdiOverlay::text_out(int x, int y, std::u16string_view text, int length) {
    // A negative length draws nothing here, while draw_text takes it as the whole text.
    if (length <= 0) return;
    const std::u16string_view t = clip_length(text, length);
    TextSize size;
    if (!text_extent(t, static_cast<int>(t.size()), size)) size = {};
    const int a = text_ascent();
    // TA_CENTER (6) contains the bit of TA_RIGHT (2), so all its bits are compared and it is
    // tested first. TA_BASELINE (24) contains TA_BOTTOM (8) and needs the same order below.
    if ((text_align & gdi::TA_CENTER) == gdi::TA_CENTER)
        x -= size.cx / 2;
    else if (text_align & gdi::TA_RIGHT)
        x -= size.cx;
    // The drawing calls take the top of the text, so a baseline at y 100 with an ascent of 12 puts
    // the top at 88.
    if ((text_align & gdi::TA_BASELINE) == gdi::TA_BASELINE)
        y -= a;
    else if (text_align & gdi::TA_BOTTOM)
        y -= size.cy;
    if (bk_mode == gdi::OPAQUE)
        out_fill_rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + size.cx),
                      static_cast<float>(y + size.cy), canvas_opaque(bk_color));
    out_text(static_cast<float>(x), static_cast<float>(y), t, canvas_opaque(text_color), kNoClip);
}

}  // namespace zelkor
