// The result of the planar region rebuild (Mesh::rebuild_planar_region, and its seed-face entry
// Mesh::imprint_coplanar_face), both declared in mesh.h and defined in planar_region.cpp. The
// rebuild costs the arrangement of the region's sides plus a read of the faces near the region
// (of every face when the mesh keeps no spatial index).
#pragma once
#include <cstdint>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {

struct PlanarRegionResult {
    bool ok = false;                          // the region was rebuilt
    std::uint64_t faces_removed = 0;          // listed faces, plus the seed when it was alive
    std::vector<std::uint32_t> new_faces;     // the faces made, in creation order
    std::vector<std::uint32_t> inside_faces;  // those of new_faces inside the outline
    std::uint64_t curves_added = 0;           // two-point curves from dangling sides
};

}  // namespace zelkor
