// Guides and dimensions: endless and finite guides with their dashes, the near clip, dimension
// lines with each end mark, dimensions through a placement, and far-off coordinates.
#include "render/cpu/raycast_annotations.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render_fixtures.h"

namespace zelkor {
namespace {

using test::pixel_at;
using test::Pixel;

const Pixel kGuide{88, 112, 150, 255};
const Pixel kDim{20, 200, 210, 255};

Image blank(std::int32_t w, std::int32_t h) {
    Image img;
    img.reset(w, h);
    return img;
}

int count_colour(const Image& img, const Pixel& c) {
    int n = 0;
    for (std::int32_t y = 0; y < img.height; ++y)
        for (std::int32_t x = 0; x < img.width; ++x) n += pixel_at(img, x, y) == c ? 1 : 0;
    return n;
}

TEST(DrawGuide, EndlessGuidesCrossTheFrameDashedSixOnFourOff) {
    const RaycastSettings s = test::facing_settings();
    Image img = blank(100, 21);
    draw_guide(img, s, {0, 0, 0}, {1, 0, 0}, 1);  // one metre apart, drawn 2000 m long
    // The middle row, left to right: runs of on and off pixels across the whole width.
    std::vector<bool> on;
    for (std::int32_t x = 0; x < 100; ++x) on.push_back(pixel_at(img, x, 10) == kGuide);
    EXPECT_TRUE(on.front() || on[1] || on[2] || on[3] || on[4]);
    EXPECT_TRUE(on.back() || on[98] || on[97] || on[96] || on[95]);
    int runs_on = 0;
    for (std::size_t x = 1; x < on.size(); ++x) runs_on += on[x] && !on[x - 1] ? 1 : 0;
    EXPECT_GE(runs_on, 8);  // about ten dashes over 100 pixels
    // A finite guide stays between its points.
    Image finite = blank(100, 21);
    draw_guide(finite, s, {0, 0, 0}, {0.5f, 0, 0}, 0);
    EXPECT_EQ(pixel_at(finite, 5, 10), (Pixel{0, 0, 0, 0}));
    EXPECT_GT(count_colour(finite, kGuide), 0);
}

TEST(DrawGuide, BehindTheCameraAndCrossingIt) {
    const RaycastSettings s = test::facing_settings();
    Image img = blank(40, 40);
    draw_guide(img, s, {0, -20, 0}, {1, -15, 0}, 0);
    EXPECT_EQ(count_colour(img, kGuide), 0);
    draw_guide(img, s, {0.5f, -20, 0.5f}, {0.5f, 20, 0.5f}, 0);
    EXPECT_GT(count_colour(img, kGuide), 0);
    // Points too close for an endless guide: nothing.
    Image close = blank(40, 40);
    draw_guide(close, s, {0, 0, 0}, {0, 0, 1e-7f}, 1);
    EXPECT_EQ(count_colour(close, kGuide), 0);
}

TEST(PlotLine, SinglePixelAndFarOffLines) {
    Image img = blank(10, 10);
    plot_line(img, 4.2f, 4.4f, 4.2f, 4.4f);
    EXPECT_EQ(pixel_at(img, 4, 4), kDim);
    EXPECT_EQ(pixel_at(img, 5, 4), kDim);  // two pixels wide
    EXPECT_EQ(count_colour(img, kDim), 2);
    // A line whose ends lie far outside draws only what crosses the image, the same pixels as
    // the stepped line would: the whole row here.
    Image far = blank(10, 10);
    plot_line(far, -1e5f, 5.0f, 1e5f, 5.0f);
    for (std::int32_t x = 0; x < 10; ++x) EXPECT_EQ(pixel_at(far, x, 5), kDim) << x;
    EXPECT_EQ(count_colour(far, kDim), 10);
    plot_line(far, -1e30f, 2.0f, 1e30f, 2.0f);
    plot_line(far, std::nanf(""), 0.0f, 1.0f, 1.0f);
}

TEST(DrawDimensionLine, EndMarksTable) {
    const RaycastSettings s = test::facing_settings();
    struct Case {
        std::uint8_t mark;
        bool off_line;  // pixels away from the line's row
    };
    int plain = 0;
    for (const Case c : {Case{3, false}, Case{0, true}, Case{1, true}, Case{2, true}, Case{9, true}}) {
        Image img = blank(80, 41);
        draw_dimension_line(img, s, {-2, 0, 0}, {2, 0, 0}, c.mark);
        int off = 0;
        for (std::int32_t y = 0; y < 41; ++y)
            for (std::int32_t x = 0; x < 80; ++x)
                off += (y != 20 && pixel_at(img, x, y) == kDim) ? 1 : 0;
        EXPECT_EQ(off > 0, c.off_line) << int(c.mark);
        if (c.mark == 3) plain = count_colour(img, kDim);
    }
    EXPECT_GT(plain, 0);
    // Ends on the same pixel: that pixel, no marks.
    Image dot = blank(40, 40);
    draw_dimension_line(dot, s, {0, 0, 0}, {0, 0, 0.0001f}, 0);
    EXPECT_EQ(count_colour(dot, kDim), 2);
}

TEST(DrawDimension, DrawnThroughItsPlacementWithoutDepthTest) {
    RaycastSettings s = test::facing_settings();
    Dimension d;
    d.a = {-1, 0, 0};
    d.b = {1, 0, 0};
    d.offset = 0.5f;
    Image plain = blank(64, 64);
    draw_dimension(plain, s, d, nullptr);
    EXPECT_GT(count_colour(plain, kDim), 10);
    const Mat4 moved = Mat4::translation({0, 0, -100});  // out of view
    Image gone = blank(64, 64);
    draw_dimension(gone, s, d, &moved);
    EXPECT_LT(count_colour(gone, kDim), count_colour(plain, kDim));
}

}  // namespace
}  // namespace zelkor
