// Welded mesh statistics: faces, distinct edges and vertices of a mesh after welding its face
// corners on a 1e-5 m grid (each coordinate times 100000, rounded), and the bounds of the face
// vertices. Independent of how the mesh shares its vertices. Linear in the face corners, in
// parallel (shared open-addressing tables; the counts equal those of an ordered map).
#pragma once

#include <array>
#include <cstdint>

#include "core/mesh/mesh.h"

namespace zelkor {

struct MeshWeldStats {
    std::uint64_t faces = 0;
    std::uint64_t edges = 0;
    std::uint64_t vertices = 0;
    Vec3 bounds_min;
    Vec3 bounds_max;
};

using WeldKey = std::array<std::int64_t, 3>;

// llround(coordinate * 100000) per axis, in double precision.
WeldKey weld_key(Vec3 p);
// Lexicographic: x key first, then y, then z.
bool weld_key_less(const WeldKey& a, const WeldKey& b);

// Alive faces with at least three ring vertices; welded pairs of consecutive ring corners
// (the last closing to the first) that are two different welded vertices. No face: all zero.
MeshWeldStats mesh_weld_stats(const Mesh& mesh);

}  // namespace zelkor
