// Splitting one face: by a plane (each side built as one piece) or by a segment between two
// points on it (the ring cut between the two points). Both build new faces through the face
// builders, erase the split face and link the new faces' sides with their neighbours. Cost:
// the face's ring, plus finding or adding the segment's ends.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "core/math/finite.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// What the pieces of a split face inherit, and the faces made so far.
struct FaceSplitContext {
    Mesh& mesh;
    std::int32_t material = 0;
    std::int32_t layer = 0;
    std::uint8_t visible = 1;
    FaceExtras extras;
    std::uint32_t first = kNoId;
    std::vector<std::uint32_t> made;

    FaceSplitContext(Mesh& m, const Face& f)
        : mesh(m), material(f.material), layer(f.layer), visible(f.visible), extras(f.extras) {}

    // The split face's attributes on a new piece.
    void finish_split_face(std::uint32_t face) {
        mesh.set_face_material(face, material);
        mesh.set_face_layer(face, layer);
        if (layer == kInvalidLayer) mesh.faces().write(face).layer = kInvalidLayer;
        mesh.set_face_extras(face, extras);
        if (!visible) mesh.set_face_visible(face, 0);
        if (first == kNoId) first = face;
        made.push_back(face);
    }

    // A side of a segment split: a triangle, a quad, or triangles whose inner diagonals
    // become seams. Fewer than three corners make nothing.
    void add_faces_for_ring(const std::vector<std::uint32_t>& q) { add_ring(q, true); }
    // A side of a plane split: the same faces without seams.
    void add_split_piece(const std::vector<std::uint32_t>& q) { add_ring(q, false); }

  private:
    void add_ring(const std::vector<std::uint32_t>& q, bool mark_diagonals) {
        const std::size_t k = q.size();
        if (k < 3) return;
        if (k == 3 || k == 4) {
            const auto f = k == 3 ? mesh.add_triangle(q[0], q[1], q[2])
                                  : mesh.add_quad(q[0], q[1], q[2], q[3]);
            if (f) finish_split_face(*f);
            return;
        }
        std::vector<Vec3> points;
        points.reserve(k);
        for (std::uint32_t v : q) points.push_back(mesh.vertices()[v].position());
        std::vector<std::uint32_t> added;
        for (const TriangleIndices& t : triangulate_or_fan(points)) {
            const auto f = mesh.add_triangle(q[t.a], q[t.b], q[t.c]);
            if (!f) continue;
            finish_split_face(*f);
            added.push_back(*f);
        }
        if (!mark_diagonals) return;
        auto neighbours = [&](std::uint32_t a, std::uint32_t b) {
            for (std::size_t i = 0; i < k; ++i) {
                const std::uint32_t x = q[i], y = q[(i + 1) % k];
                if ((x == a && y == b) || (x == b && y == a)) return true;
            }
            return false;
        };
        const auto& hes = mesh.half_edges();
        for (std::uint32_t f : added) {
            for (std::uint32_t h : mesh.face_half_edges(f)) {
                const std::uint32_t a = hes[h].vertex, b = hes[hes[h].next].vertex;
                if (!neighbours(a, b)) mesh.set_edge_seam(hes[h].edge, 1);
            }
        }
    }
};

// insert_vertex_into_ring: after the first side nearest to the vertex, unless it is there.
void insert_vertex_into_ring(const Mesh& mesh, std::vector<std::uint32_t>& ring,
                             std::uint32_t v) {
    if (std::find(ring.begin(), ring.end(), v) != ring.end()) return;
    const Vec3 p = mesh.vertices()[v].position();
    const std::size_t n = ring.size();
    std::size_t best = 0;
    float best_distance = 1e30f;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3 a = mesh.vertices()[ring[i]].position();
        const Vec3 b = mesh.vertices()[ring[(i + 1) % n]].position();
        const Vec3 ab = b - a;
        const float len2 = length_squared(ab);
        float t = len2 <= 1e-12f ? 0.0f : dot(p - a, ab) / len2;
        t = std::clamp(t, 0.0f, 1.0f);
        const float d = length(p - (a + ab * t));
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(best) + 1, v);
}

// ring_span: ring[from], ring[from + 1], ... up to and including ring[to], wrapping.
std::vector<std::uint32_t> ring_span(const std::vector<std::uint32_t>& ring, std::size_t from,
                                     std::size_t to) {
    std::vector<std::uint32_t> out;
    const std::size_t n = ring.size();
    for (std::size_t i = from;; i = (i + 1) % n) {
        out.push_back(ring[i]);
        if (i == to || out.size() > n) break;
    }
    return out;
}

}  // namespace

bool Mesh::split_face_by_plane(std::uint32_t face, Vec3 point, Vec3 normal) {
    const Vec3 n = is_finite(point) && is_finite(normal) ? normalize(normal) : Vec3{};
    if (face >= faces_.size() || !faces_[face].alive || !(length_squared(n) > 0.5f)) return false;
    std::vector<std::uint32_t> ring = face_vertices(face);
    const std::size_t k = ring.size();
    if (k < 3) return false;
    for (std::uint32_t v : ring) {
        if (v >= vertices_.size()) return false;
    }
    std::vector<float> d(k);
    bool above = false, below = false;
    for (std::size_t i = 0; i < k; ++i) {
        d[i] = dot(vertices_[ring[i]].position() - point, n);
        above = above || d[i] > 1e-6f;
        below = below || d[i] < -1e-6f;
    }
    if (!above || !below) return false;
    // Corner indices; a crossing point takes index k + (number of earlier crossings).
    std::vector<std::uint32_t> positive, negative;
    std::vector<Vec3> crossings;
    for (std::size_t i = 0; i < k; ++i) {
        const std::size_t j = (i + 1) % k;
        if (d[i] >= -1e-6f) positive.push_back(static_cast<std::uint32_t>(i));
        if (d[i] <= 1e-6f) negative.push_back(static_cast<std::uint32_t>(i));
        if ((d[i] > 1e-6f && d[j] < -1e-6f) || (d[i] < -1e-6f && d[j] > 1e-6f)) {
            const Vec3 pi = vertices_[ring[i]].position();
            const Vec3 pj = vertices_[ring[j]].position();
            const auto index = static_cast<std::uint32_t>(k + crossings.size());
            crossings.push_back(pi + (pj - pi) * (d[i] / (d[i] - d[j])));
            positive.push_back(index);
            negative.push_back(index);
        }
    }
    if (positive.size() < 3 || negative.size() < 3) return false;
    FaceSplitContext split(*this, faces_[face]);
    for (const Vec3& c : crossings) ring.push_back(add_vertex(c));
    // One piece per side; the plane split marks no seams.
    auto piece = [&](const std::vector<std::uint32_t>& indices) {
        std::vector<std::uint32_t> ids;
        for (std::uint32_t i : indices) ids.push_back(ring[i]);
        split.add_split_piece(ids);
    };
    piece(positive);
    const std::size_t positive_faces = split.made.size();
    piece(negative);
    if (positive_faces == 0 || split.made.size() == positive_faces) {
        erase_faces(split.made);
        return false;
    }
    erase_face(face);
    link_face_boundary_edges(split.made);
    return true;
}

Mesh::SplitResult Mesh::split_face_with_edge(std::uint32_t face, Vec3 a, Vec3 b) {
    if (face >= faces_.size() || !faces_[face].alive || !is_finite(a) || !is_finite(b)) return {};
    update_face_normal(face);
    if (!point_on_face_plane(face, a, 1e-4f) || !point_on_face_plane(face, b, 1e-4f)) return {};
    if (!(length(a - b) > 1e-5f)) return {};
    std::vector<std::uint32_t> ring = face_vertices(face);
    if (ring.size() < 3) return {};
    for (std::uint32_t v : ring) {
        if (v >= vertices_.size()) return {};
    }
    FaceSplitContext split(*this, faces_[face]);
    const std::uint32_t va = find_or_add_vertex(a, 1e-4f);
    const std::uint32_t vb = find_or_add_vertex(b, 1e-4f);
    insert_vertex_into_ring(*this, ring, va);
    insert_vertex_into_ring(*this, ring, vb);
    const auto h = static_cast<std::size_t>(std::find(ring.begin(), ring.end(), va) - ring.begin());
    const auto g = static_cast<std::size_t>(std::find(ring.begin(), ring.end(), vb) - ring.begin());
    if (h == g) return {};
    split.add_faces_for_ring(ring_span(ring, h, g));
    split.add_faces_for_ring(ring_span(ring, g, h));
    if (split.made.empty()) return {};
    erase_face(face);
    link_face_boundary_edges(split.made);
    SplitResult result;
    result.id = split.first;
    result.ok = 1;
    return result;
}

}  // namespace zelkor
