// The point an orbit drag turns about: the model point under the cursor when the press hits
// the model, else the centre of the part of the model's box that is in view (the orbit
// target when none of it is). Turning about that point keeps it where it is on the screen,
// so one drag cannot slide the model out of view. Cost: one pick and one clip of the
// model's box at the press, O(1) per mouse move.
#pragma once
#include <cstdint>

#include "app/view/view_frame.h"
#include "core/math/vec.h"

namespace zelkor {

// The orbit values that place the camera (see update_camera_from_orbit).
struct OrbitPose {
    Vec3 target;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float distance = 1.0f;
};

// POSE turned to YAW and PITCH about PIVOT: the eye and the target move on the sphere about
// the pivot, so the pivot keeps its place on the screen; the distance does not change.
OrbitPose turn_about_pivot(const OrbitPose& pose, Vec3 pivot, float yaw, float pitch);

// The part of BOX inside the view of FRAME (in front of the eye, within the four sides),
// as a box; false when no part of it is in view.
bool box_in_view(const ViewFrame& frame, const Aabb& box, Aabb& out);

// The pivot for an orbit drag that starts at viewport pixel (X, Y), by the rule above.
Vec3 orbit_pivot_at(std::int32_t x, std::int32_t y);

// Turns the window's orbit to YAW and PITCH about PIVOT.
void orbit_window_about(Vec3 pivot, float yaw, float pitch);

// An orbit drag starting at viewport pixel (X, Y): its pivot is chosen now and kept.
void begin_orbit_drag(std::int32_t x, std::int32_t y);
// The drag moved on: the orbit turns to YAW and PITCH about the drag's pivot.
void orbit_drag_to(float yaw, float pitch);

}  // namespace zelkor
