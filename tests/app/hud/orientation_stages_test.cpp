// The view cube and the axis triad: which faces are drawn and named for a view, the hovered
// face and region lit where the cube's clicks find them, the cube left out of a narrow view,
// and the triad's coloured axes with letters kept apart and inside the view.
#include <gtest/gtest.h>

#include <cmath>

#include "app/view/view_camera.h"
#include "app/hud/hud_stage_fixture.h"
#include "app/hud/view_cube_geometry.h"

namespace zelkor {
namespace {

using testing::HudStageTest;
using testing::kStageH;
using testing::kStageW;
using Shot = HudStageTest::Shot;

class OrientationStages : public HudStageTest {
  protected:
    void look(float yaw, float pitch) {
        state_.orbit_yaw = yaw;
        state_.orbit_pitch = pitch;
    }
    // The pixel centre of a face of the cube as drawn.
    static gui::Point face_centre(std::int32_t face) {
        const auto q = kStandardViews[face].face_quad();
        float x = 0, y = 0;
        for (const auto& p : q) x += p[0] / 4.0f, y += p[1] / 4.0f;
        return {static_cast<int>(x), static_cast<int>(y)};
    }
};

bool argb_near(gui::Argb got, gui::Argb want, int tolerance = 3) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((got >> shift) & 0xFFu), b = static_cast<int>((want >> shift) & 0xFFu);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

// The fill of a plain face over nothing: white at alpha 232.
const gui::Argb kPlain = 0xE8FFFFFFu, kLit = 0xF5FBF0E9u;

TEST_F(OrientationStages, AThreeQuarterViewDrawsThreeFacesUnnamedAndTheTopViewNamesTop) {
    // The eye at (10, -14, 8) looking at (0, 0, 2.5): RIGHT, FRONT and TOP face the viewer.
    const Vec3 d = normalize(Vec3{10, -14, 5.5f});
    look(std::atan2(d.y, d.x), std::asin(d.z));
    OverlayCanvas c = on_canvas([](GdiOverlay& p) { p.draw_view_cube(); });
    EXPECT_TRUE(texts(c).empty());
    const Shot three = on_surface([](GdiOverlay& p) { p.draw_view_cube(); });
    for (std::int32_t face : {0, 3, 4}) {
        const gui::Point q = face_centre(face);
        EXPECT_TRUE(argb_near(three.pixel(q.x, q.y), kPlain)) << face;
        EXPECT_EQ(view_cube_face_at(q.x, q.y), face) << "the click finds the face drawn there";
    }
    // The TOP view: the FRONT face is turned by less than 0.02 and is left out.
    look(-1.5708f, 1.5533f);
    c = on_canvas([](GdiOverlay& p) { p.draw_view_cube(); });
    ASSERT_EQ(texts(c).size(), 1u);
    EXPECT_EQ(texts(c)[0], u"TOP");
    const Shot top = on_surface([](GdiOverlay& p) { p.draw_view_cube(); });
    const auto q = kStandardViews[4].face_quad();
    float lo_y = q[0][1], hi_y = q[0][1];
    for (const auto& p : q) lo_y = std::min(lo_y, p[1]), hi_y = std::max(hi_y, p[1]);
    // Nothing drawn below the TOP square, where FRONT would be.
    const gui::Point centre = face_centre(4);
    EXPECT_EQ(top.pixel(centre.x, static_cast<int>(hi_y) + 4), 0u);
    EXPECT_GT(hi_y - lo_y, 40.0f);
}

TEST_F(OrientationStages, AViewNarrowerThanTheCubeNeedsShowsNoCube) {
    state_.view_width = 40 + 2 * 18 + 78 - 1;
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_view_cube(); })), 0);
    state_.view_width = 40 + 2 * 18 + 78;
    EXPECT_GT(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_view_cube(); })), 100);
}

TEST_F(OrientationStages, HoveringAFaceCentreLightsTheFaceAndACornerOnlyTheCorner) {
    look(-1.5708f, 1.5533f);  // straight down on TOP
    const gui::Point centre = face_centre(4);
    const ViewCubeHit hit = view_cube_hit(centre.x, centre.y);
    ASSERT_EQ(hit.row, 4);
    ASSERT_EQ(hit.u, 0);
    ASSERT_EQ(hit.v, 0);
    state_.view_cube_hover[0] = 4;
    state_.view_cube_hover[1] = 0;
    state_.view_cube_hover[2] = 0;
    Shot s = on_surface([](GdiOverlay& p) { p.draw_view_cube(); });
    EXPECT_TRUE(argb_near(s.pixel(centre.x, centre.y), kLit));
    // A corner patch: lit where the click would take the corner, the centre left plain.
    std::array<std::array<float, 2>, 4> patch;
    ViewCubePatch{4, 1, -1}.corners(patch);
    float px = 0, py = 0;
    for (const auto& p : patch) px += p[0] / 4.0f, py += p[1] / 4.0f;
    const ViewCubeHit corner = view_cube_hit(static_cast<int>(px), static_cast<int>(py));
    EXPECT_EQ(corner.row, 4);
    EXPECT_EQ(corner.u, 1);
    EXPECT_EQ(corner.v, -1);
    state_.view_cube_hover[1] = 1;
    state_.view_cube_hover[2] = -1;
    s = on_surface([](GdiOverlay& p) { p.draw_view_cube(); });
    EXPECT_TRUE(argb_near(s.pixel(centre.x, centre.y), kPlain));
    // The region colour (184, 92, 46) at alpha 200 over the plain face.
    const gui::Argb region = s.pixel(static_cast<int>(px), static_cast<int>(py));
    EXPECT_GT((region >> 16) & 0xFFu, ((region >> 8) & 0xFFu) + 40) << std::hex << region;
    // A hovered face number out of range lights nothing.
    state_.view_cube_hover[0] = 9;
    s = on_surface([](GdiOverlay& p) { p.draw_view_cube(); });
    EXPECT_TRUE(argb_near(s.pixel(centre.x, centre.y), kPlain));
    EXPECT_TRUE(argb_near(s.pixel(static_cast<int>(px), static_cast<int>(py)), kPlain));
}

TEST_F(OrientationStages, StraightDownTheCubeStillTurnsWithTheYaw) {
    look(0.0f, 1.5708f);
    const auto a = kStandardViews[4].face_quad();
    look(0.7f, 1.5708f);
    const auto b = kStandardViews[4].face_quad();
    EXPECT_GT(std::fabs(a[0][0] - b[0][0]) + std::fabs(a[0][1] - b[0][1]), 3.0f);
    for (const auto& p : b) EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]));
}

TEST_F(OrientationStages, ALongNameIsShrunkToTheFace) {
    look(-1.5708f, 1.5533f);
    // A huge UI font: the label is drawn smaller than the font selected in the painter.
    GdiFont big = testing::dejavu();
    big.height = -60;
    OverlayCanvas c;
    c.begin_frame(view_projection(app().view_camera, kStageW, kStageH), kStageW, kStageH);
    {
        GdiOverlay painter(c, testing::test_measurer(), big);
        painter.draw_view_cube();
    }
    ASSERT_EQ(texts(c).size(), 1u);
    ASSERT_FALSE(c.fonts.empty());
    bool shrunk = false;
    for (const FontSpec& f : c.fonts) shrunk = shrunk || (f.height < 0 && f.height > -60);
    EXPECT_TRUE(shrunk);
}

TEST_F(OrientationStages, TheTriadDrawsTheThreeAxesInTheirColoursFromTheBottomLeftCorner) {
    // Looking straight down with +y up the screen: X runs right, Y up, Z at the viewer.
    const Shot s = on_surface([](GdiOverlay& p) { p.draw_axis_triad(); });
    const int ox = 48, oy = kStageH - 56;
    EXPECT_EQ(s.pixel(ox + 20, oy), 0xFFDC3030u);
    EXPECT_EQ(s.pixel(ox, oy - 20), 0xFF30C840u);
    EXPECT_EQ(s.pixel(ox + 20, oy - 20), 0u);
    const OverlayCanvas c = on_canvas([](GdiOverlay& p) { p.draw_axis_triad(); });
    const std::vector<std::u16string> t = texts(c);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0], u"X");
    EXPECT_EQ(t[1], u"Y");
    EXPECT_EQ(t[2], u"Z");
}

TEST_F(OrientationStages, TriadLettersArePushedApartAndKeptInsideTheView) {
    struct Case {
        const char* name;
        Vec3 eye, target;
        std::int32_t height;
    };
    const Case cases[] = {
        {"eye on the target: every anchor at the origin", {0, 0, 0}, {0, 0, 0}, kStageH},
        {"a view too short for the letters", {0, 0, 20}, {0, 0, 0}, 50},
        {"a three-quarter view", {10, -14, 8}, {0, 0, 2.5f}, kStageH},
    };
    for (const Case& k : cases) {
        state_.view_camera.eye = k.eye;
        state_.view_camera.target = k.target;
        state_.view_height = k.height;
        const OverlayCanvas c = on_canvas([](GdiOverlay& p) { p.draw_axis_triad(); });
        std::vector<Vec2> at;
        for (const OverlayBatch& b : c.batches)
            if (b.kind == kBatchText) at.push_back({b.x, b.y});
        ASSERT_EQ(at.size(), 3u) << k.name;
        for (const Vec2& p : at) {
            EXPECT_GE(p.x, 2.0f) << k.name;
            EXPECT_GE(p.y, 2.0f) << k.name;
            EXPECT_LE(p.y, static_cast<float>(k.height)) << k.name;
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << k.name;
        }
        if (k.height == kStageH && k.eye.z == 0.0f) {
            for (std::size_t i = 0; i < 3; ++i) {
                for (std::size_t j = i + 1; j < 3; ++j) {
                    EXPECT_GT(std::fabs(at[i].y - at[j].y), 10.0f) << k.name;
                }
            }
        }
    }
}

}  // namespace
}  // namespace zelkor
