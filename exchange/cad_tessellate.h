// Sampling of curved CAD entities into points: circular arcs, the arc of a polyline vertex's
// bulge and elliptical arcs, all at 24 segments per full turn, in 32-bit floats with angles in
// radians. Each call costs O(segments) (at most 25 points for any arc these callers make) and
// keeps no state.
#pragma once

#include <cstdint>
#include <vector>

#include "core/math/vec.h"
#include "exchange/cad_drawing.h"

namespace zelkor {

// 2 pi as the float 6.2831855 and pi / 180 as a float: the constants of every CAD sampler.
inline constexpr float kCadTwoPi = 6.2831855f;
inline constexpr float kCadDegreesToRadians = 3.14159265358979f / 180.0f;

// Segments for a sweep: ceil(|sweep| / 2 pi * 24 - 0.0001), at least 2 (a full turn gives 24,
// a quarter turn 6). A sweep that is not finite gives 0 (nothing is sampled).
std::int32_t cad_arc_segments(float sweep);

// Appends the interior points of the arc (never its start or end point): for i = 1 .. m - 1,
// (c.x + r cos t, c.y + r sin t, c.z) with t = i / m * sweep + start. A negative sweep runs
// clockwise.
void append_arc_points(std::vector<Vec3>& points, Vec3 centre, float radius, float start,
                       float sweep);

// Appends the interior points of the bulged segment p0 -> p1 (bulge of p0, the tangent of a
// quarter of the included angle; positive runs counter-clockwise). Straight or degenerate
// segments append nothing. The arc is computed in XY at p0's height.
void append_bulge_arc(std::vector<Vec3>& points, Vec3 p0, Vec3 p1, float bulge);

// Fills `out` with the elliptical arc from parameter `start` to `end` (equal parameters give a
// full ellipse, which is closed and does not repeat its first point). False, `out` untouched,
// when the major axis is shorter than 1e-9, the ratio is not in (0, 1.0001], a parameter is
// not finite, or the major axis lies along the normal.
bool tessellate_ellipse(Vec3 centre, Vec3 major, Vec3 normal, float ratio, float start, float end,
                        std::uint32_t layer, CadPolyline& out);

}  // namespace zelkor
