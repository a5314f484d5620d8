// Ray and neighbour queries of a Mesh: the RayHit record and the single-precision ray and
// triangle test shared by Mesh::pick_face and Mesh::ray_hits. The Mesh members (pick_face,
// ray_hits, face_has_edge_neighbour, find_parallel_far_face) are declared in mesh.h and
// defined in ray_queries.cpp; the ray queries test only the faces the spatial index returns.
#pragma once
#include <cstdint>

#include "core/math/vec.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// One face hit along a ray: face id, distance t along the unit ray and the hit point.
struct RayHit {
    std::uint32_t face = 0;
    float t = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Moller-Trumbore in single precision: false when |det| < 1e-8, the hit lies outside the
// triangle or its parameter is not above 1e-4; else t along origin + direction * t.
bool ray_triangle_hit(Vec3 origin, Vec3 direction, Vec3 a, Vec3 b, Vec3 c, float& t);

}  // namespace zelkor
