// Path sampling over polylines of Vec3: running arc length, a point at an arc length, even
// resampling, removal of repeated points, the Newell vector of a ring, rotation-minimising
// frames by double reflection, and stations at a spacing along a length. Pure functions in
// 32-bit floats; each is linear in its points (the point lookup is logarithmic).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

// A unit vector perpendicular to v: v x the axis of v's smallest component, (1, 0, 0) when
// that product is shorter than 1e-6.
Vec3 any_perpendicular(Vec3 v);

// One frame per path segment: origin at its first point, unit tangent, unit normal and
// binormal = tangent x normal.
struct PathFrame {
    Vec3 origin;
    Vec3 tangent;
    Vec3 normal;
    Vec3 binormal;
};

struct SpacingResult {
    bool ok = false;
    std::string message;
    std::vector<float> positions;  // ascending
    std::uint64_t intervals = 0;
    float max_gap = 0.0f;
    float min_gap = 0.0f;
    float even_step = 0.0f;  // length / intervals in even mode, else 0
};

// Entry i is the length up to point i; a closed polyline of two or more points gets the
// perimeter as one more entry.
std::vector<float> polyline_cumulative_lengths(const std::vector<Vec3>& points, bool closed);
// The point at arc length s; (0, 0, 0) when the table does not belong to the points.
Vec3 point_at_arc_length(const std::vector<Vec3>& points, const std::vector<float>& lengths,
                         float s);
// n points evenly spaced by arc length (a copy of the input when n < 2 or too few points).
std::vector<Vec3> resample_polyline(const std::vector<Vec3>& points, std::size_t n, bool closed);
// Consecutive points within 1e-4 of the last kept one are dropped.
std::vector<Vec3> drop_repeated_points(const std::vector<Vec3>& points);
// Twice the vector area of the ring (right-hand rule of its order).
Vec3 newell_vector(const std::vector<Vec3>& ring);
// The normal carried across one step of a path by the double reflection method.
Vec3 double_reflection_step(Vec3 step, Vec3 tangent_prev, Vec3 normal_prev, Vec3 tangent_next);
// One frame per segment, the first normal from up; a closed loop's twist is spread evenly.
// Empty when a segment has no length or there are too few points.
std::vector<PathFrame> rotation_minimizing_frames(const std::vector<Vec3>& points, bool closed,
                                                  Vec3 up);
// Stations along a length at most spacing apart (evenly spread when even).
SpacingResult spacing_positions(float length, float spacing, bool include_ends, bool even);

}  // namespace zelkor
