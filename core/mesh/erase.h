// Erasing helpers that are not Mesh members: taking over caches that a background worker
// built on a snapshot of the mesh, and erasing the edges that erased faces left without a
// face. The erase operations themselves are Mesh members
// (erase_face, erase_faces, erase_edge, erase_curve, erase_guide), defined in erase.cpp.
#pragma once
#include <cstdint>
#include <vector>

#include "core/mesh/caches.h"

namespace zelkor {

// Takes over caches built on a snapshot taken at block stamp `stamp`; false (nothing taken)
// when any element block was written since or an element count differs.
bool adopt_caches(Mesh& mesh, const PrecomputedCaches& caches, std::uint32_t stamp);

// Erases the listed alive edges that no alive face uses on either side,
// appending each erased id to `erased`; long lists go to the parallel form when
// nothing watches the mesh.
void erase_isolated_edges(Mesh& mesh, const std::vector<std::uint32_t>& edges,
                          std::vector<std::uint32_t>& erased);

}  // namespace zelkor
