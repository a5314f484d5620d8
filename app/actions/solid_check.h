// The Solid Check command: opens the tray's Solid Check page and says whether the mesh
// being edited (the open group's, else the model's) is a closed solid. The inspection
// runs at once on the UI thread, linear in the mesh.
#pragma once

namespace zelkor {

// Marks the Solid Check page open and current, inspects the active mesh and writes
// "Solid Check: " + the verdict + ". Click a row to select it, or Fix to repair.".
void do_solid_check();

}  // namespace zelkor
