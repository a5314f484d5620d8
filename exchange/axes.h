// The two axis changes between the Z-up model (metres, ground on X-Y) and the Y-up
// convention of OBJ and glTF files. Readers and writers never turn axes themselves:
// their callers apply one of these with Mesh::apply_transform. Both are rotations
// (determinant +1), each the inverse of the other, so windings are kept.
#pragma once
#include "core/math/vec.h"

namespace zelkor {

// (x, y, z) in the file becomes (x, -z, y) in the model: file +Y is model +Z.
inline constexpr Mat4 y_up_to_z_up_matrix{{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}};

// (x, y, z) in the model becomes (x, z, -y) in the file: model +Z is file +Y.
inline constexpr Mat4 z_up_to_y_up_matrix{{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}};

}  // namespace zelkor
