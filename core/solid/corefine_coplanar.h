// Faces of two solids that lie in one plane, for the corefinement booleans: where the sides of
// one face cross, touch or run inside the other, found with exact orientation signs in the
// plane (flattened by dropping one axis), and point-in-face tests there. Cost: O(n x m) for
// rings of n and m sides.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/math/ocs_frame.h"

namespace zelkor {

// The axis a plane of normal n leans on most: dropping it flattens the plane without folding.
int coplanar_drop_axis(const Vec3d& n);

// What the sides of `other` do inside `face` (both rings over one list of points, in one
// plane, the same point id wherever the two share a corner).
struct CoplanarSink {
    // The point where side a-b of face crosses side c-d of other, at fraction s from a and t
    // from c.
    std::function<std::uint32_t(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                                double s, double t)>
        crossing;
    // Point p lies inside the side a-b (of either ring), at fraction s from a.
    std::function<void(std::uint32_t a, std::uint32_t b, std::uint32_t p, double s)> on_side;
    // The piece p-q of a side of other lies strictly inside face.
    std::function<void(std::uint32_t p, std::uint32_t q)> inside;
};

// other_inner[j] set: side j of other runs between two faces of one plane, so it is no cut
// (its crossings and the corners on it are still reported).
void coplanar_sides_in_face(const std::vector<Vec3d>& points, int drop,
                            std::span<const std::uint32_t> face,
                            std::span<const std::uint32_t> other,
                            std::span<const std::uint8_t> other_inner, const CoplanarSink& sink);

// Whether p lies inside the ring (even-odd rule, flattened by dropping `drop`).
bool coplanar_point_in_ring(const std::vector<Vec3d>& points, int drop,
                            std::span<const std::uint32_t> ring, const Vec3d& p);

// Whether the segment a-b (a == b: the point a), lying in the plane of triangle t, meets the
// triangle's inside (not only its sides).
bool coplanar_segment_meets_inside(const std::vector<Vec3d>& points, int drop,
                                   const std::array<std::uint32_t, 3>& t, std::uint32_t a,
                                   std::uint32_t b);

}  // namespace zelkor
