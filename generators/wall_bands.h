// Wall bands: a plan network of wall axis segments widened into bands, joined at shared
// nodes (mitres, bevels, straight continuations, square free ends) and traced into closed
// outlines. Pure: no mesh is touched. Near linear in the segment count (nodes are welded
// through a hash grid, each node's half-edges are sorted once).
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "core/math/vec.h"

namespace zelkor {

// One straight piece of wall axis, metres. Only x and y shape the band; the run builders
// test the z values.
struct WallSegment {
    Vec3 start;
    Vec3 end;
};

struct WallBandsResult {
    bool ok = false;
    const char* message = "";
    // Closed band boundaries: outer boundaries counter-clockwise, enclosed courts clockwise.
    std::vector<std::vector<Vec2>> outlines;
    std::uint64_t bevelled = 0;
    std::uint64_t straight_through = 0;
    std::uint64_t steps = 0;
    std::uint64_t pinched_segments = 0;
    std::uint64_t node_count = 0;
    std::uint64_t max_degree = 0;
};

// A welded end point and the half-edges that leave it (sorted by angle once all are in).
struct BandNode {
    Vec2 position;
    std::vector<std::uint64_t> half_edges;
};

// The nodes of one call with a grid over their positions, so that welding a point looks at
// a few nearby nodes instead of all of them.
struct BandNodeList {
    std::vector<BandNode> nodes;
    std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> cells;
};

// The index of the first node (lowest index) within 1e-4 m of the point, plan distance
// inclusive; otherwise a new node with no half-edges is appended and its index returned.
std::uint64_t find_or_add_band_node(BandNodeList& list, Vec2 point);

// Drops every point within 1e-4 m of the last point kept, then, while at least two points
// remain, drops the last point while it lies within 1e-4 m of the first.
void clean_band_ring(std::vector<Vec2>& ring);

// Widens every segment into the band between off_left and off_right (signed distances along
// each segment's left normal; off_left must exceed off_right) and traces the outlines.
// mitre_limit is the longest accepted mitre as a multiple of the band's reach (below 1
// counts as 1). Refusals come back in `message` with ok false.
WallBandsResult wall_bands(const std::vector<WallSegment>& segments, float off_left,
                           float off_right, float mitre_limit);

}  // namespace zelkor
