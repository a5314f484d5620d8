// The view camera's orbit and the commands that move it without a drag: the camera derived
// from the orbit (walking and a held up vector included), fitting a box, Zoom Extents, Zoom
// Selection, re-centring on a clicked point, zooming about the cursor, the standard views and
// walking (the view cube's clicks are the cube's own, in hud/view_cube_geometry). Each camera
// jump pushes the view history first. UI thread only; Zoom Extents is linear in the shown
// vertices, the rest O(1) plus one pick.
#pragma once
#include <cstdint>

#include "core/math/vec.h"

namespace zelkor {

struct AppState;

// The unit direction from the orbit target towards the eye, from the orbit's yaw and pitch.
Vec3 orbit_direction(const AppState& state);

// Eye, target and up of the view camera from the orbit: while walking the eye stays and the
// target is one metre ahead; otherwise the eye sits `distance` along the orbit direction from
// the target. A held up vector is used while yaw, pitch and distance are bit-equal to where
// it was taken and the target is within 1e-6; any other orbit ends it.
void update_camera_from_orbit();
// Takes UP as the view's up vector for the orbit as it now stands (a scene's or a matched
// photo's tilted camera); a vertical up clears any held one.
void hold_up_vector(Vec3 up);

// Aims the orbit at the box: its centre, and a distance (or orthographic height) that shows
// its bounding sphere with 15 % margin. An inverted box counts as a point. No history push.
void fit_view_to_box(const Aabb& box);
// Everything shown (hidden faces of alive geometry count) and the free curves of the model.
void zoom_extents();
void do_zoom_selection();
// Re-centres the orbit on what lies under the pixel (the ground plane when nothing does);
// false while walking or when nothing at all is under it.
bool do_recenter_view(std::int32_t x, std::int32_t y);
// Scales the distance (orthographic: the height) by FACTOR about the point under the pixel.
void zoom_at_cursor(std::int32_t x, std::int32_t y, float factor);
// Jumps to a view of these angles: pushes the history, ends walking, writes "View: " + NAME.
void set_view_angles(float yaw, float pitch, const char* name);

// Places the orbit target in front of the eye, so that the orbit reproduces the eye.
void orbit_target_from_eye();
// The view history: each camera jump pushes the orbit camera as it stood (32 kept; a push
// empties the next views); a drag keeps the view it started from and pushes it when it ends
// with the view moved; previous and next views step through the history and end walking.
void push_view_history();
// When an orbit, pan or zoom drag starts: outside Walk and with no view kept yet, the orbit
// camera is kept; the view history later drops it when the view did not move.
void remember_view_before_drag();
void commit_view_history_entry();
void go_to_previous_view();
void go_to_next_view();

// One walking step of SPEED along the level heading (FORWARD) and across it (SIDEWAYS).
void walk_step(float forward, float sideways, float speed);
// Leaves walking mode; true when it was on.
bool end_walk();
void do_toggle_walk();

}  // namespace zelkor
