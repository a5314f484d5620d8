// Small questions about faces and point rings asked by solid healing: a face's positions,
// a ring's unit normal and area, and whether two faces share a plane and a facing. They
// read the mesh only.
#pragma once
#include <cstdint>
#include <vector>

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

}  // namespace zelkor
