// Depth-tested line drawing with the disc and blocky brushes, the edge passes and the axes.
#include "render/cpu/raycast_lines.h"

#include <algorithm>
#include <cmath>

#include "core/view/camera.h"
#include "render/cpu/line_clip.h"
#include "render/cpu/raycast.h"

namespace zelkor {

namespace {

// Bound for step and pixel numbers, 2^40, which leaves room to add a brush radius without
// overflow.
constexpr long long kLineFar = 1ll << 40;

// With an orthographic camera depth is linear along the drawn line; in perspective its reciprocal
// is. Halfway between depths 1 and 3 the perspective result is 1 / (0.5 + 0.167) = 1.5, not 2, and
// the linear value would fail the depth test against nearby surfaces. The floor of 1e-6 avoids a
// division by zero.
float sample_depth(bool ortho, float za, float zb, float t) {
    if (ortho) return za + (zb - za) * t;
    return 1.0f / ((1.0f - t) / std::max(za, 1e-6f) + t / std::max(zb, 1e-6f));
}

// A period of 0 or less, or NaN, means a solid line. Otherwise t * length is the distance in
// pixels from the segment's start: with period 8 and duty 0.5, pixels 0 to 4 are drawn and the
// rest up to 8 left out. Callers pass the unclipped length, so the pattern does not move when the
// segment is clipped.
bool dash_drawn(const LineStyle& s, float t, float length) {
    if (!(s.dash_period > 0.0f)) return true;
    return std::fmod(t * length, s.dash_period) <= s.dash_period * s.dash_duty;
}

// Comparing the two flags serves both kinds of line: an ordinary one is drawn where it is not
// behind the surface, a hidden_only one just where it is. An index beyond the buffer counts as
// empty background.
bool depth_agrees(const std::vector<float>& depth, std::size_t i, float z, const LineStyle& s) {
    const float surface = i < depth.size() ? depth[i] : 1e30f;
    return line_sample_behind(z, surface) == (s.hidden_only != 0);
}

// Stamps overlapping soft discs along the segment. The ends are pixel positions with the depth as
// third value; w is the radius before tapering, and reach must be at least the largest radius
// after it, since it bounds both the clip margin and the pixels tested.
void disc_segment(Image& image, const std::vector<float>& depth, bool ortho,
                  const std::array<float, 3>& a, const std::array<float, 3>& b,
                  const LineColour& colour, float w, float reach, float opacity,
                  const LineStyle& style) {
    const float dx = b[0] - a[0];
    const float dy = b[1] - a[1];
    const float len = std::sqrt(dx * dx + dy * dy);
    // A disc centred outside the picture can still touch it, so the clip rectangle is widened by
    // more than the brush.
    const float m = reach + w + 1.0f;
    float t0 = 0.0f;
    float t1 = 1.0f;
    if (!clip_segment_to_rect(a[0], a[1], dx, dy, -m, static_cast<float>(image.width) + m, -m,
                              static_cast<float>(image.height) + m, 1e-9f, t0, t1)) {
        return;
    }
    const double span = static_cast<double>(len) * static_cast<double>(t1 - t0);
    // About one disc per visible pixel of length: a segment 100 long, visible from 0.25 to 0.75,
    // gets n = 50. The minimum of 2 keeps the division by n valid and leaves a dot where the
    // segment has no length on screen.
    const long long n = std::max(2ll, clamped_floor(std::ceil(span), 0, kLineFar));
    const long long r_pix = static_cast<long long>(reach);
    const std::int32_t W = image.width;
    const std::int32_t H = image.height;
    for (long long i = 0; i <= n; ++i) {
        const float t = t0 + static_cast<float>(i) * (t1 - t0) / static_cast<float>(n);
        const float z = sample_depth(ortho, a[2], b[2], t);
        if (!(z > 1e-4f)) continue;
        if (!dash_drawn(style, t, len)) continue;
        float r = w;
        if (style.tapered()) {
            // The radius runs from the near factor times w at taper_near to w itself at taper_far,
            // and stays constant beyond both. With factor 2.4 and w = 0.85 it is 2.04 near, 1.445
            // halfway and 0.85 far.
            const float u =
                std::clamp((z - style.taper_near) / (style.taper_far - style.taper_near), 0.0f, 1.0f);
            const float f = style.near_width_factor;
            r = ((1.0f - f) * u + f) * w;
        }
        if (!(r > 0.0f)) continue;
        const float cx = a[0] + t * dx;
        const float cy = a[1] + t * dy;
        const long long ix = clamped_floor(cx + 0.5f, -kLineFar, kLineFar);
        const long long iy = clamped_floor(cy + 0.5f, -kLineFar, kLineFar);
        // The square around the centre is cut to the image here, so the pixel loops need no
        // further bounds test before indexing.
        const long long x_lo = std::max<long long>(0, ix - r_pix);
        const long long x_hi = std::min<long long>(W - 1, ix + r_pix);
        const long long y_lo = std::max<long long>(0, iy - r_pix);
        const long long y_hi = std::min<long long>(H - 1, iy + r_pix);
        for (long long py = y_lo; py <= y_hi; ++py) {
            for (long long px = x_lo; px <= x_hi; ++px) {
                const float ex = static_cast<float>(px) - cx;
                const float ey = static_cast<float>(py) - cy;
                const float e2 = ex * ex + ey * ey;
                if (!(e2 <= r * r)) continue;
                const std::size_t idx = static_cast<std::size_t>(py) * static_cast<std::size_t>(W) +
                                        static_cast<std::size_t>(px);
                if (!depth_agrees(depth, idx, z, style)) continue;
                const float e = std::sqrt(e2);
                // The weight is 1 at the centre and falls to 0 at the rim; squared, it is 0.25 at
                // half the radius. Neighbouring discs overlap and blend over each other, which
                // builds up the body of the line while its border stays soft.
                const float k = 1.0f - e / r;
                const float q = opacity * k * k;
                std::uint8_t* p = image.pixels.data() + idx * 4;
                for (int c = 0; c < 3; ++c) {
                    const float v = static_cast<float>(p[c]) / 255.0f * (1.0f - q) + q * colour[c];
                    p[c] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f);
                }
                const auto al = static_cast<std::uint8_t>(std::clamp(q, 0.0f, 1.0f) * 255.0f);
                // Alpha can rise but not fall, so a line over a transparent background shows and
                // one over an opaque surface leaves it opaque.
                p[3] = std::max(p[3], al);
            }
        }
    }
}

}  // namespace

// Draws the segment on a coarse grid of block_size x block_size pixel cells, one cell per step
// along its longer axis, which gives hard stair-stepped lines of even thickness. Depth and dash
// are taken once per cell, but the depth test is made for each pixel in it.
void draw_block_lines(Image& image, const std::vector<float>& depth,
                      const RaycastSettings& settings, const std::array<float, 3>& a,
                      const std::array<float, 3>& b, const LineColour& colour, float opacity,
                      const LineStyle& style) {
    if (!image.well_formed()) return;
    const std::int32_t v = std::max<std::int32_t>(1, style.block_size);
    const float vf = static_cast<float>(v);
    // Rounds up so that a partial cell at the border counts: 101 pixels with cells of 2 give 51
    // cells.
    const long long cells_x = (static_cast<long long>(image.width) + v - 1) / v;
    const long long cells_y = (static_cast<long long>(image.height) + v - 1) / v;
    // Shifts to the centre of a cell, so whole numbers in grid coordinates are cell centres. With
    // v = 3, cell 1 covers pixels 3 to 5 and its centre, pixel 4, maps to (4 - 1) / 3 = 1.
    const float o = static_cast<float>(v - 1) / 2.0f;
    const float ax = (a[0] - o) / vf;
    const float ay = (a[1] - o) / vf;
    const float bx = (b[0] - o) / vf;
    const float by = (b[1] - o) / vf;
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
    const bool major_x = std::fabs(bx - ax) >= std::fabs(by - ay);
    const float s_major = major_x ? ax : ay;
    const float e_major = major_x ? bx : by;
    const float s_minor = major_x ? ay : ax;
    const float e_minor = major_x ? by : bx;
    const long long major_cells = major_x ? cells_x : cells_y;
    const long long minor_cells = major_x ? cells_y : cells_x;
    // Orders the range for the loop without swapping the ends themselves, so t still runs from a
    // to b and the depths and dashes keep their direction.
    const float lo_f = std::min(s_major, e_major);
    const float hi_f = std::max(s_major, e_major);
    // Limiting the walk to cells of the picture bounds the work however far the ends lie outside
    // it.
    const long long lo = std::max(0ll, clamped_floor(lo_f + 0.5f, -1, kLineFar));
    const long long hi = std::min(major_cells - 1, clamped_floor(hi_f + 0.5f, -1, kLineFar));
    const float pdx = b[0] - a[0];
    const float pdy = b[1] - a[1];
    const float len = std::sqrt(pdx * pdx + pdy * pdy);
    const float span = e_major - s_major;
    const bool ortho = settings.camera.ortho;
    for (long long i = lo; i <= hi; ++i) {
        // A segment within one cell has almost no span to divide by, so it takes its start. The
        // clamp is needed because the centre of an end cell can lie up to half a cell beyond the
        // segment, where the depth would be extrapolated.
        const float t = std::fabs(span) <= 1e-6f
                            ? 0.0f
                            : std::clamp((static_cast<float>(i) - s_major) / span, 0.0f, 1.0f);
        const double minor_v = std::floor(0.5 + static_cast<double>(s_minor + (e_minor - s_minor) * t));
        // Checked as a floating-point number before the cast, which would be undefined for NaN or
        // a value too large. Cells outside the picture are skipped, not clamped onto its border.
        if (!(minor_v >= 0.0) || !(minor_v < static_cast<double>(minor_cells))) continue;
        const auto j = static_cast<long long>(minor_v);
        const float z = sample_depth(ortho, a[2], b[2], t);
        if (!(z > 1e-4f)) continue;
        if (!dash_drawn(style, t, len)) continue;
        const long long cx = major_x ? i : j;
        const long long cy = major_x ? j : i;
        // The last cell of a row or column may stick out of the image, so its pixels stop at the
        // image's edge.
        for (long long py = cy * v; py < std::min<long long>((cy + 1) * v, image.height); ++py) {
            for (long long px = cx * v; px < std::min<long long>((cx + 1) * v, image.width); ++px) {
                const std::size_t idx = static_cast<std::size_t>(py) *
                                            static_cast<std::size_t>(image.width) +
                                        static_cast<std::size_t>(px);
                if (!depth_agrees(depth, idx, z, style)) continue;
                std::uint8_t* p = image.pixels.data() + idx * 4;
                for (int c = 0; c < 3; ++c) {
                    const float val = opacity * colour[c] +
                                      (1.0f - opacity) * static_cast<float>(p[c]) / 255.0f;
                    // Adding a half rounds to the nearest level, so at opacity 1 the colour's own
                    // value is stored.
                    p[c] = static_cast<std::uint8_t>(std::floor(std::clamp(val, 0.0f, 1.0f) * 255.0f + 0.5f));
                }
                const auto al = static_cast<std::uint8_t>(std::clamp(opacity, 0.0f, 1.0f) * 255.0f);
                p[3] = std::max(p[3], al);
            }
        }
    }
}

// Cuts each world segment at the near plane, projects it, lengthens it if asked and hands it to
// one of the two brushes. The width steers the disc brush; the block brush takes its thickness
// from block_size, but a width of 0 or less draws nothing with either.
void draw_lines(Image& image, const std::vector<float>& depth, const RaycastSettings& settings,
                const std::vector<LineSegment>& segments, const LineColour& colour, float width,
                float opacity, const LineStyle& style) {
    if (segments.empty() || !image.well_formed() || !(width > 0.0f)) return;
    // Allows for the widest radius a taper can reach: 0.85 with a factor of 2.4 gives 2.04 and a
    // reach of 3. A reach taken from the plain width would cut off the near discs. The cap keeps
    // the later conversion to an integer in range.
    const float wm = style.tapered() ? width * std::max(style.near_width_factor, 1.0f) : width;
    const float reach = std::max(1.0f, std::ceil(std::min(wm, 1e6f)));
    const ScreenProjection pj = make_screen_projection(settings.camera, image.width, image.height);
    // A taper needs a radius that varies along the line, which fixed cells cannot give, so it
    // overrides the block size.
    const bool disc = style.block_size < 1 || style.tapered();
    for (const LineSegment& seg : segments) {
        Vec3 a = seg.a;
        Vec3 b = seg.b;
        const float da = dot(a - pj.eye, pj.forward);
        const float db = dot(b - pj.eye, pj.forward);
        if (da < 0.001f && db < 0.001f) continue;
        // One end lies before the near plane, or a depth is NaN. Non-finite depths are dropped,
        // and the end in question is moved to depth 0.001 so that perspective projection stays
        // meaningful.
        if (!(da >= 0.001f) || !(db >= 0.001f)) {
            if (!std::isfinite(da) || !std::isfinite(db)) continue;
            const float t = (0.001f - da) / (db - da);
            const Vec3 cut = a + (b - a) * t;
            if (da < 0.001f) {
                a = cut;
            } else {
                b = cut;
            }
        }
        std::array<float, 3> pa{};
        std::array<float, 3> pb{};
        if (!pj.project(a, pa[0], pa[1], pa[2]) || !pj.project(b, pb[0], pb[1], pb[2])) continue;
        // Done after projection, so the overshoot is the same number of pixels at any distance.
        // The depths are left alone: the lengthened ends keep the depth of the true ones. A
        // segment seen end-on has no direction and is not lengthened.
        if (style.extend_px > 0.0f) {
            const float ex = pb[0] - pa[0];
            const float ey = pb[1] - pa[1];
            const float l = std::sqrt(ex * ex + ey * ey);
            if (l > 0.001f) {
                const float ux = ex / l * style.extend_px;
                const float uy = ey / l * style.extend_px;
                pa[0] -= ux;
                pa[1] -= uy;
                pb[0] += ux;
                pb[1] += uy;
            }
        }
        if (disc) {
            disc_segment(image, depth, settings.camera.ortho, pa, pb, colour, width, reach, opacity,
                         style);
        } else {
            draw_block_lines(image, depth, settings, pa, pb, colour, opacity, style);
        }
    }
}

void draw_axes(Image& image, const std::vector<float>& depth, const RaycastSettings& settings,
               float base_width, const Mat4& axes_transform) {
    const Camera& cam = settings.camera;
    const Vec3 view = cam.target - cam.eye;
    // Scales with the viewing distance so that the axes stay long when the camera moves away: at
    // distance 10 they reach 60 units each way, and close up never less than 4.
    const float reach = std::max(6.0f * length(view), 4.0f);
    // Elements 12 to 14 hold the translation of the matrix, which is where the axes meet.
    const Vec3 origin{axes_transform.m[12], axes_transform.m[13], axes_transform.m[14]};
    static constexpr LineColour kColours[3] = {
        {0.86f, 0.0f, 0.0f}, {0.0f, 0.62f, 0.0f}, {0.0f, 0.0f, 0.9f}};
    const Vec3 units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    LineStyle plain;
    LineStyle dashed;
    // The negative halves are dotted: at base width 1, one pixel is drawn and three are left out.
    dashed.dash_period = 4.0f * base_width;
    dashed.dash_duty = 0.25f;
    for (int k = 0; k < 3; ++k) {
        // Normalized so that a scale in the transform changes the direction of an axis but not its
        // drawn length.
        const Vec3 d = normalize(axes_transform.transform_vector(units[k]));
        if (cam.ortho) {
            const float ld = length(d);
            const float lv = length(view);
            // An axis within about 2 degrees of the view direction (cosine above 0.9994) would
            // shrink to a blot at the origin in an orthographic view, so it is left out. The
            // lengths are tested first to avoid dividing by zero.
            if (ld > 1e-9f && lv > 1e-9f && std::fabs(dot(d, view)) / (ld * lv) > 0.9994f) continue;
        }
        draw_lines(image, depth, settings, {LineSegment{origin, origin + d * reach}}, kColours[k],
                   0.75f * base_width, 1.0f, plain);
        draw_lines(image, depth, settings, {LineSegment{origin, origin - d * reach}}, kColours[k],
                   0.75f * base_width, 0.9f, dashed);
    }
}

// Later passes paint over earlier ones, so the order matters: faded edges, hidden edges, inner
// edges, profiles, ghosts and finally the selection outlines.
void draw_edge_passes(Image& image, const std::vector<float>& depth,
                      const RaycastSettings& settings, const ShadeOptions& options,
                      const RenderLists& lists, float s) {
    const LineStyle plain;
    if (!lists.faded.empty()) {
        draw_lines(image, depth, settings, lists.faded, {0.62f, 0.63f, 0.66f}, 0.75f * s, 0.5f,
                   plain);
    }
    const Camera& cam = settings.camera;
    float dmin = 0.0f;
    float dmax = 0.0f;
    // The depth range and the bare segments are gathered in one walk, and just for the options
    // that need them. The range comes from edge midpoints, so the ends of an edge may lie outside
    // it; the clamp in the taper covers that.
    if (options.xray || options.back_edges || options.depth_cue) {
        const Vec3 forward = normalize(cam.target - cam.eye);
        std::vector<LineSegment> bare;
        bare.reserve(lists.edges.size());
        bool any = false;
        for (const RenderEdge& e : lists.edges) {
            const Vec3 mid = (e.p0 + e.p1) * 0.5f;
            const float z = dot(mid - cam.eye, forward);
            if (!any) {
                dmin = dmax = z;
                any = true;
            } else {
                dmin = std::min(dmin, z);
                dmax = std::max(dmax, z);
            }
            bare.push_back(LineSegment{e.p0, e.p1});
        }
        LineStyle hidden;
        hidden.hidden_only = 1;
        // X-ray takes precedence: with both options set, hidden edges are drawn once, solid and
        // black, and not a second time as grey dashes.
        if (options.xray) {
            draw_lines(image, depth, settings, bare, {0.0f, 0.0f, 0.0f}, 0.85f * s, 0.5f, hidden);
        } else if (options.back_edges) {
            hidden.dash_period = 8.0f * s;
            hidden.dash_duty = 0.5f;
            draw_lines(image, depth, settings, bare, {0.3f, 0.32f, 0.36f}, 0.85f * s, 0.7f, hidden);
        }
    }
    LineStyle base;
    // With no edges, or with all midpoints at one depth, the range is empty and the taper would
    // divide by zero, so the lines keep their plain width.
    if (options.depth_cue && dmax > dmin) {
        base.taper_near = dmin;
        base.taper_far = dmax;
        base.near_width_factor = 2.4f;
    }
    if (options.extension) base.extend_px = 5.0f * s;
    LineStyle edge_style = base;
    // Inner edges use square cells as large as the rounded scale, 2 pixels at scale 2. With the
    // depth cue on, the taper sends them to the disc brush in spite of this.
    edge_style.block_size = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::round(std::clamp(s, 0.0f, 1e6f))));
    const LineStyle profile_style = base;
    const LineColour black{0.0f, 0.0f, 0.0f};
    if (!lists.edges.empty()) {
        std::vector<LineSegment> inner;
        std::vector<LineSegment> profile;
        for (const RenderEdge& e : lists.edges) {
            bool is_profile = false;
            if (options.profiles) {
                // An edge without a face on one side borders open space and counts as a profile
                // from any view.
                if (!e.has_a || !e.has_b) {
                    is_profile = true;
                } else {
                    const Vec3 v = normalize(cam.eye - (e.p0 + e.p1) * 0.5f);
                    // A silhouette: one neighbouring face looks towards the eye and the other does
                    // not. With dot products of 0.4 and -0.2 the edge is a profile; with 0.4 and
                    // 0.2 both faces are seen and it is an inner edge.
                    is_profile = (dot(e.normal_a, v) > 0.0f) != (dot(e.normal_b, v) > 0.0f);
                }
            }
            (is_profile ? profile : inner).push_back(LineSegment{e.p0, e.p1});
        }
        // Inner edges go first, so the wider profile lines cover them where they meet.
        draw_lines(image, depth, settings, inner, black, 0.85f * s, 1.0f, edge_style);
        draw_lines(image, depth, settings, profile, black, 1.6f * s, 1.0f, profile_style);
    }
    if (!lists.ghosts.empty()) {
        draw_lines(image, depth, settings, lists.ghosts, {0.55f, 0.58f, 0.62f}, 0.85f * s, 0.55f,
                   plain);
    }
    // Drawn last, so the blue of a selected face's outline is not covered by the black edge along
    // the same line.
    if (!lists.outlines.empty()) {
        draw_lines(image, depth, settings, lists.outlines, {0.0f, 0.0f, 1.0f}, 1.1f * s, 1.0f,
                   plain);
    }
}

}  // namespace zelkor
