// Where the edges of the triangulator's rings cross each other: a sort and sweep along one axis.
// Cost: a sort of the edges, then for each edge the edges whose extents along the sweep axis
// overlap its own (a few for the outlines of real faces).
#include <algorithm>
#include <cmath>

#include "core/geometry/triangulate_ring.h"

namespace zelkor::triangulation {

void crossing_pairs(const std::vector<TriEdge>& edges,
                    std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
    pairs.clear();
    double sum_x = 0.0, sum_y = 0.0;
    for (const auto& [a, b] : edges) {
        const double dx = std::fabs(b.x - a.x), dy = std::fabs(b.y - a.y);
        if (std::isfinite(dx) && std::isfinite(dy)) {
            sum_x += dx;
            sum_y += dy;
        }
    }
    const bool along_x = sum_x <= sum_y;
    struct Span {
        double lo, hi;    // along the sweep axis
        double olo, ohi;  // across it
        uint32_t id;
    };
    ScratchVector<Span> spans;
    spans.reserve(edges.size());
    for (size_t e = 0; e < edges.size(); ++e) {
        const TriPoint& a = edges[e].first;
        const TriPoint& b = edges[e].second;
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) ||
            !std::isfinite(b.y)) {
            continue;
        }
        const double ax = along_x ? a.x : a.y, bx = along_x ? b.x : b.y;
        const double ay = along_x ? a.y : a.x, by = along_x ? b.y : b.x;
        spans.push_back(Span{std::min(ax, bx), std::max(ax, bx), std::min(ay, by),
                             std::max(ay, by), static_cast<uint32_t>(e)});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& p, const Span& q) {
        return p.lo != q.lo ? p.lo < q.lo : p.id < q.id;
    });
    const size_t n = spans.size();
    for (size_t i = 0; i < n; ++i) {
        const Span& s = spans[i];
        for (size_t j = i + 1; j < n && spans[j].lo <= s.hi; ++j) {
            const Span& t = spans[j];
            // Boxes apart on either axis cannot give opposite orientations on both sides.
            if (t.ohi < s.olo || t.olo > s.ohi) continue;
            if (segments_cross_strictly(edges[s.id].first, edges[s.id].second,
                                        edges[t.id].first, edges[t.id].second)) {
                pairs.emplace_back(std::min(s.id, t.id), std::max(s.id, t.id));
            }
        }
    }
}

}  // namespace zelkor::triangulation
