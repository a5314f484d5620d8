// Small questions about faces and point rings asked by solid healing and imprint push-pull:
// a face's positions, a ring's unit normal, area and a point surely inside it, whether a
// point lies on a face, whether two faces share a plane and a facing, how thick a solid is
// below a point, and a ring grown in its own plane. They read the mesh only.
#pragma once
#include <cstdint>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "core/math/vec.h"

namespace zelkor {

class Mesh;

// Positions of the face's ring in order; ids outside the vertex array are skipped.
std::vector<Vec3> face_positions(const Mesh& mesh, std::uint32_t face);
// The ring's Newell vector made unit; zero when it is not longer than 1e-12.
Vec3 ring_unit_normal(const std::vector<Vec3>& ring);
// Half the length of the ring's Newell vector.
float ring_area(const std::vector<Vec3>& ring);
// Unit normals within 0.9999 and b's first position within 0.001 of a's plane.
bool faces_coplanar_same_facing(const Mesh& mesh, std::uint32_t a, std::uint32_t b);

// The centroid of the ring's largest triangle (the first of equally large ones), which lies
// inside concave rings too; the mean of the points when the ring gives no triangle.
Vec3 interior_point(const std::vector<Vec3>& ring);
// Inside by the even-odd rule, or within the tolerance of a side (a point on a side counts
// with tolerance 0); false below three points.
bool point_in_ring_2d(const std::vector<Vec2>& ring, Vec2 point, float edge_tolerance);
// The point within plane_tolerance of the face's plane and inside its ring (or within
// edge_tolerance of a side) in the face's plane frame; false for faces under three points.
bool point_on_face(const Mesh& mesh, std::uint32_t face, Vec3 point, float plane_tolerance,
                   float edge_tolerance);
// The distance from c against the unit direction n to the nearest listed face facing
// against n (further than 0.0001, foot on the face); 0 when there is none.
float thickness_over_faces(const Mesh& mesh, const std::vector<std::uint32_t>& faces, Vec3 n,
                           Vec3 c);
// The same over the faces whose padded boxes the ray from c along -n enters.
float ray_thickness(Mesh& mesh, Vec3 n, Vec3 c);
// A push by the (negative) distance reaches the far side of the solid below c.
bool reaches_through(Mesh& mesh, Vec3 n, Vec3 c, float distance);
// The planar ring grown outward in its plane by the distance (mitre limit 8), keeping its
// direction; empty when the ring has no plane or the offset fails.
std::vector<Vec3> offset_ring_3d(const std::vector<Vec3>& ring, float distance);

}  // namespace zelkor
