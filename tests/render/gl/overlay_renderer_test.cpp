// The overlay renderer on a real context under Xvfb: the canvas drawn into a framebuffer of
// the test's own and read back — fills, strokes with dashes, text from the glyph atlas,
// images uploaded once per version, the dimmed hidden part of depth mode 2, the atlas
// growing after an overflow, batch merging, and a program that does not build.
#include <gtest/gtest.h>

#include <cstring>

#include "gl_test_support.h"
#include "platform/env.h"
#include "render/gl/gl_entry_points.h"
#include "render/gl/gl_programs.h"
#include "render/gl/glyph_atlas.h"
#include "render/gl/gpu_viewport.h"
#include "render/gl/overlay_renderer.h"

namespace zelkor {
namespace {

using test::TestDisplay;
using test::X11TestHost;

using test::ScopedEnv;

struct Rgba {
    int r, g, b, a;
};

// A context from an offscreen viewport and a single-sample colour + depth framebuffer of
// kW x kH that the overlay is drawn into.
struct OverlayFixture : ::testing::Test {
    static constexpr int kW = 320;
    static constexpr int kH = 200;
    test::TempDir state;
    std::unique_ptr<ScopedEnv> xdg;
    std::unique_ptr<X11TestHost> host;
    GpuViewport v;
    test::TestFramebuffer target;

    void SetUp() override {
        if (!TestDisplay::get().display) GTEST_SKIP() << "no X server";
        xdg = std::make_unique<ScopedEnv>("XDG_STATE_HOME", state.path.c_str());
        host = std::make_unique<X11TestHost>(TestDisplay::get().display, TestDisplay::get().top);
        ASSERT_TRUE(v.create(host.get(), 0, 0, kW, kH, 4, 1)) << v.error_text;
        ASSERT_TRUE(v.make_current());
        ASSERT_TRUE(target.create(kW, kH, true));
        clear(0, 0, 0, 1);
    }

    void clear(float r, float g, float b, float a) {
        gl::gl_entry_points().glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(r, g, b, a);
        glClearDepth(1.0);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // The depth buffer at DEPTH over the left half of the frame (the far plane elsewhere).
    void scene_depth_on_the_left_half(double depth) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, kW / 2, kH);
        glClearDepth(depth);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glClearDepth(1.0);
    }

    OverlayCanvas& canvas_begun(OverlayCanvas& c) {
        c.begin_frame(Mat4{}, kW, kH);
        return c;
    }

    // The pixel at (x, y) counted from the top, as the canvas counts.
    std::vector<std::uint8_t> pixels;
    void read() { pixels = target.read_rgba(kW, kH); }
    Rgba at(int x, int y) const {
        const std::size_t i = (std::size_t(kH - 1 - y) * kW + std::size_t(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    // Pixels in [x0, x1) x [y0, y1) whose red channel is above LIMIT.
    int count_red_above(int x0, int y0, int x1, int y1, int limit) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += at(x, y).r > limit;
        return n;
    }
};

TEST_F(OverlayFixture, FillsAndDashedStrokesLandWhereTheyShould) {
    OverlayRenderer r;
    ASSERT_TRUE(r.build());
    EXPECT_TRUE(r.is_built());
    EXPECT_EQ(r.atlas_size(), 1024);
    OverlayCanvas c;
    canvas_begun(c);
    c.fill_rect(10, 10, 30, 30, packed_colour(255, 0, 0));
    OverlayPen dashed;
    dashed.width = 3;
    dashed.colour = packed_colour(0, 255, 0);
    dashed.dash_on = 10;
    dashed.dash_off = 10;
    c.stroke_segment({40, 50}, {140, 50}, dashed, 0);
    OverlayPen round;
    round.width = 9;
    round.colour = packed_colour(0, 0, 255);
    round.cap = kCapRound;
    c.stroke_segment({200, 100}, {260, 100}, round, 0);
    r.draw(c);
    EXPECT_EQ(r.last_draw_calls(), 1);  // one geometry batch: one call
    read();
    EXPECT_EQ(at(20, 20).r, 255);
    EXPECT_EQ(at(20, 20).g, 0);
    EXPECT_EQ(at(5, 20).r, 0);
    EXPECT_EQ(at(35, 20).r, 0);
    // Dashes: drawn at 5 and 25 along, gaps at 15 and 35.
    EXPECT_GT(at(45, 50).g, 200);
    EXPECT_GT(at(65, 50).g, 200);
    EXPECT_EQ(at(55, 50).g, 0);
    EXPECT_EQ(at(75, 50).g, 0);
    EXPECT_EQ(at(45, 54).g, 0);  // outside the 3-pixel width
    // A round cap reaches half the width beyond the end point, not further.
    EXPECT_GT(at(263, 100).b, 200);
    EXPECT_EQ(at(267, 100).b, 0);
    EXPECT_GT(at(230, 103).b, 200);
    EXPECT_EQ(at(230, 107).b, 0);
}

TEST_F(OverlayFixture, TextIsDrawnFromTheAtlasAndClippedAtMaxX) {
    OverlayRenderer r;
    ASSERT_TRUE(r.build());
    OverlayCanvas c;
    canvas_begun(c);
    FontSpec f;
    f.face = u"DejaVu Sans";
    f.height = -32;
    const int font = c.font_index(f);
    c.draw_text(font, 20, 40, u"HH", packed_colour(255, 255, 255), 1000);
    c.draw_text(font, 20, 120, u"HHHH", packed_colour(255, 255, 255), 60);
    r.draw(c);
    EXPECT_EQ(r.last_draw_calls(), 1);  // adjacent glyph ranges merge
    EXPECT_EQ(r.glyphs_made(), 1u);     // one cluster, rasterised once
    EXPECT_EQ(r.atlas_resets(), 0);
    read();
    // The ink of "HH": in the cell below the pen, nothing above it or left of it.
    EXPECT_GT(count_red_above(20, 40, 70, 80, 200), 100);
    EXPECT_EQ(count_red_above(0, 0, kW, 40, 0), 0);
    EXPECT_EQ(count_red_above(0, 40, 20, 80, 0), 0);
    // The second run stops before the glyph that would pass max_x = 60.
    EXPECT_GT(count_red_above(20, 120, 60, 160, 200), 50);
    EXPECT_EQ(count_red_above(61, 110, kW, 170, 0), 0);
    // Drawing again rasterises nothing new.
    r.draw(c);
    EXPECT_EQ(r.glyphs_made(), 1u);
}

TEST_F(OverlayFixture, DarkTextGetsTheSteeperCoverageCurve) {
    // Grey text on black, one pass with the canvas colour at luminance about 0.5: the mean
    // alpha of its ink is below that of white text (gamma between 1 and 2.3).
    OverlayRenderer r;
    ASSERT_TRUE(r.build());
    FontSpec f;
    f.face = u"DejaVu Sans";
    f.height = -28;
    auto total_alpha_weighted = [&](PackedColour colour) {
        clear(0, 0, 0, 0);
        OverlayCanvas c;
        canvas_begun(c);
        c.draw_text(c.font_index(f), 20, 40, u"Ag", colour, 1000);
        r.draw(c);
        read();
        long sum = 0;
        for (int y = 30; y < 90; ++y)
            for (int x = 15; x < 90; ++x) sum += at(x, y).a;
        return sum;
    };
    const long white = total_alpha_weighted(packed_colour(255, 255, 255));
    const long black = total_alpha_weighted(packed_colour(0, 0, 0));

    // For the eye: dark text on a light ground and light text on a dark one.
    OverlayCanvas c;
    canvas_begun(c);
    c.fill_rect(0, 0, kW / 2, kH, packed_colour(240, 240, 240));
    c.fill_rect(kW / 2, 0, kW, kH, packed_colour(40, 44, 52));
    FontSpec small = f;
    small.height = -13;
    for (int i = 0; i < 2; ++i) {
        const float x = i == 0 ? 8.0f : kW / 2 + 8.0f;
        const PackedColour ink = i == 0 ? packed_colour(20, 20, 20) : packed_colour(235, 235, 235);
        c.draw_text(c.font_index(f), x, 20, u"Wall 3.5m", ink, kW);
        c.draw_text(c.font_index(small), x, 80, u"Endpoint cafe\u0301", ink, kW);
    }
    r.draw(c);
    read();
    std::vector<std::uint8_t> bgra(pixels);
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
    test::save_frame_png("overlay_text", bgra, kW, kH);
    EXPECT_GT(white, 0);
    EXPECT_LT(black, white);
    EXPECT_GT(black, white / 3);
}

TEST_F(OverlayFixture, ImagesAreUploadedOncePerVersionAndBehindOnlyWhereTheFrameIsClear) {
    OverlayRenderer r;
    ASSERT_TRUE(r.build());
    // 2 x 2 BGRA: red, green / blue, white, rows top-down.
    std::uint8_t px[16] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    OverlayImage img;
    img.id = 7;
    img.version = 1;
    img.width = img.height = 2;
    img.pixels = px;
    OverlayCanvas c;
    canvas_begun(c);
    c.draw_image(img, 100, 100, 140, 140, 1.0f, false);
    c.draw_image(img, 200, 100, 240, 140, 1.0f, false);
    r.draw(c);
    EXPECT_EQ(r.image_uploads(), 1u);
    read();
    const Rgba tl = at(105, 105), br = at(135, 135);
    EXPECT_GT(tl.r, 200);
    EXPECT_LT(tl.g, 60);
    EXPECT_GT(br.r, 200);
    EXPECT_GT(br.b, 200);
    EXPECT_GT(at(205, 135).b, 200);  // bottom-left of the second copy: blue
    EXPECT_LT(at(205, 135).r, 60);
    r.draw(c);
    EXPECT_EQ(r.image_uploads(), 1u);
    img.version = 2;
    canvas_begun(c);
    c.draw_image(img, 100, 100, 140, 140, 1.0f, false);
    r.draw(c);
    EXPECT_EQ(r.image_uploads(), 2u);

    // Behind: shown where the frame is transparent, hidden where it is opaque.
    for (const float frame_alpha : {0.0f, 1.0f}) {
        clear(0, 0, 0, frame_alpha);
        canvas_begun(c);
        c.draw_image(img, 100, 100, 140, 140, 1.0f, true);
        r.draw(c);
        read();
        EXPECT_EQ(at(105, 105).r > 200, frame_alpha == 0.0f) << frame_alpha;
    }
}

TEST_F(OverlayFixture, DepthModeTwoDimsThePartBehindTheScene) {
    OverlayRenderer r;
    ASSERT_TRUE(r.build());
    scene_depth_on_the_left_half(0.5);
    OverlayCanvas c;
    canvas_begun(c);  // identity view-projection: z is clip depth, window depth 0.75
    OverlayPen pen;
    pen.width = 5;
    pen.colour = packed_colour(255, 255, 255);
    c.stroke_segment_3d({-0.9f, 0, 0.5f}, {0.9f, 0, 0.5f}, pen, 2, 0.25f);
    r.draw(c);
    EXPECT_EQ(r.last_draw_calls(), 2);  // the hidden pass, then the visible one
    read();
    const int behind = at(kW / 4, kH / 2).r, in_front = at(3 * kW / 4, kH / 2).r;
    EXPECT_NEAR(behind, 64, 8);
    EXPECT_EQ(in_front, 255);
    // Depth mode 1 leaves the hidden part out.
    clear(0, 0, 0, 1);
    scene_depth_on_the_left_half(0.5);
    canvas_begun(c);
    c.stroke_segment_3d({-0.9f, 0, 0.5f}, {0.9f, 0, 0.5f}, pen, 1, 0.25f);
    r.draw(c);
    read();
    EXPECT_EQ(at(kW / 4, kH / 2).r, 0);
    EXPECT_EQ(at(3 * kW / 4, kH / 2).r, 255);
}

TEST_F(OverlayFixture, ARunTooLongForTheFirstAtlasSucceedsAfterOneReset) {
    OverlayRenderer r;
    ASSERT_TRUE(r.build());
    OverlayCanvas c;
    canvas_begun(c);
    FontSpec f;
    f.face = u"DejaVu Sans";
    f.height = -300;
    // 26 capitals of about 220 x 220 pixels: more than a 1024 atlas holds, fewer than 2048.
    c.draw_text(c.font_index(f), 0, 0, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", packed_colour(255, 255, 255), 1e9f);
    r.draw(c);
    EXPECT_EQ(r.atlas_resets(), 1);
    EXPECT_EQ(r.atlas_size(), 2048);
    EXPECT_FALSE(r.atlas().atlas_full());
    read();
    EXPECT_GT(count_red_above(0, 0, kW, kH, 200), 1000);  // "AB" in view
    // The grown atlas is kept: the next frame needs no reset.
    r.draw(c);
    EXPECT_EQ(r.atlas_resets(), 1);
}

TEST_F(OverlayFixture, NotBuiltDrawsNothingAndAFailedStageLeavesItUnbuilt) {
    OverlayRenderer r;
    OverlayCanvas c;
    canvas_begun(c);
    c.fill_rect(0, 0, 50, 50, packed_colour(255, 0, 0));
    EXPECT_EQ(r.draw(c), 0.0);
    EXPECT_FALSE(r.warm_glyphs(FontSpec{}, u"abc", 10));
    read();
    EXPECT_EQ(at(10, 10).r, 0);

    gl::set_compile_hook([](const std::string& label, std::string& log) {
        if (label != "overlay") return true;
        log = "refused on purpose";
        return false;
    });
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(r.build());
    const std::string err = ::testing::internal::GetCapturedStderr();
    gl::set_compile_hook(nullptr);
    EXPECT_FALSE(r.is_built());
    EXPECT_NE(err.find("Zelkor overlay shader: refused on purpose"), std::string::npos) << err;
    ASSERT_TRUE(r.build());
    EXPECT_TRUE(r.warm_glyphs(FontSpec{}, u"abc", 10));
    // Forgotten with its context: unbuilt again, glyphs to be made afresh, fonts kept.
    r.reset();
    EXPECT_FALSE(r.is_built());
    EXPECT_EQ(r.atlas_size(), 0);
    EXPECT_EQ(r.atlas().font_count(), 1u);
}

}  // namespace
}  // namespace zelkor
