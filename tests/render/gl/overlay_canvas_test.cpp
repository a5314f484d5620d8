// The overlay canvas on the CPU: vertex layout, batching, fills (fan, triangulation,
// stipple), the stroke core (caps, margins, dash phase, non-finite input), ellipses, the
// near-plane clip of 3-D strokes, images and text runs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/gl/gpu_viewport.h"
#include "render/gl/overlay_canvas.h"

using namespace zelkor;

namespace {

class Canvas : public ::testing::Test {
  protected:
    Canvas() { c.begin_frame(Mat4{}, 200, 100); }
    OverlayCanvas c;
    OverlayPen pen(float width, std::uint8_t cap, float on = 0, float off = 0) {
        OverlayPen p;
        p.width = width;
        p.cap = cap;
        p.dash_on = on;
        p.dash_off = off;
        p.colour = packed_colour(10, 20, 30, 255);
        return p;
    }
};

}  // namespace

TEST_F(Canvas, FrameStartClearsAndClampsTheSize) {
    c.fill_rect(0, 0, 10, 10, 0xFF0000FFu);
    c.font_index({u"Sans", -12, 400, 0, 0});
    c.begin_frame(Mat4{}, 0, -5);
    EXPECT_EQ(c.width, 1);
    EXPECT_EQ(c.height, 1);
    EXPECT_TRUE(c.vertices.empty());
    EXPECT_TRUE(c.batches.empty());
    EXPECT_TRUE(c.fonts.empty());
    EXPECT_TRUE(c.text.empty());
}

TEST_F(Canvas, RectangleVerticesCarryClipPositionPixelsModeAndColour) {
    c.fill_rect(0, 0, 100, 50, packed_colour(1, 2, 3, 4));
    ASSERT_EQ(c.vertices.size(), 6u);
    ASSERT_EQ(c.batches.size(), 1u);
    EXPECT_EQ(c.batches[0].count, 6u);
    const OverlayVertex& v = c.vertices[0];
    EXPECT_FLOAT_EQ(v.a_pos[0], -1.0f);
    EXPECT_FLOAT_EQ(v.a_pos[1], 1.0f);
    EXPECT_FLOAT_EQ(v.a_pos[3], 1.0f);
    EXPECT_FLOAT_EQ(v.a_uv[0], 0.0f);
    EXPECT_FLOAT_EQ(v.a_pm[1], 0.0f);
    EXPECT_EQ(v.a_color[0], 1);
    EXPECT_EQ(v.a_color[3], 4);
    const OverlayVertex& far = c.vertices[2];  // (100, 50) is the middle of the 200 x 100 view
    EXPECT_FLOAT_EQ(far.a_pos[0], 0.0f);
    EXPECT_FLOAT_EQ(far.a_pos[1], 0.0f);
    // Empty boxes and transparent colours draw nothing.
    c.fill_rect(5, 0, 5, 10, 0xFFFFFFFFu);
    c.fill_rect(0, 5, 10, 5, 0xFFFFFFFFu);
    c.fill_rect(0, 0, 10, 10, 0x00FFFFFFu);
    EXPECT_EQ(c.vertices.size(), 6u);
}

TEST_F(Canvas, BatchesMergeOnlyForTheSameDepthState) {
    const OverlayPen p = pen(2, kCapButt);
    c.fill_rect(0, 0, 10, 10, 0xFF000000u);
    c.stroke_segment({0, 0}, {10, 0}, p, 0);
    c.fill_polygon_hatched(std::vector<Vec2>{{0, 0}, {5, 0}, {5, 5}}.data(), 3, 0xFF000000u);
    EXPECT_EQ(c.batches.size(), 1u);  // every 2-D primitive shares the batch
    c.begin_frame(Mat4{}, 200, 100);
    c.stroke_segment_3d({0, 0, 0}, {0.5f, 0, 0}, p, 2, 0.3f);
    c.stroke_segment_3d({0, 0, 0}, {0.5f, 0.1f, 0}, p, 2, 0.3f);
    c.stroke_segment_3d({0, 0, 0}, {0.5f, 0.2f, 0}, p, 2, 0.5f);
    c.stroke_segment_3d({0, 0, 0}, {0.5f, 0.2f, 0}, p, 1, 0.5f);
    c.stroke_segment_3d({0, 0, 0}, {0.5f, 0.3f, 0}, p, 1, 0.9f);  // mode 1 ignores the alpha
    ASSERT_EQ(c.batches.size(), 3u);
    EXPECT_EQ(c.batches[0].count, 12u);
    EXPECT_EQ(c.batches[2].count, 12u);
    std::uint32_t total = 0;
    for (const OverlayBatch& b : c.batches) {
        EXPECT_EQ(b.first, total);
        total += b.count;
    }
    EXPECT_EQ(total, c.vertices.size());
}

TEST_F(Canvas, ConvexFansConcaveTriangulatesCollinearStaysConvex) {
    // A square with a point in the middle of one side: collinear, still a fan from p0.
    const std::vector<Vec2> square{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}};
    c.fill_polygon(square.data(), square.size(), 0xFF000000u);
    ASSERT_EQ(c.vertices.size(), 9u);
    for (int t = 0; t < 3; ++t) EXPECT_FLOAT_EQ(c.vertices[static_cast<std::size_t>(3 * t)].a_uv[0], 0.0f);
    c.begin_frame(Mat4{}, 200, 100);
    // An L shape: the fan from p0 would cover the notch; the triangulation gives 4 triangles
    // whose area is the L's.
    const std::vector<Vec2> ell{{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};
    c.fill_polygon(ell.data(), ell.size(), 0xFF000000u);
    ASSERT_EQ(c.vertices.size(), 12u);
    double area = 0;
    for (std::size_t i = 0; i < c.vertices.size(); i += 3) {
        const float* a = c.vertices[i].a_uv;
        const float* b = c.vertices[i + 1].a_uv;
        const float* d = c.vertices[i + 2].a_uv;
        area += std::fabs((b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0])) / 2;
    }
    EXPECT_NEAR(area, 300.0, 1e-3);
    // Hatched fills carry the stipple mode; too few points or a non-finite point draw nothing.
    c.begin_frame(Mat4{}, 200, 100);
    c.fill_polygon_hatched(square.data(), 3, 0xFF000000u);
    ASSERT_EQ(c.vertices.size(), 3u);
    EXPECT_FLOAT_EQ(c.vertices[0].a_pm[1], 5.0f);
    c.fill_polygon(square.data(), 2, 0xFF000000u);
    const std::vector<Vec2> bad{{0, 0}, {std::numeric_limits<float>::infinity(), 0}, {0, 5}};
    c.fill_polygon(bad.data(), bad.size(), 0xFF000000u);
    EXPECT_EQ(c.vertices.size(), 3u);
}

TEST_F(Canvas, StrokeCapsMarginsAndDashPhase) {
    struct Case {
        const char* name;
        std::uint8_t cap;
        float start;   // first corner's along
        float length;  // a_p.y
        float phase;
        float mode;
    };
    // A 10-pixel segment with a 4-pixel pen: half width 2, one pixel of margin.
    for (const Case k : {Case{"butt", kCapButt, -1, 10, 3, 1}, Case{"square", kCapSquare, -1, 14, 1, 1},
                         Case{"round", kCapRound, -3, 10, 3, 2}}) {
        SCOPED_TRACE(k.name);
        c.begin_frame(Mat4{}, 200, 100);
        EXPECT_FLOAT_EQ(c.stroke_segment({10, 10}, {20, 10}, pen(4, k.cap, 5, 2), 3), 13.0f);
        ASSERT_EQ(c.vertices.size(), 6u);
        const OverlayVertex& v0 = c.vertices[0];
        EXPECT_FLOAT_EQ(v0.a_uv[0], k.start);
        EXPECT_FLOAT_EQ(v0.a_uv[1], -3.0f);
        EXPECT_FLOAT_EQ(v0.a_p[0], 2.0f);
        EXPECT_FLOAT_EQ(v0.a_p[1], k.length);
        EXPECT_FLOAT_EQ(v0.a_p[2], 5.0f);
        EXPECT_FLOAT_EQ(v0.a_p[3], 2.0f);
        EXPECT_FLOAT_EQ(v0.a_pm[0], k.phase);
        EXPECT_FLOAT_EQ(v0.a_pm[1], k.mode);
        EXPECT_FLOAT_EQ(c.vertices[5].a_uv[0], k.length + (k.cap == kCapRound ? 3 : 1));
    }
    // A pen thinner than a pixel counts as one pixel wide.
    c.begin_frame(Mat4{}, 200, 100);
    c.stroke_segment({0, 0}, {10, 0}, pen(0.2f, kCapButt), 0);
    EXPECT_FLOAT_EQ(c.vertices[0].a_p[0], 0.5f);
}

TEST_F(Canvas, ZeroLengthAndNonFiniteSegments) {
    c.stroke_segment({5, 5}, {5, 5}, pen(6, kCapButt), 0);
    c.stroke_segment({5, 5}, {5, 5}, pen(6, kCapSquare), 0);
    EXPECT_TRUE(c.vertices.empty());
    c.stroke_segment({5, 5}, {5, 5}, pen(6, kCapRound), 0);  // a dot of the pen width
    ASSERT_EQ(c.vertices.size(), 6u);
    EXPECT_FLOAT_EQ(c.vertices[0].a_uv[0], -4.0f);
    EXPECT_FLOAT_EQ(c.vertices[5].a_uv[0], 4.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    c.stroke_segment({0, 0}, {inf, 0}, pen(2, kCapRound), 0);
    c.stroke_segment({nan, 0}, {1, 0}, pen(2, kCapRound), 0);
    OverlayPen clear = pen(2, kCapRound);
    clear.colour = 0x00FFFFFFu;
    c.stroke_segment({0, 0}, {10, 0}, clear, 0);
    EXPECT_EQ(c.vertices.size(), 6u);
}

TEST_F(Canvas, DashedClosedPolylineKeepsItsPhaseAcrossTheClosingSegment) {
    const std::vector<Vec2> tri{{0, 0}, {30, 0}, {30, 40}};
    c.stroke_polyline(tri.data(), tri.size(), true, pen(1, kCapButt, 4, 4));
    ASSERT_EQ(c.vertices.size(), 18u);
    EXPECT_FLOAT_EQ(c.vertices[0].a_pm[0], 0.0f);
    EXPECT_FLOAT_EQ(c.vertices[6].a_pm[0], 30.0f);
    EXPECT_FLOAT_EQ(c.vertices[12].a_pm[0], 70.0f);  // the closing segment starts at the total
    c.begin_frame(Mat4{}, 200, 100);
    c.stroke_polyline(tri.data(), 2, true, pen(1, kCapButt));  // two points: no closing segment
    EXPECT_EQ(c.vertices.size(), 6u);
    c.stroke_polyline(tri.data(), 1, false, pen(1, kCapButt));
    EXPECT_EQ(c.vertices.size(), 6u);
}

TEST_F(Canvas, EllipseSegmentsFillAndOutline) {
    EXPECT_EQ(OverlayCanvas::ellipse_segments(0.5f, 0.5f), 16);
    EXPECT_EQ(OverlayCanvas::ellipse_segments(1000, 1000), 160);
    EXPECT_EQ(OverlayCanvas::ellipse_segments(20, 20), 51);  // ceil(20 * 2 pi / 2.5)
    c.draw_ellipse(0, 0, 1, 1, 0xFF000000u, nullptr);
    EXPECT_EQ(c.vertices.size(), 14u * 3u);  // a 16-point fan
    c.begin_frame(Mat4{}, 200, 100);
    const OverlayPen solid = pen(2, kCapButt);
    c.draw_ellipse(0, 0, 1, 1, 0, &solid);
    ASSERT_EQ(c.vertices.size(), 16u * 6u);
    EXPECT_FLOAT_EQ(c.vertices[0].a_pm[1], 2.0f);  // an undashed outline gets round caps
    c.begin_frame(Mat4{}, 200, 100);
    const OverlayPen dashed = pen(2, kCapButt, 3, 3);
    c.draw_ellipse(0, 0, 1, 1, 0, &dashed);
    EXPECT_FLOAT_EQ(c.vertices[0].a_pm[1], 1.0f);
    c.draw_ellipse(0, 0, 0, 5, 0xFF000000u, &solid);
    EXPECT_EQ(c.vertices.size(), 16u * 6u);
}

TEST_F(Canvas, ThreeDimensionalStrokesClipAtTheNearPlane) {
    Camera cam;
    cam.eye = {0, -10, 0};
    cam.target = {0, 0, 0};
    cam.up = {0, 0, 1};
    c.begin_frame(view_projection(cam, 200, 100), 200, 100);
    const OverlayPen p = pen(2, kCapButt);
    c.stroke_segment_3d({-1, 0, 0}, {1, 0, 0}, p, 1, 1);
    ASSERT_EQ(c.vertices.size(), 6u);
    // Both ends behind the camera: nothing. One end behind: clipped, drawn to the near plane
    // with a positive w at both ends.
    c.stroke_segment_3d({-1, -20, 0}, {1, -30, 0}, p, 1, 1);
    EXPECT_EQ(c.vertices.size(), 6u);
    c.stroke_segment_3d({0.5f, -20, 0}, {0.5f, 5, 0}, p, 1, 1);
    ASSERT_EQ(c.vertices.size(), 12u);
    for (std::size_t i = 6; i < 12; ++i) {
        EXPECT_GT(c.vertices[i].a_pos[3], 0.0f);
        EXPECT_GE(c.vertices[i].a_pos[2] + c.vertices[i].a_pos[3], -1e-3f);
    }
    // A 3-D fill is projected without clipping; a triangle as it is, more points triangulated.
    const std::vector<Vec3> quad{{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    c.fill_polygon_3d(quad.data(), 3, 0xFF000000u, 1, 1);
    c.fill_polygon_3d(quad.data(), 4, 0xFF000000u, 1, 1);
    c.fill_polygon_3d(quad.data(), 2, 0xFF000000u, 1, 1);
    EXPECT_EQ(c.vertices.size(), 12u + 3u + 6u);
}

TEST_F(Canvas, ImagesAndTextRuns) {
    const std::uint8_t px[4] = {1, 2, 3, 4};
    OverlayImage img{42, 1, 1, 1, px};
    c.draw_image(img, 0, 0, 10, 10, 0.5f, true);
    c.draw_image(img, 20, 0, 30, 10, 2.0f, false);
    ASSERT_EQ(c.images.size(), 1u);
    ASSERT_EQ(c.batches.size(), 2u);
    EXPECT_EQ(c.batches[0].kind, kBatchImage);
    EXPECT_EQ(c.batches[0].behind, 1);
    EXPECT_EQ(c.batches[1].first, 6u);
    EXPECT_EQ(c.vertices[0].a_color[3], 128);
    EXPECT_EQ(c.vertices[6].a_color[3], 255);
    EXPECT_FLOAT_EQ(c.vertices[5].a_uv[0], 1.0f);
    EXPECT_FLOAT_EQ(c.vertices[5].a_pm[1], 4.0f);
    OverlayImage none{43, 1, 1, 1, nullptr};
    c.draw_image(none, 0, 0, 10, 10, 1, false);
    c.draw_image(img, 10, 0, 10, 10, 1, false);
    EXPECT_EQ(c.batches.size(), 2u);

    const int f = c.font_index({u"DejaVu Sans", -14, 400, 0, 0});
    EXPECT_EQ(c.font_index({u"DejaVu Sans", -14, 400, 0, 0}), f);
    EXPECT_EQ(c.font_index({u"DejaVu Sans", -14, 700, 0, 0}), f + 1);
    c.draw_text(f, 5, 6, u"Length", 0xFF000000u, 100);
    c.draw_text(f, 5, 30, u"2.5 m", 0xFF000000u, 100);
    c.draw_text(-1, 5, 6, u"x", 0xFF000000u, 100);
    c.draw_text(7, 5, 6, u"x", 0xFF000000u, 100);
    c.draw_text(f, 5, 6, u"", 0xFF000000u, 100);
    c.draw_text(f, 5, 6, u"x", 0x00000000u, 100);
    ASSERT_EQ(c.batches.size(), 4u);
    EXPECT_EQ(c.text, u"Length2.5 m");
    EXPECT_EQ(c.batches[3].text_offset, 6u);
    EXPECT_EQ(c.batches[3].text_length, 5u);
    EXPECT_EQ(c.batches[3].count, 0u);
    EXPECT_EQ(c.vertices.size(), 12u);
}
