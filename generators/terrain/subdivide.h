// Splitting listed triangles into four at their edge midpoints, so a terrain can be refined
// where it needs more vertices. Listed triangles that share an edge share its midpoint and
// stay joined; unlisted neighbours are left as they are.
#pragma once
#include <cstdint>
#include <vector>

namespace zelkor {

class Mesh;

// The ids of the faces made, in order; ids that are out of range, dead or not triangles are
// skipped and counted in *skipped when given.
std::vector<std::uint32_t> subdivide_triangles(Mesh& mesh, const std::vector<std::uint32_t>& faces,
                                               std::uint64_t* skipped = nullptr);

}  // namespace zelkor
