// Replacing n-gon faces by triangles. A face is erased only once at least one of its
// triangles can be built, so a ring that repeats ids keeps its face. Linear in the ring
// length per face, plus the triangulator.
#include <vector>

#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"

namespace zelkor {

bool Mesh::triangulate_face(std::uint32_t face) {
    if (face >= faces_.size() || !faces_[face].alive) return false;
    std::vector<std::uint32_t> ring;
    face_vertices_into(face, ring);
    if (ring.size() < 4) return false;
    std::vector<Vec3> points;
    points.reserve(ring.size());
    for (std::uint32_t v : ring) {
        // A damaged ring naming a missing vertex has no positions to triangulate.
        if (v >= vertices_.size()) return false;
        points.push_back(vertices_[v].position());
    }
    std::vector<TriangleIndices> triangles = triangulate_or_fan(points);
    // add_triangle refuses repeated ids; keep only the triangles it will build, and leave
    // the face alone when none remains.
    std::erase_if(triangles, [&](const TriangleIndices& t) {
        return ring[t.a] == ring[t.b] || ring[t.b] == ring[t.c] || ring[t.a] == ring[t.c];
    });
    if (triangles.empty()) return false;

    const Face source = faces_[face];
    touch(kDirtyAll);
    erase_face(face);
    for (const TriangleIndices& t : triangles) {
        const auto made = add_triangle(ring[t.a], ring[t.b], ring[t.c]);
        if (!made) continue;
        set_face_material(*made, source.material);
        if (source.layer == kInvalidLayer) {
            // The layer setter refuses -1; the triangles stay off every layer like the face.
            faces_.write(*made).layer = kInvalidLayer;
        } else {
            set_face_layer(*made, source.layer);
        }
        set_face_extras(*made, source.extras);
        if (!source.visible) set_face_visible(*made, 0);
    }
    return true;
}

std::uint64_t Mesh::triangulate_all() {
    std::vector<std::uint32_t> targets;
    std::uint64_t triangles = 0;
    for (std::uint64_t f = 0; f < faces_.size(); ++f) {
        if (!faces_[f].alive) continue;
        const std::uint32_t sides = face_side_count(static_cast<std::uint32_t>(f));
        if (sides < 4) continue;
        targets.push_back(static_cast<std::uint32_t>(f));
        triangles += sides - 2;
    }
    // One growth of each array instead of many doublings while the triangles are appended.
    reserve_more(0, 6 * triangles, 3 * triangles, triangles);
    std::uint64_t replaced = 0;
    for (std::uint32_t f : targets) replaced += triangulate_face(f) ? 1 : 0;
    return replaced;
}

}  // namespace zelkor
