// Guides, dimension lines, marks and arcs as hard pixel lines over the finished frame.
#include "render/cpu/raycast_annotations.h"

#include <algorithm>
#include <cmath>

#include "core/view/camera.h"
#include "render/cpu/line_clip.h"

namespace zelkor {

namespace {

constexpr std::uint8_t kGuideColour[3] = {88, 112, 150};
constexpr std::uint8_t kDimensionColour[3] = {20, 200, 210};
// The largest step count a line may have, 2^40. A double holds it exactly, and sums with it stay
// far from the limits of a 64-bit integer.
constexpr long long kFar = 1ll << 40;

// Rounds half away from zero; false for a value that cannot be a pixel of any image.
bool rounded_pixel(float v, long long& out) {
    const double r = std::round(static_cast<double>(v));
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    // Converting NaN, an infinity or a huge value to an integer would be undefined behaviour.
    if (!(r > -1e12 && r < 1e12)) return false;
    out = static_cast<long long>(r);
    return true;
}

void set_pixel(Image& image, long long x, long long y, const std::uint8_t* colour) {
    // The test must precede the address: a negative position cast to an unsigned index would land
    // far outside the buffer. In an image 100 wide, pixel (3, 2) starts at byte (2 * 100 + 3) * 4
    // = 812.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    std::uint8_t* p = image.pixels.data() +
                      (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                       static_cast<std::size_t>(x)) *
                          4;
    p[0] = colour[0];
    p[1] = colour[1];
    p[2] = colour[2];
    p[3] = 255;
}

// The second pixel lies to the right whatever the line's direction, so an upright line is two
// pixels wide while a level one stays one row high. Each pixel is tested by itself: at X = -1 the
// right one is still drawn in column 0.
void set_pair(Image& image, float x, float y, const std::uint8_t* colour) {
    long long X = 0;
    long long Y = 0;
    if (!rounded_pixel(x, X) || !rounded_pixel(y, Y)) return;
    set_pixel(image, X, Y, colour);
    set_pixel(image, X + 1, Y, colour);
}

// The steps i in [0, n] whose positions can touch the image: a far-off line is walked only
// where it crosses the picture, with the positions it would have had.
bool visible_steps(const Image& image, float x0, float y0, float dx, float dy, long long n,
                   long long& first, long long& last) {
    // The margin of 2 pixels leaves room for rounding and for the second pixel of a pair, which
    // can be visible when the position itself lies just outside.
    float t0 = 0.0f;
    float t1 = 1.0f;
    if (!clip_segment_to_rect(x0, y0, dx, dy, -2.0f, static_cast<float>(image.width) + 2.0f,
                              -2.0f, static_cast<float>(image.height) + 2.0f, 1e-12f, t0, t1)) {
        return false;
    }
    const double nd = static_cast<double>(n);
    // Turns the visible part into step numbers, one step wider at both ends against rounding. With
    // n = 1000 and a visible part from 0.25 to 0.5, the steps run from 249 to 501. Counting still
    // starts at the line's own beginning, so clipping does not shift any pixel.
    first = std::max(0ll, clamped_floor(static_cast<double>(t0) * nd - 1.0, -1, kFar));
    last = std::min(n, clamped_floor(std::ceil(static_cast<double>(t1) * nd) + 1.0, -1, kFar));
    return first <= last;
}

}  // namespace

void plot_line(Image& image, float x0, float y0, float x1, float y1) {
    if (!image.well_formed()) return;
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float e = std::max(std::fabs(dx), std::fabs(dy));
    if (!std::isfinite(e) || !std::isfinite(x0) || !std::isfinite(y0)) return;
    // Too short to give a direction; dividing by e below would blow up, so the line becomes a
    // single pair of pixels.
    if (e < 0.001f) {
        set_pair(image, x0, y0, kDimensionColour);
        return;
    }
    const long long n = clamped_floor(std::ceil(static_cast<double>(e)), 0, kFar);
    // Dividing by the longer side makes each step exactly one pixel along that axis, so the line
    // has no gaps. From (0, 0) to (10, 5), e is 10 and the step is (1, 0.5), taken 11 times
    // including both ends.
    const float sx = dx / e;
    const float sy = dy / e;
    long long first = 0;
    long long last = 0;
    if (!visible_steps(image, x0, y0, dx, dy, n, first, last)) return;
    for (long long i = first; i <= last; ++i) {
        const float fi = static_cast<float>(i);
        set_pair(image, x0 + sx * fi, y0 + sy * fi, kDimensionColour);
    }
}

void draw_guide(Image& image, const RaycastSettings& settings, Vec3 a, Vec3 b, std::uint8_t kind) {
    if (!image.well_formed()) return;
    // The endless line is centred on the midpoint and reaches 1000 units each way. Points closer
    // than 1e-6 give no direction, and nothing is drawn.
    if (kind != 0) {
        const float l = length(b - a);
        if (!(l >= 1e-6f)) return;
        const Vec3 u = (b - a) * (1.0f / l);
        const Vec3 m = (a + b) * 0.5f;
        a = m - u * 1000.0f;
        b = m + u * 1000.0f;
    }
    const ScreenProjection pj = make_screen_projection(settings.camera, image.width, image.height);
    const float da = dot(a - pj.eye, pj.forward);
    const float db = dot(b - pj.eye, pj.forward);
    // Depths along the view direction. A guide wholly nearer than 0.002 or behind the eye is
    // dropped; the negated tests also drop one where both depths are NaN.
    if (!(da > 0.002f) && !(db > 0.002f)) return;
    if (!(da > 0.002f) || !(db > 0.002f)) {
        if (!std::isfinite(da) || !std::isfinite(db)) return;
        // Moves the end behind the limit onto the plane at depth 0.002, because a point behind the
        // eye has no meaningful perspective position. For da = -0.998 and db = 1.002 the factor is
        // 1 / 2, so the cut is halfway.
        const Vec3 cut = a + (b - a) * ((0.002f - da) / (db - da));
        if (!(da > 0.002f)) {
            a = cut;
        } else {
            b = cut;
        }
    }
    float xa = 0, ya = 0, za = 0, xb = 0, yb = 0, zb = 0;
    if (!pj.project(a, xa, ya, za) || !pj.project(b, xb, yb, zb)) return;
    float t0 = 0.0f;
    float t1 = 1.0f;
    const float dx = xb - xa;
    const float dy = yb - ya;
    // A guide 2000 units long can project to an enormous pixel length, so it is clipped before
    // walking. The walk starts at the clipped entry, and the dash pattern is counted from there.
    if (!clip_segment_to_rect(xa, ya, dx, dy, -4.0f, static_cast<float>(image.width) + 4.0f, -4.0f,
                              static_cast<float>(image.height) + 4.0f, 1e-12f, t0, t1)) {
        return;
    }
    const float sx = xa + dx * t0;
    const float sy = ya + dy * t0;
    const float cdx = dx * (t1 - t0);
    const float cdy = dy * (t1 - t0);
    const float big_u = std::max(std::fabs(cdx), std::fabs(cdy));
    if (big_u < 0.001f) {
        long long X = 0;
        long long Y = 0;
        if (rounded_pixel(sx, X) && rounded_pixel(sy, Y)) set_pixel(image, X, Y, kGuideColour);
        return;
    }
    const long long n = clamped_floor(std::ceil(static_cast<double>(big_u)), 0, kFar);
    const float stx = cdx / big_u;
    const float sty = cdy / big_u;
    // Pixels travelled per step, so that dashes are measured along the line and not along its
    // longer axis. At 45 degrees a step is 1.414 long: step 4 is at 5.66 and drawn, step 5 at 7.07
    // falls in the gap, and step 8 at 11.3 begins the next dash.
    const float step_len = std::sqrt(cdx * cdx + cdy * cdy) / big_u;
    for (long long i = 0; i <= n; ++i) {
        const float fi = static_cast<float>(i);
        if (!(std::fmod(fi * step_len, 10.0f) < 6.0f)) continue;
        set_pair(image, sx + stx * fi, sy + sty * fi, kGuideColour);
    }
}

void draw_dimension_segment(Image& image, const RaycastSettings& settings, Vec3 a, Vec3 b) {
    if (!image.well_formed()) return;
    const ScreenProjection pj = make_screen_projection(settings.camera, image.width, image.height);
    float xa = 0, ya = 0, za = 0, xb = 0, yb = 0, zb = 0;
    // If either end cannot be projected the whole segment is left out; unlike a guide, it is not
    // cut at a near plane.
    if (!pj.project(a, xa, ya, za) || !pj.project(b, xb, yb, zb)) return;
    plot_line(image, xa, ya, xb, yb);
}

void draw_dimension_line(Image& image, const RaycastSettings& settings, Vec3 start, Vec3 end,
                         std::uint8_t end_mark) {
    if (!image.well_formed()) return;
    const ScreenProjection pj = make_screen_projection(settings.camera, image.width, image.height);
    float sx = 0, sy = 0, sz = 0, ex = 0, ey = 0, ez = 0;
    if (!pj.project(start, sx, sy, sz) || !pj.project(end, ex, ey, ez)) return;
    plot_line(image, sx, sy, ex, ey);
    const float l = std::sqrt((ex - sx) * (ex - sx) + (ey - sy) * (ey - sy));
    // Without a length on screen there is no direction to set marks along. The marks are sized in
    // pixels, so they do not change with the zoom.
    if (!(l >= 0.001f) || end_mark == 3) return;
    const float ux = (ex - sx) / l;
    const float uy = (ey - sy) / l;
    const float px = -uy;
    const float py = ux;
    auto line = [&](float x0, float y0, float x1, float y1) { plot_line(image, x0, y0, x1, y1); };
    if (end_mark == 1) {
        // Each barb runs 9 pixels back along the line and 3.5 to the side. For a line from (100,
        // 50) to (200, 50), the start gets barbs to (109, 53.5) and (109, 46.5), and the end to
        // (191, 53.5) and (191, 46.5).
        line(sx, sy, sx + 9 * ux + 3.5f * px, sy + 9 * uy + 3.5f * py);
        line(sx, sy, sx + 9 * ux - 3.5f * px, sy + 9 * uy - 3.5f * py);
        line(ex, ey, ex - 9 * ux + 3.5f * px, ey - 9 * uy + 3.5f * py);
        line(ex, ey, ex - 9 * ux - 3.5f * px, ey - 9 * uy - 3.5f * py);
    } else if (end_mark == 2) {
        // Six parallel strokes, each 5 pixels long and 1 pixel apart, fill a small block centred
        // on the end of the line.
        static constexpr float kOffsets[6] = {-2.5f, -1.5f, -0.5f, 0.5f, 1.5f, 2.5f};
        for (const float q : kOffsets) {
            line(sx + q * px - 2.5f * ux, sy + q * py - 2.5f * uy, sx + q * px + 2.5f * ux,
                 sy + q * py + 2.5f * uy);
            line(ex + q * px - 2.5f * ux, ey + q * py - 2.5f * uy, ex + q * px + 2.5f * ux,
                 ey + q * py + 2.5f * uy);
        }
    } else {
        // Any mark other than 1, 2 or 3 lands here: strokes across the line, 14 pixels long at the
        // ends and 8 at the middle.
        const float mx = (sx + ex) * 0.5f;
        const float my = (sy + ey) * 0.5f;
        line(sx - 7 * px, sy - 7 * py, sx + 7 * px, sy + 7 * py);
        line(ex - 7 * px, ey - 7 * py, ex + 7 * px, ey + 7 * py);
        line(mx - 4 * px, my - 4 * py, mx + 4 * px, my + 4 * py);
    }
}

void draw_dimension(Image& image, const RaycastSettings& settings, const Dimension& dimension,
                    const Mat4* transform) {
    if (!image.well_formed()) return;
    // Works on a copy, so the mesh's own dimension stays unplaced.
    Dimension d = dimension;
    if (transform != nullptr) {
        d.a = transform->transform_point(d.a);
        d.b = transform->transform_point(d.b);
        d.centre = transform->transform_point(d.centre);
        d.direction = transform->transform_vector(d.direction);
        // Lengths have no direction to transform, so they are scaled by what the placement does to
        // a unit z vector: at a uniform scale of 2, an offset of 3 becomes 6. If that vector
        // collapses, the lengths are kept as they are.
        const float p = length(transform->transform_vector(Vec3{0.0f, 0.0f, 1.0f}));
        if (p > 1e-6f) {
            d.offset *= p;
            d.extension_gap *= p;
            d.extension_overshoot *= p;
        }
    }
    const DimensionLayout lay = d.layout(normalize(settings.camera.target - settings.camera.eye));
    if (!lay.valid) return;
    if (d.kind == kDimAngle) {
        const std::vector<Vec3> arc = angular_arc_points(lay, d.centre, 32);
        // Joins neighbouring points, so the loop starts at 1 and an empty or single-point arc
        // draws nothing. Angles get no end marks.
        for (std::size_t i = 1; i < arc.size(); ++i)
            draw_dimension_segment(image, settings, arc[i - 1], arc[i]);
    } else {
        draw_dimension_line(image, settings, lay.line_start, lay.line_end, d.end_mark);
    }
    if (lay.show_extensions) {
        draw_dimension_segment(image, settings, lay.ext1_start, lay.ext1_end);
        draw_dimension_segment(image, settings, lay.ext2_start, lay.ext2_end);
    }
}

}  // namespace zelkor
