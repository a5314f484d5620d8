// The Image record's size rule, post passes and box downsampling.
#include "core/image/image.h"

#include <algorithm>
#include <cmath>

namespace zelkor {

// 16384 x 16384 is exactly 2^28 pixels and yields 2^30 bytes; 16384 x 16385 already yields 0.
std::uint64_t Image::byte_count(std::int64_t width, std::int64_t height) {
    if (width < 1 || height < 1) return 0;
    if (width > kMaxImagePixels || height > kMaxImagePixels) return 0;
    const std::int64_t count = width * height;  // both at most 2^28: no overflow in 64 bits
    if (count > kMaxImagePixels) return 0;
    return static_cast<std::uint64_t>(count) * 4u;
}

bool Image::reset(std::int64_t w, std::int64_t h) {
    const std::uint64_t bytes = byte_count(w, h);
    if (bytes == 0) {
        release();
        return false;
    }
    // Narrowing loses nothing, as byte_count has refused any side above 2^28.
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    pixels.assign(static_cast<std::size_t>(bytes), 0);
    return true;
}

void Image::release() {
    width = 0;
    height = 0;
    // Assigning an empty size would keep the capacity; swapping with a temporary frees the buffer
    // when the statement ends.
    std::vector<std::uint8_t>().swap(pixels);
}

// The fields are public and can drift apart, so the passes below check this before they index
// pixels.
bool Image::well_formed() const {
    const std::uint64_t bytes = byte_count(width, height);
    return bytes != 0 && pixels.size() == bytes;
}

namespace {

// The clamp must come before the cast, because converting an out-of-range float to a byte is
// undefined. The cast drops the fraction: 101 * 0.5 = 50.5 becomes 50.
std::uint8_t scaled_byte(std::uint8_t b, float factor) {
    const float v = std::clamp(static_cast<float>(b) * factor, 0.0f, 255.0f);
    return static_cast<std::uint8_t>(v);
}

}  // namespace

void Image::apply_exposure(float factor) {
    if (factor == 1.0f || !well_formed()) return;
    // A NaN factor would survive the clamp; it counts as no light at all.
    if (std::isnan(factor)) factor = 0.0f;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        for (int c = 0; c < 3; ++c) pixels[i + c] = scaled_byte(pixels[i + c], factor);
    }
}

void Image::apply_vignette(float strength) {
    // Written as a negated test so that a NaN strength also returns here.
    if (!(strength > 0.0f) || !well_formed()) return;
    // The centre can lie between pixels: a width of 4 gives 1.5. Corner pixels are then exactly
    // the half diagonal away, so d reaches 1 there and nowhere exceeds it.
    const float cx = static_cast<float>(width - 1) * 0.5f;
    const float cy = static_cast<float>(height - 1) * 0.5f;
    const float r2 = cx * cx + cy * cy;
    // A 1 x 1 image has r2 = 0, which would divide by zero below.
    if (r2 < 1e-6f) return;
    const float k = std::clamp(strength, 0.0f, 1.0f) * 0.4f;
    for (std::int32_t y = 0; y < height; ++y) {
        const float dy = static_cast<float>(y) - cy;
        for (std::int32_t x = 0; x < width; ++x) {
            const float dx = static_cast<float>(x) - cx;
            const float d = (dx * dx + dy * dy) / r2;
            // The fourth power of the distance keeps the middle bright: at strength 1, halfway to
            // a corner, d = 0.25 and f = 1 - 0.0625 * 0.4 = 0.975, against about 0.6 in the
            // corner.
            const float f = 1.0f - d * d * k;
            const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x)) *
                                  4u;
            for (int c = 0; c < 3; ++c) pixels[i + c] = scaled_byte(pixels[i + c], f);
        }
    }
}

bool downsample_image(Image& out, const Image& source, std::int32_t width, std::int32_t height,
                      std::int32_t factor) {
    const std::int64_t s = factor < 3 ? 2 : factor;
    // This clears out before source is read, so the two must be different images.
    if (!out.reset(width, height)) return false;
    const bool have_source = source.well_formed();
    const std::int64_t sw = source.width;
    const std::int64_t sh = source.height;
    const std::uint64_t area = static_cast<std::uint64_t>(s * s);
    for (std::int64_t y = 0; y < height; ++y) {
        for (std::int64_t x = 0; x < width; ++x) {
            std::uint64_t sum[4] = {0, 0, 0, 0};
            if (have_source) {
                for (std::int64_t by = 0; by < s; ++by) {
                    const std::int64_t sy = y * s + by;
                    // Rows only grow within a block, so the first one past the end finishes the
                    // block; the column loop stops the same way.
                    if (sy >= sh) break;
                    for (std::int64_t bx = 0; bx < s; ++bx) {
                        const std::int64_t sx = x * s + bx;
                        if (sx >= sw) break;
                        const std::size_t i = static_cast<std::size_t>((sy * sw + sx) * 4);
                        for (int c = 0; c < 4; ++c) sum[c] += source.pixels[i + c];
                    }
                }
            }
            const std::size_t o = static_cast<std::size_t>((y * width + x) * 4);
            // The divisor is the full block even where it overhangs the source. With factor 2 and
            // a source 5 wide, output column 2 covers columns 4 and 5, so a uniform 200 gives 100.
            for (int c = 0; c < 4; ++c) out.pixels[o + c] = static_cast<std::uint8_t>(sum[c] / area);
        }
    }
    return true;
}

}  // namespace zelkor
