// Tile polygon operations: Sutherland-Hodgman steps, the two insets and the ring cleaner.
#include "generators/tile_polygon.h"

#include <algorithm>
#include <cmath>

namespace zelkor {

namespace {

// Cuts, shrinks and tidies plane polygons held as plain point lists whose last point joins back to
// the first. Clipping to a convex polygon and the convex inset both run one half-plane step per
// edge, passing the shrinking result between two buffers. Inward means left of each edge, so
// outlines must run counter-clockwise. The mitred inset moves vertices instead of cutting, and the
// ring cleaner drops points too close or too straight to matter. No state is kept between calls.
Vec2 sub(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}

float cross2(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

float length2(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

float squared_distance(Vec2 a, Vec2 b) {
    const Vec2 d = sub(a, b);
    return d.x * d.x + d.y * d.y;
}

// The unit left normal (-dy, dx) of a direction; zero below 1e-12.
Vec2 unit_left_normal(Vec2 d) {
    const float len = length2(d);
    if (len < 1e-12f) return {0.0f, 0.0f};
    return {-d.y / len, d.x / len};
}

// One half-plane step from `in` into `out` (cleared first).
void half_plane_step(const std::vector<Vec2>& in, Vec2 point, Vec2 normal, float offset,
                     std::vector<Vec2>& out) {
    // The input and output must be different vectors, since the output is emptied before the input
    // is read.
    out.clear();
    const std::size_t n = in.size();
    const auto side = [&](Vec2 p) {
        return (p.x - point.x) * normal.x + (p.y - point.y) * normal.y - offset;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 p = in[i];
        const Vec2 q = in[(i + 1) % n];
        const float dp = side(p);
        const float dq = side(q);
        // A point exactly on the line is kept here, and the crossing test below wants strictly
        // opposite signs, so such a point is not emitted a second time as a cut point.
        if (dp >= 0.0f) out.push_back(p);
        if ((dp > 0.0f && dq < 0.0f) || (dp < 0.0f && dq > 0.0f)) {
            // The signs differ, so the divisor cannot be zero. With dp = 1 and dq = -3, t is 0.25,
            // a quarter of the way from p to q.
            const float t = dp / (dp - dq);
            out.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
        }
    }
}

// Clips `work` by the half plane left of each edge of `edges` (a polygon), moved inward by
// `offset`, while anything remains; edges shorter than 1e-12 are skipped.
void clip_by_edges(std::vector<Vec2>& work, const std::vector<Vec2>& edges, float offset) {
    std::vector<Vec2> scratch;
    const std::size_t n = edges.size();
    for (std::size_t k = 0; k < n && !work.empty(); ++k) {
        const Vec2 e = sub(edges[(k + 1) % n], edges[k]);
        const float len = length2(e);
        if (len < 1e-12f) continue;
        half_plane_step(work, edges[k], {-e.y / len, e.x / len}, offset, scratch);
        work.swap(scratch);
    }
}

}  // namespace

Bounds2d bounds_2d(const std::vector<Vec2>& polygon) {
    Bounds2d b;
    for (const Vec2& p : polygon) {
        b.min_x = std::min(b.min_x, p.x);
        b.min_y = std::min(b.min_y, p.y);
        b.max_x = std::max(b.max_x, p.x);
        b.max_y = std::max(b.max_y, p.y);
    }
    return b;
}

// Strict comparisons keep touching boxes as a meeting pair. The reversed box of an empty polygon
// misses any box of ordinary coordinates.
bool boxes_miss(const Bounds2d& a, const Bounds2d& b) {
    return a.max_x < b.min_x || a.min_x > b.max_x || a.max_y < b.min_y || a.min_y > b.max_y;
}

void clip_polygon_half_plane(std::vector<Vec2>& polygon, Vec2 point, Vec2 normal, float offset,
                             std::vector<Vec2>& scratch) {
    half_plane_step(polygon, point, normal, offset, scratch);
    polygon.swap(scratch);
}

std::vector<Vec2> clip_polygon_to_convex(const std::vector<Vec2>& subject,
                                         const std::vector<Vec2>& clip) {
    if (clip.size() < 3) return {};
    std::vector<Vec2> work = subject;
    clip_by_edges(work, clip, 0.0f);
    return work;
}

bool clearly_outside_convex(const std::vector<Vec2>& subject, const std::vector<Vec2>& clip) {
    const std::size_t n = clip.size();
    // A clip of under three points gives nothing, hence true. An empty subject gives false, which
    // only means that the cheap test has not decided.
    if (n < 3 || subject.empty()) return n < 3;
    // Every cut point is a blend of subject points, so it stays outside an edge that all of
    // them clear by this margin (rounding moves it by a few units in the last place of the
    // largest coordinate).
    float scale = 1.0f;
    for (const Vec2& p : subject) scale = std::max({scale, std::fabs(p.x), std::fabs(p.y)});
    for (const Vec2& p : clip) scale = std::max({scale, std::fabs(p.x), std::fabs(p.y)});
    // The margin grows with the coordinates: a largest value of 250 gives 0.0025. As scale starts
    // at 1, it does not fall below 1e-5.
    const float margin = 1e-5f * scale;
    for (std::size_t k = 0; k < n; ++k) {
        const Vec2 e = sub(clip[(k + 1) % n], clip[k]);
        const float len = length2(e);
        if (len < 1e-12f) continue;
        const Vec2 normal{-e.y / len, e.x / len};
        bool all_outside = true;
        for (const Vec2& p : subject) {
            const float d = (p.x - clip[k].x) * normal.x + (p.y - clip[k].y) * normal.y;
            // Written as a negation so that a NaN distance counts as not outside and the pair goes
            // on to the real clip.
            if (!(d < -margin)) {
                all_outside = false;
                break;
            }
        }
        if (all_outside) return true;
    }
    return false;
}

std::vector<Vec2> inset_convex_polygon(const std::vector<Vec2>& polygon, float distance) {
    if (polygon.size() < 3) return {};
    if (distance <= 0.0f) return polygon;
    // The work copy is needed because the edges are read from the untouched polygon while the copy
    // is being cut.
    std::vector<Vec2> work = polygon;
    clip_by_edges(work, polygon, distance);
    if (work.size() < 3) work.clear();
    return work;
}

std::vector<Vec2> inset_polygon_mitre(const std::vector<Vec2>& polygon, float distance) {
    const std::size_t n = polygon.size();
    std::vector<Vec2> out;
    out.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const Vec2 prev = polygon[(k + n - 1) % n];
        const Vec2 here = polygon[k];
        const Vec2 next = polygon[(k + 1) % n];
        const Vec2 na = unit_left_normal(sub(here, prev));
        const Vec2 nb = unit_left_normal(sub(next, here));
        // s is one plus the cosine between the two edge normals. Moving by (na + nb) * distance /
        // s puts the vertex at the full distance from both edges. At a square corner with normals
        // (0, 1) and (-1, 0), s is 1 and the move is (-distance, distance). An edge of no length
        // has a zero normal, which also gives s = 1 and leaves the other edge's normal to set the
        // move.
        const float s = na.x * nb.x + na.y * nb.y + 1.0f;
        if (s > 1e-6f) {
            const float f = distance / s;
            out.push_back({here.x + (na.x + nb.x) * f, here.y + (na.y + nb.y) * f});
        } else {
            // The edges nearly double back here, so the mitre would shoot far away; the vertex
            // follows the incoming edge's normal alone.
            out.push_back({here.x + na.x * distance, here.y + na.y * distance});
        }
    }
    return out;
}

std::vector<Vec2> clean_tile_ring(const std::vector<Vec2>& ring) {
    std::vector<Vec2> pts;
    pts.reserve(ring.size());
    for (const Vec2& p : ring)
        if (pts.empty() || squared_distance(p, pts.back()) >= 1e-12f) pts.push_back(p);
    while (pts.size() >= 2 && squared_distance(pts.back(), pts.front()) < 1e-12f) pts.pop_back();
    if (pts.size() < 3) return {};

    // Collinear points go; their neighbours are always read from the unthinned list.
    const std::size_t n = pts.size();
    std::vector<Vec2> kept;
    kept.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const Vec2 prev = pts[(k + n - 1) % n];
        const Vec2 here = pts[k];
        const Vec2 next = pts[(k + 1) % n];
        const Vec2 in = sub(here, prev);
        const Vec2 out = sub(next, here);
        const float a = length2(out);
        const float b = length2(in);
        // The cross product is compared with the edge lengths, so this tests the sine of the turn:
        // edges of 2 and 3 give a limit of 6e-6. The floor on a * b keeps the limit at 1e-12 for
        // tiny edges. A spike that folds straight back also has a zero cross product and goes.
        if (std::fabs(cross2(in, out)) < std::max(a * b, 1e-6f) * 1e-6f) continue;
        kept.push_back(here);
    }
    if (kept.size() < 3) return {};

    const std::size_t m = kept.size();
    std::size_t best = 0;
    float best_turn = -1.0f;
    for (std::size_t k = 0; k < m; ++k) {
        const Vec2 prev = kept[(k + m - 1) % m];
        const Vec2 next = kept[(k + 1) % m];
        // The turn is the cross product of whole edges, so long edges weigh more than short ones
        // at the same angle. Ties keep the earliest corner.
        const float turn = std::fabs(cross2(sub(kept[k], prev), sub(next, kept[k])));
        if (turn > best_turn) {
            best_turn = turn;
            best = k;
        }
    }
    // Afterwards the chosen corner is at index 1, so the first three points span it. With m = 5
    // and best = 0 the ring starts at old index 4.
    std::rotate(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>((best + m - 1) % m),
                kept.end());
    return kept;
}

}  // namespace zelkor
