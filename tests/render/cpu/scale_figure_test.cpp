// The scale figure: the decoded levels, halving, the shared chain, the quad's width and facing,
// and its drawing (size threshold and depth test).
#include "render/cpu/scale_figure.h"

#include <gtest/gtest.h>

#include <thread>

#include "render_fixtures.h"

namespace zelkor {
namespace {

using test::pixel_at;

TEST(ScaleFigureSprite, LevelsHaveTheirSizesAndTransparentBackground) {
    const std::int32_t sizes[4][2] = {{20, 64}, {40, 128}, {80, 256}, {159, 512}};
    // The range goes one past each end, so out-of-range levels must clamp: -1 gives the 20 x 64
    // image and 4 the 159 x 512 one.
    for (std::int32_t level = -1; level <= 4; ++level) {
        const Image img = decode_scale_figure(level);
        const std::int32_t k = std::clamp(level, 0, 3);
        EXPECT_EQ(img.width, sizes[k][0]);
        EXPECT_EQ(img.height, sizes[k][1]);
        EXPECT_EQ(pixel_at(img, 0, 0), (test::Pixel{0, 0, 0, 0}));  // corner: transparent
        int opaque = 0;
        // Index 3 is the alpha byte of the first RGBA pixel, and steps of 4 visit the alphas
        // alone. The cut-out must be hard: no partly transparent pixel is allowed at any level.
        for (std::size_t i = 3; i < img.pixels.size(); i += 4) {
            EXPECT_TRUE(img.pixels[i] == 0 || img.pixels[i] == 255);
            opaque += img.pixels[i] == 255 ? 1 : 0;
        }
        // The smallest level shows the scale: 20 x 64 is 1280 pixels, so more than 256 must be
        // opaque.
        EXPECT_GT(opaque, img.width * img.height / 5);  // a person, not a speck
    }
}

TEST(ScaleFigureSprite, HalvingRoundsTheMean) {
    Image img;
    img.reset(3, 3);
    // The 90s fill the third column and third row. An odd last row and column are dropped, so a
    // single 90 in the mean would spoil the result. The kept values sum to 10; the added 2 makes
    // 12 / 4 = 3, where plain truncation would give 2.
    const std::uint8_t reds[9] = {1, 2, 90, 3, 4, 90, 90, 90, 90};
    for (int i = 0; i < 9; ++i) img.pixels[i * 4] = reds[i];
    const Image half = halve_image(img);
    EXPECT_EQ(half.width, 1);
    EXPECT_EQ(half.height, 1);
    EXPECT_EQ(half.pixels[0], 3);  // (1 + 2 + 3 + 4 + 2) / 4
    Image line;
    line.reset(1, 2);
    // One pixel wide, so the column is counted twice and the width stays 1 instead of becoming 0.
    // Alpha follows the same rule as colour: (255 + 255 + 0 + 0 + 2) / 4 = 128.
    line.pixels = {10, 0, 0, 255, 21, 0, 0, 0};
    const Image one = halve_image(line);
    EXPECT_EQ(one.width, 1);
    EXPECT_EQ(one.pixels[0], 16);  // (10 + 10 + 21 + 21 + 2) / 4
    EXPECT_EQ(one.pixels[3], 128);
}

TEST(ScaleFigureSprite, TheChainHasTenImagesBuiltOnce) {
    std::vector<Image> chain;
    build_scale_figure_mips(chain);
    // Each side is the previous one halved, rounded down and kept at 1 or more, until both are 1.
    // The second image is therefore 79 wide, not the 80 of the decoded level with the same height.
    const std::int32_t expected[10][2] = {{159, 512}, {79, 256}, {39, 128}, {19, 64}, {9, 32},
                                          {4, 16},    {2, 8},    {1, 4},    {1, 2},   {1, 1}};
    ASSERT_EQ(chain.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(chain[i].width, expected[i][0]);
        EXPECT_EQ(chain[i].height, expected[i][1]);
    }
    const std::vector<Image>* seen[4] = {};
    std::vector<std::thread> threads;
    // Four threads ask for the shared chain at once; equal addresses show that they all got the
    // same one. Each writes its own slot, and the joins come before the slots are read.
    for (int i = 0; i < 4; ++i) threads.emplace_back([&seen, i] { seen[i] = &scale_figure_mips(); });
    for (std::thread& t : threads) t.join();
    for (int i = 1; i < 4; ++i) EXPECT_EQ(seen[i], seen[0]);
    EXPECT_EQ(seen[0]->front().pixels, chain.front().pixels);
}

TEST(ScaleFigureQuad, WidthNarrowsWhenLookingDown) {
    // The height of 1.75 times the aspect of the largest image, about 0.543.
    const float full = 1.75f * 159.0f / 512.0f;
    Camera side;
    side.eye = {-1.0f, -20.0f, 0.875f};
    side.target = {-1.0f, 0.0f, 0.875f};
    const ScaleFigureQuad q = scale_figure_quad(side, side.target, kScaleFigureAnchor);
    EXPECT_NEAR(length(q.width), full, 1e-5f);
    EXPECT_EQ(q.height, Vec3(0, 0, 1.75f));
    EXPECT_NEAR(q.width.y, 0.0f, 1e-6f);  // faces the eye: spans x
    EXPECT_NEAR(q.origin.x + q.width.x / 2, -1.0f, 1e-6f);
    Camera down;
    // Only 0.01 off the vertical through the anchor and 30 up, so almost nothing of the view is
    // horizontal. The width must stop at 0.08 of the full one, about 0.043, rather than shrink to
    // zero.
    down.eye = {-1.0f, -1.19f, 30.0f};
    down.target = {-1.0f, -1.2f, 0.0f};
    const ScaleFigureQuad d = scale_figure_quad(down, down.target, kScaleFigureAnchor);
    EXPECT_NEAR(length(d.width), full * 0.08f, 1e-5f);
    // Eye exactly above the anchor: the figure faces the horizontal view direction.
    Camera above;
    above.eye = {-1.0f, -1.2f, 10.0f};
    // From eye to anchor there is no horizontal part to normalise. The view direction (0, 6.2,
    // -10) still has one along +y, so the width has to lie along x.
    above.target = {-1.0f, 5.0f, 0.0f};
    const ScaleFigureQuad a = scale_figure_quad(above, above.target, kScaleFigureAnchor);
    EXPECT_NEAR(a.width.y, 0.0f, 1e-6f);
    EXPECT_GT(length(a.width), 0.0f);
}

TEST(DrawScaleFigure, DrawnWhenLargeEnoughAndOnlyInFront) {
    RaycastSettings s;
    s.camera.eye = {-1.0f, -8.0f, 1.0f};
    s.camera.target = {-1.0f, 0.0f, 1.0f};
    const std::int32_t w = 64, h = 64;
    // 1e30 stands for an empty scene: every part of the figure is nearer than that and passes the
    // depth test.
    std::vector<float> depth(static_cast<std::size_t>(w) * h, 1e30f);
    Image img;
    img.reset(w, h);
    draw_scale_figure(img, depth, s, w, h);
    int drawn = 0;
    for (std::size_t i = 3; i < img.pixels.size(); i += 4) drawn += img.pixels[i] > 0 ? 1 : 0;
    EXPECT_GT(drawn, 40);
    EXPECT_TRUE(test::save_render(img, "scale_figure"));
    // A wall in front (depth 3, the figure stands at depth about 6.8): nothing shows.
    std::vector<float> wall(depth.size(), 3.0f);
    Image hidden;
    hidden.reset(w, h);
    draw_scale_figure(hidden, wall, s, w, h);
    for (std::size_t i = 3; i < hidden.pixels.size(); i += 4) EXPECT_EQ(hidden.pixels[i], 0);
    // Far away the figure is under 4 pixels tall: not drawn.
    s.camera.eye = {-1.0f, -2000.0f, 1.0f};
    Image tiny;
    tiny.reset(w, h);
    // Uses the open depth buffer again, not the wall, so only the size threshold can keep the
    // image empty: the figure is 1.75 tall and about 2000 away in a 64 pixel high image.
    draw_scale_figure(tiny, depth, s, w, h);
    for (std::size_t i = 3; i < tiny.pixels.size(); i += 4) EXPECT_EQ(tiny.pixels[i], 0);
}

}  // namespace
}  // namespace zelkor
