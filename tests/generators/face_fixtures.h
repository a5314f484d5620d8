// One face of fresh vertices for the generators that work on a face (tiles, clapboards).
#pragma once

#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {

// The face of the ring, on vertices of its own; its id.
inline std::uint32_t add_face(Mesh& mesh, const std::vector<Vec3>& ring) {
    std::vector<std::uint32_t> ids;
    for (const Vec3& p : ring) ids.push_back(mesh.add_vertex(p));
    return *mesh.add_ngon(ids);
}

}  // namespace zelkor
