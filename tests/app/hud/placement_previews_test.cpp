// The placement previews: the stair wireframe moved and turned to the placement point, and
// the dotted image rectangle with its two positive lengths, drawn with the view's own camera
// whatever camera scope is open.
#include <gtest/gtest.h>

#include "app/hud/hud_stage_fixture.h"
#include "app/toolsets/image_placement.h"
#include "app/toolsets/stairs_placement.h"
#include "app/view/view_frame.h"
#include "core/foundation/units.h"
#include "core/foundation/utf8.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

using testing::HudStageTest;
using Shot = HudStageTest::Shot;

class PlacementPreviews : public HudStageTest {
  protected:
    void SetUp() override {
        HudStageTest::SetUp();
        image_placement() = ImagePlacement{};
        stairs_placement() = StairsPlacement{};
    }
    void TearDown() override {
        image_placement() = ImagePlacement{};
        stairs_placement() = StairsPlacement{};
        HudStageTest::TearDown();
    }
    static std::u16string size_text(float w, float h) {
        const LengthUnit unit = app().document.length_unit;
        return utf8_to_utf16(format_length_approx(w, unit) + " x " + format_length_approx(h, unit));
    }
};

const gui::Argb kBrown = 0xFFB85C2Eu;

TEST_F(PlacementPreviews, TheImageRectangleKeepsThePicturesProportionsOnEitherSide) {
    ImagePlacement& p = image_placement();
    p.active = true;
    p.stage = 1;
    p.pixel_width = 400;
    p.pixel_height = 200;
    p.first_corner = {0, 0, 0};
    struct Case {
        const char* name;
        Vec3 cursor;
        float width, height;
        Vec3 far_corner;
    };
    const Case cases[] = {
        {"up and right", {2, 3, 0}, 2, 1, {2, 1, 0}},
        {"below the corner", {2, -3, 0}, 2, 1, {2, -1, 0}},
        {"straight above the corner", {0, 3, 0}, 0.001f, 0.0005f, {0.001f, 0.0005f, 0}},
    };
    for (const Case& k : cases) {
        p.cursor_point = k.cursor;
        const OverlayCanvas c = on_canvas([](GdiOverlay& g) { g.draw_image_place_preview(); });
        ASSERT_EQ(texts(c).size(), 1u) << k.name;
        EXPECT_EQ(texts(c)[0], size_text(k.width, k.height)) << k.name;
        const gui::Point far = screen_of(k.far_corner);
        for (const OverlayBatch& b : c.batches)
            if (b.kind == kBatchText) {
                EXPECT_NEAR(b.x, static_cast<float>(far.x + 6), 1.0f) << k.name;
            }
    }
    // The outline: dotted along the rectangle's sides (some pixels painted, some not).
    p.cursor_point = {8, 5, 0};
    const Shot s = on_surface([](GdiOverlay& g) { g.draw_image_place_preview(); });
    const gui::Point a = screen_of({0, 0, 0}), b = screen_of({8, 0, 0});
    int on = 0, off = 0;
    for (int x = a.x + 2; x < b.x - 2; ++x) (s.pixel(x, a.y) == kBrown ? on : off)++;
    EXPECT_GT(on, 10);
    EXPECT_GT(off, 10);
    // Before the first corner, nothing.
    p.stage = 0;
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& g) { g.draw_image_place_preview(); })), 0);
}

TEST_F(PlacementPreviews, TheStairWireframeIsTurnedAndMovedAndUsesTheViewCamera) {
    StairsPlacement& p = stairs_placement();
    p.active = true;
    test::add_box(p.mesh, {0, 0, 0}, {4, 1, 1});
    // Not ready without a point.
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& g) { g.draw_stair_placement(); })), 0);
    p.has_point = true;
    p.point = {-5, -5, 0};
    p.quarter_turns = 1;  // the 4 m run along +x turns to +y
    // A camera scope open elsewhere is set aside for the stage and put back after it.
    Camera elsewhere = state_.view_camera;
    elsewhere.eye = {100, 100, 20};
    elsewhere.target = {100, 100, 0};
    active_camera = &elsewhere;
    const Shot s = on_surface([](GdiOverlay& g) { g.draw_stair_placement(); });
    EXPECT_EQ(active_camera, &elsewhere);
    active_camera = nullptr;
    const gui::Point along = screen_of({-5.5f, -3, 0}), across = screen_of({-3, -5.5f, 0});
    int near_along = 0;
    for (int dx = -6; dx <= 6; ++dx) near_along += s.pixel(along.x + dx, along.y) == kBrown;
    EXPECT_GT(near_along, 0);
    EXPECT_EQ(s.pixel(across.x, across.y), 0u);
}

}  // namespace
}  // namespace zelkor
