// The Scale tool's grip scale: a press on a grip starts it, the cursor sets its factors,
// a release after a drag or a second press carries it out, Escape drops it, and a typed
// value sets exact factors (or, right after a scale, replaces that scale). Carrying it out
// scales the selected faces, edges, vertices and curves of the edited mesh and the selected
// groups and instances about the fixed point as one undo group "Scale"; a single group or
// instance picked alone scales along its own axes. UI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "app/actions/scale_grip_state.h"
#include "core/math/vec.h"

namespace zelkor {

struct SceneNode;

// The last grip scale that changed the history, for a typed value to replace: its grip,
// uniform flag, factors, box, fixed point, frame and node, with the history stamp after it.
// Ready from that scale until the next grip scale is carried out; the history letting go
// of the scale's step (a cleared or cut history) makes it not ready.
struct LastGripScale {
    bool ready = false;
    std::int32_t grip = -1;
    std::int32_t uniform = 0;
    Vec3 factors{1, 1, 1};
    Vec3 box_min, box_max;
    Vec3 anchor;
    Mat4 frame;
    SceneNode* node = nullptr;
    std::uint64_t stamp = 0;
};
LastGripScale& last_grip_scale();

// Scope-exit record of one grip scale: when the history's stamp moved while it lived (an
// error that leaves early included), LastGripScale becomes ready with these fields and the
// current stamp.
struct RecordLastGripScale {
    LastGripScale scale;  // what becomes the last grip scale; its stamp is set then
    std::uint64_t start_stamp = 0;
    ~RecordLastGripScale();
};

// Starts a grip scale when a grip lies under the viewport point: the selection box, its
// frame and node, the grip and its point, the fixed point for ABOUT_CENTRE, factors 1, 1, 1.
bool begin_scale_grip_drag(std::int32_t x, std::int32_t y, bool about_centre);
// Carries out and ends the grip scale with its factors; true when something was scaled.
// A flat axis loses its factor's sign; a factor below 0.001 in size is refused; factors
// all within 1e-4 of 1 scale nothing and say nothing; a locked node, or world factors that
// would shear a turned node, are refused with a status and change nothing.
bool apply_grip_scale();
// The end of a grip drag in the window: apply_grip_scale, then the changed state; the status
// is the scale's own, else its factors as after a typed value.
bool finish_grip_scale_drag();
// Enter with the Scale buffer: the typed factors for the active grip scale, else, right
// after a grip scale, for that scale's grip, box and uniform flag (it is undone and redone
// with them). False when neither applies, the model untouched; otherwise true, with the
// status saying what happened; the buffer is emptied once it reads as a value.
bool apply_typed_scale();

}  // namespace zelkor
