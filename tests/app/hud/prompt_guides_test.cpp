// The prompt guides: the Push Face tip beside the cursor, flipped near the right and bottom
// edges, and the rotate-object guide's lines (eight, or nine in copy mode), its axis line
// in the axis colour, and no guide for the prompt opened without it.
#include <gtest/gtest.h>

#include "app/hud/hud_stage_fixture.h"
#include "app/input/typed_value.h"

namespace zelkor {
namespace {

using testing::HudStageTest;
using testing::kStageH;
using testing::kStageW;
using Shot = HudStageTest::Shot;

class PromptGuides : public HudStageTest {
  protected:
    void TearDown() override {
        state_.typing.prompt = TypedPrompt{};
        HudStageTest::TearDown();
    }
    // The tip box's pale fill: its leftmost and topmost pixel.
    static gui::Point box_corner(const Shot& s) {
        gui::Point best{kStageW, kStageH};
        for (int y = 0; y < kStageH; ++y)
            for (int x = 0; x < kStageW; ++x)
                if (s.pixel(x, y) == 0xFFFFFFD6u || (s.pixel(x, y) >> 24) == 0xF5u) {
                    best.x = std::min(best.x, x);
                    best.y = std::min(best.y, y);
                }
        return best;
    }
};

TEST_F(PromptGuides, ThePushFaceTipSitsBesideTheCursorAndFlipsNearTheEdges) {
    state_.typing.prompt.kind = 24;
    state_.last_mouse[0] = 20;
    state_.last_mouse[1] = 20;
    const OverlayCanvas c = on_canvas([](GdiOverlay& p) { p.draw_pending_op_cursor_tip(); });
    const std::vector<std::u16string> t = texts(c);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0], u"Nh\u1EADp \u0111\u1ED9 d\u00E0y [Enter]");
    EXPECT_EQ(t[1], u"Sau \u0111\u00F3 [Enter] \u0111\u1EC3 Diva&Zorad");
    Shot s = on_surface([](GdiOverlay& p) { p.draw_pending_op_cursor_tip(); });
    gui::Point corner = box_corner(s);
    EXPECT_GE(corner.x, 20 + 10);
    EXPECT_GE(corner.y, 20 + 12);
    // Five pixels from the right edge and near the bottom: to the left and above.
    state_.last_mouse[0] = kStageW - 5;
    state_.last_mouse[1] = kStageH - 5;
    s = on_surface([](GdiOverlay& p) { p.draw_pending_op_cursor_tip(); });
    corner = box_corner(s);
    EXPECT_LT(corner.x, kStageW - 5 - 10);
    EXPECT_LT(corner.y, kStageH - 5 - 12);
    EXPECT_EQ(s.pixel(kStageW - 3, kStageH - 3), 0u);
    // Another prompt: no tip.
    state_.typing.prompt.kind = 25;
    state_.typing.prompt.guided = false;
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_pending_op_cursor_tip(); })), 0);
}

TEST_F(PromptGuides, TheRotateGuideListsItsLinesAndTheCopyNoticeOnlyInCopyMode) {
    open_quick_rotate_prompt(true);
    ASSERT_EQ(state_.typing.prompt.kind, 25);
    OverlayCanvas c = on_canvas([](GdiOverlay& p) { p.draw_rotxyz_guide(); });
    std::vector<std::u16string> t = texts(c);
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t[0], u"Zelkor Panel - Xoay \u0111\u1ED1i t\u01B0\u1EE3ng");
    EXPECT_EQ(t[1], u"G\u00F3c xoay hi\u1EC7n t\u1EA1i: 90.0\u00B0");
    EXPECT_EQ(t[3], u"Tr\u1EE5c hi\u1EC7n t\u1EA1i: Xoay theo tr\u1EE5c Z");
    std::vector<float> ys;
    std::vector<PackedColour> colours;
    for (const OverlayBatch& b : c.batches)
        if (b.kind == kBatchText) ys.push_back(b.y), colours.push_back(b.colour);
    // Steps of 21 pixels, 14 more before every line with a gap.
    EXPECT_FLOAT_EQ(ys[2] - ys[1], 21.0f);
    EXPECT_FLOAT_EQ(ys[3] - ys[2], 21.0f + 14.0f);
    EXPECT_EQ(colours[3], packed_colour(0, 0, 230));
    EXPECT_EQ(colours[0], packed_colour(128, 0, 128));
    // The axis turned to Y, copy mode on: a green axis line and the ninth line.
    state_.typing.prompt.axis = 1;
    state_.typing.prompt.copy = true;
    c = on_canvas([](GdiOverlay& p) { p.draw_rotxyz_guide(); });
    t = texts(c);
    ASSERT_EQ(t.size(), 9u);
    EXPECT_EQ(t[3].back(), u'Y');
    EXPECT_EQ(t[8], u"Ctrl: l\u1EA7n xoay t\u1EDBi t\u1EA1o B\u1EA2N SAO");
    colours.clear();
    for (const OverlayBatch& b : c.batches)
        if (b.kind == kBatchText) colours.push_back(b.colour);
    EXPECT_EQ(colours[3], packed_colour(0, 128, 0));
    // Opened without its guide: nothing.
    open_quick_rotate_prompt(false);
    EXPECT_TRUE(texts(on_canvas([](GdiOverlay& p) { p.draw_rotxyz_guide(); })).empty());
}

}  // namespace
}  // namespace zelkor
