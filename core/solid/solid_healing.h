// Solid healing: turning loose triangles into a closed, linked solid (weld, degenerate-face
// erasing, T-junction split, linking, stitching, in rounds), closing hairline gaps between
// naked edges, merging a boolean's fragments back into large faces and softening the split
// side walls of a pushed block. Each operation edits only the mesh it is given.
#pragma once
#include <cstdint>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

class Mesh;

// Adds the planar ring as triangles over new vertices (no welding); nothing for fewer than
// three points or an area of at most 1e-9; slivers of area at most 1e-9 are left out.
void add_polygon_triangles(Mesh& mesh, const std::vector<Vec3>& ring);
// Erases every alive face whose ring repeats a vertex, has under three vertices or an area
// of at most 1e-9; returns how many.
std::uint64_t erase_degenerate_faces(Mesh& mesh);
// Rounds of weld (at the tolerance), degenerate-face erasing, T-junction split (1e-4, at most
// 100,000 splits), linking and stitching (1e-4), at most max_rounds, repeated while a weld,
// an erase, a split or a stitch happened; returns the number of rounds that changed something.
int heal_rounds(Mesh& mesh, float weld_tolerance, int max_rounds);
// heal_rounds with a weld of 1e-5 and at most six rounds.
void heal_solid(Mesh& mesh);
// The naked edges of solid inspection (area 1e-9, planarity 1e-4); 0 means closed.
std::uint64_t inspected_naked_edges(const Mesh& mesh);
// Snaps naked-edge endpoints within the tolerance onto the smaller id and rebuilds the
// faces over the snapped rings; returns the number of vertices snapped.
std::uint64_t close_hairline_gaps(Mesh& mesh, float tolerance);
// Dissolves edges between coplanar faces (at most 64 passes), then makes the coplanar
// edges that stayed soft and seams.
void merge_result_faces(Mesh& mesh);
// Softens edges parallel to the unit direction between two side faces (normals across the
// direction) that meet at no more than 20 degrees.
void soften_parallel_side_edges(Mesh& mesh, Vec3 direction);

}  // namespace zelkor
