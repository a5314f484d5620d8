// A picture of one colour, made in code, for the image tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "core/image/image.h"

namespace zelkor::test {

inline Image filled(std::int32_t w, std::int32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                    std::uint8_t a) {
    Image img;
    EXPECT_TRUE(img.reset(w, h));
    for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
        img.pixels[i] = r;
        img.pixels[i + 1] = g;
        img.pixels[i + 2] = b;
        img.pixels[i + 3] = a;
    }
    return img;
}

}  // namespace zelkor::test
