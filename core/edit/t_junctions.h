// What one T-junction split leaves for the next split of the same mesh, so that a caller
// that alternates the split with other repairs (weld, relink, stitch) rescans only the edges
// and vertices written in between. Costs 8 bytes an edge and a stamp.
#pragma once
#include <cstdint>
#include <vector>

namespace zelkor {

class Mesh;

// Filled by split_edges_at_t_junctions when it ran to the end within its budget, and
// read by the next call on the same mesh with the same tolerance. Such a call gives the
// splits of a scan of every edge: an edge with the same ends, whose records carry no newer
// stamp than `epoch`, and whose last look found no split, can only gain one from a vertex
// written since, and is looked at with those alone.
struct TJunctionScanMark {
    std::uint64_t mesh_serial = 0;
    float tolerance = 0.0f;
    // Opened as the scan ended: every record written after it carries a stamp at or above
    // it. 0: nothing to go on from (the next call scans every edge).
    std::uint32_t epoch = 0;
    // Each edge's ends as the scan ended (first vertex in the high half) when its last look
    // found no split, all ones otherwise (no usable ends, or a vertex to split at, taken or
    // refused): an edge whose ends are not among these is looked at in full.
    std::vector<std::uint64_t> clean_ends;
};

// Mesh::split_edges_at_t_junctions(TOLERANCE, BUDGET), going on from MARK when it holds a
// finished scan of this mesh at this tolerance, and leaving in it this scan's mark (or none,
// when the budget ran out first). MARK may be null: then every edge is looked at.
std::uint64_t split_edges_at_t_junctions(Mesh& mesh, float tolerance, std::uint64_t budget,
                                         TJunctionScanMark* mark);

}  // namespace zelkor
