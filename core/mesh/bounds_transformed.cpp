#include "core/mesh/bounds_transformed.h"

#include <cstdint>
#include <vector>

namespace zelkor {

bool extend_bounds_transformed(const Mesh& mesh, const Mat4& m, Aabb& out) {
    const auto& faces = mesh.faces();
    const auto& vertices = mesh.vertices();
    std::vector<std::uint8_t> taken(vertices.size(), 0);
    std::vector<std::uint32_t> ring;
    bool any = false;
    const float* a = m.m;
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        if (!faces[f].alive) continue;
        mesh.face_vertices_into(f, ring);
        for (std::uint32_t v : ring) {
            if (v >= vertices.size() || taken[v] || !vertices[v].alive) continue;
            taken[v] = 1;
            const Vec3 p = vertices[v].position();
            out.include_point({a[0] * p.x + a[4] * p.y + a[8] * p.z + a[12],
                               a[1] * p.x + a[5] * p.y + a[9] * p.z + a[13],
                               a[2] * p.x + a[6] * p.y + a[10] * p.z + a[14]});
            any = true;
        }
    }
    return any;
}

}  // namespace zelkor
