// Image: the one RGBA picture record of the program (renderers, exchange, thumbnails), with
// its in-place post passes (exposure, vignette) and the box downsampling. Rows run from the
// top down, each pixel red, green, blue, alpha. Every pass is linear in the pixel count.
#pragma once
#include <cstdint>
#include <vector>

namespace zelkor {

// The largest pixel count any image may hold (2^28): above it a render refuses to allocate.
inline constexpr std::int64_t kMaxImagePixels = std::int64_t(1) << 28;

struct Image {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes

    // Byte count of a width x height image in 64 bits; 0 when a side is below 1 or the pixel
    // count exceeds kMaxImagePixels, so callers never allocate from an overflowed product.
    static std::uint64_t byte_count(std::int64_t width, std::int64_t height);

    // Makes the image width x height with every byte 0; false (and an empty image) when
    // byte_count refuses the size.
    bool reset(std::int64_t width, std::int64_t height);
    // Back to 0 x 0 with the storage released.
    void release();
    bool empty() const { return width < 1 || height < 1 || pixels.empty(); }
    // True when the buffer holds exactly width * height * 4 bytes.
    bool well_formed() const;

    // Each red, green and blue byte b becomes trunc(clamp(b * factor, 0, 255)); alpha stays.
    // Nothing happens for a factor of exactly 1 or an empty image.
    void apply_exposure(float factor);
    // Darkens towards the corners: factor 1 - d^2 * clamp(strength, 0, 1) * 0.4 with d the
    // squared distance from the centre over the squared half diagonal. Nothing happens for a
    // strength of 0 or less, an empty image, or a half diagonal below 1e-3.
    void apply_vignette(float strength);
};

// Box average of factor x factor blocks (a factor below 3 counts as 2) into a width x height
// output; each byte, alpha included, is the truncated mean. Source pixels outside the source
// count as 0. False (and an empty output) when the output size is refused.
bool downsample_image(Image& out, const Image& source, std::int32_t width, std::int32_t height,
                      std::int32_t factor);

}  // namespace zelkor
