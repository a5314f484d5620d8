// The box of a mesh's alive geometry under a transform, grown into a running box: what
// fitting the view to everything shown adds up over the visible meshes. Linear in the mesh.
#pragma once
#include "core/math/vec.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// Grows OUT by the affine image under M of every alive vertex of an alive face (hidden faces
// count; vertices of no alive face do not), with the bits of one pass over the faces in id
// order whatever the thread count; true when some vertex was added. Large meshes are read
// in parts on the pool.
bool extend_bounds_transformed(const Mesh& mesh, const Mat4& m, Aabb& out);

}  // namespace zelkor
