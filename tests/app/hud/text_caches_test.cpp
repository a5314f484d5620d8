// The extent, font and ascent caches of HUD text, and the overlay font and polygon helpers.
#include "app/hud/text_caches.h"
#include "app/hud/hud_test_fonts.h"

#include <gtest/gtest.h>

#include <string>

namespace zelkor {
namespace {

// Measures texts and ascents with one shared measurer and reads text_cache_stats after the calls
// to tell a cache hit from a new measurement or an emptied cache. The caches and their counters
// outlive the calls, so the fixture resets them before and after each test and the expected counts
// start from zero. The last tests cover the helpers that put fonts and polygon fills on an
// OverlayCanvas, and the text hash.
const gui::TextMeasurer& caches_measurer() { return testing::test_measurer(); }

// Sets only face and height; the other fields keep their GdiFont defaults. As in GDI, a negative
// height is the character height and a positive one the cell height.
GdiFont font(std::int32_t height, const char* face = "DejaVu Sans") {
    GdiFont f;
    f.face = face;
    f.height = height;
    return f;
}

class TextCaches : public ::testing::Test {
  protected:
    void SetUp() override { reset_text_caches_for_testing(); }
    void TearDown() override { reset_text_caches_for_testing(); }
};

TEST_F(TextCaches, ATextIsMeasuredOncePerFont) {
    TextSize a, b, c;
    measure_text_extent(font(-12), u"Length", caches_measurer(), a);
    measure_text_extent(font(-12), u"Length", caches_measurer(), b);
    // Still one after two calls, so the second result came from the cache.
    EXPECT_EQ(text_cache_stats().measurements, 1u);
    EXPECT_EQ(a, b);
    EXPECT_GT(a.cx, 0);
    EXPECT_GT(a.cy, 0);
    measure_text_extent(font(-24), u"Length", caches_measurer(), c);
    EXPECT_EQ(text_cache_stats().measurements, 2u);
    EXPECT_GT(c.cx, a.cx);
    EXPECT_EQ(text_cache_stats().fonts, 2u);
    // A positive height is the cell height: its line is that tall.
    TextSize cell;
    measure_text_extent(font(30), u"Hg", caches_measurer(), cell);
    EXPECT_NEAR(cell.cy, 30, 1);
}

TEST_F(TextCaches, TheExtentCacheIsEmptiedWholesaleWhenFull) {
    TextSize s;
    // Each i gives a different character, from 0x4E00 to 0x5DFF and so below the surrogate range,
    // which makes 4096 distinct keys.
    for (int i = 0; i < 4096; ++i) measure_text_extent(font(-10), u"t" + std::u16string(1, char16_t(0x4E00 + i)), caches_measurer(), s);
    EXPECT_EQ(text_cache_stats().extents, 4096u);
    measure_text_extent(font(-10), u"one more", caches_measurer(), s);
    // One rather than zero: the full cache is emptied first and the new text is then stored.
    EXPECT_EQ(text_cache_stats().extents, 1u);
    // Very long texts are measured each time and never stored.
    const std::u16string huge(100000, u'x');
    measure_text_extent(font(-10), huge, caches_measurer(), s);
    EXPECT_GT(s.cx, 100000);
    // The one entry is still "one more": the long text neither joined the cache nor emptied it.
    EXPECT_EQ(text_cache_stats().extents, 1u);
}

TEST_F(TextCaches, The33rdFontEmptiesBothCaches) {
    TextSize s;
    for (int h = 1; h <= 32; ++h) measure_text_extent(font(-h), u"x", caches_measurer(), s);
    EXPECT_EQ(text_cache_stats().fonts, 32u);
    EXPECT_EQ(text_cache_stats().extents, 32u);
    measure_text_extent(font(-40), u"x", caches_measurer(), s);
    EXPECT_EQ(text_cache_stats().fonts, 1u);
    // The extents go with the fonts although 32 entries are far below their own limit of 4096.
    EXPECT_EQ(text_cache_stats().extents, 1u);
}

TEST_F(TextCaches, RefusedFontsLeaveTheOutputAndCachesAlone) {
    for (std::int32_t h : {0, 1000000, -1000000, kMaxFontHeight + 1}) {
        // An arbitrary starting size, so that an output written or zeroed by a refused call would
        // be noticed.
        TextSize s{7, 9};
        measure_text_extent(font(h), u"x", caches_measurer(), s);
        EXPECT_EQ(s, (TextSize{7, 9})) << h;
        EXPECT_EQ(cached_text_ascent(font(h), caches_measurer()), -1) << h;
    }
    EXPECT_EQ(text_cache_stats().fonts, 0u);
    // The refusal comes before any measuring, for extents and ascents alike.
    EXPECT_EQ(text_cache_stats().measurements, 0u);
}

TEST_F(TextCaches, AscentsAreCachedUpTo256Fonts) {
    const std::int32_t a = cached_text_ascent(font(-20), caches_measurer());
    EXPECT_GT(a, 10);
    EXPECT_LT(a, 20);
    EXPECT_EQ(cached_text_ascent(font(-20), caches_measurer()), a);
    // Ascents share the measurement counter with extents; the repeated call adds nothing to it.
    EXPECT_EQ(text_cache_stats().measurements, 1u);
    // These 255 Mono fonts and the Sans one above make 256. Mono at -20 does not hit the Sans
    // entry, so the face is part of the key. The limit of 32 fonts does not empty the ascents.
    for (int h = 1; h < 256; ++h) cached_text_ascent(font(-h, "DejaVu Sans Mono"), caches_measurer());
    EXPECT_EQ(text_cache_stats().ascents, 256u);
    cached_text_ascent(font(-300), caches_measurer());
    EXPECT_EQ(text_cache_stats().ascents, 1u);
}

TEST_F(TextCaches, OverlayFontsAndPolygonFills) {
    OverlayCanvas canvas;
    canvas.begin_frame(Mat4{}, 100, 100);
    TextSize s{5, 5};
    EXPECT_EQ(resolve_overlay_font(canvas, nullptr, s, u"x", caches_measurer()), -1);
    // Unlike measure_text_extent, a failure here zeroes the size instead of leaving it alone.
    EXPECT_EQ(s, TextSize{});
    GdiplusFont bad{font(-2000000), 0};
    s = {5, 5};
    EXPECT_EQ(resolve_overlay_font(canvas, &bad, s, u"x", caches_measurer()), -1);
    EXPECT_NE(bad.status, 0);
    EXPECT_EQ(s, TextSize{});
    GdiplusFont good{font(-14), 0};
    // The result is an index into canvas.fonts; zero shows that the two failed calls added no
    // font.
    EXPECT_EQ(resolve_overlay_font(canvas, &good, s, u"Area", caches_measurer()), 0);
    EXPECT_GT(s.cx, 0);
    EXPECT_EQ(canvas.fonts[0].height, -14);
    EXPECT_EQ(canvas.fonts[0].weight, 400);

    const std::vector<Vec2> two{{0, 0}, {1, 1}};
    const std::vector<Vec2> tri{{0, 0}, {10, 0}, {0, 10}};
    const GdiplusBrush solid{GdiplusBrushType::Solid, 0xFFFF0000u, 0};
    const GdiplusBrush hatch{GdiplusBrushType::Hatch, 0xFF00FF00u, 0};
    fill_polygon_via_overlay(canvas, &solid, two);
    fill_polygon_via_overlay(canvas, nullptr, tri);
    // Two points enclose no area and a null brush has no colour, so both calls queue nothing.
    EXPECT_TRUE(canvas.vertices.empty());
    fill_polygon_via_overlay(canvas, &solid, tri);
    fill_polygon_via_overlay(canvas, &hatch, tri);
    // Three vertices per triangle: 0 to 2 are the solid fill, 3 to 5 the hatched one, which is why
    // vertex 3 is inspected below.
    ASSERT_EQ(canvas.vertices.size(), 6u);
    EXPECT_EQ(static_cast<int>(canvas.vertices[0].a_pm[1]), kModeFill);
    EXPECT_EQ(static_cast<int>(canvas.vertices[3].a_pm[1]), kModeStipple);
    EXPECT_EQ(canvas.vertices[0].a_color[0], 255);  // red in the low byte
}

TEST(TextCacheHash, IsFnv1aOverUtf16UnitsLowByteFirst) {
    EXPECT_EQ(fnv1a_utf16(u""), 0xcbf29ce484222325ull);
    // Two units make four bytes, 0x61 0x00 0x62 0x00; hashing only the two non-zero bytes, or the
    // high byte first, would give another value.
    EXPECT_EQ(fnv1a_utf16(u"ab"), 0xab40d7820d408076ull);
}

}  // namespace
}  // namespace zelkor
