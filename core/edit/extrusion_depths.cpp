// Push/Pull's cap depth and through depth of a face.
#include "core/edit/extrusion_depths.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/mesh/mesh.h"
#include "core/mesh/ray_queries.h"

namespace zelkor {

// Both queries measure along the face's normal, but differently: the cap depth comes from the side
// faces' vertices, found through the ring's twin half-edges, and the solid depth from a ray cast
// backwards. Neither edits geometry here, and both turn a degenerate normal away before using it.
std::optional<float> extrusion_cap_depth(const Mesh& mesh, std::uint32_t face, float tolerance) {
    if (!mesh.face_alive(face)) return std::nullopt;
    const Vec3 n = mesh.faces()[face].normal;
    // Written as a negated greater-than so that a NaN normal fails too.
    if (!(length_squared(n) > 1e-12f)) return std::nullopt;
    const std::vector<std::uint32_t> ring = mesh.face_vertices(face);
    if (ring.size() < 3) return std::nullopt;
    const Vec3 base = mesh.vertices()[ring.front()].position();
    float depth = std::numeric_limits<float>::infinity();
    bool any = false;
    for (std::uint32_t h : mesh.face_half_edges(face)) {
        const std::uint32_t twin = mesh.half_edges()[h].twin;
        const std::uint32_t side = twin == kNoId ? kNoId : mesh.half_edges()[twin].face;
        if (side == kNoId || side == face || !mesh.face_alive(side)) return std::nullopt;
        if (std::fabs(dot(mesh.faces()[side].normal, n)) > tolerance) return std::nullopt;
        float deepest = 0.0f;
        for (std::uint32_t v : mesh.face_vertices(side)) {
            const float height = dot(mesh.vertices()[v].position() - base, n);
            if (height > 1e-4f) return std::nullopt;
            deepest = std::max(deepest, -height);
        }
        // The shallowest side sets the limit: sides reaching 2, 2, 3 and 2 behind the plane give
        // 2.
        depth = std::min(depth, deepest);
        any = true;
    }
    if (!any || !(depth > 1e-6f) || !std::isfinite(depth)) return std::nullopt;
    return depth;
}

float solid_depth_behind_face(Mesh& mesh, std::uint32_t face) {
    if (!mesh.face_alive(face) || mesh.face_vertices(face).size() < 3) return 0.0f;
    const Vec3 n = mesh.faces()[face].normal;
    if (!(length_squared(n) > 1e-12f)) return 0.0f;
    const Vec3 origin = mesh.face_center(face);
    // Unit length makes hit.t a distance rather than a multiple of the normal's length.
    const Vec3 back = -1.0f * normalize(n);
    for (const RayHit& hit : mesh.ray_hits(origin, back, 1e9f, 0.0f)) {
        // The ray starts on the face itself, so its own hit and touching ones are skipped.
        // Returning the first remaining hit gives the nearest only while ray_hits lists hits by
        // ascending t.
        if (hit.face != face && hit.t > 1e-5f) return hit.t;
    }
    return 0.0f;
}

}  // namespace zelkor
