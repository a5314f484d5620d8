// The Image record: the 64-bit size rule that refuses overflowing or empty sizes, exposure,
// vignette and the box downsampling, with their exact bytes.
#include "core/image/image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "filled_image.h"

namespace zelkor {
namespace {

using test::filled;

// Each test builds small flat pictures with filled, makes one call that resets, scales, darkens or
// shrinks them, and compares single bytes. A pixel takes four bytes, so channel c of pixel (x, y)
// is at (y * width + x) * 4 + c. Refusal has one shape throughout: a size with no bytes makes
// reset and downsample_image return false and leave an empty image behind. No state is shared, so
// the tests may run in any order.
TEST(ImageSize, ByteCountTable) {
    struct Case {
        std::int64_t w;
        std::int64_t h;
        std::uint64_t bytes;
    };
    // The limit has to be on pixels, not just on arithmetic overflow: (2^31 - 1) * 2 pixels at 4
    // bytes still fits in 64 bits and must give 0 all the same. In the last row 2^62 pixels times
    // 4 would be 2^64, which wraps.
    const Case cases[] = {
        {1, 1, 4},
        {640, 360, 640u * 360u * 4u},
        {16384, 16384, std::uint64_t(16384) * 16384 * 4},  // exactly 2^28 pixels
        {16384, 16385, 0},                                  // one row more
        {16384 * 8, 16384 * 8, 0},  // the console's largest size with 8x supersampling
        {0, 10, 0},
        {10, 0, 0},
        {-5, 10, 0},
        {std::numeric_limits<std::int32_t>::max(), 2, 0},
        {std::int64_t(1) << 31, std::int64_t(1) << 31, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Image::byte_count(c.w, c.h), c.bytes) << c.w << " x " << c.h;
    }
}

TEST(ImageSize, RefusedResetLeavesAnEmptyImage) {
    Image img = filled(4, 4, 1, 2, 3, 4);
    // The image held 4 x 4 pixels before, so a refused reset must drop the old buffer along with
    // the old size.
    EXPECT_FALSE(img.reset(0, 4));
    EXPECT_EQ(img.width, 0);
    EXPECT_EQ(img.height, 0);
    EXPECT_TRUE(img.pixels.empty());
    // A refusal is not final: the same object takes a good size afterwards, 3 * 2 * 4 = 24 bytes.
    EXPECT_TRUE(img.reset(3, 2));
    EXPECT_EQ(img.pixels.size(), 24u);
    EXPECT_TRUE(img.well_formed());
}

TEST(ImageExposure, ScalesColourBytesOnly) {
    Image img = filled(2, 1, 200, 100, 0, 77);
    img.apply_exposure(2.0f);
    EXPECT_EQ(img.pixels[0], 255);  // 400 clamps
    EXPECT_EQ(img.pixels[1], 200);
    EXPECT_EQ(img.pixels[2], 0);
    EXPECT_EQ(img.pixels[3], 77);
    Image half = filled(1, 1, 101, 3, 255, 9);
    half.apply_exposure(0.5f);
    EXPECT_EQ(half.pixels[0], 50);  // 50.5 truncated
    // 1.5 becomes 1 and 127.5 becomes 127, so these bytes would catch a change from truncating to
    // rounding.
    EXPECT_EQ(half.pixels[1], 1);
    EXPECT_EQ(half.pixels[2], 127);
    EXPECT_EQ(half.pixels[3], 9);
}

TEST(ImageExposure, OneAndEmptyImagesAreLeftAlone) {
    Image img = filled(1, 1, 10, 20, 30, 40);
    img.apply_exposure(1.0f);
    EXPECT_EQ(img.pixels, (std::vector<std::uint8_t>{10, 20, 30, 40}));
    Image empty;
    empty.apply_exposure(3.0f);
    EXPECT_TRUE(empty.pixels.empty());
    // NaN gives black and keeps alpha. Converting a NaN float to an integer is undefined in C++,
    // so it must be dealt with before the cast.
    img.apply_exposure(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(img.pixels, (std::vector<std::uint8_t>{0, 0, 0, 40}));
}

TEST(ImageVignette, CornerTimesPointSixCentreUnchanged) {
    Image img = filled(3, 3, 200, 100, 50, 255);
    img.apply_vignette(1.0f);
    // The row length 3 is fixed in here, so the helper fits only pictures three pixels wide.
    auto px = [&](int x, int y, int c) { return img.pixels[(y * 3 + x) * 4 + c]; };
    EXPECT_EQ(px(0, 0, 0), 120);  // 200 * 0.6
    EXPECT_EQ(px(0, 0, 1), 60);
    EXPECT_EQ(px(0, 0, 2), 30);
    EXPECT_EQ(px(0, 0, 3), 255);
    EXPECT_EQ(px(2, 2, 0), 120);
    EXPECT_EQ(px(1, 1, 0), 200);
    // The pixel's squared distance from the centre is 1 and the corner's is 2, hence d = 0.5.
    // Squared again that is 0.25, and 200 * 0.9 = 180.
    EXPECT_EQ(px(1, 0, 0), 200 * (1.0f - 0.25f * 0.4f));  // d = 0.5: factor 0.9
}

TEST(ImageVignette, NothingForZeroStrengthOrOnePixel) {
    Image img = filled(3, 3, 200, 100, 50, 255);
    const auto before = img.pixels;
    img.apply_vignette(0.0f);
    img.apply_vignette(-1.0f);
    EXPECT_EQ(img.pixels, before);
    // With a single pixel the centre is also the corner, so there is no distance to scale the
    // darkening by.
    Image one = filled(1, 1, 9, 9, 9, 9);
    one.apply_vignette(1.0f);
    EXPECT_EQ(one.pixels[0], 9);
    // Strength is clamped to 1: a corner never darkens past 40 %.
    Image strong = filled(3, 3, 200, 100, 50, 255);
    strong.apply_vignette(5.0f);
    EXPECT_EQ(strong.pixels[0], 120);
}

TEST(Downsample, AveragesEveryByteIncludingAlpha) {
    Image src = filled(4, 2, 0, 0, 0, 0);
    // Left block: alphas 0, 0, 0, 255 and reds 10, 20, 30, 41.
    const std::uint8_t reds[4] = {10, 20, 30, 41};
    const int xs[4] = {0, 1, 0, 1};
    const int ys[4] = {0, 0, 1, 1};
    // The left 2 x 2 block of a picture four pixels wide is pixels 0, 1, 4 and 5.
    for (int k = 0; k < 4; ++k) src.pixels[(ys[k] * 4 + xs[k]) * 4] = reds[k];
    src.pixels[(1 * 4 + 1) * 4 + 3] = 255;
    Image out;
    ASSERT_TRUE(downsample_image(out, src, 2, 1, 2));
    EXPECT_EQ(out.width, 2);
    EXPECT_EQ(out.height, 1);
    // Reds are averaged without regard to alpha: three of the four pixels are fully transparent
    // and still count.
    EXPECT_EQ(out.pixels[0], 25);  // 101 / 4 truncated
    EXPECT_EQ(out.pixels[3], 63);  // 255 / 4 truncated
    EXPECT_EQ(out.pixels[4], 0);
}

TEST(Downsample, FactorsBelowThreeMeanTwo) {
    for (const int factor : {-3, 0, 1, 2}) {
        Image src = filled(2, 2, 100, 0, 0, 255);
        src.pixels[0] = 0;
        Image out;
        ASSERT_TRUE(downsample_image(out, src, 1, 1, factor)) << factor;
        // (0 + 3 * 100) / 4 = 75 needs a 2 x 2 block; a true factor of 1 would copy the first
        // pixel and give 0.
        EXPECT_EQ(out.pixels[0], 75) << factor;
    }
    Image src = filled(3, 3, 90, 0, 0, 255);
    src.pixels[0] = 0;
    Image out;
    ASSERT_TRUE(downsample_image(out, src, 1, 1, 3));
    // Nine pixels are averaged now: 8 * 90 / 9 = 80.
    EXPECT_EQ(out.pixels[0], 80);
}

TEST(Downsample, RefusedSizeGivesEmptyOutput) {
    const Image src = filled(2, 2, 1, 1, 1, 1);
    // The output starts with a pixel in it, so its emptiness afterwards comes from the refused
    // call.
    Image out = filled(1, 1, 5, 5, 5, 5);
    EXPECT_FALSE(downsample_image(out, src, 0, 1, 2));
    EXPECT_TRUE(out.pixels.empty());
}

}  // namespace
}  // namespace zelkor
