// The icon painter: the drawing state of one tool or command icon (a square of 24 design
// units mapped onto pixels) with its stroke primitives and the path text of the layered
// icons, and the two primitives of the cursor images (an open arrowhead, a path outlined
// over a white halo). Everything draws through the windowing layer's painting surface; each
// call costs what it draws and keeps nothing.
#pragma once
#include <string_view>

#include "platform/gui/paint_surface.h"

namespace zelkor {

// Status codes the primitives leave behind: 0 while every call went through, 2 when a
// call was refused for its values (not finite, a missing surface, an empty rectangle).
inline constexpr int kIconStatusOk = 0;
inline constexpr int kIconStatusInvalidParameter = 2;

// The drawing target and the last failing status (the last failure wins; drawing goes on).
struct IconGraphics {
    gui::PaintSurface* surface = nullptr;
    int status = kIconStatusOk;
};

struct IconPoint {
    float x = 0;
    float y = 0;
};

// A path in pixels, built figure by figure: a line or arc added to an open figure is
// joined to it by a straight line, as a new figure starts where its first part starts.
struct IconPath {
    gui::PaintPath path;
    gui::FillRule fill_rule = gui::FillRule::Winding;
    int status = kIconStatusOk;

    void start_figure() { open_ = false; }
    void close_figure();
    void add_line(double x0, double y0, double x1, double y1);
    void add_bezier(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3);
    // The arc of the ellipse inside the box (X, Y, W, H) from START degrees sweeping SWEEP
    // degrees (clockwise on screen for a positive sweep); angles are taken on the ellipse as
    // drawn, so 45 degrees is the point on the ellipse along the box's diagonal.
    void add_arc(double x, double y, double w, double h, double start, double sweep);
    // The closed ellipse inside the box, a figure of its own.
    void add_ellipse(double x, double y, double w, double h);
    void add_rectangle(double x, double y, double w, double h);
    void add_polygon(const IconPoint* points, int count);
    bool empty() const { return path.empty(); }

  private:
    void to(double x, double y);  // starts the figure at (X, Y) or joins it
    bool open_ = false;
    double last_x_ = 0, last_y_ = 0;
};

// Pen styles of the icon primitives: round caps and joins, or dashed with flat caps.
gui::StrokeStyle icon_round_pen(double width);

struct IconPainter {
    IconGraphics graphics;
    float origin_x = 0, origin_y = 0;  // top-left corner of the icon square, pixels
    float width = 0, height = 0;       // the icon square, pixels
    gui::Argb colour = 0xFF000000;     // every stroke of the primitives
    float scale = 0;                   // pixels per design unit

    // The painter of the square of side 0.82 x min(W, H) centred in (X, Y, W, H), a
    // design unit being a 24th of the side. A rectangle without area gives a painter
    // whose square has no area (it draws nothing).
    static IconPainter for_rect(gui::PaintSurface* surface, float x, float y, float w, float h, gui::Argb colour);
    bool usable() const;

    float px(float x) const { return x * scale + origin_x; }
    float py(float y) const { return y * scale + origin_y; }

    // Strokes in the colour with round caps and joins, widths in design units.
    void line(float x1, float y1, float x2, float y2, float pen_width);
    void polygon(const IconPoint* points, int count, float pen_width);
    void polyline(const IconPoint* points, int count, float pen_width);
    // The outline of the ellipse of radii RX, RY around (CX, CY), turned by ANGLE degrees
    // about its centre; 1.5 units wide.
    void ellipse(float cx, float cy, float rx, float ry, float angle);
    void circle(float cx, float cy, float r, float pen_width);
    // The arc of the circle of radius R around (CX, CY) from START sweeping SWEEP degrees.
    void arc(float cx, float cy, float r, float start, float sweep, float pen_width);
    // The rounded rectangle (X, Y, W, H) with corner radius R (at most half the shorter
    // side; a plain rectangle when the corners are under 0.01 px across) added to PATH.
    void add_rounded_rect(IconPath& path, float x, float y, float w, float h, float r) const;
    void rounded_rect(float x, float y, float w, float h, float r, float pen_width);
    // A filled disc of radius R around (X, Y).
    void dot(float x, float y, float r);
    // Dashed strokes (dash 3, gap 1 in pen widths, flat caps), 1.5 units wide.
    void dashed_line(float x1, float y1, float x2, float y2);
    void dashed_round_rect(float x, float y, float w, float h, float r);

    // Appends the figures of a path text in design units to PATH (mapped to pixels):
    // commands apart by any number of spaces, "M x y" starts a figure, "L x y" a line,
    // "C x1 y1 x2 y2 x y" a cubic curve, "Z" closes the figure. Reading stops at the end,
    // at a number that cannot be read or at any other command; an L or C before the first
    // M only moves the current point.
    void add_path_text(IconPath& path, std::string_view text) const;

    void stroke(const IconPath& path, gui::Argb stroke_colour, const gui::StrokeStyle& style);
};

// An open V of length SIZE and half-width 0.7 x SIZE with its point at the tip, pointing
// along (DX, DY), as a new figure of PATH; nothing for a direction shorter than 1e-6.
void add_arrowhead(IconPath& path, float tip_x, float tip_y, float dx, float dy, float size);

// The cursors' outline style: PATH stroked 3.2 wide in white at alpha 0xEB, then filled
// in FILL_COLOUR when FILL is set, then stroked 1.25 wide in #18181C; round caps and joins.
void draw_outlined_path(IconGraphics& graphics, const IconPath& path, bool fill, gui::Argb fill_colour);

}  // namespace zelkor
