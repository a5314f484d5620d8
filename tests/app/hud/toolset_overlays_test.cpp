// The toolset stages: the DivoDavu handle alone at no bend, the bend preview with a bend,
// the readout only while dragging; the KelvoScale grips sized and coloured by kind and
// mode; the Didov Ovazov's labels; and every stage ending its gesture once its group is
// gone from the document.
#include <gtest/gtest.h>

#include "app/toolsets/divodavu_start.h"
#include "app/hud/hud_stage_fixture.h"
#include "app/toolsets/toolset_sessions.h"
#include "generators/didovovazov_session.h"
#include "generators/kelvo_scale.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

using testing::HudStageTest;
using Shot = HudStageTest::Shot;

class ToolsetOverlays : public HudStageTest {
  protected:
    void SetUp() override {
        HudStageTest::SetUp();
        Document& d = state_.document;
        beam_ = d.create_group(d.root(), "Beam");
        // Large enough that neighbouring grips, 3 m or more apart, do not overlap.
        test::add_box(beam_->mesh, {-4, -3, 0}, {4, 3, 6});
        // An oblique view, so that the box and the handle have a size on the screen.
        Camera& c = state_.view_camera;
        c.eye = {9, -21, 15};
        c.target = {0, 0, 3};
        c.up = {0, 0, 1};
        c.ortho = false;
    }
    void TearDown() override {
        end_divodavu_session();
        end_didovovazov_session();
        cancel_kelvo_scale_session();
        HudStageTest::TearDown();
    }
    void remove_beam() {
        SceneNodePtr slot;
        ASSERT_TRUE(state_.document.root()->detach_child(beam_, slot));
        gone_ = std::move(slot);  // kept alive: the gestures hold its address
    }
    static int colour_count(const OverlayCanvas& c, PackedColour colour) {
        int n = 0;
        for (PackedColour k : stroke_colours(c)) n += k == colour;
        return n;
    }
    SceneNode* beam_ = nullptr;
    SceneNodePtr gone_;
};

TEST_F(ToolsetOverlays, DivoDavuShowsTheHandleTheBendAndTheReadoutOnlyWhenAsked) {
    start_divodavu({beam_}, 0);
    ASSERT_TRUE(divodavu_session().active);
    const PackedColour red = packed_colour(220, 0, 0), bend = packed_colour(128, 20, 20);
    OverlayCanvas c = on_canvas([](GdiOverlay& p) { p.draw_divodavu_overlay(); });
    EXPECT_EQ(colour_count(c, red), 1) << "the handle alone at no bend";
    EXPECT_EQ(colour_count(c, bend), 0);
    EXPECT_TRUE(texts(c).empty());
    divodavu_session().state->direction = 1;
    divodavu_session().state->angle = 0.5;
    c = on_canvas([](GdiOverlay& p) { p.draw_divodavu_overlay(); });
    EXPECT_GT(colour_count(c, bend), 4);
    EXPECT_TRUE(texts(c).empty());
    divodavu_session().dragging = true;
    c = on_canvas([](GdiOverlay& p) { p.draw_divodavu_overlay(); });
    ASSERT_FALSE(texts(c).empty());
    EXPECT_EQ(texts(c)[0].substr(0, 6), u"Angle:");
    // The group is deleted: the next frame ends the gesture and draws nothing.
    remove_beam();
    c = on_canvas([](GdiOverlay& p) { p.draw_divodavu_overlay(); });
    EXPECT_TRUE(c.vertices.empty());
    EXPECT_FALSE(divodavu_session().active);
}

TEST_F(ToolsetOverlays, KelvoScaleGripsBySizeAndModeAndTheBoxDotted) {
    state_.node_selection = {beam_};
    start_kelvo_scale(kKelvoBoxStretching);
    ASSERT_TRUE(kelvo_scale_session_valid());
    const Shot s = on_surface([](GdiOverlay& p) { p.draw_kelvoscale_overlay(); });
    const KelvoScaleSession& k = kelvo_scale_session();
    const auto grip_at = [&](std::int32_t i) {
        return screen_of(k.frame.transform_point(scale_grip_position(k.box->box.min, k.box->box.max, i)));
    };
    // Stretching: only the face grips are orange; the corners are white and the largest.
    const gui::Point face = grip_at(21), corner = grip_at(7);
    EXPECT_EQ(s.pixel(face.x, face.y), 0xFFE67814u);
    EXPECT_EQ(s.pixel(corner.x, corner.y), 0xFFFFFFFFu);
    // Half sizes 5 px for a corner and 3 px for a face: the fill's run across the centre row
    // (the outline and its antialiased edge take about a pixel each side).
    const auto run = [](const Shot& shot, gui::Point c, gui::Argb colour) {
        int n = 0;
        for (int x = c.x - 12; x <= c.x + 12; ++x) n += shot.pixel(x, c.y) == colour;
        return n;
    };
    const int corner_run = run(s, corner, 0xFFFFFFFFu), face_run = run(s, face, 0xFFE67814u);
    EXPECT_GE(corner_run, 7);
    EXPECT_LE(corner_run, 10);
    EXPECT_GE(face_run, 3);
    EXPECT_LE(face_run, 6);
    // The hovered grip grows by 1.5 px each side.
    kelvo_scale_session().hovered_grip = 21;
    const Shot hovered = on_surface([](GdiOverlay& p) { p.draw_kelvoscale_overlay(); });
    EXPECT_GE(run(hovered, face, 0xFFE67814u), face_run + 2);
    // The group is deleted: the session ends and nothing is drawn.
    remove_beam();
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_kelvoscale_overlay(); })), 0);
    EXPECT_FALSE(kelvo_scale_session().active);
}

TEST_F(ToolsetOverlays, KelvoScaleModeZeroLightsEveryGripAndThePickedOneIsRedWhileDragging) {
    state_.node_selection = {beam_};
    start_kelvo_scale(kKelvoBoxScaling);
    ASSERT_TRUE(kelvo_scale_session_valid());
    KelvoScaleSession& k = kelvo_scale_session();
    const auto grip_at = [&](std::int32_t i) {
        return screen_of(k.frame.transform_point(scale_grip_position(k.box->box.min, k.box->box.max, i)));
    };
    Shot s = on_surface([](GdiOverlay& p) { p.draw_kelvoscale_overlay(); });
    EXPECT_EQ(s.pixel(grip_at(7).x, grip_at(7).y), 0xFFE67814u);
    ASSERT_TRUE(k.box->pick(7, -1));
    s = on_surface([](GdiOverlay& p) { p.draw_kelvoscale_overlay(); });
    EXPECT_EQ(s.pixel(grip_at(7).x, grip_at(7).y), 0xFFDC0000u);
    // The deformed box follows the cursor in a click-move-click drag as well as while the
    // button is held.
    const PackedColour preview = packed_colour(128, 20, 20);
    k.live_factors = {2, 2, 2};
    EXPECT_GT(colour_count(on_canvas([](GdiOverlay& p) { p.draw_kelvoscale_overlay(); }), preview), 0);
    k.captured = true;
    EXPECT_GT(colour_count(on_canvas([](GdiOverlay& p) { p.draw_kelvoscale_overlay(); }), preview), 0);
    k.captured = false;
}

TEST_F(ToolsetOverlays, DidovOvazovLabelsTheReferenceLineAndEndsWhenTheGroupIsGone) {
    state_.node_selection = {beam_};
    start_didovovazov();
    DidovOvazovGesture& g = didovovazov_gesture();
    ASSERT_TRUE(g.active);
    EXPECT_TRUE(texts(on_canvas([](GdiOverlay& p) { p.draw_didovovazov_overlay(); })).empty());
    // The reference line picked: its "Start" and "End".
    g.session->state = DidovOvazovSession::pick_curve;
    g.session->line_start = {-4, -1, 0};
    g.session->line_end = {4, -1, 0};
    const std::vector<std::u16string> t = texts(on_canvas([](GdiOverlay& p) { p.draw_didovovazov_overlay(); }));
    EXPECT_EQ(t, (std::vector<std::u16string>{u"Start", u"End"}));
    // Bent preview segments in every class, one or two pixels wide.
    for (std::uint8_t colour = 0; colour < 6; ++colour)
        g.session->bent_preview.push_back(PreviewSegment{{-4, 0, 1}, {4, 0, 1}, colour, colour % 3});
    const OverlayCanvas c = on_canvas([](GdiOverlay& p) { p.draw_didovovazov_overlay(); });
    EXPECT_EQ(colour_count(c, packed_colour(0, 200, 0)), 2);
    EXPECT_EQ(colour_count(c, packed_colour(200, 0, 0)), 2);
    remove_beam();
    EXPECT_TRUE(on_canvas([](GdiOverlay& p) { p.draw_didovovazov_overlay(); }).vertices.empty());
    EXPECT_FALSE(didovovazov_gesture().active);
}

}  // namespace
}  // namespace zelkor
