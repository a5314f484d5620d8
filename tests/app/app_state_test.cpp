/*
 * Checks the start values of AppState, the switching of the current state, and the way settings
 * travel between that state and the settings file. app() yields whichever state is current, and
 * ScopedAppState swaps in another for a block, which lets a test load into a fresh state beside
 * the one it saved from. Saving runs from capture_settings to save_settings; loading goes back
 * through load_startup_settings or apply_settings.
 */
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/document/persistence_services.h"
#include "platform/files.h"
#include "shell_fixture.h"

using namespace zelkor;

TEST(AppState, StartsWithTheDocumentedDefaults) {
    AppState s;
    // The pointer refers into the state's own document, so it is valid only as long as that state
    // lives.
    EXPECT_EQ(s.root_mesh, &s.document.model_mesh());
    EXPECT_EQ(s.ssaa, 2);
    EXPECT_EQ(s.pathtrace_samples, 4);
    // Exact float comparison works here because the expected values are float literals and nothing
    // has been computed from the defaults.
    EXPECT_EQ(s.soften_angle_deg, 30.0f);
    EXPECT_EQ(s.scene_transition_s, 2.0f);
    EXPECT_EQ(s.scene_delay_s, 0.0f);
    EXPECT_FALSE(s.scene_loop);
    EXPECT_FALSE(s.shadows_on);
    EXPECT_EQ(s.shadow_day, 312);
    EXPECT_EQ(s.shadow_minute, 810);
    EXPECT_EQ(s.view_camera.eye.x, 16.0f);
    EXPECT_EQ(s.view_camera.eye.y, -22.0f);
    EXPECT_EQ(s.view_camera.eye.z, 12.0f);
    EXPECT_EQ(s.view_camera.target.y, 6.0f);
    EXPECT_EQ(s.view_camera.fov, 42.0f);
    EXPECT_FALSE(s.view_camera.ortho);
    EXPECT_EQ(s.view_camera.ortho_height, 20.0f);
    EXPECT_EQ(s.orbit_yaw, -0.9f);
    EXPECT_EQ(s.orbit_pitch, 0.117f);
    EXPECT_EQ(s.orbit_distance, 28.0f);
    EXPECT_EQ(s.view_width, 1280);
    EXPECT_EQ(s.view_height, 720);
    EXPECT_EQ(s.hovered_face, -1);
    EXPECT_TRUE(s.scene_dirty);
    EXPECT_TRUE(s.gl_enabled);
    EXPECT_FALSE(s.gl_failed);
    EXPECT_EQ(s.active_tool_kind, 0);
    EXPECT_EQ(s.active_tool, nullptr);
    EXPECT_EQ(s.text3d_font, "Arial");
    EXPECT_EQ(s.dragged_toolbar, -1);
    EXPECT_EQ(s.playback_scene.fov, 45.0f);
    EXPECT_EQ(s.tool_context.pick_radius, 0.2f);
    EXPECT_EQ(s.tool_context.frame.scale, 1.0f);
    EXPECT_EQ(s.tool_context.hover_face, -1);
    EXPECT_EQ(s.tool_context.hover_edge, -1);
    EXPECT_EQ(s.tool_context.material, -1);
    EXPECT_TRUE(s.edit_frame.is_identity);
}

TEST(AppState, ScopedStateIsCurrentForItsBlock) {
    AppState& program = app();
    {
        AppState mine;
        // Declared after the state it installs, so it is destroyed first and app() never refers to
        // a dead object.
        ScopedAppState guard(mine);
        EXPECT_EQ(&app(), &mine);
    }
    EXPECT_EQ(&app(), &program);
}

class AppSettings : public zelkor::testing::ShellTest {};

TEST_F(AppSettings, WithoutASettingsFileTheKeysAreSavedWithTheirDefaults) {
    const Settings s = capture_settings();
    Settings defaults;
    // A plain Settings does not carry the toolbar text that a capture does, so the default layout
    // is filled in before comparing.
    defaults.toolbars = ToolbarLayout{}.to_text();
    EXPECT_EQ(s, defaults);
    EXPECT_EQ(s.workspace, Workspace::All);
    EXPECT_TRUE(s.world_axes && s.scale_figure && s.tray_docked && s.scene_tabs && s.tray_instructor_open &&
                s.tray_entity_open && s.show_edges && s.guides_visible && s.dims_visible && s.show_welcome);
    EXPECT_EQ(s.ssaa, 2);
    EXPECT_EQ(s.pathtrace_samples, 4);
    EXPECT_EQ(s.soften_angle_deg, 30.0f);
    EXPECT_EQ(s.scene_transition_s, 2.0f);
    EXPECT_EQ(s.shape_segments, 24);
    EXPECT_EQ(s.arc_segments, 12);
}

TEST_F(AppSettings, SavedSettingsComeBackAndBadValuesAreIgnored) {
    app().workspace = Workspace::Furniture;
    app().world_axes = false;
    app().fog = 0.25f;
    app().ssaa = 4;
    recent_files() = {"/m/a.zelk", "/m/b.zelk"};
    ASSERT_TRUE(save_settings(settings_path(), capture_settings()));
    {
        AppState fresh;
        ScopedAppState guard(fresh);
        // Emptied so that the list checked below can only come from the file.
        recent_files().clear();
        load_startup_settings();
        EXPECT_EQ(fresh.workspace, Workspace::Furniture);
        EXPECT_FALSE(fresh.world_axes);
        EXPECT_EQ(fresh.fog, 0.25f);
        EXPECT_EQ(fresh.ssaa, 4);
        EXPECT_EQ(recent_files(), (std::vector<std::string>{"/m/a.zelk", "/m/b.zelk"}));
    }
    AppState other;
    ScopedAppState guard(other);
    Settings bad;
    // Unusable values do not fail the call; each is judged alone. The default ssaa is 2, so the 4
    // below shows that 1e300 was clamped and not skipped, while the other three keep their
    // defaults.
    ASSERT_TRUE(apply_settings_json(R"({"workspace":"nowhere","ssaa":1e300,"fog":"x","world_axes":3})", bad));
    apply_settings(bad);
    EXPECT_EQ(other.workspace, Workspace::All);
    EXPECT_EQ(other.ssaa, 4);  // clamped, never refused
    EXPECT_EQ(other.fog, 0.0f);
    EXPECT_TRUE(other.world_axes);
    // A file that is not JSON leaves the defaults.
    ASSERT_TRUE(platform::write_file_atomic(settings_path(), "not json").ok);
    // The result equals a plain Settings, so its toolbar text is the unfilled default, unlike that
    // of a captured one.
    EXPECT_EQ(load_settings(settings_path()), Settings{});
}
