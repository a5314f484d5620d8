// The cursor shapes, their images, the cursor cache and the viewport's choice.
#include "app/chrome/tool_cursors.h"

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "app/services/shell_state.h"
#include "app/services/ui_scale.h"

namespace zelkor {
namespace {

constexpr gui::Argb kInk = 0xFF18181C;

// One handle per shape, all made for the same pixel size; 0 marks a shape that is not made yet,
// and size 0 a cache that holds nothing.
struct Cursors {
    std::array<gui::CursorHandle, kToolCursorCount> handles{};
    int size = 0;
};
Cursors& cursors() {
    static Cursors c;
    return c;
}

// Outline helpers in grid units.
void outline(IconGraphics& g, IconPath& path, std::optional<gui::Argb> fill = std::nullopt) {
    draw_outlined_path(g, path, fill.has_value(), fill.value_or(0));
}
IconPath polygon(std::initializer_list<IconPoint> points) {
    IconPath p;
    p.add_polygon(points.begin(), static_cast<int>(points.size()));
    return p;
}
void line(IconPath& p, float x0, float y0, float x1, float y1) {
    // A new figure keeps this segment from being joined to the end of the one before it.
    p.start_figure();
    p.add_line(x0, y0, x1, y1);
}

// Four arms round (7, 7) with a gap from 5.5 to 8.5, so the point under the hot spot stays
// visible.
void crosshair(IconGraphics& g) {
    IconPath p;
    line(p, 1, 7, 5.5f, 7);
    line(p, 8.5f, 7, 13, 7);
    line(p, 7, 1, 7, 5.5f);
    line(p, 7, 8.5f, 7, 13);
    outline(g, p);
}

void hand(IconGraphics& g) {
    IconPath p;
    // Wrist, thumb and the rise to the first finger; the last point (10.5, 7) is where that
    // finger's tip arc starts.
    const IconPoint before[] = {{10, 27}, {9, 19}, {5.5f, 15}, {7.5f, 13}, {10.5f, 16}, {10.5f, 7}};
    for (std::size_t i = 1; i < std::size(before); ++i)
        p.add_line(before[i - 1].x, before[i - 1].y, before[i].x, before[i].y);
    // Four fingers: up one side, round the tip (the upper half of a 3 x 3 box), down.
    struct Finger {
        float box_x, box_y;
        IconPoint down_to, up_from, next;
    };
    const Finger fingers[] = {
        {10.5f, 5.5f, {13.5f, 7}, {13.5f, 14}, {13.5f, 5}},
        {13.5f, 3.5f, {16.5f, 5}, {16.5f, 14}, {16.5f, 6}},
        {16.5f, 4.5f, {19.5f, 6}, {19.5f, 14.5f}, {19.5f, 9}},
        {19.5f, 7.5f, {22.5f, 9}, {22.5f, 20}, {20, 27}},
    };
    // Each next point is the left end of the following tip arc: box (13.5, 3.5) with height 3
    // starts at y = 3.5 + 1.5 = 5, the first finger's next. The last one goes to the wrist at (20,
    // 27), and closing the figure draws the wrist edge. Moving one box means moving its
    // neighbours' points too.
    for (const Finger& f : fingers) {
        p.add_arc(f.box_x, f.box_y, 3, 3, 180, 180);
        p.add_line(f.down_to.x, f.down_to.y, f.up_from.x, f.up_from.y);
        p.add_line(f.up_from.x, f.up_from.y, f.next.x, f.next.y);
    }
    p.close_figure();
    outline(g, p, 0xFFFFFFFF);
}

}  // namespace

// Works on a grid of 32 x 32 units and returns the hot spot in the same units, which the renderer
// scales together with the drawing. Later outlines cover earlier ones, so the order within a shape
// matters. A shape out of range draws nothing and gives (0, 0).
IconPoint draw_cursor_shape(IconGraphics& g, int shape) {
    if (shape < 0 || shape >= kToolCursorCount) return {0, 0};
    // Relies on the enum order: every shape numbered from pencil to text gets the cross, drawn
    // first so that the tool picture lies on top.
    if (shape >= kCursorPencil && shape <= kCursorText) crosshair(g);
    switch (shape) {
        case kCursorArrow: {
            IconPath p = polygon({{2, 2}, {2, 22}, {7, 17.5f}, {10.5f, 25.5f}, {13.5f, 24.2f}, {10, 16.5f}, {16.5f, 16.5f}});
            outline(g, p, 0xFFFFFFFF);
            return {2, 2};
        }
        case kCursorPencil: {
            IconPath body = polygon({{12, 12}, {16, 13.5f}, {29, 26.5f}, {26.5f, 29}, {13.5f, 16}});
            outline(g, body, 0xFFFFD65A);
            // Reuses three corners of the body, so it has to be drawn after it to darken the
            // point.
            IconPath tip = polygon({{12, 12}, {16, 13.5f}, {13.5f, 16}});
            outline(g, tip, kInk);
            break;
        }
        case kCursorEraser: {
            IconPath body = polygon({{13, 22}, {21, 14}, {29, 22}, {21, 30}});
            outline(g, body, 0xFFFAAAB9);
            IconPath band;
            // Joins the midpoints of two opposite sides: (13, 22) and (21, 14) give (17, 18).
            line(band, 17, 18, 25, 26);
            outline(g, band);
            break;
        }
        case kCursorPaintBucket: {
            IconPath body = polygon({{14, 18}, {22, 12}, {29, 21}, {21, 27}});
            outline(g, body, 0xFFFFFFFF);
            IconPath drop;
            drop.add_ellipse(12.5f, 22, 4, 6);
            outline(g, drop, 0xFF3C78E6);
            IconPath handle;
            handle.add_arc(17, 8, 9, 9, 200, 160);
            outline(g, handle);
            break;
        }
        case kCursorPushPull: {
            IconPath face = polygon({{13, 22}, {21, 18}, {29, 22}, {21, 26}});
            outline(g, face, 0xFFD2E1FF);
            IconPath arrow;
            line(arrow, 21, 22, 21, 11);
            add_arrowhead(arrow, 21, 11, 0, -1, 4);
            outline(g, arrow);
            break;
        }
        case kCursorMove: {
            IconPath p;
            line(p, 13, 21, 29, 21);
            line(p, 21, 13, 21, 29);
            add_arrowhead(p, 13, 21, -1, 0, 3);
            add_arrowhead(p, 29, 21, 1, 0, 3);
            add_arrowhead(p, 21, 13, 0, -1, 3);
            add_arrowhead(p, 21, 29, 0, 1, 3);
            outline(g, p);
            break;
        }
        case kCursorRotate: {
            IconPath p;
            p.add_arc(13, 13, 16, 16, 160, 270);
            add_arrowhead(p, 13.4f, 18.2f, -0.35f, 1, 3.5f);
            outline(g, p);
            IconPath dot;
            dot.add_ellipse(19.5f, 19.5f, 3, 3);
            outline(g, dot, kInk);
            break;
        }
        case kCursorScale: {
            IconPath box;
            box.add_rectangle(13, 13, 9, 9);
            outline(g, box, 0xFFFFFFFF);
            IconPath arrow;
            line(arrow, 18, 18, 29, 29);
            add_arrowhead(arrow, 29, 29, 1, 1, 4);
            outline(g, arrow);
            break;
        }
        case kCursorOffset: {
            IconPath p;
            p.add_rectangle(12, 12, 17, 17);
            p.add_rectangle(16.5f, 16.5f, 8, 8);
            outline(g, p);
            break;
        }
        case kCursorTape: {
            IconPath body;
            body.add_ellipse(17, 17, 12, 12);
            outline(g, body, 0xFFFFD65A);
            IconPath p;
            line(p, 17.5f, 21, 11, 14.5f);
            p.add_ellipse(21, 21, 4, 4);
            outline(g, p);
            break;
        }
        case kCursorProtractor: {
            IconPath disc;
            // Half circle round (21, 23) with radius 9; closing it adds the flat base.
            disc.add_arc(12, 14, 18, 18, 180, 180);
            disc.close_figure();
            outline(g, disc, 0xFFDCEEFF);
            IconPath ticks;
            for (int i = 1; i <= 5; ++i) {
                // Five ticks from 210 to 330 degrees in steps of 30, from radius 6 out to the rim
                // at 9. For i = 3 the angle is 270 and the tick goes from (21, 17) to (21, 14).
                // The divisor must stay a double, since i / 6 in integers is 0 for all five.
                const double a = (i / 6.0 + 1) * std::numbers::pi;
                line(ticks, static_cast<float>(21 + 6 * std::cos(a)), static_cast<float>(23 + 6 * std::sin(a)),
                     static_cast<float>(21 + 9 * std::cos(a)), static_cast<float>(23 + 9 * std::sin(a)));
            }
            outline(g, ticks);
            break;
        }
        case kCursorDimension: {
            IconPath p;
            line(p, 12, 26, 29, 26);
            line(p, 12, 21, 12, 30);
            line(p, 29, 21, 29, 30);
            add_arrowhead(p, 12.5f, 26, -1, 0, 3);
            add_arrowhead(p, 28.5f, 26, 1, 0, 3);
            outline(g, p);
            break;
        }
        case kCursorText: {
            IconPath p;
            line(p, 14, 14, 28, 14);
            line(p, 21, 14, 21, 29);
            line(p, 18, 29, 24, 29);
            outline(g, p);
            break;
        }
        case kCursorOrbit: {
            IconPath p;
            // Two arcs of one ellipse round (16, 16), 200 to 340 and 20 to 160 degrees, leave a
            // gap of 40 at either side. Each arrowhead sits at an arc's end: 16 + 11 cos 340 is
            // about 26.3 and 16 + 8 sin 340 about 13.3.
            p.add_arc(5, 8, 22, 16, 200, 140);
            add_arrowhead(p, 26.4f, 13.2f, 0.4f, 1, 3.5f);
            p.start_figure();
            p.add_arc(5, 8, 22, 16, 20, 140);
            add_arrowhead(p, 5.6f, 18.8f, -0.4f, -1, 3.5f);
            outline(g, p);
            IconPath dot;
            dot.add_ellipse(14.5f, 14.5f, 3, 3);
            outline(g, dot, kInk);
            return {16, 16};
        }
        case kCursorHand: hand(g); return {16, 16};
        case kCursorMagnifier: {
            IconPath lens;
            lens.add_ellipse(4, 4, 16, 16);
            outline(g, lens, 0xFFEBF4FF);
            IconPath p;
            line(p, 8.5f, 12, 15.5f, 12);
            line(p, 12, 8.5f, 12, 15.5f);
            line(p, 18, 18, 27, 27);
            outline(g, p);
            // This thicker stroke bypasses the icon path and goes straight to the surface, so it
            // is left out when there is none. It must follow the outline to cover the thin handle
            // line.
            if (g.surface) {
                gui::PaintPath handle;
                handle.move_to(20, 20);
                handle.line_to(27, 27);
                g.surface->stroke_path(handle, kInk, icon_round_pen(3));
            }
            return {12, 12};
        }
        default: break;
    }
    // Centre of the cross, shared by the cases that leave the switch with break.
    return {7, 7};
}

std::optional<CursorImage> render_cursor_image(int shape, int size) {
    if (shape < 0 || shape >= kToolCursorCount || size < 1 || size > 1024) return std::nullopt;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);  // cleared to 0
    // Cairo returns an error surface rather than null on failure, so the status is what has to be
    // checked, and the error surface is still destroyed.
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return std::nullopt;
    }
    cairo_t* cr = cairo_create(image);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_scale(cr, size / 32.0, size / 32.0);
    IconPoint hot;
    {
        // The block ends the paint surface before the cairo context it draws on is destroyed.
        gui::PaintSurface surface(cr, size, size);
        IconGraphics graphics{&surface};
        hot = draw_cursor_shape(graphics, shape);
    }
    cairo_destroy(cr);
    // Pending drawing must reach the pixels before they are read directly.
    cairo_surface_flush(image);
    CursorImage out;
    out.size = size;
    out.pixels.resize(static_cast<std::size_t>(size) * size);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    // Copied row by row because cairo's stride may be larger than size * 4, while the output is
    // packed. The pixels stay premultiplied ARGB.
    for (int y = 0; y < size; ++y)
        std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * size, data + static_cast<std::ptrdiff_t>(y) * stride,
                    static_cast<std::size_t>(size) * 4);
    cairo_surface_destroy(image);
    // At size 48 one grid unit is 1.5 pixels, so a hot spot at 7 becomes 10.5 and rounds to 11.
    out.hot_x = static_cast<int>(std::lround(hot.x * size / 32.0));
    out.hot_y = static_cast<int>(std::lround(hot.y * size / 32.0));
    return out;
}

gui::CursorHandle make_tool_cursor(int shape, int size) {
    const std::optional<CursorImage> image = render_cursor_image(shape, size);
    if (!image) return 0;
    return backend().create_image_cursor(image->pixels.data(), image->size, image->size, image->hot_x, image->hot_y);
}

// Never below 16 pixels, so a real size always differs from the 0 of an empty cache.
int tool_cursor_size() { return std::max(16, ui_scaled(32)); }

void clear_tool_cursors() {
    Cursors& c = cursors();
    for (gui::CursorHandle& h : c.handles) {
        if (h) backend().destroy_image_cursor(h);
        h = 0;
    }
    c.size = 0;
}

gui::CursorHandle tool_cursor(int shape) {
    if (shape < 0 || shape >= kToolCursorCount) return 0;
    Cursors& c = cursors();
    const int size = tool_cursor_size();
    if (size != c.size) {
        clear_tool_cursors();
        // Must follow the clearing, which resets the size to 0.
        c.size = size;
    }
    gui::CursorHandle& h = c.handles[static_cast<std::size_t>(shape)];
    // A failed creation leaves 0 in the slot, so the next request tries again.
    if (!h) h = make_tool_cursor(shape, size);
    return h;
}

void show_tool_cursor(int shape) {
    const gui::CursorHandle h = tool_cursor(shape);
    // A shape out of range and a failed image both give 0 and end in the stock arrow.
    if (h)
        backend().set_image_cursor(h);
    else
        backend().set_cursor(gui::StockCursor::Arrow);
}

// Navigation comes before walking, and walking before the active tool. Shape -1 means that no
// drawn image applies and the stock cursor beside it is the choice.
ViewportCursor viewport_cursor(NavMode mode, bool walking, ToolKind kind) {
    switch (mode) {
        case NavMode::Pan: return {kCursorHand};
        case NavMode::Orbit: return {kCursorOrbit};
        case NavMode::Zoom:
        case NavMode::FieldOfView:
        case NavMode::ZoomWindow: return {kCursorMagnifier};
        default: break;
    }
    if (walking) return {-1, gui::StockCursor::UpArrow};
    switch (kind) {
        case kToolSelect: return {kCursorArrow};
        case kToolLine:
        case kToolRectangle:
        case kToolCircle:
        case kToolPolygon:
        case kToolPie:
        case kToolCenterArc:
        case kToolTwoPointArc:
        case kToolWall:
        case kToolRotatedRectangle:
        case kToolThreePointArc:
        case kToolFreehand: return {kCursorPencil};
        case kToolPushPull: return {kCursorPushPull};
        case kToolMove:
        case kToolArray:
        case kToolPlaceComponent: return {kCursorMove};
        case kToolRotate: return {kCursorRotate};
        case kToolOffset: return {kCursorOffset};
        case kToolErase: return {kCursorEraser};
        case kToolTape: return {kCursorTape};
        case kToolMeasure:
        case kToolDimensionRun: return {kCursorDimension};
        case kToolPaint: return {kCursorPaintBucket};
        case kToolProtractor: return {kCursorProtractor};
        case kToolText: return {kCursorText};
        case kToolScale: return {kCursorScale};
        default: return {-1, gui::StockCursor::Cross};
    }
}

}  // namespace zelkor
