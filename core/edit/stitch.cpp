// Stitching naked edges: pairs, greedily in naked-edge order, the sides of different faces
// that run the same segment in opposite directions (the first later partner wins, as in
// the pairwise scan), found through a hash grid on the sides' start points; O(N) for
// ordinary models. Only twin and edge links change, never vertex ids.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/edit/reach_grid.h"
#include "core/edit/stitch.h"
#include "core/math/finite.h"
#include "core/mesh/link_twins.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// One naked edge's side that has a face: the half-edge, its face and its two end points.
struct StitchCandidate {
    std::uint32_t half_edge;
    std::uint32_t face;
    Vec3 origin;
    Vec3 end;
};

// B runs A's segment the other way, within the reach, on another face.
bool stitch_partners(const StitchCandidate& a, const StitchCandidate& b, float reach) {
    return a.face != b.face && distance(a.origin, b.end) <= reach &&
           distance(a.end, b.origin) <= reach;
}

// partner[i] = the index of the candidate paired with candidate i (i < partner[i]) or kNoId,
// by the greedy pairwise scan: each unused candidate in order takes the first later unused
// partner.
std::vector<std::uint32_t> pair_by_scan(const std::vector<StitchCandidate>& list, float reach) {
    const std::uint64_t n = list.size();
    std::vector<std::uint32_t> partner(n, kNoId);
    std::vector<std::uint8_t> used(n, 0);
    for (std::uint64_t a = 0; a < n; ++a) {
        if (used[a]) continue;
        for (std::uint64_t b = a + 1; b < n; ++b) {
            if (used[b] || !stitch_partners(list[a], list[b], reach)) continue;
            used[a] = used[b] = 1;
            partner[a] = static_cast<std::uint32_t>(b);
            break;
        }
    }
    return partner;
}

// The same pairing through the grid: candidates are filed under their start points in
// ascending order, so the first acceptable entry of a cell is that cell's earliest partner.
// A point with a coordinate that is not finite is never within a finite reach.
std::vector<std::uint32_t> pair_by_grid(const std::vector<StitchCandidate>& list, float reach) {
    const std::uint64_t n = list.size();
    double extent = 0.0;
    for (const StitchCandidate& c : list)
        extent = finite_extent(finite_extent(extent, c.origin), c.end);
    ReachGrid grid(reach_for_squared_limit(double(reach) * double(reach)), extent, n);
    for (std::uint64_t i = 0; i < n; ++i) {
        if (is_finite(list[i].origin))
            grid.insert(list[i].origin, static_cast<std::uint32_t>(i));
    }
    std::vector<std::uint32_t> partner(n, kNoId);
    std::vector<std::uint8_t> used(n, 0);
    for (std::uint64_t a = 0; a < n; ++a) {
        if (used[a] || !is_finite(list[a].end)) continue;
        std::uint32_t best = kNoId;
        // Earlier and used candidates can never partner a later one.
        auto gone = [&](std::uint32_t b) { return b <= a || used[b]; };
        grid.for_each_near_dropping(list[a].end, gone, [&](std::uint32_t b) {
            if (b >= best) return true;
            if (gone(b) || !stitch_partners(list[a], list[b], reach)) return false;
            best = b;
            return true;
        });
        if (best == kNoId) continue;
        used[a] = used[best] = 1;
        partner[a] = best;
    }
    return partner;
}

}  // namespace

std::uint64_t Mesh::stitch_naked_edges(float tolerance) {
    return stitch_naked_edges_among(*this, naked_edges(), tolerance);
}

std::uint64_t stitch_naked_edges_among(Mesh& mesh, const std::vector<std::uint32_t>& edges,
                                       float tolerance) {
    const float reach = std::max(tolerance, 0.0f);
    if (std::isnan(reach)) return 0;
    const Mesh& m = mesh;
    const std::uint64_t hc = m.half_edges().size();
    const std::uint64_t vc = m.vertices().size();
    const std::uint64_t ec = m.edges().size();

    std::vector<StitchCandidate> list;
    for (std::uint32_t e : edges) {
        if (e >= ec || !m.edges()[e].alive) continue;
        const std::uint32_t d = m.edges()[e].half_edge;
        if (d >= hc || !m.half_edges()[d].alive) continue;
        const std::uint32_t t = m.half_edges()[d].twin;
        if (t >= hc || !m.half_edges()[t].alive) continue;
        const bool d_face = m.half_edge_has_face(d);
        if (d_face == m.half_edge_has_face(t)) continue;
        const std::uint32_t f = d_face ? d : t;
        const std::uint32_t nx = m.half_edges()[f].next;
        if (nx >= hc || !m.half_edges()[nx].alive) continue;
        const std::uint32_t o = m.half_edges()[f].vertex;
        const std::uint32_t to = m.half_edges()[nx].vertex;
        if (o >= vc || to >= vc) continue;
        list.push_back({f, m.half_edges()[f].face, m.vertices()[o].position(), m.vertices()[to].position()});
    }

    const std::vector<std::uint32_t> partner =
        std::isinf(reach) ? pair_by_scan(list, reach) : pair_by_grid(list, reach);

    std::uint64_t count = 0;
    for (std::uint64_t a = 0; a < list.size(); ++a) {
        if (partner[a] == kNoId) continue;
        link_twin_pair(mesh, list[a].half_edge, list[partner[a]].half_edge);
        ++count;
    }
    if (count > 0) mesh.touch(kDirtyAll);
    return count;
}

}  // namespace zelkor
