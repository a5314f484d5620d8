// Exact orientation predicates on double coordinates: the sign of a 2-D or 3-D orientation
// determinant, first in plain doubles with a forward error bound, and only where that bound
// cannot decide, again in exact floating-point expansion arithmetic. Results are exact for
// every finite input (no tolerance anywhere). Constant cost; the exact path allocates nothing.
#pragma once

#include "core/math/ocs_frame.h"

namespace zelkor {

// +1 when c lies to the left of the directed line a -> b, -1 to the right, 0 on it.
int orient2d(double ax, double ay, double bx, double by, double cx, double cy);

// +1 when d lies on the side of the plane through a, b, c that (b - a) x (c - a) points to,
// -1 on the other side, 0 when the four points are coplanar.
int orient3d(const Vec3d& a, const Vec3d& b, const Vec3d& c, const Vec3d& d);

// The same signs computed in exact arithmetic only (the reference for the filtered forms).
int orient2d_exact(double ax, double ay, double bx, double by, double cx, double cy);
int orient3d_exact(const Vec3d& a, const Vec3d& b, const Vec3d& c, const Vec3d& d);

}  // namespace zelkor
