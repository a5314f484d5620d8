/*
 * Turns draw calls into one vertex list and an ordered batch list that the renderer reads
 * afterwards. A frame starts with begin_frame, which empties the lists and sets the size and
 * matrix the other calls convert with. Fills and strokes go through fill_core and stroke_core,
 * which drop unusable input, open or extend a geometry batch and then emit vertices. An image
 * opens a batch of its own, while text only records its string and place, since its quads are laid
 * out at draw time. Batch order is paint order.
 */
#include "render/gl/overlay_canvas.h"

#include <algorithm>
#include <cmath>

namespace zelkor {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

struct Clip {
    float x, y, z, w;
};

// The matrix is column-major, with a[12] to a[15] as the translation. The result stays undivided
// so that callers can clip against w before dividing by it.
Clip project(const Mat4& m, Vec3 p) {
    const float* a = m.m;
    return {a[0] * p.x + a[4] * p.y + a[8] * p.z + a[12], a[1] * p.x + a[5] * p.y + a[9] * p.z + a[13],
            a[2] * p.x + a[6] * p.y + a[10] * p.z + a[14], a[3] * p.x + a[7] * p.y + a[11] * p.z + a[15]};
}

std::uint8_t alpha_of(PackedColour c) { return static_cast<std::uint8_t>(c >> 24); }

bool finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

OverlayCanvas& overlay_canvas() {
    static OverlayCanvas canvas;
    return canvas;
}

// Must run before the frame's first draw call. It also ends the life of every index handed out by
// font_index, because the font list is emptied.
void OverlayCanvas::begin_frame(const Mat4& matrix, std::int32_t w, std::int32_t h) {
    view_projection = matrix;
    // Both sizes are divisors in the pixel-to-clip conversion, so a 0 by 0 view counts as 1 by 1.
    width = std::max(w, 1);
    height = std::max(h, 1);
    vertices.clear();
    batches.clear();
    fonts.clear();
    images.clear();
    text.clear();
}

int OverlayCanvas::font_index(const FontSpec& font) {
    for (std::size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i] == font) return static_cast<int>(i);
    fonts.push_back(font);
    return static_cast<int>(fonts.size() - 1);
}

// Extends the newest batch when its state matches and its range ends at the current vertex, which
// keeps the batch list short. The hidden alpha is compared for mode 2 alone, as the other modes do
// not use it. A text or image batch in between forces a new batch, which preserves paint order.
void OverlayCanvas::begin_geometry_batch(std::uint8_t depth_mode, float hidden_alpha) {
    if (!batches.empty()) {
        const OverlayBatch& last = batches.back();
        if (last.kind == kBatchGeometry && last.depth_mode == depth_mode &&
            (depth_mode != 2 || last.hidden_alpha == hidden_alpha) && last.first + last.count == vertices.size())
            return;
    }
    OverlayBatch b;
    b.kind = kBatchGeometry;
    b.depth_mode = depth_mode;
    b.hidden_alpha = hidden_alpha;
    b.first = static_cast<std::uint32_t>(vertices.size());
    batches.push_back(b);
}

void OverlayCanvas::emit(float cx, float cy, float cz, float cw, float u, float v, const float p[4], float phase,
                         int mode, PackedColour colour) {
    OverlayVertex vx;
    vx.a_pos[0] = cx;
    vx.a_pos[1] = cy;
    vx.a_pos[2] = cz;
    vx.a_pos[3] = cw;
    vx.a_uv[0] = u;
    vx.a_uv[1] = v;
    for (int i = 0; i < 4; ++i) vx.a_p[i] = p[i];
    vx.a_pm[0] = phase;
    vx.a_pm[1] = static_cast<float>(mode);
    // Shifting gives the bytes in red, green, blue, alpha order whatever the machine's byte order:
    // 0x80FF0000 becomes 0, 0, 255, 128.
    for (int i = 0; i < 4; ++i) vx.a_color[i] = static_cast<std::uint8_t>(colour >> (8 * i));
    vertices.push_back(vx);
    // The vertex is counted in the newest batch, so a batch must be opened before its first vertex
    // is emitted.
    if (!batches.empty()) ++batches.back().count;
}

void OverlayCanvas::fill_core(const Vec2* points, std::size_t count, PackedColour colour, int mode) {
    if (count < 3 || alpha_of(colour) == 0) return;
    for (std::size_t i = 0; i < count; ++i)
        if (!finite(points[i])) return;
    // Compares the turning direction at each corner. Two corners that turn opposite ways mark the
    // outline as concave and send it to the triangulation; otherwise a fan from the first point is
    // enough.
    int sign = 0;
    bool convex = true;
    for (std::size_t i = 0; i < count && convex; ++i) {
        const Vec2 a = points[i], b = points[(i + 1) % count], c = points[(i + 2) % count];
        const float cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        // Nearly straight corners and repeated points have no usable direction, so they do not
        // vote.
        if (std::fabs(cross) < 1e-6f) continue;
        const int s = cross > 0 ? 1 : -1;
        if (sign == 0) sign = s;
        else if (s != sign) convex = false;
    }
    static const float zero[4] = {0, 0, 0, 0};
    auto vertex = [&](Vec2 p) {
        // Maps pixels to clip space and flips y: in an 800 by 600 view, pixel (200, 150) becomes
        // (-0.5, 0.5).
        emit(2.0f * p.x / width - 1.0f, 1.0f - 2.0f * p.y / height, 0, 1, p.x, p.y, zero, 0, mode, colour);
    };
    if (convex) {
        begin_geometry_batch(0, 1.0f);
        for (std::size_t i = 2; i < count; ++i) {
            vertex(points[0]);
            vertex(points[i - 1]);
            vertex(points[i]);
        }
        return;
    }
    scratch_.assign(points, points + count);
    const std::vector<TriangleIndices> tris = triangulate_with_holes(scratch_, {});
    // Leaves before a batch is opened, so a failed triangulation adds nothing to the frame.
    if (tris.empty()) return;
    begin_geometry_batch(0, 1.0f);
    for (const TriangleIndices& t : tris) {
        vertex(scratch_[t.a]);
        vertex(scratch_[t.b]);
        vertex(scratch_[t.c]);
    }
}

void OverlayCanvas::fill_polygon(const Vec2* points, std::size_t count, PackedColour colour) {
    fill_core(points, count, colour, kModeFill);
}

void OverlayCanvas::fill_polygon_hatched(const Vec2* points, std::size_t count, PackedColour colour) {
    fill_core(points, count, colour, kModeStipple);
}

void OverlayCanvas::fill_rect(float x0, float y0, float x1, float y1, PackedColour colour) {
    // Written as negated comparisons so that NaN is rejected along with empty and reversed
    // rectangles.
    if (!(x0 < x1) || !(y0 < y1)) return;
    const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    fill_polygon(corners, 4, colour);
}

int OverlayCanvas::ellipse_segments(float rx, float ry) {
    // Takes the circumference at the root mean square radius and allows about 2.5 pixels per
    // segment. Radii 30 and 40 give 35.36, a circumference of 222.1 and so 89 segments.
    const double r = std::sqrt((double(rx) * rx + double(ry) * ry) / 2.0);
    const double n = std::ceil(r * 2.0 * 3.14159265358979323846 / 2.5);
    return static_cast<int>(std::clamp(n, 16.0, 160.0));
}

void OverlayCanvas::draw_ellipse(float x, float y, float w, float h, PackedColour fill, const OverlayPen* pen) {
    if (!(w > 0) || !(h > 0)) return;
    const float rx = w / 2, ry = h / 2;
    const int n = ellipse_segments(rx, ry);
    std::vector<Vec2> pts(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float t = kTwoPi * static_cast<float>(i) / static_cast<float>(n);
        pts[static_cast<std::size_t>(i)] = {x + rx + rx * std::cos(t), y + ry + ry * std::sin(t)};
    }
    if (alpha_of(fill) != 0) fill_polygon(pts.data(), pts.size(), fill);
    if (pen && alpha_of(pen->colour) != 0) {
        OverlayPen p = *pen;
        // Round caps fill the wedge-shaped gaps between neighbouring segments of a solid outline.
        // A dashed pen keeps its own cap.
        if (p.dash_on <= 0) p.cap = kCapRound;
        stroke_polyline(pts.data(), pts.size(), true, p);
    }
}

// Builds one quad around a segment given in pixels; za, wa, zb and wb carry the clip depth and w
// of its ends. A width 4 butt pen over 20 pixels spans -1 to 21 along and -3 to 3 across, the
// extra pixel leaving room for the soft edge.
void OverlayCanvas::stroke_core(Vec2 a, Vec2 b, float za, float wa, float zb, float wb, const OverlayPen& pen,
                                float phase, std::uint8_t depth_mode, float hidden_alpha) {
    if (alpha_of(pen.colour) == 0) return;
    const float dx = b.x - a.x, dy = b.y - a.y;
    float len = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(len)) return;
    const bool round = pen.cap == kCapRound;
    if (len < 1e-4f && !round) return;
    // A zero-length segment survives only with a round cap, where it becomes a dot and needs some
    // direction to avoid dividing by zero.
    Vec2 u = len < 1e-4f ? Vec2{1, 0} : Vec2{dx / len, dy / len};
    const Vec2 n{-u.y, u.x};
    const float hw = std::max(1.0f, pen.width) * 0.5f;
    float e = 0;
    if (pen.cap == kCapSquare) {
        // The square cap lengthens the segment by half a width at each end. Moving the phase back
        // by the same amount keeps the dash pattern anchored at the original start.
        a = {a.x - hw * u.x, a.y - hw * u.y};
        len += 2 * hw;
        phase -= hw;
    } else if (round) {
        e = hw;
    }
    const int mode = round ? kModeStrokeRound : kModeStroke;
    begin_geometry_batch(depth_mode, hidden_alpha);
    const float p[4] = {hw, len, pen.dash_on, pen.dash_off};
    const float start = -(e + 1), end = len + e + 1, side = hw + 1;
    auto corner = [&](float along, float across, bool at_end) {
        const float x = a.x + along * u.x + across * n.x;
        const float y = a.y + along * u.y + across * n.y;
        const float w = at_end ? wb : wa;
        const float z = at_end ? zb : za;
        // Multiplying by w cancels the later perspective divide, so the corner lands on its pixel
        // while z / w still gives the true depth.
        emit((2.0f * x / width - 1.0f) * w, (1.0f - 2.0f * y / height) * w, z, w, along, across, p, phase, mode,
             pen.colour);
    };
    corner(start, -side, false);
    corner(start, side, false);
    corner(end, -side, true);
    corner(end, -side, true);
    corner(start, side, false);
    corner(end, side, true);
}

float OverlayCanvas::stroke_segment(Vec2 a, Vec2 b, const OverlayPen& pen, float phase) {
    stroke_core(a, b, 0, 1, 0, 1, pen, phase, 0, 1.0f);
    // Advances by the length without caps, so dashes run on around corners: phase 3 over a 20
    // pixel segment returns 23.
    return phase + std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
}

void OverlayCanvas::stroke_polyline(const Vec2* points, std::size_t count, bool closed, const OverlayPen& pen) {
    if (count < 2) return;
    float phase = 0;
    for (std::size_t i = 1; i < count; ++i) phase = stroke_segment(points[i - 1], points[i], pen, phase);
    // With two points the closing segment would only retrace the first one.
    if (closed && count > 2) stroke_segment(points[count - 1], points[0], pen, phase);
}

void OverlayCanvas::stroke_segment_3d(Vec3 a, Vec3 b, const OverlayPen& pen, std::uint8_t depth_mode,
                                      float hidden_alpha) {
    Clip ca = project(view_projection, a), cb = project(view_projection, b);
    // z + w is the signed distance to the near plane, negative in front of it. An end beyond it
    // must be cut before the divide, or it would be mirrored on screen.
    const float ka = ca.z + ca.w, kb = cb.z + cb.w;
    if (!(ka >= 0) && !(kb >= 0)) return;
    if (!(ka >= 0) || !(kb >= 0)) {
        // Finds where the distance reaches zero: 3 at one end and -1 at the other give t = 0.75.
        // The end that failed is replaced by that point.
        const float t = ka / (ka - kb);
        const Clip m{ca.x + (cb.x - ca.x) * t, ca.y + (cb.y - ca.y) * t, ca.z + (cb.z - ca.z) * t,
                     ca.w + (cb.w - ca.w) * t};
        (ka >= 0 ? cb : ca) = m;
    }
    // Also stops NaN that came through the cut.
    if (!(ca.w > 1e-7f) || !(cb.w > 1e-7f)) return;
    auto screen = [&](const Clip& c) {
        return Vec2{(c.x / c.w + 1.0f) * 0.5f * width, (1.0f - c.y / c.w) * 0.5f * height};
    };
    stroke_core(screen(ca), screen(cb), ca.z, ca.w, cb.z, cb.w, pen, 0, depth_mode, hidden_alpha);
}

void OverlayCanvas::fill_polygon_3d(const Vec3* points, std::size_t count, PackedColour colour,
                                    std::uint8_t depth_mode, float hidden_alpha) {
    if (count < 3 || alpha_of(colour) == 0) return;
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(points[i].z)) return;
    begin_geometry_batch(depth_mode, hidden_alpha);
    static const float zero[4] = {0, 0, 0, 0};
    auto vertex = [&](Vec3 p) {
        const Clip c = project(view_projection, p);
        const float sx = c.w != 0 ? (c.x / c.w + 1.0f) * 0.5f * width : 0;
        const float sy = c.w != 0 ? (1.0f - c.y / c.w) * 0.5f * height : 0;
        // Clip coordinates go out unclipped, leaving the cut at the view's edges to the GPU.
        emit(c.x, c.y, c.z, c.w, sx, sy, zero, 0, kModeFill, colour);
    };
    if (count == 3) {
        for (std::size_t i = 0; i < 3; ++i) vertex(points[i]);
        return;
    }
    const std::vector<Vec3> ring(points, points + count);
    for (const TriangleIndices& t : triangulate_or_fan(ring)) {
        vertex(ring[t.a]);
        vertex(ring[t.b]);
        vertex(ring[t.c]);
    }
}

void OverlayCanvas::draw_image(const OverlayImage& image, float x0, float y0, float x1, float y1, float alpha,
                               bool behind) {
    if (!image.pixels || image.width < 1 || image.height < 1 || !(x0 < x1) || !(y0 < y1)) return;
    // One entry per id and frame: the first image drawn with an id supplies the pixels for later
    // draws of it. Only the pointer is stored, so the pixels must stay valid until the renderer
    // has drawn.
    if (std::none_of(images.begin(), images.end(), [&](const OverlayImage& i) { return i.id == image.id; }))
        images.push_back(image);
    OverlayBatch b;
    b.kind = kBatchImage;
    b.behind = behind ? 1 : 0;
    b.image = image.id;
    b.first = static_cast<std::uint32_t>(vertices.size());
    batches.push_back(b);
    // std::clamp would pass NaN on to lround, so a non-finite alpha becomes 0 first.
    const float clamped = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 0.0f;
    const PackedColour tint = packed_colour(255, 255, 255, static_cast<int>(std::lround(clamped * 255.0f)));
    static const float zero[4] = {0, 0, 0, 0};
    auto vertex = [&](float x, float y, float u, float v) {
        emit(2.0f * x / width - 1.0f, 1.0f - 2.0f * y / height, 0, 1, u, v, zero, 0, kModeImage, tint);
    };
    vertex(x0, y0, 0, 0);
    vertex(x1, y0, 1, 0);
    vertex(x0, y1, 0, 1);
    vertex(x0, y1, 0, 1);
    vertex(x1, y0, 1, 0);
    vertex(x1, y1, 1, 1);
}

void OverlayCanvas::draw_text(int font, float x, float y, const std::u16string& run, PackedColour colour,
                              float max_x) {
    if (run.empty() || alpha_of(colour) == 0 || font < 0 || font >= static_cast<int>(fonts.size())) return;
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    OverlayBatch b;
    b.kind = kBatchText;
    b.font = font;
    b.x = x;
    b.y = y;
    b.colour = colour;
    // The run is a slice of the shared text buffer, held as an offset because appending may move
    // the storage. The batch's vertex count stays 0.
    b.text_offset = static_cast<std::uint32_t>(text.size());
    b.text_length = static_cast<std::uint32_t>(run.size());
    b.max_x = max_x;
    b.first = static_cast<std::uint32_t>(vertices.size());
    text += run;
    batches.push_back(b);
}

}  // namespace zelkor
