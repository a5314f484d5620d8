// Placement of a rectangular opening (door, window) on a face: the frame record that the
// opening operations of Mesh (core/mesh/mesh.h, defined in opening.cpp) fill and read.
// Value record and its four corners.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

// The rectangle on a face: the face normal, horizontal axis U and vertical axis V in the face
// plane, the centre on the plane and the half sizes along U and V.
struct OpeningFrame {
    Vec3 normal;
    Vec3 U;
    Vec3 V;
    Vec3 centre;
    float half_width = 0.0f;
    float half_height = 0.0f;
};

class Mesh;

// Whether the convex polygon (in the faces' plane) lies inside the union of the faces: each
// corner in a face or within 1 mm of a side, and no outline side of the union running
// through the polygon's inside (shrunk by 1 mm). Concave faces and faces with openings
// already cut are judged exactly. Linear in the faces' ring lengths after a sort of sides.
bool polygon_inside_faces(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                          const std::vector<Vec3>& polygon);

// The centre of an opening of that height whose bottom is at the sill, horizontally at the
// point's foot on the face's plane; false for a dead face or one without a ring.
bool opening_center_at(Mesh& mesh, std::uint32_t face, Vec3 point, float height, float sill,
                       Vec3& out_point);

// Cuts the convex polygon (in the face's plane) out of the face's flat surface (the coplanar
// faces joined to it by soft or seam sides): the surface is rebuilt round it as few faces as
// its holes need (a notch stays one face), the pieces inside go, and faces beyond sides that
// now end at a corner take that corner. The ids of the vertices at its corners, in order, go
// to out_corners. False, nothing changed, when it does not lie inside the surface.
bool cut_polygon_out_of_surface(Mesh& mesh, std::uint32_t face, const std::vector<Vec3>& polygon,
                                std::vector<std::uint32_t>* out_corners);

// The nearest alive face behind the point (against the face's normal) that faces the other
// way (normals within about 30 degrees of opposite) and holds the ray's hit, no farther than
// max_distance; 0xFFFFFFFF when none. The distance goes to out_distance. One pass over the
// faces.
std::uint32_t far_face_behind(const Mesh& mesh, std::uint32_t face, Vec3 point, float max_distance,
                              float* out_distance);

// An opening of a wall that a ray passes through: where a door or window set into it stands
// (the middle of its bottom side on the wall's plane), the way the wall faces, its axis
// along the wall and its size.
struct WallOpening {
    Vec3 bottom_centre;
    Vec3 normal;
    Vec3 along;
    float width = 0.0f;
    float height = 0.0f;
};

// The nearest opening the ray passes through before max_distance along it: a wall face
// (|normal z| at most 0.5) facing the ray whose plane the ray crosses where no face of that
// plane is, between sides of the plane's faces on the left, on the right and above (a
// door's notch has no side below: its bottom is where its sides end). False when the ray
// meets no such gap. One pass over the faces, and the rings of the planes crossed inside a
// face's box.
bool opening_under_ray(const Mesh& mesh, const Ray& ray, float max_distance, WallOpening& out);

// The rectangle's corners in the order bottom left, bottom right, top right, top left
// (centre -/+ half width along U, -/+ half height along V).
std::array<Vec3, 4> opening_corners(const OpeningFrame& frame);

}  // namespace zelkor
