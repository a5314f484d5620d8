// Line work over a frame: the depth test and its bias, hidden-edge styles, the near clip,
// blocky and disc brushes, dashes, profiles, and the axes.
#include "render/cpu/raycast_lines.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/cpu/raycast.h"
#include "render_fixtures.h"

namespace zelkor {
namespace {

using test::pixel_at;
using test::Pixel;

Image white(std::int32_t w, std::int32_t h) {
    Image img;
    img.reset(w, h);
    std::fill(img.pixels.begin(), img.pixels.end(), 255);
    return img;
}

// A horizontal segment across the middle row at depth 10 (camera looks along +y from -10).
std::vector<LineSegment> middle_line(float y = 0.0f) {
    return {LineSegment{{-20.0f, y, 0.0f}, {20.0f, y, 0.0f}}};
}

TEST(LineDepthTest, BiasTable) {
    struct Case {
        float z;
        float surface;
        bool behind;
    };
    const Case cases[] = {{10.0f, 10.0f, false},   // lying in the face
                          {10.05f, 10.0f, false},  // within 0.02 + 0.3 %
                          {10.06f, 10.0f, true},
                          {5.0f, 1e30f, false}};  // no surface: never behind
    for (const Case& c : cases) EXPECT_EQ(line_sample_behind(c.z, c.surface), c.behind) << c.z;
}

TEST(DrawLines, HiddenPartsFollowTheStyle) {
    const RaycastSettings s = test::facing_settings();
    const std::int32_t w = 32, h = 33;
    // A surface at depth 5 covers the left half of the frame; the line lies at depth 10.
    std::vector<float> depth(static_cast<std::size_t>(w) * h, 1e30f);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w / 2; ++x) depth[static_cast<std::size_t>(y) * w + x] = 5.0f;
    LineStyle plain;
    plain.block_size = 1;
    Image img = white(w, h);
    draw_lines(img, depth, s, middle_line(), {0, 0, 0}, 1.0f, 1.0f, plain);
    EXPECT_EQ(pixel_at(img, 4, 16), (Pixel{255, 255, 255, 255}));  // hidden: not drawn
    EXPECT_EQ(pixel_at(img, 24, 16), (Pixel{0, 0, 0, 255}));
    // Only the hidden part with hidden_only, solid black at half opacity (X-ray).
    LineStyle hidden;
    hidden.hidden_only = 1;
    Image xray = white(w, h);
    draw_lines(xray, depth, s, middle_line(), {0, 0, 0}, 0.85f, 0.5f, hidden);
    EXPECT_EQ(pixel_at(xray, 24, 16), (Pixel{255, 255, 255, 255}));
    EXPECT_LT(pixel_at(xray, 4, 16)[0], 255);
    EXPECT_GT(pixel_at(xray, 4, 16)[0], 100);
    // Dashed: along the hidden half some samples are drawn and some are not.
    hidden.dash_period = 8.0f;
    hidden.dash_duty = 0.5f;
    Image dashed = white(w, h);
    draw_lines(dashed, depth, s, middle_line(), {0.3f, 0.32f, 0.36f}, 0.85f, 0.7f, hidden);
    int drawn = 0;
    for (std::int32_t x = 0; x < w / 2; ++x) drawn += pixel_at(dashed, x, 16)[0] < 255 ? 1 : 0;
    EXPECT_GT(drawn, 3);
    EXPECT_LT(drawn, w / 2);
}

TEST(DrawLines, BlockyBrushIsOneCellThick) {
    const RaycastSettings s = test::facing_settings();
    for (const std::int32_t v : {1, 3}) {
        const std::int32_t w = 30, h = 30;
        const std::vector<float> depth(static_cast<std::size_t>(w) * h, 1e30f);
        LineStyle style;
        style.block_size = v;
        Image img = white(w, h);
        // Through the middle of cell row 5 (pixel rows 15..17 at v = 3).
        draw_block_lines(img, depth, s, {0.0f, 5.0f * v + (v - 1) / 2.0f, 10.0f},
                         {29.0f, 5.0f * v + (v - 1) / 2.0f, 10.0f}, {0, 0, 0}, 1.0f, style);
        for (std::int32_t y = 0; y < h; ++y) {
            const bool inside = y / v == 5;
            EXPECT_EQ(pixel_at(img, 7, y)[0], inside ? 0 : 255) << v << " row " << y;
        }
    }
}

TEST(DrawLines, NearClipAndBehindTheCamera) {
    const RaycastSettings s = test::facing_settings();
    const std::vector<float> depth(32u * 32u, 1e30f);
    LineStyle plain;
    Image behind = white(32, 32);
    // Entirely behind the eye (y < -10): skipped.
    draw_lines(behind, depth, s, {LineSegment{{-1, -12, 0}, {1, -11, 0}}}, {0, 0, 0}, 1.0f, 1.0f,
               plain);
    EXPECT_EQ(behind.pixels, white(32, 32).pixels);
    // Crossing the eye plane: cut at depth 0.001 and drawn from there on.
    Image crossing = white(32, 32);
    draw_lines(crossing, depth, s, {LineSegment{{0.5f, -12, 0}, {0.5f, 10, 0}}}, {0, 0, 0}, 1.0f,
               1.0f, plain);
    EXPECT_NE(crossing.pixels, white(32, 32).pixels);
    // Far-off and non-finite end points draw nothing and do not crash.
    Image far = white(32, 32);
    draw_lines(far, depth, s, {LineSegment{{1e30f, 0, 0}, {-1e30f, 5, 0}}}, {0, 0, 0}, 1.0f, 1.0f,
               plain);
    draw_lines(far, depth, s, {LineSegment{{std::nanf(""), 0, 0}, {1, 5, 0}}}, {0, 0, 0}, 1.0f,
               1.0f, plain);
    draw_lines(far, depth, s, {LineSegment{{-1e7f, 1, 0.1f}, {1e7f, 2, 0.2f}}}, {0, 0, 0}, 1.0f,
               1.0f, plain);
    SUCCEED();
}

TEST(EdgePasses, ProfilesAreBoldAndInnerEdgesThin) {
    RaycastSettings s = test::facing_settings();
    s.profiles = true;
    RenderLists lists;
    // An outline edge (one face) and an inner edge between two faces both facing the camera.
    RenderEdge outline;
    outline.p0 = {-20, 0, 2};
    outline.p1 = {20, 0, 2};
    outline.normal_a = {0, -1, 0};
    outline.has_a = 1;
    RenderEdge inner = outline;
    inner.p0.z = inner.p1.z = -2;
    inner.normal_b = {0, -1, 0};
    inner.has_b = 1;
    lists.edges = {outline, inner};
    const std::vector<float> depth(64u * 64u, 1e30f);
    Image img = white(64, 64);
    draw_edge_passes(img, depth, s, ShadeOptions(s), lists, 1.0f);
    auto thickness = [&](std::int32_t from, std::int32_t to) {
        int n = 0;
        for (std::int32_t y = from; y < to; ++y) n += pixel_at(img, 32, y)[0] < 255 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(thickness(32, 64), 1);  // the inner edge: one blocky pixel
    EXPECT_GE(thickness(0, 32), 3);   // the profile: a disc of radius 1.6
}

TEST(DrawAxes, EndOnAxisIsLeftOutInOrthographicViews) {
    RaycastSettings s = test::facing_settings();
    s.camera.ortho = true;
    s.camera.ortho_height = 10.0f;
    const std::vector<float> depth(33u * 33u, 1e30f);
    Image img = white(33, 33);
    draw_axes(img, depth, s, 1.0f, Mat4{});
    // The y axis points at the viewer: no green anywhere; red and blue cross the middle.
    bool green = false;
    for (std::int32_t y = 0; y < 33; ++y)
        for (std::int32_t x = 0; x < 33; ++x) {
            const Pixel p = pixel_at(img, x, y);
            green = green || (p[1] > p[0] + 40 && p[1] > p[2] + 40);
        }
    EXPECT_FALSE(green);
    EXPECT_GT(pixel_at(img, 28, 16)[0], pixel_at(img, 28, 16)[1] + 60);  // +x: red, solid
    EXPECT_GT(pixel_at(img, 16, 4)[2], pixel_at(img, 16, 4)[0] + 60);    // +z: blue
    // The negative half is dashed: period 4, one pixel drawn.
    int drawn = 0;
    for (std::int32_t x = 0; x < 12; ++x) drawn += pixel_at(img, x, 16)[1] < 200 ? 1 : 0;
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, 12);
}

TEST(RaycastLines, WireframeEdgesAreAllVisible) {
    Document doc;
    test::add_wall(doc.model_mesh(), 0.0f, 3.0f);
    test::add_wall(doc.model_mesh(), 5.0f, 3.0f);  // hidden behind the first in shaded mode
    RaycastSettings s = test::facing_settings();
    s.camera.eye = {1.0f, -10.0f, 0.5f};
    s.show_edges = true;
    s.wireframe = true;
    s.back_edges = true;
    Image wire;
    ASSERT_TRUE(raycast_image(s, wire, doc, nullptr, 64, 64, 1.0f));
    s.wireframe = false;
    s.back_edges = false;
    Image shaded;
    ASSERT_TRUE(raycast_image(s, shaded, doc, nullptr, 64, 64, 1.0f));
    int dark_wire = 0;
    int dark_shaded = 0;
    for (std::size_t i = 0; i < wire.pixels.size(); i += 4) {
        dark_wire += wire.pixels[i] < 60 ? 1 : 0;
        dark_shaded += shaded.pixels[i] < 60 ? 1 : 0;
    }
    EXPECT_GT(dark_wire, dark_shaded);  // the far wall's edges show through
    EXPECT_TRUE(test::save_render(wire, "wireframe_walls"));
}

}  // namespace
}  // namespace zelkor
