// The scale figure: level decoding, halving, the shared chain, the quad and its drawing.
#include "render/cpu/scale_figure.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/view/camera.h"
#include "render/cpu/line_clip.h"
#include "render/cpu/raycast_lines.h"
#include "render/cpu/scale_figure_data.h"

namespace zelkor {

namespace {

namespace data = scale_figure_data;

// The checked-in runs must describe whole rows of known colours: every index is a palette
// entry or the transparent 64, and the runs of each row cover exactly the level's width.
constexpr bool runs_are_sound() {
    // One offset more than there are rows, so that row + 1 can be read for the last row too: a
    // row's runs are those from its own offset up to the next one.
    if (data::kRowOffsets.size() != static_cast<std::size_t>(data::kRowCount) + 1) return false;
    // Offsets count runs, and a run takes two entries of kRuns: the colour index, then the length.
    if (data::kRowOffsets.back() * 2 != data::kRuns.size()) return false;
    for (int level = 0; level < 4; ++level) {
        for (int r = 0; r < data::kLevelHeight[level]; ++r) {
            // The rows of the four levels share one numbering, so a level's row r sits at the
            // level's first row plus r.
            const int row = data::kLevelFirstRow[level] + r;
            std::int32_t covered = 0;
            for (std::uint32_t k = data::kRowOffsets[row]; k < data::kRowOffsets[row + 1]; ++k) {
                if (data::kRuns[2 * k] > 64) return false;
                covered += data::kRuns[2 * k + 1];
            }
            if (covered != data::kLevelWidth[level]) return false;
        }
    }
    return data::kLevelFirstRow[3] + data::kLevelHeight[3] == data::kRowCount;
}
static_assert(runs_are_sound(), "scale figure runs must cover each row with known colours");
// These literals are repeated in kFigureWidth, so a level of another size must stop the build
// here.
static_assert(data::kLevelWidth[3] == 159 && data::kLevelHeight[3] == 512);

// Width in metres that keeps the largest level's proportions at 1.75 m height: 1.75 * 159 / 512 is
// about 0.543.
constexpr float kFigureWidth = 1.75f * 159.0f / 512.0f;

float horizontal_length(Vec3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

}  // namespace

// Expands each row's runs from left to right into RGBA pixels; a level out of range takes the
// nearest one.
Image decode_scale_figure(std::int32_t level) {
    level = std::clamp(level, 0, 3);
    const std::int32_t w = data::kLevelWidth[level];
    const std::int32_t h = data::kLevelHeight[level];
    Image img;
    img.reset(w, h);
    for (std::int32_t r = 0; r < h; ++r) {
        const std::int32_t row = data::kLevelFirstRow[level] + r;
        std::int32_t x = 0;
        for (std::uint32_t k = data::kRowOffsets[row]; k < data::kRowOffsets[row + 1]; ++k) {
            const std::uint8_t index = data::kRuns[2 * k];
            const std::int32_t len = data::kRuns[2 * k + 1];
            // A transparent run writes nothing and its pixels stay as reset left them; x still
            // moves on by its length below, or the later runs would slide left.
            if (index != 64) {
                const auto& c = data::kPalette[index];
                for (std::int32_t i = x; i < x + len && i < w; ++i) {
                    std::uint8_t* p = img.pixels.data() + (static_cast<std::size_t>(r) * w + i) * 4;
                    for (int ch = 0; ch < 3; ++ch)
                        p[ch] = static_cast<std::uint8_t>(std::clamp(c[ch], 0.0f, 1.0f) * 255.0f + 0.5f);
                    p[3] = 255;
                }
            }
            x += len;
        }
    }
    return img;
}

// An odd last row or column is dropped: width 159 gives 79, which reads columns 0 to 157. A
// malformed source gives an empty image.
Image halve_image(const Image& src) {
    Image out;
    if (!src.well_formed()) return out;
    const std::int32_t w = src.width;
    const std::int32_t h = src.height;
    const std::int32_t nw = std::max(1, w / 2);
    const std::int32_t nh = std::max(1, h / 2);
    out.reset(nw, nh);
    auto at = [&](std::int32_t x, std::int32_t y) {
        return src.pixels.data() + (static_cast<std::size_t>(y) * w + x) * 4;
    };
    for (std::int32_t y = 0; y < nh; ++y) {
        // The clamp only acts when a side is 1 pixel long: both samples then fall on that pixel,
        // so a 1 x 4 image halves to 1 x 2.
        const std::int32_t y0 = std::min(2 * y, h - 1);
        const std::int32_t y1 = std::min(2 * y + 1, h - 1);
        for (std::int32_t x = 0; x < nw; ++x) {
            const std::int32_t x0 = std::min(2 * x, w - 1);
            const std::int32_t x1 = std::min(2 * x + 1, w - 1);
            std::uint8_t* o = out.pixels.data() + (static_cast<std::size_t>(y) * nw + x) * 4;
            for (int c = 0; c < 4; ++c) {
                const int sum = at(x0, y0)[c] + at(x1, y0)[c] + at(x0, y1)[c] + at(x1, y1)[c];
                // Adding 2 rounds to nearest: two bytes of 255 and two of 0 sum to 510 and give
                // 128. Colour and alpha are averaged alike, so an all-zero transparent neighbour
                // dims the colour exactly as much as it lowers the coverage.
                o[c] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    return out;
}

// Only the largest stored level is decoded; the smaller images come from halving, so each has half
// the rows of the one before.
void build_scale_figure_mips(std::vector<Image>& out) {
    out.clear();
    out.push_back(decode_scale_figure(3));
    while (!(out.back().width <= 1 && out.back().height < 2)) out.push_back(halve_image(out.back()));
}

const std::vector<Image>& scale_figure_mips() {
    static std::once_flag once;
    static std::vector<Image> chain;
    // If the build throws, the flag stays unset and the next caller builds again; the clear at the
    // start of the build drops any partial chain.
    std::call_once(once, [] { build_scale_figure_mips(chain); });
    return chain;
}

// Turns the quad around the vertical through the anchor, so the figure stays upright whatever the
// camera's pitch.
ScaleFigureQuad scale_figure_quad(const Camera& camera, Vec3 target, Vec3 anchor) {
    const Vec3 eye = camera.eye;
    float hx = eye.x - anchor.x;
    float hy = eye.y - anchor.y;
    // With the eye straight above or below the anchor there is no horizontal heading to it. The
    // heading from the target is used instead, and a fixed one when that vanishes too, so the
    // division by hl never meets zero.
    if (std::sqrt(hx * hx + hy * hy) < 1e-4f) {
        hx = eye.x - target.x;
        hy = eye.y - target.y;
        if (std::sqrt(hx * hx + hy * hy) < 1e-6f) {
            hx = 0.0f;
            hy = -1.0f;
        }
    }
    const float hl = std::sqrt(hx * hx + hy * hy);
    const float nx = hx / hl;
    const float ny = hy / hl;
    // The cosine of the view's slope: 1 for a level view, 0 for one straight down. The lower bound
    // on the length covers an eye placed on the target.
    const float c1 = horizontal_length(target - eye) / std::max(length(target - eye), 1e-6f);
    // Half of the 1.75 m height, so c2 measures the slope towards the figure's middle.
    const Vec3 mid{anchor.x, anchor.y, anchor.z + 0.875f};
    const float c2 = horizontal_length(anchor - eye) / std::max(length(mid - eye), 1e-6f);
    // The steeper of the two slopes decides. A cosine of 0.5736 or more keeps the full width,
    // 0.3736 halves it, and 0.2056 or less leaves 8 percent, so the quad never shrinks to nothing.
    const float f = std::clamp((std::min(c1, c2) - 0.1736f) / 0.4f, 0.08f, 1.0f);
    ScaleFigureQuad q;
    // The heading turned by 90 degrees, which points to the viewer's right: an eye on the -y side
    // gives +x. The opposite sign would mirror the picture.
    q.width = Vec3{-ny, nx, 0.0f} * (kFigureWidth * f);
    q.height = Vec3{0.0f, 0.0f, 1.75f};
    // Stepping back half the width centres the feet on the anchor.
    q.origin = Vec3{anchor.x - q.width.x / 2.0f, anchor.y - q.width.y / 2.0f, anchor.z};
    return q;
}

std::array<float, 4> sample_bilinear(const Image& img, float u, float v) {
    std::array<float, 4> out{0.0f, 0.0f, 0.0f, 0.0f};
    if (!img.well_formed()) return out;
    // Pixel centres lie at half positions, hence the 0.5: u = 0.5 on a width of 4 gives x = 1.5,
    // an equal mix of pixels 1 and 2. At u = 0, x is -0.5 and both neighbours clamp to pixel 0.
    const float x = std::clamp(u, 0.0f, 1.0f) * static_cast<float>(img.width) - 0.5f;
    const float y = std::clamp(v, 0.0f, 1.0f) * static_cast<float>(img.height) - 0.5f;
    const float fx0 = std::floor(x);
    const float fy0 = std::floor(y);
    const float fx = x - fx0;
    const float fy = y - fy0;
    const auto x0 = static_cast<std::int32_t>(fx0);
    const auto y0 = static_cast<std::int32_t>(fy0);
    auto px = [&](std::int32_t xx, std::int32_t yy) {
        xx = std::clamp(xx, 0, img.width - 1);
        yy = std::clamp(yy, 0, img.height - 1);
        return img.pixels.data() + (static_cast<std::size_t>(yy) * img.width + xx) * 4;
    };
    const std::uint8_t* a = px(x0, y0);
    const std::uint8_t* b = px(x0 + 1, y0);
    const std::uint8_t* c = px(x0, y0 + 1);
    const std::uint8_t* d = px(x0 + 1, y0 + 1);
    for (int ch = 0; ch < 4; ++ch) {
        const float top = static_cast<float>(a[ch]) * (1.0f - fx) + static_cast<float>(b[ch]) * fx;
        const float bottom = static_cast<float>(c[ch]) * (1.0f - fx) + static_cast<float>(d[ch]) * fx;
        out[ch] = (top * (1.0f - fy) + bottom * fy) / 255.0f;
    }
    return out;
}

// Casts a ray through each pixel of the quad's screen box, finds where it meets the quad's plane
// and blends the sprite there over the frame.
void draw_scale_figure(Image& image, const std::vector<float>& depth,
                       const RaycastSettings& settings, std::int32_t width, std::int32_t height) {
    // Pixel indices below are computed from width and height, so the image must have exactly that
    // size.
    if (!image.well_formed() || image.width != width || image.height != height) return;
    const ScaleFigureQuad q = scale_figure_quad(settings.camera, settings.camera.target,
                                                kScaleFigureAnchor);
    const ScreenProjection pj = make_screen_projection(settings.camera, width, height);
    const Vec3 corners[4] = {q.origin, q.origin + q.width, q.origin + q.height,
                             q.origin + q.width + q.height};
    float xs[4];
    float ys[4];
    for (int i = 0; i < 4; ++i) {
        float z = 0.0f;
        // One corner that cannot be projected drops the whole figure; the quad is not clipped.
        if (!pj.project(corners[i], xs[i], ys[i], z)) return;
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) return;
    }
    const float left_side = std::hypot(xs[2] - xs[0], ys[2] - ys[0]);
    const float right_side = std::hypot(xs[3] - xs[1], ys[3] - ys[1]);
    // The longer of the two projected upright sides, in pixels, sets the level of detail.
    const float t = std::max(left_side, right_side);
    // Written as a negation so that a NaN size is rejected as well.
    if (!(t >= 4.0f)) return;
    const std::vector<Image>& chain = scale_figure_mips();
    const Image* level = &chain.back();
    for (const Image& img : chain) {
        // The chain runs from large to small, so this takes the largest image at most 1.5 times
        // the drawn height: for t = 100 the limit is 150 and the 128-row image is chosen.
        if (static_cast<float>(img.height) <= 1.5f * t) {
            level = &img;
            break;
        }
    }
    // Dividing a dot product with a side by that side's squared length gives the fraction along
    // it, from 0 to 1.
    const float ww = dot(q.width, q.width);
    const float hh = dot(q.height, q.height);
    // Not normalised: its length appears above and below the line in s and cancels out.
    const Vec3 n = cross(q.width, q.height);
    if (!(ww > 1e-12f) || !(hh > 1e-12f) || !(length(n) >= 1e-12f)) return;
    const float min_x = std::min({xs[0], xs[1], xs[2], xs[3]});
    const float max_x = std::max({xs[0], xs[1], xs[2], xs[3]});
    const float min_y = std::min({ys[0], ys[1], ys[2], ys[3]});
    const float max_y = std::max({ys[0], ys[1], ys[2], ys[3]});
    // The box is widened by one pixel on each side against rounding and then cut to the image; the
    // u and v test decides which pixels are really covered.
    const long long x_lo = std::max(0ll, clamped_floor(min_x, -2, width) - 1);
    const long long x_hi = std::min<long long>(width - 1, clamped_floor(std::ceil(max_x), -2, width) + 1);
    const long long y_lo = std::max(0ll, clamped_floor(min_y, -2, height) - 1);
    const long long y_hi = std::min<long long>(height - 1, clamped_floor(std::ceil(max_y), -2, height) + 1);
    for (long long y = y_lo; y <= y_hi; ++y) {
        for (long long x = x_lo; x <= x_hi; ++x) {
            const Ray ray = pj.ray(static_cast<float>(x), static_cast<float>(y));
            const float den = dot(n, ray.direction);
            if (std::fabs(den) < 1e-9f) continue;
            const float s = dot(n, q.origin - ray.origin) / den;
            if (!(s > 0.0f)) continue;
            const Vec3 p = ray.origin + ray.direction * s;
            const float u = dot(p - q.origin, q.width) / ww;
            // Flipped because the quad's height runs upwards while image rows run down: the head
            // samples row 0, the feet the last row.
            const float v = 1.0f - dot(p - q.origin, q.height) / hh;
            if (!(u >= 0.0f && u <= 1.0f) || !(v >= 0.0f && v <= 1.0f)) continue;
            // Depth along the view direction, not the distance s along the ray; the two differ
            // away from the centre of a perspective view.
            const float z = dot(p - pj.eye, pj.forward);
            const std::size_t idx = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(x);
            // Pixels beyond the end of the depth buffer count as unobstructed, so an empty buffer
            // draws the figure over everything.
            if (idx < depth.size() && line_sample_behind(z, depth[idx])) continue;
            const std::array<float, 4> c = sample_bilinear(*level, u, v);
            const float a = c[3];
            if (!(a > 0.002f)) continue;
            std::uint8_t* px = image.pixels.data() + idx * 4;
            for (int ch = 0; ch < 3; ++ch) {
                // The sprite's colour is already weighted by its coverage, so it is added without
                // another factor a: 200 under a sample of 0.25 with a = 0.5 gives 0.392 + 0.25 =
                // 0.642, stored as 164.
                const float val = static_cast<float>(px[ch]) / 255.0f * (1.0f - a) + c[ch];
                px[ch] = static_cast<std::uint8_t>(std::floor(std::clamp(val, 0.0f, 1.0f) * 255.0f + 0.5f));
            }
            // Drawing can raise a pixel's alpha but never lowers it.
            px[3] = std::max(px[3], static_cast<std::uint8_t>(std::clamp(a, 0.0f, 1.0f) * 255.0f));
        }
    }
}

}  // namespace zelkor
