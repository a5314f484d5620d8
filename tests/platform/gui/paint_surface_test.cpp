// The shared cairo/pango painter, read back as pixels from an image surface.
#include "platform/gui/paint_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/gui/headless.h"

namespace zelkor::gui {
namespace {

// Draws on small in-memory surfaces and reads the result back pixel by pixel, with exact values
// where edges meet pixel boundaries and tolerances where blending or fonts come in. Coverage
// strings check shapes, the count of nonzero pixels shows that a refused call left nothing behind,
// and single reads check colours. Surfaces are local to their test, so clip, offset and antialias
// state never carries over. The last test goes through the headless window backend instead and
// reads its log of text runs.
constexpr Argb kRed = 0xFFFF0000u;
constexpr Argb kBlue = 0xFF0000FFu;

// Rows of '#' (pixel painted, alpha above half) and '.' over a region.
std::string coverage(const ImagePaintSurface& s, int x0, int y0, int x1, int y1) {
    std::string out;
    for (int y = y0; y < y1; ++y) {
        // Only the alpha byte counts, and the limit is strict: a translucent pixel of alpha 0x6E
        // reads as '.', so such fills need painted() instead.
        for (int x = x0; x < x1; ++x) out += (s.pixel(x, y) >> 24) > 0x80 ? '#' : '.';
        out += '\n';
    }
    return out;
}

// Counts any nonzero pixel, however faint, so zero proves that a call had no effect at all.
int painted(const ImagePaintSurface& s) {
    int n = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) n += s.pixel(x, y) != 0;
    return n;
}

FontDesc sans(double px) {
    FontDesc f;
    f.family = "DejaVu Sans";
    f.size_px = px;
    return f;
}

TEST(PaintSurfaceTest, RectangleFillsItsPixelsExactlyAndDropsBadInput) {
    ImagePaintSurface s(8, 6);
    // Right and bottom are exclusive: {1, 1, 4, 3} covers x 1..3 and y 1..2, which is the six
    // pixels counted below. The colour is given without an alpha byte and still reads back opaque.
    s.fill_rect(Rect{1, 1, 4, 3}, 0x336699);
    EXPECT_EQ(s.pixel(1, 1), 0xFF336699u);
    EXPECT_EQ(s.pixel(3, 2), 0xFF336699u);
    EXPECT_EQ(s.pixel(4, 2), 0u);
    EXPECT_EQ(s.pixel(0, 0), 0u);
    EXPECT_EQ(painted(s), 6);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    ImagePaintSurface bad(8, 6);
    bad.fill_rect(Rect{5, 5, 1, 1}, 0xFFFFFF);  // inverted
    bad.fill_rect(Rect{2, 2, 2, 5}, 0xFFFFFF);  // empty
    bad.fill_rect(nan, 0, 4, 4, kRed);
    bad.fill_rect(0, 0, inf, 4, kRed);
    // Finite, but far out of range. It would cross the whole surface if it were clipped to the
    // visible part, so a blank result shows that the call is refused outright.
    bad.fill_rect(-2e9, 0, 4e9, 4, kRed);
    PaintPath huge;
    huge.rectangle(0, 0, 1e12, 1e12);
    bad.fill_path(huge, kRed);
    bad.stroke_path(huge, kRed, StrokeStyle{});
    EXPECT_EQ(painted(bad), 0);
    // The context still draws after the refused calls.
    bad.fill_rect(0, 0, 1, 1, kRed);
    EXPECT_EQ(bad.pixel(0, 0), kRed);
}

TEST(PaintSurfaceTest, FillRulesDifferOnANestedSameDirectionSquare) {
    PaintPath p;
    p.rectangle(0, 0, 8, 8);
    p.rectangle(2, 2, 4, 4);  // same winding direction as the outer one
    ImagePaintSurface winding(8, 8), even_odd(8, 8);
    winding.fill_path(p, kRed, FillRule::Winding);
    even_odd.fill_path(p, kRed, FillRule::EvenOdd);
    // Pixel (4, 4) lies inside both squares. Winding adds the two equal directions to 2, which is
    // nonzero and filled; even-odd sees two crossings and leaves a hole. Pixel (1, 1) is inside
    // the outer square only, so even-odd fills it.
    EXPECT_EQ(winding.pixel(4, 4), kRed);
    EXPECT_EQ(even_odd.pixel(4, 4), 0u);
    EXPECT_EQ(even_odd.pixel(1, 1), kRed);
}

TEST(PaintSurfaceTest, StrokesFollowWidthCapsAndDashes) {
    struct Case {
        const char* name;
        double y;
        StrokeStyle style;
        const char* row;  // coverage of rows 0..1 over x 0..12
    };
    // The default style ends flush with the path: a line from x 2 to 12 at y 0.5 fills x 2..11 of
    // row 0 and nothing of row 1.
    StrokeStyle hair;
    // Half the width of 2 is added at each end, so the line covers 1 to 13, the right edge of the
    // surface.
    StrokeStyle square;
    square.cap = LineCap::Square;
    square.width = 2;
    // The pattern starts at the beginning of the path, not at x 0: on for 2..3, off for 4..5, on
    // again for 6..7 and 10..11.
    StrokeStyle dashed;
    dashed.dashes = {2, 2};
    StrokeStyle two;
    two.width = 2;
    const Case cases[] = {
        {"hairline on a pixel centre", 0.5, hair, "..##########.\n.............\n"},
        {"square cap reaches half the width further", 1.0, square, ".############\n.############\n"},
        {"dashes of two on two off", 0.5, dashed, "..##..##..##.\n.............\n"},
        {"two pixels straddle the boundary", 1.0, two, "..##########.\n..##########.\n"},
    };
    for (const Case& c : cases) {
        ImagePaintSurface s(13, 2);
        // Without antialiasing a pixel is either painted or not, so the rows can be compared as
        // exact strings.
        s.set_antialias(false);
        PaintPath p;
        p.move_to(2, c.y);
        p.line_to(12, c.y);
        s.stroke_path(p, kBlue, c.style);
        EXPECT_EQ(coverage(s, 0, 0, 13, 2), c.row) << c.name;
    }
    // A bad dash list or width draws nothing and leaves the painter working.
    ImagePaintSurface s(13, 2);
    PaintPath p;
    p.move_to(0, 0.5);
    p.line_to(12, 0.5);
    StrokeStyle negative;
    negative.dashes = {2, -1};
    StrokeStyle zero_width;
    zero_width.width = 0;
    // Both refused strokes share the surface with the solid one further down, so the blank check
    // has to come before that one paints.
    s.stroke_path(p, kBlue, negative);
    s.stroke_path(p, kBlue, zero_width);
    EXPECT_EQ(painted(s), 0);
    StrokeStyle all_zero;
    all_zero.dashes = {0, 0};  // no visible gap pattern: drawn solid
    s.stroke_path(p, kBlue, all_zero);
    EXPECT_EQ(s.pixel(5, 0), kBlue);
}

TEST(PaintSurfaceTest, ArcsAndCurvesStayBoundedAndClosed) {
    ImagePaintSurface s(20, 20);
    PaintPath circle;
    circle.arc(10, 10, 6, 0, 1e9);  // a sweep of many turns is one turn
    s.fill_path(circle, kRed);
    // The centre is filled, while (1, 1) is about 12 away from it, twice the radius.
    EXPECT_EQ(s.pixel(10, 10), kRed);
    EXPECT_EQ(s.pixel(1, 1), 0u);
    PaintPath curve;
    curve.move_to(0, 19);
    curve.curve_to(5, 0, 15, 0, 19, 19);
    curve.close();
    ImagePaintSurface c(20, 20);
    c.fill_path(curve, kBlue);
    // At its middle the curve reaches about (9.9, 4.75), since (19 + 0 + 0 + 19) / 8 = 4.75. Pixel
    // (10, 14) is therefore between the curve and its closing line, and (1, 2) is above the whole
    // shape.
    EXPECT_EQ(c.pixel(10, 14), kBlue);
    EXPECT_EQ(c.pixel(1, 2), 0u);
}

TEST(PaintSurfaceTest, GradientRunsFromFirstToLastStop) {
    ImagePaintSurface s(100, 4);
    PaintPath p;
    p.rectangle(0, 0, 100, 4);
    s.fill_path(p, LinearGradient{0, 0, 100, 0, {{0.0, 0xFF000000u}, {1.0, 0xFFFFFFFFu}}});
    const Argb left = s.pixel(0, 1), mid = s.pixel(50, 1), right = s.pixel(99, 1);
    // Colour is taken at pixel centres, so the ends are near black and white but not equal to
    // them: x 0 gives 0.5 % of 255, about 1, and x 50 gives 50.5 %, about 129.
    EXPECT_LT(left & 0xFF, 8u);
    EXPECT_GT(right & 0xFF, 247u);
    EXPECT_NEAR(static_cast<int>(mid & 0xFF), 128, 4);
}

TEST(PaintSurfaceTest, CheckeredFillsPaintEveryOtherPixelByThePhase) {
    struct Case {
        int phase;
        double shift;  // a translation before the fill: the board follows the user grid
        const char* pixels;
    };
    // A pixel is painted when user x + y + phase is even, so phase 3 acts as phase 1. With a shift
    // of 1, device x 0 is user x -1, which swaps the board just as phase 1 does.
    const Case cases[] = {
        {0, 0, "#.#.#\n.#.#.\n#.#.#\n"},
        {1, 0, ".#.#.\n#.#.#\n.#.#.\n"},
        {3, 0, ".#.#.\n#.#.#\n.#.#.\n"},
        {0, 1, ".#.#.\n#.#.#\n.#.#.\n"},
    };
    for (const Case& k : cases) {
        ImagePaintSurface s(5, 3);
        s.translate(k.shift, 0);
        PaintPath p;
        // Starting at -shift cancels the translation, so the path covers the same device pixels in
        // every case and only the board moves.
        p.rectangle(-k.shift, 0, 5, 3);
        s.fill_path_checkered(p, kRed, k.phase);
        EXPECT_EQ(coverage(s, 0, 0, 5, 3), k.pixels) << k.phase << " " << k.shift;
    }
    // The colour stays what it was, translucent too; outside the path nothing is painted.
    ImagePaintSurface s(8, 8);
    PaintPath p;
    p.rectangle(2, 2, 4, 4);
    s.fill_path_checkered(p, 0x6E285AE6u, 0);
    EXPECT_EQ(s.pixel(2, 2) >> 24, 0x6Eu);
    // Cairo stores colour multiplied by alpha in 8 bits, which loses precision: 0x28 is 40, kept
    // as 40 * 110 / 255 = 17, and comes back as about 39. Hence the tolerance of 2.
    EXPECT_NEAR(static_cast<int>((s.pixel(2, 2) >> 16) & 0xFF), 0x28, 2);
    EXPECT_NEAR(static_cast<int>(s.pixel(2, 2) & 0xFF), 0xE6, 2);
    EXPECT_EQ(s.pixel(3, 2), 0u);
    // Half of the 4 x 4 square.
    EXPECT_EQ(painted(s), 8);
}

TEST(PaintSurfaceTest, SaveRestoreTranslateAndClip) {
    ImagePaintSurface s(10, 10);
    s.restore();  // nothing saved: ignored
    s.save();
    s.translate(2, 3);
    // The clip is in translated coordinates: after the offset (2, 3) it leaves device x 2..3 and y
    // 3..4, although the fill asks for 10 x 10.
    s.clip_rect(0, 0, 2, 2);
    s.fill_rect(0, 0, 10, 10, kRed);
    s.restore();
    EXPECT_EQ(coverage(s, 0, 0, 6, 6), "......\n......\n......\n..##..\n..##..\n......\n");
    s.fill_rect(0, 0, 1, 1, kBlue);  // clip and offset gone
    EXPECT_EQ(s.pixel(0, 0), kBlue);
    s.save();
    s.clip_rect(0, 0, std::numeric_limits<double>::infinity(), 3);  // unusable: clips everything
    s.fill_rect(0, 0, 10, 10, kBlue);
    s.restore();
    EXPECT_EQ(s.pixel(5, 5), 0u);
    s.save();
    s.save();
    // The balanced pairs above and the ignored restore leave the depth at zero, so only the last
    // two saves count.
    EXPECT_EQ(s.save_depth(), 2);
}

TEST(PaintSurfaceTest, TextIsMeasuredAndDrawnWithTheSameLayout) {
    TextMeasurer measurer;
    const FontDesc font = sans(14);
    ImagePaintSurface s(200, 40);
    const TextExtent e = s.measure_text("Length", font);
    ASSERT_TRUE(e.ok);
    EXPECT_GT(e.width, 20);
    EXPECT_GT(e.height, 10);
    EXPECT_GT(e.ascent, 0);
    EXPECT_LT(e.ascent, e.height);
    // The measurer works without a surface, so equal extents mean that a layout computed from it
    // fits what the surface draws.
    const TextExtent m = measurer.measure("Length", font);
    EXPECT_EQ(m.width, e.width);
    EXPECT_EQ(m.height, e.height);
    EXPECT_EQ(m.ascent, e.ascent);

    TextFormat centred;
    centred.align = TextAlign::Center;
    centred.vcenter = true;
    const TextExtent d = s.draw_text(Rect{0, 0, 200, 40}, "Length", font, 0xFF000000u, centred);
    // The result is the extent of the text, not of the 200 x 40 box it was centred in.
    EXPECT_EQ(d.width, e.width);
    // Ink only inside the centred box.
    const int x0 = (200 - e.width) / 2, y0 = (40 - e.height) / 2;
    int inside = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) {
            if (!s.pixel(x, y)) continue;
            // One spare column is allowed on each side, none above or below. The integer halving
            // of x0 drops half a pixel when the free width is odd.
            const bool in = x >= x0 - 1 && x <= x0 + e.width && y >= y0 && y < y0 + e.height;
            ++(in ? inside : outside);
        }
    // Without this lower limit a blank surface would pass the check for ink outside.
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

TEST(PaintSurfaceTest, TextFormatsPrefixEllipsisAndWrap) {
    TextMeasurer m;
    const FontDesc font = sans(12);
    TextFormat prefix;
    prefix.prefix = true;
    // With prefix on, a single '&' takes no width and "&&" measures as one '&'.
    EXPECT_EQ(m.measure("&File", font, prefix).width, m.measure("File", font).width);
    EXPECT_EQ(m.measure("A&&B", font, prefix).width, m.measure("A&B", font).width);
    EXPECT_GT(m.measure("&File", font).width, m.measure("File", font).width);  // processing off

    const std::string long_text = "A rather long status line that cannot fit";
    TextFormat ellipsis;
    ellipsis.end_ellipsis = true;
    const TextExtent cut = m.measure(long_text, font, ellipsis, 80);
    EXPECT_LE(cut.width, 80);
    // The lower limit shows that some text is kept, not that everything was dropped to fit.
    EXPECT_GT(cut.width, 20);
    TextFormat wrap;
    wrap.wrap = true;
    const TextExtent one = m.measure(long_text, font);
    const TextExtent lines = m.measure(long_text, font, wrap, 80);
    EXPECT_LE(lines.width, 80);
    EXPECT_GE(lines.height, 3 * one.height);
}

TEST(PaintSurfaceTest, BadTextAndFontsAreRefusedOrRepaired) {
    TextMeasurer m;
    for (double size : {0.0, -12.0, 1e6, -1e6, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(m.measure("x", sans(size)).ok) << size;
        ImagePaintSurface s(20, 20);
        // Drawing reports the same failure as measuring and must not leave partial ink.
        EXPECT_FALSE(s.draw_text_at(0, 0, "x", sans(size), kRed).ok);
        EXPECT_EQ(painted(s), 0);
    }
    // Broken UTF-8 (a lone continuation byte, a cut sequence) is laid out, never read past.
    const std::string broken = std::string("ab\x80") + "c\xE2\x82";
    EXPECT_TRUE(m.measure(broken, sans(12)).ok);
    // The invalid bytes take up width of their own, so they are replaced by something visible and
    // not silently dropped.
    EXPECT_GT(m.measure(broken, sans(12)).width, m.measure("abc", sans(12)).width);
    // A NUL ends the text.
    EXPECT_EQ(m.measure(std::string("ab\0cd", 5), sans(12)).width, m.measure("ab", sans(12)).width);
    const std::string huge(100000, 'W');
    TextFormat ellipsis;
    ellipsis.end_ellipsis = true;
    // Very long text is shortened to the limit, not refused.
    const TextExtent e = m.measure(huge, sans(12), ellipsis, 300);
    EXPECT_TRUE(e.ok);
    EXPECT_LE(e.width, 300);
}

TEST(PaintSurfaceTest, ImageCopiesExactAndScaled) {
    // 2 x 2: red, green / blue, white (blue, green, red, x bytes).
    const std::uint8_t px[] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    ImagePaintSurface s(6, 6);
    // The stride of 8 is two pixels of four bytes. The fourth byte is 0 in the source, yet the
    // pixels read back with alpha 0xFF, so it is not used as alpha.
    s.draw_image(ImageView{px, 2, 2, 8, false}, 1, 1, 2, 2, true);
    EXPECT_EQ(s.pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(s.pixel(2, 1), 0xFF00FF00u);
    EXPECT_EQ(s.pixel(1, 2), 0xFF0000FFu);
    EXPECT_EQ(s.pixel(2, 2), 0xFFFFFFFFu);
    ImagePaintSurface big(4, 4);
    big.draw_image(ImageView{px, 2, 2, 8, false}, 0, 0, 4, 4, false);
    EXPECT_EQ(coverage(big, 0, 0, 4, 4), "####\n####\n####\n####\n");
    // Each source pixel becomes a 2 x 2 block, so (1, 1) still belongs to the red one.
    EXPECT_EQ(big.pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(big.pixel(3, 0), 0xFF00FF00u);
    EXPECT_EQ(big.pixel(0, 3), 0xFF0000FFu);
    ImagePaintSurface flipped(2, 2);
    flipped.draw_image(0, 0, px, 2, 2, true);
    // The second source row comes out on top, so blue is above red.
    EXPECT_EQ(flipped.pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(flipped.pixel(0, 1), 0xFFFF0000u);
    ImagePaintSurface refused(4, 4);
    // Two pixels need 8 bytes a row, and 4 would make the rows overlap.
    refused.draw_image(ImageView{px, 2, 2, 4, false}, 0, 0, 2, 2, false);  // stride too short
    refused.draw_image(ImageView{nullptr, 2, 2, 8, false}, 0, 0, 2, 2, false);
    refused.draw_image(ImageView{px, 2, 2, 8, false}, 0, 0, 0, 2, false);
    EXPECT_EQ(painted(refused), 0);
}

TEST(PaintSurfaceTest, HeadlessWindowPaintsPixelsAndLogsTextRuns) {
    HeadlessBackend b;
    b.create_window(
        {"T", "T", 120, 40, true}, [&b](WindowId win, std::uint32_t msg, WPARAM wp, LPARAM lp) -> LRESULT {
            if (msg == WM_PAINT) {
                if (PaintSurface* s = b.paint_surface(win)) {
                    s->fill_rect({0, 0, 120, 40}, 0xFFFFFF);
                    s->draw_text_at(4, 2, "Zoom", sans(12), 0xFF000000u);
                }
                return 0;
            }
            return b.def_window_proc(win, msg, wp, lp);
        });
    // The window procedure paints while messages are pumped, so the log can only be read after
    // this. One run means the text was drawn exactly once.
    b.pump();
    const auto runs = b.text_runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "Zoom");
    EXPECT_EQ(runs[0].rect.left, 4);
    EXPECT_EQ(runs[0].rect.top, 2);
    EXPECT_GT(runs[0].rect.right, 20);
    EXPECT_TRUE(b.called("draw_text Zoom @4,2,"));
}

}  // namespace
}  // namespace zelkor::gui
