// Finding edges again by position and judging whether an edge runs inside a flat region: the
// queries that let the erase commands act on a selection after earlier erases rebuilt the
// faces around it, plus the heal that removes an edge by rebuilding its flat region. Costs:
// one spatial-index box query per segment; the flat-region test reads the faces at one vertex
// from the same index.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

class Mesh;

// The lowest alive, non-seam edge whose ends lie within 1e-4 of a and b (either order); -1
// when none. Candidates come from the spatial index around the segment's midpoint.
std::int32_t find_edge_by_segment(Mesh& mesh, Vec3 a, Vec3 b);

// find_edge_by_segment over a run of edits that remove edges and faces and add new ones but
// never move a vertex or give an edge other ends (deleting, dissolving, healing flat regions),
// without refreshing the spatial index after each edit: the edges there at the start come from
// the index as it was then, the edges added since from a grid of their own, filled as they
// appear. Each answer is the one find_edge_by_segment gives for the mesh as it is. Cost: one
// box query per segment plus the edges added.
class SegmentEdgeFinder {
  public:
    explicit SegmentEdgeFinder(Mesh& mesh);
    ~SegmentEdgeFinder();
    SegmentEdgeFinder(const SegmentEdgeFinder&) = delete;
    SegmentEdgeFinder& operator=(const SegmentEdgeFinder&) = delete;
    std::int32_t find(Vec3 a, Vec3 b);

  private:
    struct State;
    Mesh& mesh_;
    std::unique_ptr<State> state_;
};

// Alive faces (face-id order, each once) with a and b as neighbouring corners of their ring.
// The mesh is not const: the faces at `a` come from its spatial index, built on demand.
std::vector<std::uint32_t> faces_on_vertex_pair(Mesh& mesh, std::uint32_t a, std::uint32_t b);
// At least two faces on the edge's end pair, every one with its stored normal within 0.999
// of the first's and every corner within 1e-4 of the first's plane through the edge's start.
bool edge_lies_in_flat_region(Mesh& mesh, std::uint32_t edge);
// Removes the edge by rebuilding the flat surfaces of the faces on its end pair without it,
// then relinks the edges around the rebuilt faces; false when the rebuild refused. Meant to
// run under a journal: it never rolls back on its own.
bool heal_coplanar_edge(Mesh& mesh, std::uint32_t edge);

}  // namespace zelkor
