// Plan polygon predicates with tolerances scaled by the ring's own extent: the box diagonal,
// close-point removal, a tolerant segment intersection and the simplicity test of a boundary
// ring. Pure functions; the simplicity test compares every pair of sides (n^2 / 2).
#pragma once
#include <vector>

#include "core/geometry/polygon2d.h"

namespace zelkor {

// The length of the diagonal of the ring's box; 0 for an empty ring.
float ring_extent_2d(const std::vector<Vec2>& ring);
// A copy without every point within the tolerance of the last kept point; then a tail within
// the tolerance of the first point is dropped while at least two points remain.
std::vector<Vec2> drop_close_points_2d(const std::vector<Vec2>& ring, float tolerance);
// p lies in the box of a and b grown by the tolerance.
bool point_in_box_tol(Vec2 a, Vec2 p, Vec2 b, float tolerance);
// The segments cross properly (cross products beyond eps on both sides), or are collinear
// within eps and overlap within tol; an end touching the other segment at an angle does not
// count.
bool segments_intersect_tol(Vec2 a0, Vec2 a1, Vec2 b0, Vec2 b1, float eps, float tol);
// No two non-adjacent sides of the ring (after dropping points closer than 1e-7 of its
// extent) meet, within the relative tolerance; false below three points or without extent.
bool boundary_is_simple(const std::vector<Vec2>& ring, float relative_tolerance);

}  // namespace zelkor
