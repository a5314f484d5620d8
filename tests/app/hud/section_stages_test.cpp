// The section stages: the dark cut with its lines seen from the removed side, only the
// unhidden lines from behind (depth-tested on the canvas, the visible pieces on a device
// context), and every plane's outline in the colours of its state, with arrows, dotted
// hidden pieces and the label of the selected or cutting plane.
#include <gtest/gtest.h>

#include "app/hud/hud_stage_fixture.h"
#include "app/hud/section_cut_cache.h"
#include "core/foundation/units.h"
#include "core/foundation/utf8.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

using testing::HudStageTest;
using Shot = HudStageTest::Shot;

const gui::Argb kDark = 0xFF484A50u, kBlack = 0xFF000000u;

class SectionStages : public HudStageTest {
  protected:
    void SetUp() override {
        HudStageTest::SetUp();
        state_.section_cut_on = true;
        state_.section_planes_shown = true;
    }
    SectionPlane& add_plane(const char* name, Vec3 point, Vec3 normal, bool active) {
        state_.document.sections.push_back(SectionPlane{name, point, normal, active});
        return state_.document.sections.back();
    }
    void camera(Vec3 eye, Vec3 target, bool ortho = true) {
        Camera& c = state_.view_camera;
        c.eye = eye;
        c.target = target;
        c.ortho = ortho;
    }
    static bool has_depth_tested_strokes(const OverlayCanvas& c) {
        for (const OverlayBatch& b : c.batches)
            if (b.kind == kBatchGeometry && b.depth_mode == 1 && b.count > 0) return true;
        return false;
    }
    static int dark(const Shot& s) { return count_pixels(s, kDark); }
};

TEST_F(SectionStages, FromTheRemovedSideTheCutIsFilledDarkAndOutlinedInBlack) {
    test::add_box(*state_.root_mesh, {-3, -3, 0}, {3, 3, 2});
    add_plane("Cut", {0, 0, 1}, {0, 0, 1}, true);
    // Straight down from above: the normal side.
    const Shot s = on_surface([](GdiOverlay& p) { p.draw_section_cut(); });
    EXPECT_EQ(s.pixel(120, 80), kDark);
    EXPECT_GT(dark(s), 60 * 60 / 2);
    // The cut's outline at x = +-3 m, 30 pixels from the centre.
    EXPECT_EQ(s.pixel(150, 80), kBlack);
    EXPECT_EQ(s.pixel(90, 80), kBlack);
    // The same on the canvas: fills and strokes, nothing depth-tested.
    const OverlayCanvas c = on_canvas([](GdiOverlay& p) { p.draw_section_cut(); });
    EXPECT_FALSE(has_depth_tested_strokes(c));
    EXPECT_FALSE(stroke_colours(c).empty());
}

TEST_F(SectionStages, FromBehindOnlyTheUnhiddenLinesAreDrawnAndNoFill) {
    // A wall across the plane: its cut is one line that nothing hides.
    Mesh& m = *state_.root_mesh;
    const std::uint32_t a = m.add_vertex({-3, 0, 0}), b = m.add_vertex({3, 0, 0}), c = m.add_vertex({3, 0, 2}),
                        d = m.add_vertex({-3, 0, 2});
    ASSERT_TRUE(m.add_quad(a, b, c, d));
    // A box beside it, whose dark cut face is not drawn from behind, and a tile below the
    // wall's middle, which hides that stretch of the cut line from a parallel camera below
    // (hits within a thousandth of the thousand units the test ray runs do not count).
    test::add_box(m, {5, -3, 0}, {8, 3, 2});
    const std::uint32_t t0 = m.add_vertex({-1, -1, -1.5f}), t1 = m.add_vertex({1, -1, -1.5f}),
                        t2 = m.add_vertex({1, 1, -1.5f}), t3 = m.add_vertex({-1, 1, -1.5f});
    ASSERT_TRUE(m.add_quad(t3, t2, t1, t0));
    add_plane("", {0, 0, 1}, {0, 0, 1}, true);
    camera({0, 0, -20}, {0, 0, 0});
    const Shot s = on_surface([](GdiOverlay& p) { p.draw_section_cut(); });
    EXPECT_EQ(dark(s), 0);
    const gui::Point open = screen_of({-2.5f, 0, 1});
    EXPECT_EQ(s.pixel(open.x, open.y), kBlack);
    const gui::Point hidden = screen_of({0, 0, 1});
    EXPECT_EQ(s.pixel(hidden.x, hidden.y), 0u) << "hidden behind the tile";
    // On the canvas the lines are tested against the frame's depth instead.
    const OverlayCanvas canvas = on_canvas([](GdiOverlay& p) { p.draw_section_cut(); });
    EXPECT_TRUE(has_depth_tested_strokes(canvas));
}

TEST_F(SectionStages, ACameraInThePlaneCountsAsBehind) {
    test::add_box(*state_.root_mesh, {-3, -3, 0}, {3, 3, 2});
    add_plane("Cut", {0, 0, 1}, {0, 0, 1}, true);
    camera({0, -20, 1}, {0, 0, 1}, false);
    EXPECT_TRUE(has_depth_tested_strokes(on_canvas([](GdiOverlay& p) { p.draw_section_cut(); })));
    camera({0, -20, 1.01f}, {0, 0, 1}, false);
    EXPECT_FALSE(has_depth_tested_strokes(on_canvas([](GdiOverlay& p) { p.draw_section_cut(); })));
}

TEST_F(SectionStages, NothingIsCutWithoutAnActivePlaneTheCutShownOrANormal) {
    test::add_box(*state_.root_mesh, {-3, -3, 0}, {3, 3, 2});
    struct Case {
        const char* name;
        bool cut_on;
        bool active;
        Vec3 normal;
    };
    const Case cases[] = {
        {"Section Cut off", false, true, {0, 0, 1}},
        {"no active plane", true, false, {0, 0, 1}},
        {"a zero normal", true, true, {0, 0, 0}},
        {"a NaN normal", true, true, {std::nanf(""), 0, 1}},
    };
    for (const Case& k : cases) {
        state_.document.sections.clear();
        state_.section_cut_on = k.cut_on;
        add_plane("Cut", {0, 0, 1}, k.normal, k.active);
        EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_section_cut(); })), 0) << k.name;
    }
}

TEST_F(SectionStages, TheCutIsKeptUntilTheModelOrThePlaneChanges) {
    test::add_box(*state_.root_mesh, {-3, -3, 0}, {3, 3, 2});
    SectionPlane& plane = add_plane("Cut", {0, 0, 1}, {0, 0, 1}, true);
    const std::uint64_t first = plane.cut_overlay().rebuilds;
    EXPECT_EQ(plane.cut_overlay().rebuilds, first);
    EXPECT_EQ(plane.cut_overlay().lines.size(), 8u);
    plane.point.z = 1.5f;
    EXPECT_EQ(plane.cut_overlay().rebuilds, first + 1);
    test::add_box(*state_.root_mesh, {5, 5, 0}, {6, 6, 2});
    EXPECT_EQ(plane.cut_overlay().lines.size(), 16u);
}

TEST_F(SectionStages, EachPlaneIsOutlinedInTheColoursOfItsState) {
    add_plane("Other", {0, 0, 0}, {0, 0.6f, 0.8f}, false);
    add_plane("Cutting", {0, 0, 1}, {0, -0.6f, 0.8f}, true);
    struct Case {
        const char* name;
        std::int32_t selected;
        PackedColour first, second;
    };
    const PackedColour grey = packed_colour(130, 136, 150), orange = packed_colour(230, 120, 20),
                       blue = packed_colour(0, 90, 230);
    const Case cases[] = {
        {"nothing selected", -1, grey, orange},
        {"the other selected", 0, blue, orange},
        {"selected wins over cutting", 1, grey, blue},
    };
    for (const Case& k : cases) {
        state_.selected_section = k.selected;
        std::vector<float> widths;
        const std::vector<PackedColour> strokes =
            stroke_colours(on_canvas([](GdiOverlay& p) { p.draw_section_plane_overlay(); }), &widths);
        int first = 0, second = 0;
        for (PackedColour c : strokes) first += c == k.first, second += c == k.second;
        // Four sides, four posts and four arrowhead outlines of three sides each, nothing hidden.
        EXPECT_EQ(first, 4 + 4 + 12) << k.name;
        EXPECT_EQ(second, 4 + 4 + 12) << k.name;
    }
    // Section Planes off: nothing.
    state_.section_planes_shown = false;
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_section_plane_overlay(); })), 0);
}

TEST_F(SectionStages, HiddenPiecesAreDottedExceptOnTheCuttingPlane) {
    // A slab above the plane hides the outline's sides from an eye above it.
    test::add_box(*state_.root_mesh, {-5, -5, 1}, {5, 0, 2});
    SectionPlane& plane = add_plane("P", {0, 0, 0}, {0, 0, -1}, false);
    camera({0, 0, 20}, {0, 0, 0}, false);
    const PackedColour hidden = packed_colour(196, 199, 206);
    auto hidden_strokes = [&] {
        int n = 0;
        for (PackedColour c : stroke_colours(on_canvas([](GdiOverlay& p) { p.draw_section_plane_overlay(); })))
            n += c == hidden;
        return n;
    };
    EXPECT_GT(hidden_strokes(), 0);
    plane.active = true;  // cutting, with the slab on the kept side
    EXPECT_EQ(hidden_strokes(), 0);
}

TEST_F(SectionStages, TheLabelNamesThePlaneAndItsOffsetBesideCornerThree) {
    SectionPlane& plane = add_plane("", {0, 0, 0.5f}, {0, 0, 1}, false);
    // Not selected and not cutting: no label.
    EXPECT_TRUE(texts(on_canvas([](GdiOverlay& p) { p.draw_section_plane_overlay(); })).empty());
    state_.selected_section = 0;
    const OverlayCanvas c = on_canvas([](GdiOverlay& p) { p.draw_section_plane_overlay(); });
    ASSERT_EQ(texts(c).size(), 1u);
    EXPECT_EQ(texts(c)[0], utf8_to_utf16("Section  " + format_length_approx(0.5f, state_.document.length_unit)));
    // Corner 3 of the rectangle (-4, -4) m: the post points at the viewer, so the label sits
    // to its right and above it.
    const gui::Point corner = screen_of({-4, -4, 0.5f});
    for (const OverlayBatch& b : c.batches)
        if (b.kind == kBatchText) {
            EXPECT_GE(b.x, static_cast<float>(corner.x + 5));
            EXPECT_LT(b.y, static_cast<float>(corner.y));
        }
    // A cutting plane is labelled too, by its name; a stale selection is reset.
    plane.name = "Front cut";
    plane.active = true;
    state_.selected_section = 7;
    const OverlayCanvas cut = on_canvas([](GdiOverlay& p) { p.draw_section_plane_overlay(); });
    EXPECT_EQ(state_.selected_section, -1);
    ASSERT_EQ(texts(cut).size(), 1u);
    EXPECT_EQ(texts(cut)[0].substr(0, 11), u"Front cut  ");
    // A broken UTF-8 name draws without harm.
    plane.name = std::string("\xFF\xC3", 2);
    EXPECT_EQ(texts(on_canvas([](GdiOverlay& p) { p.draw_section_plane_overlay(); })).size(), 1u);
}

TEST_F(SectionStages, APostPointingAtTheViewerHasNoArrowhead) {
    add_plane("Flat", {0, 0, 0}, {0, 0, 1}, false);
    const std::vector<PackedColour> strokes =
        stroke_colours(on_canvas([](GdiOverlay& p) { p.draw_section_plane_overlay(); }));
    // The four sides only: the posts project to a point and get no head.
    EXPECT_LE(strokes.size(), 4u + 4u);
    EXPECT_GE(strokes.size(), 4u);
}

}  // namespace
}  // namespace zelkor
