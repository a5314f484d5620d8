// The annotation stages: guide point crosses at world positions, the selected and hovered
// guide highlights (guide lines as long clipped segments), and the dimension labels with
// their end marks, leaders and boxed values.
#include <gtest/gtest.h>

#include <cmath>

#include "app/hud/hud_stage_fixture.h"
#include "core/foundation/utf8.h"
#include "core/mesh/dimension.h"
#include "tools/tool.h"

namespace zelkor {
namespace {

using testing::HudStageTest;
using testing::kStageH;
using testing::kStageW;
using Shot = HudStageTest::Shot;

// Red, green and blue each within TOL of WANT's (antialiased strokes blend their edges).
bool near(gui::Argb got, gui::Argb want, int tol = 40) {
    // Less than half opaque counts as unpainted, so faint edge pixels and cleared ones match no
    // colour, however dark.
    if ((got >> 24) < 0x80) return false;
    for (int shift : {0, 8, 16}) {
        // Channels are compared one by one: red 0x58 of kCross is 88, so 48 to 128 pass at the
        // default tolerance.
        const int a = static_cast<int>((got >> shift) & 0xFFu), b = static_cast<int>((want >> shift) & 0xFFu);
        if (std::abs(a - b) > tol) return false;
    }
    return true;
}

// Tests put guides or dimensions into state_, run one drawing stage, and probe the outcome:
// on_surface gives pixels to compare by colour, on_canvas gives the overlay from which the texts
// are read.
class AnnotationStages : public HudStageTest {
  protected:
    static int count_near(const Shot& s, gui::Argb want, int tol = 40) {
        int n = 0;
        for (int y = 0; y < kStageH; ++y)
            for (int x = 0; x < kStageW; ++x) n += near(s.pixel(x, y), want, tol);
        return n;
    }
    // The state and its viewport hold separate flags; they are switched together so that the two
    // agree.
    void use_gpu_viewport(bool on) {
        state_.gl_enabled = on;
        state_.gpu_viewport.gl_enabled = on;
    }
};

const gui::Argb kCross = 0xFF587096u, kSelected = 0xFF145AFFu, kMark = 0xFF28282Cu, kLeader = 0xFF14C8D2u;

TEST_F(AnnotationStages, GuidePointsAreCrossedAtTheirWorldPositionsAndGuideLinesAreNot) {
    // The last field tells the sorts apart: 0 is a guide point, crossed at its second position, 1
    // a guide line.
    state_.root_mesh->guides().push_back(Guide{{0, 0, 0}, {2, 1, 0}, 0});
    state_.root_mesh->guides().push_back(Guide{{-5, -5, 0}, {5, -5, 0}, 1});
    SceneNode* group = state_.document.create_group(state_.document.root(), "Shed");
    // The group's move applies: local (1, 1, 0) lands at (-5, 4, 0), the second place probed
    // below.
    group->transform = Mat4::translation({-6, 3, 0});
    group->mesh.guides().push_back(Guide{{0, 0, 0}, {1, 1, 0}, 0});
    const Shot s = on_surface([](GdiOverlay& p) { p.draw_guide_points(); });
    for (const Vec3 at : {Vec3{2, 1, 0}, Vec3{-5, 4, 0}}) {
        const gui::Point q = screen_of(at);
        EXPECT_TRUE(near(s.pixel(q.x, q.y), kCross)) << at.x;
        EXPECT_TRUE(near(s.pixel(q.x + 3, q.y + 3), kCross) || near(s.pixel(q.x + 3, q.y - 3), kCross)) << at.x;
    }
    const gui::Point line = screen_of({0, -5, 0});
    EXPECT_EQ(s.pixel(line.x, line.y), 0u);
    state_.guides_visible = false;
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_guide_points(); })), 0);
}

TEST_F(AnnotationStages, ASelectedGuideLineRunsAcrossTheWholeViewAndAGuidePointAlongItsMeasure) {
    // Stored only from x = -1 to 1, so paint near the view's edges proves that the line is
    // extended.
    state_.root_mesh->guides().push_back(Guide{{-1, 0, 0}, {1, 0, 0}, 1});
    state_.root_mesh->guides().push_back(Guide{{0, -3, 0}, {0, 3, 0}, 0});
    state_.selected_guide = 0;
    Shot s = on_surface([](GdiOverlay& p) { p.draw_guide_highlights(); });
    // The line through y = 0 reaches both edges of the view.
    EXPECT_TRUE(near(s.pixel(1, kStageH / 2), kSelected));
    EXPECT_TRUE(near(s.pixel(kStageW - 2, kStageH / 2), kSelected));
    state_.selected_guide = 1;
    s = on_surface([](GdiOverlay& p) { p.draw_guide_highlights(); });
    // The half segment is three units long: 20 pixels up is still on it, 40 is past its end.
    EXPECT_TRUE(near(s.pixel(kStageW / 2, kStageH / 2 - 20), kSelected));
    EXPECT_EQ(s.pixel(kStageW / 2, kStageH / 2 - 40), 0u) << "a guide point's segment ends at its points";
    EXPECT_EQ(s.pixel(5, kStageH / 2), 0u);
    // A stale index draws nothing; so does a zero-length guide line.
    state_.selected_guide = 2;
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_guide_highlights(); })), 0);
    // The new guide takes index 2, so the same selection is now valid, but equal ends give the
    // line no direction.
    state_.root_mesh->guides().push_back(Guide{{3, 3, 0}, {3, 3, 0}, 1});
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_guide_highlights(); })), 0);
}

TEST_F(AnnotationStages, TheHoveredGuideIsLitOnlyWithSelectAndNoDragAndNeverOverTheSelectedOne) {
    state_.root_mesh->guides().push_back(Guide{{-1, 3, 0}, {1, 3, 0}, 1});
    // x = 5 is beyond the stored ends at -1 and 1: hovering has to test the extended line.
    const gui::Point on = screen_of({5, 3, 0});
    state_.last_mouse[0] = on.x;
    state_.last_mouse[1] = on.y;
    const gui::Argb hovered = 0xFF4696FFu;
    struct Case {
        const char* name;
        ToolKind tool;
        bool drag;
        std::int32_t selected;
        bool lit;
    };
    const Case cases[] = {
        {"Select, no drag", kToolSelect, false, -1, true},
        {"while dragging", kToolSelect, true, -1, false},
        {"another tool", kToolLine, false, -1, false},
        {"the hovered guide is the selected one", kToolSelect, false, 0, false},
    };
    for (const Case& k : cases) {
        state_.active_tool_kind = k.tool;
        state_.left_drag = k.drag;
        state_.selected_guide = k.selected;
        const Shot s = on_surface([](GdiOverlay& p) { p.draw_guide_highlights(); });
        // The tolerance of 50 still keeps the selected colour out: its green is 0x5A against 0x96,
        // 60 apart.
        EXPECT_EQ(count_near(s, hovered, 50) > 20, k.lit) << k.name;
    }
    state_.left_drag = false;
    state_.active_tool_kind = kToolSelect;
}

TEST_F(AnnotationStages, AGuideLineThroughTheEyeIsCutAtTheNearDepth) {
    // Perspective from the side: the guide runs from behind the eye to far in front.
    Camera& c = state_.view_camera;
    c.ortho = false;
    c.eye = {0, -10, 1};
    c.target = {0, 0, 1};
    c.up = {0, 0, 1};
    // With the eye at y = -10 looking along +y, the end at y = -20 is 10 units behind it.
    // Projecting that end without a cut would divide by a negative depth and throw it to the wrong
    // side; the offset of 0.5 keeps the line from shrinking to a dot.
    state_.root_mesh->guides().push_back(Guide{{0.5f, -20, 0.5f}, {0.5f, 20, 0.5f}, 1});
    state_.selected_guide = 0;
    const Shot s = on_surface([](GdiOverlay& p) { p.draw_guide_highlights(); });
    EXPECT_GT(count_near(s, kSelected), 20);
    // Both ends behind the eye: nothing.
    state_.root_mesh->guides()[0] = Guide{{0.5f, -30, 0.5f}, {0.5f, -20, 0.5f}, 0};
    // The last field is 0 so that the segment is not extended; a guide line through these points
    // would run on into view.
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_guide_highlights(); })), 0);
}

TEST_F(AnnotationStages, DimensionsShowEndMarksOnlyOnTheGpuViewportAndAlwaysTheirBoxedValue) {
    Dimension d;
    d.a = {-4, 0, 0};
    d.b = {4, 0, 0};
    d.kind = kDimAligned;
    d.end_mark = 1;
    d.remeasure();
    state_.root_mesh->dimensions().push(d);
    use_gpu_viewport(true);
    const OverlayCanvas with = on_canvas([](GdiOverlay& p) { p.draw_dimension_labels(); });
    const std::vector<std::u16string> t = texts(with);
    ASSERT_EQ(t.size(), 1u);
    // The expected text comes from the dimension itself in the document's unit, so this checks
    // what reaches the canvas, not how the value is formatted.
    EXPECT_EQ(t[0], utf8_to_utf16(d.display_text(static_cast<std::int32_t>(state_.document.length_unit))));
    const Shot arrows = on_surface([](GdiOverlay& p) { p.draw_dimension_labels(); });
    const DimensionLayout L = d.layout({0, 0, -1});
    const gui::Point end = screen_of(L.line_end);
    // The arrow at the far end points outwards: its body lies inside the dimension line.
    EXPECT_TRUE(near(arrows.pixel(end.x - 4, end.y), kMark, 60));
    use_gpu_viewport(false);
    const Shot bare = on_surface([](GdiOverlay& p) { p.draw_dimension_labels(); });
    // The same pixel is probed in both modes, so a difference comes from the mark; the value is
    // still recorded once.
    EXPECT_FALSE(near(bare.pixel(end.x - 4, end.y), kMark, 60));
    EXPECT_EQ(texts(on_canvas([](GdiOverlay& p) { p.draw_dimension_labels(); })).size(), 1u);
    // The override text is shown instead of the value; hidden dimensions draw nothing.
    state_.root_mesh->dimensions()[0].text = "Wall run";
    EXPECT_EQ(texts(on_canvas([](GdiOverlay& p) { p.draw_dimension_labels(); }))[0], u"Wall run");
    state_.dims_visible = false;
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_dimension_labels(); })), 0);
}

TEST_F(AnnotationStages, EndMarkStylesAndRadiusLeaders) {
    use_gpu_viewport(true);
    struct Case {
        const char* name;
        std::uint8_t kind;
        std::uint8_t mark;
        bool mark_at_start;  // a mark drawn at the first end of the line
        bool mark_at_end;
        bool leader;
    };
    // For an aligned dimension, style 3 draws no mark; a radius keeps its arrow with that style,
    // at the circle end alone.
    const Case cases[] = {
        {"slash at both ends", kDimAligned, 0, true, true, false},
        {"style 3: no slash", kDimAligned, 3, false, false, false},
        {"radius: one arrow at the circle and a leader", kDimRadius, 3, false, true, true},
    };
    for (const Case& k : cases) {
        // Left-over dimensions would add their marks and leaders to the next case's picture.
        state_.root_mesh->dimensions().clear();
        Dimension d;
        d.kind = k.kind;
        d.end_mark = k.mark;
        d.centre = {0, 0, 0};
        d.a = k.kind == kDimRadius ? Vec3{5, 0, 0} : Vec3{-4, 0, 0};
        d.b = {4, 0, 0};
        d.offset = k.kind == kDimRadius ? 5.0f : 0.0f;  // the label clear of the circle
        d.remeasure();
        state_.root_mesh->dimensions().push(d);
        const DimensionLayout L = d.layout({0, 0, -1});
        ASSERT_TRUE(L.valid) << k.name;
        const Shot s = on_surface([](GdiOverlay& p) { p.draw_dimension_labels(); });
        const gui::Point a = screen_of(L.line_start), b = screen_of(L.line_end);
        // Looks at 7 by 7 pixels and needs three hits, which allows for rounding and for a mark's
        // slant; the style 3 row shows that a bare line end stays below that.
        auto marked = [&](gui::Point q) {
            int n = 0;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) n += near(s.pixel(q.x + dx, q.y + dy), kMark, 60);
            return n > 2;
        };
        EXPECT_EQ(marked(a), k.mark_at_start) << k.name;
        EXPECT_EQ(marked(b), k.mark_at_end) << k.name;
        EXPECT_EQ(count_near(s, kLeader, 30) > 3, k.leader) << k.name;
    }
}

TEST_F(AnnotationStages, ManyDimensionsAndBadOnesDrawWithoutHarm) {
    use_gpu_viewport(true);
    for (int i = 0; i < 2000; ++i) {
        Dimension d;
        d.a = {static_cast<float>(i % 40) - 20, 0, 0};
        d.b = {static_cast<float>(i % 40) - 19, 0, 0};
        // Five kinds and four mark styles share no factor, so all 20 pairings come up within 20
        // rounds.
        d.kind = static_cast<std::uint8_t>(i % 5);
        d.end_mark = static_cast<std::uint8_t>(i % 4);
        d.text = i % 7 == 0 ? std::string("\xC3", 1) : "";
        if (i % 11 == 0) d.a.x = std::nanf("");
        // Huge but finite, unlike the NaN; both fall together when i is a multiple of 143, such as
        // 0.
        if (i % 13 == 0) d.b = {1e30f, 1e30f, 0};
        state_.root_mesh->dimensions().push(d);
    }
    const OverlayCanvas c = on_canvas([](GdiOverlay& p) { p.draw_dimension_labels(); });
    // Of 2000, 182 have a NaN and 154 a huge end, 14 of them both, so 1678 have ordinary points.
    // The limit leaves room for some that show no label.
    EXPECT_GT(texts(c).size(), 1000u);
}

}  // namespace
}  // namespace zelkor
