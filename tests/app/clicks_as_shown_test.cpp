// What a click takes is what the window shows, through the window's own input: a Paint or Tag
// click acts on the face under the cursor and on nothing over empty ground or where the active
// section cut a box away (never on the face whose centre lies nearest); the view's recentring
// and the quick material replacement pick past what the section cuts away; the hover snap of
// a drawing tool takes no corner or midpoint the section took away.
#include <gtest/gtest.h>

#include <vector>

#include "app/actions/material_actions.h"
#include "app/actions/tool_switching.h"
#include "app/view/view_camera.h"
#include "support/box_mesh.h"
#include "tools/inference.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

// Two boxes side by side, seen from the front and above; a section through x = 3 cuts the
// second one away whole.
class ClicksAsShown : public testing::WindowInput {
  protected:
    ClicksAsShown() {
        state_.main_window = window_;
        // From the front (-y) and above; the view camera follows the orbit, as the window's.
        state_.orbit_target = {3, 1, 1};
        state_.orbit_yaw = -1.45f;
        state_.orbit_pitch = 0.55f;
        state_.orbit_distance = 14;
        update_camera_from_orbit();
        Mesh& mesh = *state_.root_mesh;
        kept_ = test::add_box(mesh, {0, 0, 0}, {2, 2, 2});  // bottom, top, front, back, left, right
        away_ = test::add_box(mesh, {4, 0, 0}, {6, 2, 2});
        mesh.link_shared_edges();
        rebuild_inference_with_index(state_.inference, mesh);
    }
    void cut_second_box() { cut_with_section(kCut.point, kCut.normal); }
    const CutAwayPlane kCut{{3, 0, 0}, {1, 0, 0}};
    void click(Vec3 at) {
        const auto p = pixel_of(at);
        move(p[0], p[1]);
        press(p[0], p[1]);
        release(p[0], p[1]);
    }
    Mesh& mesh() { return *state_.root_mesh; }

    std::vector<std::uint32_t> kept_, away_;
};

// Paint and Tag change the face under the cursor, and nothing when there is none: on empty
// ground, or where the section took the second box away (the view shows nothing there).
TEST_F(ClicksAsShown, PaintAndTagActOnTheFaceUnderTheCursorOrOnNothing) {
    const std::int32_t walls = state_.document.ensure_tag("Walls");
    struct Case {
        const char* name;
        Vec3 at;
        bool cut;
        bool changes_front;  // the first box's front takes the material or tag
    };
    const Case cases[] = {
        {"the first box's front", {1, 0, 1}, false, true},
        {"empty ground before the boxes", {1, -3, 0}, false, false},
        {"empty ground beside them", {9, 1, 0}, false, false},
        {"where the section cut the second box away", {5, 0, 1}, true, false},
    };
    for (ToolKind tool : {kToolPaint, kToolTag}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(tool == kToolPaint ? "Paint on " : "Tag on ") + c.name);
            state_.document.sections.clear();
            state_.section_cut_on = false;
            if (c.cut) cut_second_box();
            state_.current_material_index = 2;
            activate_tool(tool);
            state_.tool_context.tag = walls;
            const std::uint64_t steps = state_.history.index();
            click(c.at);
            const auto& front = mesh().faces()[kept_[2]];
            EXPECT_EQ(tool == kToolPaint ? front.material == 2 : front.layer == walls,
                      c.changes_front);
            EXPECT_EQ(state_.history.index(), steps + (c.changes_front ? 1 : 0));
            for (std::uint32_t f = 0; f < mesh().faces().size(); ++f) {
                if (f == kept_[2] && c.changes_front) continue;
                EXPECT_EQ(mesh().faces()[f].material, 0) << f;
                EXPECT_EQ(mesh().faces()[f].layer, 0) << f;
            }
            if (c.changes_front) command(1006);  // Undo
        }
    }
}

// The pick the view's recentring and the quick material replacement take passes over what the
// section cuts away: a click on the second box recentres on its front without the cut and on
// the ground behind it with the cut; the replacement's click there finds no material to put in
// with the cut, and the second box's without it.
TEST_F(ClicksAsShown, UncachedPicksPassOverWhatTheSectionCutsAway) {
    const Vec3 view_target = state_.orbit_target;
    const float view_distance = state_.orbit_distance;
    for (bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "no cut");
        state_.document.sections.clear();
        state_.section_cut_on = false;
        if (cut) cut_second_box();
        state_.orbit_target = view_target;
        state_.orbit_distance = view_distance;
        update_camera_from_orbit();
        const auto p = pixel_of({5, 0, 1});
        ASSERT_TRUE(do_recenter_view(p[0], p[1]));
        if (cut) {
            EXPECT_NEAR(state_.orbit_target.z, 0.0f, 1e-3f) << "the ground behind the box";
            EXPECT_GT(state_.orbit_target.y, 0.5f);
        } else {
            EXPECT_NEAR(state_.orbit_target.y, 0.0f, 1e-3f) << "the box's front";
            EXPECT_NEAR(state_.orbit_target.x, 5.0f, 0.05f);
            EXPECT_NEAR(state_.orbit_target.z, 1.0f, 0.05f);
        }
    }
    state_.orbit_target = view_target;
    state_.orbit_distance = view_distance;
    update_camera_from_orbit();

    // The first box in material 3, the second in material 1: the first click takes 3, the
    // second finds nothing where the cut took the second box away, then, with Section Cut off,
    // puts its 1 in place of 3.
    for (std::uint32_t f : kept_) mesh().set_face_material(f, 3);
    for (std::uint32_t f : away_) mesh().set_face_material(f, 1);
    cut_second_box();
    begin_replace_material();
    click({1, 0, 1});
    ASSERT_EQ(state_.replace_material_mode, 2);
    EXPECT_EQ(state_.replace_material_source, 3);
    click({5, 0, 1});
    EXPECT_EQ(state_.replace_material_mode, 2) << "no material found there";
    for (std::uint32_t f : kept_) EXPECT_EQ(mesh().faces()[f].material, 3);
    state_.section_cut_on = false;
    click({5, 0, 1});
    for (std::uint32_t f : kept_) EXPECT_EQ(mesh().faces()[f].material, 1);
    EXPECT_TRUE(cancel_replace_material());
}

// The Line tool's hover snap: the second box's corner and the middle of its top edge are an
// Endpoint and a Midpoint while nothing cuts the view; with the section on they give no snap
// there (whatever the marker shows is not cut away), while the first box's corner still does.
TEST_F(ClicksAsShown, TheHoverSnapPassesOverWhatTheSectionCutsAway) {
    activate_tool(kToolLine);
    struct Case {
        const char* name;
        Vec3 point;
        SnapKind kind;
        bool away;  // on the box the section cuts away
    };
    const Case cases[] = {
        {"the second box's top front corner", {6, 0, 2}, 1, true},
        {"the middle of its top front edge", {5, 0, 2}, 2, true},
        {"the first box's top front corner", {2, 0, 2}, 1, false},
    };
    for (bool cut : {false, true}) {
        state_.document.sections.clear();
        state_.section_cut_on = false;
        if (cut) cut_second_box();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (cut ? ", cut" : ""));
            const auto p = pixel_of(c.point);
            move(p[0], p[1]);
            const SnapResult& snap = state_.hover_snap;
            if (cut && c.away) {
                EXPECT_TRUE(snap.kind == 0 || !kCut.cuts_away(snap.position))
                    << snap.kind << " " << snap.text;
            } else {
                EXPECT_EQ(snap.kind, c.kind) << snap.text;
                EXPECT_LT(distance(snap.position, c.point), 1e-3f);
            }
        }
    }
}

}  // namespace
}  // namespace zelkor
