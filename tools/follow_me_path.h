// The path of the Follow Me tool from a selection: segments (or mesh edges) chained end to
// end into one open or closed polyline. A set that branches, falls apart or is empty gives
// no path. Linear in the number of segments after a sort of their end points.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

class Mesh;

// Chains SEGMENTS (point pairs; ends that are equal points join) into one path: POINTS in
// walking order, CLOSED when the path returns to its start (the start is not repeated).
// False, with the outputs untouched, when the segments do not form exactly one chain.
bool chain_path_segments(const std::vector<std::pair<Vec3, Vec3>>& segments, std::vector<Vec3>& points,
                         bool& closed);

// The same over the live edges EDGES of MESH, joined at their shared vertices; false for an
// edge id out of range or dead, or a set that is not one chain.
bool follow_me_path_from_edges(const Mesh& mesh, const std::vector<std::uint32_t>& edges, std::vector<Vec3>& points,
                               bool& closed);

}  // namespace zelkor
