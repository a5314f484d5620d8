// Whole-mesh topology repair: the four passes in their fixed order.
#include "core/edit/repair_topology.h"

#include "core/mesh/mesh.h"

namespace zelkor {

TopologyRepairCounts repair_topology(Mesh& mesh, float tolerance) {
    TopologyRepairCounts counts;
    const SettledWeld weld = weld_vertices_settled(mesh, tolerance);
    counts.welded = weld.welded;
    counts.collapsed = weld.rings;
    counts.stitched = mesh.stitch_naked_edges(tolerance);
    counts.filled = mesh.fill_holes();
    counts.stitched += mesh.stitch_naked_edges(tolerance);
    return counts;
}

}  // namespace zelkor
