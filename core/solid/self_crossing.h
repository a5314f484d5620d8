// Whether a solid crosses itself: pairs of its faces whose interiors pass through each other.
// Faces that share a corner position are neighbours and never count, and a contact the exact
// signs cannot place in general position (a corner on the other face's plane, an edge through
// an edge) is not counted either, so every pair found is a true crossing. Cost: a box
// hierarchy over the triangles, O(n log n) for a solid whose faces meet only their neighbours.
#pragma once
#include <cstdint>

namespace zelkor {

class Mesh;

// The number of crossing triangle pairs found, counting stops at `limit`.
std::uint64_t count_self_crossings(const Mesh& mesh, std::uint64_t limit);

}  // namespace zelkor
