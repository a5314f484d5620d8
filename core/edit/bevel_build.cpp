// The chamfer and round engine's build step: cut rings, strips and corner caps, each checked
// in its face's plane before anything is written; and the 2-D ring checks it relies on.
#include <algorithm>
#include <cmath>

#include "core/edit/roundcorner.h"
#include "core/geometry/plan_predicates.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// Same layout as pair_key in bevel_engine.cpp: vertex in the high half, record in the low half.
// The two must stay alike, because corner_lists and interior_points are filled under that key and
// read under this one.
std::uint64_t corner_key(std::uint32_t v, std::uint32_t record) {
    return (std::uint64_t(v) << 32) | record;
}

// Ids that do not apply come in as -1. The radii are zeroed because build_round_arcs may already
// have stored them before a ring fails here.
BevelStatus refuse_ring(BevelContext& c, std::int32_t edge, std::int32_t vertex, std::int32_t face,
                        float measured, float limit) {
    BevelResult& r = c.result;
    r.status = BevelStatus::kRingCollapsed;
    r.edge = edge;
    r.vertex = vertex;
    r.face = face;
    r.measured = measured;
    r.limit = limit;
    r.radius_min = r.radius_max = 0.0f;
    return r.status;
}

BevelStatus refuse_edge(BevelContext& c, BevelStatus status, std::uint32_t edge) {
    BevelResult& r = c.result;
    r.status = status;
    r.edge = static_cast<std::int32_t>(edge);
    r.vertex = -1;
    r.measured = r.limit = 0.0f;
    r.radius_min = r.radius_max = 0.0f;
    return status;
}

// The ring has a immediately followed by b (cyclically).
bool ring_runs(const std::vector<std::uint32_t>& ring, std::uint32_t a, std::uint32_t b) {
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Direction counts: {4, 7, 9} runs 9 to 4 through the wrap, but not 4 to 9. That is how
        // bevel_edges tells an edge's two faces apart.
        if (ring[i] == a && ring[(i + 1) % n] == b) return true;
    }
    return false;
}

float box_diagonal(const std::vector<Vec2>& ring) {
    return ring_extent_2d(ring);
}

}  // namespace

// The distance is to the nearest side, whichever side of the outline the point is on; inside comes
// from counting crossings to the right. For the square (0,0) to (2,2) and point (1,1), only the
// side x = 2 is crossed, so inside is true and the distance is 1. An empty ring gives 0 and false.
float ring_distance_and_inside(const std::vector<Vec2>& ring, Vec2 point, bool& inside) {
    inside = false;
    const std::size_t n = ring.size();
    if (n == 0) return 0.0f;
    float best = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = ring[i];
        const Vec2 b = ring[(i + 1) % n];
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float len2 = dx * dx + dy * dy;
        float t = 0.0f;
        // A zero-length side keeps t at 0 and is measured as a point, which avoids dividing by
        // zero.
        if (len2 > 0.0f) {
            t = std::clamp(((point.x - a.x) * dx + (point.y - a.y) * dy) / len2, 0.0f, 1.0f);
        }
        const float d = std::hypot(point.x - (a.x + dx * t), point.y - (a.y + dy * t));
        if (i == 0 || d < best) best = d;
    }
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 pi = ring[i], pj = ring[j];
        // Using < on both ends counts a crossing through a shared vertex once, and a horizontal
        // side never gets as far as the division.
        if ((pi.y < point.y) != (pj.y < point.y) &&
            point.x < (point.y - pi.y) * (pj.x - pi.x) / (pj.y - pi.y) + pi.x) {
            inside = !inside;
        }
    }
    return best;
}

// Tests run from cheap to costly: side length, area, turning direction, flagged points against the
// reference, then self-crossing. An empty reference skips the containment test and orientation 0
// skips the direction test. On success measured and limit are both 0.
bool check_bevel_ring(const std::vector<Vec2>& ring, const std::vector<Vec2>& reference,
                      const std::vector<std::uint8_t>& flags, float orientation, float& measured,
                      float& limit) {
    measured = limit = 0.0f;
    const std::size_t n = ring.size();
    if (n < 3) return false;
    const float d = box_diagonal(reference.empty() ? ring : reference);
    if (!(d > 0.0f)) return false;
    // Tolerances scale with the outline: an extent of 5 gives a least side of 0.000005 and a least
    // area of 0.000025.
    const float least = d * 1e-6f;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = ring[i], b = ring[(i + 1) % n];
        const float side = std::hypot(b.x - a.x, b.y - a.y);
        // Written as a negated >= so that a NaN length is refused too.
        if (!(side >= least)) {
            measured = side;
            limit = least;
            return false;
        }
    }
    const float area = signed_area_2d(ring);
    const float reference_area = reference.empty() ? 0.0f : std::fabs(signed_area_2d(reference));
    // From here an area or direction refusal reports the new area beside the old one, not beside
    // the threshold that was tested.
    measured = std::fabs(area);
    limit = reference_area;
    if (std::fabs(area) < d * d * 1e-6f) return false;
    if (orientation != 0.0f && area * orientation < 0.0f) return false;
    if (!reference.empty() && flags.size() == n) {
        float worst = 0.0f;
        for (std::size_t i = 0; i < n; ++i) {
            if (!flags[i]) continue;
            bool inside = false;
            const float dist = ring_distance_and_inside(reference, ring[i], inside);
            if (!inside) worst = std::max(worst, dist);
        }
        if (worst > least) {
            measured = worst;
            limit = least;
            return false;
        }
    }
    if (!boundary_is_simple(ring, 1e-6f)) {
        measured = std::fabs(area);
        limit = reference_area;
        return false;
    }
    measured = limit = 0.0f;
    return true;
}

// Works only on the context; commit_bevel does the writing. Two numberings are in use: cut_rings
// mix old vertex ids with new points offset by base, while corner_lists, arcs and new_faces hold
// plain new_points indices. With 8 old vertices, ring entry 10 is new_points[2].
BevelStatus bevel_edges(BevelContext& c) {
    BevelResult& result = c.result;
    const auto base = static_cast<std::uint32_t>(c.points.size());
    auto position = [&](std::uint32_t entry) {
        return entry < base ? c.points[entry] : c.new_points[entry - base];
    };
    // 1. Cut rings.
    const std::size_t nr = c.records.size();
    c.cut_rings.assign(nr, {});
    c.cut_flags.assign(nr, {});
    std::vector<std::uint8_t> touched(nr, 0);
    for (std::size_t r = 0; r < nr; ++r) {
        for (const std::uint32_t v : c.records[r].ring) {
            const auto list = c.corner_lists.find(corner_key(v, static_cast<std::uint32_t>(r)));
            if (list == c.corner_lists.end()) {
                c.cut_rings[r].push_back(v);
                c.cut_flags[r].push_back(0);
                continue;
            }
            // Only points set in from two selected sides are flagged for the containment test. The
            // others were slid along an old side, or lie on an arc between two such points.
            const bool interior =
                c.interior_points.count(corner_key(v, static_cast<std::uint32_t>(r))) != 0;
            // The list is already in ring order, from the previous neighbour's side to the next
            // one's, so splicing it in keeps the face's direction.
            for (const std::uint32_t p : list->second) {
                c.cut_rings[r].push_back(base + p);
                c.cut_flags[r].push_back(interior ? 1 : 0);
            }
            touched[r] = 1;
        }
    }
    // 2. Each cut ring against its old ring, in the record's frame.
    std::vector<Vec2> cut, old;
    for (std::size_t r = 0; r < nr; ++r) {
        if (!touched[r]) continue;
        cut.clear();
        old.clear();
        for (const std::uint32_t entry : c.cut_rings[r])
            cut.push_back(c.frames[r].to_local(position(entry)));
        for (const std::uint32_t v : c.records[r].ring)
            old.push_back(c.frames[r].to_local(c.points[v]));
        float measured = 0.0f, limit = 0.0f;
        if (!check_bevel_ring(cut, old, c.cut_flags[r], c.orientation[r], measured, limit)) {
            return refuse_ring(c, -1, -1, static_cast<std::int32_t>(c.face_ids[r]), measured,
                               limit);
        }
    }
    // 3. One strip per selected edge, in input order.
    c.new_faces.clear();
    c.new_origins.clear();
    auto first_point = [&](std::uint32_t k, std::uint32_t record) {
        return c.corner_lists.at(corner_key(k, record)).front();
    };
    for (std::size_t i = 0; i < c.edges.size(); ++i) {
        const auto [f, g] = c.endpoints[i];
        const std::vector<std::uint32_t>& pair = c.edge_pair_records.at(edge_key(f, g));
        std::uint32_t a_rec = kNoId, b_rec = kNoId;
        // a_rec becomes the face that walks the edge from f to g. If both faces walk it from g to
        // f, no consistent strip exists and the edge is refused.
        if (ring_runs(c.records[pair[0]].ring, f, g)) {
            a_rec = pair[0];
            b_rec = pair[1];
        } else if (ring_runs(c.records[pair[1]].ring, f, g)) {
            a_rec = pair[1];
            b_rec = pair[0];
        } else {
            return refuse_edge(c, BevelStatus::kEdgeNotTwoFaces, c.edges[i]);
        }
        auto end_list = [&](std::uint32_t k) {
            if (!c.round)
                return std::vector<std::uint32_t>{first_point(k, a_rec), first_point(k, b_rec)};
            std::vector<std::uint32_t> arc = c.arcs.at(k);
            // An arc is stored in the third face's ring order, so it may start on either face of
            // the edge. Both ends must start on a_rec, or the strip would twist.
            if (arc.front() != first_point(k, a_rec)) std::reverse(arc.begin(), arc.end());
            return arc;
        };
        const std::vector<std::uint32_t> d = end_list(g);
        const std::vector<std::uint32_t> e = end_list(f);
        if (d.size() != e.size() || d.size() < 2) {
            return refuse_edge(c, BevelStatus::kParallelCornerEdges, c.edges[i]);
        }
        for (std::size_t l = 0; l + 1 < d.size(); ++l) {
            // The first side runs from the g end to the f end, against a_rec's own direction, so
            // neighbouring faces walk their shared side in opposite ways. An arc of 5 points gives
            // 4 quads; a chamfer's 2 points give 1.
            c.new_faces.push_back({d[l], e[l], e[l + 1], d[l + 1]});
            c.new_origins.emplace_back(static_cast<std::int32_t>(c.edges[i]), -1);
        }
        ++result.edges_beveled;
    }
    // 4. A triangular cap where three selected edges meet.
    for (const std::uint32_t k :
         c.edges.empty() ? std::vector<std::uint32_t>{} : c.corner_vertices) {
        const auto& corners = c.corners.at(k);
        std::size_t interior = 0;
        for (const auto& [record, pos] : corners) {
            interior += c.interior_points.count(corner_key(k, record));
        }
        // With three selected edges each face has its own inset point, which leaves a triangle
        // open. With two, the strips already share a side from the inset point to the slid point;
        // with one, the third face closes the end.
        if (interior != 3) continue;
        std::size_t chosen = c.edges.size();
        for (std::size_t i = 0; i < c.edges.size() && chosen == c.edges.size(); ++i) {
            if (c.endpoints[i].first == k || c.endpoints[i].second == k) chosen = i;
        }
        if (chosen == c.edges.size()) continue;
        const auto [t, u] = c.endpoints[chosen];
        std::vector<std::uint32_t> pair = c.edge_pair_records.at(edge_key(t, u));
        // After the swap pair[1] is the face that walks t to u, matching a_rec in the strip step.
        if (ring_runs(c.records[pair[0]].ring, t, u)) std::swap(pair[0], pair[1]);
        const std::uint32_t p_rec = pair[0];
        const std::uint32_t q_rec = pair[1];
        std::uint32_t r_rec = kNoId;
        for (const auto& [record, pos] : corners) {
            if (record != p_rec && record != q_rec) r_rec = record;
        }
        if (r_rec == kNoId) continue;
        const std::uint32_t h = first_point(k, q_rec);
        const std::uint32_t i_pt = first_point(k, p_rec);
        const std::uint32_t j = first_point(k, r_rec);
        // The strip's end side runs h to i_pt at t and i_pt to h at u, so the cap takes the
        // reverse in each case.
        c.new_faces.push_back(k == t ? std::vector<std::uint32_t>{i_pt, h, j}
                                     : std::vector<std::uint32_t>{h, i_pt, j});
        c.new_origins.emplace_back(-1, static_cast<std::int32_t>(k));
        ++result.corner_caps;
    }
    // 5. Every new face on its own.
    std::vector<Vec3> ring_points;
    std::vector<Vec2> flat;
    for (std::size_t i = 0; i < c.new_faces.size(); ++i) {
        ring_points.clear();
        for (const std::uint32_t p : c.new_faces[i]) ring_points.push_back(c.new_points[p]);
        const PlaneFrame frame = PlaneFrame::from_ring(ring_points);
        const auto [edge, vertex] = c.new_origins[i];
        // A usable normal has length 1, so 0.5 separates it from a zero one, and the negated test
        // also stops NaN.
        if (!(length_squared(frame.normal) > 0.5f)) return refuse_ring(c, edge, vertex, -1, 0, 0);
        flat.clear();
        for (const Vec3& p : ring_points) flat.push_back(frame.to_local(p));
        float measured = 0.0f, limit = 0.0f;
        // A new face has no old outline to compare with, so only side length, area and
        // self-crossing are tested.
        if (!check_bevel_ring(flat, {}, {}, 0.0f, measured, limit)) {
            return refuse_ring(c, edge, vertex, -1, measured, limit);
        }
    }
    // Counts quads, not edges: two rounded edges with 4 segments give 8 here but 2 in
    // edges_beveled.
    result.strip_faces = c.new_faces.size() - result.corner_caps;
    return BevelStatus::kOk;
}

}  // namespace zelkor
