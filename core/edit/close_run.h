// Closing a drawn run into a face: a polyline whose two ends lie on edges of existing faces is
// closed through the shortest chain of existing coplanar edges that encloses no existing
// coplanar face. The ends that lie inside edges become vertices of the faces along those
// edges (a local face replacement) and the new face is added on its own, so every other face
// keeps its id and attributes. Also the small ring routines the freehand closing shares.
// Cost: one pass over the faces to find the coplanar ones, a graph and Dijkstra's search over
// their edges, local edits.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "core/math/vec.h"

namespace zelkor {

class Mesh;

struct CloseRunResult {
    bool ok = false;
    std::int32_t face = -1;
    float area = 0.0f;
    std::int64_t path_edges = 0;
    std::int64_t split_faces = 0;
    std::string message;
};

// A point on the 1e-4 grid: each coordinate times 10000 in single precision, rounded half
// away from zero, saturated to the 64-bit range. Ordered x, then y, then z.
struct PointKey {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t z = 0;

    static PointKey of(Vec3 p);
    Vec3 position() const;
    auto operator<=>(const PointKey&) const = default;
};

// |p - (a + t (b - a))| with t clamped to [0, 1] (0 for a segment of squared length at most
// 1e-20); the parameter is stored when asked for.
float point_segment_distance(Vec3 p, Vec3 a, Vec3 b, float* t_out = nullptr);
// Even-odd crossing rule; false for an empty ring.
bool point_in_polygon(const std::vector<Vec2>& ring, Vec2 p);
// Where the ring side from AJ to AI meets the line at height Y, worked as point_in_polygon
// works it (the side must cross that line).
inline float ring_side_crossing_x(Vec2 ai, Vec2 aj, float y) {
    return (y - ai.y) * (aj.x - ai.x) / (aj.y - ai.y) + ai.x;
}
// The ring's Newell vector divided by its length, or zero when the length is 1e-12 or less.
Vec3 newell_normal(const std::vector<Vec3>& ring);

CloseRunResult close_run_into_face(Mesh& mesh, const std::vector<Vec3>& run);

}  // namespace zelkor
