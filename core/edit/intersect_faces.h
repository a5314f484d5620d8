// Intersecting faces: the stretches of the common line of two planar polygons that lie in
// both become knife cuts. Records and helpers of Mesh::intersect_faces and
// Mesh::intersect_faces_with_polygons (core/edit/intersect_faces.cpp).
#pragma once
#include <cstdint>
#include <vector>

#include "core/geometry/polygon2d.h"

namespace zelkor {

struct IntersectResult {
    std::uint8_t ok = 0;  // crossings > 0
    std::uint64_t crossings = 0;
    std::uint64_t faces_split = 0;
};

// A planar polygon: its frame and its ring in the frame's plane coordinates.
struct FacePolygon {
    PlaneFrame frame;
    std::vector<Vec2> ring;

    // False for fewer than three points or a ring without a plane.
    static bool from_points(const std::vector<Vec3>& points, FacePolygon& out);
};

struct LineInterval {
    float t0 = 0.0f;
    float t1 = 0.0f;
    friend bool operator==(const LineInterval&, const LineInterval&) = default;
};

// The parameter intervals, ascending, where origin + t * direction lies inside the ring.
std::vector<LineInterval> clip_line_to_ring(const std::vector<Vec2>& ring, Vec2 origin,
                                            Vec2 direction);
// Pairwise overlaps of two interval lists longer than the minimum length, in list order.
std::vector<LineInterval> overlap_intervals(const std::vector<LineInterval>& a,
                                            const std::vector<LineInterval>& b,
                                            float min_length);

}  // namespace zelkor
