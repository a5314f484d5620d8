// The panel image pool (least recently used first) and the cached panel paint.
#include "app/chrome/panel_cache.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/services/ui_scale.h"

using namespace zelkor;

TEST(PanelPool, EntriesAreTakenOldestFirstAndHitsKeepThem) {
    DibCache pool;
    for (std::size_t i = 0; i < 64; ++i) {
        PanelBitmap* e = pool.reuse_oldest(10, 10);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(pool.index_of(e), i);
        e->key = "k" + std::to_string(i);
    }
    // A hit on entry 0 makes entry 1 the next victim.
    PanelBitmap* hit = pool.find("k0");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(pool.index_of(hit), 0u);
    EXPECT_EQ(pool.index_of(pool.reuse_oldest(10, 10)), 1u);
    EXPECT_EQ(pool.find("k1"), nullptr);  // its key went with the reuse
    EXPECT_EQ(pool.find("k"), nullptr);
    // The 66th take is entry 2; the oldest without hits.
    EXPECT_EQ(pool.index_of(pool.reuse_oldest(10, 10)), 2u);
}

TEST(PanelPool, TheTwelveEntryCacheSkipsUnsizedEntriesAndRecyclesTheLeastRecentlyUsed) {
    DibCache pool(12);
    // Nothing sized yet: not even the empty key of a fresh entry is found.
    EXPECT_EQ(pool.find(""), nullptr);
    for (std::size_t i = 0; i < 12; ++i) {
        PanelBitmap* e = pool.reuse_oldest(4, 4);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(pool.index_of(e), i);
        e->key = "panel" + std::to_string(i);
    }
    // Hits on the first two make the third the next to go; a thirteenth piece takes it.
    ASSERT_NE(pool.find("panel0"), nullptr);
    ASSERT_NE(pool.find("panel1"), nullptr);
    PanelBitmap* thirteenth = pool.reuse_oldest(4, 4);
    ASSERT_NE(thirteenth, nullptr);
    EXPECT_EQ(pool.index_of(thirteenth), 2u);
    EXPECT_EQ(pool.find("panel2"), nullptr);
    EXPECT_NE(pool.find("panel11"), nullptr);
}

TEST(PanelPool, SizingRules) {
    PanelBitmapPool pool(2);
    // No size: null and no stamp changes (entry 0 is still taken first).
    EXPECT_EQ(pool.take_oldest(0, 10), nullptr);
    EXPECT_EQ(pool.take_oldest(10, -1), nullptr);
    PanelBitmap* a = pool.take_oldest(8, 6);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pool.index_of(a), 0u);
    EXPECT_EQ(cairo_image_surface_get_width(a->surface), 8);
    EXPECT_EQ(cairo_image_surface_get_height(a->surface), 6);
    a->key = "a";
    cairo_surface_t* kept = a->surface;
    pool.take_oldest(8, 6);  // entry 1
    // The same size keeps the image but empties the key; another size makes a new image.
    PanelBitmap* again = pool.take_oldest(8, 6);
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->surface, kept);
    EXPECT_TRUE(again->key.empty());
    again->key = "b";
    EXPECT_TRUE(again->ensure_size(8, 7));
    EXPECT_TRUE(again->key.empty());
    EXPECT_EQ(cairo_image_surface_get_height(again->surface), 7);
    // An image that cannot be made leaves the old one and no key to hit.
    again->key = "c";
    EXPECT_FALSE(again->ensure_size(100000, 100000));
    EXPECT_EQ(cairo_image_surface_get_height(again->surface), 7);
    EXPECT_EQ(pool.find("c"), nullptr);
}

namespace {

class CachedRow : public ::testing::Test {
  protected:
    CachedRow() { reset_ui_scale_for_testing(); }
    ~CachedRow() override { reset_ui_scale_for_testing(); }
    // Fills a 4-pixel square inside the client rectangle R red, counting calls.
    PanelPaint red(const gui::Rect& r) {
        return [this, r](gui::PaintSurface& dc) {
            ++paints_;
            dc.fill_rect({r.left + 2, r.top + 2, r.left + 6, r.top + 6}, 0xFF0000);
        };
    }
    std::uint32_t pixel(int x, int y) { return target_->pixel(x, y); }
    void clear_target() { target_ = std::make_unique<gui::ImagePaintSurface>(100, 100); }

    std::unique_ptr<gui::ImagePaintSurface> target_ = std::make_unique<gui::ImagePaintSurface>(100, 100);
    int paints_ = 0;
    const gui::FontDesc font_{"Sans", 12.0, 400};
};

}  // namespace

TEST_F(CachedRow, AHitCopiesTheRowWithoutPaintingIt) {
    const gui::Rect rect{10, 20, 30, 40};
    draw_cached_row(*target_, rect, "hit-test", font_, red(rect));
    // The row lands at its rectangle over a white ground; outside it nothing changed.
    EXPECT_EQ(pixel(13, 23), 0xFFFF0000u);
    EXPECT_EQ(pixel(10, 20), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(29, 39), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(30, 40), 0u);
    clear_target();
    draw_cached_row(*target_, rect, "hit-test", font_, red(rect));
    EXPECT_EQ(paints_, 1);
    EXPECT_EQ(pixel(13, 23), 0xFFFF0000u);
    EXPECT_EQ(pixel(9, 19), 0u);
}

TEST_F(CachedRow, SizeScaleFontAndKeyChangesPaintAgain) {
    const gui::Rect rect{0, 0, 20, 20};
    draw_cached_row(*target_, rect, "change", font_, red(rect));
    const gui::Rect wider{0, 0, 21, 20};
    draw_cached_row(*target_, wider, "change", font_, red(wider));
    EXPECT_EQ(paints_, 2);
    draw_cached_row(*target_, rect, "change", {"Sans", 13.0, 400}, red(rect));
    EXPECT_EQ(paints_, 3);
    draw_cached_row(*target_, rect, "change-2", font_, red(rect));
    EXPECT_EQ(paints_, 4);
    g_ui_scale = 1.5f;
    draw_cached_row(*target_, rect, "change", font_, red(rect));
    EXPECT_EQ(paints_, 5);
    g_ui_scale = 1.0f;
    draw_cached_row(*target_, rect, "change", font_, red(rect));  // still kept
    EXPECT_EQ(paints_, 5);
}

TEST_F(CachedRow, WithoutAnEntryTheRowIsPaintedOnTheTarget) {
    // No image can be made for an empty rectangle: the painter draws straight on the target.
    const gui::Rect empty{40, 40, 40, 60};
    draw_cached_row(*target_, empty, "direct", font_, red(empty));
    EXPECT_EQ(paints_, 1);
    EXPECT_EQ(pixel(43, 43), 0xFFFF0000u);
    draw_cached_row(*target_, empty, "direct", font_, red(empty));
    EXPECT_EQ(paints_, 2);
}
