// HUD labels: placement of hint labels and boxed texts on the canvas, their looks on the
// device-context route, and shortening texts with an ellipsis.
#include "app/hud/hud_labels.h"
#include "app/hud/hud_test_fonts.h"

#include <gtest/gtest.h>

#include <string>

#include "app/services/ui_scale.h"
#include "core/foundation/decimal.h"
#include "core/foundation/utf16_text.h"
#include "app/services/gui_services.h"

namespace zelkor {
namespace {

// The tests drive the drawing functions with a fixed font and measurer on a 400 x 300 canvas, then
// read back what was queued: fill vertices give a box's edges, the text batch gives the position,
// colour and characters. Two global settings, the UI scale and the decimal mark, affect the
// results, so the fixture puts both back after each test. One test paints real pixels instead, and
// the ellipsis cases need no canvas at all.
GdiFont font12() { return testing::dejavu(); }
const gui::TextMeasurer& label_measurer() { return testing::test_measurer(); }

// Starts inside out, so the first fill vertex sets all four sides. With no fill vertex x0 stays
// above x1, which a caller can test for.
struct Bounds {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};
Bounds fill_bounds(const OverlayCanvas& c) {
    Bounds b;
    for (const OverlayVertex& v : c.vertices)
        if (static_cast<int>(v.a_pm[1]) == kModeFill) {
            b.x0 = std::min(b.x0, v.a_uv[0]);
            b.y0 = std::min(b.y0, v.a_uv[1]);
            b.x1 = std::max(b.x1, v.a_uv[0]);
            b.y1 = std::max(b.y1, v.a_uv[1]);
        }
    return b;
}

// Gives the first text batch, or null when no text was queued. The pointer leads into the canvas's
// own list, so read it before drawing on that canvas again.
const OverlayBatch* text_batch(const OverlayCanvas& c) {
    for (const OverlayBatch& b : c.batches)
        if (b.kind == kBatchText) return &b;
    return nullptr;
}

// The batches share one UTF-16 string; offset and length count its units.
std::u16string batch_text(const OverlayCanvas& c, const OverlayBatch& b) {
    return c.text.substr(b.text_offset, b.text_length);
}

class HudLabels : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_scale_ = g_ui_scale;
        g_ui_scale = 1.0f;
        canvas_.begin_frame(Mat4{}, 400, 300);
        painter_ = std::make_unique<GdiOverlay>(canvas_, label_measurer(), font12());
    }
    void TearDown() override {
        g_ui_scale = saved_scale_;
        // Reset without saving the earlier value, so a test that switches to the comma can't
        // change the texts of the next one.
        set_decimal_mark(kDecimalPoint);
    }
    OverlayCanvas canvas_;
    // Declared after the canvas it draws on, so it is destroyed first.
    std::unique_ptr<GdiOverlay> painter_;
    float saved_scale_ = 1.0f;
};

TEST_F(HudLabels, HintLabelsSitBelowRightAndFlipAtTheEdges) {
    struct Case {
        const char* name;
        float x, y;
        bool left, above;
    };
    const Case cases[] = {
        {"open space", 100, 100, false, false},
        {"5 px from the right edge", 395, 100, true, false},
        {"near the bottom", 100, 295, false, true},
        {"bottom right corner", 395, 295, true, true},
    };
    for (const Case& c : cases) {
        // A new frame per case keeps the fills of earlier cases out of the bounds.
        canvas_.begin_frame(Mat4{}, 400, 300);
        GdiOverlay painter(canvas_, label_measurer(), font12());
        GdiplusSurface surface(painter);
        draw_hint_label(surface, painter, c.x, c.y, u"Endpoint", 400, 300);
        const Bounds b = fill_bounds(canvas_);
        ASSERT_LT(b.x0, b.x1) << c.name;
        // The anchor at x 395 expects the right side near 395 - 10 + 1 = 386; the one at x 100
        // expects the left side near 111. The tolerance of 1.01 allows a pixel either way.
        if (c.left) {
            EXPECT_NEAR(b.x1, c.x - 10 + 1, 1.01) << c.name;  // its right side 10 px left of the anchor
        } else {
            EXPECT_NEAR(b.x0, c.x + 10 + 1, 1.01) << c.name;
        }
        if (c.above)
            EXPECT_NEAR(b.y1, c.y - 12 + 1, 1.01) << c.name;
        else
            EXPECT_NEAR(b.y0, c.y + 12 + 1, 1.01) << c.name;
        const OverlayBatch* t = text_batch(canvas_);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->colour, 0xFF141414u);
        EXPECT_GT(t->x, b.x0) << c.name;
        EXPECT_LT(t->x, b.x1) << c.name;
    }
}

TEST_F(HudLabels, HintLabelsShowTheUsersDecimalMarkAndSkipEmptyTexts) {
    GdiplusSurface surface(*painter_);
    draw_hint_label(surface, *painter_, 10, 10, u"", 400, 300);
    // Checked before the second draw, so the batch read below can only come from the text with the
    // comma.
    EXPECT_TRUE(canvas_.vertices.empty());
    EXPECT_TRUE(canvas_.batches.empty());
    set_decimal_mark(kDecimalComma);
    draw_hint_label(surface, *painter_, 10, 10, u"1.25 m", 400, 300);
    const OverlayBatch* t = text_batch(canvas_);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(batch_text(canvas_, *t), u"1,25 m");
}

TEST_F(HudLabels, BoxedTextsStayInsideTheViewport) {
    TextSize e;
    // The second argument is the text's length in units, 6 here. Measured at scale 1, which is
    // also the scale of the two cases that use the result.
    ASSERT_TRUE(painter_->text_extent(u"2.50 m", 6, e));
    struct Case {
        const char* name;
        float scale;
        int x, y;
        std::u16string text;
        int want_x, want_y;
    };
    const std::u16string wide(400, u'W');
    // The margins are 6 px at the sides and 3 px at top and bottom, times the UI scale: at scale
    // 2, x -50 becomes 12 and y -9 becomes 6. A text too wide for both side margins keeps the left
    // one.
    const Case cases[] = {
        {"inside", 1.0f, 50, 40, u"2.50 m", 50, 40},
        {"left of the viewport", 1.0f, -50, 40, u"2.50 m", 6, 40},
        {"at scale 2", 2.0f, -50, -9, u"2.50 m", 12, 6},
        {"past the right edge", 1.0f, 390, 40, u"2.50 m", 400 - 6 - e.cx, 40},
        {"wider than the viewport", 1.0f, 100, 40, wide, 6, 40},
        {"below the bottom", 1.0f, 50, 500, u"2.50 m", 50, 300 - 3 - e.cy},
    };
    for (const Case& c : cases) {
        g_ui_scale = c.scale;
        canvas_.begin_frame(Mat4{}, 400, 300);
        GdiOverlay painter(canvas_, label_measurer(), font12());
        draw_boxed_text(painter, c.x, c.y, c.text, rgb_ref(0, 0, 255), 400, 300);
        const OverlayBatch* t = text_batch(canvas_);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->x, static_cast<float>(c.want_x)) << c.name;
        EXPECT_EQ(t->y, static_cast<float>(c.want_y)) << c.name;
        EXPECT_EQ(t->colour, 0xFFFF0000u) << c.name;  // blue, canvas byte order
        // The call leaves its background mode and text colour set on the painter.
        EXPECT_EQ(painter.bk_mode, gdi::TRANSPARENT);
        EXPECT_EQ(painter.text_color, rgb_ref(0, 0, 255));
    }
    // White box and a frame of four strips: five fills of six vertices each.
    g_ui_scale = 1.0f;
    canvas_.begin_frame(Mat4{}, 400, 300);
    draw_boxed_text(*painter_, 50, 40, u"x", 0, 400, 300);
    std::size_t fills = 0;
    for (const OverlayVertex& v : canvas_.vertices) fills += static_cast<int>(v.a_pm[1]) == kModeFill;
    EXPECT_EQ(fills, 30u);
    // Clears the 30 vertices above, so an empty text is seen to draw neither box nor frame.
    canvas_.begin_frame(Mat4{}, 400, 300);
    draw_boxed_text(*painter_, 50, 40, u"", 0, 400, 300);
    EXPECT_TRUE(canvas_.vertices.empty());
}

TEST_F(HudLabels, BoxedTextOnTheDeviceContextRoute) {
    gui::ImagePaintSurface s(200, 60);
    {
        GdiOverlay painter(s, label_measurer(), font12());
        draw_boxed_text(painter, 20, 20, u"Door", rgb_ref(0, 0, 0), 200, 60);
    }
    TextSize e;
    // Only measures, with the same font as the painter above, to find where the drawn text ends.
    GdiOverlay probe(s, label_measurer(), font12());
    probe.text_extent(u"Door", 4, e);
    // The frame's top-left pixel, the white inside, and nothing outside the box.
    EXPECT_EQ(s.pixel(16, 19), 0xFFC4C7CEu);
    EXPECT_EQ(s.pixel(17, 20), 0xFFFFFFFFu);
    // The box starts 4 px left of the text, at x 16, and must end before 4 px past its measured
    // width.
    EXPECT_EQ(s.pixel(20 + e.cx + 4, 20), 0u);
    EXPECT_EQ(s.pixel(15, 19), 0u);
}

TEST_F(HudLabels, StyledLinesTakeTheColourWidthAndDash) {
    GdiplusSurface surface(*painter_);
    // One solid run of six vertices is expected; width 2 gives a half width of 1, a dash of 3 * 2
    // = 6 and then a single width, 2.
    draw_styled_line(surface, rgb_ref(255, 0, 0), 0, 0, 50, 0, 2.0f, 1);
    ASSERT_EQ(canvas_.vertices.size(), 6u);
    const OverlayVertex& v = canvas_.vertices[0];
    EXPECT_EQ(v.a_p[0], 1.0f);  // half width
    EXPECT_EQ(v.a_p[2], 6.0f);  // dash 3 widths
    EXPECT_EQ(v.a_p[3], 2.0f);
    // Pure red tells the byte order: red comes first, blue third, alpha last.
    EXPECT_EQ(v.a_color[0], 255);
    EXPECT_EQ(v.a_color[2], 0);
    EXPECT_EQ(v.a_color[3], 255);
}

TEST(TruncateWithEllipsis, KeepsNMinusOneUnitsAndNeverSplitsAPair) {
    struct Case {
        std::u16string text;
        int n;
        std::u16string want;
    };
    const std::u16string thirty = u"abcdefghijklmnopqrstuvwxyz0123";
    // The limit counts UTF-16 units and includes the ellipsis: 30 units at 28 become 27 plus one,
    // while 28 units fit as they are. Limits of 1 and 0 leave the text alone. The emoji takes
    // units 3 and 4, so limit 5 would keep 4 units and cut it in half; the cut moves back to 3.
    // Limit 6 keeps 5 units, the whole pair.
    const Case cases[] = {
        {thirty, 28, thirty.substr(0, 27) + u"\u2026"},
        {thirty.substr(0, 28), 28, thirty.substr(0, 28)},
        {thirty, 1, thirty},
        {thirty, 0, thirty},
        {u"abc", 2, u"a\u2026"},
        // An emoji (a surrogate pair) straddling the cut goes whole.
        {u"abc\U0001F600def", 5, u"abc\u2026"},
        {u"abc\U0001F600def", 6, u"abc\U0001F600\u2026"},
    };
    for (const Case& c : cases) {
        // The function shortens its argument in place, so each case works on a copy.
        std::u16string t = c.text;
        truncate_with_ellipsis(t, c.n);
        EXPECT_EQ(t, c.want) << utf16_to_utf8(c.text) << " " << c.n;
    }
}

}  // namespace
}  // namespace zelkor
