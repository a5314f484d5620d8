// Plan polygon predicates scaled by the ring's extent.
#include "core/geometry/plan_predicates.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zelkor {

namespace {

// Twice the signed area of triangle a, b, c, positive when c is left of a towards b: for (0, 0),
// (4, 0), (1, 2) it is 4 * 2 - 0 * 1 = 8. The result is in squared units, so it has to be compared
// with an area, not a length.
float plan_cross2(Vec2 a, Vec2 b, Vec2 c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

float distance2(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Exact equality is enough where both points are copies of the same ring entry, as for the shared
// end of two sides that follow each other.
bool same_point(Vec2 a, Vec2 b) {
    return a.x == b.x && a.y == b.y;
}

}  // namespace

float ring_extent_2d(const std::vector<Vec2>& ring) {
    if (ring.empty()) return 0.0f;
    float lx = ring[0].x, hx = ring[0].x, ly = ring[0].y, hy = ring[0].y;
    for (const Vec2& p : ring) {
        lx = std::min(lx, p.x);
        hx = std::max(hx, p.x);
        ly = std::min(ly, p.y);
        hy = std::max(hy, p.y);
    }
    return std::hypot(hx - lx, hy - ly);
}

std::vector<Vec2> drop_close_points_2d(const std::vector<Vec2>& ring, float tolerance) {
    std::vector<Vec2> out;
    out.reserve(ring.size());
    for (const Vec2& p : ring) {
        // Measuring from the last kept point, not from the previous input point, stops a run of
        // short steps from vanishing whole: with tolerance 1, points at x = 0, 0.6 and 1.2 leave 0
        // and 1.2.
        if (out.empty() || distance2(p, out.back()) > tolerance) out.push_back(p);
    }
    while (out.size() >= 2 && distance2(out.back(), out.front()) <= tolerance) out.pop_back();
    return out;
}

bool point_in_box_tol(Vec2 a, Vec2 p, Vec2 b, float tolerance) {
    return std::min(a.x, b.x) - tolerance <= p.x && p.x <= std::max(a.x, b.x) + tolerance &&
           std::min(a.y, b.y) - tolerance <= p.y && p.y <= std::max(a.y, b.y) + tolerance;
}

bool segments_intersect_tol(Vec2 a0, Vec2 a1, Vec2 b0, Vec2 b1, float eps, float tol) {
    const float o1 = plan_cross2(a0, a1, b0);
    const float o2 = plan_cross2(a0, a1, b1);
    const float o3 = plan_cross2(b0, b1, a0);
    const float o4 = plan_cross2(b0, b1, a1);
    // The ends of b lie on opposite sides of line a0-a1, both beyond eps. One split alone only
    // shows that b crosses the endless line; the proper crossing needs a_split as well.
    const bool b_split = (o1 > eps && o2 < -eps) || (o1 < -eps && o2 > eps);
    const bool a_split = (o3 > eps && o4 < -eps) || (o3 < -eps && o4 > eps);
    if (b_split && a_split) return true;
    // With all four products near zero the segments are on one line, where the side tests say
    // nothing, so overlap is decided by whether an end of one falls in the grown box of the other.
    if (std::fabs(o1) <= eps && std::fabs(o2) <= eps && std::fabs(o3) <= eps &&
        std::fabs(o4) <= eps) {
        return point_in_box_tol(a0, b0, a1, tol) || point_in_box_tol(a0, b1, a1, tol) ||
               point_in_box_tol(b0, a0, b1, tol) || point_in_box_tol(b0, a1, b1, tol);
    }
    return false;
}

bool boundary_is_simple(const std::vector<Vec2>& ring, float relative_tolerance) {
    const float e = ring_extent_2d(ring);
    // Written as a negation so that a NaN extent is refused along with zero.
    if (!(e > 0.0f)) return false;
    const std::vector<Vec2> r = drop_close_points_2d(ring, e * 1e-7f);
    const std::size_t n = r.size();
    if (n < 3) return false;
    // eps bounds cross products and so carries the extent twice, while tol bounds coordinates and
    // carries it once: extent 100 with a relative tolerance of 1e-6 gives eps 0.01 and tol 0.0001.
    const float eps = e * relative_tolerance * e;
    const float tol = e * relative_tolerance;
    for (std::size_t m = 0; m < n; ++m) {
        const Vec2 a0 = r[m];
        const Vec2 a1 = r[(m + 1) % n];
        for (std::size_t q = m + 1; q < n; ++q) {
            const Vec2 b0 = r[q];
            const Vec2 b1 = r[(q + 1) % n];
            // Sides that follow each other share a point by construction.
            if (same_point(b0, a1) || same_point(b1, a0)) continue;
            if (segments_intersect_tol(a0, a1, b0, b1, eps, tol)) return false;
        }
    }
    return true;
}

float point_segment_distance_2d(Vec2 p, Vec2 a, Vec2 b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    if (len2 < 1e-24f) return distance2(p, a);
    float t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
    // The clamp turns the distance to the line into the distance to the segment: for a = (0, 0), b
    // = (4, 0), p = (6, 0), t is 1.5, becomes 1, and the result is 2.
    t = std::clamp(t, 0.0f, 1.0f);
    return distance2(p, Vec2{a.x + t * dx, a.y + t * dy});
}

// The cross product divided by the length of a-b is the height of p over the line: (0, 0), (4, 0),
// (1, 2) gives 8 / 4 = 2. When a and b coincide the result has no sign, so side_of_line_2d can
// then only answer 0 or 1.
float signed_line_offset_2d(Vec2 a, Vec2 b, Vec2 p) {
    const float len = distance2(a, b);
    if (len < 1e-12f) return distance2(p, a);
    return ((p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y)) / len;
}

int side_of_line_2d(Vec2 a, Vec2 b, Vec2 p, float tol) {
    const float o = signed_line_offset_2d(a, b, p);
    if (std::fabs(o) <= tol) return 0;
    return o > 0.0f ? 1 : -1;
}

bool segments_touch_2d(Vec2 a, Vec2 b, Vec2 c, Vec2 d, float tol) {
    const int s1 = side_of_line_2d(a, b, c, tol);
    const int s2 = side_of_line_2d(a, b, d, tol);
    const int s3 = side_of_line_2d(c, d, a, tol);
    const int s4 = side_of_line_2d(c, d, b, tol);
    // A product is negative only when both ends are outside the dead band on opposite sides; an
    // end inside the band gives 0 and is left to the checks below.
    if (s1 * s2 < 0 && s3 * s4 < 0) return true;
    // Side 0 only places c near the endless line, so the segment distance must confirm that it is
    // also near the stretch between a and b.
    if (s1 == 0 && point_segment_distance_2d(c, a, b) <= tol) return true;
    if (s2 == 0 && point_segment_distance_2d(d, a, b) <= tol) return true;
    if (s3 == 0 && point_segment_distance_2d(a, c, d) <= tol) return true;
    return s4 == 0 && point_segment_distance_2d(b, c, d) <= tol;
}

bool segments_cross_2d(Vec2 a, Vec2 b, Vec2 c, Vec2 d, float tol) {
    const int s1 = side_of_line_2d(a, b, c, tol);
    const int s2 = side_of_line_2d(a, b, d, tol);
    const int s3 = side_of_line_2d(c, d, a, tol);
    const int s4 = side_of_line_2d(c, d, b, tol);
    // Segments that share a corner have a side of 0 there, which makes a product 0, so they do not
    // count as crossing.
    return s1 * s2 < 0 && s3 * s4 < 0;
}

float collinear_overlap_length_2d(Vec2 a, Vec2 b, Vec2 c, Vec2 d, float tol) {
    if (std::fabs(signed_line_offset_2d(a, b, c)) > tol) return 0.0f;
    if (std::fabs(signed_line_offset_2d(a, b, d)) > tol) return 0.0f;
    const float len = distance2(a, b);
    if (len < 1e-12f) return 0.0f;
    const float ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
    const float tc = (c.x - a.x) * ux + (c.y - a.y) * uy;
    const float td = (d.x - a.x) * ux + (d.y - a.y) * uy;
    // Both ends of c-d are projected onto a-b and the interval is cut to 0 .. len: with a-b from 0
    // to 10 and c-d from 12 to 4, lo is 4, hi is 10 and the overlap is 6. Disjoint intervals end
    // with hi below lo and give 0.
    const float lo = std::max(std::min(tc, td), 0.0f);
    const float hi = std::min(std::max(tc, td), len);
    return hi > lo ? hi - lo : 0.0f;
}

void clean_plan_ring(std::vector<Vec2>& ring, float tol) {
    ring = drop_close_points_2d(ring, tol);
}

namespace {

// Neighbouring edges q-r and q-s fail when either far end lies on the other edge.
bool neighbours_fold(Vec2 q, Vec2 r, Vec2 s, float tol) {
    // With q = (0, 0), r = (4, 0), s = (2, 0), s lies on q-r and the corner folds; a straight run
    // through q passes. An edge of no length fails too, since its far end then sits at q, on the
    // other edge.
    return point_segment_distance_2d(s, q, r) <= tol || point_segment_distance_2d(r, q, s) <= tol;
}

}  // namespace

// A segment is entered in every cell its grown box covers, and a pair is visited only in the
// cell at the larger of the two lowest columns and rows, so each pair once.
bool for_close_segment_pairs(const std::vector<std::pair<Vec2, Vec2>>& segments, float margin,
                             const std::function<bool(std::size_t, std::size_t)>& visit) {
    const std::size_t n = segments.size();
    struct Box {
        double lx, ly, hx, hy;
    };
    std::vector<Box> boxes(n);
    double lx = std::numeric_limits<double>::infinity(), ly = lx, hx = -lx, hy = -lx;
    double edge_sum = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const Vec2 a = segments[k].first, b = segments[k].second;
        Box& bx = boxes[k];
        bx.lx = std::min(a.x, b.x) - margin;
        bx.hx = std::max(a.x, b.x) + margin;
        bx.ly = std::min(a.y, b.y) - margin;
        bx.hy = std::max(a.y, b.y) + margin;
        lx = std::min(lx, bx.lx);
        ly = std::min(ly, bx.ly);
        hx = std::max(hx, bx.hx);
        hy = std::max(hy, bx.hy);
        edge_sum += std::max(bx.hx - bx.lx, bx.hy - bx.ly);
    }
    const double w = hx - lx, h = hy - ly;
    double cell = edge_sum / static_cast<double>(n);
    // An empty list ends here as well: its mean is 0 / 0, so usable is false and the plain pair
    // loop below has nothing to visit.
    const bool usable = std::isfinite(w) && std::isfinite(h) && std::isfinite(cell) && cell > 0.0;
    std::uint64_t cols = 1, rows = 1;
    // Cell number along one axis, held to 0 .. k - 1. The bounds are tested before the cast, since
    // casting a NaN, negative or oversized double to an unsigned integer is undefined. It reads
    // cell by reference and so follows the doubling below.
    auto index = [&](double v, double origin, std::uint64_t k) -> std::uint64_t {
        const double t = (v - origin) / cell;
        if (!(t > 0.0)) return 0;
        if (t >= static_cast<double>(k - 1)) return k - 1;
        return static_cast<std::uint64_t>(t);
    };
    if (usable) {
        // Few cells per edge and few entries per edge: double the cell until both hold
        // (long edges would otherwise be entered in a whole row of cells each).
        const double max_cells = 4.0 * static_cast<double>(n) + 16.0;
        const double max_entries = 16.0 * (static_cast<double>(n) + 256.0);
        // The cell count is checked in doubles before anything is cast. For 100 segments over a
        // 100 by 100 area the limit is 416 cells: cell sizes 1, 2 and 4 give 10201, 2601 and 676,
        // and 8 gives 169. The break skips the doubling, so cell still matches cols and rows when
        // index is used later.
        for (int attempt = 0; attempt < 64; ++attempt, cell *= 2.0) {
            if (std::floor(w / cell + 1.0) * std::floor(h / cell + 1.0) > max_cells) continue;
            cols = static_cast<std::uint64_t>(w / cell) + 1;
            rows = static_cast<std::uint64_t>(h / cell) + 1;
            double covered = 0.0;
            for (std::size_t k = 0; k < n && covered <= max_entries; ++k) {
                covered += static_cast<double>(index(boxes[k].hx, lx, cols) -
                                               index(boxes[k].lx, lx, cols) + 1) *
                           static_cast<double>(index(boxes[k].hy, ly, rows) -
                                               index(boxes[k].ly, ly, rows) + 1);
            }
            if (covered <= max_entries) break;
        }
    }
    // This loop visits pairs in (i, j) order, while the grid below goes cell by cell, so a visitor
    // must not depend on the order of the pairs.
    if (!usable || n < 64) {
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                if (boxes[i].lx > boxes[j].hx || boxes[j].lx > boxes[i].hx ||
                    boxes[i].ly > boxes[j].hy || boxes[j].ly > boxes[i].hy) {
                    continue;
                }
                if (visit(i, j)) return true;
            }
        }
        return false;
    }
    std::vector<std::uint64_t> c0(n), r0(n), c1(n), r1(n);
    // Counts are stored one slot late so that the running sum turns them into offsets: cells
    // holding 2, 0 and 3 entries give 0, 2, 2, 5, and cell id owns start[id] up to start[id + 1].
    std::vector<std::uint64_t> start(cols * rows + 1, 0);
    for (std::size_t k = 0; k < n; ++k) {
        c0[k] = index(boxes[k].lx, lx, cols);
        c1[k] = index(boxes[k].hx, lx, cols);
        r0[k] = index(boxes[k].ly, ly, rows);
        r1[k] = index(boxes[k].hy, ly, rows);
        for (std::uint64_t r = r0[k]; r <= r1[k]; ++r) {
            for (std::uint64_t c = c0[k]; c <= c1[k]; ++c) ++start[r * cols + c + 1];
        }
    }
    for (std::size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
    std::vector<std::uint32_t> entries(start.back());
    // A separate write cursor per cell, because start must stay intact for the visiting loop.
    std::vector<std::uint64_t> fill(start.begin(), start.end() - 1);
    // Filling in ascending k leaves each cell's entries ascending, which is what guarantees i < j
    // at the visit below.
    for (std::size_t k = 0; k < n; ++k) {
        for (std::uint64_t r = r0[k]; r <= r1[k]; ++r) {
            for (std::uint64_t c = c0[k]; c <= c1[k]; ++c) {
                entries[fill[r * cols + c]++] = static_cast<std::uint32_t>(k);
            }
        }
    }
    for (std::uint64_t r = 0; r < rows; ++r) {
        for (std::uint64_t c = 0; c < cols; ++c) {
            const std::uint64_t id = r * cols + c;
            for (std::uint64_t x = start[id]; x < start[id + 1]; ++x) {
                const std::uint32_t i = entries[x];
                for (std::uint64_t y = x + 1; y < start[id + 1]; ++y) {
                    const std::uint32_t j = entries[y];
                    // If i covers columns 2 to 5 and j covers 4 to 7, they meet in columns 4 and 5
                    // but pass only in 4, the larger of the two lowest. Without this a pair would
                    // be visited once per shared cell.
                    if (std::max(c0[i], c0[j]) != c || std::max(r0[i], r0[j]) != r) continue;
                    // Sharing a cell does not mean that the boxes meet, so they are still
                    // compared.
                    if (boxes[i].lx > boxes[j].hx || boxes[j].lx > boxes[i].hx ||
                        boxes[i].ly > boxes[j].hy || boxes[j].ly > boxes[i].hy) {
                        continue;
                    }
                    if (visit(i, j)) return true;
                }
            }
        }
    }
    return false;
}

bool ring_is_simple_2d(const std::vector<Vec2>& ring, float tol) {
    const std::size_t n = ring.size();
    if (n < 3) return false;
    // Neighbouring edges: edge k and edge k + 1 share point k + 1.
    for (std::size_t k = 0; k < n; ++k) {
        const Vec2 q = ring[(k + 1) % n];
        if (neighbours_fold(q, ring[k], ring[(k + 2) % n], tol)) return false;
    }
    // Other pairs may touch only when their boxes grown by the dead band meet; the margin
    // adds a little for the rounding of the distance tests.
    float scale = 0.0f;
    for (const Vec2& p : ring) scale = std::max({scale, std::fabs(p.x), std::fabs(p.y)});
    const float margin = tol * 1.001f + scale * 1e-6f;
    std::vector<std::pair<Vec2, Vec2>> edges(n);
    for (std::size_t k = 0; k < n; ++k) edges[k] = {ring[k], ring[(k + 1) % n]};
    const bool touching = for_close_segment_pairs(edges, margin, [&](std::size_t i, std::size_t j) {
        // Neighbouring edges share a point and would always count as touching; the fold test above
        // has judged them already. Edge n - 1 closes the ring and so neighbours edge 0. In a
        // triangle every pair is skipped here.
        if (j == i + 1 || (i == 0 && j == n - 1)) return false;
        return segments_touch_2d(ring[i], ring[(i + 1) % n], ring[j], ring[(j + 1) % n], tol);
    });
    return !touching;
}

namespace {

// A point or edge midpoint of `from` inside `into` and farther than tol from its edges.
bool reaches_inside(const std::vector<Vec2>& from, const std::vector<Vec2>& into, float tol) {
    const std::size_t n = from.size(), m = into.size();
    auto deep_inside = [&](Vec2 p) {
        if (!ring_contains_point(p, into)) return false;
        for (std::size_t k = 0; k < m; ++k) {
            // The containment test may go either way for a point on the border, so a point within
            // tol of an edge is rejected whatever it answered.
            if (point_segment_distance_2d(p, into[k], into[(k + 1) % m]) <= tol) return false;
        }
        return true;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 p = from[i], q = from[(i + 1) % n];
        if (deep_inside(p)) return true;
        // Corners alone can miss an overlap: the triangle (0, 0), (4, 0), (4, 4) has all its
        // corners on the border of the square from 0 to 4, but its edge midpoint (2, 2) is well
        // inside.
        if (deep_inside(Vec2{(p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f})) return true;
    }
    return false;
}

}  // namespace

bool rings_overlap_2d(const std::vector<Vec2>& a, const std::vector<Vec2>& b, float tol) {
    // Both directions are needed, because a ring that encloses the other may have no point of its
    // own inside it. Edge crossings are left for overlaps where no corner or midpoint reaches in.
    if (reaches_inside(a, b, tol) || reaches_inside(b, a, tol)) return true;
    const std::size_t n = a.size(), m = b.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < m; ++j) {
            if (segments_cross_2d(a[i], a[(i + 1) % n], b[j], b[(j + 1) % m], tol)) return true;
        }
    }
    return false;
}

std::uint64_t PlanNodeWelder::node_for(Vec2 p) {
    auto near = [&](std::uint64_t id) {
        return std::fabs(nodes[id].x - p.x) <= tolerance &&
               std::fabs(nodes[id].y - p.y) <= tolerance;
    };
    // Cells are taken only where the ratio rounds to a well-defined integer with room for
    // the neighbours around it.
    const double rx = static_cast<double>(p.x) / static_cast<double>(tolerance);
    const double ry = static_cast<double>(p.y) / static_cast<double>(tolerance);
    constexpr double kLimit = 4611686018427387904.0;  // 2^62
    // A NaN ratio fails the comparison too. With a tolerance of 0 every ratio is infinite or NaN,
    // so all points take the scan and weld only when equal. A point with a NaN coordinate matches
    // nothing and becomes a new node each time.
    const bool indexed = std::fabs(rx) < kLimit && std::fabs(ry) < kLimit;
    if (!indexed) {
        for (std::uint64_t id = 0; id < nodes.size(); ++id) {
            if (near(id)) return id;
        }
        // The id is recorded before the push, while the size still equals the index the new node
        // will get.
        unindexed.push_back(nodes.size());
        nodes.push_back(p);
        return nodes.size() - 1;
    }
    const std::int64_t cx = std::llround(rx), cy = std::llround(ry);
    // The first match in this order wins, not the nearest: with tolerance 1 and nodes at x = 0 and
    // 1.8, a point at 0.95 takes the node at 0 although the other is closer. Results therefore
    // depend on the order in which points arrive.
    for (std::int64_t dy = -1; dy <= 1; ++dy) {
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            const auto it = cells.find({cx + dx, cy + dy});
            if (it != cells.end() && near(it->second)) return it->second;
        }
    }
    // Nodes kept out of the grid cannot be found through the cells, so they are checked before a
    // new node is made.
    for (const std::uint64_t id : unindexed) {
        if (near(id)) return id;
    }
    const std::uint64_t id = nodes.size();
    nodes.push_back(p);
    // emplace leaves an existing entry as it is, so a cell keeps pointing at its first node.
    cells.emplace(std::make_pair(cx, cy), id);
    return id;
}

}  // namespace zelkor
