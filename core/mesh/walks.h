// Loops, rings and face-region walks of a Mesh: edge loops through regular quad-grid
// vertices, edge rings across quads, face strips, soft/seam surface walks, selection shrink
// and the edges of a face list. The Mesh members are declared in mesh.h and defined in
// walks.cpp; every walk is bounded by its array's size and answers ascending, unique ids.
#pragma once
#include <cstdint>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {

// The faces found on one vertex pair by a surface walk, and whether the walk may cross it.
struct FacesAcrossPair {
    std::vector<std::uint32_t> faces;
    bool crossable = true;
};

}  // namespace zelkor
