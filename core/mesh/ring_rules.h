// The rules every face builder applies to a ring of vertex ids, for builders that gather rings
// first and add them in bulk. Cost: one pass over the ring.
#pragma once
#include <cstdint>

namespace zelkor {

// A ring a face can be built from: at least three corners, every id a vertex of the mesh
// (below VERTEX_COUNT), and at least three distinct vertices.
bool ring_is_buildable(const std::uint32_t* ring, std::uint64_t n, std::uint64_t vertex_count);

// What Mesh::add_ngon accepts: a buildable ring in which no id equals the next (the last
// compared with the first).
bool ngon_ring_acceptable(const std::uint32_t* ring, std::uint64_t n, std::uint64_t vertex_count);

}  // namespace zelkor
