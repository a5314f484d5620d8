// Face-set queries of a Mesh: flood fills across linked sides (with a predicate), coplanar
// regions, faces joined through coincident positions, grow and invert, boundary edges and
// boundary loops, the sides of a face as segments and the enclosed volume. The Mesh members
// are declared in mesh.h and defined in face_sets.cpp; each costs the faces it reaches, the
// by-position search switches to the cached position sets beyond 1,024 faces.
#pragma once
#include <cstdint>
#include <vector>

#include "core/math/vec.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// One side of a face: its two end positions and the soft, visible and seam flags of its edge.
struct FaceEdgeSegment {
    Vec3 start;
    Vec3 end;
    std::uint8_t soft = 0;
    std::uint8_t visible = 1;
    std::uint8_t seam = 0;
};

// The listed faces that lie inside the face array and are alive, ascending without repeats.
std::vector<std::uint32_t> listed_alive_faces(const Mesh& mesh,
                                              const std::vector<std::uint32_t>& faces);

// Faces beyond which the by-position search leaves the local index walk for the position sets.
inline constexpr std::size_t kLocalPositionSearchLimit = 1024;

}  // namespace zelkor
