// Section Cut, the selected plane's actions, the plane's drawn rectangle, picking a plane on
// screen, the cut's state text and the two actions on the plane list, through the window's
// commands and keys with the headless dialog host answering the prompts.
#include "app/actions/section_planes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/actions/section_collection.h"
#include "app/dialogs/dialogs.h"
#include "app/document/wide_texts.h"
#include "core/foundation/units.h"
#include "platform/gui/headless_dialogs.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

class SectionPlanes : public testing::WindowInput {
  protected:
    SectionPlanes() {
        auto host = std::make_unique<HeadlessDialogHost>();
        host_ = host.get();
        set_dialog_host(std::move(host));
        state_.main_window = window_;
    }
    ~SectionPlanes() override { set_dialog_host(nullptr); }
    SectionPlane& plane(std::size_t i) { return state_.document.sections[i]; }
    void add_plane(const char* name, Vec3 point, Vec3 normal, bool active = false) {
        state_.document.sections.push_back(SectionPlane{name, point, normal, active});
    }
    // The prompt's next answer: TEXT typed and OK, or null for Cancel.
    void answer(const char* text) {
        host_->script([text](HeadlessDialog& d) {
            if (!text) {
                d.click(2);
                return;
            }
            d.type(101, text);
            d.press_enter();
        });
    }
    HeadlessDialogHost* host_ = nullptr;
};

void expect_near(Vec3 a, Vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST_F(SectionPlanes, SectionCutOnAnEmptyModelAddsSectionOneAndTogglesIt) {
    command(1623);
    ASSERT_EQ(state_.document.sections.size(), 1u);
    EXPECT_EQ(plane(0).name, "Section 1");
    expect_near(plane(0).point, {0, 6, 0}, "point");
    expect_near(plane(0).normal, {0, 1, 0}, "normal");
    EXPECT_TRUE(plane(0).active);
    EXPECT_TRUE(state_.section_cut_on);
    EXPECT_EQ(state_.status_text, "Section ON \xc2\xb7 Section 1 \xc2\xb7 offset " + wide_length_text(6.0f));
    command(1623);
    EXPECT_FALSE(state_.section_cut_on);
    EXPECT_FALSE(plane(0).active);
    EXPECT_EQ(state_.status_text, "Section OFF");
    EXPECT_EQ(state_.last_active_section, 0);
    // Both steps are undoable: undo re-activates, undo again removes the plane.
    command(1006);
    EXPECT_TRUE(plane(0).active);
    command(1006);
    EXPECT_TRUE(state_.document.sections.empty());
}

TEST_F(SectionPlanes, SectionCutReactivatesThePlaneThatWasActive) {
    test::add_box(*state_.root_mesh, {0, 2, 0}, {1, 4, 1});
    add_plane("A", {0, 0, 0}, {0, 1, 0});
    add_plane("B", {0, 1, 0}, {1, 0, 0}, true);
    state_.section_cut_on = true;
    command(1623);  // off: B remembered
    EXPECT_EQ(state_.last_active_section, 1);
    state_.selected_section = 0;
    command(1623);
    EXPECT_TRUE(plane(1).active);
    EXPECT_FALSE(plane(0).active);
    // A remembered index past the list falls back to the first plane.
    command(1623);
    state_.last_active_section = 7;
    command(1623);
    EXPECT_TRUE(plane(0).active);
    EXPECT_EQ(state_.status_text, "Section ON \xc2\xb7 A \xc2\xb7 offset " + wide_length_text(0.0f));
    EXPECT_EQ(model_mid_y(), 3.0f);
}

TEST_F(SectionPlanes, MoveAndRotateTakeTypedValuesAndRefuseBadOnes) {
    struct Case {
        CommandId id;
        Vec3 normal;
        const char* typed;  // null: Cancel
        Vec3 point_after;
        Vec3 normal_after;
        const char* status;  // null: the status stays as it was
    };
    const Case cases[] = {
        {3210, {0, 2, 0}, "-0.5", {1, 0.5f, 0}, {0, 2, 0}, nullptr},
        {3210, {0, 1, 0}, "abc", {1, 1, 0}, {0, 1, 0}, "Move Section Plane: not a length"},
        {3210, {0, 1, 0}, "1e999", {1, 1, 0}, {0, 1, 0}, "Move Section Plane: not a length"},
        {3210, {0, 1, 0}, "nan", {1, 1, 0}, {0, 1, 0}, "Move Section Plane: not a length"},
        {3210, {0, 1, 0}, nullptr, {1, 1, 0}, {0, 1, 0}, "before"},
        {3210, {0, 0, 0}, "2", {1, 1, 0}, {0, 0, 0}, nullptr},  // no normal: the point stays
        {3211, {0, 1, 0}, "90", {1, 1, 0}, {-1, 0, 0}, nullptr},
        {3211, {0, 0, 1}, "90", {1, 1, 0}, {0, -1, 0}, nullptr},
        {3211, {0, 1, 0}, "abc", {1, 1, 0}, {0, 1, 0}, "Rotate Section Plane: not an angle"},
        {3211, {0, 1, 0}, "nan", {1, 1, 0}, {0, 1, 0}, "Rotate Section Plane: not an angle"},
        {3211, {0, 1, 0}, "1e999", {1, 1, 0}, {0, 1, 0}, "Rotate Section Plane: not an angle"},
        {3211, {0, 1, 0}, nullptr, {1, 1, 0}, {0, 1, 0}, "before"},
        {3212, {0, 1, 0}, nullptr, {1, 1, 0}, {0, -1, 0}, "Section plane reversed."},
    };
    for (const Case& c : cases) {
        state_.document.sections.clear();
        add_plane("P", {1, 1, 0}, c.normal);
        state_.selected_section = 0;
        state_.status_text = "before";
        if (c.id != 3212) answer(c.typed);
        command(c.id);
        expect_near(plane(0).point, c.point_after, c.typed ? c.typed : "cancel");
        expect_near(plane(0).normal, c.normal_after, c.typed ? c.typed : "cancel");
        if (c.status) {
            EXPECT_EQ(state_.status_text, c.status) << c.id << " " << (c.typed ? c.typed : "cancel");
        }
        EXPECT_EQ(state_.selected_section, 0);
    }
    // The distance is shown with its sign.
    state_.document.sections.clear();
    add_plane("P", {0, 0, 0}, {0, 1, 0});
    state_.selected_section = 0;
    answer("-0.5");
    command(3210);
    EXPECT_EQ(state_.status_text, "Section plane moved " + wide_length_text(-0.5f) + ".");
    answer("90");
    command(3211);
    EXPECT_EQ(state_.status_text, "Section plane rotated " + format_degrees(90.0) + ".");
}

TEST_F(SectionPlanes, PlaneActionsWithoutASelectedPlaneDoNothing) {
    add_plane("P", {0, 0, 0}, {0, 1, 0});
    for (std::int32_t selected : {-1, 1, 10000}) {
        state_.selected_section = selected;
        state_.status_text = "before";
        for (CommandId id : {3210, 3211, 3212}) command(id);
        EXPECT_EQ(state_.status_text, "before");
        expect_near(plane(0).normal, {0, 1, 0}, "normal");
        EXPECT_EQ(state_.selected_section, -1) << "a stale index is forgotten";
    }
    EXPECT_EQ(state_.history.size(), 0u);
}

TEST_F(SectionPlanes, CornersSpanTheModelWithAMarginOrEightMetres) {
    std::array<Vec3, 4> c;
    ASSERT_TRUE(section_plane_corners(SectionPlane{"", {0, 2, 0}, {0, 1, 0}, false}, c));
    // An empty model: 8 m by 8 m about the point, U = n x Z = +X, V = n x U = -Z.
    expect_near(c[0], {-4, 2, 4}, "c0");
    expect_near(c[2], {4, 2, -4}, "c2");
    EXPECT_FALSE(section_plane_corners(SectionPlane{"", {0, 0, 0}, {0, 0, 0}, false}, c));
    EXPECT_FALSE(section_plane_corners(SectionPlane{"", {0, 0, 0}, {NAN, 0, 0}, false}, c));
    // A 10 m model along X: 10 m widened by 0.5 m each side; 1 m along Z widened by 0.25 m.
    test::add_box(*state_.root_mesh, {0, 0, 0}, {10, 1, 1});
    ASSERT_TRUE(section_plane_corners(SectionPlane{"", {0, 0.5f, 0}, {0, 1, 0}, false}, c));
    EXPECT_NEAR(c[0].x, -0.5f, 1e-4f);
    EXPECT_NEAR(c[1].x, 10.5f, 1e-4f);
    EXPECT_NEAR(c[0].z, 1.25f, 1e-4f);
    EXPECT_NEAR(c[2].z, -0.25f, 1e-4f);
}

TEST_F(SectionPlanes, StateTextNamesTheActivePlaneAndItsOffset) {
    EXPECT_EQ(section_cut_state_text(), "OFF");
    state_.section_cut_on = true;
    EXPECT_EQ(section_cut_state_text(), "ON");
    add_plane("", {0, 0, 3}, {0, 0, 2}, true);
    EXPECT_EQ(section_cut_state_text(), "ON \xc2\xb7 offset " + wide_length_text(3.0f));
    plane(0).name = "Cut";
    plane(0).normal = {0, 0, 0};
    EXPECT_EQ(section_cut_state_text(), "ON \xc2\xb7 Cut \xc2\xb7 offset " + wide_length_text(0.0f));
}

TEST_F(SectionPlanes, APlaneIsPickedByItsOutlineWithTheViewCamera) {
    state_.view_camera.eye = {0, -20, 5};
    state_.view_camera.target = {0, 0, 0};
    add_plane("Far", {0, 3, 0}, {0, 1, 0});
    add_plane("Near", {0, 0, 0}, {0, 1, 0});
    add_plane("Flat", {0, 0, 0}, {0, 0, 0});
    // The middle of the near plane's bottom border (z = -4 along -V... its corner 0 to 1 run).
    std::array<Vec3, 4> c;
    ASSERT_TRUE(section_plane_corners(plane(1), c));
    const Vec3 mid = (c[0] + c[1]) * 0.5f;
    float x = 0, y = 0;
    ASSERT_TRUE(world_to_screen(mid, x, y));
    const auto px = static_cast<std::int32_t>(std::lround(x)), py = static_cast<std::int32_t>(std::lround(y));
    EXPECT_EQ(section_plane_at_screen(px, py), 1);
    EXPECT_EQ(section_plane_at_screen(px, py + 40), -1);
    state_.section_planes_shown = false;
    EXPECT_EQ(section_plane_at_screen(px, py), -1);
    state_.section_planes_shown = true;
    // Many planes: the earlier of two equal ones wins.
    for (int i = 0; i < 10000; ++i) add_plane("Copy", {0, 0, 0}, {0, 1, 0});
    EXPECT_EQ(section_plane_at_screen(px, py), 1);
}

// A 2 m square wall at y = 0 seen from (0, -20, 5): a plane at y = 3 behind it gets the
// rectangle x, z in [-1.25, 1.25], whose bottom border (z = -1.25) the wall covers for
// |x| below about 1.15 while its top border stays in sight.
class SectionOutlines : public SectionPlanes {
  protected:
    SectionOutlines() {
        state_.view_camera.eye = {0, -20, 5};
        state_.view_camera.target = {0, 0, 0};
        Mesh& m = *state_.root_mesh;
        m.add_quad(m.add_vertex({-1, 0, -1}), m.add_vertex({1, 0, -1}), m.add_vertex({1, 0, 1}),
                   m.add_vertex({-1, 0, 1}));
    }
    static std::vector<bool> visibility(const std::vector<SectionRun>& runs) {
        std::vector<bool> out;
        for (const SectionRun& r : runs) out.push_back(r.visible);
        return out;
    }
};

TEST_F(SectionOutlines, BordersAndTicksSplitIntoVisibleAndHiddenRuns) {
    add_plane("Back", {0, 3, 0}, {0, 1, 0});
    add_plane("Flat", {0, 0, 0}, {0, 0, 0});
    const std::vector<SectionPlaneOutline>& outlines = section_plane_outlines();
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_TRUE(outlines[1].empty()) << "a plane without a normal has no outline";
    const SectionPlaneOutline& back = outlines[0];
    ASSERT_EQ(back.size(), 8u);
    std::array<Vec3, 4> c;
    ASSERT_TRUE(section_plane_corners(plane(0), c));
    for (std::size_t k = 0; k < 4; ++k) {
        ASSERT_FALSE(back[k].empty());
        expect_near(back[k].front().start, c[k], "border start");
        expect_near(back[k].back().end, c[(k + 1) % 4], "border end");
        for (std::size_t r = 1; r < back[k].size(); ++r) EXPECT_EQ(back[k][r].start, back[k][r - 1].end);
        // The ticks: max(6 % of 2.5 m, 0.15 m) along the normal, the way a positive move goes.
        ASSERT_FALSE(back[4 + k].empty());
        expect_near(back[4 + k].front().start, c[k], "tick start");
        expect_near(back[4 + k].back().end, c[k] + Vec3{0, 0.15f, 0}, "tick end");
    }
    EXPECT_EQ(visibility(back[0]), (std::vector<bool>{true})) << "the top border is in sight";
    EXPECT_EQ(visibility(back[2]), (std::vector<bool>{true, false, true})) << "the wall covers the bottom one";
    const float hidden_from = back[2][1].start.x, hidden_to = back[2][1].end.x;
    EXPECT_NEAR(std::fabs(hidden_from), 1.15f, 0.1f);
    EXPECT_NEAR(std::fabs(hidden_to), 1.15f, 0.1f);

    // The active plane cuts the wall away while Section Cut is on: the key sees the switch.
    add_plane("Cutter", {0, -0.5f, 0}, {0, 1, 0}, true);
    EXPECT_EQ(section_plane_outlines()[0][2].size(), 3u) << "the cut is still off";
    state_.section_cut_on = true;
    EXPECT_EQ(visibility(section_plane_outlines()[0][2]), (std::vector<bool>{true}));
    // A moved plane and a moved camera are rebuilt.
    state_.section_cut_on = false;
    plane(0).point = {0, 4, 0};
    ASSERT_TRUE(section_plane_corners(plane(0), c));
    expect_near(section_plane_outlines()[0][0].front().start, c[0], "moved plane");
    state_.view_camera.eye = {0, -20, -5};
    EXPECT_EQ(visibility(section_plane_outlines()[0][2]), (std::vector<bool>{true})) << "seen from below";
}

TEST_F(SectionOutlines, TheVisibleCutPiecesLeaveOutWhatTheModelHides) {
    const SectionPlane keep{"", {0, 3, 0}, {0, 1, 0}, true};
    const SectionPlane cut_away{"", {0, 0.5f, 0}, {0, -1, 0}, true};
    const Vec3 a{-3, 3, -1.25f}, b{3, 3, -1.25f};
    // Across the wall: the two ends in sight; wholly behind it: nothing; a lone point is no
    // segment.
    std::vector<Vec3> pieces = visible_cut_segments(keep, {a, b, {-0.5f, 3, -1.25f}, {0.5f, 3, -1.25f}, a});
    ASSERT_EQ(pieces.size(), 4u);
    expect_near(pieces[0], a, "first start");
    EXPECT_NEAR(pieces[1].x, -1.15f, 0.15f);
    EXPECT_NEAR(pieces[2].x, 1.15f, 0.15f);
    expect_near(pieces[3], b, "last end");
    // The plane's cut-away side does not hide: one piece from end to end.
    pieces = visible_cut_segments(cut_away, {a, b});
    ASSERT_EQ(pieces.size(), 2u);
    expect_near(pieces[0], a, "start");
    expect_near(pieces[1], b, "end");
    EXPECT_TRUE(visible_cut_segments(keep, {}).empty());

    // The budget: each segment costs its pieces + 1 of 6,000; once short, a segment is one
    // piece, whose middle here lies behind the wall.
    float pixels = 0;
    ASSERT_TRUE(segment_screen_length(a, b, pixels));
    const auto n = static_cast<std::size_t>(std::min(64.0f, std::trunc(pixels / 6.0f)));
    ASSERT_GE(n, 8u);
    std::vector<Vec3> many;
    for (int i = 0; i < 400; ++i) {
        many.push_back(a);
        many.push_back(b + Vec3{0, 0, i * 1e-6f});
    }
    EXPECT_EQ(visible_cut_segments(keep, many).size(), 4 * (6000 / (n + 1)));
}

TEST_F(SectionPlanes, RenameAndUpdateActOnTheActivePlaneOnlyWhileTheCutIsOn) {
    state_.status_text.clear();
    ctrl_alt(VK_OEM_1);
    EXPECT_EQ(state_.status_text, "Sections empty \xe2\x80\x94 nothing to rename");
    ctrl_alt('X');
    EXPECT_EQ(state_.status_text, "Sections empty \xe2\x80\x94 nothing to update");
    add_plane("Front", {1, 1, 1}, {1, 0, 0});
    add_plane("Section 1", {2, 2, 2}, {0, 0, 1}, true);
    // Cut off: plane 0 even though plane 1 is active; its name is taken by plane 1.
    ctrl_alt(VK_OEM_1);
    EXPECT_EQ(plane(0).name, "Section 1_2");
    EXPECT_EQ(state_.status_text, "Section renamed to Section 1_2.");
    ctrl_alt('X');
    expect_near(plane(0).point, {0, 6, 0}, "empty model: y = 6");
    expect_near(plane(0).normal, {0, 1, 0}, "normal");
    EXPECT_EQ(state_.status_text, "Section 1_2 updated.");
    // Cut on: the active plane; its own name is kept and the command runs anyway.
    state_.section_cut_on = true;
    state_.document.sections[1].name = "Section 2";
    ctrl_alt(VK_OEM_1);
    EXPECT_EQ(plane(1).name, "Section 2");
    EXPECT_EQ(state_.status_text, "Section renamed to Section 2.");
    command(1624);
    expect_near(plane(1).normal, {0, 1, 0}, "updated by the menu entry");
    EXPECT_TRUE(plane(1).active);
    EXPECT_EQ(section_action_target(), 1);
}

TEST_F(SectionPlanes, ZoomFitsTheSelectedPlaneOrFallsBackToTheSelection) {
    add_plane("P", {30, 0, 0}, {0, 1, 0});
    state_.selected_section = 0;
    command(3214);
    EXPECT_EQ(state_.status_text, "Zoomed to the section plane.");
    EXPECT_NEAR(state_.orbit_target.x, 30.0f, 1e-3f);
    // A plane without a normal cannot be zoomed to: the view stays where it was.
    plane(0).normal = {0, 0, 0};
    state_.status_text = "before";
    const Vec3 target = state_.orbit_target;
    command(3214);
    EXPECT_EQ(state_.status_text, "before");
    EXPECT_EQ(state_.orbit_target.x, target.x);
    // No plane selected, a group selected: the group's box.
    SceneNode* group = state_.document.create_group(state_.document.root(), "G");
    test::add_box(state_.document.mutable_node_mesh(group), {-20, 0, 0}, {-18, 2, 2});
    state_.selected_section = -1;
    state_.node_selection = {group};
    command(3214);
    EXPECT_EQ(state_.status_text, "Zoom Selection");
    EXPECT_NEAR(state_.orbit_target.x, -19.0f, 1e-3f);
}

}  // namespace
}  // namespace zelkor
