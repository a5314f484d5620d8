// Closing a drawn loop into faces (Mesh::add_face_from_points, Mesh::close_loop_into_faces)
// and the close-loop command's orientation of a horizontal loop.
#pragma once
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

// When the loop has more than two points, all within 1e-5 in z of the first, and runs
// clockwise seen from above (signed XY area in double below 0), reverses it so its face
// points up. True when reversed.
bool orient_loop_upward(std::vector<Vec3>& points);

}  // namespace zelkor
