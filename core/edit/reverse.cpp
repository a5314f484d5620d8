// Face winding reversal: one face, a list, or the whole mesh. Linear in the ring length per
// face. Every ring side stays on its own edge and twin: each ring half-edge takes the origin
// of its old next and swaps next and prev, a faceless twin takes the other end so its edge
// keeps both end vertices (an island's twin loop turns with it), and corner UVs move with
// their vertex.
#include <algorithm>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {

bool Mesh::reverse_face(std::uint32_t face) {
    if (face >= faces_.size() || !faces_[face].alive) return false;
    const std::uint64_t hc = half_edges_.size();
    const std::uint32_t first = faces_[face].first_half_edge;
    if (first == kNoId || first >= hc) return false;
    std::vector<std::uint32_t> ring;
    std::uint32_t h = first;
    for (;;) {
        ring.push_back(h);
        if (ring.size() > hc + 1) return false;
        const std::uint32_t next = half_edges_[h].next;
        if (next == kNoId || next >= hc) return false;
        if (next == first) break;
        h = next;
    }
    const std::size_t n = ring.size();

    // Read everything first: origins, links and UVs, then write.
    std::vector<std::uint32_t> origin(n), next(n), prev(n);
    for (std::size_t i = 0; i < n; ++i) {
        const HalfEdge& he = half_edges_[ring[i]];
        origin[i] = he.vertex;
        next[i] = he.next;
        prev[i] = he.prev;
    }
    const bool has_uvs = corner_uvs_.size() > 0;
    std::vector<CornerUv> uv(n);
    if (has_uvs) {
        for (std::size_t i = 0; i < n; ++i) {
            if (ring[i] < corner_uvs_.size()) uv[i] = corner_uvs_[ring[i]];
        }
    }

    // Twins without a live face belong to no ring: they turn too, so that each still runs
    // against its partner and its edge keeps both end vertices. Their next and prev links
    // turn only where they form the island's own twin loop.
    std::vector<std::uint32_t> twins;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t t = half_edges_[ring[i]].twin;
        if (t < hc && !half_edge_has_face(t)) twins.push_back(t);
    }
    std::sort(twins.begin(), twins.end());
    auto in_twins = [&](std::uint32_t x) {
        return std::binary_search(twins.begin(), twins.end(), x);
    };

    touch(kDirtyHalfEdges | kDirtyFaces);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        HalfEdge& he = half_edges_.write(ring[i]);
        he.vertex = origin[j];
        he.next = prev[i];
        he.prev = next[i];
        const std::uint32_t twin = he.twin;
        if (twin < hc && in_twins(twin)) {
            HalfEdge& te = half_edges_.write(twin);
            te.vertex = origin[i];
            if (in_twins(te.next) && in_twins(te.prev)) std::swap(te.next, te.prev);
        }
    }
    if (has_uvs) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            if (ring[i] >= corner_uvs_.size()) continue;
            const CornerUv& old = corner_uvs_[ring[i]];
            const CornerUv& moved = uv[j];
            if (old.u != moved.u || old.v != moved.v || old.valid != moved.valid) {
                corner_uvs_.write(ring[i]) = moved;
            }
        }
    }
    // The old prev of the first half-edge now leaves the first vertex, so the ring still
    // reads from the same corner.
    faces_.write(face).first_half_edge = prev[0];
    update_face_normal(face);
    return true;
}

std::uint32_t Mesh::reverse_faces(const std::vector<std::uint32_t>& ids) {
    std::uint32_t count = 0;
    for (std::uint32_t id : ids) {
        if (reverse_face(id)) ++count;
    }
    return count;
}

std::uint32_t Mesh::reverse_all_faces() {
    std::uint32_t count = 0;
    const std::uint64_t n = faces_.size();
    for (std::uint64_t f = 0; f < n; ++f) {
        if (reverse_face(static_cast<std::uint32_t>(f))) ++count;
    }
    return count;
}

}  // namespace zelkor
