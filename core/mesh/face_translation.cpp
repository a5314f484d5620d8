// Face translation and prism depth: moving the distinct vertices of a face set or a vertex
// list by a delta (normals of the faces around them refreshed), and the test whether a face
// caps a free prism, with its depth. Costs: the faces around the moved vertices; the prism
// test reads the faces sharing a corner (by scan on small meshes, else through the index).
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/mesh/face_corner_moves.h"
#include "core/mesh/mesh.h"
#include "core/spatial/spatial_index.h"

namespace zelkor {

namespace {

bool ring_holds(const std::vector<std::uint32_t>& ring, std::uint32_t v) {
    return std::find(ring.begin(), ring.end(), v) != ring.end();
}

// True when a and b follow one another in the closed ring, in either order.
bool ring_has_side(const std::vector<std::uint32_t>& ring, std::uint32_t a, std::uint32_t b) {
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t x = ring[i];
        const std::uint32_t y = ring[(i + 1) % n];
        if ((x == a && y == b) || (x == b && y == a)) return true;
    }
    return false;
}

}  // namespace

std::uint64_t Mesh::translate_faces(const std::vector<std::uint32_t>& faces, Vec3 delta) {
    return move_face_corners(*this, faces, kDirtyVertices | kDirtyFaces, [&](Vec3 p, Vec3& q) {
        q = p + delta;
        // A delta below what a float coordinate can show moves nothing.
        return length(q - p) > 1e-6f;
    });
}

void Mesh::translate_vertices(const std::vector<std::uint32_t>& vertices, Vec3 delta) {
    const std::vector<std::uint32_t> around = faces_using_vertices(vertices);
    touch(kDirtyVertices | kDirtyFaces);
    for (std::uint32_t v : vertices) {
        if (v >= vertices_.size() || !vertices_[v].alive) continue;
        Vertex& rec = vertices_.write(v);
        rec.set_position(rec.position() + delta);
    }
    for (std::uint32_t f : around) {
        if (faces_[f].alive) update_face_normal(f);
    }
}

std::optional<float> Mesh::prism_cap_depth(std::uint32_t face, float tolerance) {
    if (face >= faces_.size() || !faces_[face].alive) return std::nullopt;
    const std::vector<std::uint32_t> ring = face_vertices(face);
    const Vec3 n = faces_[face].normal;
    const std::uint64_t nv = vertices_.size();
    if (ring.size() < 3 || length_squared(n) < 1e-12f) return std::nullopt;
    for (std::uint32_t v : ring) {
        if (v >= nv) return std::nullopt;
    }
    const Vec3 o = vertices_[ring[0]].position();

    // Candidate faces sharing a corner with the face.
    std::vector<std::uint32_t> candidates;
    if (nv < 16 * ring.size()) {
        for (std::uint64_t f = 0; f < faces_.size(); ++f) {
            if (!faces_[f].alive) continue;
            const std::vector<std::uint32_t> other = face_vertices(static_cast<std::uint32_t>(f));
            for (std::uint32_t v : ring) {
                if (ring_holds(other, v)) {
                    candidates.push_back(static_cast<std::uint32_t>(f));
                    break;
                }
            }
        }
    } else {
        const std::shared_ptr<MeshSpatialIndex> index = spatial_index();
        for (std::uint32_t v : ring) index->faces_at_vertex(v, vertices_[v].position(), candidates);
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    }

    // Neighbour lists per ring corner, with each candidate's ring read once.
    std::vector<std::vector<std::uint32_t>> lists(ring.size());
    std::vector<std::vector<std::uint32_t>> rings;
    std::vector<std::uint32_t> ids;
    for (std::uint32_t c : candidates) {
        if (c == face || c >= faces_.size() || !faces_[c].alive) continue;
        std::vector<std::uint32_t> other = face_vertices(c);
        bool listed = false;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            if (!ring_holds(other, ring[i])) continue;
            lists[i].push_back(static_cast<std::uint32_t>(ids.size()));
            listed = true;
        }
        if (listed) {
            ids.push_back(c);
            rings.push_back(std::move(other));
        }
    }

    std::vector<std::uint8_t> side(ids.size(), 0);
    float depth = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const std::uint32_t a = ring[i];
        const std::uint32_t b = ring[(i + 1) % ring.size()];
        if (lists[i].empty()) return std::nullopt;
        bool had_edge = false;
        for (std::uint32_t k : lists[i]) {
            const std::vector<std::uint32_t>& other = rings[k];
            if (!ring_has_side(other, a, b)) continue;
            had_edge = true;
            side[k] = 1;
            if (std::fabs(dot(n, faces_[ids[k]].normal)) > tolerance) return std::nullopt;
            float d = 0.0f;
            for (std::uint32_t v : other) {
                if (v >= nv) continue;
                const Vec3 p = vertices_[v].position();
                if (dot(p - o, n) > 1e-4f) return std::nullopt;
                d = std::max(d, dot(o - p, n));
            }
            depth = std::min(depth, d);
        }
        if (!had_edge) return std::nullopt;
    }
    for (std::uint8_t s : side) {
        if (!s) return std::nullopt;
    }
    return depth;
}

}  // namespace zelkor
