// The corefinement's result: the kept pieces turned where they must be, seam points a hair
// from their neighbours joined, the rings checked to close, and the faces built with the
// operands' attributes, edge flags and the texture coordinates of the faces that stay whole.
// Cost: linear in the kept rings, with a sort of their sides.
#include <algorithm>
#include <numeric>

#include "core/solid/corefiner.h"

namespace zelkor::corefine_detail {

// The kept rings close up: every directed side once, its reverse once.
bool closed_rings(const FlatRings& rings, std::uint32_t point_count) {
    std::vector<std::uint64_t> sides;
    sides.reserve(rings.points.size());
    for (std::size_t f = 0; f < rings.size(); ++f) {
        const std::span<const std::uint32_t> r = rings[f];
        add_sides(r.data(), r.size(), sides);
    }
    return sides_pair_up(sides, 0, point_count);
}

bool Corefiner::fold_seam_points(FlatRings& rings, std::vector<std::uint32_t>& kept,
                                 std::vector<std::uint8_t>& reversed, bool small_rings) const {
    constexpr double kSeamSnap = 2e-5;
    // Twice the area below which a face counts as degenerate, with room for the rounding of
    // the corners to floats.
    constexpr double kSliverArea2 = 4e-9;
    const std::uint32_t first_seam = operand_points_[2];
    // Operand corners, and the copies of corners the two solids touch at.
    auto corner = [&](std::uint32_t p) { return p < first_seam || p >= split_first_; };
    std::vector<std::uint32_t> same(points_.size());
    std::iota(same.begin(), same.end(), 0u);
    auto root = [&](std::uint32_t x) {
        while (same[x] != x) x = same[x] = same[same[x]];
        return x;
    };
    bool merged = false;
    auto join = [&](std::uint32_t p, std::uint32_t q) {
        std::uint32_t a = root(p), b = root(q);
        if (a == b || (corner(a) && corner(b))) return;
        if (b < a) std::swap(a, b);
        same[b] = a;  // the smaller id survives: an operand corner when there is one
        merged = true;
    };
    for (std::size_t f = 0; f < rings.size(); ++f) {
        const std::span<const std::uint32_t> r = rings[f];
        double shortest = 0.0;
        std::size_t at = r.size();
        Vec3d n{0, 0, 0};
        for (std::size_t k = 0; k < r.size(); ++k) {
            const std::uint32_t p = r[k], q = r[(k + 1) % r.size()];
            const Vec3d c = cross3(points_[p], points_[q]);
            n = {n.x + c.x, n.y + c.y, n.z + c.z};
            if (corner(p) && corner(q)) continue;
            const Vec3d d = sub(points_[p], points_[q]);
            const double len2 = dot3(d, d);
            if (len2 <= kSeamSnap * kSeamSnap) join(p, q);
            if (at == r.size() || len2 < shortest) {
                shortest = len2;
                at = k;
            }
        }
        if (small_rings && at < r.size() && norm3(n) <= kSliverArea2) {
            join(r[at], r[(at + 1) % r.size()]);
        }
    }
    if (!merged) return false;
    for (std::uint32_t& x : same) x = root(x);
    FlatRings folded;
    folded.points.reserve(rings.points.size());
    folded.offsets.reserve(rings.offsets.size());
    std::vector<std::uint32_t> folded_kept;
    std::vector<std::uint8_t> folded_reversed;
    folded_kept.reserve(kept.size());
    folded_reversed.reserve(reversed.size());
    std::vector<std::uint32_t> sorted;
    for (std::size_t f = 0; f < rings.size(); ++f) {
        const std::size_t begin = folded.points.size();
        for (std::uint32_t p : rings[f]) {
            if (folded.points.size() == begin || folded.points.back() != same[p]) {
                folded.points.push_back(same[p]);
            }
        }
        while (folded.points.size() > begin + 1 && folded.points.back() == folded.points[begin]) {
            folded.points.pop_back();
        }
        if (folded.points.size() - begin < 3) {
            folded.points.resize(begin);
            continue;
        }
        sorted.assign(folded.points.begin() + std::ptrdiff_t(begin), folded.points.end());
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return false;
        folded.close_ring();
        folded_kept.push_back(kept[f]);
        folded_reversed.push_back(reversed[f]);
    }
    if (folded.size() == 0 || !closed_rings(folded, std::uint32_t(points_.size()))) return false;
    rings = std::move(folded);
    kept = std::move(folded_kept);
    reversed = std::move(folded_reversed);
    return true;
}

bool Corefiner::assemble(CsgOp op, const std::vector<std::uint8_t>& inside, Mesh& out) {
    std::vector<std::uint32_t> kept;  // piece per output face
    std::vector<std::uint8_t> reversed;
    FlatRings rings;
    rings.points.reserve(piece_points_.size());
    rings.offsets.reserve(pieces_.size() + 1);
    for (std::uint32_t i = 0; i < pieces_.size(); ++i) {
        const FaceSource& src = faces_[pieces_[i].face];
        const bool in = inside[i] != 0;
        bool keep = false, flip = false;
        if (src.operand == 0) {
            keep = op == CsgOp::intersect ? in : !in;
        } else {
            keep = op == CsgOp::unite ? !in : in;
            flip = op == CsgOp::subtract;
        }
        if (!keep) continue;
        const std::span<const std::uint32_t> r = ring_of(i);
        if (flip) {
            rings.points.insert(rings.points.end(), r.rbegin(), r.rend());
        } else {
            rings.points.insert(rings.points.end(), r.begin(), r.end());
        }
        rings.close_ring();
        kept.push_back(i);
        reversed.push_back(flip ? 1 : 0);
    }
    if (kept.empty()) return true;

    // A seam point closer than kSeamSnap to its neighbour along a ring (a seam passing next to
    // a corner, or two seam points a hair apart) joins that neighbour: the sliver between them
    // goes. A ring of almost no area (seams crossing within a few hundred-thousandths) has its
    // shortest side that ends at a seam point joined the same way. A corner of an operand never
    // moves, and two of them never join. The joined rings are taken only when none of them
    // pinches and they still close; when joining the small rings spoils that, the near points
    // alone are tried.
    split_touching_corners(rings);
    bool closed = fold_seam_points(rings, kept, reversed, true) ||
                  fold_seam_points(rings, kept, reversed, false);
    // Every directed side once and its reverse once, or the pieces do not make a solid.
    if (!closed && !closed_rings(rings, std::uint32_t(points_.size()))) {
        return fail("the kept regions do not close");
    }

    std::vector<std::uint32_t> ids;
    const std::vector<std::uint32_t>& offsets = rings.offsets;
    ids.reserve(rings.points.size());
    std::vector<FaceAttributes> attributes;
    attributes.reserve(rings.size());
    std::vector<std::uint32_t> vertex_of(points_.size(), kNoId);
    for (std::size_t f = 0; f < rings.size(); ++f) {
        for (std::uint32_t p : rings[f]) {
            if (vertex_of[p] == kNoId) {
                vertex_of[p] = out.add_vertex(
                    Vec3{float(points_[p].x), float(points_[p].y), float(points_[p].z)});
            }
            ids.push_back(vertex_of[p]);
        }
        const FaceSource& src = faces_[pieces_[kept[f]].face];
        const Face& face = meshes_[src.operand]->faces()[src.face];
        FaceAttributes attr;
        attr.material = face.material;
        attr.layer = face.layer;
        attr.visible = face.visible;
        attr.extras = face.extras;
        attributes.push_back(attr);
    }

    // Edge flags of the operands' own edges carry over to the sides between their own corners.
    std::vector<EdgeFlagTriple> flags(ids.size());
    std::unordered_map<std::uint64_t, EdgeFlagTriple> edge_flags[2];
    for (std::uint32_t operand = 0; operand < 2; ++operand) {
        const Mesh& mesh = *meshes_[operand];
        const std::uint32_t base = operand_points_[operand];
        const std::uint32_t end = operand_points_[operand + 1];
        std::unordered_map<std::uint32_t, std::uint32_t> point_of_vertex;
        for (const Edge& edge : mesh.edges()) {
            if (edge.alive && (edge.soft || !edge.visible || edge.seam)) {
                for (std::uint32_t p = base; p < end; ++p) point_of_vertex.emplace(point_vertex_[p], p);
                break;
            }
        }
        if (point_of_vertex.empty()) continue;
        for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
            const Edge& edge = mesh.edges()[e];
            if (!edge.alive || (!edge.soft && edge.visible && !edge.seam)) continue;
            std::uint32_t a = 0, b = 0;
            if (!mesh.edge_endpoints(e, a, b)) continue;
            const auto ia = point_of_vertex.find(a), ib = point_of_vertex.find(b);
            if (ia == point_of_vertex.end() || ib == point_of_vertex.end()) continue;
            // A tool corner that a target corner shares is named by the target's point.
            std::uint32_t pa = ia->second, pb = ib->second;
            if (operand == 1 && !canon_.empty()) {
                pa = canon_[pa];
                pb = canon_[pb];
            }
            edge_flags[operand][corefine_pair_key(pa, pb)] = {edge.soft, edge.visible, edge.seam};
        }
    }
    for (std::size_t f = 0; f < rings.size(); ++f) {
        const std::uint32_t operand = faces_[pieces_[kept[f]].face].operand;
        if (edge_flags[operand].empty()) continue;
        const std::span<const std::uint32_t> r = rings[f];
        for (std::size_t k = 0; k < r.size(); ++k) {
            const auto it = edge_flags[operand].find(
                corefine_pair_key(origin(r[k]), origin(r[(k + 1) % r.size()])));
            if (it != edge_flags[operand].end()) flags[offsets[f] + k] = it->second;
        }
    }
    std::vector<std::uint32_t> made;
    if (!out.add_faces_from_rings(ids, offsets, made, &attributes, &flags)) {
        return fail("the result's faces could not be built");
    }
    // Texture coordinates of the faces that stay whole, turned with their ring.
    const bool any_uvs = meshes_[0]->valid_uv_count() > 0 || meshes_[1]->valid_uv_count() > 0 ||
                         !meshes_[0]->corner_uvs().empty() || !meshes_[1]->corner_uvs().empty();
    std::vector<Uv> uvs;
    for (std::size_t f = 0; any_uvs && f < made.size(); ++f) {
        const Piece& piece = pieces_[kept[f]];
        if (piece.cut) continue;
        const FaceSource& src = faces_[piece.face];
        if (!meshes_[src.operand]->face_corner_uvs(src.face, uvs)) continue;
        if (uvs.size() != rings[f].size()) continue;
        if (reversed[f]) std::reverse(uvs.begin(), uvs.end());
        out.set_face_uvs(made[f], uvs);
    }
    out.link_shared_edges();
    return true;
}

}  // namespace zelkor::corefine_detail
