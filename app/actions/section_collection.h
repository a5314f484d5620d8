// The two actions on the document's section planes as a collection: Rename Section names
// the target plane after its position, Update Section Plane puts it back through the middle
// of the model facing +Y. The target is the active plane while Section Cut is on, else the
// first plane. Linear in the planes; UI thread only.
#pragma once
#include <cstdint>

namespace zelkor {

// The index both actions act on (0 when there is no active plane or the cut is off).
std::int32_t section_action_target();
void do_rename_section();
void do_update_section();

}  // namespace zelkor
