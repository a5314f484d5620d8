// Contour checks: segments gathered per contour, a bounded broad-phase grid, each pair tested
// once in its owner cell.
#include "generators/terrain/contour_check.h"

#include <algorithm>
#include <cmath>

namespace zelkor {

// Reduces each live curve to a level, its mean z, and to plan segments, then looks for the first
// pair of segments that no single-height terrain could contain. check_contours drives this: it
// gathers the segments, has build_segment_grid file their indices by cell, and passes pairs that
// share a cell to intersect_contour_segments. A segment's index is also its slot in the grid's min
// and max vectors, and its contour field leads back to the curve and its level. The segment list
// must therefore stay unchanged once the grid is built. The result turns ok only when no pair is
// left to test.
float contour_elevation(const Curve& curve) {
    if (curve.points.empty()) return 0.0f;
    double sum = 0.0;
    for (const Vec3& p : curve.points) sum += p.z;
    return static_cast<float>(sum / static_cast<double>(curve.points.size()));
}

// Projects the point onto the segment's line and clamps the parameter, so beyond an end the
// distance is to that end. For (5, 4) and the segment (0, 0) to (2, 0), t is 10 / 4 = 2.5, clamped
// to 1, and the distance from (2, 0) is 5.
double point_segment_distance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    if (len2 > 0.0) {
        const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0);
        return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
    }
    // Zero length would make the division 0 / 0, so the start point stands for the whole segment.
    return std::hypot(px - ax, py - ay);
}

int intersect_contour_segments(const ContourSegment& a, const ContourSegment& b, double t,
                               bool different_levels, double& x, double& y) {
    // The boxes are compared with t of slack, because a pair that is merely within t of each other
    // may still count as a touch below.
    if (std::min(b.x0, b.x1) > std::max(a.x0, a.x1) + t ||
        std::min(a.x0, a.x1) - t > std::max(b.x0, b.x1)) {
        return 0;
    }
    if (std::min(b.y0, b.y1) > std::max(a.y0, a.y1) + t ||
        std::min(a.y0, a.y1) - t > std::max(b.y0, b.y1)) {
        return 0;
    }
    const double ax = a.x1 - a.x0, ay = a.y1 - a.y0;
    const double bx = b.x1 - b.x0, by = b.y1 - b.y0;
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    if (!(la > 0.0) || !(lb > 0.0)) return 0;
    // The cross product is the signed distance from the line times the segment's length. The bands
    // below are scaled by la and lb for that reason, which saves a division.
    auto side_a = [&](double px, double py) { return (py - a.y0) * ax - (px - a.x0) * ay; };
    auto side_b = [&](double px, double py) { return (py - b.y0) * bx - (px - b.x0) * by; };
    // Both ends must lie beyond the band, on opposite sides. Consecutive segments of one contour
    // share a vertex whose side value is 0, so their common point is not taken for a crossing.
    auto straddle = [](double s0, double s1, double band) {
        return (s0 > band && s1 < -band) || (s0 < -band && s1 > band);
    };
    const bool b_over_a = straddle(side_a(b.x0, b.y0), side_a(b.x1, b.y1), la * t);
    const bool a_over_b = straddle(side_b(a.x0, a.y0), side_b(a.x1, a.y1), lb * t);
    const double det = ax * by - ay * bx;
    if (b_over_a && a_over_b && det != 0.0) {
        // u is the position along a where it meets the line of b. For a from (0, 0) to (4, 0) and
        // b from (1, -1) to (1, 1), det is 8 and u is 2 / 8 = 0.25, giving the point (1, 0).
        const double u = ((b.x0 - a.x0) * by - (b.y0 - a.y0) * bx) / det;
        x = a.x0 + u * ax;
        y = a.y0 + u * ay;
        return 1;
    }
    // At one level a shared point is no contradiction, so only a real crossing counts there.
    if (!different_levels) return 0;
    // Segments that do not cross are nearest at one of their four ends, so testing these is
    // enough. The ends of b come first, and the first hit is the point reported.
    const double pts[4][2] = {{b.x0, b.y0}, {b.x1, b.y1}, {a.x0, a.y0}, {a.x1, a.y1}};
    for (int k = 0; k < 4; ++k) {
        const ContourSegment& s = k < 2 ? a : b;
        if (point_segment_distance(pts[k][0], pts[k][1], s.x0, s.y0, s.x1, s.y1) <= t) {
            x = pts[k][0];
            y = pts[k][1];
            return 2;
        }
    }
    return 0;
}

// Builds the cell lists in two passes: count the entries per cell, turn the counts into start
// offsets, then write the segment indices into place.
SegmentGrid build_segment_grid(const std::vector<ContourSegment>& segments,
                               std::uint64_t max_grid_cells) {
    SegmentGrid g;
    const std::size_t n = segments.size();
    double lx = 0.0, ly = 0.0, hx = 0.0, hy = 0.0;
    if (n > 0) {
        lx = hx = segments[0].x0;
        ly = hy = segments[0].y0;
    }
    for (const ContourSegment& s : segments) {
        lx = std::min({lx, s.x0, s.x1});
        hx = std::max({hx, s.x0, s.x1});
        ly = std::min({ly, s.y0, s.y1});
        hy = std::max({hy, s.y0, s.y1});
    }
    g.origin_x = lx;
    g.origin_y = ly;
    const double w = std::max(hx - lx, 0.0), h = std::max(hy - ly, 0.0);
    const double big = std::max({w, h, 1e-9});
    // Aims at about one cell per two segments: 200 segments over 100 by 100 give sqrt(10000 / 100)
    // = 10. The small floors keep a flat extent from yielding size 0.
    double size = std::sqrt(std::max(w, 1e-9) * std::max(h, 1e-9) /
                            std::max(static_cast<double>(n) / 2.0, 1.0));
    if (!(size > 0.0) || !std::isfinite(size)) size = big;
    // Limits the longer side to about a million cells when the other side is nearly flat.
    size = std::max(size, big * 1e-6);

    auto index = [](double v, double origin, double s, std::uint64_t k) -> std::uint64_t {
        const double t = (v - origin) / s;
        // Negative and NaN positions go to cell 0, and the test below catches large ones before
        // the cast, which is undefined for values out of range.
        if (!(t > 0.0)) return 0;
        if (t >= static_cast<double>(k - 1)) return k - 1;
        return static_cast<std::uint64_t>(t);
    };
    const double entry_budget = (static_cast<double>(n) + 256.0) * 16.0;
    double chosen = size;
    // Doubles the cell size until both the cell count and the entry count fit. After 20 doublings
    // a cell exceeds the whole extent, since size is at least a millionth of it; that leaves one
    // cell with n entries, which is within the entry budget.
    for (int attempt = 0; attempt < 32; ++attempt) {
        chosen = size * std::ldexp(1.0, attempt);
        const double cols = std::floor(w / chosen) + 1.0;
        const double rows = std::floor(h / chosen) + 1.0;
        if (cols * rows > static_cast<double>(max_grid_cells)) continue;
        const auto c = static_cast<std::uint64_t>(cols), r = static_cast<std::uint64_t>(rows);
        double covered = 0.0;
        for (std::size_t k = 0; k < n && covered <= entry_budget; ++k) {
            const ContourSegment& s = segments[k];
            covered += static_cast<double>(index(std::max(s.x0, s.x1), lx, chosen, c) -
                                           index(std::min(s.x0, s.x1), lx, chosen, c) + 1) *
                       static_cast<double>(index(std::max(s.y0, s.y1), ly, chosen, r) -
                                           index(std::min(s.y0, s.y1), ly, chosen, r) + 1);
        }
        if (covered <= entry_budget) break;
    }
    g.cell_size = chosen;
    g.columns = static_cast<std::uint64_t>(std::floor(w / chosen)) + 1;
    g.rows = static_cast<std::uint64_t>(std::floor(h / chosen)) + 1;
    g.min_column.resize(n);
    g.min_row.resize(n);
    g.max_column.resize(n);
    g.max_row.resize(n);
    const std::uint64_t cells = g.columns * g.rows;
    // Counts are stored one slot late so that the running sum yields start offsets. Cells with 2,
    // 0 and 1 entries give 0, 2, 0, 1 and then 0, 2, 2, 3, where the last value is the total.
    std::vector<std::uint64_t> counts(cells + 1, 0);
    for (std::size_t k = 0; k < n; ++k) {
        const ContourSegment& s = segments[k];
        g.min_column[k] = static_cast<std::uint32_t>(index(std::min(s.x0, s.x1), lx, chosen, g.columns));
        g.max_column[k] = static_cast<std::uint32_t>(index(std::max(s.x0, s.x1), lx, chosen, g.columns));
        g.min_row[k] = static_cast<std::uint32_t>(index(std::min(s.y0, s.y1), ly, chosen, g.rows));
        g.max_row[k] = static_cast<std::uint32_t>(index(std::max(s.y0, s.y1), ly, chosen, g.rows));
        for (std::uint64_t r = g.min_row[k]; r <= g.max_row[k]; ++r) {
            for (std::uint64_t c = g.min_column[k]; c <= g.max_column[k]; ++c) {
                ++counts[r * g.columns + c + 1];
            }
        }
    }
    for (std::uint64_t c = 1; c <= cells; ++c) counts[c] += counts[c - 1];
    g.entry_count = counts[cells];
    g.cell_start.assign(counts.begin(), counts.end());
    g.entries.resize(g.entry_count);
    // A separate write cursor per cell, so cell_start keeps the offsets. Segments are written in
    // ascending order, which fixes the order in which pairs are met.
    std::vector<std::uint64_t> fill(counts.begin(), counts.end() - 1);
    for (std::size_t k = 0; k < n; ++k) {
        for (std::uint64_t r = g.min_row[k]; r <= g.max_row[k]; ++r) {
            for (std::uint64_t c = g.min_column[k]; c <= g.max_column[k]; ++c) {
                g.entries[fill[r * g.columns + c]++] = static_cast<std::uint32_t>(k);
            }
        }
    }
    return g;
}

ContourCheckResult check_contours(const std::vector<Curve>& curves,
                                  const ContourCheckOptions& options) {
    ContourCheckResult r;
    std::vector<float> level(curves.size(), 0.0f);
    std::vector<ContourSegment> segs;
    const double tol = options.tolerance;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const Curve& c = curves[i];
        if (!c.alive) continue;
        level[i] = contour_elevation(c);
        const std::size_t n = c.points.size();
        if (n >= 2) {
            float spread = 0.0f;
            for (const Vec3& p : c.points) spread = std::max(spread, std::fabs(p.z - level[i]));
            if (spread > r.worst_elevation_spread) r.worst_elevation_spread = spread;
        }
        ++(c.closed ? r.closed : r.open);
        if (n < 2) continue;
        // A closed contour has one more segment, from its last point back to the first: 4 points
        // give 4 segments closed and 3 open.
        const std::size_t count = c.closed ? n : n - 1;
        for (std::size_t k = 0; k < count; ++k) {
            const Vec3 p = c.points[k], q = c.points[(k + 1) % n];
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) ||
                !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) {
                r.message = "contour has a non-finite coordinate";
                r.contour_a = r.contour_b = static_cast<std::int64_t>(i);
                r.segments = 0;
                return r;
            }
            const double dx = static_cast<double>(q.x) - p.x, dy = static_cast<double>(q.y) - p.y;
            // Length is measured in plan, so two points one above the other add no segment.
            if (!(std::sqrt(dx * dx + dy * dy) > tol)) continue;
            segs.push_back({p.x, p.y, q.x, q.y, static_cast<std::uint32_t>(i)});
        }
    }
    r.segments = segs.size();
    if (segs.size() < 2) {
        r.ok = true;
        return r;
    }
    const SegmentGrid g = build_segment_grid(segs, options.max_grid_cells);
    r.grid_cells = g.columns * g.rows;
    r.grid_entries = g.entry_count;
    for (std::uint64_t cell = 0; cell < r.grid_cells; ++cell) {
        const std::uint64_t column = cell % g.columns, row = cell / g.columns;
        for (std::uint64_t x = g.cell_start[cell]; x < g.cell_start[cell + 1]; ++x) {
            const std::uint32_t i = g.entries[x];
            for (std::uint64_t y = x + 1; y < g.cell_start[cell + 1]; ++y) {
                const std::uint32_t j = g.entries[y];
                // Two segments can share several cells, but only the low corner of their common
                // cell range owns the pair. With columns 2 to 5 and 4 to 7, and rows 1 to 3 and 0
                // to 1, that is column 4, row 1. Skipping elsewhere also keeps the budget from
                // counting a pair twice.
                if (std::max(g.min_column[i], g.min_column[j]) != column ||
                    std::max(g.min_row[i], g.min_row[j]) != row) {
                    continue;
                }
                // Running out of budget is a failure without a culprit: ok stays false and both
                // contour indices stay -1.
                if (++r.pair_tests > options.pair_budget) {
                    r.message = "contour crossing check exceeded its pair budget";
                    return r;
                }
                const std::uint32_t ca = segs[i].contour, cb = segs[j].contour;
                const bool different = ca != cb && std::fabs(level[ca] - level[cb]) > 1e-6f;
                double px = 0.0, py = 0.0;
                const int found = intersect_contour_segments(segs[i], segs[j], tol, different, px, py);
                if (found == 0) continue;
                r.contour_a = ca;
                r.contour_b = cb;
                r.point_x = static_cast<float>(px);
                r.point_y = static_cast<float>(py);
                r.elevation_a = level[ca];
                r.elevation_b = level[cb];
                r.crossings = 1;
                r.touches = found == 2 ? 1 : 0;
                // A touch is only sought between different levels, so this case needs no test of
                // the levels.
                if (found == 2) {
                    r.message = "contours at different elevations meet -- two level sets of one "
                                "surface cannot share a point";
                } else if (ca == cb) {
                    r.message = "a contour crosses itself";
                } else if (different) {
                    r.message = "contours at different elevations cross -- no ground has two "
                                "heights at one point";
                } else {
                    r.message = "two contours at the same elevation cross -- a saddle; nudge one "
                                "off the pass elevation";
                }
                return r;
            }
        }
    }
    r.ok = true;
    return r;
}

}  // namespace zelkor
