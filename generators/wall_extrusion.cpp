// Wall outline extrusion: outers and their courts, the prism's vertices (bottom then top per
// point), polygon or triangulated caps with the skipped boundary points put back and the
// interior diagonals marked as seams, and one side quad per outline edge.
#include "generators/wall_extrusion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Stamps a created face with the run's material and layer and lists it in the result.
struct WallFaceStyler {
    // Held by reference, like result, so a styler must not outlive the extrusion call that makes
    // it.
    Mesh& mesh;
    std::uint32_t material;
    std::uint32_t layer;
    WallRunResult& result;

    void apply(std::uint32_t face) {
        mesh.set_face_material(face, static_cast<std::int32_t>(material));
        mesh.set_face_layer(face, static_cast<std::int32_t>(layer));
        result.faces.push_back(face);
    }
};

// Direction matters: 1 to 2 gives 0x100000002 and 2 to 1 gives 0x200000001. The widening cast has
// to come before the shift, since shifting a 32-bit value by 32 is undefined.
std::uint64_t directed_key(std::uint32_t a, std::uint32_t b) {
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

// The fan pieces of triangle t across its first chained edge, or false when none is chained.
bool split_at_chain(const TriangleIndices& t,
                    const std::unordered_map<std::uint64_t, std::size_t>& by_edge,
                    const std::vector<RingChain>& chains, std::vector<TriangleIndices>& fan) {
    const std::uint32_t corner[3] = {t.a, t.b, t.c};
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t d = corner[k];
        const std::uint32_t e = corner[(k + 1) % 3];
        // The corner opposite the tested edge, shared by all fan pieces. For triangle (0, 2, 5)
        // and a chain from 0 to 2 that skipped 1, the pieces are (0, 1, 5) and (1, 2, 5), with the
        // winding unchanged.
        const std::uint32_t f = corner[(k + 2) % 3];
        const auto found = by_edge.find(directed_key(d, e));
        if (found == by_edge.end()) continue;
        const std::vector<std::uint32_t>& g = chains[found->second].skipped;
        fan.clear();
        std::uint32_t from = d;
        for (std::uint32_t point : g) {
            fan.push_back({from, point, f});
            from = point;
        }
        fan.push_back({from, e, f});
        return true;
    }
    return false;
}

}  // namespace

// Checks the turn at every corner. Straight corners pass, so collinear points do not force
// triangulation, while a clockwise ring fails at its first real corner.
bool ring_is_convex_ccw(const std::vector<Vec2>& ring) {
    const std::size_t n = ring.size();
    if (n < 3) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 p = ring[(i + n - 1) % n];
        const Vec2 q = ring[i];
        const Vec2 r = ring[(i + 1) % n];
        const Vec2 a{q.x - p.x, q.y - p.y};
        const Vec2 b{r.x - q.x, r.y - q.y};
        // Scaling by both lengths makes the tolerance a bound on the sine of the turn, independent
        // of the ring's size. Corners beside an edge of almost no length are skipped because their
        // direction means nothing.
        const float lengths = std::sqrt(a.x * a.x + a.y * a.y) * std::sqrt(b.x * b.x + b.y * b.y);
        if (lengths >= 1e-12f && a.x * b.y - a.y * b.x < -1e-6f * lengths) return false;
    }
    return true;
}

// Triangles without a chained edge go straight to the output. A split one puts its pieces back on
// the stack, because a piece may still carry another chained edge of the original triangle.
std::vector<TriangleIndices> insert_ring_points_into_triangles(
    const std::vector<TriangleIndices>& triangles, const std::vector<RingChain>& chains) {
    if (chains.empty()) return triangles;
    std::unordered_map<std::uint64_t, std::size_t> by_edge;
    by_edge.reserve(chains.size());
    std::uint64_t chain_length = 0;
    for (std::size_t i = 0; i < chains.size(); ++i) {
        // emplace keeps the first chain if two share a directed edge.
        by_edge.emplace(directed_key(chains[i].a, chains[i].b), i);
        chain_length += chains[i].skipped.size();
    }
    // The first triangle on top, so the input order is kept where nothing splits.
    std::vector<TriangleIndices> stack(triangles.rbegin(), triangles.rend());
    std::vector<TriangleIndices> out;
    out.reserve(triangles.size() + chain_length);
    // Bounds the loop even if chains keep producing edges that are chained themselves. Two
    // triangles and two skipped points in total allow 80 rounds.
    std::uint64_t budget = 4 * triangles.size() + 64 + 4 * chain_length;
    std::vector<TriangleIndices> fan;
    while (!stack.empty() && budget > 0) {
        --budget;
        const TriangleIndices t = stack.back();
        stack.pop_back();
        if (split_at_chain(t, by_edge, chains, fan)) {
            stack.insert(stack.end(), fan.begin(), fan.end());
        } else {
            out.push_back(t);
        }
    }
    // Whatever is left when the budget runs out is kept unsplit, top of the stack first, so no
    // area of the cap is lost.
    out.insert(out.end(), stack.rbegin(), stack.rend());
    return out;
}

// rings[0] is the outer boundary and the others are its holes. A false return can come after
// vertices and faces have been added; nothing is taken back here, so that is left to the caller.
bool extrude_wall_prism(Mesh& mesh, const std::vector<std::vector<Vec2>>& rings, float base,
                        float height, std::uint32_t material, std::uint32_t layer,
                        WallRunResult& result) {
    if (rings.empty() || rings[0].size() < 3) return false;
    WallFaceStyler styler{mesh, material, layer, result};
    const float top_z = base + height;
    // Has to be read before the first add_vertex, as all later index arithmetic starts from it.
    const std::uint32_t first = static_cast<std::uint32_t>(mesh.vertices().size());
    std::vector<std::uint32_t> ring_start;
    std::uint32_t point_count = 0;
    for (const std::vector<Vec2>& ring : rings) {
        ring_start.push_back(point_count);
        for (const Vec2& p : ring) {
            mesh.add_vertex({p.x, p.y, base});
            mesh.add_vertex({p.x, p.y, top_z});
        }
        point_count += static_cast<std::uint32_t>(ring.size());
    }
    // The closing entry lets ring r span ring_start[r] up to ring_start[r + 1]; two rings of four
    // points give 0, 4, 8.
    ring_start.push_back(point_count);
    // Points are numbered through all rings. With first at 100, point 3 has its bottom at 106 and
    // its top at 107.
    const auto bottom = [&](std::uint32_t k) { return first + 2 * k; };
    const auto top = [&](std::uint32_t k) { return first + 2 * k + 1; };

    if (rings.size() == 1 && ring_is_convex_ccw(rings[0])) {
        std::vector<std::uint32_t> top_ring;
        std::vector<std::uint32_t> bottom_ring;
        for (std::uint32_t k = 0; k < point_count; ++k) top_ring.push_back(top(k));
        // Reversed order turns the bottom cap to face down. Testing before the decrement lets the
        // unsigned counter reach 0 without wrapping inside the loop.
        for (std::uint32_t k = point_count; k-- > 0;) bottom_ring.push_back(bottom(k));
        for (const std::vector<std::uint32_t>* cap : {&top_ring, &bottom_ring}) {
            const std::optional<std::uint32_t> face = mesh.add_ngon(*cap);
            if (!face) return false;
            styler.apply(*face);
            ++result.cap_faces;
            ++result.ngon_caps;
        }
    } else {
        const std::vector<std::vector<Vec2>> holes(rings.begin() + 1, rings.end());
        const std::vector<TriangleIndices> triangles = triangulate_with_holes(rings[0], holes);
        if (triangles.empty()) return false;
        std::vector<std::uint8_t> used(point_count, 0);
        for (const TriangleIndices& t : triangles) {
            // Triangle indices are read as counting through the outer ring and then the holes, as
            // ring_start does. The range test must come before they index used.
            if (t.a >= point_count || t.b >= point_count || t.c >= point_count) return false;
            used[t.a] = used[t.b] = used[t.c] = 1;
        }
        // The triangulation may pass over boundary points, but the side quads use every one, so
        // cap edges must be broken at the same points to share edges with the sides.
        std::vector<RingChain> chains;
        for (std::size_t r = 0; r + 1 < ring_start.size(); ++r) {
            const std::uint32_t start = ring_start[r];
            const std::uint32_t n = ring_start[r + 1] - start;
            std::vector<std::uint32_t> kept;
            for (std::uint32_t k = 0; k < n; ++k) {
                if (used[start + k]) kept.push_back(k);
            }
            if (kept.size() < 3) return false;
            for (std::size_t i = 0; i < kept.size(); ++i) {
                const std::uint32_t a = kept[i];
                const std::uint32_t b = kept[(i + 1) % kept.size()];
                RingChain forward{start + a, start + b, {}};
                // In a ring of five where point 2 is unused, a = 1 and b = 3 collect 2. The last
                // pair, a = 4 and b = 0, wraps round and collects nothing.
                for (std::uint32_t k = (a + 1) % n; k != b; k = (k + 1) % n) {
                    forward.skipped.push_back(start + k);
                    if (forward.skipped.size() > n) return false;
                }
                if (forward.skipped.empty()) continue;
                // A triangle may run along the edge either way, so the chain is stored in both
                // directions, each with its points in its own order.
                RingChain backward{start + b, start + a, forward.skipped};
                std::reverse(backward.skipped.begin(), backward.skipped.end());
                chains.push_back(std::move(forward));
                chains.push_back(std::move(backward));
            }
        }
        const std::vector<TriangleIndices> caps =
            insert_ring_points_into_triangles(triangles, chains);
        std::vector<std::uint32_t> cap_faces;
        for (const TriangleIndices& t : caps) {
            const std::optional<std::uint32_t> up = mesh.add_triangle(top(t.a), top(t.b), top(t.c));
            if (up) cap_faces.push_back(*up);
            const std::optional<std::uint32_t> down =
                mesh.add_triangle(bottom(t.a), bottom(t.c), bottom(t.b));
            if (down) cap_faces.push_back(*down);
        }
        // Ring neighbours are outline edges; every other cap edge is an inner diagonal.
        const auto ring_of = [&](std::uint32_t p) {
            // The last ring start not above p. With starts 0, 4, 8, point 5 finds the entry 8 at
            // index 2, which gives ring 1.
            return std::upper_bound(ring_start.begin(), ring_start.end(), p) - ring_start.begin() -
                   1;
        };
        const auto neighbours = [&](std::uint32_t p, std::uint32_t q) {
            const auto r = ring_of(p);
            if (r != ring_of(q)) return false;
            const std::uint32_t start = ring_start[r];
            const std::uint32_t n = ring_start[r + 1] - start;
            // Either point may follow the other, and the modulo joins the last point to the first:
            // in the ring from 4 to 7, point 7 is next to 4.
            return (p - start + 1) % n == q - start || (q - start + 1) % n == p - start;
        };
        const StampedArray<HalfEdge>& he = mesh.half_edges();
        for (std::uint32_t face : cap_faces) {
            styler.apply(face);
            ++result.cap_faces;
            for (std::uint32_t h : mesh.face_half_edges(face)) {
                // Halving drops the bottom or top distinction: vertices 106 and 107 with first at
                // 100 are both point 3.
                const std::uint32_t p = (he[h].vertex - first) / 2;
                const std::uint32_t q = (he[he[h].next].vertex - first) / 2;
                if (!neighbours(p, q)) mesh.set_edge_seam(he[h].edge, 1);
            }
        }
    }

    for (std::size_t r = 0; r + 1 < ring_start.size(); ++r) {
        const std::uint32_t start = ring_start[r];
        const std::uint32_t n = ring_start[r + 1] - start;
        for (std::uint32_t j = 0; j < n; ++j) {
            const std::uint32_t a = start + j;
            const std::uint32_t b = start + (j + 1) % n;
            const std::optional<std::uint32_t> face =
                mesh.add_quad(bottom(a), bottom(b), top(b), top(a));
            if (!face) continue;
            styler.apply(*face);
            ++result.side_faces;
        }
    }
    return true;
}

// The sign of the area sorts the outlines: positive ones are outers, negative ones courts, and
// zero ones are left out. Each court is given to one outer before any geometry is added, then each
// outer becomes a prism with its courts.
bool extrude_wall_outlines(Mesh& mesh, const WallBandsResult& bands, float base, float height,
                           std::uint32_t material, std::uint32_t layer, WallRunResult& result) {
    const std::vector<std::vector<Vec2>>& outlines = bands.outlines;
    std::vector<float> area(outlines.size());
    std::vector<std::size_t> outers;
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        area[i] = signed_area_2d(outlines[i]);
        if (area[i] > 0.0f) outers.push_back(i);
    }
    if (outers.empty()) return false;
    // Boxes of the outers: a point outside an outer's box is outside its ring, so many
    // separate buildings do not cost a ring test per hole and outer.
    std::vector<std::array<float, 4>> box(outlines.size());
    for (std::size_t o : outers) {
        box[o] = {outlines[o][0].x, outlines[o][0].y, outlines[o][0].x, outlines[o][0].y};
        for (const Vec2& p : outlines[o]) {
            box[o] = {std::min(box[o][0], p.x), std::min(box[o][1], p.y), std::max(box[o][2], p.x),
                      std::max(box[o][3], p.y)};
        }
    }
    std::vector<std::vector<std::size_t>> holes_of(outlines.size());
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        if (!(area[i] < 0.0f)) continue;
        const Vec2 probe = outlines[i].front();
        std::size_t best = outlines.size();
        for (std::size_t o : outers) {
            // The smallest containing outer wins. For a building of area 25 standing in the court
            // of one of area 400, a court inside the small one lies within both outers and goes to
            // the 25. Testing area first also spares the ring test for outers that cannot win.
            if (best < outlines.size() && !(area[o] < area[best])) continue;
            if (probe.x < box[o][0] || probe.y < box[o][1] || probe.x > box[o][2] ||
                probe.y > box[o][3]) {
                continue;
            }
            if (ring_contains_point(probe, outlines[o])) best = o;
        }
        // A court that no outer contains fails the whole call, while the mesh is still untouched.
        if (best == outlines.size()) return false;
        holes_of[best].push_back(i);
    }
    for (std::size_t o : outers) {
        // The outer goes in first, as extrude_wall_prism takes rings[0] for the boundary.
        std::vector<std::vector<Vec2>> rings{outlines[o]};
        for (std::size_t h : holes_of[o]) rings.push_back(outlines[h]);
        if (!extrude_wall_prism(mesh, rings, base, height, material, layer, result)) return false;
    }
    return true;
}

}  // namespace zelkor
