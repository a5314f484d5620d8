// Push-pull support shared by its callers: the check that commands and console entries run
// before `Mesh::push_pull` (declared in core/mesh/mesh.h, defined in push_pull.cpp).
// Constant time.
#pragma once
#include <cstdint>
#include <vector>

namespace zelkor {

class Mesh;

// The face over the ring, or, when add_ngon refuses it, its triangles (fan when the
// triangulator finds none); the id of the face or first triangle made, kNoId when none was.
std::uint32_t add_face_or_triangles(Mesh& mesh, const std::vector<std::uint32_t>& ring);

// Distances of at most this magnitude would build side quads of zero area.
inline constexpr float kMinPushPullDistance = 1e-6f;

// True when a push or pull by distance builds a real solid: finite and |distance| > 1e-6.
// The core operation itself accepts any distance; callers that take a user's distance refuse
// the push when this is false.
bool push_pull_distance_usable(float distance);

}  // namespace zelkor
