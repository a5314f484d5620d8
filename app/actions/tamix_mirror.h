// The window's side of the Mirror tool: the question whether the source of a mirror at a
// point, line or plane is erased, the refusal when that mode starts without a usable
// selection, the refusal of a face mirror's click when only groups are selected, and the
// step after a mirror that selects what it made. O(results);
// UI thread only.
#pragma once

namespace zelkor {

// The erase question of a mirror at a point, line or plane: true when the user answers Yes.
bool confirm_erase_mirror_source();
// Mirror entered in its selection mode without a usable selection: the status, the beep, the
// box and the Select tool.
void refuse_mirror_without_selection();
// A click of the Mirror tool about a face's plane or by an axis offset, with no face but
// groups or components selected: true, and the status says how a group is mirrored; the
// tool is not given the click (it would fold the whole edited mesh).
bool refuse_mirror_of_groups();
// After a Mirror tool step that changed the history: an object mirror selects the copies and
// keeps them as the next source; a mirror at a point, line or plane selects its results and
// hands over to the Select tool.
void select_tamix_mirror_result();

}  // namespace zelkor
