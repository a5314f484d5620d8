// Points on straight sides: a vertex with exactly two edges, both sides of faces, that lies on
// the line between its two neighbours is no corner of anything. A boolean or a rebuild leaves
// such points where its triangles crossed a side; a user sees them as stray endpoint snaps.
// Finding them, and taking them back out of the faces round them. Cost: one pass over the
// edges and the faces' corners, then the faces round the points taken out.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace zelkor {

class Mesh;

// How far (in model units) a point may lie off the line between its neighbours.
inline constexpr float kStraightSideTolerance = 1e-5f;

// The alive vertices with exactly two alive edges, each used by a face, that lie strictly
// between their two neighbours within TOLERANCE of the line through them; ascending.
std::vector<std::uint32_t> points_on_straight_sides(const Mesh& mesh,
                                                    float tolerance = kStraightSideTolerance);

// Takes every such point for which KEEP (when given) is false out of the rings of the faces
// round it: each face keeps its id, material, layer, visibility and extras, the two sides
// become one edge with their flags, and the point stops being alive. A point stays when its
// two sides differ in soft, seam or hidden flag, when a face round it would keep fewer than
// three corners, or when its neighbours are already joined by an edge. Returns the number
// of points taken out.
std::uint64_t drop_points_on_straight_sides(Mesh& mesh,
                                            const std::function<bool(std::uint32_t)>& keep = {},
                                            float tolerance = kStraightSideTolerance);

}  // namespace zelkor
