// Measuring curves (the polyline length is Curve::length): the circle through three points, the arc and
// circle fits of a curve's stored points (centre, unit normal, radius, sweep, segments) and
// the points of an arc re-divided from a measurement. Each call is linear in the points.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "core/math/vec.h"
#include "core/mesh/records.h"

namespace zelkor {

class Mesh;

// A full turn as a 32-bit float (6.2831855).
inline constexpr float kFullTurn = 6.2831855f;

struct CurveMeasure {
    Vec3 centre;
    Vec3 normal;  // unit; the curve turns counter-clockwise about it
    Vec3 start;   // the first point
    float radius = 0.0f;
    float sweep = 0.0f;  // radians; kFullTurn for a full circle
    std::int32_t segments = 0;
    bool ok = false;  // the other fields hold only when set
};

// The centre of the circle through a, b and c; nothing for nearly collinear points.
std::optional<Vec3> circle_through_points(Vec3 a, Vec3 b, Vec3 c);
// The stored points as an arc (no closing point added); needs equal positive steps.
CurveMeasure measure_arc(const Curve& curve);
// The points as a full circle (or regular polygon) of points.size() segments.
CurveMeasure measure_circle(const std::vector<Vec3>& points);
// A closed bound curve as a circle, an arc curve as an arc; nothing else measures.
CurveMeasure measure_curve(const Curve& curve);
// count + 1 points along the measured sweep at the given radius, the first in the start
// direction; empty for count <= 0, a radius not above 0 or a start on the centre.
std::vector<Vec3> arc_points(const CurveMeasure& m, std::int32_t count, float radius);
// The Measure tool's reading of an edge: the arc of a curve through it, else a regular face
// of eight or more sides on it as a full circle.
CurveMeasure measure_edge_curve(const Mesh& mesh, std::uint32_t edge);

}  // namespace zelkor
