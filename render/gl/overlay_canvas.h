// The overlay canvas: everything drawn in two dimensions over the 3-D view in the direct
// present mode (tool previews, markers, labels, outlines, photos, icons) becomes triangles
// with per-vertex shading parameters, grouped in batches that the overlay renderer draws in
// one pass before the swap. Coordinates are viewport pixels, origin top-left, y down; 3-D
// primitives are projected with the frame's view-projection matrix. Pure CPU work: each
// call is linear in its points (a concave fill pays the triangulation).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "core/math/vec.h"

namespace zelkor {

// Red in the lowest byte, then green, blue, and alpha in the highest; alpha 0 draws nothing.
using PackedColour = std::uint32_t;
inline constexpr PackedColour packed_colour(int r, int g, int b, int a = 255) {
    return static_cast<PackedColour>(r & 0xFF) | (static_cast<PackedColour>(g & 0xFF) << 8) |
           (static_cast<PackedColour>(b & 0xFF) << 16) | (static_cast<PackedColour>(a & 0xFF) << 24);
}

enum OverlayCap : std::uint8_t { kCapButt = 0, kCapSquare = 1, kCapRound = 2 };

struct OverlayPen {
    float width = 1.0f;
    PackedColour colour = 0xFF000000u;
    std::uint8_t cap = kCapButt;
    float dash_on = 0.0f;  // 0 or less: solid
    float dash_off = 0.0f;
};

struct FontSpec {
    std::u16string face;
    std::int32_t height = 0;  // as a LOGFONT height: below 0 the character height in pixels
    std::int32_t weight = 400;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

struct OverlayImage {
    std::uintptr_t id = 0;       // the texture cache key
    std::uintptr_t version = 0;  // changes when the pixels change
    std::int32_t width = 0, height = 0;
    const std::uint8_t* pixels = nullptr;  // top-down 32-bit BGRA rows, the caller's
};

// Vertex modes.
enum OverlayMode : int { kModeFill = 0, kModeStroke = 1, kModeStrokeRound = 2, kModeText = 3, kModeImage = 4,
                         kModeStipple = 5 };

struct OverlayVertex {
    float a_pos[4];     // clip position
    float a_uv[2];      // strokes: along, across; text: atlas; images: image; fills: pixel position
    float a_p[4];       // strokes: half width, length, dash on, dash off
    float a_pm[2];      // dash phase at the segment start, mode
    std::uint8_t a_color[4];
};
static_assert(sizeof(OverlayVertex) == 52);
static_assert(offsetof(OverlayVertex, a_uv) == 16);
static_assert(offsetof(OverlayVertex, a_p) == 24);
static_assert(offsetof(OverlayVertex, a_pm) == 40);
static_assert(offsetof(OverlayVertex, a_color) == 48);

enum OverlayBatchKind : std::uint8_t { kBatchGeometry = 0, kBatchText = 1, kBatchImage = 2 };

struct OverlayBatch {
    std::uint8_t kind = kBatchGeometry;
    std::uint8_t depth_mode = 0;  // 0 over everything, 1 depth-tested, 2 hidden part dimmed
    std::uint8_t behind = 0;
    float hidden_alpha = 1.0f;
    std::uint32_t first = 0, count = 0;
    std::int32_t font = -1;
    float x = 0, y = 0;
    PackedColour colour = 0;
    std::uint32_t text_offset = 0, text_length = 0;
    float max_x = 0;
    std::uintptr_t image = 0;
};

class OverlayCanvas {
  public:
    Mat4 view_projection;
    std::int32_t width = 1, height = 1;
    std::vector<OverlayVertex> vertices;
    std::vector<OverlayBatch> batches;
    std::vector<FontSpec> fonts;
    std::vector<OverlayImage> images;
    std::u16string text;

    void begin_frame(const Mat4& view_projection, std::int32_t width, std::int32_t height);
    int font_index(const FontSpec& font);
    void fill_polygon(const Vec2* points, std::size_t count, PackedColour colour);
    void fill_polygon_hatched(const Vec2* points, std::size_t count, PackedColour colour);
    void fill_rect(float x0, float y0, float x1, float y1, PackedColour colour);
    void draw_ellipse(float x, float y, float w, float h, PackedColour fill, const OverlayPen* pen);
    float stroke_segment(Vec2 a, Vec2 b, const OverlayPen& pen, float phase);
    void stroke_polyline(const Vec2* points, std::size_t count, bool closed, const OverlayPen& pen);
    void stroke_segment_3d(Vec3 a, Vec3 b, const OverlayPen& pen, std::uint8_t depth_mode, float hidden_alpha);
    void fill_polygon_3d(const Vec3* points, std::size_t count, PackedColour colour, std::uint8_t depth_mode,
                         float hidden_alpha);
    void draw_image(const OverlayImage& image, float x0, float y0, float x1, float y1, float alpha, bool behind);
    void draw_text(int font, float x, float y, const std::u16string& text, PackedColour colour, float max_x);

    // The segment count of an ellipse with these radii (16 .. 160).
    static int ellipse_segments(float rx, float ry);

  private:
    void begin_geometry_batch(std::uint8_t depth_mode, float hidden_alpha);
    void fill_core(const Vec2* points, std::size_t count, PackedColour colour, int mode);
    void stroke_core(Vec2 a, Vec2 b, float za, float wa, float zb, float wb, const OverlayPen& pen, float phase,
                     std::uint8_t depth_mode, float hidden_alpha);
    void emit(float cx, float cy, float cz, float cw, float u, float v, const float p[4], float phase, int mode,
              PackedColour colour);

    std::vector<Vec2> scratch_;
};

// The process-wide canvas of the main window.
OverlayCanvas& overlay_canvas();

}  // namespace zelkor
