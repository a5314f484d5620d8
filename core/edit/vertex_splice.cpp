// Splicing vertices into the faces along a segment: each such face is rebuilt from new
// half-edges with the vertices inserted, keeping its attributes and, by geometry, the flags of
// its sides; the rebuilt faces are left for the caller to relink. Cost: one pass over the
// faces, then each rebuilt ring.
#include "core/edit/vertex_splice.h"

#include <algorithm>

#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// Strictly closer than 1e-4.
bool near_point(Vec3 a, Vec3 b) {
    return length_squared(a - b) < 1e-8f;
}

// One side of a face before the rebuild, with the flags of its edge.
struct SideSnapshot {
    Vec3 a;
    Vec3 b;
    std::uint8_t soft = 0;
    std::uint8_t visible = 1;
    std::uint8_t seam = 0;
};

// Whether p lies on the side: parameter in [-1e-4, 1.0001] and within 1e-4 of the line; a side
// shorter than 1e-6 is a point.
bool on_side(const SideSnapshot& s, Vec3 p) {
    const Vec3 d = s.b - s.a;
    const float len2 = dot(d, d);
    if (len2 < 1e-12f) return length_squared(p - s.a) <= 1e-8f;
    const float t = dot(p - s.a, d) / len2;
    if (t < -1e-4f || t > 1.0001f) return false;
    return length_squared(s.a + d * t - p) <= 1e-8f;
}

}  // namespace

std::uint64_t Mesh::splice_vertices_into_faces(const SegmentSplice& splice) {
    if (splice.vertices.empty()) return 0;
    const std::uint64_t nf = faces_.size();
    const std::uint64_t nv = vertices_.size();
    std::uint64_t rebuilt = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    std::vector<std::uint32_t> ring;
    std::vector<std::uint32_t> sorted_ids = splice.vertices;
    std::sort(sorted_ids.begin(), sorted_ids.end());
    for (std::uint64_t fi = 0; fi < nf; ++fi) {
        const auto f = static_cast<std::uint32_t>(fi);
        if (!faces_[f].alive) continue;
        face_vertices_into(f, ring);
        const std::size_t n = ring.size();
        if (n < 3) continue;
        const bool holds = std::any_of(ring.begin(), ring.end(), [&](std::uint32_t v) {
            return std::binary_search(sorted_ids.begin(), sorted_ids.end(), v);
        });
        if (holds) continue;
        if (std::any_of(ring.begin(), ring.end(), [&](std::uint32_t v) { return v >= nv; })) {
            continue;
        }
        std::size_t j = n;
        bool backwards = false;
        for (std::size_t k = 0; k < n && j == n; ++k) {
            const Vec3 p = vertices_[ring[k]].position();
            const Vec3 q = vertices_[ring[(k + 1) % n]].position();
            if (near_point(p, splice.first) && near_point(q, splice.second)) {
                j = k;
            } else if (near_point(p, splice.second) && near_point(q, splice.first)) {
                j = k;
                backwards = true;
            }
        }
        if (j == n) continue;
        std::vector<std::uint32_t> spliced(ring.begin(), ring.begin() + j + 1);
        if (backwards) {
            spliced.insert(spliced.end(), splice.vertices.rbegin(), splice.vertices.rend());
        } else {
            spliced.insert(spliced.end(), splice.vertices.begin(), splice.vertices.end());
        }
        spliced.insert(spliced.end(), ring.begin() + j + 1, ring.end());

        const Face attributes = faces_[f];
        std::vector<SideSnapshot> sides;
        for (std::uint32_t h : face_half_edges(f)) {
            SideSnapshot s;
            s.a = vertices_[half_edges_[h].vertex].position();
            const std::uint32_t next = half_edges_[h].next;
            if (next < half_edges_.size() && half_edges_[next].vertex < nv) {
                s.b = vertices_[half_edges_[next].vertex].position();
            } else {
                s.b = s.a;
            }
            const std::uint32_t e = half_edges_[h].edge;
            if (e < edges_.size()) {
                s.soft = edges_[e].soft;
                s.visible = edges_[e].visible;
                s.seam = edges_[e].seam;
            }
            sides.push_back(s);
        }
        erase_face(f);
        const std::optional<std::uint32_t> made = add_ngon(spliced);
        if (!made) {
            restore_face(f);
            continue;
        }
        set_face_material(*made, attributes.material);
        set_face_layer(*made, attributes.layer);
        set_face_visible(*made, attributes.visible);
        set_face_extras(*made, attributes.extras);
        touch(kDirtyFaces);
        for (std::uint32_t h : face_half_edges(*made)) {
            const std::uint32_t e = half_edges_[h].edge;
            const std::uint32_t next = half_edges_[h].next;
            if (e >= edges_.size() || next >= half_edges_.size()) continue;
            const Vec3 a = vertices_[half_edges_[h].vertex].position();
            const Vec3 b = vertices_[half_edges_[next].vertex].position();
            for (const SideSnapshot& s : sides) {
                if (!on_side(s, a) || !on_side(s, b)) continue;
                Edge& edge = edges_.write(e);
                edge.soft = s.soft;
                edge.visible = s.visible;
                edge.seam = s.seam;
                break;
            }
        }
        touch(kDirtyEdges);
        pairs.emplace_back(ring[j], ring[(j + 1) % n]);
        ++rebuilt;
    }

    // A side that no face runs along any more is retired.
    for (const auto& [a, b] : pairs) {
        bool still_used = false;
        for (std::uint64_t fi = 0; fi < faces_.size() && !still_used; ++fi) {
            const auto f = static_cast<std::uint32_t>(fi);
            if (!faces_[f].alive) continue;
            face_vertices_into(f, ring);
            for (std::size_t k = 0; k < ring.size() && !still_used; ++k) {
                const std::uint32_t x = ring[k];
                const std::uint32_t y = ring[(k + 1) % ring.size()];
                still_used = (x == a && y == b) || (x == b && y == a);
            }
        }
        if (still_used) continue;
        bool changed = false;
        for (std::uint64_t ei = 0; ei < edges_.size(); ++ei) {
            const auto e = static_cast<std::uint32_t>(ei);
            std::uint32_t x = kNoId, y = kNoId;
            if (!edges_[e].alive || !edge_endpoints(e, x, y)) continue;
            if ((x == a && y == b) || (x == b && y == a)) {
                edges_.write(e).alive = 0;
                changed = true;
            }
        }
        if (changed) touch(kDirtyEdges);
    }
    return rebuilt;
}

}  // namespace zelkor
