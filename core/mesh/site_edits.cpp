// Site and terrain edits on the mesh: the terrain stamp, batched vertex moves, softening
// between listed faces, the boundary-edge cut of the crop and the duplicate-face count.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/edit/crop_boundary.h"
#include "core/edit/plane_cuts.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Smallest plan distance from p to the ring's edges (the last closing it); infinity for an
// empty ring.
float ring_boundary_distance(const std::vector<Vec2>& ring, Vec2 p) {
    float best = std::numeric_limits<float>::infinity();
    const std::size_t n = ring.size();
    for (std::size_t k = 0; k < n; ++k) {
        // The modulo joins the last corner back to the first, so the ring needs no repeated
        // closing point.
        const Vec2 a = ring[k], b = ring[(k + 1) % n];
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float len2 = dx * dx + dy * dy;
        float qx = a.x, qy = a.y;
        // An edge of nearly no length would divide by zero below; its start corner stands in as
        // the nearest point.
        if (len2 > 1e-20f) {
            const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0f, 1.0f);
            qx = a.x + t * dx;
            qy = a.y + t * dy;
        }
        best = std::min(best, std::hypot(p.x - qx, p.y - qy));
    }
    return best;
}

}  // namespace

// Moves live vertices in z only: those inside the footprint go to the level, those outside but
// nearer than the falloff width are blended towards it. Returns how many moved; refused input
// returns 0 and changes nothing.
std::uint32_t Mesh::stamp_terrain(const std::vector<Vec2>& footprint, float level,
                                  float falloff_width) {
    if (footprint.size() < 3 || !(falloff_width > 0.0f) || !std::isfinite(falloff_width) ||
        !std::isfinite(level)) {
        return 0;
    }
    for (const Vec2& p : footprint) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return 0;
    }
    std::vector<std::uint32_t> moved;
    for (std::uint32_t v = 0; v < vertices_.size(); ++v) {
        const Vertex& rec = vertices_[v];
        if (!rec.alive) continue;
        const Vec2 p{rec.x, rec.y};
        float z = level;
        if (!ring_contains_point(p, footprint)) {
            const float d = ring_boundary_distance(footprint, p);
            if (!(d < falloff_width)) continue;
            const float t = d / falloff_width;
            // The weight falls smoothly from 1 at the footprint's edge to 0 at the falloff width.
            // With t = 0.25 it is 1 - 2.5 * 0.0625 = 0.84375, so a vertex at z 0 under level 10
            // rises to 8.4375.
            z = rec.z + (level - rec.z) * (1.0f - (3.0f - 2.0f * t) * t * t);
        }
        // Steps below 1e-6 are not counted, and the negated test also skips a height that is not a
        // number. The mesh is marked dirty at the first real move, so a stamp without effect
        // leaves it unmarked.
        if (!(std::fabs(z - rec.z) >= 1e-6f)) continue;
        if (moved.empty()) touch(kDirtyVertices | kDirtyFaces);
        vertices_.write(v).z = z;
        moved.push_back(v);
    }
    // Normals wait until every height is written, since one face may use several moved vertices.
    for (const std::uint32_t f : faces_using_vertices(moved)) {
        if (faces_[f].alive) update_face_normal(f);
    }
    return static_cast<std::uint32_t>(moved.size());
}

// Ids out of range are skipped, and the last move wins when a vertex is listed twice. The normals
// of all live faces are recomputed, so the cost follows the whole mesh, not the number of moves.
void Mesh::apply_vertex_moves(const std::vector<VertexMove>& moves) {
    if (moves.empty()) return;
    touch(kDirtyVertices | kDirtyFaces);
    for (const VertexMove& m : moves) {
        if (m.vertex >= vertices_.size()) continue;
        vertices_.write(m.vertex).set_position(m.position);
    }
    for (std::uint32_t f = 0; f < faces_.size(); ++f) {
        if (faces_[f].alive) update_face_normal(f);
    }
}

void Mesh::soften_edges_between(const std::vector<std::uint32_t>& faces, float angle_degrees) {
    std::vector<std::uint8_t> listed(faces_.size(), 0);
    for (const std::uint32_t f : faces) {
        if (f < faces_.size()) listed[f] = 1;
    }
    // A wider angle gives a smaller cosine: at 60 degrees, normals whose dot product is about 0.5
    // or more pass. The test reads the cached normals, which must be current.
    const float c = std::cos(angle_degrees * 3.1415927f / 180.0f);
    bool touched = false;
    for (const std::uint32_t f : faces) {
        if (f >= faces_.size() || !faces_[f].alive) continue;
        for (const std::uint32_t h : face_half_edges(f)) {
            const HalfEdge& he = half_edges_[h];
            if (he.twin >= half_edges_.size()) continue;
            const std::uint32_t g = half_edges_[he.twin].face;
            if (g >= faces_.size() || !listed[g] || !faces_[g].alive) continue;
            if (dot(faces_[f].normal, faces_[g].normal) < c) continue;
            // An edge between two listed faces is met from both sides; the second visit finds it
            // soft and stops here.
            if (he.edge >= edges_.size() || edges_[he.edge].soft) continue;
            if (!touched) touch(kDirtyEdges);
            touched = true;
            edges_.write(he.edge).soft = 1;
        }
    }
}

bool Mesh::cut_by_boundary_edge(const Vec2& p0, const Vec2& p1, bool cap, CropResult& result,
                                float min_length) {
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    if (!(std::hypot(dx, dy) > min_length)) return false;
    // The normal points left of the direction p0 to p1: an edge along +X gives +Y. It has no z
    // part, so the cutting plane is vertical.
    const Vec3 normal = normalize(Vec3{-dy, dx, 0.0f});
    const SliceResult slice = slice_by_plane({p0.x, p0.y, 0.0f}, normal, true, cap);
    // A plane whose normal cannot be normalised did not cut.
    if (length_squared(normal) > 0.5f) {
        ++result.planes_applied;
        result.split += slice.faces_split;
        result.removed += slice.faces_removed;
        result.cap_faces += slice.cap_triangles;
    }
    return true;
}

// Counts the surplus copies, so three faces on the same vertices add 2. Sorting each ring makes
// start corner and winding irrelevant: 4, 7, 9 matches 9, 7, 4. Faces match by vertex id, not by
// position.
std::uint64_t Mesh::count_duplicate_faces() const {
    std::vector<std::vector<std::uint32_t>> sets;
    for (std::uint32_t f = 0; f < faces_.size(); ++f) {
        if (!faces_[f].alive) continue;
        std::vector<std::uint32_t> ring = face_vertices(f);
        if (ring.size() < 3) continue;
        std::sort(ring.begin(), ring.end());
        sets.push_back(std::move(ring));
    }
    // Equal rings become neighbours here, which lets one pass over adjacent pairs find them all.
    std::sort(sets.begin(), sets.end());
    std::uint64_t n = 0;
    for (std::size_t k = 1; k < sets.size(); ++k) {
        if (sets[k] == sets[k - 1]) ++n;
    }
    return n;
}

}  // namespace zelkor
