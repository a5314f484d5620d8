// The icon painter's primitives, its path text reader and the cursor image primitives.
#include "app/chrome/icon_painter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace zelkor {
namespace {

// Turns simple shapes, given in the units of a 24 x 24 icon square, into stroked or filled paths
// on a paint surface. for_rect fits that square into a pixel rectangle; the painter's primitives
// then check usable(), map their coordinates to pixels, collect segments in an IconPath and mostly
// finish in stroke(). Round shapes all become cubic curves through arc_pieces. Bad input does not
// throw: it sets a status on the path or on the painter's graphics, and drawing calls pass the
// path's status on. The cursor helpers at the end work in pixels directly, without the icon
// square.
constexpr double kDegree = std::numbers::pi / 180.0;

bool finite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

struct Pt {
    double x, y;
};

// Cubic pieces (each at most a quarter turn) of the ellipse of radii RX, RY around
// (CX, CY) from parameter T0 through DT radians; EMIT gets the four points of each piece.
void arc_pieces(double cx, double cy, double rx, double ry, double t0, double dt,
                const std::function<void(Pt, Pt, Pt, Pt)>& emit) {
    // A full turn gives 4 pieces. The 1e-9 absorbs rounding, so an exact quarter turn does not
    // spill into a second piece, and the minimum of 1 keeps a zero sweep from dividing by zero.
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(dt) / (std::numbers::pi / 2) - 1e-9)));
    const double step = dt / n;
    // The length of the control arms for a unit circle, about 0.5523 for a quarter turn. It takes
    // the sign of STEP, so a negative sweep points the arms backwards as it should.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < n; ++i) {
        const double a = t0 + step * i, b = a + step;
        const Pt p0{cx + rx * std::cos(a), cy + ry * std::sin(a)};
        const Pt p3{cx + rx * std::cos(b), cy + ry * std::sin(b)};
        // The tangent at parameter a is (-rx sin a, ry cos a). P1 lies K tangents after the start
        // and P2 lies K tangents before the end, which lets neighbouring pieces join smoothly.
        const Pt p1{p0.x - k * rx * std::sin(a), p0.y + k * ry * std::cos(a)};
        const Pt p2{p3.x + k * rx * std::sin(b), p3.y - k * ry * std::cos(b)};
        emit(p0, p1, p2, p3);
    }
}

// The ellipse parameter of the point seen from the centre at angle A (radians).
double ellipse_parameter(double a, double rx, double ry) { return std::atan2(rx * std::sin(a), ry * std::cos(a)); }

// Start parameter and parameter sweep of the arc from START sweeping SWEEP degrees.
std::pair<double, double> arc_parameters(double rx, double ry, double start, double sweep) {
    sweep = std::clamp(sweep, -360.0, 360.0);
    // Angles are as seen from the centre, which differs from the parameter unless the radii are
    // equal: with radii 2 and 1, 45 degrees becomes atan2(2, 1), about 63.4 degrees.
    const double t0 = ellipse_parameter(start * kDegree, rx, ry);
    // A full turn ends at its start parameter, so the difference below would come out as 0 and the
    // ellipse would vanish.
    if (std::fabs(sweep) >= 360.0) return {t0, sweep > 0 ? 2 * std::numbers::pi : -2 * std::numbers::pi};
    double t1 = ellipse_parameter((start + sweep) * kDegree, rx, ry);
    double dt = t1 - t0;
    const double turn = 2 * std::numbers::pi;
    // atan2 wraps at half a turn, so the difference can be a whole turn off and is brought back to
    // the direction of the sweep. On a circle, start 180 and sweep 90 give pi and -pi/2: the
    // difference of -3pi/2 becomes pi/2.
    if (sweep >= 0) {
        while (dt < 0) dt += turn;
        while (dt >= turn) dt -= turn;
    } else {
        while (dt > 0) dt -= turn;
        while (dt <= -turn) dt += turn;
    }
    return {t0, dt};
}

std::vector<double> dash_in_widths(double width, double dash, double gap) {
    return {dash * width, gap * width};
}

}  // namespace

// --- IconPath --------------------------------------------------------------------------

void IconPath::to(double x, double y) {
    // The first point of a figure is a move. Later, a start point away from the last one is joined
    // by a straight line, which is how add_rounded_rect gets its sides from four arcs; an equal
    // point adds nothing.
    if (!open_) {
        path.move_to(x, y);
        open_ = true;
    } else if (x != last_x_ || y != last_y_) {
        path.line_to(x, y);
    }
    last_x_ = x;
    last_y_ = y;
}

void IconPath::close_figure() {
    if (!open_) return;
    path.close();
    // The next segment must begin with a move, not with a line from the closed figure.
    open_ = false;
}

void IconPath::add_line(double x0, double y0, double x1, double y1) {
    if (!finite({x0, y0, x1, y1})) {
        // The segment is dropped and the path keeps what it had. Later good segments do not reset
        // the status.
        status = kIconStatusInvalidParameter;
        return;
    }
    to(x0, y0);
    path.line_to(x1, y1);
    last_x_ = x1;
    last_y_ = y1;
}

void IconPath::add_bezier(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3) {
    if (!finite({x0, y0, x1, y1, x2, y2, x3, y3})) {
        status = kIconStatusInvalidParameter;
        return;
    }
    to(x0, y0);
    path.curve_to(x1, y1, x2, y2, x3, y3);
    last_x_ = x3;
    last_y_ = y3;
}

// X, Y, W, H is the box around the whole ellipse; START and SWEEP are in degrees, growing from +x
// towards +y. The arc continues an open figure, so its start is joined to the previous point.
void IconPath::add_arc(double x, double y, double w, double h, double start, double sweep) {
    if (!finite({x, y, w, h, start, sweep}) || w <= 0 || h <= 0) {
        status = kIconStatusInvalidParameter;
        return;
    }
    const double rx = w / 2, ry = h / 2;
    const auto [t0, dt] = arc_parameters(rx, ry, start, sweep);
    arc_pieces(x + rx, y + ry, rx, ry, t0, dt,
               [&](Pt p0, Pt p1, Pt p2, Pt p3) { add_bezier(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y); });
}

void IconPath::add_ellipse(double x, double y, double w, double h) {
    if (!finite({x, y, w, h}) || w <= 0 || h <= 0) {
        status = kIconStatusInvalidParameter;
        return;
    }
    // Without a new figure a line would run from the previous shape to the ellipse's rightmost
    // point, where the arc starts.
    start_figure();
    add_arc(x, y, w, h, 0, 360);
    close_figure();
}

void IconPath::add_rectangle(double x, double y, double w, double h) {
    if (!finite({x, y, w, h}) || w <= 0 || h <= 0) {
        status = kIconStatusInvalidParameter;
        return;
    }
    start_figure();
    add_line(x, y, x + w, y);
    add_line(x + w, y, x + w, y + h);
    add_line(x + w, y + h, x, y + h);
    // Closing draws the fourth side and makes a proper join at the first corner instead of two
    // line ends.
    close_figure();
}

void IconPath::add_polygon(const IconPoint* points, int count) {
    if (!points || count < 2) {
        status = kIconStatusInvalidParameter;
        return;
    }
    start_figure();
    // Adds count - 1 edges; closing adds the one back to the first point. Two points therefore
    // give a line there and back.
    for (int i = 1; i < count; ++i) add_line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    close_figure();
}

gui::StrokeStyle icon_round_pen(double width) {
    return gui::StrokeStyle{width, gui::LineCap::Round, gui::LineJoin::Round, {}, 0.0};
}

// --- IconPainter ---------------------------------------------------------------------------

IconPainter IconPainter::for_rect(gui::PaintSurface* surface, float x, float y, float w, float h, gui::Argb colour) {
    IconPainter p;
    p.graphics.surface = surface;
    p.colour = colour;
    if (!finite({x, y, w, h}) || w <= 0 || h <= 0) {
        p.graphics.status = kIconStatusInvalidParameter;
        // The origin is kept finite even for a refused rectangle.
        p.origin_x = std::isfinite(x) ? x : 0;
        p.origin_y = std::isfinite(y) ? y : 0;
        return p;
    }
    // The icon square is 82 % of the shorter side, centred. A 100 x 60 rectangle gives a side of
    // 49.2, offsets of 25.4 and 5.4, and a scale of 2.05 pixels per unit.
    const float side = std::min(w, h) * 0.82f;
    p.origin_x = x + (w - side) / 2;
    p.origin_y = y + (h - side) / 2;
    p.width = p.height = side;
    p.scale = side / 24;
    return p;
}

bool IconPainter::usable() const {
    // scale > 0 already fails for NaN; the isfinite test is there for infinity.
    return graphics.surface && scale > 0 && std::isfinite(scale) && std::isfinite(origin_x) && std::isfinite(origin_y);
}

void IconPainter::stroke(const IconPath& path, gui::Argb stroke_colour, const gui::StrokeStyle& style) {
    // The status is passed on without returning: segments the path did accept are still stroked if
    // the checks below hold.
    if (path.status != kIconStatusOk) graphics.status = path.status;
    if (!graphics.surface || !path.path.drawable() || !std::isfinite(style.width) || style.width <= 0) {
        graphics.status = kIconStatusInvalidParameter;
        return;
    }
    // An empty path is not an error: nothing is drawn and the status stays as it is.
    if (path.empty()) return;
    graphics.surface->stroke_path(path.path, stroke_colour, style);
}

void IconPainter::line(float x1, float y1, float x2, float y2, float pen_width) {
    if (!usable()) {
        graphics.status = kIconStatusInvalidParameter;
        return;
    }
    IconPath path;
    // The coordinates are not checked here because add_line refuses non-finite ones and stroke()
    // passes that status on. The pen width is in icon units too: 1.5 at scale 2 is 3 pixels.
    path.add_line(px(x1), py(y1), px(x2), py(y2));
    stroke(path, colour, icon_round_pen(pen_width * scale));
}

void IconPainter::polygon(const IconPoint* points, int count, float pen_width) {
    if (!usable() || !points || count < 2) {
        graphics.status = kIconStatusInvalidParameter;
        return;
    }
    // add_polygon takes pixel points, so the corners are mapped into a copy first.
    std::vector<IconPoint> mapped(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) mapped[static_cast<std::size_t>(i)] = {px(points[i].x), py(points[i].y)};
    IconPath path;
    path.add_polygon(mapped.data(), count);
    stroke(path, colour, icon_round_pen(pen_width * scale));
}

void IconPainter::polyline(const IconPoint* points, int count, float pen_width) {
    if (!usable() || !points || count < 2) {
        graphics.status = kIconStatusInvalidParameter;
        return;
    }
    IconPath path;
    // Each segment starts at the value the last one ended on, so they form one figure with joined
    // corners. It is left open, unlike polygon().
    for (int i = 1; i < count; ++i)
        path.add_line(px(points[i - 1].x), py(points[i - 1].y), px(points[i].x), py(points[i].y));
    stroke(path, colour, icon_round_pen(pen_width * scale));
}

void IconPainter::ellipse(float cx, float cy, float rx, float ry, float angle) {
    if (!usable() || !finite({cx, cy, rx, ry, angle}) || rx <= 0 || ry <= 0) {
        graphics.status = kIconStatusInvalidParameter;
        return;
    }
    // The ellipse about its centre pixel, turned there.
    const double ccx = px(cx), ccy = py(cy);
    const double c = std::cos(angle * kDegree), s = std::sin(angle * kDegree);
    // Turning the four control points turns the curve exactly. At 90 degrees an offset of (10, 0)
    // from the centre becomes (0, 10).
    const auto turn = [&](Pt p) { return Pt{ccx + (p.x - ccx) * c - (p.y - ccy) * s, ccy + (p.x - ccx) * s + (p.y - ccy) * c}; };
    IconPath path;
    arc_pieces(ccx, ccy, rx * scale, ry * scale, 0, 2 * std::numbers::pi, [&](Pt p0, Pt p1, Pt p2, Pt p3) {
        p0 = turn(p0), p1 = turn(p1), p2 = turn(p2), p3 = turn(p3);
        path.add_bezier(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
    });
    // Joins the last point to the first, so the outline has no caps where it meets.
    path.close_figure();
    stroke(path, colour, icon_round_pen(1.5 * scale));
}

void IconPainter::circle(float cx, float cy, float r, float pen_width) {
    if (!usable() || !finite({cx, cy, r}) || r <= 0) {
        graphics.status = kIconStatusInvalidParameter;
        return;
    }
    IconPath path;
    path.add_ellipse(px(cx - r), py(cy - r), 2 * r * scale, 2 * r * scale);
    stroke(path, colour, icon_round_pen(pen_width * scale));
}

void IconPainter::arc(float cx, float cy, float r, float start, float sweep, float pen_width) {
    if (!usable() || !finite({cx, cy, r, start, sweep}) || r <= 0) {
        graphics.status = kIconStatusInvalidParameter;
        return;
    }
    IconPath path;
    path.add_arc((cx - r) * scale + origin_x, (cy - r) * scale + origin_y, 2 * r * scale, 2 * r * scale, start, sweep);
    stroke(path, colour, icon_round_pen(pen_width * scale));
}

void IconPainter::add_rounded_rect(IconPath& path, float x, float y, float w, float h, float r) const {
    if (!finite({x, y, w, h, r}) || w <= 0 || h <= 0 || !(scale > 0)) {
        path.status = kIconStatusInvalidParameter;
        return;
    }
    // The radius is limited to half the shorter side, or opposite corners would overlap: 10 x 6
    // with r = 5 uses 3, so the short sides become half circles.
    const double radius = std::min(std::min(w, h) / 2.0, static_cast<double>(r));
    const double d = 2 * radius * scale;
    const double left = px(x), top = py(y), pw = w * scale, ph = h * scale;
    // add_arc refuses an empty box, so a zero, negative or tiny radius takes the plain rectangle
    // instead.
    if (d <= 0.01) {
        path.add_rectangle(left, top, pw, ph);
        return;
    }
    path.start_figure();
    // The corners follow the outline from the left side over the top, right and bottom. Each arc
    // starts where the next side ends, so this order must stay; closing adds the left side.
    path.add_arc(left, top, d, d, 180, 90);
    path.add_arc(left + pw - d, top, d, d, 270, 90);
    path.add_arc(left + pw - d, top + ph - d, d, d, 0, 90);
    path.add_arc(left, top + ph - d, d, d, 90, 90);
    path.close_figure();
}

void IconPainter::rounded_rect(float x, float y, float w, float h, float r, float pen_width) {
    if (!usable()) {
        graphics.status = kIconStatusInvalidParameter;
        return;
    }
    IconPath path;
    add_rounded_rect(path, x, y, w, h, r);
    stroke(path, colour, icon_round_pen(pen_width * scale));
}

void IconPainter::dot(float x, float y, float r) {
    if (!usable() || !finite({x, y, r}) || r <= 0) {
        graphics.status = kIconStatusInvalidParameter;
        return;
    }
    IconPath path;
    path.add_ellipse((x - r) * scale + origin_x, (y - r) * scale + origin_y, 2 * r * scale, 2 * r * scale);
    // A dot is filled, so it does not pass through stroke() and needs its own check.
    if (!path.path.drawable()) {
        graphics.status = kIconStatusInvalidParameter;
        return;
    }
    graphics.surface->fill_path(path.path, colour);
}

namespace {
// The dashed pen: 1.5 units wide, dash 3 and gap 1 in pen widths, flat caps.
gui::StrokeStyle dashed_pen(float scale) {
    const double w = 1.5 * scale;
    // Flat caps matter here: round caps would lengthen a dash by half a pen width at both ends and
    // close the gap of one width. At scale 2 the pen is 3 pixels wide with dashes of 9 and gaps of
    // 3.
    return gui::StrokeStyle{w, gui::LineCap::Flat, gui::LineJoin::Miter, dash_in_widths(w, 3, 1), 0.0};
}
}  // namespace

void IconPainter::dashed_line(float x1, float y1, float x2, float y2) {
    if (!usable()) {
        graphics.status = kIconStatusInvalidParameter;
        return;
    }
    IconPath path;
    path.add_line(px(x1), py(y1), px(x2), py(y2));
    stroke(path, colour, dashed_pen(scale));
}

void IconPainter::dashed_round_rect(float x, float y, float w, float h, float r) {
    if (!usable()) {
        graphics.status = kIconStatusInvalidParameter;
        return;
    }
    IconPath path;
    add_rounded_rect(path, x, y, w, h, r);
    stroke(path, colour, dashed_pen(scale));
}

void IconPainter::add_path_text(IconPath& path, std::string_view text) const {
    // Reads M, L, C and Z with absolute coordinates in icon units, separated by spaces; commas and
    // tabs are not separators. "M 4 4 L 20 4 L 20 20 Z" gives a triangle. Reading stops without
    // setting a status at the first token that does not fit, and what was added before it stays.
    std::size_t at = 0;
    const auto token = [&]() -> std::string_view {
        while (at < text.size() && text[at] == ' ') ++at;
        const std::size_t begin = at;
        while (at < text.size() && text[at] != ' ') ++at;
        return text.substr(begin, at - begin);
    };
    const auto number = [&](float& out) {
        const std::string_view t = token();
        if (t.empty()) return false;
        const char* end = t.data() + t.size();
        const auto [ptr, ec] = std::from_chars(t.data(), end, out);
        // The whole token must be a number, so "1.5x" is refused although it starts with one.
        return ec == std::errc() && ptr == end && std::isfinite(out);
    };
    float cx = 0, cy = 0;
    // Until the first M, L and C move the current point but add no segment.
    bool started = false;
    for (;;) {
        const std::string_view command = token();
        // This also ends the loop at the end of the text, where the token is empty. Every segment
        // needs its own letter, since coordinates are not accepted in its place.
        if (command.size() != 1) return;
        switch (command[0]) {
            case 'M': {
                float x, y;
                if (!number(x) || !number(y)) return;
                path.start_figure();
                cx = x, cy = y;
                started = true;
                break;
            }
            case 'L': {
                float x, y;
                if (!number(x) || !number(y)) return;
                if (started) path.add_line(px(cx), py(cy), px(x), py(y));
                cx = x, cy = y;
                break;
            }
            case 'C': {
                float v[6];
                // All six numbers are read before anything is added, so a cut-off curve leaves no
                // partial segment.
                for (float& f : v)
                    if (!number(f)) return;
                if (started) path.add_bezier(px(cx), py(cy), px(v[0]), py(v[1]), px(v[2]), py(v[3]), px(v[4]), py(v[5]));
                cx = v[4], cy = v[5];
                break;
            }
            case 'Z': path.close_figure(); break;
            default: return;
        }
    }
}

// --- cursor image primitives ----------------------------------------------------------------

void add_arrowhead(IconPath& path, float tip_x, float tip_y, float dx, float dy, float size) {
    if (!finite({tip_x, tip_y, dx, dy, size})) {
        path.status = kIconStatusInvalidParameter;
        return;
    }
    const double length = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
    // Without a direction there is nothing to point along; no arrowhead is added and no error is
    // set.
    if (length < 1e-6) return;
    const double ux = dx / length, uy = dy / length, s = size;
    path.start_figure();
    // The wings lie SIZE behind the tip and 0.7 SIZE to either side. Tip (10, 10), direction (1,
    // 0) and size 5 give (5, 13.5), the tip, then (5, 6.5), as an open figure.
    path.add_line(tip_x - ux * s - uy * 0.7 * s, tip_y - uy * s + ux * 0.7 * s, tip_x, tip_y);
    path.add_line(tip_x, tip_y, tip_x - ux * s + uy * 0.7 * s, tip_y - uy * s - ux * 0.7 * s);
}

void draw_outlined_path(IconGraphics& graphics, const IconPath& path, bool fill, gui::Argb fill_colour) {
    if (path.status != kIconStatusOk) graphics.status = path.status;
    if (!graphics.surface || !path.path.drawable()) {
        graphics.status = kIconStatusInvalidParameter;
        return;
    }
    if (path.empty()) return;
    // The order builds the outline: a wide, nearly opaque white stroke, the fill over its inner
    // half, then the thin dark line on top. The white shows (3.2 - 1.25) / 2 = 0.975 pixels beyond
    // the dark line, which keeps the shape visible on dark backgrounds. The widths are not scaled.
    graphics.surface->stroke_path(path.path, 0xEBFFFFFF, icon_round_pen(3.2));
    if (fill) graphics.surface->fill_path(path.path, fill_colour, path.fill_rule);
    graphics.surface->stroke_path(path.path, 0xFF18181C, icon_round_pen(1.25));
}

}  // namespace zelkor
