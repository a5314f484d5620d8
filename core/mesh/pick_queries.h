// Picking and measuring helpers that are not Mesh members. The Mesh members (nearest vertex,
// curve and guide, point-in-face, perimeter, indexed bounds, edges around a vertex, faces
// touching a box) are defined in pick_queries.cpp.
#pragma once
#include <cstdint>

#include "core/math/vec.h"


namespace zelkor {

// Distance from p to the segment a-b; the distance to a when the segment is shorter than 1e-6.
float point_segment_distance(Vec3 p, Vec3 a, Vec3 b);

class Mesh;
struct CutAwayPlane;
// The distance find_edge_at measures from p to the edge: negative for an edge it passes over
// (dead, a seam, unreadable ends, shorter than 1e-6, or with CUT, one whose point nearest p
// the cut takes away).
float findable_edge_distance(const Mesh& mesh, std::uint64_t edge, Vec3 p,
                             const CutAwayPlane* cut = nullptr);

class MeshSpatialIndex;
// The mesh's spatial index when it was built from the mesh as it stands, else null (a const
// query reads an index but never builds or refreshes one).
const MeshSpatialIndex* current_spatial_index(const Mesh& mesh);

}  // namespace zelkor
