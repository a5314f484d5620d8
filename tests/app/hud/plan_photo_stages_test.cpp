// The plan view and Match Photo stages: the storey plan's fills, holes, lines by kind and
// labels (nothing at all without lines), the plan snap's marker and name, and the Match
// Photo grips with their long extensions.
#include <gtest/gtest.h>

#include "app/actions/plan_view.h"
#include "app/hud/hud_stage_fixture.h"
#include "app/toolsets/match_photo_session.h"

namespace zelkor {
namespace {

using testing::HudStageTest;
using testing::kStageH;
using testing::kStageW;
using Shot = HudStageTest::Shot;

// Opaque, and each channel within 2 of WANT's (blending rounds on the way).
bool photo_near(gui::Argb got, gui::Argb want) {
    if ((got >> 24) != 0xFFu) return false;
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((got >> shift) & 0xFFu), b = static_cast<int>((want >> shift) & 0xFFu);
        if (std::abs(a - b) > 2) return false;
    }
    return true;
}

class PlanPhotoStages : public HudStageTest {
  protected:
    void SetUp() override {
        HudStageTest::SetUp();
        match_photo() = MatchPhotoState{};
    }
    void TearDown() override {
        match_photo() = MatchPhotoState{};
        HudStageTest::TearDown();
    }
    PlanDrawing& plan() {
        state_.plan.plan_view = true;
        return state_.plan.section.plan;
    }
    static PocheRing square(float x0, float y0, float x1, float y1, bool hole) {
        PocheRing r;
        r.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        r.hole = hole ? 1 : 0;
        return r;
    }
};

TEST_F(PlanPhotoStages, HolesArePaintedOverTheFilledRingsAndCutLinesLieOnTop) {
    PlanDrawing& d = plan();
    // The hole is listed first and still shows over the filled ring.
    d.poche_rings.push_back(square(-2, -2, 2, 2, true));
    d.poche_rings.push_back(square(-6, -6, 6, 6, false));
    d.lines.push_back(PlanLine{-8, 4, 8, 4, kPlanLineBeyond});
    d.lines.push_back(PlanLine{-8, 4, 8, 4, kPlanLineCut});  // drawn over the beyond line
    d.lines.push_back(PlanLine{-8, -4, 8, -4, kPlanLineBeyond});
    const Shot s = on_surface([](GdiOverlay& p) { p.draw_plan_overlay(); });
    const gui::Point hole = screen_of({0, 0, 0}), fill = screen_of({4, 0, 0});
    EXPECT_EQ(s.pixel(hole.x, hole.y), 0xFFFAFAF8u);
    EXPECT_EQ(s.pixel(fill.x, fill.y), 0xFFC4C4BEu);
    const gui::Point cut = screen_of({7, 4, 0}), beyond = screen_of({7, -4, 0});
    EXPECT_EQ(s.pixel(cut.x, cut.y), 0xFF141414u);
    EXPECT_EQ(s.pixel(beyond.x, beyond.y), 0xFF787878u);
    // Three pixels thick for the cut, one for the beyond line.
    EXPECT_EQ(s.pixel(cut.x, cut.y + 1), 0xFF141414u);
    EXPECT_NE(s.pixel(beyond.x, beyond.y + 2), 0xFF787878u);
}

TEST_F(PlanPhotoStages, AnEmptyPlanDrawsNothingNotEvenLabelsAndHiddenTagsHideLabels) {
    state_.document.tags.clear();
    state_.document.tags.push_back(Tag{"Shown", true});
    state_.document.tags.push_back(Tag{"Hidden", false});
    state_.document.labels.push_back(TextLabel{"Kitchen", {0, 0, 3}, 0.3f, -1});
    state_.document.labels.push_back(TextLabel{"Attic", {2, 2, 3}, 0.3f, 1});
    state_.document.labels.push_back(TextLabel{"Hall", {-2, 2, 3}, 0.3f, 0});
    state_.document.labels.push_back(TextLabel{"Odd", {-2, -2, 3}, 0.3f, 99});
    plan();
    EXPECT_TRUE(texts(on_canvas([](GdiOverlay& p) { p.draw_plan_overlay(); })).empty());
    plan().lines.push_back(PlanLine{-8, 4, 8, 4, kPlanLineCut});
    const std::vector<std::u16string> t = texts(on_canvas([](GdiOverlay& p) { p.draw_plan_overlay(); }));
    EXPECT_EQ(t, (std::vector<std::u16string>{u"Kitchen", u"Hall", u"Odd"}));
    state_.plan.plan_view = false;
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_plan_overlay(); })), 0);
}

TEST_F(PlanPhotoStages, TheSnapMarkerIsNamedBesideItAndAHeldSnapGetsASecondOutline) {
    plan();
    struct Case {
        const char* name;
        int kind;
        bool extended, held;
        const char16_t* text;
    };
    const Case cases[] = {
        {"endpoint", 1, false, false, u"Endpoint"},
        {"intersection", 2, false, false, u"Intersection"},
        {"extended intersection", 2, true, true, u"Intersection (extended)"},
        {"midpoint", 3, false, false, u"Midpoint"},
        {"on line", 4, false, false, u"On Line"},
    };
    for (const Case& k : cases) {
        PlanSnap& snap = state_.plan.snap.snap;
        snap.kind = static_cast<PlanSnapKind>(k.kind);
        snap.x = 1;
        snap.y = 2;
        snap.extended = k.extended;
        snap.held = k.held;
        const OverlayCanvas c = on_canvas([](GdiOverlay& p) { p.draw_plan_snap_marker(); });
        ASSERT_EQ(texts(c).size(), 1u) << k.name;
        EXPECT_EQ(texts(c)[0], k.text) << k.name;
        const gui::Point at = screen_of({1, 2, 0});
        for (const OverlayBatch& b : c.batches)
            if (b.kind == kBatchText) {
                EXPECT_EQ(b.x, static_cast<float>(at.x + 11 + 6)) << k.name;
            }
        const Shot s = on_surface([](GdiOverlay& p) { p.draw_plan_snap_marker(); });
        // A held marker paints a larger dotted outline 16 pixels out.
        bool outer = false;
        for (int dx = -2; dx <= 2; ++dx) outer = outer || s.pixel(at.x + dx, at.y + 16) != 0u;
        EXPECT_EQ(outer, k.held && k.kind != 4) << k.name;
    }
    state_.plan.snap.snap.kind = 0;
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_plan_snap_marker(); })), 0);
}

TEST_F(PlanPhotoStages, MatchPhotoGripsAndExtensionsTwentyTimesTheGripDistance) {
    MatchPhotoState& m = match_photo();
    m.photo.width = 240;
    m.photo.height = 160;
    m.input.width = 240;
    m.input.height = 160;
    m.photo_shown = true;
    m.active = true;
    // Line 0 from (100, 80) to (102, 80): its extension reaches 40 pixels past each grip.
    m.input.line1 = {100, 80, 102, 80};
    m.input.line2 = {10, 10, 20, 10};
    m.input.line3 = {10, 150, 20, 150};
    m.input.line4 = {200, 150, 210, 150};
    m.origin_x = 200;
    m.origin_y = 40;
    const Shot s = on_surface([](GdiOverlay& p) { p.draw_match_photo(); });
    EXPECT_NE(s.pixel(100 - 36, 80), 0u);
    EXPECT_NE(s.pixel(102 + 36, 80), 0u);
    EXPECT_EQ(s.pixel(102 + 46, 80), 0u);
    // The grips: an 8-pixel square of the axis colour, the origin a yellow disc.
    EXPECT_TRUE(photo_near(s.pixel(15 + 3, 150), 0xFF1EA03Cu)) << std::hex << s.pixel(18, 150);
    EXPECT_TRUE(photo_near(s.pixel(200, 40), 0xFFFAC81Eu)) << std::hex << s.pixel(200, 40);
    // Without editing, or with a photo of no width, nothing.
    m.active = false;
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_match_photo(); })), 0);
    m.active = true;
    m.photo.width = 0;
    m.input.width = 0;
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_match_photo(); })), 0);
}

}  // namespace
}  // namespace zelkor
