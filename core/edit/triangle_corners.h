// The shown faces' triangles as corners that name their vertex ids, for writers that share
// vertices themselves (no positions or smoothed normals are made for them). Same faces, same
// triangles and same corner order as Mesh::build_triangle_arrays; reads only.
#pragma once
#include <cstdint>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {

struct TriangleCorners {
    std::vector<std::uint32_t> vertices;   // three per triangle
    std::vector<std::uint32_t> materials;  // the face's material, per corner when asked for
    std::vector<Uv> uvs;                   // per corner when asked for ((0, 0) for a face missing one)
};

// Fills OUT (cleared first); corner UVs only when WITH_UVS, materials only when WITH_MATERIALS.
void build_triangle_corners(const Mesh& mesh, TriangleCorners& out, bool with_uvs,
                            bool with_materials = true);

}  // namespace zelkor
