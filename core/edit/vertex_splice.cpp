// Splicing a vertex chain into the faces along a segment: every alive face is visited once
// in id order and its ring compared with the segment; a matching face is erased and rebuilt
// with the chain, keeping its attributes and edge flags. Cost: one pass over the faces, one
// more to see which rebuilt sides no face keeps and, when one is left, one over the edges.
#include "core/edit/vertex_splice.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "core/mesh/face_sets.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Both ends of a face side must lie strictly closer than this to the segment's ends.
constexpr float kSpliceEndTolerance = 1e-4f;

// Which of SIDES no alive face still has, its two ends next to each other in the ring
// either way round, in their order. Only the faces listed in NEAR (ascending, all below
// FACE_COUNT) and those from FACE_COUNT on can: one end of every side lies near the
// segment's first end, and the others hold no corner there. A face's ring is copied only
// when it holds the first end of a side not yet found.
std::vector<std::pair<std::uint32_t, std::uint32_t>> sides_without_face(
    const Mesh& mesh, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sides,
    const std::vector<std::uint32_t>& near, std::uint64_t face_count) {
    std::vector<std::uint8_t> found(sides.size(), 0);
    std::size_t left = sides.size();
    std::vector<std::uint32_t> ring;
    const std::uint64_t listed = near.size();
    const std::uint64_t count = listed + (mesh.faces().size() - face_count);
    for (std::uint64_t k = 0; k < count && left != 0; ++k) {
        const auto f = static_cast<std::uint32_t>(k < listed ? near[k] : face_count + (k - listed));
        const auto first_end = [&](std::uint32_t v) {
            for (std::size_t s = 0; s < sides.size(); ++s) {
                if (!found[s] && sides[s].first == v) return true;
            }
            return false;
        };
        if (!mesh.face_ring_may_hold(f, first_end)) continue;
        mesh.face_vertices_into(f, ring);
        const std::size_t n = ring.size();
        for (std::size_t s = 0; s < sides.size(); ++s) {
            if (found[s]) continue;
            const std::uint32_t a = sides[s].first, b = sides[s].second;
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t p = ring[i], q = ring[(i + 1) % n];
                if ((p == a && q == b) || (p == b && q == a)) {
                    found[s] = 1;
                    --left;
                    break;
                }
            }
        }
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (std::size_t s = 0; s < sides.size(); ++s) {
        if (!found[s]) out.push_back(sides[s]);
    }
    return out;
}

}  // namespace

std::uint64_t Mesh::splice_vertices_into_faces(const SegmentSplice& record) {
    if (record.vertices.empty()) return 0;
    const auto listed = [&](std::uint32_t v) {
        return std::find(record.vertices.begin(), record.vertices.end(), v) !=
               record.vertices.end();
    };
    const auto near = [](Vec3 a, Vec3 b) { return length(a - b) < kSpliceEndTolerance; };
    const std::uint64_t nv = vertices_.size();
    // A face along the segment has a corner near its first end: the faces without one are
    // passed over by a look at their rings, without a copy or the corner tests. So has a face
    // that still runs along a rebuilt side afterwards (the side's ends lie near the
    // segment's), and only those faces are looked at again then.
    std::vector<std::uint8_t> near_first(nv, 0);
    bool any_near_first = false;
    for (std::uint64_t v = 0; v < nv; ++v) {
        const Vec3 p = vertices_[v].position();
        // The box test only spares the exact one where it cannot hold.
        if (!(std::fabs(p.x - record.first.x) < 2.0f * kSpliceEndTolerance &&
              std::fabs(p.y - record.first.y) < 2.0f * kSpliceEndTolerance &&
              std::fabs(p.z - record.first.z) < 2.0f * kSpliceEndTolerance)) {
            continue;
        }
        if (near(p, record.first)) near_first[v] = 1, any_near_first = true;
    }
    if (!any_near_first) return 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rebuilt_sides;
    const std::uint64_t face_count = faces_.size();  // faces built here are not revisited
    std::vector<std::uint32_t> ring;   // one buffer for every face's ring
    std::vector<std::uint32_t> grown;  // and one for every rebuilt ring
    std::vector<std::uint32_t> near_faces;  // the faces with a corner near the first end
    for (std::uint64_t fi = 0; fi < face_count; ++fi) {
        const std::uint32_t f = static_cast<std::uint32_t>(fi);
        if (!face_ring_may_hold(f,
                           [&](std::uint32_t v) { return v < nv && near_first[v] != 0; })) {
            continue;
        }
        near_faces.push_back(f);
        face_vertices_into(f, ring);
        const std::size_t n = ring.size();
        if (n < 3) continue;
        if (std::any_of(ring.begin(), ring.end(), [&](std::uint32_t v) { return listed(v); })) {
            continue;
        }
        if (std::any_of(ring.begin(), ring.end(), [&](std::uint32_t v) { return v >= nv; })) {
            continue;
        }
        std::size_t side = n;
        bool reversed = false;
        for (std::size_t i = 0; i < n && side == n; ++i) {
            const Vec3 p = vertices_[ring[i]].position();
            const Vec3 q = vertices_[ring[(i + 1) % n]].position();
            if (near(p, record.first) && near(q, record.second)) {
                side = i;
            } else if (near(p, record.second) && near(q, record.first)) {
                side = i;
                reversed = true;
            }
        }
        if (side == n) continue;

        const Face kept = faces_[f];
        const std::vector<FaceEdgeSegment> segments = face_edge_segments(f);
        erase_face(f);
        grown.assign(ring.begin(), ring.begin() + side + 1);
        if (reversed) {
            grown.insert(grown.end(), record.vertices.rbegin(), record.vertices.rend());
        } else {
            grown.insert(grown.end(), record.vertices.begin(), record.vertices.end());
        }
        grown.insert(grown.end(), ring.begin() + side + 1, ring.end());
        const std::optional<std::uint32_t> built = add_ngon(grown);
        if (!built) {
            restore_face(f);
            continue;
        }
        Face& rec = faces_.write(*built);
        rec.material = kept.material;
        rec.layer = kept.layer;
        rec.visible = kept.visible;
        rec.extras = kept.extras;
        restore_edge_flags(*built, segments);
        rebuilt_sides.emplace_back(ring[side], ring[(side + 1) % n]);
    }
    if (rebuilt_sides.empty()) return 0;

    // A side's old edge dies only when no alive face still runs straight between its ends.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> retired =
        sides_without_face(*this, rebuilt_sides, near_faces, face_count);
    if (retired.empty()) return rebuilt_sides.size();
    // The ends of every edge as edge_endpoints gives them, read in place; an edge whose first
    // end is no retired side's end is passed over before its twin is read.
    const std::uint64_t hc = half_edges_.size();
    const std::uint64_t vc = vertices_.size();
    std::vector<std::uint8_t> side_end(vc, 0);
    for (const auto& side : retired) side_end[side.first] = side_end[side.second] = 1;
    for (std::uint64_t ei = 0; ei < edges_.size(); ++ei) {
        const Edge& edge = edges_[ei];
        if (!edge.alive || edge.half_edge >= hc) continue;
        const HalfEdge& he = half_edges_[edge.half_edge];
        if (he.vertex >= vc || side_end[he.vertex] == 0 || he.twin >= hc) continue;
        const std::uint32_t va = he.vertex;
        const std::uint32_t vb = half_edges_[he.twin].vertex;
        if (va >= vc || vb >= vc) continue;
        const bool on_side = std::any_of(retired.begin(), retired.end(), [&](const auto& s) {
            return (s.first == va && s.second == vb) || (s.first == vb && s.second == va);
        });
        if (on_side) {
            touch(kDirtyEdges);
            clear_edge_alive(edges_.write(ei));
        }
    }
    return rebuilt_sides.size();
}

}  // namespace zelkor
