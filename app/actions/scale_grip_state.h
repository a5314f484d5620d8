// The Scale tool's grip drag record: the drag (or, at rest, the hover) state of the 26 grips
// on the selection box. Plain state the grip code of the toolsets fills and that switching
// tools and cancelling drags reset, so it sits below both. UI thread only.
#pragma once
#include <cstdint>

#include "core/math/vec.h"

namespace zelkor {

struct SceneNode;

// The drag (or, at rest, the hover) state of the grips.
struct ScaleGripDrag {
    bool active = false;
    std::int32_t grip = -1;
    Vec3 box_min, box_max;  // in the box frame
    Mat4 frame;
    SceneNode* node = nullptr;
    Vec3 anchor;      // box frame
    Vec3 grip_point;  // box frame
    Vec3 scale{1, 1, 1};
    std::uint8_t about_centre = 0;  // kept between drags
    std::uint8_t uniform_toggle = 0;
    std::int32_t hovered_grip = -1;
    std::int32_t cursor_x = 0, cursor_y = 0;  // the last cursor position of the viewport
};
ScaleGripDrag& scale_grip_drag();

// Ends DRAG's grip scale: no grip, factors 1, 1, 1, no frame or node; the about-centre and
// uniform flags, the hover and the cursor are kept.
void reset_scale_grip_drag(ScaleGripDrag& drag);
// Drops an active grip scale without changing the model; false when none was active.
bool cancel_scale_grip_drag();

}  // namespace zelkor
