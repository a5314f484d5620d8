// Faces against a level plane: the class of a face (cut, below, above, in the plane) and the
// plan points where its ring crosses the plane. Both linear in the ring.
#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"

namespace zelkor {

std::int32_t Mesh::classify_face_against_plane(std::uint32_t face, float height,
                                               float tolerance) const {
    if (face >= faces_.size() || !faces_[face].alive) return 2;
    std::vector<std::uint32_t> ring;
    face_vertices_into(face, ring);
    if (ring.size() < 3) return 2;
    bool above = false;
    bool below = false;
    for (std::uint32_t v : ring) {
        if (v >= vertices_.size() || !vertices_[v].alive) return 2;
        const float d = vertices_[v].z - height;
        above = above || d > tolerance;
        below = below || d < -tolerance;
    }
    if (above && below) return 0;
    if (below) return 1;
    if (above) return 2;
    return 3;
}

void Mesh::section_face_at_plane(const std::vector<std::uint32_t>& ring, float height,
                                 float tolerance, std::vector<Vec2>& out) const {
    out.clear();
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t a = ring[i];
        const std::uint32_t b = ring[(i + 1) % n];
        if (a >= vertices_.size() || b >= vertices_.size()) continue;
        const Vertex& p = vertices_[a];
        const Vertex& q = vertices_[b];
        const float ds = p.z - height;
        const float de = q.z - height;
        if (!((ds > tolerance && de < -tolerance) || (ds < -tolerance && de > tolerance))) continue;
        const float f = ds / (ds - de);
        out.push_back(Vec2{p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f});
    }
}

}  // namespace zelkor
