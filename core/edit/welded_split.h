// Welded edge splits made in place. The new vertex is spliced into the rings of the faces along
// the edge by relinking their half-edges, so a split costs the few elements it touches and
// every other vertex, half-edge, edge and face keeps its id.
//
// Numbering after a split of edge e whose ends are a and b (the origins of e's half-edge and of
// its twin) at t:
//   - the new vertex w = a + t (b - a) is appended;
//   - e keeps its id and its half-edge and becomes the piece a-w; the piece w-b is a new edge,
//     appended after w, oriented w -> b (its half-edge continues e's half-edge) and carrying e's
//     soft, visible and seam flags (so does e);
//   - each side keeps its half-edge (now ending at w) and gets one new half-edge leaving w,
//     appended: first the one after e's half-edge, then the one after its twin;
//   - the faces on the edge keep their ids, first half-edges, attributes and corner UVs; the
//     new corner's UV is interpolated at t where both ends of the side have one.
// A split that a splice cannot express -- a face running along the edge twice, a face along
// the ends that is not on either side of the edge (a third face, or an unlinked one), or links
// that do not agree -- rebuilds the whole face set from face records instead (faces, edges and
// half-edges renumbered in record order, vertex ids kept), as every welded split once did.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/edit/vertex_split.h"

namespace zelkor {

class Mesh;

// Splits edges of one mesh one after another. Finds the faces along an edge through the
// half-edges of live faces leaving its two ends, which it learns for the vertices it watches
// (new vertices are watched from the start): by default in one pass over the half-edges,
// repeated only after a split that had to rebuild; with `through_faces`, vertex by vertex from
// the rings of the faces through it (Mesh::faces_using_vertices, which reads a current spatial
// index), which costs the faces around the vertex while the index is current. The mesh must
// not be changed by anything else while the splitter is in use.
class WeldedEdgeSplitter {
  public:
    WeldedEdgeSplitter(Mesh& mesh, const std::vector<std::uint32_t>& watched,
                       bool through_faces = false);

    // The lowest-id alive edge that some alive face runs along between a and b; kNoId when
    // none. An end that is not watched yet is watched from now on.
    std::uint32_t edge_between(std::uint32_t a, std::uint32_t b);
    // The welded split of split_edge_welded, without the naked-edge counts (both left 0).
    SplitEdgeWeldedResult split(std::uint32_t edge, float t);
    // How many splits rebuilt the face set.
    std::uint64_t rebuilds() const { return rebuilds_; }

  private:
    void watch(std::uint32_t vertex);
    const std::vector<std::uint32_t>& leaving(std::uint32_t vertex);
    // Alive half-edges of live faces that run from a to b or from b to a, ascending.
    std::vector<std::uint32_t> sides_along(std::uint32_t a, std::uint32_t b);
    void learn();
    void learn_through_faces(std::uint32_t vertex);

    Mesh& mesh_;
    bool through_faces_ = false;
    std::vector<std::uint8_t> watched_;      // by vertex id (the pass only)
    std::vector<std::uint32_t> watch_list_;  // in the order watched (through faces only)
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> leaving_;
    bool stale_ = true;
    std::uint64_t rebuilds_ = 0;
};

}  // namespace zelkor
