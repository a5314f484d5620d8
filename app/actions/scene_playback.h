// The Scenes menu's commands and scene animation: adding a scene of the current view,
// deleting the current scene after a question, the status line of a scene, the animation
// settings, and playback, which eases the camera from scene to scene on timer 3 (33 ms),
// switching each scene's styles, tags, sections and shadows as its transition starts and its
// projection as it ends. One start serves Play Animation and going to one scene. Each
// operation is O(1) apart from the commands it runs and the props it applies; UI thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/document/document.h"
#include "platform/gui/backend.h"

namespace zelkor {

inline constexpr std::uint32_t kScenePlaybackTimer = 3;
inline constexpr std::uint32_t kScenePlaybackTickMs = 33;

// The playback state; cleared at program start.
struct ScenePlayback {
    bool scene_playing = false;
    bool scene_transition_only = false;  // one transition to one scene, then stop
    std::size_t position = 0;     // the scene shown or approached
    bool dwelling = false;        // waiting the delay after a transition
    float transition_clock = 0.0f;
    float dwell_clock = 0.0f;
    Scene from;                   // where the current transition starts (camera fields)
};
ScenePlayback& scene_playback();

// Adds a scene of the current view (with the matched photo when the view is the matched
// one) and makes it current: "Added " + its status text, or "Add scene failed".
void do_add_scene(gui::WindowId window);
// Asks, then deletes the current scene and moves the camera to the scene now current.
void do_delete_scene(gui::WindowId window);
// Duplicates the current scene (the document names the copy), makes the copy current and
// moves the camera to it (its props are not applied): "Scene duplicated: <line>.".
// "Scenes empty — nothing to duplicate"; "Duplicate scene failed".
void do_duplicate_scene();
// Asks for a new name of the current scene ("Scene N" offered for an unnamed one), made
// unique among the scenes: "Scene renamed: <line>."; cancelled: "Rename scene cancelled";
// a blank name does nothing; "Scenes empty — nothing to rename"; "Rename scene failed".
void do_rename_scene(gui::WindowId window);
// Puts the live camera and the view's props (with the projection) into the current scene,
// keeping its name: "Scene updated: <line>."; "Scenes empty — nothing to update".
void do_update_scene();
// "<name or Scene n> (n/count)", or "No scenes" when INDEX is out of range.
void show_scene_status(std::size_t index);
// Stores the transition time, the delay (negative: unchanged) and loop (negative: unchanged,
// else as a bool) and writes "Scene transitions %.0f s, delay %.0f s, loop on|off.".
void set_scene_transitions(float transition, float delay, int loop);

// Starts playback at scene POSITION from the current view: timer 3 set, both clocks 0, in
// the transition. Play Animation starts at 0 with TRANSITION_ONLY false; going to a scene with
// a transition time starts one transition to it. Props are the caller's to apply.
void start_scene_playback(gui::WindowId window, std::size_t position, bool transition_only);
// Play Animation: stops a running playback; "Play Animation: no scenes"; else starts at
// scene 0 with its props applied and writes "Playing…".
void do_play_animation(gui::WindowId window);
// When playing: both playback flags cleared, timer 3 killed, "Animation stopped".
void stop_scene_animation();
// One tick of DT seconds (the window passes 0.033 for a first tick or a gap of a second).
void scene_playback_tick(float dt);

}  // namespace zelkor
