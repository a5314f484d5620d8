/*
 * Holds the single grip drag record, created on first use, and ends a drag by resetting just the
 * fields that belong to it.
 */
#include "app/actions/scale_grip_state.h"

namespace zelkor {

ScaleGripDrag& scale_grip_drag() {
    static ScaleGripDrag drag;
    return drag;
}

void reset_scale_grip_drag(ScaleGripDrag& d) {
    d.active = false;
    d.grip = -1;
    d.scale = {1, 1, 1};
    d.frame = Mat4{};
    d.node = nullptr;
}

bool cancel_scale_grip_drag() {
    ScaleGripDrag& d = scale_grip_drag();
    if (!d.active) return false;
    reset_scale_grip_drag(d);
    return true;
}

}  // namespace zelkor
