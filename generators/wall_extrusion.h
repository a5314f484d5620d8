// Wall outline extrusion: band outlines raised straight up into closed prisms (counter-
// clockwise outlines are outers, clockwise ones courts of the smallest outer around them),
// with one-polygon caps for a lone convex ring and otherwise triangulated caps whose skipped
// boundary points are put back. Near linear in the outline points apart from the hole lookup
// (holes times outers) and the triangulation.
#pragma once
#include <cstdint>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "generators/wall_bands.h"
#include "generators/wall_runs.h"

namespace zelkor {

class Mesh;

// Two consecutive ring points that a triangulation kept (indices into the prism's point
// list) and the ring points between them that it skipped, in walking order from a to b.
struct RingChain {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::vector<std::uint32_t> skipped;
};

// True when the ring has at least three points and no corner turns right.
bool ring_is_convex_ccw(const std::vector<Vec2>& ring);

// Splits every triangle with a chained edge into a fan through the skipped points around the
// opposite corner, so that no cap edge passes over a boundary point.
std::vector<TriangleIndices> insert_ring_points_into_triangles(
    const std::vector<TriangleIndices>& triangles, const std::vector<RingChain>& chains);

// One prism: rings[0] is the outer ring, the others its holes. Counts into `result`.
bool extrude_wall_prism(Mesh& mesh, const std::vector<std::vector<Vec2>>& rings, float base,
                        float height, std::uint32_t material, std::uint32_t layer,
                        WallRunResult& result);

// Every outer outline with its holes, in outline order; false at the first failure (faces
// made before it stay in the mesh).
bool extrude_wall_outlines(Mesh& mesh, const WallBandsResult& bands, float base, float height,
                           std::uint32_t material, std::uint32_t layer, WallRunResult& result);

}  // namespace zelkor
