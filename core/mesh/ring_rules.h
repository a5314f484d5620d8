// The rules every face builder applies to a ring of vertex ids, for builders that gather rings
// first and add them in bulk. Cost: one pass over the ring.
#pragma once
#include <cstdint>

namespace zelkor {

// A ring a face can be built from: at least three corners, every id a vertex of the mesh
// (below VERTEX_COUNT), and at least three distinct vertices.
bool ring_is_buildable(const std::uint32_t* ring, std::uint64_t n, std::uint64_t vertex_count);

// ring_is_buildable of a triangle, the most common ring: for three corners the rule is three
// distinct ids below VERTEX_COUNT, tested without a branch.
inline bool triangle_is_buildable(const std::uint32_t* ring, std::uint64_t vertex_count) {
    const std::uint64_t a = ring[0], b = ring[1], c = ring[2];
    return (a < vertex_count) & (b < vertex_count) & (c < vertex_count) & (a != b) & (b != c) &
           (a != c);
}

// What Mesh::add_ngon accepts: a buildable ring in which no id equals the next (the last
// compared with the first).
bool ngon_ring_acceptable(const std::uint32_t* ring, std::uint64_t n, std::uint64_t vertex_count);

}  // namespace zelkor
