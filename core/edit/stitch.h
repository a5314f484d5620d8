// Stitching naked edges from a list the caller keeps: the same pairing as
// Mesh::stitch_naked_edges, without its scan of every edge of the mesh. For a caller that adds
// many small pieces to one large mesh and stitches after each: O(listed edges) a stitch.
#pragma once
#include <cstdint>
#include <vector>

namespace zelkor {

class Mesh;

// Mesh::stitch_naked_edges(TOLERANCE) with EDGES standing for the mesh's naked edges: in
// ascending order and holding every naked edge (edges that are not naked, or not alive, are
// passed over). The number of pairs made.
std::uint64_t stitch_naked_edges_among(Mesh& mesh, const std::vector<std::uint32_t>& edges,
                                       float tolerance);

}  // namespace zelkor
