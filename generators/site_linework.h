// Site linework chained into closed rings with their nesting: loose plan segments are welded
// into nodes, cleaned (zero-length and duplicate segments dropped, T-junctions split, spurs
// pruned), refused when they cross away from a node or lie along each other, traced into the
// regions they bound and nested. Pure: reads the segments and returns a record by value.
// Crossings and noding go through grids, so the cost follows the number of close pairs.
#pragma once
#include <cstdint>
#include <vector>

#include "core/geometry/polygon2d.h"

namespace zelkor {

struct LineworkSegment {
    Vec2 a;
    Vec2 b;
};

struct ChainOptions {
    float weld_tolerance = 1e-4f;
    float min_segment_length = 1e-4f;
    bool node_t_junctions = true;
    bool prune_spurs = true;
    std::uint64_t max_segments = 20000;
};

struct LineworkRing {
    std::vector<Vec2> points;  // counter-clockwise, not closed
    std::uint32_t depth = 0;   // rings that contain this one
    bool hole = false;         // depth is odd
    std::int64_t parent = -1;  // the ring directly containing this one
    float area = 0.0f;
};

struct LineworkChainResult {
    bool ok = false;
    const char* message = "";
    std::vector<LineworkRing> rings;
    std::uint64_t nodes = 0;
    std::uint64_t arcs = 0;
    std::uint64_t zero_length = 0;
    std::uint64_t duplicate_segments = 0;
    std::uint64_t t_junctions_noded = 0;
    std::uint64_t pruned_segments = 0;
    std::uint64_t junction_nodes = 0;
    std::uint64_t crossings = 0;
    std::uint64_t collinear_overlaps = 0;
    std::uint64_t pinched_regions = 0;
    std::uint64_t degenerate_regions = 0;
    std::uint64_t outer_regions = 0;
    std::uint64_t nesting_fallbacks = 0;
};

LineworkChainResult chain_linework_to_rings(const std::vector<LineworkSegment>& segments,
                                            const ChainOptions& options);

}  // namespace zelkor
