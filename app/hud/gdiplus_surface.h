// The anti-aliased surface a HUD stage opens on the painter for one stage: lines,
// outlines, ellipses, polygon fills and strings with float coordinates. On the canvas route
// every call becomes canvas primitives (points moved to pixel centres unless the stage set
// a half-pixel offset mode); on the device-context route the same primitives are drawn
// with cairo, anti-aliased. Each call costs what it draws; strings are measured through
// the painter's caches.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/hud/gdi_overlay.h"

namespace zelkor {

struct GdiplusPointF {
    float x = 0;
    float y = 0;
};
struct GdiplusRectF {
    float x = 0, y = 0, width = 0, height = 0;
};
// A path of figures: each point has a type, whose three low bits say how it joins the
// previous point (0 starts a figure, 1 a line, 3 a cubic curve) and whose bit 0x80 closes
// the figure after it. Filled under the alternate (even-odd) or winding rule.
struct GdiplusPath {
    static constexpr std::uint8_t kStart = 0, kLine = 1, kBezier = 3, kTypeMask = 0x07, kCloseSubpath = 0x80;
    enum FillMode : std::int32_t { Alternate = 0, Winding = 1 };
    std::int32_t fill_mode = Alternate;
    std::vector<GdiplusPointF> points;
    std::vector<std::uint8_t> types;

    explicit GdiplusPath(std::int32_t mode = Alternate) : fill_mode(mode) {}
    // A closed figure through POINTS (nothing for fewer than two).
    void add_polygon(const GdiplusPointF* polygon, int count);
};

// Alignment of a string in its layout rectangle: 0 near, 1 centre, 2 far.
struct GdiplusStringFormat {
    std::int32_t alignment = 0;
    std::int32_t line_alignment = 0;
};

class GdiplusSurface {
  public:
    static constexpr std::uint32_t kPixelOffsetHighQuality = 2, kPixelOffsetHalf = 4;

    explicit GdiplusSurface(GdiOverlay& painter);
    ~GdiplusSurface();
    GdiplusSurface(const GdiplusSurface&) = delete;
    GdiplusSurface& operator=(const GdiplusSurface&) = delete;

    // Every call returns 0 (Ok).
    int draw_line(GdiplusPen& pen, float x0, float y0, float x1, float y1);
    int draw_polygon(GdiplusPen& pen, const GdiplusPointF* points, int count);
    int draw_rectangle(GdiplusPen& pen, float x, float y, float width, float height);
    int fill_ellipse(const GdiplusBrush* brush, float x, float y, float width, float height);
    // The outline of the ellipse in the box, unfilled.
    int draw_ellipse(GdiplusPen& pen, float x, float y, float width, float height);
    int fill_polygon(const GdiplusBrush* brush, const GdiplusPointF* points, int count);
    int fill_rectangle(const GdiplusBrush* brush, float x, float y, float width, float height);
    // Fills PATH in the brush's colour. On the canvas route each figure is filled on its
    // own as a polygon (curve points used as corners); on the device-context route the
    // whole path is filled under its fill rule.
    int fill_path(const GdiplusBrush* brush, const GdiplusPath* path);
    // TEXT (LENGTH units, negative: whole) with its padded box's top-left at ORIGIN.
    int draw_string(std::u16string_view text, int length, GdiplusFont& font, GdiplusPointF origin,
                    const GdiplusBrush* brush);
    int draw_string_in_rect(std::u16string_view text, int length, GdiplusFont& font, const GdiplusRectF& layout,
                            const GdiplusStringFormat* format, const GdiplusBrush* brush);

    // Fills POINTS in the brush's colour, hatched for a hatch brush; nothing without a brush
    // or with fewer than three points.
    void fill_point_list(const GdiplusBrush* brush, const Vec2* points, std::size_t count);
    // Fills the figure gathered so far as fill_point_list does, then empties it.
    void flush_figure(const GdiplusBrush* brush, std::vector<Vec2>& figure);
    // The canvas font index of FONT and the extent of TEXT in it on the measuring context.
    std::int32_t font_index(GdiplusFont& font, std::u16string_view text, TextSize& extent);

    std::uint32_t pixel_offset_mode = 0;

  private:
    float offset() const;
    GdiOverlay& painter_;
};

}  // namespace zelkor
