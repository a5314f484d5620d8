// The plane-polygon toolkit of the tile layout: clipping to a half plane and to a convex
// polygon, shrinking a tile by half a joint (by clipping for convex tiles, by mitred vertex
// moves for the one non-convex outline), cleaning a clipped ring and the box of a polygon.
// 32-bit floats throughout; each operation is linear in the points (the convex clip in
// subject x clip points) and allocates only its result.
#pragma once

#include <vector>

#include "core/geometry/polygon2d.h"

namespace zelkor {

// A polygon's box; the empty polygon gives min +1e30 and max -1e30.
struct Bounds2d {
    float min_x = 1e30f;
    float min_y = 1e30f;
    float max_x = -1e30f;
    float max_y = -1e30f;
};

Bounds2d bounds_2d(const std::vector<Vec2>& polygon);
// True when the two boxes do not overlap (touching boxes overlap).
bool boxes_miss(const Bounds2d& a, const Bounds2d& b);

// Keeps the part where (p - point) . normal - offset >= 0, in place; `scratch` is the output
// buffer and is swapped with the polygon at the end.
void clip_polygon_half_plane(std::vector<Vec2>& polygon, Vec2 point, Vec2 normal, float offset,
                             std::vector<Vec2>& scratch);
// The part of the subject inside the counter-clockwise convex clip polygon (empty for a clip
// of fewer than three points; clip edges shorter than 1e-12 are skipped).
std::vector<Vec2> clip_polygon_to_convex(const std::vector<Vec2>& subject,
                                         const std::vector<Vec2>& clip);
// True when every subject point lies outside one edge of the clip polygon (as
// clip_polygon_to_convex sides them) by far more than float rounding can move a cut point, so
// that clip gives nothing: a cheap test before clipping against many candidates. False says
// nothing. Cost: the subject's points times the clip's edges.
bool clearly_outside_convex(const std::vector<Vec2>& subject, const std::vector<Vec2>& clip);
// A convex counter-clockwise polygon shrunk by the distance along each of its edges; empty when
// fewer than three points remain, an unchanged copy for a distance of 0 or less.
std::vector<Vec2> inset_convex_polygon(const std::vector<Vec2>& polygon, float distance);
// Every vertex moved inward by the distance with mitred corners; same count and order.
std::vector<Vec2> inset_polygon_mitre(const std::vector<Vec2>& polygon, float distance);
// The ring without repeated and collinear points, started one point before its sharpest
// corner; empty when fewer than three points survive.
std::vector<Vec2> clean_tile_ring(const std::vector<Vec2>& ring);

}  // namespace zelkor
