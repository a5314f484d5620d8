// Extrusion of a face along any vector: a translated copy of its outline, one side quad per
// side and a cap, all islands; the source face stays. Linear in the face's corners (plus the
// cap's triangulation for other than four corners).
#include <cmath>

#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"

namespace zelkor {

std::optional<std::uint32_t> Mesh::extrude_face_along_vector(std::uint32_t face, Vec3 vector) {
    if (face >= faces_.size() || !faces_[face].alive) return std::nullopt;
    update_face_normal(face);
    const Vec3 n = faces_[face].normal;
    const std::vector<std::uint32_t> r = face_vertices(face);
    const std::size_t k = r.size();
    if (k < 3) return std::nullopt;
    // Also refuses a vector that is not a number, and one of infinite length, which would put
    // the copy at infinity.
    if (!(length_squared(vector) >= 1e-12f)) return std::nullopt;
    if (!std::isfinite(vector.x) || !std::isfinite(vector.y) || !std::isfinite(vector.z))
        return std::nullopt;
    std::vector<std::uint32_t> t(k);
    for (std::size_t i = 0; i < k; ++i) t[i] = add_vertex(vertices_[r[i]].position() + vector);
    for (std::size_t i = 0; i < k; ++i) {
        const std::size_t j = (i + 1) % k;
        add_quad(r[i], r[j], t[j], t[i]);
    }
    // The cap faces along the vector; a normal or vector that is not a number reverses it.
    std::vector<std::uint32_t> cap = t;
    if (!(dot(n, vector) >= 0.0f)) {
        for (std::size_t i = 1; i < k; ++i) cap[i] = t[k - i];
    }
    if (k == 4) return add_quad(cap[0], cap[1], cap[2], cap[3]);
    std::vector<Vec3> points;
    points.reserve(k);
    for (std::uint32_t v : cap) points.push_back(vertices_[v].position());
    std::optional<std::uint32_t> first;
    for (const TriangleIndices& tri : triangulate_or_fan(points)) {
        const std::optional<std::uint32_t> id = add_triangle(cap[tri.a], cap[tri.b], cap[tri.c]);
        if (id && !first) first = id;
    }
    return first;
}

std::vector<std::uint32_t> Mesh::extrude_faces_along_vector(
    const std::vector<std::uint32_t>& faces, Vec3 vector) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t face : faces) {
        const std::uint64_t before = faces_.size();
        extrude_face_along_vector(face, vector);
        for (std::uint64_t f = before; f < faces_.size(); ++f) {
            out.push_back(static_cast<std::uint32_t>(f));
        }
    }
    return out;
}

}  // namespace zelkor
