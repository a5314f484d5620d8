// Scenes and their playback through the main window: the scene camera and its clamps, the
// view properties captured and applied, adding and deleting scenes with their texts, stepping,
// and the eased playback on timer 3 (transition, dwell, loop, single shot, stops).
#include "app/actions/scene_playback.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/actions/scene_view.h"
#include "app/chrome/chrome_mouse.h"
#include "app/actions/display_toggles.h"
#include "app/chrome/chrome_layout.h"
#include "app/view/viewport_placement.h"
#include "window_input_fixture.h"

namespace zelkor::testing {
namespace {

// The tests share one process-wide playback record, reached through scene_playback(), besides the
// fixture's own state_. Zero transition and delay make a scene change a cut that a single tick
// completes, so a test that needs easing or a dwell sets those times itself, before it starts
// playback.
class Scenes : public WindowInput {
  protected:
    Scenes() {
        state_.main_window = window_;
        scene_playback() = ScenePlayback{};
        state_.scene_transition_s = 0.0f;
        state_.scene_delay_s = 0.0f;
    }
    // Some tests end while playback is still running, and the record outlives the fixture, so it
    // is cleared here as well as in the constructor.
    ~Scenes() override { scene_playback() = ScenePlayback{}; }

    // The eye has the same offset from every target, so all these scenes share one orbit direction
    // and a distance of sqrt(88), about 9.4 m, well inside the distance clamps. Only the target
    // tells them apart, which is why the tests follow the camera by orbit_target.
    Scene scene_at(Vec3 target, const char* name = "") {
        Scene s;
        s.name = name;
        s.target = target;
        s.eye = target + Vec3{6.0f, -6.0f, 4.0f};
        return s;
    }
    // Targets stand 10 m apart along x, so an orbit_target.x of 20 means the scene at index 2. The
    // scenes go straight into the document, unnamed and without saved props, and leave no command
    // in the history.
    void add_scenes(int n) {
        for (int i = 0; i < n; ++i)
            state_.document.scenes.push_back(scene_at({10.0f * static_cast<float>(i), 0.0f, 0.0f}));
    }
    // Modifiers go down before the key and come up in reverse order. Alt travels as a WM_SYSKEY
    // message with bit 29, the Alt context bit, set on the press; bits 30 and 31 mark its release.
    // The key itself gets no release message.
    void ctrl_key(std::uint32_t vk, bool shift, bool alt) {
        key(VK_CONTROL);
        if (alt) send(WM_SYSKEYDOWN, VK_MENU, 1 | (1 << 29));
        if (shift) key(VK_SHIFT);
        key(vk);
        if (shift) key(VK_SHIFT, false);
        if (alt) send(WM_SYSKEYUP, VK_MENU, 0xC0000001);
        key(VK_CONTROL, false);
    }
    // The history index points one past the last command applied, hence the minus one. A null
    // command gives an empty label.
    std::string newest_label() {
        const Command* c = state_.history.command_at(state_.history.index() - 1);
        return c ? c->label() : "";
    }
    // Asks the backend rather than the playback record, so a test can tell a cleared scene_playing
    // flag from a timer that was really killed.
    bool timer_set() { return backend_.timers(window_).count(kScenePlaybackTimer) == 1; }
};

// --- Scene::apply_camera ---------------------------------------------------------------

TEST_F(Scenes, TheSceneCameraClampsItsDistanceAndPitch) {
    struct Case {
        const char* name;
        Vec3 eye, target;
        float distance, pitch;
    };
    // Distance is held between 0.01 and 200, and pitch within 1.5533 rad (about 89 degrees) of
    // level, short of the vertical. An eye on its target gives no direction at all, so that row
    // expects the fallback of distance 3 and pitch 0.
    const Case cases[] = {
        {"eye on the target", {1, 2, 3}, {1, 2, 3}, 3.0f, 0.0f},
        {"far away", {0, -500, 0}, {0, 0, 0}, 200.0f, 0.0f},
        {"very near", {0, -0.001f, 0}, {0, 0, 0}, 0.01f, 0.0f},
        {"straight down", {0, 0, 9}, {0, 0, 0}, 9.0f, 1.5533f},
        {"straight up", {0, 0, -9}, {0, 0, 0}, 9.0f, -1.5533f},
    };
    for (const Case& c : cases) {
        Scene s;
        s.eye = c.eye;
        s.target = c.target;
        s.apply_camera();
        EXPECT_NEAR(state_.orbit_distance, c.distance, 1e-5f) << c.name;
        EXPECT_NEAR(state_.orbit_pitch, c.pitch, 1e-5f) << c.name;
        EXPECT_EQ(state_.orbit_target, c.target) << c.name;
    }
    // The far camera stays on its line: the eye lands 200 m from the target towards -y.
    Scene far;
    far.eye = {0, -500, 0};
    far.target = {0, 0, 0};
    far.apply_camera();
    EXPECT_NEAR(state_.view_camera.eye.y, -200.0f, 1e-3f);
    // The clamp shortens the distance but keeps the direction: atan2(-500, 0) is the same quarter
    // turn as atan2(-200, 0).
    EXPECT_NEAR(state_.orbit_yaw, std::atan2(-500.0f, 0.0f), 1e-6f);
}

TEST_F(Scenes, TheSceneCameraIsPerspectiveAndKeepsATiltedUpOnlyUntilTheOrbitMoves) {
    // The view starts in parallel projection with an unusual height, so the checks below can show
    // that apply_camera resets both: the height becomes 20 instead of staying at 55.
    state_.view_camera.ortho = true;
    state_.view_camera.ortho_height = 55.0f;
    Scene tilted = scene_at({0, 0, 0});
    // This vector has unit length (0.36 + 0.64 = 1), so the expected y stays 0.6 even if the
    // vector is normalized on the way.
    tilted.up = {0.0f, 0.6f, 0.8f};
    tilted.fov = 50.0f;
    tilted.apply_camera();
    EXPECT_FALSE(state_.view_camera.ortho);
    EXPECT_EQ(state_.view_camera.ortho_height, 20.0f);
    EXPECT_EQ(state_.view_camera.fov, 50.0f);
    EXPECT_TRUE(state_.held_up.held);
    EXPECT_NEAR(state_.view_camera.up.y, 0.6f, 1e-6f);
    // Orbiting away drops it.
    state_.orbit_yaw += 0.1f;
    // The tilted up belongs to the orbit the scene set. With the yaw 0.1 rad away from it,
    // rebuilding the camera falls back to the z axis.
    update_camera_from_orbit();
    EXPECT_EQ(state_.view_camera.up, (Vec3{0, 0, 1}));
    // A vertical (or zero) up vector holds nothing.
    for (Vec3 up : {Vec3{0, 0, 1}, Vec3{0, 0, 0}}) {
        Scene s = scene_at({0, 0, 0});
        s.up = up;
        s.apply_camera();
        EXPECT_FALSE(state_.held_up.held);
    }
}

TEST_F(Scenes, ADamagedCameraLeavesTheViewAlone) {
    scene_at({1, 1, 1}).apply_camera();
    // The snapshot comes from a valid scene aimed at (1, 1, 1), while the damaged ones aim at the
    // origin, so even a partly applied camera would show in the target.
    const Camera before = state_.view_camera;
    Scene bad = scene_at({0, 0, 0});
    bad.eye.x = std::nanf("");
    bad.apply_camera();
    // Starts again from a sound scene, so that the infinite field of view is the only damage and
    // is tested apart from the NaN eye.
    bad = scene_at({0, 0, 0});
    bad.fov = INFINITY;
    bad.apply_camera();
    EXPECT_EQ(state_.view_camera.eye, before.eye);
    EXPECT_EQ(state_.view_camera.target, before.target);
}

// --- capture_scene_props and SceneProps::apply ----------------------------------------

TEST_F(Scenes, PropsRoundTripTheViewAndTheModeSplitsProjectionFromTheRest) {
    state_.document.tags = {{"Layer0", true}, {"Walls", false}, {"Roof", true}};
    state_.document.sections.resize(3);
    state_.document.sections[0].active = true;
    state_.document.sections[2].active = true;  // the last active one is recorded
    state_.section_cut_on = true;
    state_.shadows_on = true;
    state_.shadow_minute = 600;
    state_.shadow_day = 40;
    state_.fog = 0.25f;
    state_.view_camera.ortho = true;
    state_.view_camera.ortho_height = 33.0f;
    *display_flag(state_, 0) = false;   // Edges
    *display_flag(state_, 8) = true;    // X-ray
    *display_flag(state_, 13) = true;   // Hidden Geometry
    SceneProps p;
    capture_scene_props(p);
    EXPECT_TRUE(p.saved);
    // Sections 0 and 2 are both active, but the record has room for one index.
    EXPECT_EQ(p.active_section, 2);
    EXPECT_TRUE(p.section_cuts);
    EXPECT_EQ(p.hidden_tags, std::vector<std::string>{"Walls"});
    // Bit i of style_flags mirrors display_flag(state_, i): flag 0 was turned off, flags 8 and 13
    // on.
    EXPECT_EQ(p.style_flags & 1u, 0u);
    EXPECT_NE(p.style_flags & (1u << 8), 0u);
    EXPECT_NE(p.style_flags & (1u << 13), 0u);
    // Flag 13 has the highest bit in use, so everything from bit 14 up must be zero.
    EXPECT_EQ(p.style_flags >> 14, 0u);

    // Everything changes; mode 0 brings back all but the projection.
    state_.document.tags[1].visible = true;
    state_.document.tags[2].visible = false;
    // Hidden on purpose: the record lists only the names of hidden tags, so applying it must show
    // any tag it does not name.
    state_.document.tags.push_back({"Added later", false});
    state_.section_cut_on = false;
    for (auto& plane : state_.document.sections) plane.active = false;
    state_.shadows_on = false;
    state_.fog = 0.0f;
    *display_flag(state_, 0) = true;
    *display_flag(state_, 8) = false;
    state_.view_camera.ortho = false;
    // Mode 0 leaves the projection alone and mode 1 sets it. Playback relies on this split, using
    // the first when a transition starts and the second when it arrives.
    p.apply(0);
    EXPECT_FALSE(state_.document.tags[1].visible);
    EXPECT_TRUE(state_.document.tags[2].visible);
    EXPECT_TRUE(state_.document.tags[3].visible);  // a tag the record never knew is shown
    EXPECT_TRUE(state_.section_cut_on);
    EXPECT_FALSE(state_.document.sections[0].active);  // only the recorded plane
    EXPECT_TRUE(state_.document.sections[2].active);
    EXPECT_TRUE(state_.shadows_on);
    EXPECT_EQ(state_.shadow_minute, 600);
    EXPECT_EQ(state_.shadow_day, 40);
    EXPECT_EQ(state_.fog, 0.25f);
    EXPECT_FALSE(*display_flag(state_, 0));
    EXPECT_TRUE(*display_flag(state_, 8));
    EXPECT_FALSE(state_.view_camera.ortho);
    p.apply(1);
    EXPECT_TRUE(state_.view_camera.ortho);
    EXPECT_EQ(state_.view_camera.ortho_height, 33.0f);
}

TEST_F(Scenes, PropsRefuseWhatTheyCannotHold) {
    // An unsaved record changes nothing.
    SceneProps blank;
    state_.fog = 0.5f;
    blank.apply(0);
    // The saved flag guards mode 1 as well, so this ortho request must have no effect.
    blank.ortho = true;
    blank.apply(1);
    EXPECT_EQ(state_.fog, 0.5f);
    EXPECT_FALSE(state_.view_camera.ortho);
    // A tiny ortho height keeps the previous one.
    SceneProps p;
    // Set by hand because this record was never captured; without it both modes would ignore the
    // record and the checks below would fail.
    p.saved = true;
    p.ortho = true;
    p.ortho_height = 0.001f;
    state_.view_camera.ortho_height = 12.0f;
    p.apply(1);
    EXPECT_TRUE(state_.view_camera.ortho);
    EXPECT_EQ(state_.view_camera.ortho_height, 12.0f);
    // A section index past the list turns the cut off and clears every plane.
    state_.document.sections.resize(2);
    state_.document.sections[1].active = true;
    state_.section_cut_on = true;
    // With two planes the valid indices are 0 and 1, so 2 is the first one past the end. The cut
    // is already off after the first pass; the later ones check that section_cuts = true does not
    // turn it back on for a bad index.
    for (std::int32_t index : {2, -1, 99}) {
        p.section_cuts = true;
        p.active_section = index;
        p.apply(0);
        EXPECT_FALSE(state_.section_cut_on) << index;
        EXPECT_FALSE(state_.document.sections[0].active || state_.document.sections[1].active) << index;
    }
}

// --- adding, deleting and stepping -----------------------------------------------------

TEST_F(Scenes, CtrlShiftCommaAddsAsceneOfTheViewWithItsProps) {
    state_.fog = 0.55f;
    ctrl_key(VK_OEM_COMMA, true, false);
    ASSERT_EQ(state_.document.scenes.size(), 1u);
    const Scene& added = state_.document.scenes[0];
    EXPECT_EQ(state_.status_text, "Added " + added.name + " (1/1)");
    EXPECT_EQ(added.eye, state_.view_camera.eye);
    EXPECT_TRUE(added.props.saved);
    EXPECT_EQ(added.props.fog, 0.55f);
    EXPECT_TRUE(added.photo.empty());
    EXPECT_EQ(newest_label(), "Add Scene");
    // Ctrl+comma without Shift adds nothing.
    ctrl_key(VK_OEM_COMMA, false, false);
    EXPECT_EQ(state_.document.scenes.size(), 1u);
    // The command takes the same path as the key. The new scene becomes the current one, and its
    // zero-based index 1 reads as 2/2 in the status.
    command(1501);
    EXPECT_EQ(state_.document.scenes.size(), 2u);
    EXPECT_EQ(chrome_input().current_scene_index, 1);
    EXPECT_EQ(state_.status_text, "Added " + state_.document.scenes[1].name + " (2/2)");
}

TEST_F(Scenes, DeletingAsksThenMovesToTheSceneNowCurrent) {
    // With an empty list the command answers in the status and never reaches the question.
    command(1504);
    EXPECT_EQ(state_.status_text, "There are no scenes to delete.");
    EXPECT_TRUE(backend_.message_boxes().empty());

    state_.document.scenes = {scene_at({0, 0, 0}, "Hall"), scene_at({30, 0, 0}, "")};
    chrome_input().current_scene_index = 7;  // clamped to the last
    // The answer has to be queued first, because the box opens and closes while the key message is
    // being handled.
    backend_.script_message_box(IDNO);
    ctrl_key(VK_BACK, false, true);
    ASSERT_EQ(backend_.message_boxes().size(), 1u);
    // The second scene has no name, so the question calls it by its one-based position.
    EXPECT_EQ(backend_.message_boxes().back(), "Delete Scene|Delete the scene \xe2\x80\x9cScene 2\xe2\x80\x9d?");
    EXPECT_EQ(state_.status_text, "Scene kept.");
    EXPECT_EQ(state_.document.scenes.size(), 2u);

    backend_.script_message_box(IDYES);
    command(1504);
    ASSERT_EQ(state_.document.scenes.size(), 1u);
    // Removing index 1 of two leaves that index past the end, so the current scene moves back to
    // 0.
    EXPECT_EQ(chrome_input().current_scene_index, 0);
    EXPECT_EQ(state_.orbit_target, (Vec3{0, 0, 0}));  // the camera of the scene now current
    EXPECT_EQ(state_.status_text, "Scene deleted. Now on Hall (1/1).");

    backend_.script_message_box(IDYES);
    command(1504);
    EXPECT_TRUE(state_.document.scenes.empty());
    EXPECT_EQ(chrome_input().current_scene_index, 0);
    EXPECT_EQ(state_.status_text, "Scene deleted. Now on No scenes.");
    // One undo brings the last one back.
    state_.history.undo();
    // Two deletes and one undo leave one scene, so each delete is a history step of its own.
    EXPECT_EQ(state_.document.scenes.size(), 1u);
}

TEST_F(Scenes, TheSceneTabBandComesWithTheFirstSceneAndGoesWithTheLast) {
    state_.scene_tabs = true;
    // Measured with the tabs option on but no scenes, which shows that the option alone takes no
    // room.
    const std::int32_t bare_height = state_.view_height;
    const std::int32_t bare_top = viewport_top();
    command(1501);
    ASSERT_EQ(state_.document.scenes.size(), 1u);
    const std::int32_t band = scene_tab_band_height();
    ASSERT_GT(band, 0);
    // The viewport gives the band its height and starts below it.
    EXPECT_EQ(state_.view_height, bare_height - band);
    EXPECT_EQ(viewport_top(), bare_top + band);
    EXPECT_EQ(viewport_top(), toolbar_area_height());
    backend_.script_message_box(IDYES);
    command(1504);
    ASSERT_TRUE(state_.document.scenes.empty());
    EXPECT_EQ(state_.view_height, bare_height);
    EXPECT_EQ(viewport_top(), bare_top);
}

TEST_F(Scenes, StepsWrapAroundAndGoingToASceneAppliesItsProps) {
    tap(VK_F1 + 3);
    EXPECT_EQ(state_.status_text, "No scenes");
    add_scenes(3);
    state_.document.scenes[2].props.saved = true;
    state_.document.scenes[2].props.ortho = true;
    state_.document.scenes[2].props.ortho_height = 40.0f;
    state_.document.scenes[2].props.fog = 0.85f;
    tap(VK_F1 + 2);  // F3 from scene 0: the last
    // Stepping back from index 0 wraps to the last scene instead of stopping there.
    EXPECT_EQ(chrome_input().current_scene_index, 2);
    EXPECT_EQ(state_.status_text, "Scene 3 (3/3)");
    EXPECT_NEAR(state_.orbit_target.x, 20.0f, 1e-5f);
    EXPECT_EQ(state_.fog, 0.85f);
    EXPECT_TRUE(state_.view_camera.ortho);
    EXPECT_EQ(state_.view_camera.ortho_height, 40.0f);
    tap(VK_F1 + 3);  // F4: back to the first
    EXPECT_EQ(chrome_input().current_scene_index, 0);
    // Scene 1 has no saved props, so applying them cannot change the projection; the switch back
    // comes from apply_camera.
    EXPECT_FALSE(state_.view_camera.ortho);  // its camera is perspective
}

// --- playback --------------------------------------------------------------------------

TEST_F(Scenes, PlayAnimationWithoutScenesOrWhilePlaying) {
    command(1507);
    EXPECT_EQ(state_.status_text, "Play Animation: no scenes");
    EXPECT_FALSE(timer_set());
    add_scenes(2);
    command(1507);
    EXPECT_TRUE(scene_playback().scene_playing);
    EXPECT_TRUE(timer_set());
    // Starting writes this plain text; the scene number appears once ticks run.
    EXPECT_EQ(state_.status_text, "Playing\xe2\x80\xa6");
    // The same command toggles: while an animation plays it stops it and kills the timer.
    command(1507);
    EXPECT_FALSE(scene_playback().scene_playing);
    EXPECT_FALSE(timer_set());
    EXPECT_EQ(state_.status_text, "Animation stopped");
    // Esc stops it too.
    command(1507);
    tap(VK_ESCAPE);
    EXPECT_FALSE(scene_playback().scene_playing);
    EXPECT_FALSE(timer_set());
}

TEST_F(Scenes, ACutTransitionReachesEachSceneInOneTickAndStopsAtTheLast) {
    add_scenes(3);
    command(1507);
    scene_playback_tick(0.033f);  // scene 1 reached, scene 2 begun in the same tick
    EXPECT_NEAR(state_.orbit_target.x, 0.0f, 1e-5f);
    // The position is the scene being travelled to, not the one last reached. It is zero-based, so
    // 1 reads as "scene 2 of 3".
    EXPECT_EQ(scene_playback().position, 1u);
    EXPECT_EQ(state_.status_text, "Playing \xe2\x80\x94 scene 2 of 3");
    scene_playback_tick(0.033f);
    EXPECT_NEAR(state_.orbit_target.x, 10.0f, 1e-5f);
    scene_playback_tick(0.033f);
    EXPECT_NEAR(state_.orbit_target.x, 20.0f, 1e-5f);
    // With the loop off, reaching the last scene ends playback in that same tick, and the scene's
    // own text replaces the playing text.
    EXPECT_FALSE(scene_playback().scene_playing);
    EXPECT_FALSE(timer_set());
    EXPECT_EQ(state_.status_text, "Scene 3 (3/3)");
    EXPECT_EQ(chrome_input().current_scene_index, 2);
}

TEST_F(Scenes, TheTransitionEasesAndSwitchesPropsAtStartAndProjectionAtEnd) {
    add_scenes(2);
    state_.scene_transition_s = 2.0f;
    Scene& first = state_.document.scenes[0];
    first.props.saved = true;
    first.props.fog = 0.25f;
    first.props.ortho = true;
    first.props.ortho_height = 30.0f;
    // Start from a known view: the orbit over scene 1's target, 40 m to the right.
    scene_at({40, 0, 0}).apply_camera();
    // Playback starts from the view as it stands, so the target has to travel from x = 40 to scene
    // 1 at x = 0.
    command(1507);
    EXPECT_EQ(state_.fog, 0.25f);  // props at the start
    scene_playback_tick(0.5f);     // t = 0.25, eased 0.15625
    // The easing follows t * t * (3 - 2t): 0.0625 * 2.5 = 0.15625, which puts the target at x =
    // 33.75. At t = 0.75 it gives 0.84375 and x = 6.25.
    EXPECT_NEAR(state_.orbit_target.x, 40.0f - 40.0f * 0.15625f, 1e-4f);
    EXPECT_FALSE(state_.view_camera.ortho);
    EXPECT_EQ(state_.status_text, "Playing \xe2\x80\x94 scene 1 of 2");
    scene_playback_tick(1.0f);  // t = 0.75, eased 0.84375
    EXPECT_NEAR(state_.orbit_target.x, 40.0f - 40.0f * 0.84375f, 1e-4f);
    // 0.5 + 1.0 + 0.5 makes exactly the 2 s of the transition, so the arrival falls in this tick.
    scene_playback_tick(0.5f);  // arrived: the projection follows
    EXPECT_NEAR(state_.orbit_target.x, 0.0f, 1e-5f);
    EXPECT_TRUE(state_.view_camera.ortho);
    EXPECT_EQ(state_.view_camera.ortho_height, 30.0f);
    EXPECT_EQ(scene_playback().position, 1u);  // the next transition began at once (no delay)
}

TEST_F(Scenes, DelayLoopAndScenesDeletedMeanwhile) {
    add_scenes(3);
    state_.scene_delay_s = 1.0f;
    state_.scene_loop = true;
    command(1507);
    scene_playback_tick(0.5f);  // arrived at scene 1, dwelling
    EXPECT_TRUE(scene_playback().dwelling);
    EXPECT_EQ(scene_playback().position, 0u);
    // The time of the arrival tick counts towards the delay: 0.5 + 0.6 = 1.1 s is past the 1 s
    // set, while 0.6 s alone would not be.
    scene_playback_tick(0.6f);  // the delay is over
    EXPECT_EQ(scene_playback().position, 1u);
    EXPECT_EQ(state_.status_text, "Playing \xe2\x80\x94 scene 2 of 3 (loop \xe2\x80\x94 Esc stops)");
    scene_playback_tick(1.0f);  // scene 2 reached, its delay over: on to scene 3
    EXPECT_EQ(scene_playback().position, 2u);
    scene_playback_tick(1.0f);  // scene 3 reached: past the last
    EXPECT_EQ(scene_playback().position, 0u);  // the loop wraps to the first
    EXPECT_TRUE(scene_playback().scene_playing);
    // Scenes deleted so that the position falls outside the list.
    scene_playback().position = 2;
    state_.document.scenes.resize(1);
    // Position 2 no longer exists in a list of one. Although the loop is on, the tick stops
    // playback rather than wrapping to the first scene.
    scene_playback_tick(0.033f);
    EXPECT_FALSE(scene_playback().scene_playing);
    EXPECT_FALSE(timer_set());
    EXPECT_EQ(state_.status_text, "Animation stopped");
}

TEST_F(Scenes, TheTimerCountsALongGapAsOneTick) {
    add_scenes(2);
    state_.scene_transition_s = 1.0f;
    command(1507);
    tick_ = 5000;
    // There is no earlier tick to measure from, so a fixed step is used.
    send(WM_TIMER, kScenePlaybackTimer, 0);  // a first tick: 0.033 s
    const float after_first = scene_playback().transition_clock;
    EXPECT_NEAR(after_first, 0.033f, 1e-6f);
    tick_ = 5000 + 2 * 3600 * 1000;  // two hours later
    send(WM_TIMER, kScenePlaybackTimer, 0);
    // A gap this long counts as the same 0.033 s step, so the 1 s transition does not jump to its
    // end.
    EXPECT_NEAR(scene_playback().transition_clock, 0.066f, 1e-6f);
    tick_ += 50;
    send(WM_TIMER, kScenePlaybackTimer, 0);
    // An ordinary gap counts in full: 0.066 + 0.050 = 0.116 s.
    EXPECT_NEAR(scene_playback().transition_clock, 0.116f, 1e-5f);
}

TEST_F(Scenes, GoingToASceneWithATransitionIsOneShotThatEndsOnItsStatus) {
    add_scenes(3);
    state_.scene_transition_s = 1.0f;
    go_to_scene(window_, 2);
    EXPECT_TRUE(scene_playback().scene_playing);
    EXPECT_TRUE(scene_playback().scene_transition_only);
    EXPECT_TRUE(timer_set());
    // The scene's status is written when the move begins, not when it arrives.
    EXPECT_EQ(state_.status_text, "Scene 3 (3/3)");
    scene_playback_tick(0.5f);
    EXPECT_EQ(state_.status_text, "Scene 3 (3/3)");  // a single shot writes no playing text
    scene_playback_tick(0.5f);
    EXPECT_NEAR(state_.orbit_target.x, 20.0f, 1e-5f);
    EXPECT_FALSE(scene_playback().scene_playing);
    EXPECT_FALSE(timer_set());
    // A whole animation is stopped by going to a scene.
    command(1507);
    ASSERT_FALSE(scene_playback().scene_transition_only);
    // The running animation gives way to a single shot towards index 1, so playback goes on but
    // will end at that scene.
    go_to_scene(window_, 1);
    EXPECT_TRUE(scene_playback().scene_transition_only);
    EXPECT_EQ(scene_playback().position, 1u);
}

TEST_F(Scenes, AnimationSettingsIdsSetTransitionDelayAndLoop) {
    struct Case {
        CommandId id;
        const char* status;
    };
    // The rows must run in this order, because each starts from the settings the rows before it
    // left. 1508 toggles the loop, on in the third row and off in the fifth; the other ids set a
    // fixed time.
    const Case cases[] = {
        {1513, "Scene transitions 4 s, delay 0 s, loop off."},
        {1516, "Scene transitions 4 s, delay 2 s, loop off."},
        {1508, "Scene transitions 4 s, delay 2 s, loop on."},
        {1510, "Scene transitions 0 s, delay 2 s, loop on."},
        {1508, "Scene transitions 0 s, delay 2 s, loop off."},
        {1515, "Scene transitions 0 s, delay 1 s, loop off."},
    };
    for (const Case& c : cases) {
        command(c.id);
        // Each text gives all three settings, so a row also shows that the two it did not touch
        // kept their values.
        EXPECT_EQ(state_.status_text, c.status) << c.id;
    }
}

}  // namespace
}  // namespace zelkor::testing
