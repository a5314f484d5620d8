// Image: the one RGBA picture record of the program (renderers, exchange, thumbnails). Rows run
// from the top down, each pixel red, green, blue, alpha; a well-formed image has width >= 1,
// height >= 1 and exactly width * height * 4 bytes.
#pragma once
#include <cstdint>
#include <vector>

namespace zelkor {

// The largest pixel count any image may hold (2^28).
inline constexpr std::int64_t kMaxImagePixels = std::int64_t(1) << 28;

struct Image {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes
};

}  // namespace zelkor
