// Delete and erasing faces: the Edit menu's Delete, the Delete key and the Erase tool's
// click on selected faces. Each runs its edit as one undo step through the window's history
// and writes one status line; a refusal leaves the model and the history as they were. UI
// thread only; they act on the application object.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zelkor {

// Erases FACES from the edited mesh, with the soft and seam edges inside them that no face is
// left on; VERB names the action in the status line ("Erased", "Deleted", "Cut"). True when
// faces were erased.
bool erase_selected_faces(const std::vector<std::uint32_t>& faces, const std::string& verb);

// Delete: the selected section plane, else the lone selected guide, else the faces, edges,
// unlocked groups and instances and curves together, the status counting what was erased
// (faces as surfaces, each edge once). False when nothing was selected.
bool do_delete_selection();
// The Delete key: Delete, else the point message, else every guide or every dimension.
void delete_key();

}  // namespace zelkor
