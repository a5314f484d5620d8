// The whole-mesh topology repair of the console: weld (settling the faces it
// collapses), stitch, fill and stitch again, each pass over the whole mesh with one
// tolerance. Cost: that of the four passes (near linear in the mesh's size).
#pragma once

#include <cstdint>

#include "core/edit/collapsed_rings.h"

namespace zelkor {

class Mesh;

struct TopologyRepairCounts {
    std::uint64_t welded = 0;    // vertices merged away
    std::uint64_t stitched = 0;  // edge pairs re-linked, both stitch passes together
    std::uint64_t filled = 0;    // boundary loops closed
    CollapsedRings collapsed;    // the faces the weld collapsed, settled
};

// Stitching comes before filling, so an open boundary that meets neighbouring
// geometry is joined rather than capped; the second stitch pairs the new caps
// with coincident reversed caps so the naked-edge count can reach 0.
TopologyRepairCounts repair_topology(Mesh& mesh, float tolerance);

}  // namespace zelkor
