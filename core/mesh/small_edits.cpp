// Small whole-mesh and single-face edits: capping the holes of a mesh, flattening faces onto a
// plane and adding an inset copy of a face. Each is one pass over its input; fill_holes adds
// the cost of finding the boundary loops.
#include <algorithm>
#include <cmath>

#include "core/geometry/polygon2d.h"
#include "core/math/finite.h"
#include "core/mesh/face_corner_moves.h"
#include "core/mesh/mesh.h"

namespace zelkor {

std::uint64_t Mesh::fill_holes() {
    if (naked_edges().empty()) return 0;
    std::uint64_t capped = 0;
    for (std::vector<std::uint32_t>& loop : boundary_loops()) {
        // The loop runs along the hole's rim the way the faces beside it do; the cap runs
        // against it so that it faces the same side as they do.
        std::reverse(loop.begin(), loop.end());
        if (add_ngon(loop)) ++capped;
    }
    return capped;
}

std::uint64_t Mesh::flatten_faces_to_plane(const std::vector<std::uint32_t>& faces, Vec3 point,
                                           Vec3 normal) {
    return flatten_faces_onto_plane(faces, Plane{point, normalize(normal)});
}

std::uint64_t Mesh::flatten_faces_onto_plane(const std::vector<std::uint32_t>& faces,
                                             const Plane& plane) {
    const Vec3 n = plane.normal;
    const Vec3 q = plane.point;
    // The negated test also refuses a normal that is not a number; a point that is not
    // finite would move every vertex to it.
    if (!(length_squared(n) > 0.5f) || !is_finite(q)) return 0;
    return move_face_corners(*this, faces, kDirtyAll, [&](Vec3 p, Vec3& to) {
        const float d = dot(p - q, n);
        if (std::fabs(d) <= 1e-6f) return false;
        to = p - n * d;
        return true;
    });
}

std::optional<std::uint32_t> Mesh::inset_face(std::uint32_t face, float distance) {
    // A distance that is not finite would add vertices that are not numbers.
    if (face >= faces_.size() || !faces_[face].alive || distance == 0.0f ||
        !std::isfinite(distance)) {
        return std::nullopt;
    }
    const std::vector<std::uint32_t> ring = face_vertices(face);
    if (ring.size() < 3) return std::nullopt;
    update_face_normal(face);
    const Vec3 n = faces_[face].normal;
    if (length_squared(n) < 1e-12f) return std::nullopt;
    std::vector<Vec3> points;
    points.reserve(ring.size());
    for (std::uint32_t v : ring) points.push_back(vertices_[v].position());
    const float a0 = ring_signed_area(points, n);
    if (std::fabs(a0) < 1e-9f) return std::nullopt;
    std::vector<Vec3> moved;
    if (!bisector_offset_ring(points, n, distance, 1e-4f, moved)) return std::nullopt;
    const float a1 = ring_signed_area(moved, n);
    // A change of sign turned the ring inside out; a vanishing area collapsed it.
    if ((a1 > 0.0f) != (a0 > 0.0f) || std::fabs(a1) < 1e-9f) return std::nullopt;
    std::vector<std::uint32_t> ids;
    ids.reserve(moved.size());
    for (Vec3 p : moved) ids.push_back(add_vertex(p));
    const std::optional<std::uint32_t> made = add_ngon(ids);
    if (!made) return std::nullopt;
    const Face old = faces_[face];
    Face& f = faces_.write(*made);
    f.material = old.material;
    f.layer = old.layer;
    f.visible = old.visible;
    f.extras = old.extras;
    touch(kDirtyAll);
    return made;
}

}  // namespace zelkor
