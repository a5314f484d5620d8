/*
 * Runs the scene commands and the animation, which share the current scene index and one playback
 * record. The editing commands clamp that index before using it, go through run_command, check
 * what most of them report back, and then write the status line. Playback is a small state machine
 * driven by timer ticks: a transition blends the camera from a stored start to the target scene, a
 * dwell waits out the delay, and the next transition starts from the scene just shown. Stopping
 * clears the flags and kills the timer.
 */
#include "app/actions/scene_playback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/actions/scene_view.h"
#include "app/view/view_camera.h"
#include "app/app_state.h"
#include "app/services/status_texts.h"
#include "app/services/chrome_input_state.h"
#include "app/dialogs/dialogs.h"
#include "app/services/gui_services.h"
#include "app/view/matched_photo.h"
#include "app/view/viewport_placement.h"
#include "app/document/run_command.h"
#include "app/services/shell_state.h"
#include "core/commands/scene_commands.h"
#include "core/foundation/utf8.h"

namespace zelkor {

namespace {

ScenePlayback g_playback;

// Copies the camera fields only. The projection is not among them, because it travels in the
// scene's props.
Scene camera_of(const Camera& c) {
    Scene scene;
    scene.eye = c.eye;
    scene.target = c.target;
    scene.up = c.up;
    scene.fov = c.fov;
    return scene;
}

float mix(float a, float b, float s) { return a + (b - a) * s; }
Vec3 mix(Vec3 a, Vec3 b, float s) { return {mix(a.x, b.x, s), mix(a.y, b.y, s), mix(a.z, b.z, s)}; }

// The current scene index clamped into the list (which the caller has found not empty).
std::size_t clamped_current_scene() {
    // A reference, so the clamped value is also stored for later readers: with three scenes, 7
    // becomes 2 and -1 becomes 0. An empty list would give clamp an upper bound of -1 below its
    // lower bound, which is undefined, hence the caller's check.
    std::int32_t& current = chrome_input().current_scene_index;
    const std::int32_t last = static_cast<std::int32_t>(app().document.scenes.size()) - 1;
    current = std::clamp(current, 0, last);
    return static_cast<std::size_t>(current);
}

// The scene line of INDEX, wrapped as "<lead><line>.".
void show_scene_outcome(std::size_t index, const char* lead) {
    // This call leaves the scene line in the status text, which the next statement then wraps, so
    // the order matters.
    show_scene_status(index);
    app().status_text = lead + app().status_text + ".";
}

void kill_playback_timer() {
    if (const gui::WindowId w = app().main_window) backend().kill_timer(w, kScenePlaybackTimer);
}

void set_playing_status(std::size_t position, std::size_t count, const char* tail) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "Playing \xe2\x80\x94 scene %zu of %zu%s", position + 1, count, tail);
    app().status_text = buf;
}

}  // namespace

ScenePlayback& scene_playback() { return g_playback; }

// INDEX counts from 0 and the text from 1: index 1 of three scenes ends in " (2/3)".
void show_scene_status(std::size_t index) {
    AppState& s = app();
    const std::size_t count = s.document.scenes.size();
    if (index >= count) {
        s.status_text = "No scenes";
        return;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, " (%zu/%zu)", index + 1, count);
    s.status_text = scene_display_name(s.document.scenes[index], index) + buf;
}

// Each value is tested on its own, so (2, -1, -1) changes only the transition time. A NaN time
// fails its comparison and also leaves the setting alone, while 0 is accepted.
void set_scene_transitions(float transition, float delay, int loop) {
    AppState& s = app();
    if (transition >= 0.0f) s.scene_transition_s = transition;
    if (delay >= 0.0f) s.scene_delay_s = delay;
    if (loop >= 0) s.scene_loop = loop != 0;
    char buf[128];
    std::snprintf(buf, sizeof buf, "Scene transitions %.0f s, delay %.0f s, loop %s.",
                  static_cast<double>(s.scene_transition_s), static_cast<double>(s.scene_delay_s),
                  s.scene_loop ? "on" : "off");
    s.status_text = buf;
}

void do_add_scene(gui::WindowId window) {
    AppState& s = app();
    // The view camera is brought up to date from the orbit before it is copied into the scene.
    update_camera_from_orbit();
    Scene scene = camera_of(s.view_camera);
    scene.name.clear();
    const MatchPhotoState& m = match_photo();
    // The photo goes with the scene only while it is shown, has a path, is not being matched at
    // the moment and the camera still stands at the matched view. Otherwise the scene would tie
    // the photo to a camera it does not fit.
    if (m.photo_shown && !m.photo_path.empty() && !m.active && camera_at_match_photo_view()) {
        scene.photo = m.photo_path;
        scene.photo_match = match_photo_state();
    }
    capture_scene_props(scene.props);
    auto* cmd = static_cast<AddSceneCommand*>(run_command(s, std::make_unique<AddSceneCommand>(&s.document, scene)));
    // A negative index is refused here because it is converted to an unsigned position below.
    if (!cmd || !cmd->executed || cmd->index < 0) {
        s.status_text = "Add scene failed";
        return;
    }
    chrome_input().current_scene_index = cmd->index;
    show_scene_status(static_cast<std::size_t>(cmd->index));
    s.status_text = "Added " + s.status_text;
    refit_viewport(window);
    s.scene_dirty = true;
}

void do_delete_scene(gui::WindowId window) {
    AppState& s = app();
    auto& scenes = s.document.scenes;
    if (scenes.empty()) {
        s.status_text = "There are no scenes to delete.";
        return;
    }
    std::int32_t& current = chrome_input().current_scene_index;
    // The stored index may lie outside the list, so it is clamped before it selects the scene
    // named in the question.
    current = std::clamp(current, 0, static_cast<std::int32_t>(scenes.size()) - 1);
    const std::string name = scene_display_name(scenes[static_cast<std::size_t>(current)],
                                                static_cast<std::size_t>(current));
    const int answer =
        backend().message_box(window, "Delete the scene \xe2\x80\x9c" + name + "\xe2\x80\x9d?", "Delete Scene",
                              gui::MB_YESNO | gui::MB_ICONQUESTION | gui::MB_DEFBUTTON2);
    // Any answer but Yes keeps the scene, and the second button, No, is the default.
    if (answer != gui::IDYES) {
        s.status_text = "Scene kept.";
        return;
    }
    auto* cmd =
        static_cast<DeleteSceneCommand*>(run_command(s, std::make_unique<DeleteSceneCommand>(&s.document, current)));
    if (!cmd || !cmd->executed) {
        s.status_text = "Delete scene failed";
        return;
    }
    if (scenes.empty()) {
        current = 0;
    } else {
        // The list is a reference, so its size here is the one after the deletion. Deleting index
        // 2 of three moves to index 1; deleting index 0 stays at 0, which is now the scene that
        // followed.
        current = std::min(current, static_cast<std::int32_t>(scenes.size()) - 1);
        scenes[static_cast<std::size_t>(current)].apply_camera();
    }
    refit_viewport(window);
    s.scene_dirty = true;
    show_scene_status(static_cast<std::size_t>(current));
    s.status_text = "Scene deleted. Now on " + s.status_text + ".";
}

void do_duplicate_scene() {
    AppState& s = app();
    if (s.document.scenes.empty()) {
        s.status_text = "Scenes empty \xe2\x80\x94 nothing to duplicate";
        return;
    }
    const std::size_t i = clamped_current_scene();
    auto* cmd = static_cast<DuplicateSceneCommand*>(
        run_command(s, std::make_unique<DuplicateSceneCommand>(&s.document, static_cast<std::int32_t>(i))));
    // The copy's index is checked against the list as it is after the command, since it is used to
    // subscript it below.
    if (!cmd || !cmd->executed || cmd->copy_index < 0 ||
        static_cast<std::size_t>(cmd->copy_index) >= s.document.scenes.size()) {
        s.status_text = "Duplicate scene failed";
        return;
    }
    const std::size_t copy = static_cast<std::size_t>(cmd->copy_index);
    chrome_input().current_scene_index = cmd->copy_index;
    // Only the copy's camera: its props stay as the view has them, and no view is pushed.
    s.document.scenes[copy].apply_camera();
    s.scene_dirty = true;
    show_scene_outcome(copy, "Scene duplicated: ");
}

void do_rename_scene(gui::WindowId window) {
    AppState& s = app();
    if (s.document.scenes.empty()) {
        s.status_text = "Scenes empty \xe2\x80\x94 nothing to rename";
        return;
    }
    const std::size_t i = clamped_current_scene();
    std::string text = s.document.scenes[i].name;
    // The offered name counts from 1, so an unnamed scene at index 2 is offered as "Scene 3".
    if (text.empty()) text = "Scene " + std::to_string(i + 1);
    if (!prompt_text("Rename Scene", "Scene name:", text, "Rename")) {
        s.status_text = "Rename scene cancelled";
        return;
    }
    const std::string name = unique_scene_name(utf8_to_utf16(text), s.document.scenes, static_cast<int>(i));
    // A blank name renames nothing and leaves the status line as it was.
    if (name.empty()) return;
    auto* cmd = static_cast<RenameSceneCommand*>(
        run_command(s, std::make_unique<RenameSceneCommand>(&s.document, static_cast<std::int32_t>(i), name)));
    if (!cmd || !cmd->applied) {
        s.status_text = "Rename scene failed";
        return;
    }
    refit_viewport(window);
    s.scene_dirty = true;
    show_scene_outcome(i, "Scene renamed: ");
}

void do_update_scene() {
    AppState& s = app();
    if (s.document.scenes.empty()) {
        s.status_text = "Scenes empty \xe2\x80\x94 nothing to update";
        return;
    }
    const std::size_t i = clamped_current_scene();
    update_camera_from_orbit();
    // The name, the photo and its match stay; the camera and the whole props block follow
    // the live view, the projection included.
    Scene scene = s.document.scenes[i];
    scene.eye = s.view_camera.eye;
    scene.target = s.view_camera.target;
    scene.up = s.view_camera.up;
    scene.fov = s.view_camera.fov;
    capture_scene_props(scene.props);
    // The edited copy replaces the scene through a command instead of being written into the
    // document directly.
    run_command(s, std::make_unique<SetSceneCommand>(&s.document, i, std::move(scene)));
    s.scene_dirty = true;
    show_scene_outcome(i, "Scene updated: ");
}

// The live view becomes the start of the first transition, so the camera moves off from where it
// is without a jump. It must be refreshed from the orbit before it is copied. With no window the
// state is set but no timer is started.
void start_scene_playback(gui::WindowId window, std::size_t position, bool transition_only) {
    AppState& s = app();
    update_camera_from_orbit();
    ScenePlayback& p = g_playback;
    p.from = camera_of(s.view_camera);
    p.position = position;
    p.transition_clock = 0.0f;
    p.dwell_clock = 0.0f;
    p.dwelling = false;
    p.scene_playing = true;
    p.scene_transition_only = transition_only;
    if (window) backend().set_timer(window, kScenePlaybackTimer, kScenePlaybackTickMs);
}

void do_play_animation(gui::WindowId window) {
    AppState& s = app();
    if (g_playback.scene_playing) {
        stop_scene_animation();
        return;
    }
    if (s.document.scenes.empty()) {
        s.status_text = "Play Animation: no scenes";
        return;
    }
    start_scene_playback(window, 0, false);
    // Mode 0 puts on everything but the projection as the transition begins, as the tick does for
    // each later scene; the projection waits for the transition's end.
    s.document.scenes.front().props.apply(0);
    s.status_text = "Playing\xe2\x80\xa6";
}

// Does nothing when idle, so the status line survives a needless call. When it does stop, it
// overwrites that line, so a caller wanting another text must write it afterwards.
void stop_scene_animation() {
    ScenePlayback& p = g_playback;
    if (!p.scene_playing) return;
    p.scene_playing = false;
    p.scene_transition_only = false;
    kill_playback_timer();
    app().status_text = "Animation stopped";
}

// One tick advances the transition or the dwell. The tick that completes a transition of a full
// playback goes on into the dwell code, so with a delay of 0 the next transition is set up in that
// same tick.
void scene_playback_tick(float dt) {
    ScenePlayback& p = g_playback;
    if (!p.scene_playing) return;
    AppState& s = app();
    const auto& scenes = s.document.scenes;
    if (p.position >= scenes.size()) {
        // Scenes were deleted while playing.
        stop_scene_animation();
        return;
    }
    // A NaN added to a clock would stay there and stall playback, so an unusable step counts as
    // one ordinary tick.
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.033f;
    if (!p.dwelling) {
        p.transition_clock += dt;
        const float length = s.scene_transition_s;
        // A length of 0 counts as finished at once, which also avoids dividing by zero.
        const float t = length > 0.0f ? std::clamp(p.transition_clock / length, 0.0f, 1.0f) : 1.0f;
        // Eases in and out with zero speed at both ends: t = 0.25 gives about 0.156, 0.5 gives 0.5
        // and 0.75 gives about 0.844.
        const float e = t * t * (3.0f - 2.0f * t);
        const Scene& to = scenes[p.position];
        Scene step;
        step.eye = mix(p.from.eye, to.eye, e);
        step.target = mix(p.from.target, to.target, e);
        step.up = mix(p.from.up, to.up, e);
        step.fov = mix(p.from.fov, to.fov, e);
        step.apply_camera();
        chrome_input().current_scene_index = static_cast<std::int32_t>(p.position);
        s.scene_dirty = true;
        if (t < 1.0f) {
            if (!p.scene_transition_only) set_playing_status(p.position, scenes.size(), "");
            return;
        }
        p.dwelling = true;
        p.dwell_clock = 0.0f;
        // Has to follow apply_camera, which switches the view to perspective; applied earlier, a
        // parallel projection would be lost again.
        to.props.apply(1);
        if (p.scene_transition_only) {
            p.scene_playing = false;
            p.scene_transition_only = false;
            kill_playback_timer();
            show_scene_status(p.position);
            return;
        }
    }
    p.dwell_clock += dt;
    if (p.dwell_clock < s.scene_delay_s) return;
    const bool has_next = p.position + 1 < scenes.size();
    // At the last scene without looping, the scene line is written after the stop so that it
    // replaces "Animation stopped".
    if (!has_next && !s.scene_loop) {
        stop_scene_animation();
        show_scene_status(static_cast<std::size_t>(std::max(chrome_input().current_scene_index, 0)));
        return;
    }
    // The next transition starts from the stored scene, not the live camera, so orbiting during
    // the dwell does not carry over into it.
    p.from = scenes[p.position];
    // With three scenes, position 2 wraps to 0 when looping; a single looping scene moves to
    // itself.
    p.position = has_next ? p.position + 1 : 0;
    scenes[p.position].props.apply(0);
    p.transition_clock = 0.0f;
    p.dwell_clock = 0.0f;
    p.dwelling = false;
    set_playing_status(p.position, scenes.size(), s.scene_loop ? " (loop \xe2\x80\x94 Esc stops)" : "");
}

}  // namespace zelkor
