// The 2D plan view: switching it on and off, storey steps, the section kept until the model
// or the cut plane changes, the floor snap's tolerance, the click point and the prompts.
#include "app/actions/plan_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/actions/tool_switching.h"
#include "support/box_mesh.h"
#include "tools/tool.h"
#include "window_input_fixture.h"

namespace zelkor::testing {
namespace {

using PlanView = WindowInput;

// Two walls, 0.2 thick and 3 high, meeting at a corner at (4, 0).
void add_walls(Mesh& mesh) {
    // The second wall starts at y = 0.2, where the first one ends, so the boxes touch without
    // overlapping and the outer corner is at (4, 0).
    zelkor::test::add_box(mesh, {0, 0, 0}, {4, 0.2f, 3});
    zelkor::test::add_box(mesh, {3.8f, 0.2f, 0}, {4, 4, 3});
}

TEST_F(PlanView, SwitchingOnLooksDownOrthographicAndWritesTheSummary) {
    add_walls(*state_.root_mesh);
    ASSERT_FALSE(state_.view_camera.ortho);
    command(1036);
    // A reference, so the checks after switching off read the live state and not a copy.
    const PlanViewState& p = state_.plan;
    EXPECT_TRUE(p.plan_view);
    EXPECT_TRUE(state_.view_camera.ortho);
    EXPECT_EQ(state_.orbit_yaw, -1.5708f);
    // 1.5533 radians is about 89 degrees, just short of straight down.
    EXPECT_EQ(state_.orbit_pitch, 1.5533f);
    // The view before the switch is put on the list of previous views once.
    EXPECT_EQ(input_state().previous_views.size(), 1u);
    // A search limited to position 0 that returns 0 is a test for a prefix.
    EXPECT_EQ(state_.status_text.rfind("Plan view of the storey at ", 0), 0u) << state_.status_text;
    EXPECT_NE(state_.status_text.find(" above the floor."), std::string::npos);
    EXPECT_NE(state_.status_text.find("  [View > Plan Storey Up/Down]"), std::string::npos);
    EXPECT_EQ(state_.status_text.find("[BUG"), std::string::npos);
    EXPECT_EQ(p.plan_text, state_.status_text);
    // The cut lies 1.2 above the storey's base, which is 0 here.
    EXPECT_FLOAT_EQ(p.section.settings.section_z, 1.2f);
    EXPECT_GT(p.section.plan.lines.size(), 0u);
    // Off: the camera stays, the snap data goes.
    const Vec3 eye = state_.view_camera.eye;
    // The same command toggles. Switching off must empty both the summary and the snap segments,
    // or later picks could use walls from a section no longer shown.
    command(1036);
    EXPECT_FALSE(p.plan_view);
    EXPECT_EQ(state_.status_text, "Plan view OFF");
    EXPECT_TRUE(p.plan_text.empty());
    EXPECT_TRUE(p.snap_data.segments.empty());
    EXPECT_EQ(state_.view_camera.eye, eye);
}

// A step is 3.3, so two steps up give a base of 6.6. Stepping works while plan view is off, and
// the status then says so.
TEST_F(PlanView, StoreyStepsWithPlanViewOffAndTheNextSwitchCutsThere) {
    command(1037);
    command(1037);
    EXPECT_FLOAT_EQ(state_.plan.storey_base, 6.6f);
    EXPECT_EQ(state_.status_text.rfind("Plan storey base ", 0), 0u);
    EXPECT_NE(state_.status_text.find(" (plan view is off — View > 2D Plan View)"),
              std::string::npos);
    command(1036);
    // Base 6.6 plus the cut height 1.2.
    EXPECT_NEAR(state_.plan.section.settings.section_z, 7.8f, 1e-5f);
    // Down below the ground is allowed.
    for (int i = 0; i < 4; ++i) command(1038);
    // Four steps down from 6.6: 6.6 - 13.2 = -6.6. The tolerance absorbs rounding from the
    // repeated steps.
    EXPECT_NEAR(state_.plan.storey_base, -6.6f, 1e-4f);
    EXPECT_EQ(state_.status_text, state_.plan.plan_text);
}

TEST_F(PlanView, TheSectionIsRebuiltOnlyForNewGeometryOrANewCut) {
    add_walls(*state_.root_mesh);
    EXPECT_FALSE(refresh_plan_section());  // plan view off
    command(1036);
    const std::uint64_t rebuilds = state_.plan.section.rebuilds;
    // Switching on has already built the section, so an immediate refresh finds nothing to do and
    // leaves the counter alone.
    EXPECT_FALSE(refresh_plan_section());
    EXPECT_EQ(state_.plan.section.rebuilds, rebuilds);
    zelkor::test::add_box(*state_.root_mesh, {6, 6, 0}, {7, 7, 3});
    EXPECT_TRUE(refresh_plan_section());
    EXPECT_FALSE(refresh_plan_section());
    do_plan_storey_step(1);
    // One rebuild for the added box and one for the storey step, which moves the cut plane and
    // rebuilds without a separate refresh call.
    EXPECT_EQ(state_.plan.section.rebuilds, rebuilds + 2);
    // An empty model has nothing to cut but still answers.
    AppState empty;
    ScopedAppState scope(empty);
    do_toggle_plan_view();
    EXPECT_EQ(empty.status_text.rfind("Plan view of the storey at ", 0), 0u);
}

// The tolerance is 12 pixels expressed in model units, held between 0.001 and 0.5. The very large
// and very small view heights drive it to each bound.
TEST_F(PlanView, TheSnapToleranceStopsAtItsBounds) {
    command(1036);
    struct Case {
        float height;
        float expected;
    };
    for (const Case c :
         {Case{20.0f, 20.0f / state_.view_height * 12.0f}, Case{1e5f, 0.5f}, Case{1e-3f, 0.001f}}) {
        state_.view_camera.ortho_height = c.height;
        // The tolerance is worked out again on each pick, so a zoom takes effect with the next
        // one.
        plan_snap_at_screen(state_.view_width / 2, state_.view_height / 2);
        EXPECT_NEAR(state_.plan.plan_snap_tolerance, c.expected, 1e-6f) << c.height;
    }
    // Perspective: from the orbit distance.
    state_.view_camera.ortho = false;
    state_.view_camera.fov = 60.0f;
    state_.orbit_distance = 10.0f;
    // Half of the 60 degree field is 30 degrees, so at distance 10 the view covers tan(30°) * 20,
    // about 11.55 units, which is then shared among the pixel rows.
    EXPECT_NEAR(model_units_per_pixel(),
                std::tan(30.0f * 3.1415927f / 180.0f) * 20.0f / state_.view_height, 1e-7f);
    state_.view_height = 0;
    // A window without height would mean a division by zero, so a fixed 0.05 is returned.
    EXPECT_EQ(model_units_per_pixel(), 0.05f);
}

TEST_F(PlanView, ALineClickSnapsToTheWallCornerOnTheFloor) {
    add_walls(*state_.root_mesh);
    command(1036);
    state_.view_camera.ortho_height = 12.0f;
    state_.orbit_target = {2, 2, 0};
    update_camera_from_orbit();
    activate_tool(kToolLine);
    // Two pixels off the outer corner (4, 0).
    auto px = pixel_of({4.0f, 0.0f, 0.0f});
    // Two pixels each way is well within the 12-pixel tolerance, so the cursor takes the corner;
    // kind 1 is worded as "Endpoint" in the prompt.
    move(px[0] + 2, px[1] + 2);
    EXPECT_EQ(state_.plan.snap.snap.kind, 1);
    EXPECT_NE(state_.status_text.find(" Storey at "), std::string::npos) << state_.status_text;
    EXPECT_NE(state_.status_text.find(". Endpoint"), std::string::npos) << state_.status_text;
    // The pick gives the snapped corner, not the point under the cursor, and its z is exactly the
    // floor's height.
    const Vec3 p = plan_pick_at_screen(px[0] + 2, px[1] + 2);
    EXPECT_NEAR(p.x, 4.0f, 1e-4f);
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    EXPECT_EQ(p.z, 0.0f);
    // The snap prompt has replaced the summary in the status line, so the stored summary is
    // dropped with it.
    EXPECT_TRUE(state_.plan.plan_text.empty());
    // The Select tool takes no plan snaps: the hover resets it.
    activate_tool(kToolSelect);
    refresh_plan_hover();
    EXPECT_FALSE(state_.plan.snap.on_plane);
}

TEST_F(PlanView, ThePromptKeepsTheSummaryOverEmptyFloor) {
    add_walls(*state_.root_mesh);
    activate_tool(kToolLine);
    command(1036);
    const std::string summary = state_.status_text;
    // A pick on the floor plane with no snap found, as over empty floor.
    PlanPickHit none;
    none.on_plane = true;
    update_plan_prompt(none);
    EXPECT_EQ(state_.status_text, summary);
    // Kind 2 is an intersection; the extended and held flags each add their own word in brackets.
    PlanPickHit endpoint = none;
    endpoint.snap.kind = 2;
    endpoint.snap.extended = true;
    endpoint.snap.held = true;
    update_plan_prompt(endpoint);
    EXPECT_NE(state_.status_text.find(" Intersection (extended) (held)"), std::string::npos)
        << state_.status_text;
    EXPECT_TRUE(state_.plan.plan_text.empty());
    EXPECT_EQ(tool_hint_state(), 0);
    // Without a prompt of its own the tool's name stands in.
    state_.active_tool.reset();
    state_.active_tool_kind = kToolLine;
    update_plan_prompt(none);
    EXPECT_EQ(state_.status_text.rfind(std::string("Plan: ") + tool_display_name(kToolLine), 0), 0u)
        << state_.status_text;
}

TEST_F(PlanView, TheSummaryWithDeveloperInfoCountsTheDrawing) {
    // Set before switching on, because the summary is written during the switch. It then takes a
    // different form, with counts of cut and beyond lines and of rings.
    state_.developer_info = true;
    zelkor::test::add_box(*state_.root_mesh, {0, 0, 0}, {4, 0.2f, 3});
    command(1036);
    const std::string& t = state_.status_text;
    EXPECT_EQ(t.rfind("Plan · storey ", 0), 0u) << t;
    EXPECT_NE(t.find(" above the floor (z "), std::string::npos) << t;
    EXPECT_NE(t.find(" cut, "), std::string::npos) << t;
    EXPECT_NE(t.find(" beyond, poche "), std::string::npos) << t;
    EXPECT_NE(t.find(" ring(s)"), std::string::npos) << t;
}

}  // namespace
}  // namespace zelkor::testing
