// Cutting a mesh by a list of planes x = constant, as successive whole-mesh plane splits
// (Mesh::split_by_plane with normal (1, 0, 0)) in the given order would.
#pragma once
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

namespace zelkor {

class Mesh;

// Splits every face that a plane x = xs[i] crosses, plane by plane in list order.
void split_by_x_planes(Mesh& mesh, const std::vector<float>& xs);

// The end pairs (edge_key) of the alive edges, taken before a cut.
std::unordered_set<std::uint64_t> alive_edge_pairs(const Mesh& mesh);
// The alive edges, ascending, whose end pair is not in BEFORE and whose two ends' x give
// the same plane index by PLANE_OF (below 0: on no plane): the new edges lying in one plane.
std::vector<std::uint32_t> new_edges_in_one_plane(const Mesh& mesh,
                                                  const std::unordered_set<std::uint64_t>& before,
                                                  const std::function<std::int64_t(float)>& plane_of);

}  // namespace zelkor
