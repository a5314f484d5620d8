// The surface of a focus face within a selection: a flood over the listed faces across soft or
// seam edges, kept to the face's plane. Edges are matched by their end positions (1e-4
// steps), so unwelded neighbours lying on the same segment count as joined. Linear in the
// corners of the listed faces.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/geometry/position_key.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

struct SegmentKey {
    std::int64_t v[6];
    bool operator==(const SegmentKey& o) const { return std::equal(v, v + 6, o.v); }
};

struct SegmentKeyHash {
    std::size_t operator()(const SegmentKey& k) const {
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (const std::int64_t x : k.v) h = (h ^ static_cast<std::uint64_t>(x)) * 0x100000001b3ull;
        return static_cast<std::size_t>(h);
    }
};

SegmentKey segment_key(Vec3 a, Vec3 b) {
    std::int64_t p[3] = {quantise_position(a.x), quantise_position(a.y), quantise_position(a.z)};
    std::int64_t q[3] = {quantise_position(b.x), quantise_position(b.y), quantise_position(b.z)};
    if (std::lexicographical_compare(q, q + 3, p, p + 3)) std::swap(p, q);
    return {{p[0], p[1], p[2], q[0], q[1], q[2]}};
}

}  // namespace

void Mesh::selected_surface(std::uint32_t face, const std::vector<std::uint32_t>& selection,
                            std::vector<std::uint32_t>& out) const {
    out.clear();
    if (face >= faces_.size() || !faces_[face].alive) return;
    const Vec3 normal = faces_[face].normal;
    std::vector<std::uint32_t> ring;
    face_vertices_into(face, ring);
    if (ring.empty() || ring[0] >= vertices_.size()) {
        out.push_back(face);
        return;
    }
    const Vec3 origin = vertices_[ring[0]].position();
    std::unordered_set<std::uint32_t> candidates;
    candidates.insert(face);
    for (const std::uint32_t f : selection) {
        if (f < faces_.size() && faces_[f].alive) candidates.insert(f);
    }
    auto in_plane = [&](std::uint32_t f) {
        if (f == face) return true;
        if (dot(faces_[f].normal, normal) < 0.999f) return false;
        std::vector<std::uint32_t> ids;
        face_vertices_into(f, ids);
        for (const std::uint32_t v : ids) {
            if (v >= vertices_.size()) return false;
            if (std::fabs(dot(vertices_[v].position() - origin, normal)) > 1e-4f) return false;
        }
        return true;
    };
    // Soft or seam ring edges of every candidate in the plane, keyed by their segment.
    std::unordered_map<SegmentKey, std::vector<std::uint32_t>, SegmentKeyHash> by_segment;
    std::unordered_map<std::uint32_t, std::vector<SegmentKey>> joins;
    for (const std::uint32_t f : candidates) {
        if (!in_plane(f)) continue;
        for (const std::uint32_t h : face_half_edges(f)) {
            const HalfEdge& he = half_edges_[h];
            if (he.edge >= edges_.size() || he.next >= half_edges_.size()) continue;
            const Edge& e = edges_[he.edge];
            if (!e.alive || !(e.soft || e.seam)) continue;
            const std::uint32_t a = he.vertex;
            const std::uint32_t b = half_edges_[he.next].vertex;
            if (a >= vertices_.size() || b >= vertices_.size()) continue;
            const SegmentKey key = segment_key(vertices_[a].position(), vertices_[b].position());
            by_segment[key].push_back(f);
            joins[f].push_back(key);
        }
    }
    std::unordered_set<std::uint32_t> reached{face};
    std::vector<std::uint32_t> queue{face};
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const auto it = joins.find(queue[i]);
        if (it == joins.end()) continue;
        for (const SegmentKey& key : it->second) {
            for (const std::uint32_t g : by_segment[key]) {
                if (reached.insert(g).second) queue.push_back(g);
            }
        }
    }
    out.assign(reached.begin(), reached.end());
    std::sort(out.begin(), out.end());
}

}  // namespace zelkor
