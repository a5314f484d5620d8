// The icon painter: its set-up for a button rectangle, the path text reader on a table of
// texts, the rounded rectangle and arrowhead geometry, and the pixels its strokes leave.
#include "app/chrome/icon_painter.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zelkor {
namespace {

using Op = gui::PaintPath::Op;

// A painter with one pixel per unit and its origin at (0, 0).
IconPainter unit_painter(gui::PaintSurface* surface = nullptr) {
    IconPainter p;
    p.graphics.surface = surface;
    p.scale = 1;
    p.width = p.height = 24;
    return p;
}

std::string ops(const gui::PaintPath& path) {
    std::string s;
    for (const auto& step : path.steps()) {
        switch (step.op) {
            case Op::Move: s += 'M'; break;
            case Op::Line: s += 'L'; break;
            case Op::Curve: s += 'C'; break;
            case Op::Close: s += 'Z'; break;
            default: s += '?';
        }
    }
    return s;
}

// The bounding box of every point a path passes through (curve control points included).
struct Box {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
};
Box extent(const gui::PaintPath& path) {
    Box b;
    for (const auto& step : path.steps()) {
        const int n = step.op == Op::Curve ? 3 : step.op == Op::Close ? 0 : 1;
        for (int i = 0; i < n; ++i) {
            b.x0 = std::min(b.x0, step.v[2 * i]), b.x1 = std::max(b.x1, step.v[2 * i]);
            b.y0 = std::min(b.y0, step.v[2 * i + 1]), b.y1 = std::max(b.y1, step.v[2 * i + 1]);
        }
    }
    return b;
}

TEST(IconPainterSetUp, TheIconSquareIsCentredAtEightyTwoPercentOfTheShorterSide) {
    struct Case {
        float x, y, w, h;
        float side, ox, oy;
    };
    const Case cases[] = {
        {0, 0, 32, 32, 26.24f, 2.88f, 2.88f},     // a 32-px button
        {10, 20, 32, 32, 26.24f, 12.88f, 22.88f},  // moved with its rectangle
        {0, 0, 64, 32, 26.24f, 18.88f, 2.88f},     // wide: centred along x
        {0, 0, 32, 100, 26.24f, 2.88f, 36.88f},    // tall: centred along y
    };
    for (const Case& c : cases) {
        const IconPainter p = IconPainter::for_rect(nullptr, c.x, c.y, c.w, c.h, 0xFF112233);
        EXPECT_NEAR(p.width, c.side, 1e-4) << c.w << "x" << c.h;
        EXPECT_EQ(p.width, p.height);
        EXPECT_NEAR(p.scale, c.side / 24, 1e-5);
        EXPECT_NEAR(p.origin_x, c.ox, 1e-4);
        EXPECT_NEAR(p.origin_y, c.oy, 1e-4);
        EXPECT_EQ(p.colour, 0xFF112233u);
    }
    EXPECT_NEAR(IconPainter::for_rect(nullptr, 0, 0, 32, 32, 0).scale, 1.0933f, 1e-4);
}

TEST(IconPainterSetUp, RectanglesWithoutAreaGiveAPainterThatDrawsNothing) {
    gui::ImagePaintSurface image(16, 16);
    for (const auto& r : {std::vector<float>{0, 0, 0, 16}, {0, 0, 16, -4}, {4, 4, -8, -8},
                          {0, 0, std::numeric_limits<float>::quiet_NaN(), 16}}) {
        IconPainter p = IconPainter::for_rect(&image, r[0], r[1], r[2], r[3], 0xFF000000);
        EXPECT_FALSE(p.usable());
        p.line(0, 0, 24, 24, 3);
        p.dot(12, 12, 10);
        EXPECT_EQ(p.graphics.status, kIconStatusInvalidParameter);
    }
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(image.pixel(x, y), 0u);
}

TEST(IconPathText, ReadsMoveLineCurveAndCloseUntilItCannot) {
    struct Case {
        const char* text;
        const char* ops;  // the path it builds
    };
    const Case cases[] = {
        {"M 1 2 L 3 4 L 5 6 Z", "MLLZ"},
        {"M 1 2   L 3 4     Z", "MLZ"},                      // any number of spaces
        {"  M 1 2 L 3 4", "ML"},                              // leading spaces, figure left open
        {"M 1 2 C 3 4 5 6 7 8 Z", "MCZ"},
        {"M 1 2 L 3 4 Z M 5 6 L 7 8 Z", "MLZMLZ"},           // two figures
        {"L 9 9 M 1 2 L 3 4", "ML"},                          // L before M only moves
        {"C 1 1 2 2 9 9 L 3 4 M 1 2 L 3 4", "ML"},            // so does C
        {"M 1 2 L 3 x L 5 6", ""},                            // an unreadable number stops it
        {"M 1 2 L 3 4 L 5 6e L 7 8", "ML"},                   // half a number is unreadable
        {"M 1 2 L 3 4 Q 5 6 L 7 8", "ML"},                    // any other letter stops it
        {"M 1 2 L 3 4 l 5 6", "ML"},                          // commands are upper case
        {"M 1 2 L 3 nan L 5 6", ""},                          // not finite: unreadable
        {"M 1 2 L 3 inf", ""},
        {"M 1 2 L 3", ""},                                    // cut short
        {"M 1 2 C 3 4 5 6 7", ""},
        {"", ""},
        {"Z", ""},
        {"M1 2 L 3 4", ""},                                   // a command must stand alone
    };
    const IconPainter p = unit_painter();
    for (const Case& c : cases) {
        IconPath path;
        p.add_path_text(path, c.text);
        EXPECT_EQ(ops(path.path), c.ops) << c.text;
    }
}

TEST(IconPathText, CoordinatesAreMappedAndReadWithoutTheLocale) {
    IconPainter p = unit_painter();
    p.scale = 2;
    p.origin_x = 10;
    p.origin_y = 100;
    IconPath path;
    p.add_path_text(path, "L 7 7 M 1.5 -2.25 L 3e0 4.125 C 1 2 3 4 5 6");
    const auto& s = path.path.steps();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_DOUBLE_EQ(s[0].v[0], 13);  // 1.5 x 2 + 10
    EXPECT_DOUBLE_EQ(s[0].v[1], 95.5);
    EXPECT_DOUBLE_EQ(s[1].v[0], 16);
    EXPECT_DOUBLE_EQ(s[1].v[1], 108.25);
    EXPECT_DOUBLE_EQ(s[2].v[0], 12);
    EXPECT_DOUBLE_EQ(s[2].v[1], 104);
    EXPECT_DOUBLE_EQ(s[2].v[4], 20);
    EXPECT_DOUBLE_EQ(s[2].v[5], 112);
}

TEST(IconPainterShapes, RoundedRectangleRadiusIsLimitedToHalfTheShorterSide) {
    const IconPainter p = unit_painter();
    // 4 x 2 with radius 5: the radius becomes 1, every corner a quarter turn and the
    // short sides nothing but the corners.
    IconPath path;
    p.add_rounded_rect(path, 10, 10, 4, 2, 5);
    EXPECT_EQ(ops(path.path), "MCLCCLCZ");
    const Box b = extent(path.path);
    EXPECT_NEAR(b.x0, 10, 1e-9);
    EXPECT_NEAR(b.x1, 14, 1e-9);
    EXPECT_NEAR(b.y0, 10, 1e-9);
    EXPECT_NEAR(b.y1, 12, 1e-9);
    // The first corner starts on the left edge one unit down (180 degrees of the 2 x 2 box).
    EXPECT_NEAR(path.path.steps()[0].v[0], 10, 1e-9);
    EXPECT_NEAR(path.path.steps()[0].v[1], 11, 1e-9);

    // Radius 0, or corners under 0.01 px across: a plain rectangle.
    for (float r : {0.0f, 0.004f}) {
        IconPath plain;
        p.add_rounded_rect(plain, 1, 2, 3, 4, r);
        EXPECT_EQ(ops(plain.path), "MLLLZ") << r;
    }
    // Empty and inverted rectangles add nothing.
    for (const auto& r : {std::vector<float>{1, 1, 0, 4}, {1, 1, -3, 4}, {1, 1, 3, -4}}) {
        IconPath none;
        p.add_rounded_rect(none, r[0], r[1], r[2], r[3], 1);
        EXPECT_TRUE(none.empty());
        EXPECT_EQ(none.status, kIconStatusInvalidParameter);
    }
}

TEST(IconPainterShapes, ArrowheadIsAnOpenVAndNothingWithoutADirection) {
    IconPath path;
    add_arrowhead(path, 10, 10, 0, -2, 4);  // pointing up, length 4
    ASSERT_EQ(ops(path.path), "MLL");
    const auto& s = path.path.steps();
    EXPECT_NEAR(s[0].v[0], 10 + 2.8, 1e-6);  // side ends 0.7 x 4 either way
    EXPECT_NEAR(s[0].v[1], 14, 1e-6);
    EXPECT_NEAR(s[1].v[0], 10, 1e-6);
    EXPECT_NEAR(s[1].v[1], 10, 1e-6);
    EXPECT_NEAR(s[2].v[0], 10 - 2.8, 1e-6);
    EXPECT_NEAR(s[2].v[1], 14, 1e-6);

    IconPath none;
    add_arrowhead(none, 10, 10, 0, 0, 4);
    add_arrowhead(none, 10, 10, 1e-7f, 0, 4);
    EXPECT_TRUE(none.empty());

    // A new figure: not joined to what the path held.
    IconPath joined;
    joined.add_line(0, 0, 5, 5);
    add_arrowhead(joined, 20, 20, 1, 0, 3);
    EXPECT_EQ(ops(joined.path), "MLMLL");
}

TEST(IconPainterShapes, ArcsOfEllipsesFollowTheirBoxAndSweep) {
    IconPath path;
    path.add_arc(0, 0, 20, 10, 0, 90);  // from the right end down to the bottom
    const auto& s = path.path.steps();
    ASSERT_EQ(ops(path.path), "MC");
    EXPECT_NEAR(s[0].v[0], 20, 1e-9);
    EXPECT_NEAR(s[0].v[1], 5, 1e-9);
    EXPECT_NEAR(s[1].v[4], 10, 1e-9);
    EXPECT_NEAR(s[1].v[5], 10, 1e-9);
    // 45 degrees is on the ellipse along the diagonal from the centre (not the parameter).
    IconPath half;
    half.add_arc(0, 0, 20, 10, 0, 45);
    const auto& e = half.path.steps().back();
    EXPECT_NEAR(e.v[4] - 10, e.v[5] - 5, 1e-9);
    // A negative sweep goes the other way round: up to the top.
    IconPath back;
    back.add_arc(0, 0, 20, 10, 0, -90);
    EXPECT_NEAR(back.path.steps().back().v[5], 0, 1e-9);
    // A full turn is four pieces.
    IconPath full;
    full.add_ellipse(0, 0, 8, 8);
    EXPECT_EQ(ops(full.path), "MCCCCZ");
}

// Pixel checks on a 48 x 48 image with one pixel per unit.
class IconPainterPixels : public ::testing::Test {
  protected:
    gui::ImagePaintSurface image{48, 48};
    IconPainter painter = unit_painter(&image);
    int alpha(int x, int y) const { return static_cast<int>(image.pixel(x, y) >> 24); }
};

TEST_F(IconPainterPixels, StrokesUseThePaintersColourAndWidthInUnits) {
    painter.colour = 0xFF3474C4;
    painter.scale = 2;  // a width of 2 units is 4 px
    painter.line(2, 5, 20, 5, 2);
    EXPECT_EQ(image.pixel(20, 10), 0xFF3474C4u);
    EXPECT_EQ(image.pixel(20, 8), 0xFF3474C4u);
    EXPECT_EQ(image.pixel(20, 11), 0xFF3474C4u);
    EXPECT_EQ(alpha(20, 13), 0);
    EXPECT_EQ(alpha(20, 6), 0);
    EXPECT_EQ(painter.graphics.status, kIconStatusOk);
    // Round caps reach past the end points by half the width.
    EXPECT_GT(alpha(41, 10), 100);
    EXPECT_EQ(alpha(44, 10), 0);
}

TEST_F(IconPainterPixels, DotFillsADiscAndOutlinesLeaveTheInsideEmpty) {
    painter.dot(10, 10, 4);
    EXPECT_EQ(alpha(10, 10), 255);
    EXPECT_EQ(alpha(11, 11), 255);
    EXPECT_EQ(alpha(10, 15), 0);
    painter.circle(30, 30, 8, 1);
    EXPECT_EQ(alpha(30, 30), 0);
    EXPECT_GT(alpha(38, 30), 100);
    painter.rounded_rect(2, 30, 14, 14, 2, 1);
    EXPECT_EQ(alpha(9, 37), 0);
    EXPECT_GT(alpha(2, 37), 100);
}

TEST_F(IconPainterPixels, EllipseTurnsAboutItsCentre) {
    // A flat ellipse 16 wide, 4 high, turned a quarter: tall instead of wide.
    painter.ellipse(24, 24, 8, 2, 90);
    EXPECT_GT(alpha(24, 16), 100);
    EXPECT_GT(alpha(24, 32), 100);
    EXPECT_EQ(alpha(16, 24), 0);
    EXPECT_EQ(alpha(32, 24), 0);
}

TEST_F(IconPainterPixels, DashedLinesHaveGapsOfOnePenWidth) {
    painter.scale = 2;  // pen 3 px: dash 9 px, gap 3 px
    painter.dashed_line(0, 4, 24, 4);
    std::string run;
    for (int x = 0; x < 24; ++x) run += alpha(x, 8) > 127 ? '#' : '.';
    EXPECT_EQ(run, "#########...#########...");
    painter.dashed_round_rect(2, 12, 20, 8, 0);
    int inked = 0, empty = 0;
    for (int x = 4; x < 44; ++x) (alpha(x, 24) > 127 ? inked : empty) += 1;
    EXPECT_GT(inked, 20);
    EXPECT_GT(empty, 5);
}

TEST_F(IconPainterPixels, ArcIsPartOfTheCircle) {
    painter.arc(24, 24, 10, 0, 90, 2);  // right to bottom
    EXPECT_GT(alpha(34, 24), 100);
    EXPECT_GT(alpha(24, 34), 100);
    EXPECT_EQ(alpha(14, 24), 0);
    EXPECT_EQ(alpha(24, 14), 0);
}

TEST(IconPainterCursorStyle, OutlinedPathHasAWhiteHaloAroundADarkLineAndAnOptionalFill) {
    // Drawn four times larger, as the cursor images are: the widths scale with the drawing.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 160, 160);
    cairo_t* cr = cairo_create(image);
    cairo_scale(cr, 4, 4);
    const auto pixel = [&](int x, int y) {
        cairo_surface_flush(image);
        const unsigned char* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
        return reinterpret_cast<const std::uint32_t*>(row)[x];  // premultiplied
    };
    {
        gui::PaintSurface surface(cr, 40, 40);
        IconGraphics graphics{&surface};
        IconPath path;
        path.add_rectangle(10, 10, 20, 20);
        draw_outlined_path(graphics, path, true, 0xFFD2E1FF);
        EXPECT_EQ(graphics.status, kIconStatusOk);
    }
    EXPECT_EQ(pixel(40, 80), 0xFF18181Cu);  // the outline, 5 px across
    EXPECT_EQ(pixel(38, 80), 0xFF18181Cu);
    EXPECT_EQ(pixel(80, 80), 0xFFD2E1FFu);  // the fill
    EXPECT_EQ(pixel(35, 80), 0xEBEBEBEBu);  // the halo reaches 6.4 px out: white at alpha 0xEB
    EXPECT_EQ(pixel(45, 80), 0xFFD2E1FFu);  // inside, the fill covers the halo
    EXPECT_EQ(pixel(32, 80), 0u);
    cairo_destroy(cr);

    // Without the fill the inside stays empty.
    cairo_surface_t* bare = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 48, 48);
    cairo_t* bare_cr = cairo_create(bare);
    {
        gui::PaintSurface surface(bare_cr, 48, 48);
        IconGraphics graphics{&surface};
        IconPath path;
        path.add_rectangle(10, 10, 20, 20);
        draw_outlined_path(graphics, path, false, 0xFFFF0000);
    }
    cairo_surface_flush(bare);
    EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(bare) +
                                                     20 * cairo_image_surface_get_stride(bare))[20],
              0u);
    cairo_destroy(bare_cr);
    cairo_surface_destroy(bare);
    cairo_surface_destroy(image);
}

TEST_F(IconPainterPixels, BadValuesAreRefusedAndReportedWhileGoodCallsStillDraw) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    painter.line(nan, 0, 10, 10, 1);
    EXPECT_EQ(painter.graphics.status, kIconStatusInvalidParameter);
    painter.polygon(nullptr, 3, 1);
    const IconPoint two[] = {{1, 1}, {1e30f, 2}};
    painter.polyline(two, 2, 1);  // beyond what a surface draws
    painter.circle(10, 10, -1, 1);
    painter.dot(10, 10, 0);
    painter.line(2, 40, 40, 40, 2);  // the last failure stays, this one still draws
    EXPECT_GT(alpha(20, 40), 100);
    EXPECT_EQ(painter.graphics.status, kIconStatusInvalidParameter);
    IconPainter detached = unit_painter(nullptr);
    detached.line(0, 0, 1, 1, 1);
    EXPECT_EQ(detached.graphics.status, kIconStatusInvalidParameter);
}

TEST_F(IconPainterPixels, PolygonClosesAndPolylineStaysOpen) {
    const IconPoint tri[] = {{4, 4}, {40, 4}, {4, 40}};
    painter.polyline(tri, 3, 1);
    EXPECT_EQ(alpha(4, 22), 0);  // no closing side
    painter.polygon(tri, 3, 1);
    EXPECT_GT(alpha(4, 22), 100);
    EXPECT_EQ(alpha(10, 10), 0);  // an outline only
}

}  // namespace
}  // namespace zelkor
