// The two depths Push/Pull asks of a face of a mesh: how deep the straight extrusion is that
// the face caps (a push into it then slides the cap instead of extruding) and how deep the
// solid is behind it (where a drag into the solid stops). The first walks the faces across
// the ring's edges, O(their rings); the second is one ray query through the spatial index.
#pragma once
#include <cstdint>
#include <optional>

namespace zelkor {

class Mesh;

// When every face across FACE's ring edges is perpendicular to it (|dot| of the normals <=
// TOLERANCE) and has no vertex more than 1e-4 in front of its plane: the smallest depth of
// those side faces behind it. Empty otherwise, for a free ring edge or an invalid face.
std::optional<float> extrusion_cap_depth(const Mesh& mesh, std::uint32_t face, float tolerance);
// The distance from FACE's centre to the nearest other face along its reversed normal; 0 for
// a dead face, a ring of fewer than three vertices or nothing behind it.
float solid_depth_behind_face(Mesh& mesh, std::uint32_t face);

}  // namespace zelkor
