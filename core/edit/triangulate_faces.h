// Triangulate All with the records it writes noted, for a command that must put them back:
// besides its faces (revived by id) and the records it appends, the whole-mesh
// triangulation writes only the edges of the replaced rings and the half-edges on both
// sides of them. Noting them costs one copy of those records before the run and one after.
#pragma once
#include <cstdint>

#include "core/mesh/mesh.h"
#include "core/mesh/record_storage.h"

namespace zelkor {

// The edges and half-edges of the mesh as it was that Mesh::triangulate_all writes, each id
// once, with its record before the run and after it. The lists are record vectors: the
// copies of a large model's records reuse blocks its released arrays left instead of fresh
// pages.
struct TriangulatedRecords {
    RecordVector<std::uint32_t> edge_ids;
    RecordVector<Edge> edges_before, edges_after;
    RecordVector<std::uint32_t> half_edge_ids;
    RecordVector<HalfEdge> half_edges_before, half_edges_after;
};

// Mesh::triangulate_all, noting into RECORDS (when given) the records it writes. The
// after-records are taken only when a face was replaced.
std::uint64_t triangulate_all_noting(Mesh& mesh, TriangulatedRecords* records);

}  // namespace zelkor
