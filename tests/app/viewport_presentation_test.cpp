// The presentation glue without a display: the frame record and its comparison, the sun,
// the environment rule, and the way the viewport is made usable (the empty-model skip, the
// texts when no GL can be had, the time kept on every exit).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "app/view/viewport_presentation.h"
#include "shell_fixture.h"

using namespace zelkor;

namespace {

class Presentation : public zelkor::testing::ShellTest {
  protected:
    Presentation() { state_.gl_enabled = true; }
};

}  // namespace

TEST(FrameParamsEquality, FieldsComparedAsTheirKinds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    FrameKey a;
    a.width = 640;
    a.height = 480;
    a.camera.eye = {1, 2, 3};
    EXPECT_TRUE(a == a);

    struct Case {
        const char* name;
        void (*change)(FrameKey&);
        bool camera_same;
        bool settings_same;
    };
    const Case cases[] = {
        {"eye moved", [](FrameKey& p) { p.camera.eye.x += 1; }, false, true},
        {"fov", [](FrameKey& p) { p.camera.fov = 30; }, false, true},
        {"ortho flag", [](FrameKey& p) { p.camera.ortho = true; }, false, true},
        {"ortho height", [](FrameKey& p) { p.camera.ortho_height = 3; }, false, true},
        {"width", [](FrameKey& p) { p.width = 641; }, true, false},
        {"edges", [](FrameKey& p) { p.show_edges = 0; }, true, false},
        {"exposure", [](FrameKey& p) { p.exposure = 1.5f; }, true, false},
        {"fog", [](FrameKey& p) { p.fog_density = 0.1f; }, true, false},
        {"sun", [](FrameKey& p) { p.sun.x = 0.5f; }, true, false},
        {"section", [](FrameKey& p) { p.section_active = 1; }, true, false},
        {"axes moved", [](FrameKey& p) { p.axes_transform.m[12] = 1; }, true, false},
        // A negative zero is a float equal to zero, but the axes transform compares bits.
        {"axes -0", [](FrameKey& p) { p.axes_transform.m[13] = -0.0f; }, true, false},
        {"exposure -0 vs 0", [](FrameKey& p) { p.vignette = -0.0f; }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameKey b = a;
        c.change(b);
        EXPECT_EQ(FrameKey::same_view(a, b), c.camera_same);
        EXPECT_EQ(FrameKey::same_settings(a, b), c.settings_same);
        EXPECT_EQ(a == b, c.camera_same && c.settings_same);
    }
    // A NaN never matches, not even itself.
    FrameKey n = a;
    n.camera.target.y = nan;
    EXPECT_FALSE(FrameKey::same_view(n, n));
    n = a;
    n.exposure = nan;
    EXPECT_FALSE(FrameKey::same_settings(n, n));
    // A NaN in the axes transform is compared bit for bit, so the same record matches.
    n = a;
    n.axes_transform.m[0] = nan;
    EXPECT_TRUE(FrameKey::same_settings(n, n));
}

TEST(EnvFlagSet, ValueRule) {
    struct Case {
        const char* value;
        bool on;
    };
    for (const Case c : {Case{nullptr, false}, Case{"", false}, Case{"0", false}, Case{"0yes", false},
                         Case{"1", true}, Case{"yes", true}, Case{"1234567", true}, Case{"12345678", false},
                         Case{"true and more", false}}) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        EXPECT_EQ(env_flag_value_set(c.value), c.on);
    }
    ::setenv("ZELKOR_TEST_FLAG_X", "yes", 1);
    EXPECT_TRUE(env_flag_set("ZELKOR_TEST_FLAG_X"));
    ::unsetenv("ZELKOR_TEST_FLAG_X");
    EXPECT_FALSE(env_flag_set("ZELKOR_TEST_FLAG_X"));
}

TEST(SunDirection, UnitLengthClampsAndNoon) {
    auto same = [](Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    EXPECT_TRUE(same(sun_direction_for(0, 600), sun_direction_for(1, 600)));
    EXPECT_TRUE(same(sun_direction_for(-40, 600), sun_direction_for(1, 600)));
    EXPECT_TRUE(same(sun_direction_for(400, 600), sun_direction_for(366, 600)));
    EXPECT_TRUE(same(sun_direction_for(172, 1500), sun_direction_for(172, 1440)));
    EXPECT_TRUE(same(sun_direction_for(172, -5), sun_direction_for(172, 0)));
    for (int day : {1, 80, 172, 355}) {
        for (int minute : {0, 360, 720, 1080}) {
            const Vec3 d = sun_direction_for(day, minute);
            EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1.0, 1e-5);
        }
    }
    // Noon has no east-west part. At this latitude (21 degrees north) the midsummer sun
    // stands a little north of the zenith, the midwinter sun low in the south.
    const Vec3 noon = sun_direction_for(172, 720);
    EXPECT_NEAR(noon.x, 0.0f, 1e-6);
    EXPECT_GT(noon.y, 0.0f);
    EXPECT_GT(noon.z, 0.99f);
    const Vec3 winter = sun_direction_for(355, 720);
    EXPECT_NEAR(winter.x, 0.0f, 1e-6);
    EXPECT_LT(winter.y, -0.5f);
    EXPECT_GT(winter.z, 0.5f);
    // Midnight: below the horizon. Morning: in the east (negative hour angle gives +x).
    EXPECT_LT(sun_direction_for(172, 0).z, 0.0f);
    EXPECT_GT(sun_direction_for(172, 540).x, 0.0f);
}

TEST_F(Presentation, FrameParamsFollowTheSettings) {
    AppState& s = app();
    s.view_camera.eye = {3, 4, 5};
    s.shadows_on = true;
    s.shadow_day = 172;
    s.shadow_minute = 720;
    s.fog = 0.25f;
    s.wireframe = true;
    s.show_edges = false;
    SectionPlane plane;
    plane.point = {1, 2, 3};
    plane.normal = {0, 0, 1};
    plane.active = true;
    s.document.sections.push_back(plane);
    s.section_cut_on = true;  // off in a new window
    FrameKey p = build_frame_params(320, 200);
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 200);
    EXPECT_EQ(p.camera.eye.z, 5.0f);
    EXPECT_EQ(p.fog_density, 0.25f);
    EXPECT_EQ(p.wireframe, 1);
    EXPECT_EQ(p.show_edges, 0);
    EXPECT_EQ(p.shadows, 1);
    EXPECT_EQ(p.sun_lit, 1);
    EXPECT_EQ(p.section_active, 1);
    EXPECT_EQ(p.section_point.y, 2.0f);
    // At night the sun gives no light even with shadows on; without cuts shown, no section.
    s.shadow_minute = 0;
    s.section_cut_on = false;
    p = build_frame_params(320, 200);
    EXPECT_EQ(p.sun_lit, 0);
    EXPECT_EQ(p.section_active, 0);
    EXPECT_EQ(p.section_normal.z, 0.0f);
}

TEST_F(Presentation, AnEmptyModelDoesNotWaitForThePreparation) {
    ShellState& sh = shell();
    sh.gl_ready_event = std::make_unique<platform::ManualResetEvent>();
    sh.gl_release_event = std::make_unique<platform::ManualResetEvent>();
    sh.gl_prepare_started = true;  // the thread "works on": the event stays unsignalled
    app().root_mesh = &app().document.model_mesh();
    // The preparation thread may already have made its context without having marked it
    // prepared: that must not pass for a viewport in use while the thread works on.
    int context_stand_in = 0;
    app().gpu_viewport.hglrc = &context_stand_in;
    EXPECT_FALSE(ensure_gpu_viewport());
    app().gpu_viewport.hglrc = nullptr;
    EXPECT_TRUE(sh.gl_wait_skipped);
    EXPECT_TRUE(app().gl_enabled);
    EXPECT_FALSE(app().gl_failed);
    EXPECT_EQ(app().ensure_ms, 0.0);
    sh.gl_prepare_started = false;
}

TEST_F(Presentation, WithoutADisplayTheViewportFallsToTheCpuRasterForGood) {
    AppState& s = app();
    s.main_window = create_main_window();
    ::unsetenv("ZELKOR_NO_GL");
    EXPECT_FALSE(ensure_gpu_viewport());
    EXPECT_FALSE(s.gl_enabled);
    EXPECT_TRUE(s.gl_failed);
    EXPECT_FALSE(s.direct_present_active);
    EXPECT_EQ(s.status_text, "GPU viewport unavailable (" + s.gpu_viewport.error_text + ") — staying on the CPU raster");
    EXPECT_FALSE(s.gpu_viewport.error_text.empty());
    EXPECT_GT(s.ensure_ms, 0.0);
    // Never tried again in this process.
    const double kept = s.ensure_ms;
    s.status_text.clear();
    EXPECT_FALSE(ensure_gpu_viewport());
    EXPECT_EQ(s.ensure_ms, kept);
    EXPECT_TRUE(s.status_text.empty());
}

TEST_F(Presentation, ThePaintDrawsTheCpuRasterWhenNoGlCanBeHad) {
    AppState& s = app();
    s.main_window = create_main_window();
    backend_.clear_calls();
    backend_.invalidate(s.main_window);
    backend_.update_window(s.main_window);
    EXPECT_TRUE(backend_.called("draw_image 0,0 "));
    EXPECT_TRUE(s.gl_failed);
}

// The deferral timer of a large edge selection is one-shot: when it fires the lines are built on
// the next frame and a later large selection can arm it again.
TEST_F(Presentation, TheEdgeLineTimerCanBeArmedAgainAfterItFired) {
    AppState& s = app();
    s.main_window = create_main_window();
    s.edge_lines_timer_armed = true;
    backend_.set_timer(s.main_window, 12, 40);
    backend_.advance(40);
    EXPECT_TRUE(s.edge_lines_rebuild_now);
    EXPECT_FALSE(s.edge_lines_timer_armed);
    backend_.clear_calls();
    backend_.advance(100);
    EXPECT_FALSE(backend_.called("set_timer"));
}
