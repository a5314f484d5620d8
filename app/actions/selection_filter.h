// The selection filter: keep only, or deselect, one kind of element (faces, edges, groups,
// components, curves) of the current selection. Changes no document. UI thread only; linear
// in the selection.
#pragma once
#include <cstdint>

namespace zelkor {

// ID 3961 to 3965 keeps only, 3966 to 3970 deselects, faces, edges, groups, components or
// curves in that order; other ids do nothing.
void do_selection_filter(std::int32_t id);

}  // namespace zelkor
