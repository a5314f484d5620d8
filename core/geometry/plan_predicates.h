// Plan polygon predicates. Two families: tolerances scaled by the ring's own extent (the box
// diagonal, close-point removal, a tolerant segment intersection and the simplicity test of a
// boundary ring, which compares every pair of sides), and absolute dead bands in metres for
// site linework (distances, side tests, touching and crossing segments, ring cleaning and
// simplicity, ring overlap) with the grid welder that turns plan points into node ids. Pure
// functions in 32-bit floats unless a comment says otherwise.
#pragma once
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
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

// ---- absolute dead bands (metres) ----

// Distance from p to the segment a-b (to a when the segment has no length).
float point_segment_distance_2d(Vec2 p, Vec2 a, Vec2 b);
// Signed distance of p from the line through a towards b, positive on the left; |p - a| when
// a and b coincide.
float signed_line_offset_2d(Vec2 a, Vec2 b, Vec2 p);
// -1, 0 or +1: the side of p against the line a-b with a dead band of tol.
int side_of_line_2d(Vec2 a, Vec2 b, Vec2 p, float tol);
// The segments cross, or an end of one comes within tol of the other on its line.
bool segments_touch_2d(Vec2 a, Vec2 b, Vec2 c, Vec2 d, float tol);
// The segments cross strictly, every end outside the other's dead band.
bool segments_cross_2d(Vec2 a, Vec2 b, Vec2 c, Vec2 d, float tol);
// Length shared by a-b and c-d when both ends of c-d lie within tol of the line a-b; else 0.
float collinear_overlap_length_2d(Vec2 a, Vec2 b, Vec2 c, Vec2 d, float tol);
// Drops every point within tol of the last kept point, then a tail within tol of the first
// point while at least two points remain.
void clean_plan_ring(std::vector<Vec2>& ring, float tol);
// No spike, fold-back or vanishing edge between neighbouring edges and no touching between
// other edges. Edge pairs are found through a grid of their boxes grown by tol, so the cost
// follows the number of close pairs; false below three points.
bool ring_is_simple_2d(const std::vector<Vec2>& ring, float tol);
// The interiors overlap: a point or edge midpoint of one lies inside the other away from its
// edges, or two edges cross strictly. Shared edges and touching corners do not count.
bool rings_overlap_2d(const std::vector<Vec2>& a, const std::vector<Vec2>& b, float tol);

// Calls visit(i, j) once for every pair i < j of segments whose boxes, each grown by margin on
// every side (in 32-bit floats), meet; stops at the first visit that returns true and then
// returns true. The pairs are found through a uniform grid of about one segment per cell, so
// the cost follows the number of close pairs rather than all pairs.
bool for_close_segment_pairs(const std::vector<std::pair<Vec2, Vec2>>& segments, float margin,
                             const std::function<bool(std::size_t, std::size_t)>& visit);

// Turns plan points into shared node ids: a point within the tolerance of a node on both
// axes takes that node, else it becomes a node of its own that keeps its position. Each grid
// cell (as large as the tolerance) indexes the first node made in it; a point whose cell
// cannot be taken (a non-finite coordinate or a ratio to the tolerance of 2^62 or more) is
// matched by a scan of every node instead and its node stays out of the grid.
struct PlanNodeWelder {
    struct CellHash {
        std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& c) const {
            const auto x = static_cast<std::uint64_t>(c.first);
            const auto y = static_cast<std::uint64_t>(c.second);
            return std::hash<std::uint64_t>()(x * 0x9E3779B97F4A7C15ULL ^ y);
        }
    };

    float tolerance = 0.0f;
    std::vector<Vec2> nodes;
    std::unordered_map<std::pair<std::int64_t, std::int64_t>, std::uint64_t, CellHash> cells;
    // Nodes kept out of the grid, in creation order.
    std::vector<std::uint64_t> unindexed;

    explicit PlanNodeWelder(float weld_tolerance = 0.0f) : tolerance(weld_tolerance) {}
    std::uint64_t node_for(Vec2 p);
};

}  // namespace zelkor
