/*
 * Scales an image in two steps per target row: source rows are blended vertically into one row of
 * doubles, which is then blended horizontally into output bytes. The source positions and weights
 * for both axes are worked out once beforehand. Colours are multiplied by alpha on the way into
 * the row and divided by it on the way out, so transparent pixels do not tint their neighbours.
 * Positions beyond the source are kept in the lists and clamped on use, which repeats the edge
 * pixels.
 */
#include "core/image/resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zelkor {

namespace {

// The kernel is 1 at 0 and 0 at distances 1 and 2, so scaling to the same size reproduces the
// samples. Between 1 and 2 it is negative: 0.5 gives 0.5625 and 1.5 gives -0.0625. Blends can
// therefore overshoot their inputs.
double keys_cubic(double t) {
    t = std::fabs(t);
    constexpr double a = -0.5;
    if (t < 1.0) return ((a + 2.0) * t - (a + 3.0)) * t * t + 1.0;
    if (t < 2.0) return ((a * t - 5.0 * a) * t + 8.0 * a) * t - 4.0 * a;
    return 0.0;
}

// The source samples and weights (summing to 1) of each target position along one axis.
struct Taps {
    std::vector<std::int32_t> first;   // first source index of target i
    std::vector<std::int32_t> count;   // taps of target i
    std::vector<double> weights;       // count[i] weights from offset[i]
    // Where target i's run starts in weights; runs may differ in length.
    std::vector<std::size_t> offset;
};

// Both sizes must be at least 1; resample_bicubic ensures this through its source check and reset.
Taps make_taps(std::int32_t src, std::int32_t dst) {
    Taps t;
    const double scale = static_cast<double>(dst) / src;
    const double stretch = std::min(1.0, scale);  // a reduction widens the kernel
    const double reach = 2.0 / stretch;
    t.first.resize(static_cast<std::size_t>(dst));
    t.count.resize(static_cast<std::size_t>(dst));
    t.offset.resize(static_cast<std::size_t>(dst));
    for (std::int32_t i = 0; i < dst; ++i) {
        // Maps pixel centres rather than corners. Going from 4 to 2, target 0 lands at 0.5 / 0.5 -
        // 0.5 = 0.5, midway between sources 0 and 1.
        const double centre = (i + 0.5) / scale - 0.5;
        // Takes the integers strictly inside the reach, as the kernel is 0 at its ends. In the 4
        // to 2 case the reach is 4, so lo = -3 and hi = 4.
        const std::int32_t lo = static_cast<std::int32_t>(std::floor(centre - reach)) + 1;
        const std::int32_t hi = static_cast<std::int32_t>(std::ceil(centre + reach)) - 1;
        const std::size_t at = t.weights.size();
        double sum = 0.0;
        for (std::int32_t j = lo; j <= hi; ++j) {
            const double w = keys_cubic((j - centre) * stretch);
            t.weights.push_back(w);
            sum += w;
        }
        // Sampled weights of a widened kernel need not add up to 1; dividing by their sum keeps
        // flat areas at their value.
        if (sum != 0.0)
            for (std::size_t k = at; k < t.weights.size(); ++k) t.weights[k] /= sum;
        t.first[static_cast<std::size_t>(i)] = lo;
        t.count[static_cast<std::size_t>(i)] = hi - lo + 1;
        t.offset[static_cast<std::size_t>(i)] = at;
    }
    return t;
}

}  // namespace

bool resample_bicubic(const Image& src, std::int32_t width, std::int32_t height, Image& out) {
    // Emptied before src is looked at, so out must not be the same image as src.
    out.release();
    if (src.empty() || !src.well_formed() || !out.reset(width, height)) return false;
    const Taps across = make_taps(src.width, width);
    const Taps down = make_taps(src.height, height);
    const std::size_t sw = static_cast<std::size_t>(src.width);
    std::vector<double> row(sw * 4);
    auto clamp_index = [](std::int32_t i, std::int32_t n) { return std::clamp(i, 0, n - 1); };
    for (std::int32_t y = 0; y < height; ++y) {
        // The target row's source rows blended, premultiplied.
        std::fill(row.begin(), row.end(), 0.0);
        const std::size_t yi = static_cast<std::size_t>(y);
        for (std::int32_t k = 0; k < down.count[yi]; ++k) {
            const double w = down.weights[down.offset[yi] + static_cast<std::size_t>(k)];
            const std::uint8_t* s =
                &src.pixels[static_cast<std::size_t>(clamp_index(down.first[yi] + k, src.height)) * sw * 4];
            for (std::size_t x = 0; x < sw; ++x) {
                const double a = s[x * 4 + 3] / 255.0;
                row[x * 4 + 0] += w * s[x * 4 + 0] * a;
                row[x * 4 + 1] += w * s[x * 4 + 1] * a;
                row[x * 4 + 2] += w * s[x * 4 + 2] * a;
                row[x * 4 + 3] += w * a;
            }
        }
        std::uint8_t* d = &out.pixels[yi * static_cast<std::size_t>(width) * 4];
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t xi = static_cast<std::size_t>(x);
            double c[4] = {0, 0, 0, 0};
            for (std::int32_t k = 0; k < across.count[xi]; ++k) {
                const double w = across.weights[across.offset[xi] + static_cast<std::size_t>(k)];
                const std::size_t sx = static_cast<std::size_t>(clamp_index(across.first[xi] + k, src.width)) * 4;
                for (int ch = 0; ch < 4; ++ch) c[ch] += w * row[sx + static_cast<std::size_t>(ch)];
            }
            // Overshoot can push alpha outside 0 to 1, so it is clamped before it divides the
            // colours and is stored.
            const double alpha = std::clamp(c[3], 0.0, 1.0);
            for (int ch = 0; ch < 3; ++ch) {
                // Fully transparent pixels get colour 0 instead of a division by zero.
                const double v = alpha > 0.0 ? c[ch] / alpha : 0.0;
                d[xi * 4 + static_cast<std::size_t>(ch)] = static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
            }
            d[xi * 4 + 3] = static_cast<std::uint8_t>(std::lround(alpha * 255.0));
        }
    }
    return true;
}

}  // namespace zelkor
