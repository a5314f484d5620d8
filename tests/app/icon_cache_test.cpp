// The icon bitmap cache: one bitmap per key, made again after the UI scale changes,
// oversampled drawing, empty targets and cairo errors.
#include "app/chrome/icon_cache.h"

#include <gtest/gtest.h>

#include "app/chrome/icon_export.h"
#include "app/services/ui_scale.h"
#include "shell_fixture.h"

using namespace zelkor;

namespace {

class IconCache : public zelkor::testing::ShellTest {
  protected:
    IconCache() {
        clear_icon_bitmap_cache();
        made_before_ = icon_bitmap_cache().made();
        target_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
        cr_ = cairo_create(target_);
    }
    ~IconCache() override {
        cairo_destroy(cr_);
        cairo_surface_destroy(target_);
        clear_icon_bitmap_cache();
    }
    // A painter that fills the left WIDTH fraction of its square opaque red and counts its calls.
    IconPaint left_part(double width) {
        return [this, width](cairo_t* cr, double x, double y, double size) {
            ++paints_;
            cairo_set_source_rgba(cr, 1, 0, 0, 1);
            cairo_rectangle(cr, x, y, size * width, size);
            cairo_fill(cr);
        };
    }
    // Alpha and red of a pixel of the target.
    std::pair<int, int> pixel(int x, int y) {
        cairo_surface_flush(target_);
        const unsigned char* p =
            cairo_image_surface_get_data(target_) + y * cairo_image_surface_get_stride(target_) + x * 4;
        const std::uint32_t argb = *reinterpret_cast<const std::uint32_t*>(p);
        return {static_cast<int>(argb >> 24), static_cast<int>((argb >> 16) & 0xFF)};
    }

    cairo_surface_t* target_ = nullptr;
    cairo_t* cr_ = nullptr;
    // Bitmaps made by this test so far (the count is the program's).
    std::uint64_t made() const { return icon_bitmap_cache().made() - made_before_; }

    std::uint64_t made_before_ = 0;
    int paints_ = 0;
    cairo_status_t status_ = CAIRO_STATUS_SUCCESS;
};

}  // namespace

TEST(IconKeys, HashFollowsTheBucketFormulaAndKeysDifferByKind) {
    struct Case {
        IconKey key;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {IconKey{{0, 0, 0, 0, 0}}, 0},
        {IconKey{{1, 0, 0, 0, 0}}, 17161ull * 131},
        {IconKey{{0, 1, 2, 3, 4}}, (131ull + 62 + 3) * 131 + 4},
        {IconKey{{0, 0, 0, 0, -1}}, ~0ull},
    };
    for (const Case& c : cases) EXPECT_EQ(IconKeyHash{}(c.key), static_cast<std::size_t>(c.hash));
    EXPECT_NE(tool_icon_key(3, 32, kToolIconInk), toolbar_icon_key(3, 32, kToolIconInk));
    EXPECT_NE(tool_icon_key(3, 32, kToolIconInk), tool_icon_key(3, 48, kToolIconInk));
    EXPECT_NE(tool_icon_key(3, 32, kToolIconInk), tool_icon_key(3, 32, 0xFFB85C2E));
}

TEST_F(IconCache, TheSameKeyMakesOneBitmapAndDrawsItEachTime) {
    const IconKey key = tool_icon_key(1, 16, kToolIconInk);
    draw_cached_icon(cr_, status_, key, gui::Rect{0, 0, 16, 16}, left_part(1.0));
    draw_cached_icon(cr_, status_, key, gui::Rect{20, 20, 36, 36}, left_part(1.0));
    EXPECT_EQ(paints_, 1);
    EXPECT_EQ(icon_bitmap_cache().size(), 1u);
    EXPECT_EQ(made(), 1u);
    EXPECT_EQ(status_, CAIRO_STATUS_SUCCESS);
    // Both places show the icon; outside them nothing is drawn.
    EXPECT_EQ(pixel(8, 8), std::make_pair(255, 255));
    EXPECT_EQ(pixel(28, 28), std::make_pair(255, 255));
    EXPECT_EQ(pixel(18, 18).first, 0);
    // Another key is another bitmap.
    draw_cached_icon(cr_, status_, tool_icon_key(2, 16, kToolIconInk), gui::Rect{40, 0, 56, 16}, left_part(1.0));
    EXPECT_EQ(paints_, 2);
    EXPECT_EQ(icon_bitmap_cache().size(), 2u);
}

TEST_F(IconCache, AUiScaleChangeMakesTheBitmapAgain) {
    const IconKey key = tool_icon_key(1, 16, kToolIconInk);
    draw_cached_icon(cr_, status_, key, gui::Rect{0, 0, 16, 16}, left_part(1.0));
    apply_window_dpi(backend_, 0, 96);  // the same scale keeps the bitmaps
    draw_cached_icon(cr_, status_, key, gui::Rect{0, 0, 16, 16}, left_part(1.0));
    EXPECT_EQ(paints_, 1);
    apply_window_dpi(backend_, 0, 144);
    EXPECT_EQ(icon_bitmap_cache().size(), 0u);
    draw_cached_icon(cr_, status_, key, gui::Rect{0, 0, 16, 16}, left_part(1.0));
    EXPECT_EQ(paints_, 2);
    EXPECT_EQ(made(), 2u);
}

TEST_F(IconCache, TheIconIsPaintedLargerAndScaledDown) {
    // The painter is given four times the target, so a quarter-pixel edge becomes partial ink.
    double painted_size = 0;
    draw_cached_icon(cr_, status_, tool_icon_key(1, 8, 0), gui::Rect{0, 0, 8, 8},
                     [&](cairo_t* cr, double x, double y, double size) {
                         painted_size = size;
                         left_part(0.5 + 2.0 / 32)(cr, x, y, size);  // 4.5 target pixels wide
                     });
    EXPECT_EQ(painted_size, 32.0);
    EXPECT_EQ(pixel(1, 4).first, 255);
    EXPECT_EQ(pixel(7, 4).first, 0);
    const int edge = pixel(4, 4).first;
    EXPECT_GT(edge, 60);
    EXPECT_LT(edge, 200);
}

TEST_F(IconCache, EmptyTargetsDrawNothingAndErrorsReachTheStatus) {
    for (const gui::Rect r : {gui::Rect{5, 5, 5, 20}, gui::Rect{5, 5, 20, 5}, gui::Rect{5, 5, 2, 20}})
        draw_cached_icon(cr_, status_, tool_icon_key(1, 16, 0), r, left_part(1.0));
    EXPECT_EQ(paints_, 0);
    EXPECT_EQ(icon_bitmap_cache().size(), 0u);
    EXPECT_EQ(status_, CAIRO_STATUS_SUCCESS);

    // An image four times a huge target cannot be made: nothing is kept.
    draw_cached_icon(cr_, status_, tool_icon_key(1, 20000, 0), gui::Rect{0, 0, 20000, 20000}, left_part(1.0));
    EXPECT_NE(status_, CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(icon_bitmap_cache().size(), 0u);

    // A target context in an error state reports it.
    status_ = CAIRO_STATUS_SUCCESS;
    cairo_t* broken = cairo_create(nullptr);
    draw_cached_icon(broken, status_, tool_icon_key(1, 16, 0), gui::Rect{0, 0, 16, 16}, left_part(1.0));
    EXPECT_EQ(status_, CAIRO_STATUS_NULL_POINTER);
    cairo_destroy(broken);
}

TEST_F(IconCache, ToolAndToolbarIconsGoThroughTheCacheAndTheExportClearsIt) {
    draw_cached_icon(cr_, status_, tool_icon_key(4, 16, kToolIconInk), gui::Rect{0, 0, 16, 16}, ToolIcon{4});
    draw_cached_icon(cr_, status_, toolbar_icon_key(2008, 16, 0xFF000000), gui::Rect{0, 0, 16, 16},
                     ToolbarIcon{2008, 0xFF000000});
    draw_cached_icon(cr_, status_, tool_icon_key(4, 16, kToolIconInk), gui::Rect{0, 0, 16, 16}, ToolIcon{4});
    EXPECT_EQ(icon_bitmap_cache().size(), 2u);
    EXPECT_EQ(made(), 2u);
    EXPECT_EQ(status_, CAIRO_STATUS_SUCCESS);
    dump_tool_icons((root_ / "icons").string(), 16, IconPainters{});
    EXPECT_EQ(icon_bitmap_cache().size(), 0u);
}
