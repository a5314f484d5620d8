// Splitting one edge: a new vertex on the edge and the one or two faces on it rebuilt around
// it through the face builder, keeping their attributes and edge flags. Costs the two rings;
// the rebuilt faces come out unlinked (a stitch or relink joins them again).
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

struct EdgeFlags {
    std::uint8_t soft = 0;
    std::uint8_t visible = 1;
    std::uint8_t seam = 0;
};

std::pair<std::uint32_t, std::uint32_t> unordered(std::uint32_t a, std::uint32_t b) {
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

}  // namespace

Mesh::SplitResult Mesh::split_edge(std::uint32_t edge, float t) {
    const std::uint64_t hc = half_edges_.size();
    const std::uint64_t vc = vertices_.size();
    if (edge >= edges_.size() || !edges_[edge].alive || !(t > 0.0f && t < 1.0f)) return {};
    const std::uint32_t h = edges_[edge].half_edge;
    if (h >= hc || !half_edges_[h].alive) return {};
    const std::uint32_t h_twin = half_edges_[h].twin;
    if (h_twin >= hc || !half_edges_[h_twin].alive) return {};
    const std::uint32_t a = half_edges_[h].vertex;
    const std::uint32_t b = half_edges_[h_twin].vertex;
    if (a == b || a >= vc || b >= vc) return {};
    const std::uint32_t f = half_edges_[h].face;
    const std::uint32_t g = half_edges_[h_twin].face;
    const bool f_live = f < faces_.size() && faces_[f].alive;
    const bool g_live = g < faces_.size() && faces_[g].alive && g != f;
    if (!f_live && !g_live) return {};

    touch(kDirtyAll);
    const Vec3 pa = vertices_[a].position();
    const Vec3 pb = vertices_[b].position();
    const std::uint32_t m = add_vertex(pa + t * (pb - pa));
    const EdgeFlags split_flags{edges_[edge].soft, edges_[edge].visible, edges_[edge].seam};

    auto rebuild = [&](std::uint32_t face) {
        std::map<std::pair<std::uint32_t, std::uint32_t>, EdgeFlags> recorded;
        for (std::uint32_t r : face_half_edges(face)) {
            const HalfEdge& he = half_edges_[r];
            if (he.next >= hc || he.edge >= edges_.size()) continue;
            const Edge& e = edges_[he.edge];
            recorded.emplace(unordered(he.vertex, half_edges_[he.next].vertex),
                             EdgeFlags{e.soft, e.visible, e.seam});
        }
        std::vector<std::uint32_t> ring = face_vertices(face);
        const std::size_t n = ring.size();
        std::size_t at = n;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t p = ring[i];
            const std::uint32_t q = ring[(i + 1) % n];
            if ((p == a && q == b) || (p == b && q == a)) {
                at = i;
                break;
            }
        }
        if (at == n) return;
        ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(at) + 1, m);
        const Face old = faces_[face];
        touch(kDirtyAll);
        erase_face(face);
        const std::optional<std::uint32_t> made = add_ngon(ring);
        if (!made) return;
        set_face_material(*made, old.material);
        if (old.layer != kInvalidLayer) {
            grow_layer_bits(old.layer);
            set_face_layer(*made, old.layer);
        }
        copy_face_extras(face, *made);
        if (!old.visible) hide_face(*made);
        for (std::uint32_t r : face_half_edges(*made)) {
            const HalfEdge& he = half_edges_[r];
            const std::uint32_t from = he.vertex;
            const std::uint32_t to = half_edges_[he.next].vertex;
            EdgeFlags flags;
            if (from == m || to == m) {  // the two halves A-M and M-B
                flags = split_flags;
            } else {
                const auto found = recorded.find(unordered(from, to));
                if (found == recorded.end()) continue;
                flags = found->second;
            }
            Edge& e = edges_.write(he.edge);
            e.soft = flags.soft;
            e.visible = flags.visible;
            e.seam = flags.seam;
        }
    };
    if (f_live) rebuild(f);
    if (g_live) rebuild(g);
    return {m, 1};
}

}  // namespace zelkor
