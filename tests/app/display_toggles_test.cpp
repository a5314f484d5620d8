// The View menu's switches: plain flags with their two texts, the face styles that keep at
// most one of X-ray, Wireframe and Hidden Line and give the Edges setting back, the
// anti-aliasing level, the projection's parallel height, and the ids and keys reaching them.
#include "app/actions/display_toggles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/app_state.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

// All cases run on one state. Two flips bring a flag back to where it began, so no case disturbs
// the next.
TEST(DisplayToggles, PlainFlagsFlipWithTheirTexts) {
    AppState s;
    struct Case {
        const char* name;
        std::function<void(AppState&)> toggle;
        // A pointer to member lets one loop read a different bool of the same state in each case.
        // The edge styles share one toggle that takes a name, so lambdas bind it.
        bool AppState::*flag;
        const char* on;
        const char* off;
    };
    const Case cases[] = {
        {"guides", do_toggle_guides, &AppState::guides_visible, "Guides ON (Ctrl+\\)", "Guides OFF (Ctrl+\\)"},
        {"dims", do_toggle_dimensions, &AppState::dims_visible, "Dims ON (Ctrl+Shift+\\)",
         "Dims OFF (Ctrl+Shift+\\)"},
        {"hidden geometry", toggle_hidden_geometry, &AppState::hidden_geometry,
         "Hidden Geometry — hidden faces, edges and groups shown as ghosts", "Hidden Geometry off"},
        {"profiles", toggle_profiles, &AppState::profiles, "Profiles — silhouette edges drawn bold", "Profiles off"},
        {"back edges", [](AppState& a) { toggle_edge_style_named(a, "back edges"); }, &AppState::back_edges,
         "Back Edges — hidden edges drawn dashed", "Back Edges off"},
        {"extension", [](AppState& a) { toggle_edge_style_named(a, "extension"); }, &AppState::extension,
         "Extension — edges run a little past their ends", "Extension off"},
        {"depth cue", [](AppState& a) { toggle_edge_style_named(a, "depth cue"); }, &AppState::depth_cue,
         "Depth Cue — nearer edges drawn heavier", "Depth Cue off"},
    };
    for (const Case& c : cases) {
        // The start value is read, not assumed, because the defaults differ. Guides begin on, so
        // the first flip expects false and the OFF text and the second true and the ON text; back
        // edges run the other way round.
        const bool start = s.*c.flag;
        for (int i = 0; i < 2; ++i) {
            // Cleared before each flip, so the check below proves that this flip marked the scene
            // and not an earlier one.
            s.scene_dirty = false;
            c.toggle(s);
            EXPECT_EQ(s.*c.flag, i == 0 ? !start : start) << c.name;
            EXPECT_EQ(s.status_text, s.*c.flag ? c.on : c.off) << c.name;
            EXPECT_TRUE(s.scene_dirty) << c.name;
        }
    }
    // A marker text: an unknown style name must return false and leave the status line alone.
    s.status_text = "kept";
    EXPECT_FALSE(toggle_edge_style_named(s, "silhouette"));
    EXPECT_EQ(s.status_text, "kept");
}

TEST(DisplayToggles, FaceStylesStayExclusiveAndGiveTheEdgesSettingBack) {
    AppState s;
    // Adds the three bools, so 1 means exactly one style is on. It captures by reference and
    // therefore reads the state as it is at each call.
    auto styles = [&] { return int(s.wireframe) + int(s.xray) + int(s.hidden_line); };
    // Edges are on by default. They start off here, because otherwise forcing them on and
    // restoring them would look the same.
    s.show_edges = false;
    do_toggle_wireframe(s);
    EXPECT_TRUE(s.wireframe);
    EXPECT_TRUE(s.show_edges);
    EXPECT_EQ(s.status_text, "Wireframe — faces hidden, edges only");
    do_toggle_wireframe(s);
    EXPECT_FALSE(s.show_edges);
    EXPECT_EQ(s.status_text, "Wireframe off");
    // Wireframe, Hidden Line, X-ray on, X-ray off: one style at a time, the setting back after X-ray.
    do_toggle_wireframe(s);
    // Hidden Line takes over while the edges are already forced on. Saving the setting afresh here
    // would store that forced "on", and the X-ray step below would then leave the edges showing.
    do_toggle_hidden_line(s);
    EXPECT_EQ(styles(), 1);
    EXPECT_TRUE(s.hidden_line);
    EXPECT_TRUE(s.show_edges);  // Hidden Line still forces the edges, with the saved setting kept
    EXPECT_EQ(s.status_text, "Hidden Line — flat white faces, edges only");
    // X-ray doesn't force the edges, so switching to it already gives back the saved "off".
    do_toggle_xray(s);
    EXPECT_EQ(styles(), 1);
    EXPECT_TRUE(s.xray);
    EXPECT_FALSE(s.show_edges);
    EXPECT_EQ(s.status_text, "X-ray — faces translucent");
    do_toggle_xray(s);
    EXPECT_EQ(styles(), 0);
    EXPECT_FALSE(s.show_edges);
    EXPECT_EQ(s.status_text, "X-ray off");
    // X-ray then Wireframe: Wireframe saves "off" and forces the edges; off restores off.
    do_toggle_xray(s);
    do_toggle_wireframe(s);
    EXPECT_EQ(styles(), 1);
    EXPECT_TRUE(s.show_edges);
    do_toggle_wireframe(s);
    EXPECT_FALSE(s.show_edges);
}

TEST(DisplayToggles, FaceStyleSelectorKeepsTheActiveStyleAndSetsMonochrome) {
    AppState s;
    auto styles = [&] { return int(s.wireframe) + int(s.xray) + int(s.hidden_line); };
    struct Step {
        // The selector's order: 0 Wireframe, 1 Hidden Line, 2 Shaded, 3 X-ray, 4 Monochrome. The
        // bools after it are the whole state expected once the step is done.
        std::uint32_t index;
        bool wireframe, hidden_line, xray, monochrome, edges;
        const char* status;
    };
    s.show_edges = false;
    // Starts on, so the first step shows that choosing Wireframe also clears Monochrome.
    s.monochrome = true;
    // The steps build on each other, so their order matters. The second row repeats index 0, where
    // a toggle would switch Wireframe off. The last goes from forced edges to Shaded and expects
    // the setting "off" again.
    const Step steps[] = {
        {0, true, false, false, false, true, "Face style: Wireframe"},
        {0, true, false, false, false, true, "Face style: Wireframe"},  // chosen again: kept
        {1, false, true, false, false, true, "Face style: Hidden Line"},
        {4, false, false, false, true, false, "Face style: Monochrome"},  // Edges setting back
        {3, false, false, true, false, false, "Face style: X-ray"},
        {0, true, false, false, false, true, "Face style: Wireframe"},
        {2, false, false, false, false, false, "Face style: Shaded"},
    };
    for (const Step& t : steps) {
        set_face_style(s, t.index);
        // At most one and not exactly one: Shaded and Monochrome have none of the three flags set.
        EXPECT_LE(styles(), 1) << t.status;
        EXPECT_EQ(s.wireframe, t.wireframe) << t.status;
        EXPECT_EQ(s.hidden_line, t.hidden_line) << t.status;
        EXPECT_EQ(s.xray, t.xray) << t.status;
        EXPECT_EQ(s.monochrome, t.monochrome) << t.status;
        EXPECT_EQ(s.show_edges, t.edges) << t.status;
        EXPECT_EQ(s.status_text, t.status);
    }
    s.status_text = "kept";
    // One past the last index, 4: the call is ignored and writes no status.
    set_face_style(s, 5);
    EXPECT_EQ(s.status_text, "kept");
}

TEST(DisplayToggles, DisplayFlagsByIndex) {
    AppState s;
    // Addresses are compared, not values, since many flags hold the same value and a swapped pair
    // would go unnoticed. The position in this list is the index.
    bool* const expected[] = {&s.show_edges, &s.profiles, &s.back_edges, &s.extension, &s.depth_cue,
                              &s.back_faces_tinted, &s.monochrome, &s.wireframe, &s.xray, &s.hidden_line,
                              &s.guides_visible, &s.dims_visible, &s.world_axes, &s.hidden_geometry};
    // The defaults of a fresh state in the same order; index 5, the tinted back faces, is true,
    // for example.
    const bool initial[] = {true, true, false, false, false, true, false, false, false, false, true, true, true, false};
    for (std::uint32_t i = 0; i < 14; ++i) {
        EXPECT_EQ(display_flag(s, i), expected[i]) << i;
        EXPECT_EQ(*display_flag(s, i), initial[i]) << i;
    }
    EXPECT_EQ(display_flag(s, 14), nullptr);
    // The value -1 takes as an unsigned 32-bit index; it must give null like any index past 13.
    EXPECT_EQ(display_flag(s, 0xFFFFFFFFu), nullptr);
}

TEST(DisplayToggles, AntiAliasingAndProjection) {
    AppState s;
    s.ssaa = 4;  // from the settings
    do_toggle_antialiasing(s);
    // Off is level 1. Switching on again gives 2, not the 4 that was set before.
    EXPECT_EQ(s.ssaa, 1);
    EXPECT_EQ(s.status_text, "Anti-aliasing off.");
    do_toggle_antialiasing(s);
    EXPECT_EQ(s.ssaa, 2);
    EXPECT_EQ(s.status_text, "Anti-aliasing on.");
    // Parallel keeps the perspective view's height at the target; back to perspective as it was.
    struct Case {
        float fov;
        float eye_to_target;
        float height;
    };
    // The height is 2 * distance * tan(fov / 2), with fov in degrees: 60 at distance 1 gives about
    // 1.155, and 35 at distance 28 about 17.66. A fov of 0 would make it 0, so a height of 20 is
    // expected instead.
    for (const Case c : {Case{60.0f, 1.0f, 2.0f * std::tan(30.0f * 3.1415927f / 180.0f)}, Case{0.0f, 1.0f, 20.0f},
                         Case{35.0f, 28.0f, 2.0f * 28.0f * std::tan(17.5f * 3.1415927f / 180.0f)}}) {
        s.view_camera.ortho = false;
        s.view_camera.fov = c.fov;
        s.view_camera.eye = {0, 0, 1.68f};
        // Eye and target differ in x alone, so eye_to_target is the exact distance between them.
        s.view_camera.target = {c.eye_to_target, 0, 1.68f};
        // The round trip must leave the orbit distance as it was, whatever the gap between eye and
        // target.
        const float distance = s.orbit_distance;
        do_toggle_projection(s);
        EXPECT_TRUE(s.view_camera.ortho);
        EXPECT_NEAR(s.view_camera.ortho_height, c.height, 1e-4f) << c.fov;
        EXPECT_EQ(s.status_text, "Ortho ON");
        do_toggle_projection(s);
        EXPECT_FALSE(s.view_camera.ortho);
        EXPECT_EQ(s.status_text, "Perspective ON");
        EXPECT_EQ(s.orbit_distance, distance);
    }
}

using ViewSwitches = testing::WindowInput;

TEST_F(ViewSwitches, IdsAndKeysReachThem) {
    struct Case {
        CommandId id;
        const char* status;
    };
    // Sent in this order to one state. 2023, 2024 and 2025 each report "on" because each style
    // replaces the one before, and 2026 reports "off" because profiles start on.
    const Case cases[] = {
        {1009, "Anti-aliasing off."},     {1010, "Ortho ON"},
        {1011, "Guides OFF (Ctrl+\\)"},   {1012, "Dims OFF (Ctrl+Shift+\\)"},
        {1302, "Default Tray hidden"},    {2023, "X-ray — faces translucent"},
        {2024, "Wireframe — faces hidden, edges only"}, {2025, "Hidden Line — flat white faces, edges only"},
        {2026, "Profiles off"},           {2027, "Hidden Geometry — hidden faces, edges and groups shown as ghosts"},
        {2028, "Back Edges — hidden edges drawn dashed"}, {2029, "Extension — edges run a little past their ends"},
        {2050, "Depth Cue — nearer edges drawn heavier"},
    };
    for (const Case& c : cases) {
        state_.scene_dirty = false;
        command(c.id);
        EXPECT_EQ(state_.status_text, c.status) << c.id;
        EXPECT_TRUE(state_.scene_dirty) << c.id;
    }
    // F7 switches anti-aliasing back on; Parallel Projection from the menu names itself.
    key(VK_F1 + 6);
    EXPECT_EQ(state_.status_text, "Anti-aliasing on.");
    // The table sent 1010 once, so the view is parallel at this point and 1610 has something to
    // change; 1609 then changes it back. Their texts differ from the "Ortho ON" and "Perspective
    // ON" of the toggle.
    command(1610);
    EXPECT_FALSE(state_.view_camera.ortho);
    EXPECT_EQ(state_.status_text, "Perspective");
    command(1609);
    EXPECT_TRUE(state_.view_camera.ortho);
    EXPECT_GT(state_.view_camera.ortho_height, 0.001f);
    EXPECT_EQ(state_.status_text, "Parallel projection");
}

// Hiding the section planes drops the selected plane; the cut stays on, and showing them
// again brings no selection back.
TEST_F(ViewSwitches, SectionPlanesHideWithTheirSelectionAndTheCutStays) {
    state_.document.sections.push_back(SectionPlane{});
    state_.selected_section = 0;
    // Read before the command, so the test holds whichever way the cut is set by default.
    const bool cut = state_.section_cut_on;
    // The same command hides and shows. If the planes began hidden, the first send would show them
    // and the checks below would be testing the wrong half.
    ASSERT_TRUE(state_.section_planes_shown);
    state_.scene_dirty = false;
    command(3309);
    EXPECT_FALSE(state_.section_planes_shown);
    // -1 stands for no selected plane; index 0 was selected above.
    EXPECT_EQ(state_.selected_section, -1);
    EXPECT_EQ(state_.section_cut_on, cut);
    EXPECT_EQ(state_.status_text, "Section planes hidden (the cut stays on)");
    EXPECT_TRUE(state_.scene_dirty);
    state_.scene_dirty = false;
    command(3309);
    EXPECT_TRUE(state_.section_planes_shown);
    EXPECT_EQ(state_.selected_section, -1);
    EXPECT_EQ(state_.status_text, "Section planes shown");
    EXPECT_TRUE(state_.scene_dirty);
}

}  // namespace
}  // namespace zelkor
