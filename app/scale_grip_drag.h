// The Scale tool's grip drag at its least: a press on a grip starts it, the cursor sets
// its factors, a release after a drag or a second press commits it, Escape drops it, and
// a typed value sets exact factors (or, right after a commit, replaces that commit). The
// commit scales the selected faces, edges, vertices and curves of the edited mesh and the
// selected groups and instances about the drag's fixed point, in the box's frame, as one
// undoable step. UI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "core/math/vec.h"

namespace zelkor {

// Starts a drag when a grip lies under the viewport point: the selection box, its frame
// and node, the grip and its point, the fixed point for ABOUT_CENTRE, factors 1, 1, 1.
bool begin_scale_grip_drag(std::int32_t x, std::int32_t y, bool about_centre);
// Ends the drag and applies its factors (refused with a status when a factor is below
// 0.001 in size; nothing, "Nothing was scaled.", when all lie within 1e-4 of 1; a flat
// axis loses its sign).
// True when the model changed.
bool commit_scale_grip_drag();
// Drops an active drag without changing the model; false when none was active.
bool cancel_scale_grip_drag();
// The factors of a typed TEXT: for the active drag's grip and box, else, right after a
// committed drag, for that drag's grip, box and uniform flag (the commit is undone and
// replaced). False when neither applies, the model untouched; otherwise true, with the
// status saying what happened; TEXT is emptied once it reads as a value. The caller
// notes the history change (the Enter road does).
bool apply_typed_grip_scale(std::string& text);
// Forgets the committed drag a typed value could still replace (tests).
void forget_committed_grip_scale();

}  // namespace zelkor
