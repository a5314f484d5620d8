// Ring-rewriting edits of vertex ids: splitting a shared corner into copies (for a group of
// faces, or one copy per face), welding only listed vertices that lie close together, and
// splitting an edge with the new vertex spliced into every ring along it. The vertex splits and
// the weld rewrite the face records and rebuild the faces (face, edge and half-edge ids
// renumbered, vertex ids kept, new vertices appended); cost: one pass over the faces plus the
// rebuild; the weld clusters through a grid, so it is near linear in the listed vertices. The
// welded edge split relinks the faces on the edge in place (welded_split.h gives the numbering);
// cost: the naked-edge counts and one pass over the half-edges.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/mesh/records.h"

namespace zelkor {

class Mesh;

struct SplitVertexResult {
    bool ok = false;
    std::uint32_t vertex = kNoId;
    std::vector<std::uint32_t> copies;  // one new vertex per group, in group order
    std::uint64_t faces_rewritten = 0;
    std::uint64_t naked_before = 0;
    std::uint64_t naked_after = 0;
    std::string message;
};

struct WeldSelectedResult {
    bool ok = false;
    std::uint64_t considered = 0;  // distinct alive listed vertices
    std::uint64_t clusters = 0;    // representatives that absorbed at least one vertex
    std::uint64_t merged = 0;      // vertices absorbed
    std::uint64_t faces_before = 0;
    std::uint64_t faces_after = 0;
    std::uint64_t dropped = 0;  // rings that no longer make a face
    std::uint64_t naked_before = 0;
    std::uint64_t naked_after = 0;
};

struct SplitEdgeWeldedResult {
    bool ok = false;
    std::uint32_t new_vertex = kNoId;
    std::uint64_t faces_rewritten = 0;
    std::uint64_t naked_before = 0;
    std::uint64_t naked_after = 0;
};

// Ascending alive faces whose ring holds the vertex (linked or not).
std::vector<std::uint32_t> faces_around_vertex(const Mesh& mesh, std::uint32_t vertex);
// Ascending alive faces with at least three ring vertices: the faces of Mesh::face_records.
std::vector<std::uint32_t> ring_snapshot_face_ids(const Mesh& mesh);
// One new vertex per group at the vertex's place, taking the vertex's corner in the group's
// faces (a face in two groups stays with the first).
SplitVertexResult apply_vertex_copies(Mesh& mesh, std::uint32_t vertex,
                                      const std::vector<std::vector<std::uint32_t>>& groups);
// The listed faces (a strict part of the vertex's fan) get one shared copy of the vertex.
SplitVertexResult split_vertex(Mesh& mesh, std::uint32_t vertex,
                               const std::vector<std::uint32_t>& faces);
// Every face at the vertex after the lowest id gets a private copy.
SplitVertexResult unweld_vertex(Mesh& mesh, std::uint32_t vertex);
// Merges listed vertices within the tolerance of an earlier listed one (ascending ids, each
// cluster judged against its first member only); representatives keep their positions.
WeldSelectedResult weld_selected_vertices(Mesh& mesh, const std::vector<std::uint32_t>& vertices,
                                          float tolerance);
// Inserts a vertex at a + t (b - a), 0 < t < 1, into every ring running along the edge, so
// a closed solid stays closed. The naked-edge counts come from the count the mesh keeps
// (one pass only when another edit left it stale). For many splits in a row use
// WeldedEdgeSplitter.
SplitEdgeWeldedResult split_edge_welded(Mesh& mesh, std::uint32_t edge, float t);

}  // namespace zelkor
