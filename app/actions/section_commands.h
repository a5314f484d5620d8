// The section-plane commands outside the Section Plane tool: making the right-clicked plane
// the active cut, the active cut that Split and Cap at Active Section cut with, deleting the
// active plane, and those two cuts of the model mesh. Linear in the planes (the cuts: in the
// mesh); UI thread only.
#pragma once
#include "core/document/document.h"

namespace zelkor {

// Active Cut of the section-plane context menu: the selected plane becomes the only active
// one and the cut goes on; a stale selected index is forgotten and nothing else happens.
void do_activate_section();
// The first active plane while the section cut is on; null while it is off.
const SectionPlane* active_section_if_cut();
// Deletes the active plane (the first plane while the cut is off or none is active).
void do_delete_section();
// Split (false) or Cap (true) at Active Section on the model mesh.
void cut_at_active_section(bool cap);

}  // namespace zelkor
