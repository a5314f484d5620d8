// Inference proper: the nine ranked tests of a cursor point (references, points, edges,
// crossings, faces, axes, perpendiculars), the form along a locked direction, the labels
// and priorities of the snap kinds, and the references acquired by resting on a snap.
// A call costs its three radius queries plus at most 66 pairs of near edges.
#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/inference.h"

namespace zelkor {

namespace {

Vec3 unit(Vec3 v) {
    return normalize(v);
}

// Clamped parameter and foot of p on the segment (a, b); s = 0 and the foot a for a
// segment under 1e-12 squared.
Vec3 segment_foot(Vec3 p, Vec3 a, Vec3 b, float& s, float& l2) {
    const Vec3 ab = b - a;
    l2 = length_squared(ab);
    if (l2 < 1e-12f) {
        s = 0.0f;
        return a;
    }
    s = std::clamp(dot(p - a, ab) / l2, 0.0f, 1.0f);
    return a + ab * s;
}

// Works in the two coordinates left after dropping one axis: 0 keeps (y, z), 1 keeps (x, z), 2
// keeps (x, y). A bounding box rejects most far points before the even-odd count.
bool point_in_projected_polygon(const Vec3* pts, std::uint32_t count, int drop, Vec3 p) {
    auto u_of = [drop](Vec3 q) { return drop == 0 ? q.y : q.x; };
    auto v_of = [drop](Vec3 q) { return drop == 2 ? q.y : q.z; };
    const float pu = u_of(p);
    const float pv = v_of(p);
    float umin = std::numeric_limits<float>::infinity(), umax = -umin, vmin = umin, vmax = -umin;
    for (std::uint32_t i = 0; i < count; ++i) {
        umin = std::min(umin, u_of(pts[i]));
        umax = std::max(umax, u_of(pts[i]));
        vmin = std::min(vmin, v_of(pts[i]));
        vmax = std::max(vmax, v_of(pts[i]));
    }
    if (pu < umin || pu > umax || pv < vmin || pv > vmax) return false;
    bool inside = false;
    for (std::uint32_t i = 0, j = count - 1; i < count; j = i++) {
        const float ui = u_of(pts[i]), vi = v_of(pts[i]);
        const float uj = u_of(pts[j]), vj = v_of(pts[j]);
        // The one-sided comparison counts a vertex exactly at pv once for the two edges that pass
        // through it, and it skips level edges, so the division below never has a zero divisor.
        // For a unit square and the point (0.5, 0.5) the crossings are at 0 and 1; only the one at
        // 1 lies to the right, so the point is inside.
        if ((vi > pv) != (vj > pv)) {
            const float x = (uj - ui) * (pv - vi) / (vj - vi) + ui;
            if (pu < x) inside = !inside;
        }
    }
    return inside;
}

// The kinds that infer_point remembers between calls and lets go of later than it catches them.
bool is_sticky_kind(SnapKind k) {
    return k == 1 || k == 2 || k == 12 || k == 14;
}

}  // namespace

// A higher number wins in infer_point whatever the distance; distance decides only between equals.
// The point test calls this directly, while the other tests there write their ranks as literals,
// so a change here must be matched by hand. The perpendicular foot ranks 25 there, not the 4 given
// here.
int snap_priority(SnapKind kind) {
    switch (kind) {
        case 1: return 40;
        case 2: return 30;
        case 3: return 20;
        case 4: return 10;
        case 5: return 5;
        case 6: return 4;
        case 7:
        case 8:
        case 9: return 1;
        case 10: return 15;
        case 11: return 1;
        case 12: return 35;
        case 13: return 38;
        case 14: return 39;
        default: return 0;
    }
}

// Returns string literals, so nothing is to be freed, and null for kinds without a label,
// including 0. The result's text separates the variants that share a kind.
const char* snap_label(const SnapResult& r) {
    switch (r.kind) {
        case 1: return r.text == "Guide" ? "Guide Point" : "Endpoint";
        case 2: return "Midpoint";
        case 3: return r.text == "On Guide" ? "On Guide" : "On Edge";
        case 4: return "On Face";
        case 5: {
            // A direction within about 2.5 degrees of an axis, in either sense, takes the axis
            // name, even when it came from an acquired edge.
            const Vec3 d = r.direction;
            if (std::fabs(d.x) > 0.999f) return "On Red Axis";
            if (std::fabs(d.y) > 0.999f) return "On Green Axis";
            if (std::fabs(d.z) > 0.999f) return "On Blue Axis";
            return "Parallel to Edge";
        }
        case 6: return "Perpendicular to Edge";
        case 7: return "On Red Axis";
        case 8: return "On Green Axis";
        case 9: return "On Blue Axis";
        case 10: return "From Point";
        case 11:
            return r.text == "Perpendicular to Edge" ? "Perpendicular to Edge" : "Parallel to Edge";
        case 12: return "Center";
        case 13: return "Intersection";
        case 14: return "Origin";
        default: return nullptr;
    }
}

// The tests run in order over one running result, with rank and best holding what a later
// candidate must beat. Apart from the result, the call updates the engine's last edge direction
// and its sticky snap.
SnapResult infer_point(InferenceEngine& engine, Vec3 p, float t) {
    SnapResult result;
    result.position = p;
    int rank = 0;
    float best = std::numeric_limits<float>::infinity();
    // Overwrites without comparing, so callers check rank and distance first.
    auto take = [&](SnapKind kind, Vec3 at, const char* text, Vec3 dir, int r, float d) {
        result.kind = kind;
        result.position = at;
        result.text = text;
        result.direction = dir;
        rank = r;
        best = d;
    };

    // 1. From Point along the axes through the acquired reference.
    if (engine.from_point) {
        const Vec3 r = *engine.from_point;
        const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (const Vec3& e : axes) {
            // The candidate is the cursor projected onto an axis through the reference. With the
            // reference at the origin, the cursor at (5, 0.1, 0) and t = 0.2, X gives (5, 0, 0) at
            // distance 0.1 and is taken, Y is 5 away and fails, and Z is skipped because its
            // projection falls on the reference itself.
            const float m = dot(p - r, e);
            if (std::fabs(m) < 1e-4f) continue;
            const Vec3 q = r + e * m;
            const float d = distance(p, q);
            if (d <= t && (rank < 15 || (rank == 15 && d < best))) take(10, q, "From Point", e, 15, d);
        }
    }

    // 2. Points; the sticky snap keeps a wider allowance.
    for (const PointHit& h : engine.points_near(p, 1.85f * t)) {
        float allowance = t;
        if (is_sticky_kind(engine.sticky_kind) && h.kind == engine.sticky_kind &&
            distance(h.position, engine.sticky_pos) <= 1e-4f) {
            // With t = 0.2 a held endpoint lasts out to 0.37 and a held midpoint or center to
            // 0.32, which stops flicker at the rim. The query radius above must cover the widest
            // of these factors.
            allowance = h.kind == 1 ? t * 1.85f : h.kind == 14 ? t : t * 1.6f;
        }
        const float d = distance(p, h.position);
        const int k = snap_priority(h.kind);
        if (d <= allowance && (k > rank || (k == rank && d < best))) {
            take(h.kind, h.position, h.text, Vec3{}, k, d);
        }
    }

    // 3. Edges: On Edge and the perpendicular foot of the anchor.
    std::vector<EdgeHit> near;
    for (const EdgeHit& e : engine.edges_near(p, t)) {
        float s = 0.0f, l2 = 0.0f;
        const Vec3 foot = segment_foot(p, e.a, e.b, s, l2);
        const float d = distance(p, foot);
        // Collected before the end cut below, so an edge touched near its tip still takes part in
        // the crossings. The cap of 12 bounds the pair loop.
        if (d <= t && near.size() < 12) near.push_back(e);
        // The outer 2 percent at each end is left to the point test. Segments too short to have a
        // direction drop out here too, since their s is 0.
        if (s <= 0.02f || s >= 0.98f) continue;
        // Construction edges are exempt from the cut test.
        const bool shown = e.construction || !engine.cuts_away(foot);
        if (d <= t && shown && (rank < 20 || (rank == 20 && d < best))) {
            take(3, foot, "On Edge", l2 < 1e-12f ? Vec3{} : unit(e.b - e.a), 20, d);
        }
        if (engine.anchor && d <= t && l2 > 1e-12f) {
            const Vec3 c = *engine.anchor;
            // Left unclamped so that a foot beyond the edge is rejected rather than pulled to its
            // end. For an edge from (0, 0, 0) to (10, 0, 0) and an anchor at (4, 3, 0), w is 0.4
            // and the foot is (4, 0, 0).
            const float w = dot(c - e.a, e.b - e.a) / l2;
            if (w > 0.02f && w < 0.98f) {
                const Vec3 f = e.a + (e.b - e.a) * w;
                const float g = distance(p, f);
                // An anchor lying on the edge would leave no direction from it to the foot; test 7
                // handles that case. Rank 25 puts the foot above a plain On Edge hit.
                if (distance(c, f) > 1e-4f && g <= t && (e.construction || !engine.cuts_away(f)) &&
                    (rank < 25 || (rank == 25 && g < best))) {
                    take(6, f, "Perpendicular to Edge", unit(f - c), 25, g);
                }
            }
        }
    }

    // 4. Crossings of the near edges.
    for (std::size_t i = 0; i < near.size(); ++i) {
        for (std::size_t j = i + 1; j < near.size(); ++j) {
            const auto x = segment_closest_approach(near[i].a, near[i].b, near[j].a, near[j].b, 1e-4f);
            if (!x) continue;
            // Edges that meet at an end of either one form a corner or a touch, which is not
            // reported as a crossing.
            if (distance(*x, near[i].a) <= 1e-4f || distance(*x, near[i].b) <= 1e-4f ||
                distance(*x, near[j].a) <= 1e-4f || distance(*x, near[j].b) <= 1e-4f) {
                continue;
            }
            const float d = distance(p, *x);
            if (!(near[i].construction && near[j].construction) && engine.cuts_away(*x)) continue;
            if (d <= t && (rank < 38 || (rank == 38 && d < best))) {
                take(13, *x, "Intersection", Vec3{}, 38, d);
            }
        }
    }

    // 5. Faces, when nothing better than a face point was found.
    if (rank <= 10) {
        // The slab is 5 percent of t but at least 0.001, so 0.01 for t = 0.2. The limit w shrinks
        // to each accepted face's distance, so the nearest plane wins and a tie goes to the later
        // face.
        const float w0 = std::max(0.05f * t, 0.001f);
        float w = w0;
        const std::vector<FaceHit> faces = engine.faces_near(p, w0);
        bool chosen = false;
        Vec3 chosen_n;
        float chosen_o = 0.0f;
        for (const FaceHit& f : faces) {
            // Skips a face whose range runs past the point pool. Widening to size_t first keeps
            // the sum from wrapping at 32 bits.
            if (f.count == 0 || std::size_t(f.first) + f.count > engine.face_points.size()) continue;
            const Vec3 n = unit(f.normal);
            const Vec3* pts = engine.face_points.data() + f.first;
            const float o = dot(n, pts[0]);
            const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
            // Dropping the largest component of the normal keeps the projected polygon from
            // collapsing to a line; a normal of (0, 0.6, 0.8) drops z.
            const int drop = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
            const float e = std::fabs(dot(n, p) - o);
            if (e > w || engine.cuts_away(p - n * (dot(n, p) - o))) continue;
            if (point_in_projected_polygon(pts, f.count, drop, p)) {
                chosen = true;
                chosen_n = n;
                chosen_o = o;
                w = e;
            }
        }
        if (chosen) {
            const float v = dot(chosen_n, p) - chosen_o;
            if (std::fabs(v) <= w0 + 1e-6f && (rank != 10 || std::fabs(v) < best)) {
                // Written without take, so rank and best stay as they were; the tests below go by
                // the kind instead.
                result.kind = 4;
                result.position = p - chosen_n * v;
                result.text = "On Face";
                result.direction = Vec3{};
            }
        }
    }

    // 6. Axes and the acquired edge direction from the anchor, at any distance.
    bool axis_result = false;
    // Only an empty result or a face gives way to these directions; a point or edge already found
    // stays.
    if (engine.anchor && (result.kind == 0 || result.kind == 4)) {
        const Vec3 c = *engine.anchor;
        const Vec3 v = p - c;
        const float len = length(v);
        if (len > 1e-6f) {
            const Vec3 u = v * (1.0f / len);
            axis_result = true;
            // Both other components must be under 0.08, a few degrees off the axis. From an anchor
            // at the origin, (10, 0.5, 0) has u.y near 0.05 and lands on (10, 0, 0).
            if (std::fabs(u.y) < 0.08f && std::fabs(u.z) < 0.08f) {
                take(5, Vec3{p.x, c.y, c.z}, "Parallel X", Vec3{1, 0, 0}, rank, best);
            } else if (std::fabs(u.x) < 0.08f && std::fabs(u.z) < 0.08f) {
                take(5, Vec3{c.x, p.y, c.z}, "Parallel Y", Vec3{0, 1, 0}, rank, best);
            } else if (std::fabs(u.x) < 0.08f && std::fabs(u.y) < 0.08f) {
                take(5, Vec3{c.x, c.y, p.z}, "Parallel Z", Vec3{0, 0, 1}, rank, best);
            } else if (engine.parallel_dir && std::fabs(dot(u, *engine.parallel_dir)) > 0.92f) {
                const Vec3 e = *engine.parallel_dir;
                // The acquired direction is tried after the axes and with a wider cone, about 23
                // degrees, in either sense.
                take(5, c + e * dot(v, e), "Parallel to Edge", e, rank, best);
            } else {
                axis_result = false;
            }
        }
    }

    // 7. Perpendicular from the anchor to an edge it lies on.
    if (engine.anchor && !axis_result && (result.kind == 0 || result.kind == 4)) {
        const Vec3 c = *engine.anchor;
        float g_best = 1.5f * t;
        // Searches around the anchor, not the cursor, because the edge in question is the one the
        // line starts from.
        for (const EdgeHit& e : engine.edges_near(c, 2.0f * t)) {
            const Vec3 ab = e.b - e.a;
            const float l2 = length_squared(ab);
            const Vec3 u = unit(ab);
            const Vec3 v = p - c;
            // Removes the part of v along the edge. With the edge along X, the anchor at the
            // origin, the cursor at (0.1, 5, 0) and t = 0.2, q is (0, 5, 0) and g is 0.1, under
            // the 0.3 limit, so the cursor snaps to (0, 5, 0).
            const Vec3 q = v - u * dot(v, u);
            if (length_squared(q) < 1e-8f || l2 < 1e-12f) continue;
            const float g = distance(p, c + q);
            if (g >= g_best) continue;
            const float s = std::clamp(dot(c - e.a, ab) / l2, 0.0f, 1.0f);
            // The anchor must project onto the inner part of the edge; near a corner the
            // perpendicular is not offered.
            if (s <= 0.02f || s >= 0.98f) continue;
            if (distance(c, e.a + ab * s) > 2.0f * t) continue;
            g_best = g;
            result.kind = 6;
            result.position = c + q;
            result.text = "Perpendicular to Edge";
            result.direction = unit(q);
        }
    }

    // 8. The direction of the edge snapped to.
    if (result.kind == 3 && length_squared(result.direction) > 1e-12f) {
        engine.last_edge_dir = unit(result.direction);
    } else if (result.kind == 1 || result.kind == 2) {
        float nearest = std::numeric_limits<float>::infinity();
        std::optional<Vec3> dir;
        // Several edges can share a point, so the one closest to the cursor supplies the
        // direction. If none fits, the earlier direction is kept.
        for (const EdgeHit& e : engine.edges_near(result.position, 1e-4f)) {
            const Vec3 ab = e.b - e.a;
            if (length_squared(ab) < 1e-12f) continue;
            const bool fits = result.kind == 1
                                  ? (distance(e.a, result.position) <= 1e-5f ||
                                     distance(e.b, result.position) <= 1e-5f)
                                  : distance((e.a + e.b) * 0.5f, result.position) <= 1e-5f;
            if (!fits) continue;
            float s = 0.0f, l2 = 0.0f;
            const float d = distance(p, segment_foot(p, e.a, e.b, s, l2));
            if (d < nearest) {
                nearest = d;
                dir = unit(ab);
            }
        }
        if (dir) engine.last_edge_dir = dir;
    }

    // 9. Sticky snap.
    if (is_sticky_kind(result.kind)) {
        engine.sticky_kind = result.kind;
        engine.sticky_pos = result.position;
    } else {
        engine.clear_sticky_snap();
    }
    return result;
}

// Without both a locked direction and an anchor this is plain inference. Otherwise the cursor is
// projected onto the line through the anchor, which needs a unit direction, and the sticky snap is
// left untouched.
SnapResult infer_along_direction(InferenceEngine& engine, Vec3 p, float t) {
    if (!engine.locked_dir || !engine.anchor) return infer_point(engine, p, t);
    const Vec3 d = *engine.locked_dir;
    const Vec3 c = *engine.anchor;
    SnapResult result;
    result.position = c + d * dot(p - c, d);
    result.direction = d;
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    if (std::fabs(ax - 1.0f) < 1e-4f && ay < 1e-4f && az < 1e-4f) {
        result.kind = 7;
        result.text = "Axis X";
    } else if (std::fabs(ay - 1.0f) < 1e-4f && ax < 1e-4f && az < 1e-4f) {
        result.kind = 8;
        result.text = "Axis Y";
    } else if (std::fabs(az - 1.0f) < 1e-4f && ax < 1e-4f && ay < 1e-4f) {
        result.kind = 9;
        result.text = "Axis Z";
    } else {
        result.kind = 11;
        result.text = engine.lock_label.empty() ? "Locked direction" : engine.lock_label;
    }
    int rank = snap_priority(result.kind);
    float best = t;
    const Vec3 q = result.position;
    for (const PointHit& h : engine.points_near(q, t)) {
        // Only endpoints can override the locked line, and they are searched around the projected
        // point rather than the cursor.
        if (h.kind != 1) continue;
        const Vec3 hc = h.position - c;
        // The endpoint may lie up to t off the line, and the result then moves onto it while its
        // direction stays the locked one.
        if (!(length(hc - d * dot(hc, d)) <= t)) continue;
        const float k = distance(q, h.position);
        if (!(k <= t)) continue;
        if (40 > rank || (40 == rank && k < best)) {
            result.kind = 1;
            result.position = h.position;
            result.text = h.text;
            rank = 40;
            best = k;
        }
    }
    return result;
}

// Gives 1, 2 or 3 for X, Y or Z in either sense, and 0 for no lock or a slanted one. The
// tolerances match those in infer_along_direction, so both agree on what counts as an axis.
int InferenceEngine::locked_axis() const {
    if (!locked_dir) return 0;
    const Vec3 d = *locked_dir;
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    if (std::fabs(ax - 1.0f) < 1e-4f && ay < 1e-4f && az < 1e-4f) return 1;
    if (std::fabs(ay - 1.0f) < 1e-4f && ax < 1e-4f && az < 1e-4f) return 2;
    if (std::fabs(az - 1.0f) < 1e-4f && ax < 1e-4f && ay < 1e-4f) return 3;
    return 0;
}

// Splits the vector from the anchor into parts along and across the last edge and follows the
// longer, a tie going to the edge. For an edge along X and the anchor at the origin, (1, 3, 0)
// gives (0, 1, 0) with perpendicular set, and (-4, 1, 0) gives (-1, 0, 0).
std::optional<Vec3> InferenceEngine::inference_direction(Vec3 p, bool& perpendicular) const {
    perpendicular = false;
    if (!last_edge_dir) return std::nullopt;
    const Vec3 e = unit(*last_edge_dir);
    if (anchor) {
        const Vec3 v = p - *anchor;
        if (length(v) > 1e-6f) {
            const float l = dot(v, e);
            const Vec3 q = v - e * l;
            const float ql = length(q);
            if (ql <= std::fabs(l) || ql < 1e-6f) return l < 0.0f ? -e : e;
            perpendicular = true;
            return q * (1.0f / ql);
        }
    }
    // With no anchor, or the cursor on it, there is nothing to choose by, so the edge direction is
    // returned as stored.
    return e;
}

// Returns true only on the call that acquires a new reference. The first call on a target stores
// it and counts no time: with calls of 0.4 seconds the sums are 0, 0.4, 0.8 and 1.2, so the fourth
// acquires it.
bool InferenceEngine::update_hover_dwell(const SnapResult& r, float seconds) {
    const float s = std::max(seconds, 0.0f);
    if (r.kind == 3 && length_squared(r.direction) > 1e-12f) {
        Vec3 q = unit(r.direction);
        // Like with like: a stored point never counts as the same direction.
        if (hover && hover_is_direction && std::fabs(dot(q, unit(*hover))) > 0.999f) {
            dwell += s;
            if (dwell < 1.0f) return false;
            // Resting on a direction already acquired reports nothing new.
            if (parallel_dir && std::fabs(dot(q, *parallel_dir)) > 0.999f) return false;
            const float ax = std::fabs(q.x), ay = std::fabs(q.y), az = std::fabs(q.z);
            // The sign is set so that the largest component is positive, which gives one reference
            // for an edge whichever way its ends are ordered.
            const float big = (ax >= ay && ax >= az) ? q.x : (ay >= az ? q.y : q.z);
            if (big < 0.0f) q = -q;
            parallel_dir = q;
            last_edge_dir = q;
            return true;
        }
        hover = q;
        hover_is_direction = true;
        dwell = 0.0f;
        return false;
    }
    if (r.kind == 1 || r.kind == 2 || r.kind == 12 || r.kind == 13 || r.kind == 14) {
        const Vec3 x = r.position;
        // Compared with the position first stored, which is not refreshed, so a slow drift past
        // 0.001 starts the count again.
        if (hover && !hover_is_direction && distance(*hover, x) < 0.001f) {
            dwell += s;
            if (dwell < 1.0f) return false;
            if (from_point && distance(*from_point, x) < 0.001f) return false;
            // From the next call on, infer_point offers the axes through this point.
            from_point = x;
            return true;
        }
        hover = x;
        hover_is_direction = false;
        dwell = 0.0f;
        return false;
    }
    // Any other snap, including an edge without a direction, ends the rest, so time on separate
    // targets does not add up.
    clear_hover();
    return false;
}

}  // namespace zelkor
