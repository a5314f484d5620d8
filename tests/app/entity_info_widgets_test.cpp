// The Entity Info widgets: their hit regions, what they paint, and the count headings.
#include "app/chrome/entity_info_widgets.h"
#include "app/chrome/tray_frame.h"

#include <cairo.h>

#include <memory>

#include "app/services/ui_scale.h"
#include "shell_fixture.h"

using namespace zelkor;
using namespace zelkor::testing;

namespace {

// Gives each test a 240 by 60 image to draw on and reads its pixels back. The widgets add their
// click regions to tray_state(), which outlives the fixture, so the list is emptied before and
// after each test and the counts and indexes refer to that test's drawing alone.
class Widgets : public ShellTest {
  protected:
    Widgets() {
        tray_state().tray_hit_areas.clear();
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 240, 60);
        cr_ = cairo_create(surface_);
        cairo_set_source_rgb(cr_, 0.9, 0.9, 0.9);
        cairo_paint(cr_);
        dc_ = std::make_unique<gui::PaintSurface>(cr_, 240, 60);
    }
    ~Widgets() override {
        // dc_ was built on cr_. As a member it would otherwise be destroyed only after this body,
        // when the context is already gone.
        dc_.reset();
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
        tray_state().tray_hit_areas.clear();
        g_ui_scale = 1.0f;
    }
    std::uint32_t pixel(int x, int y) {
        cairo_surface_flush(surface_);
        const unsigned char* d = cairo_image_surface_get_data(surface_);
        // The top byte of an RGB24 pixel is unused, hence the mask. Rows lie a stride apart, and x
        // and y must be inside the image.
        return *reinterpret_cast<const std::uint32_t*>(d + y * cairo_image_surface_get_stride(surface_) + x * 4) &
               0xFFFFFF;
    }
    // Pixels near the colour within the rectangle.
    int count_near(std::uint32_t rgb, gui::Rect r, int tolerance = 40) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const std::uint32_t p = pixel(x, y);
                int diff = 0;
                // The tolerance bounds the sum over the three channels: 13 off in each gives 39
                // and counts at the default 40, 14 off in each gives 42 and does not.
                for (int shift : {0, 8, 16}) diff += std::abs(int((p >> shift) & 0xFF) - int((rgb >> shift) & 0xFF));
                n += diff <= tolerance ? 1 : 0;
            }
        return n;
    }
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::unique_ptr<gui::PaintSurface> dc_;
};

}  // namespace

TEST_F(Widgets, CheckBoxesRegisterTheirRowAndDrawTheMarkWhenOn) {
    g_ui_scale = 1.0f;
    draw_check_box(*dc_, 10, 5, "Hidden", true, 3, 0);
    draw_check_box(*dc_, 120, 5, "Locked", false, 4, 60);
    ASSERT_EQ(tray_state().tray_hit_areas.size(), 2u);
    const TrayHitArea a = tray_state().tray_hit_areas[0];
    EXPECT_EQ(a.kind, 17);
    EXPECT_EQ(a.rect.left, 10);
    EXPECT_EQ(a.rect.top, 5);
    EXPECT_EQ(a.rect.right, 10 + 13 + 80);  // no label width: 80 dip
    EXPECT_EQ(a.rect.bottom, 5 + 18);
    EXPECT_EQ(a.arg, 3);
    EXPECT_EQ(tray_state().tray_hit_areas[1].rect.right, 120 + 13 + 60);
    // The box is 13 square, centred in the 18 row: top at 5 + 2.
    EXPECT_EQ(pixel(10, 7), 0x787878u);
    // The outline 0x787878 is 64 + 28 + 74 = 166 away from the mark colour, so it is not counted
    // and the unchecked box can be held to exactly 0.
    EXPECT_GT(count_near(0xB85C2E, {10, 7, 23, 20}), 5);
    EXPECT_EQ(count_near(0xB85C2E, {120, 7, 133, 20}), 0);
    // The label is drawn right of the box.
    EXPECT_GT(count_near(0x10141C, {28, 5, 90, 23}, 200), 5);
}

TEST_F(Widgets, ValueFieldsAreClickableOnlyWhenEditable) {
    draw_value_field(*dc_, 0, 230, 10, "Name", "A rather long group name that cannot fit", 9, true);
    draw_value_field(*dc_, 0, 230, 35, "Definition", "Door", 10, false);
    // The read-only field is painted but adds no region, so the one entry belongs to the first
    // field.
    ASSERT_EQ(tray_state().tray_hit_areas.size(), 1u);
    const TrayHitArea r = tray_state().tray_hit_areas[0];
    EXPECT_EQ(r.rect.left, 66);
    EXPECT_EQ(r.rect.right, 230);
    EXPECT_EQ(r.rect.top, 10);
    EXPECT_EQ(r.rect.bottom, 28);
    EXPECT_EQ(r.arg, 9);
    EXPECT_EQ(pixel(66, 20), 0x969696u);  // editable outline
    EXPECT_EQ(pixel(66, 45), 0xCDCDCDu);  // read-only outline
    EXPECT_EQ(pixel(228, 20), 0xFFFFFFu);  // white field; the text ended with an ellipsis before it
}

TEST_F(Widgets, SwatchesFillOutlineAndCross) {
    draw_colour_swatch(*dc_, {10, 10, 40, 40}, 0x3366CC, false);
    draw_colour_swatch(*dc_, {50, 10, 80, 40}, 0xFFFFFF, true);
    EXPECT_EQ(pixel(25, 25), 0x3366CCu);
    EXPECT_EQ(pixel(10, 25), 0x787878u);
    // Plain white is 3 * 135 = 405 away from 0x787878, so even a tolerance of 250 counts only
    // darkened pixels. The rectangle is inset by 5 to leave the outline out.
    EXPECT_GT(count_near(0x787878, {55, 15, 75, 35}, 250), 10);  // the diagonal, anti-aliased
    EXPECT_TRUE(tray_state().tray_hit_areas.empty());
}

TEST_F(Widgets, CountHeadings) {
    struct Case {
        std::uint64_t count;
        bool developer;
        std::string text;
    };
    // Zero and one both give the bare singular; from two on the count and the plural appear,
    // without digit grouping. Developer mode appends the letter and number.
    const Case cases[] = {
        {0, false, "Edge"}, {1, false, "Edge"}, {2, false, "2 Edges"}, {1200, false, "1200 Edges"},
        {1, true, "Edge  E41"}, {3, true, "3 Edges  E41"},
    };
    for (const Case& c : cases) {
        state_.developer_info = c.developer;
        EXPECT_EQ(count_heading("Edge", "Edges", c.count, 'E', 41), c.text);
    }
}
