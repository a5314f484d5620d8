// The planar decomposition of a face with holes: the holes are bridged into the outer ring,
// the ring is cut into triangles by ear clipping (ears wait on a stack; the ear test scans
// only the reflex corners; coincident corners are grouped once by a sorted sweep), and the
// triangles are merged back pairwise into convex polygons. Deterministic; about n log n for
// an ordinary face (bridging costs one walk of the ring per hole).
#pragma once
#include <cstdint>
#include <vector>

namespace zelkor {

struct SkpPoint2 {
    double x = 0;
    double y = 0;
};

// The key of an undirected pair of 32-bit ids: the smaller in the high half.
inline std::uint64_t edge_key(std::uint32_t a, std::uint32_t b) {
    return a < b ? (std::uint64_t(a) << 32) | b : (std::uint64_t(b) << 32) | a;
}

// Twice the signed area of a ring of point indices.
double ring_area2(const std::vector<SkpPoint2>& points, const std::vector<std::uint32_t>& ring);

// RINGS index POINTS: the first is the outer boundary, the others holes. OUT receives convex
// polygons as point indices (emptied first), in the outer ring's orientation. FALLBACK, when
// given, grows by the number of corners cut by the fallback rule. True when at least one
// polygon came out.
bool triangulate_face_with_holes(const std::vector<SkpPoint2>& points,
                                 const std::vector<std::vector<std::uint32_t>>& rings,
                                 std::vector<std::vector<std::uint32_t>>& out,
                                 std::uint64_t* fallback);

}  // namespace zelkor
