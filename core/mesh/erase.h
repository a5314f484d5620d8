// Erasing helpers that are not Mesh members: taking over caches that a background worker
// built on a snapshot of the mesh. The erase operations themselves are Mesh members
// (erase_face, erase_faces, erase_edge, erase_curve, erase_guide), defined in erase.cpp.
#pragma once
#include <cstdint>

#include "core/mesh/caches.h"

namespace zelkor {

// Takes over caches built on a snapshot taken at block stamp `stamp`; false (nothing taken)
// when any element block was written since or an element count differs.
bool adopt_caches(Mesh& mesh, const PrecomputedCaches& caches, std::uint32_t stamp);

}  // namespace zelkor
