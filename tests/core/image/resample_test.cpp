// Bicubic scaling: exact at the same size, flat colours stay flat at any size, a reduction
// averages, transparent pixels lend no colour, and bad sizes are refused.
#include "core/image/resample.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "filled_image.h"

namespace zelkor {
namespace {

using test::filled;

TEST(ResampleBicubic, TheSameSizeGivesTheSamePixels) {
    Image src = filled(5, 3, 0, 0, 0, 255);
    for (std::size_t i = 0; i < src.pixels.size(); ++i)
        if (i % 4 != 3) src.pixels[i] = static_cast<std::uint8_t>(i * 37 % 256);
    Image out;
    ASSERT_TRUE(resample_bicubic(src, 5, 3, out));
    EXPECT_EQ(out.pixels, src.pixels);
}

TEST(ResampleBicubic, AFlatColourStaysFlatAtAnySize) {
    const Image src = filled(7, 5, 200, 100, 50, 255);
    const std::int32_t sizes[][2] = {{1, 1}, {3, 2}, {7, 5}, {16, 11}, {40, 3}};
    for (const auto& s : sizes) {
        Image out;
        ASSERT_TRUE(resample_bicubic(src, s[0], s[1], out)) << s[0] << "x" << s[1];
        ASSERT_EQ(out.width, s[0]);
        ASSERT_EQ(out.height, s[1]);
        for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
            EXPECT_EQ(out.pixels[i], 200);
            EXPECT_EQ(out.pixels[i + 1], 100);
            EXPECT_EQ(out.pixels[i + 2], 50);
            EXPECT_EQ(out.pixels[i + 3], 255);
        }
    }
}

TEST(ResampleBicubic, AReductionAveragesFineDetail) {
    // One-pixel black and white columns shrunk to a quarter: mid grey, not stripes.
    Image src = filled(64, 8, 0, 0, 0, 255);
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 1; x < 64; x += 2)
            for (int c = 0; c < 3; ++c) src.pixels[(static_cast<std::size_t>(y) * 64 + x) * 4 + c] = 255;
    Image out;
    ASSERT_TRUE(resample_bicubic(src, 16, 2, out));
    // Inside (the edge columns repeat the edge pixel beyond the picture).
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 1; x < 15; ++x) EXPECT_NEAR(out.pixels[(static_cast<std::size_t>(y) * 16 + x) * 4], 128, 8) << x;
}

TEST(ResampleBicubic, TransparentPixelsLendNoColour) {
    // Left half transparent red, right half opaque blue: every pixel that keeps any alpha is
    // blue.
    Image src = filled(8, 2, 0, 0, 255, 255);
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 4; ++x) {
            std::uint8_t* p = &src.pixels[(static_cast<std::size_t>(y) * 8 + x) * 4];
            p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 0;
        }
    Image out;
    ASSERT_TRUE(resample_bicubic(src, 13, 3, out));
    for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
        if (out.pixels[i + 3] == 0) continue;
        EXPECT_EQ(out.pixels[i], 0) << i / 4;
        EXPECT_EQ(out.pixels[i + 2], 255) << i / 4;
    }
}

TEST(ResampleBicubic, BadSourcesAndSizesAreRefused) {
    const Image src = filled(4, 4, 1, 2, 3, 255);
    Image malformed = src;
    malformed.pixels.pop_back();
    Image out = src;
    EXPECT_FALSE(resample_bicubic(Image{}, 4, 4, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(resample_bicubic(malformed, 4, 4, out));
    EXPECT_FALSE(resample_bicubic(src, 0, 4, out));
    EXPECT_FALSE(resample_bicubic(src, 4, -1, out));
    EXPECT_FALSE(resample_bicubic(src, 1 << 20, 1 << 20, out));
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace zelkor
