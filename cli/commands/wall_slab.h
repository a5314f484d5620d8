// The thin-wall demonstration's slab: a rectangle standing in the plane y = 0, pushed into a
// closed box. Constant size.
#pragma once

#include "core/mesh/mesh.h"

namespace zelkor {

// The quad (0,0,0), (L,0,0), (L,0,H), (0,0,H), facing -y, push-pulled by T. When the push-pull
// refuses (a zero L or H, |T| <= 1e-6, or a T that is not finite) the mesh keeps the single quad.
Mesh make_wall_slab_mesh(float length, float height, float thickness);

}  // namespace zelkor
