/*
 * Turns drawing calls with float coordinates into the painter's primitives. Each drawing call
 * shifts its points by offset(), converts the pen or brush through an overlay helper and passes
 * the result on. Polygons, rectangles and, on the canvas route, the figures of a path meet in
 * fill_point_list, which picks the route by whether the painter has a canvas. Both string calls
 * trim the text, measure it through font_index, then place the run. The surface keeps only a
 * reference to the painter, so the painter must outlive it.
 */
#include "app/hud/gdiplus_surface.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zelkor {

// The state is saved before anti-aliasing goes on, so the restore in the destructor brings the
// earlier setting back. Surfaces open on one painter must therefore end in the reverse order of
// their opening.
GdiplusSurface::GdiplusSurface(GdiOverlay& painter) : painter_(painter) {
    if (painter_.dc) {
        painter_.dc->save();
        painter_.dc->set_antialias(true);
    }
}

GdiplusSurface::~GdiplusSurface() {
    if (painter_.dc) painter_.dc->restore();
}

// Modes 2 and 4 leave coordinates as given; any other value, the default 0 included, adds half a
// pixel, so x = 10 becomes 10.5, the centre of pixel 10.
float GdiplusSurface::offset() const {
    return pixel_offset_mode == kPixelOffsetHighQuality || pixel_offset_mode == kPixelOffsetHalf ? 0.0f : 0.5f;
}

int GdiplusSurface::draw_line(GdiplusPen& pen, float x0, float y0, float x1, float y1) {
    const float o = offset();
    painter_.out_stroke_segment({x0 + o, y0 + o}, {x1 + o, y1 + o}, overlay_pen_from_gdiplus(pen, false), 0.0f);
    return 0;
}

int GdiplusSurface::draw_polygon(GdiplusPen& pen, const GdiplusPointF* points, int count) {
    // Too few points draw nothing yet still return 0. The test also keeps a negative count from
    // becoming a huge vector size below.
    if (!points || count < 2) return 0;
    const float o = offset();
    std::vector<Vec2> pts(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) pts[static_cast<std::size_t>(i)] = {points[i].x + o, points[i].y + o};
    painter_.out_stroke_polyline(pts.data(), pts.size(), true, overlay_pen_from_gdiplus(pen, true));
    return 0;
}

int GdiplusSurface::draw_rectangle(GdiplusPen& pen, float x, float y, float w, float h) {
    const float o = offset();
    const Vec2 pts[4] = {{x + o, y + o}, {x + w + o, y + o}, {x + w + o, y + h + o}, {x + o, y + h + o}};
    painter_.out_stroke_polyline(pts, 4, true, overlay_pen_from_gdiplus(pen, true));
    return 0;
}

int GdiplusSurface::fill_ellipse(const GdiplusBrush* brush, float x, float y, float w, float h) {
    if (!brush) return 0;
    const float o = offset();
    painter_.out_fill_ellipse(x + o, y + o, w, h, gdiplus_brush_color(brush));
    return 0;
}

int GdiplusSurface::draw_ellipse(GdiplusPen& pen, float x, float y, float w, float h) {
    const float o = offset();
    painter_.out_stroke_ellipse(x + o, y + o, w, h, overlay_pen_from_gdiplus(pen, true));
    return 0;
}

// The points must already carry the pixel offset, since none is added here; adding it again would
// shift the fill. On the canvas route the brush and count go to the helper as they are, while the
// tests below apply to the device-context route and to null points.
void GdiplusSurface::fill_point_list(const GdiplusBrush* brush, const Vec2* points, std::size_t count) {
    if (painter_.canvas && points) {
        fill_polygon_via_overlay(*painter_.canvas, brush, std::vector<Vec2>(points, points + count));
        return;
    }
    if (!brush || !points || count < 3) return;
    painter_.out_fill_polygon(points, count, gdiplus_brush_color(brush), brush->type == GdiplusBrushType::Hatch);
}

int GdiplusSurface::fill_polygon(const GdiplusBrush* brush, const GdiplusPointF* points, int count) {
    if (!points || count < 3) return 0;
    const float o = offset();
    std::vector<Vec2> pts(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) pts[static_cast<std::size_t>(i)] = {points[i].x + o, points[i].y + o};
    fill_point_list(brush, pts.data(), pts.size());
    return 0;
}

int GdiplusSurface::fill_rectangle(const GdiplusBrush* brush, float x, float y, float w, float h) {
    const float o = offset();
    const Vec2 pts[4] = {{x + o, y + o}, {x + w + o, y + o}, {x + w + o, y + h + o}, {x + o, y + h + o}};
    fill_point_list(brush, pts, 4);
    return 0;
}

void GdiplusPath::add_polygon(const GdiplusPointF* polygon, int count) {
    if (!polygon || count < 2) return;
    for (int i = 0; i < count; ++i) {
        points.push_back(polygon[i]);
        // Three points get the types 0, 1 and, once the close bit is added after the loop, 0x81.
        // Points are appended, so a second call adds a second figure.
        types.push_back(i == 0 ? kStart : kLine);
    }
    types.back() |= kCloseSubpath;
}

void GdiplusSurface::flush_figure(const GdiplusBrush* brush, std::vector<Vec2>& figure) {
    fill_point_list(brush, figure.data(), figure.size());
    figure.clear();
}

int GdiplusSurface::fill_path(const GdiplusBrush* brush, const GdiplusPath* path) {
    if (!path || !brush) return 0;
    // A type list shorter than the points ends the path there.
    const std::size_t n = std::min(path->points.size(), path->types.size());
    if (n == 0) return 0;
    const float o = offset();
    auto at = [&](std::size_t i) { return Vec2{path->points[i].x + o, path->points[i].y + o}; };
    if (painter_.canvas) {
        std::vector<Vec2> figure;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t type = path->types[i];
            // A start point ends the figure before it even if that one was never closed. After a
            // close the list is already empty, so the next point begins a new figure whatever its
            // type.
            if ((type & GdiplusPath::kTypeMask) == GdiplusPath::kStart) flush_figure(brush, figure);
            figure.push_back(at(i));
            if (type & GdiplusPath::kCloseSubpath) flush_figure(brush, figure);
        }
        // Fills a last figure that ended without a close bit.
        flush_figure(brush, figure);
        return 0;
    }
    gui::PaintPath cairo_path;
    bool open = false;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t type = path->types[i];
        const std::uint8_t kind = type & GdiplusPath::kTypeMask;
        const Vec2 p = at(i);
        // After a close the next point must be a move whatever its type says, since no figure is
        // open to join it to.
        if (kind == GdiplusPath::kStart || !open) {
            cairo_path.move_to(p.x, p.y);
            open = true;
        } else if (kind == GdiplusPath::kBezier && i + 2 < n &&
                   (path->types[i + 1] & GdiplusPath::kTypeMask) == GdiplusPath::kBezier &&
                   (path->types[i + 2] & GdiplusPath::kTypeMask) == GdiplusPath::kBezier) {
            // Three curve points: two controls and the end.
            const Vec2 c2 = at(i + 1), end = at(i + 2);
            cairo_path.curve_to(p.x, p.y, c2.x, c2.y, end.x, end.y);
            // The index now stands on the curve's end point, whose close bit is the one that
            // counts: a curve at 1, 2 and 3 leaves i at 3, and the loop goes on with 4.
            i += 2;
            if (path->types[i] & GdiplusPath::kCloseSubpath) {
                cairo_path.close();
                open = false;
            }
            continue;
        } else {
            // Also takes a curve point that lacks two more curve points after it within n; it
            // becomes a straight line.
            cairo_path.line_to(p.x, p.y);
        }
        if (type & GdiplusPath::kCloseSubpath) {
            cairo_path.close();
            open = false;
        }
    }
    painter_.out_fill_path(cairo_path, gdiplus_brush_color(brush), path->fill_mode == GdiplusPath::Winding,
                           brush->type == GdiplusBrushType::Hatch);
    return 0;
}

std::int32_t GdiplusSurface::font_index(GdiplusFont& font, std::u16string_view text, TextSize& extent) {
    extent = TextSize{};
    if (painter_.canvas) return resolve_overlay_font(*painter_.canvas, &font, extent, text, *painter_.measure_dc);
    // An unusable height leaves the extent at zero. On this route the result is -1 either way, and
    // the caller passes the font itself to out_text beside the index.
    if (!font_height_usable(font.font.height)) return -1;
    measure_text_extent(font.font, text, *painter_.measure_dc, extent);
    return -1;
}

namespace {
std::u16string_view whole_or(std::u16string_view text, int length) {
    // The length cuts first, then the first NUL: "ab", NUL, "c" with length 4 gives "ab". A length
    // past the end keeps the text, and 0 leaves nothing to draw.
    if (length >= 0 && static_cast<std::size_t>(length) < text.size()) text = text.substr(0, length);
    const std::size_t nul = text.find(u'\0');
    return nul == std::u16string_view::npos ? text : text.substr(0, nul);
}
}  // namespace

// The anti-aliased surface's text box is the extent widened by a sixth of its height on
// each side; the run sits centred in it.
int GdiplusSurface::draw_string(std::u16string_view text, int length, GdiplusFont& font, GdiplusPointF origin,
                                const GdiplusBrush* brush) {
    const std::u16string_view t = whole_or(text, length);
    if (t.empty() || !brush) return 0;
    TextSize e;
    const std::int32_t index = font_index(font, t, e);
    // An extent of 60 by 12 gives a box 64 wide, so the run starts 2 pixels right of the origin,
    // before the pixel offset. The box is as high as the text, so y gains only that offset.
    const float bw = static_cast<float>(e.cx) + static_cast<float>(e.cy) / 3.0f;
    const float bh = static_cast<float>(e.cy);
    const float o = offset();
    const float x = origin.x + std::max(0.0f, (bw - static_cast<float>(e.cx)) / 2.0f) + o;
    const float y = origin.y + (bh - static_cast<float>(e.cy)) / 2.0f + o;
    painter_.out_text(x, y, t, gdiplus_brush_color(brush), 1e30f, index, font.font);
    return 0;
}

int GdiplusSurface::draw_string_in_rect(std::u16string_view text, int length, GdiplusFont& font,
                                        const GdiplusRectF& r, const GdiplusStringFormat* format,
                                        const GdiplusBrush* brush) {
    const std::u16string_view t = whole_or(text, length);
    if (t.empty() || !brush) return 0;
    TextSize e;
    const std::int32_t index = font_index(font, t, e);
    const float w = static_cast<float>(e.cx), h = static_cast<float>(e.cy);
    // Near and top are the defaults, also for a null format or an unknown alignment. In a
    // rectangle 100 wide at x = 0, an extent of 40 by 12 starts at 2 (near), 30 (centre) or 58
    // (far), before the pixel offset.
    float x = r.x + h / 6.0f, y = r.y;
    if (format) {
        if (format->alignment == 1)
            x = r.x + (r.width - w) / 2.0f;
        else if (format->alignment == 2)
            x = r.x + r.width - w - h / 6.0f;
        if (format->line_alignment == 1)
            y = r.y + (r.height - h) / 2.0f;
        else if (format->line_alignment == 2)
            y = r.y + r.height - h;
    }
    const float o = offset();
    painter_.out_text(x + o, y + o, t, gdiplus_brush_color(brush), 1e30f, index, font.font);
    return 0;
}

}  // namespace zelkor
