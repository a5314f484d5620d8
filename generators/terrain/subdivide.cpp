// Subdividing triangles: one midpoint per edge within a call, four triangles per triangle.
#include "generators/terrain/subdivide.h"

#include <unordered_map>

#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"

namespace zelkor {

std::vector<std::uint32_t> subdivide_triangles(Mesh& mesh, const std::vector<std::uint32_t>& faces,
                                               std::uint64_t* skipped) {
    std::vector<std::uint32_t> made;
    std::uint64_t skips = 0;
    // Midpoints made in this call, by edge: a neighbour split in the same call reuses them.
    std::unordered_map<std::uint64_t, std::uint32_t> midpoints;
    auto midpoint = [&](std::uint32_t a, std::uint32_t b) {
        const std::uint64_t key = edge_key(a, b);
        const auto it = midpoints.find(key);
        if (it != midpoints.end()) return it->second;
        const Vec3 pa = mesh.vertices()[a].position(), pb = mesh.vertices()[b].position();
        const std::uint32_t m =
            mesh.add_vertex({(pa.x + pb.x) / 2.0f, (pa.y + pb.y) / 2.0f, (pa.z + pb.z) / 2.0f});
        midpoints.emplace(key, m);
        return m;
    };
    for (const std::uint32_t f : faces) {
        if (f >= mesh.faces().size() || !mesh.faces()[f].alive) {
            ++skips;
            continue;
        }
        const std::vector<std::uint32_t> ring = mesh.face_vertices(f);
        // A ring through a vertex that is out of range or dead gives no positions to split.
        const auto unusable = [&](std::uint32_t v) {
            return v >= mesh.vertices().size() || !mesh.vertices()[v].alive;
        };
        if (ring.size() != 3 || unusable(ring[0]) || unusable(ring[1]) || unusable(ring[2])) {
            ++skips;
            continue;
        }
        const std::uint32_t a = ring[0], b = ring[1], c = ring[2];
        const std::uint32_t ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
        mesh.erase_face(f);
        const std::uint32_t quads[4][3] = {{a, ab, ca}, {ab, b, bc}, {ca, bc, c}, {ab, bc, ca}};
        for (const auto& t : quads) {
            if (const auto id = mesh.add_triangle(t[0], t[1], t[2])) made.push_back(*id);
        }
    }
    mesh.link_face_boundary_edges(made);
    if (skipped != nullptr) *skipped = skips;
    return made;
}

}  // namespace zelkor
