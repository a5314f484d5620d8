// Corner splits: a face divided along a new edge between two of its corners by relinking the
// existing half-edges in place, so every side keeps its twin and the neighbours stay linked.
// Two half-edges, one edge and one face are appended; the cost is the face's ring.
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// The ring's half-edges from the first one, or empty when the walk leaves the array, meets a
// dead half-edge or runs longer than the half-edge count without closing.
std::vector<std::uint32_t> closed_ring(const Mesh& m, std::uint32_t face) {
    const auto& hes = m.half_edges();
    const std::uint64_t hc = hes.size();
    std::vector<std::uint32_t> ring;
    const std::uint32_t first = m.faces()[face].first_half_edge;
    std::uint32_t h = first;
    while (true) {
        if (h >= hc || !hes[h].alive || ring.size() > hc) return {};
        ring.push_back(h);
        h = hes[h].next;
        if (h == first) return ring;
    }
}

}  // namespace

// The face keeps the loop from ring[ib] to ring[ic - 1] closed by a new half-edge from c to
// b; the loop from ring[ic] round to ring[ib - 1], closed by its twin, becomes the new face
// with the old one's material, layer, extras and visibility.
static Mesh::SplitResult split_ring_between(Mesh& m, std::uint32_t face,
                                            const std::vector<std::uint32_t>& ring,
                                            std::size_t ib, std::size_t ic) {
    const std::size_t n = ring.size();
    auto& hes = m.half_edges();
    const std::uint32_t before_c = ring[(ic + n - 1) % n];
    const std::uint32_t before_b = ring[(ib + n - 1) % n];
    const std::uint32_t at_b = ring[ib];
    const std::uint32_t at_c = ring[ic];
    const std::uint32_t b = hes[at_b].vertex;
    const std::uint32_t c = hes[at_c].vertex;
    const std::uint32_t x = m.append_half_edge();
    const std::uint32_t y = m.append_half_edge();
    hes.write(x).vertex = c;
    hes.write(y).vertex = b;
    m.make_edge(x, y);
    hes.write(before_c).next = x;
    hes.write(x).prev = before_c;
    hes.write(x).next = at_b;
    hes.write(at_b).prev = x;
    hes.write(before_b).next = y;
    hes.write(y).prev = before_b;
    hes.write(y).next = at_c;
    hes.write(at_c).prev = y;
    m.faces().write(face).first_half_edge = at_b;
    hes.write(x).face = face;
    const std::uint32_t made = m.make_face(at_c);

    const Face old = m.faces()[face];
    m.set_face_material(made, old.material);
    if (old.layer == kInvalidLayer) {
        // The layer setter refuses -1; a face on no layer must not land on layer 0.
        m.faces().write(made).layer = kInvalidLayer;
    } else {
        m.set_face_layer(made, old.layer);
    }
    m.copy_face_extras(face, made);
    if (!old.visible) m.set_face_visible(made, 0);
    m.update_face_normal(face);
    Mesh::SplitResult r;
    r.id = made;
    r.ok = 1;
    return r;
}

Mesh::SplitResult Mesh::split_face_at_corners(std::uint32_t face, std::uint32_t b,
                                              std::uint32_t c) {
    if (face >= faces_.size() || !faces_[face].alive || b == c) return {};
    const std::vector<std::uint32_t> ring = closed_ring(*this, face);
    const std::size_t n = ring.size();
    if (n < 4) return {};
    std::size_t ib = n;
    std::size_t ic = n;
    for (std::size_t i = 0; i < n; ++i) {  // a repeated corner counts at its last position
        if (half_edges_[ring[i]].vertex == b) ib = i;
        if (half_edges_[ring[i]].vertex == c) ic = i;
    }
    if (ib == n || ic == n) return {};
    const std::size_t k = (ic + n - ib) % n;
    if (k < 2 || k > n - 2) return {};
    return split_ring_between(*this, face, ring, ib, ic);
}

Mesh::SplitResult Mesh::split_quad_at_corner(std::uint32_t face, std::uint32_t v) {
    if (face >= faces_.size() || !faces_[face].alive) return {};
    const std::vector<std::uint32_t> ring = closed_ring(*this, face);
    if (ring.size() != 4) return {};
    for (std::size_t j = 0; j < 4; ++j) {  // the first position of v counts
        if (half_edges_[ring[j]].vertex == v) return split_ring_between(*this, face, ring, j, (j + 2) % 4);
    }
    return {};
}

}  // namespace zelkor
