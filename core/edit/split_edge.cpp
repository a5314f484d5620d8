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

// Edge flags saved per side of a face, under its unordered end pair.
using SavedFlags = std::map<std::pair<std::uint32_t, std::uint32_t>, EdgeFlagTriple>;

std::pair<std::uint32_t, std::uint32_t> unordered(std::uint32_t a, std::uint32_t b) {
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

// The face's ring from its first half-edge, bounded by the half-edge count; stops at a dead
// half-edge or one whose next lies beyond the array.
template <class Visit>
void walk_ring_sides(const Mesh& mesh, std::uint32_t face, Visit&& visit) {
    const auto& hes = mesh.half_edges();
    const std::uint64_t hc = hes.size();
    const std::uint32_t first = mesh.faces()[face].first_half_edge;
    std::uint32_t s = first;
    for (std::uint64_t steps = 0; s < hc && steps < hc; ++steps) {
        if (!hes[s].alive || hes[s].next >= hc) return;
        visit(s);
        s = hes[s].next;
        if (s == first) return;
    }
}

void save_ring_edge_flags(const Mesh& mesh, std::uint32_t face, SavedFlags& saved) {
    const auto& hes = mesh.half_edges();
    walk_ring_sides(mesh, face, [&](std::uint32_t s) {
        const std::uint32_t e = hes[s].edge;
        if (e >= mesh.edges().size()) return;
        const Edge& edge = mesh.edges()[e];
        // A later side on the same pair replaces an earlier one.
        saved[unordered(hes[s].vertex, hes[hes[s].next].vertex)] =
            EdgeFlagTriple{edge.soft, edge.visible, edge.seam};
    });
}

void restore_edge_flags_for_pair(Mesh& mesh, std::uint32_t from, std::uint32_t to,
                                 std::uint32_t e, std::uint32_t p0, std::uint32_t p1,
                                 std::uint32_t m, EdgeFlagTriple split_flags,
                                 const SavedFlags& saved) {
    if (e >= mesh.edges().size()) return;
    EdgeFlagTriple flags;
    const auto pair = unordered(from, to);
    if (pair == unordered(m, p0) || pair == unordered(m, p1)) {  // the two halves
        flags = split_flags;
    } else {
        const auto found = saved.find(pair);
        if (found == saved.end()) return;
        flags = found->second;
    }
    Edge& edge = mesh.edges().write(e);
    edge.soft = flags.soft;
    edge.visible = flags.visible;
    edge.seam = flags.seam;
}

void restore_ring_edge_flags(Mesh& mesh, std::uint32_t face, std::uint32_t p0, std::uint32_t p1,
                             std::uint32_t m, EdgeFlagTriple split_flags,
                             const SavedFlags& saved) {
    const auto& hes = mesh.half_edges();
    walk_ring_sides(mesh, face, [&](std::uint32_t s) {
        restore_edge_flags_for_pair(mesh, hes[s].vertex, hes[hes[s].next].vertex, hes[s].edge,
                                    p0, p1, m, split_flags, saved);
    });
}

// The first ring position i whose corner pair (ring[i], ring[i + 1], cyclic) is p0-p1 either
// way round, or the ring's size when the two are not neighbours.
std::size_t ring_side_of(const std::vector<std::uint32_t>& ring, std::uint32_t p0,
                         std::uint32_t p1) {
    const std::size_t n = ring.size();
    if (n < 2) return n;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t p = ring[i];
        const std::uint32_t q = ring[(i + 1) % n];
        if ((p == p0 && q == p1) || (p == p1 && q == p0)) return i;
    }
    return n;
}

bool face_has_side(const Mesh& mesh, std::uint32_t face, std::uint32_t p0, std::uint32_t p1) {
    const std::vector<std::uint32_t> ring = mesh.face_vertices(face);
    return ring_side_of(ring, p0, p1) != ring.size();
}

// Replaces the face by one whose ring passes through m between the neighbours p0 and p1,
// with the face's attributes; the two halves take the split edge's flags, every other side
// keeps its own. A face on which p0 and p1 are not neighbours is left alone.
void rewrite_face_with_split_vertex(Mesh& mesh, std::uint32_t face, std::uint32_t p0,
                                    std::uint32_t p1, std::uint32_t m,
                                    EdgeFlagTriple split_flags) {
    SavedFlags saved;
    save_ring_edge_flags(mesh, face, saved);
    std::vector<std::uint32_t> ring = mesh.face_vertices(face);
    const std::size_t n = ring.size();
    const std::size_t at = ring_side_of(ring, p0, p1);
    if (at == n) return;
    ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(at) + 1, m);
    const Face old = mesh.faces()[face];
    mesh.touch(kDirtyAll);
    mesh.erase_face(face);
    const std::optional<std::uint32_t> made = mesh.add_ngon(ring);
    if (!made) return;
    mesh.set_face_material(*made, old.material);
    if (old.layer != kInvalidLayer) {
        mesh.grow_layer_bits(old.layer);
        mesh.set_face_layer(*made, old.layer);
    } else {
        mesh.faces().write(*made).layer = kInvalidLayer;  // the setter refuses -1
    }
    mesh.set_face_extras(*made, old.extras);
    if (!old.visible) mesh.hide_face(*made);
    restore_ring_edge_flags(mesh, *made, p0, p1, m, split_flags, saved);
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
    // An edge whose ends are neighbours in neither face's ring (its records went stale, as
    // after a weld pulled one of its corners elsewhere) has nothing to split: the split would
    // only leave a vertex on no face. Refusing it keeps the T-junction scan from finding
    // the same edge again, beside every such vertex, until its budget ran out.
    if (!(f_live && face_has_side(*this, f, a, b)) && !(g_live && face_has_side(*this, g, a, b)))
        return {};

    touch(kDirtyAll);
    const Vec3 pa = vertices_[a].position();
    const Vec3 pb = vertices_[b].position();
    const std::uint32_t m = add_vertex(pa + t * (pb - pa));
    const EdgeFlagTriple split_flags{edges_[edge].soft, edges_[edge].visible, edges_[edge].seam};
    if (f_live) rewrite_face_with_split_vertex(*this, f, a, b, m, split_flags);
    if (g_live) rewrite_face_with_split_vertex(*this, g, a, b, m, split_flags);
    return {m, 1};
}

}  // namespace zelkor
