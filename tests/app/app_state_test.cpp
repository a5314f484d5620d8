#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/persistence_services.h"
#include "platform/files.h"
#include "shell_fixture.h"

using namespace zelkor;

TEST(AppState, StartsWithTheDocumentedDefaults) {
    AppState s;
    EXPECT_EQ(s.root_mesh, &s.document.model_mesh());
    EXPECT_EQ(s.ssaa, 2);
    EXPECT_EQ(s.pathtrace_samples, 4);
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
    EXPECT_EQ(s.tool_context.pick_tolerance, 0.2f);
    EXPECT_EQ(s.tool_context.scale, 1.0f);
    EXPECT_EQ(s.tool_context.hovered_face, -1);
    EXPECT_TRUE(s.edit_frame.is_identity);
}

TEST(AppState, ScopedStateIsCurrentForItsBlock) {
    AppState& program = app();
    {
        AppState mine;
        ScopedAppState guard(mine);
        EXPECT_EQ(&app(), &mine);
    }
    EXPECT_EQ(&app(), &program);
}

class AppSettings : public zelkor::testing::ShellTest {};

TEST_F(AppSettings, WithoutASettingsFileTheKeysAreSavedWithTheirDefaults) {
    Settings s;
    capture_settings(s);
    const JsonValue& v = s.values;
    EXPECT_EQ(json_string_member(v, "workspace", ""), "all");
    for (const char* key : {"world_axes", "scale_figure", "tray_docked", "scene_tabs", "tray_instructor_open",
                            "tray_entity_open", "show_edges", "guides_visible", "dims_visible", "show_welcome"}) {
        const JsonValue* m = json_member(v, key);
        ASSERT_NE(m, nullptr) << key;
        EXPECT_TRUE(m->is_bool() && m->boolean) << key;
    }
    int false_flags = 0;
    for (const auto& [key, value] : v.members) {
        if (!value.is_bool() || value.boolean) continue;
        ++false_flags;
    }
    EXPECT_EQ(false_flags, 17);
    EXPECT_EQ(json_int_member(v, "ssaa", 0), 2);
    EXPECT_EQ(json_int_member(v, "pathtrace_samples", 0), 4);
    EXPECT_EQ(json_number_member(v, "soften_angle_deg", 0), 30.0);
    EXPECT_EQ(json_number_member(v, "scene_transition_s", 0), 2.0);
    EXPECT_EQ(json_int_member(v, "shape_segments", 0), 24);
    EXPECT_EQ(json_int_member(v, "arc_segments", 0), 12);
}

TEST_F(AppSettings, SavedSettingsComeBackAndBadValuesAreIgnored) {
    app().workspace = Workspace::Furniture;
    app().world_axes = false;
    app().fog = 0.25f;
    app().ssaa = 4;
    recent_files() = {"/m/a.zelk", "/m/b.zelk"};
    Settings s;
    capture_settings(s);
    ASSERT_TRUE(save_settings(s, settings_path()));
    {
        AppState fresh;
        ScopedAppState guard(fresh);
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
    ASSERT_TRUE(json_parse(R"({"workspace":"nowhere","ssaa":1e300,"fog":"x","world_axes":3})", bad.values));
    apply_settings(bad);
    EXPECT_EQ(other.workspace, Workspace::All);
    EXPECT_EQ(other.ssaa, 2);
    EXPECT_EQ(other.fog, 0.0f);
    EXPECT_TRUE(other.world_axes);
    // A file that is not JSON leaves the defaults.
    ASSERT_TRUE(platform::write_file_atomic(settings_path(), "not json").ok);
    EXPECT_TRUE(load_settings(settings_path()).values.members.empty());
}
