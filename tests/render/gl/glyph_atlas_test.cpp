// The glyph atlas without GL: cluster splitting, font keys, rasterising and shelf packing
// into a recording texture, text-run layout, the font table limit, oversize clusters and the
// bounded warm-up.
#include <gtest/gtest.h>

#include <vector>

#include "render/gl/glyph_atlas.h"

namespace zelkor {
namespace {

struct Upload {
    int x, y, w, h;
};

struct RecordingTexture : GlyphAtlasTexture {
    std::vector<int> resets;
    std::vector<Upload> uploads;
    void reset(std::int32_t size) override { resets.push_back(size); }
    void upload(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const std::uint8_t*) override {
        uploads.push_back({x, y, w, h});
    }
};

FontSpec dejavu(int height, int weight = 400) {
    FontSpec f;
    f.face = u"DejaVu Sans";
    f.height = height;
    f.weight = weight;
    return f;
}

TEST(SplitClusters, UnitsPairsAndMarks) {
    struct Case {
        std::u16string text;
        std::vector<ClusterSpan> want;
    };
    const Case cases[] = {
        {u"", {}},
        {u"ab", {{0, 1}, {1, 1}}},
        {u"\U0001F600x", {{0, 2}, {2, 1}}},                   // surrogate pair
        {u"e\u0301x", {{0, 2}, {2, 1}}},                      // combining acute
        {u"a\u0301\u0323\uFE0F", {{0, 4}}},                   // marks and a variation selector
        {u"\U0001F468\u200D\U0001F469", {{0, 3}, {3, 2}}},    // the joiner stays with the unit before
        {u"\u0301a", {{0, 1}, {1, 1}}},                       // a leading mark is its own cluster
        {std::u16string(1, char16_t(0xD800)) + u"a", {{0, 1}, {1, 1}}},  // lone high surrogate
        {u"x\u1AB0\u1DC0\u20D0\uFE20", {{0, 5}}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_clusters(c.text), c.want) << c.text.size();
}

TEST(OverlayFontKey, FaceHeightWeightAndFlags) {
    FontSpec f = dejavu(-13, 700);
    EXPECT_EQ(overlay_font_key(f), u"DejaVu Sans|-13|700|");
    f.italic = 1;
    EXPECT_EQ(overlay_font_key(f), u"DejaVu Sans|-13|700|i");
    f.underline = 1;
    EXPECT_EQ(overlay_font_key(f), u"DejaVu Sans|-13|700|iu");
    f.italic = 0;
    f.height = 20;
    EXPECT_EQ(overlay_font_key(f), u"DejaVu Sans|20|700|u");
}

TEST(GlyphAtlas, GlyphsArePackedOnShelvesOnceAndCached) {
    RecordingTexture tex;
    GlyphAtlas atlas(&tex);
    atlas.reset_atlas(1024);
    EXPECT_EQ(tex.resets, std::vector<int>{1024});
    GlyphAtlas::FontEntry* f = atlas.font_entry(dejavu(-24));
    const GlyphInfo* h = atlas.glyph(*f, u"H");
    ASSERT_NE(h, nullptr);
    EXPECT_GT(h->width, 8);
    EXPECT_GE(h->height, 15);  // the cap height of a 24-pixel character height
    EXPECT_LE(h->height, 20);
    EXPECT_GE(h->advance, h->width);
    EXPECT_GT(h->offset_y, 0);  // the ink starts below the cell top
    ASSERT_EQ(tex.uploads.size(), 1u);
    EXPECT_EQ(tex.uploads[0].x, 0);
    EXPECT_EQ(tex.uploads[0].y, 0);
    EXPECT_EQ(tex.uploads[0].w, h->width);
    EXPECT_FLOAT_EQ(h->u_right, h->width / 1024.0f);
    const GlyphInfo h_copy = *h;

    const GlyphInfo* i = atlas.glyph(*f, u"i");
    ASSERT_NE(i, nullptr);
    ASSERT_EQ(tex.uploads.size(), 2u);
    EXPECT_EQ(tex.uploads[1].x, h_copy.width + 1);  // one-pixel gap on the same shelf
    EXPECT_EQ(tex.uploads[1].y, 0);

    EXPECT_EQ(atlas.glyph(*f, u"H"), h);  // cached: no second rasterisation
    EXPECT_EQ(tex.uploads.size(), 2u);
    EXPECT_EQ(atlas.glyphs_made(), 2u);

    // A space and a tab only advance.
    for (const char16_t* blank : {u" ", u"\t"}) {
        const GlyphInfo* s = atlas.glyph(*f, blank);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->width, 0);
    }
    EXPECT_GT(atlas.glyph(*f, u" ")->advance, 0);
    EXPECT_EQ(tex.uploads.size(), 2u);
}

TEST(GlyphAtlas, LogfontHeightsMapToCharacterOrCellHeight) {
    GlyphAtlas atlas(nullptr);
    atlas.reset_atlas(1024);
    // Above 0: the cell height (the measured line) is the height asked for.
    for (int cell : {12, 20, 37}) {
        const GlyphInfo* g = atlas.glyph(*atlas.font_entry(dejavu(cell)), u"H");
        ASSERT_NE(g, nullptr);
        // The ink of "H" is the cap height: about 0.62 of the cell for this face.
        EXPECT_NEAR(g->height, 0.62 * cell, 0.12 * cell + 1) << cell;
    }
    // Below 0 the character height: a larger glyph than the same positive value.
    const GlyphInfo* cell20 = atlas.glyph(*atlas.font_entry(dejavu(20)), u"H");
    const GlyphInfo* char20 = atlas.glyph(*atlas.font_entry(dejavu(-20)), u"H");
    ASSERT_TRUE(cell20 && char20);
    EXPECT_GT(char20->height, cell20->height);
    // 0 is the default size, not an empty font.
    const GlyphInfo* d = atlas.glyph(*atlas.font_entry(dejavu(0)), u"H");
    ASSERT_NE(d, nullptr);
    EXPECT_GT(d->height, 5);
}

TEST(GlyphAtlas, TextRunsBecomeQuadsAtThePen) {
    GlyphAtlas atlas(nullptr);
    atlas.reset_atlas(1024);
    OverlayCanvas canvas;
    canvas.begin_frame(Mat4{}, 400, 200);
    const int font = canvas.font_index(dejavu(-16));
    const PackedColour colour = packed_colour(10, 20, 30, 200);
    auto layout = [&](const std::u16string& text, float x, float max_x) {
        canvas.begin_frame(Mat4{}, 400, 200);
        canvas.font_index(dejavu(-16));
        canvas.draw_text(font, x, 50.4f, text, colour, max_x);
        std::vector<OverlayVertex> out;
        EXPECT_TRUE(atlas.layout_text_run(canvas, canvas.batches.at(0), out));
        return out;
    };
    // A space advances without a quad; a combining accent stays with its letter in one quad.
    EXPECT_EQ(layout(u"a b", 10, 400).size(), 12u);
    const std::vector<OverlayVertex> accent = layout(u"e\u0301", 10, 400);
    ASSERT_EQ(accent.size(), 6u);
    for (const OverlayVertex& v : accent) {
        EXPECT_EQ(v.a_pm[1], 3.0f);
        EXPECT_EQ(v.a_color[0], 10);
        EXPECT_EQ(v.a_color[3], 200);
        EXPECT_EQ(v.a_pos[3], 1.0f);
    }
    // The pen is rounded to whole pixels: the quad's left edge is pen + offset.
    GlyphAtlas::FontEntry* f = atlas.font_entry(dejavu(-16));
    const GlyphInfo* a = atlas.glyph(*f, u"a");
    const std::vector<OverlayVertex> one = layout(u"a", 10.6f, 400);
    ASSERT_EQ(one.size(), 6u);
    const float left_px = (one[0].a_pos[0] + 1.0f) * 0.5f * 400.0f;
    const float top_px = (1.0f - one[0].a_pos[1]) * 0.5f * 200.0f;
    EXPECT_NEAR(left_px, 11 + a->offset_x, 1e-3);
    EXPECT_NEAR(top_px, 50 + a->offset_y, 1e-3);
    EXPECT_EQ(one[1].a_uv[0], a->u_right);
    EXPECT_EQ(one[5].a_uv[1], a->v_bottom);
    // A run whose first cluster passes max_x draws nothing; a later one cuts the rest.
    EXPECT_TRUE(layout(u"abc", 10, 10.0f + a->advance - 1.0f).empty());
    EXPECT_EQ(layout(u"aaa", 10, 10.0f + 2.0f * a->advance).size(), 12u);
}

TEST(GlyphAtlas, AFullAtlasFailsTheLayoutUntilItIsReset) {
    RecordingTexture tex;
    GlyphAtlas atlas(&tex);
    atlas.reset_atlas(64);
    GlyphAtlas::FontEntry* big = atlas.font_entry(dejavu(-120));
    EXPECT_EQ(atlas.glyph(*big, u"W"), nullptr);  // wider than the atlas
    EXPECT_TRUE(atlas.atlas_full());
    EXPECT_TRUE(tex.uploads.empty());
    OverlayCanvas canvas;
    canvas.begin_frame(Mat4{}, 400, 200);
    canvas.draw_text(canvas.font_index(dejavu(-12)), 0, 0, u"x", packed_colour(0, 0, 0), 400);
    std::vector<OverlayVertex> out;
    EXPECT_FALSE(atlas.layout_text_run(canvas, canvas.batches[0], out));
    atlas.reset_atlas(2048);
    EXPECT_FALSE(atlas.atlas_full());
    EXPECT_NE(atlas.glyph(*big, u"W"), nullptr);
    EXPECT_TRUE(atlas.layout_text_run(canvas, canvas.batches[0], out));
    EXPECT_EQ(out.size(), 6u);
}

TEST(GlyphAtlas, AClusterLargerThanTheLargestAtlasIsSkippedWithoutAllocating) {
    GlyphAtlas atlas(nullptr);
    atlas.reset_atlas(1024);
    // A character height beyond the largest atlas, and a smaller one whose work area is.
    const GlyphInfo* near = atlas.glyph(*atlas.font_entry(dejavu(-1500)), u"M");
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->width, 0);
    EXPECT_GT(near->advance, 1000);
    GlyphAtlas::FontEntry* huge = atlas.font_entry(dejavu(-100000));
    const GlyphInfo* g = atlas.glyph(*huge, u"M");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->width, 0);
    EXPECT_GT(g->advance, 50000);  // still the advance of the size asked for
    EXPECT_LT(g->advance, 150000);
    EXPECT_LE(atlas.surface_width(), 64);
    EXPECT_LE(atlas.surface_height(), 64);
    EXPECT_EQ(atlas.glyphs_made(), 0u);
    EXPECT_FALSE(atlas.atlas_full());
}

TEST(GlyphAtlas, TheFortyNinthFontClearsTheTableAndMarksTheAtlasFull) {
    GlyphAtlas atlas(nullptr);
    atlas.reset_atlas(1024);
    for (int i = 0; i < GlyphAtlas::kMaxFonts; ++i) atlas.font_entry(dejavu(-10 - i));
    EXPECT_EQ(atlas.font_count(), 48u);
    EXPECT_FALSE(atlas.atlas_full());
    atlas.font_entry(dejavu(-10));  // known: nothing changes
    EXPECT_EQ(atlas.font_count(), 48u);
    atlas.font_entry(dejavu(-200));
    EXPECT_EQ(atlas.font_count(), 1u);
    EXPECT_TRUE(atlas.atlas_full());
    // Warming with the atlas marked full is done at once.
    EXPECT_TRUE(atlas.warm_glyphs(dejavu(-12), u"abc", 1));
    EXPECT_EQ(atlas.glyphs_made(), 0u);
}

TEST(GlyphAtlas, WarmingIsBoundedPerCall) {
    GlyphAtlas atlas(nullptr);
    atlas.reset_atlas(1024);
    EXPECT_FALSE(atlas.warm_glyphs(dejavu(-12), u"abcdef", 4));
    EXPECT_EQ(atlas.glyphs_made(), 4u);
    EXPECT_TRUE(atlas.warm_glyphs(dejavu(-12), u"abcdef", 4));
    EXPECT_EQ(atlas.glyphs_made(), 6u);
    EXPECT_TRUE(atlas.warm_glyphs(dejavu(-12), u"abcabc", 0));  // nothing new
    // After a reset the glyphs are rasterised again (the fonts stay).
    atlas.reset_atlas(1024);
    EXPECT_EQ(atlas.font_count(), 1u);
    EXPECT_FALSE(atlas.warm_glyphs(dejavu(-12), u"ab", 1));
    EXPECT_EQ(atlas.glyphs_made(), 7u);
}

}  // namespace
}  // namespace zelkor
