// Face and ring probes (positions, unit normal, area, coplanar facing). Linear in the rings.
#include "core/solid/face_probes.h"

#include <cmath>

#include "core/geometry/path_sampling.h"
#include "core/mesh/mesh.h"

namespace zelkor {

std::vector<Vec3> face_positions(const Mesh& mesh, std::uint32_t face) {
    std::vector<Vec3> out;
    const auto& verts = mesh.vertices();
    for (std::uint32_t v : mesh.face_vertices(face)) {
        if (v < verts.size()) out.push_back(verts[v].position());
    }
    return out;
}

Vec3 ring_unit_normal(const std::vector<Vec3>& ring) {
    const Vec3 n = newell_vector(ring);
    const float len = length(n);
    if (!(len > 1e-12f)) return {};
    return n * (1.0f / len);
}

float ring_area(const std::vector<Vec3>& ring) {
    return 0.5f * length(newell_vector(ring));
}

bool faces_coplanar_same_facing(const Mesh& mesh, std::uint32_t a, std::uint32_t b) {
    const std::vector<Vec3> pa = face_positions(mesh, a);
    const std::vector<Vec3> pb = face_positions(mesh, b);
    if (pa.size() < 3 || pb.size() < 3) return false;
    const Vec3 na = ring_unit_normal(pa);
    const Vec3 nb = ring_unit_normal(pb);
    return dot(nb, na) > 0.9999f && std::fabs(dot(pb[0] - pa[0], na)) < 0.001f;
}

}  // namespace zelkor
