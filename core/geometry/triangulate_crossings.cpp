// Where the edges of the triangulator's rings cross each other (a grid of about one cell an
// edge), and what a crossing tells of the written rules' chances to clear a face. Cost: each
// edge meets the edges that share a cell with it (a few for the outlines of real faces), each
// long edge every edge; a few passes over the edges per crossing looked at.
#include <algorithm>
#include <array>
#include <cmath>

#include "core/geometry/triangulate_ring.h"

namespace zelkor::triangulation {

namespace {

bool finite_ends(const TriEdge& e) {
    return std::isfinite(e.first.x) && std::isfinite(e.first.y) && std::isfinite(e.second.x) &&
           std::isfinite(e.second.y);
}

// Whether two edges' boxes are apart, those that only touch included: where one edge's
// greatest abscissa is the other's least, a point of both has that abscissa, which an edge
// takes inside itself only if it is upright, and two upright edges on one line do not cross
// (nor can rounding make them cross: a strict crossing needs orientations past kTol, far
// above the rounding of a corner's in the unit square); the same for ordinates. So edges
// with such boxes never cross strictly.
inline bool boxes_apart(const TriBox& p, const TriBox& q) {
    return q.x1 <= p.x0 || q.x0 >= p.x1 || q.y1 <= p.y0 || q.y0 >= p.y1;
}

// Whether two edges share an end: then one end of p lies on q's line (its orientation is
// exactly zero), and they do not cross strictly. Rings that touch each other all round (the
// holes of a fan about one point) share many ends, and this is cheaper than the orientations.
inline bool shares_an_end(const TriPoint& p1, const TriPoint& p2, const TriPoint& q1,
                          const TriPoint& q2) {
    auto same = [](const TriPoint& a, const TriPoint& b) { return a.x == b.x && a.y == b.y; };
    return same(p1, q1) || same(p1, q2) || same(p2, q1) || same(p2, q2);
}

// The pairs by a sweep along the axis the edges extend less along in total: each edge meets
// the edges whose spans along it start within its own.
void crossing_pairs_by_sweep(const std::vector<TriEdge>& edges,
                             std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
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
        if (!finite_ends(edges[e])) continue;
        const double ax = along_x ? a.x : a.y, bx = along_x ? b.x : b.y;
        const double ay = along_x ? a.y : a.x, by = along_x ? b.y : b.x;
        spans.push_back(Span{std::min(ax, bx), std::max(ax, bx), std::min(ay, by), std::max(ay, by),
                             static_cast<uint32_t>(e)});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& p, const Span& q) {
        return p.lo != q.lo ? p.lo < q.lo : p.id < q.id;
    });
    const size_t n = spans.size();
    for (size_t i = 0; i < n; ++i) {
        const Span& s = spans[i];
        // (Boxes that only touch are apart, as in boxes_apart.)
        for (size_t j = i + 1; j < n && spans[j].lo < s.hi; ++j) {
            const Span& t = spans[j];
            // Boxes apart on either axis cannot give opposite orientations on both sides.
            if (t.ohi <= s.olo || t.olo >= s.ohi) continue;
            const TriPoint& p1 = edges[s.id].first;
            const TriPoint& p2 = edges[s.id].second;
            const TriPoint& q1 = edges[t.id].first;
            const TriPoint& q2 = edges[t.id].second;
            if (shares_an_end(p1, p2, q1, q2)) continue;
            if (segments_cross_strictly(p1, p2, q1, q2)) {
                pairs.emplace_back(std::min(s.id, t.id), std::max(s.id, t.id));
            }
        }
    }
}

// The same pairs through a grid of about one cell an edge: each edge is filed under the cells
// of its box (one over more than kLongCells cells goes to a list of long edges instead), and
// two edges whose boxes meet are tested once, in the cell that holds the lower left corner of
// the boxes' common part (a cell of both boxes, the cells rising with the coordinates); a
// long edge is tested against every edge whose box meets its own. The cells of a box are
// found once: cx and cy never fall as the coordinate rises, so the cell of that corner is the
// larger of the two boxes' first columns and first rows. A cell that many edges reach (the
// points of a map cluster) reads its edges by the left ends of their boxes, so that each edge
// meets only those that start within its span.
void crossing_pairs_by_cell(const std::vector<TriEdge>& edges,
                            std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
    constexpr int kLongCells = 16;
    ScratchVector<TriBox> box;
    ScratchVector<uint32_t> id;
    box.resize(edges.size());
    id.resize(edges.size());
    size_t kept = 0;
    for (size_t e = 0; e < edges.size(); ++e) {
        const TriPoint& a = edges[e].first;
        const TriPoint& b = edges[e].second;
        if (!finite_ends(edges[e])) continue;
        box[kept] =
            TriBox{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        id[kept++] = static_cast<uint32_t>(e);
    }
    box.resize(kept);
    id.resize(kept);
    if (box.empty()) return;
    TriBox all = box[0];
    for (const TriBox& b : box) {
        all.x0 = std::min(all.x0, b.x0);
        all.y0 = std::min(all.y0, b.y0);
        all.x1 = std::max(all.x1, b.x1);
        all.y1 = std::max(all.y1, b.y1);
    }
    const SquareGrid grid(
        all, std::clamp(static_cast<int>(std::sqrt(static_cast<double>(box.size()))), 1, 1024));
    const size_t n = box.size();
    // The passes below read the arrays through pointers they hold by value: through the
    // captures, the stores to a chunk's pair list could change every array's data, which was
    // then loaded again at each step of the inner loops.
    const TriBox* const bx = box.data();
    auto meet = [bx](size_t i, size_t j) { return !boxes_apart(bx[i], bx[j]); };
    using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;
    auto test = [ids = id.data(), ed = edges.data()](size_t i, size_t j, Pairs& out) {
        const uint32_t e = ids[i], f = ids[j];
        if (segments_cross_strictly(ed[e].first, ed[e].second, ed[f].first, ed[f].second)) {
            out.emplace_back(std::min(e, f), std::max(e, f));
        }
    };
    struct Cells {
        int gx0, gy0, gx1, gy1;
    };
    ScratchVector<Cells> cells;
    cells.resize(n);
    // The edges cell by cell: those of cell c are filed[start[c] .. start[c + 1]).
    ScratchVector<uint32_t> start, filed, fill, longs;
    ScratchVector<uint8_t> is_long;
    start.assign(grid.cells() + 1, 0);
    is_long.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        Cells& k = cells[i];
        k = Cells{grid.cx(box[i].x0), grid.cy(box[i].y0), grid.cx(box[i].x1), grid.cy(box[i].y1)};
        if ((k.gx1 - k.gx0 + 1) * (k.gy1 - k.gy0 + 1) > kLongCells) {
            is_long[i] = 1;
            longs.push_back(static_cast<uint32_t>(i));
            continue;
        }
        for (int gy = k.gy0; gy <= k.gy1; ++gy) {
            for (int gx = k.gx0; gx <= k.gx1; ++gx) ++start[grid.cell(gx, gy) + 1];
        }
    }
    for (size_t c = 0; c < grid.cells(); ++c) start[c + 1] += start[c];
    filed.resize(start[grid.cells()]);
    fill.assign(start.begin(), start.end() - 1);
    for (size_t i = 0; i < n; ++i) {
        if (is_long[i]) continue;
        const Cells& k = cells[i];
        for (int gy = k.gy0; gy <= k.gy1; ++gy) {
            for (int gx = k.gx0; gx <= k.gx1; ++gx) {
                filed[fill[grid.cell(gx, gy)]++] = static_cast<uint32_t>(i);
            }
        }
    }
    constexpr uint32_t kSortedCell = 8;
    const Cells* const cell_of = cells.data();
    const uint32_t* const first_of = start.data();
    uint32_t* const in_cells = filed.data();
    auto cell_pairs = [grid, meet, test, bx, cell_of, first_of, in_cells](size_t from, size_t to,
                                                                          Pairs& out) {
        for (size_t c = from; c < to; ++c) {
            const uint32_t first = first_of[c], end = first_of[c + 1];
            const bool sorted = end - first > kSortedCell;
            if (sorted) {
                std::sort(in_cells + first, in_cells + end,
                          [bx](uint32_t i, uint32_t j) { return bx[i].x0 < bx[j].x0; });
            }
            for (uint32_t k = first; k < end; ++k) {
                const uint32_t i = in_cells[k];
                for (uint32_t l = k + 1; l < end; ++l) {
                    const uint32_t j = in_cells[l];
                    if (sorted && bx[j].x0 >= bx[i].x1) break;
                    if (!meet(i, j)) continue;
                    const int gx = std::max(cell_of[i].gx0, cell_of[j].gx0);
                    const int gy = std::max(cell_of[i].gy0, cell_of[j].gy0);
                    if (grid.cell(gx, gy) != c) continue;
                    test(i, j, out);
                }
            }
        }
    };
    // A long edge meets every edge whose box meets its own: the long edges after it (two long
    // edges are tested once, from the first of them) and the short edges, which, where its box
    // has fewer cells than a quarter of the edges, come from the cells of its box, each tested
    // in the cell that holds the lower left corner of the boxes' common part as above.
    auto long_pairs = [grid, meet, test, n, cell_of, first_of, in_cells, long_of = longs.data(),
                       long_count = longs.size(),
                       long_flag = is_long.data()](size_t from, size_t to, Pairs& out) {
        for (size_t k = from; k < to; ++k) {
            const uint32_t i = long_of[k];
            const Cells& a = cell_of[i];
            const size_t box_cells = static_cast<size_t>(a.gx1 - a.gx0 + 1) * (a.gy1 - a.gy0 + 1);
            if (box_cells > n / 4) {
                for (size_t j = 0; j < n; ++j) {
                    if (j == i || (long_flag[j] && j < i) || !meet(i, j)) continue;
                    test(i, j, out);
                }
                continue;
            }
            for (size_t l = k + 1; l < long_count; ++l) {
                if (meet(i, long_of[l])) test(i, long_of[l], out);
            }
            for (int gy = a.gy0; gy <= a.gy1; ++gy) {
                for (int gx = a.gx0; gx <= a.gx1; ++gx) {
                    const size_t c = grid.cell(gx, gy);
                    for (uint32_t f = first_of[c]; f < first_of[c + 1]; ++f) {
                        const uint32_t j = in_cells[f];
                        if (!meet(i, j)) continue;
                        const int cx = std::max(a.gx0, cell_of[j].gx0);
                        const int cy = std::max(a.gy0, cell_of[j].gy0);
                        if (grid.cell(cx, cy) == c) test(i, j, out);
                    }
                }
            }
        }
    };
    // The cells, then the long edges (which read the cells' sorted runs), on several threads
    // where there are enough to pay for waking the pool's threads (kCellChunk cells or
    // kLongChunk long edges a chunk; a long edge meets many edges), each chunk gathering its
    // pairs and the chunks' pairs following in order: the pairs of one pass in order. (Each
    // cell's edges are sorted in its own run of `filed`, so no two chunks write the same
    // entries.)
    constexpr size_t kParallelCells = 2048, kCellChunk = 128;
    constexpr size_t kParallelLongs = 64, kLongChunk = 16;
    gather_in_order(grid.cells(), kCellChunk, kParallelCells, pairs, cell_pairs);
    gather_in_order(longs.size(), kLongChunk, kParallelLongs, pairs, long_pairs);
}

}  // namespace

void crossing_pairs(const std::vector<TriEdge>& edges,
                    std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
    pairs.clear();
    // Few edges are swept; many go by cell, where a sweep meets every edge across the
    // sweep line (many, for the outlines of maps).
    constexpr size_t kFewEdges = 1024;
    if (edges.size() < kFewEdges) {
        crossing_pairs_by_sweep(edges, pairs);
    } else {
        crossing_pairs_by_cell(edges, pairs);
    }
}

namespace {

// The edges of the rings, ring after ring (outer first): each(k, a, b) for edge k, from a to b.
template <typename Each>
void each_edge(const std::vector<TriPoint>& outer, const std::vector<std::vector<TriPoint>>& holes,
               Each&& each) {
    uint32_t k = 0;
    for (size_t r = 0; r <= holes.size(); ++r) {
        const std::vector<TriPoint>& ring = r == 0 ? outer : holes[r - 1];
        const size_t m = ring.size();
        for (size_t i = 0; i < m; ++i, ++k) each(k, ring[i], ring[i + 1 == m ? 0 : i + 1]);
    }
}

// Edge k of the rings, numbered as each_edge numbers them (k below their corners' count).
TriEdge edge_of(const std::vector<TriPoint>& outer, const std::vector<std::vector<TriPoint>>& holes,
                size_t k) {
    for (size_t r = 0;; ++r) {
        const std::vector<TriPoint>& ring = r == 0 ? outer : holes[r - 1];
        if (k < ring.size()) return {ring[k], ring[k + 1 == ring.size() ? 0 : k + 1]};
        k -= ring.size();
    }
}

// The winding numbers of the rings round the points (px[i], py[i]), i < count, into w, from
// the edges that cross the level line through each point on its right (upwards +1, downwards
// -1), in one pass over the edges. Exact for a point well away from every edge (the crossing
// abscissa is off by a few units in the last place). The points are numbers.
constexpr size_t kMostWound = 4;
void winding_numbers(const std::vector<TriPoint>& outer,
                     const std::vector<std::vector<TriPoint>>& holes, const double* px,
                     const double* py, size_t count, int* w) {
    if (count == 0) return;
    double low = py[0], high = py[0];
    for (size_t i = 0; i < count; ++i) {
        w[i] = 0;
        low = std::min(low, py[i]);
        high = std::max(high, py[i]);
    }
    each_edge(outer, holes, [&](uint32_t, const TriPoint& a, const TriPoint& b) {
        // (An edge crosses the level line of a point only where the point's height lies in
        // [its lower end, its upper end).)
        if (low >= std::max(a.y, b.y) || high < std::min(a.y, b.y)) return;
        for (size_t i = 0; i < count; ++i) {
            const bool up = a.y <= py[i] && b.y > py[i];
            const bool down = b.y <= py[i] && a.y > py[i];
            if (!up && !down) continue;
            const double x = a.x + (py[i] - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x > px[i]) w[i] += up ? 1 : -1;
        }
    });
}

// The points that lie within 1e-9 of another (squared distance kSameSquared or less).
// (The count does not depend on the order of points with the same abscissa.) The points are
// sorted by abscissa in columns of 1/4096 of the unit square they are scaled to (points
// outside it go to the end columns) and then within each column, which for points spread
// over the square costs a counting sort; fewer than kFewPoints points, whose columns would cost
// more than the points, are sorted alone.
size_t points_with_a_close_point(const std::vector<TriPoint>& points) {
    struct XY {
        double x, y;
    };
    constexpr int kColumns = 4096;
    constexpr size_t kFewPoints = 256;
    auto column = [](double x) {
        const double c = x * kColumns;
        if (!(c > 0.0)) return 0;
        return c >= kColumns - 1 ? kColumns - 1 : static_cast<int>(c);
    };
    auto by_abscissa = [](const XY& a, const XY& b) { return a.x < b.x; };
    ScratchVector<XY> by_x;
    by_x.resize(points.size());
    if (points.size() < kFewPoints) {
        // (The columns rise with the abscissa, so they give this order up to ties.)
        for (size_t k = 0; k < points.size(); ++k) by_x[k] = XY{points[k].x, points[k].y};
        std::sort(by_x.begin(), by_x.end(), by_abscissa);
    } else {
        ScratchVector<uint32_t> start;
        start.assign(kColumns + 1, 0);
        for (const TriPoint& p : points) ++start[column(p.x) + 1];
        for (int c = 0; c < kColumns; ++c) start[c + 1] += start[c];
        {
            ScratchVector<uint32_t> fill;
            fill.assign(start.begin(), start.end() - 1);
            for (const TriPoint& p : points) by_x[fill[column(p.x)]++] = XY{p.x, p.y};
        }
        for (int c = 0; c < kColumns; ++c) {
            if (start[c + 1] - start[c] < 2) continue;
            std::sort(by_x.begin() + start[c], by_x.begin() + start[c + 1], by_abscissa);
        }
    }
    ScratchVector<uint8_t> close;
    close.assign(by_x.size(), 0);
    for (size_t i = 0; i < by_x.size(); ++i) {
        for (size_t j = i + 1; j < by_x.size() && by_x[j].x - by_x[i].x <= 1e-9; ++j) {
            const double dx = by_x[i].x - by_x[j].x, dy = by_x[i].y - by_x[j].y;
            if (dx * dx + dy * dy <= kSameSquared) close[i] = close[j] = 1;
        }
    }
    return static_cast<size_t>(std::count(close.begin(), close.end(), uint8_t{1}));
}

double squared_distance_to_segment(double px, double py, const TriPoint& a, const TriPoint& b) {
    const double vx = b.x - a.x, vy = b.y - a.y;
    const double wx = px - a.x, wy = py - a.y;
    const double len2 = vx * vx + vy * vy;
    double t = len2 > 0.0 ? (vx * wx + vy * wy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double dx = wx - t * vx, dy = wy - t * vy;
    return dx * dx + dy * dy;
}

// The pairs of edges of two rings (numbered ring after ring) that cross strictly, for a face
// of at most kSmallFace corners in at most kSmallRings rings (none where a ring is empty),
// from the boxes of its edges (edge_box, numbered alike): of each two rings whose boxes
// overlap, each edge of one whose box overlaps the other's box against each edge of the other
// whose box overlaps its own (boxes that only touch are apart: boxes_apart). Rings crowded into
// each other's boxes (holes that touch all round) would take many tests: past four an edge
// (of boxes and pairs), none are given.
constexpr size_t kSmallFace = 128;
constexpr size_t kSmallRings = kSmallFace / 3 + 1;

void pairs_of_two_rings(const std::vector<TriPoint>& outer,
                        const std::vector<std::vector<TriPoint>>& holes,
                        const std::vector<TriBox>& edge_box,
                        std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
    auto ring_of = [&](size_t r) -> const std::vector<TriPoint>& {
        return r == 0 ? outer : holes[r - 1];
    };
    std::array<TriBox, kSmallRings> box;
    std::array<uint32_t, kSmallRings + 1> first;
    const size_t rings = holes.size() + 1;
    if (rings > kSmallRings) return;
    size_t n = 0;
    for (size_t r = 0; r < rings; ++r) {
        const size_t m = ring_of(r).size();
        if (m == 0) return;
        first[r] = static_cast<uint32_t>(n);
        TriBox b = edge_box[n];
        for (size_t k = n + 1; k < n + m; ++k) {
            const TriBox& e = edge_box[k];
            b.x0 = std::min(b.x0, e.x0);
            b.y0 = std::min(b.y0, e.y0);
            b.x1 = std::max(b.x1, e.x1);
            b.y1 = std::max(b.y1, e.y1);
        }
        box[r] = b;
        n += m;
    }
    first[rings] = static_cast<uint32_t>(n);
    // The edges to test against another ring's, in order, listed first: where they pass the
    // budget, the tests before that would have been thrown away. (Each takes at least two of
    // the budget's 4 n tests, so there are at most 2 n of them.)
    struct Near {
        uint32_t e, ra, rb;
    };
    std::array<Near, 2 * kSmallFace> near;
    size_t nears = 0;
    size_t tests = 0;
    const size_t budget = 4 * n;
    for (size_t ra = 0; ra < rings; ++ra) {
        for (size_t rb = ra + 1; rb < rings; ++rb) {
            if (boxes_apart(box[ra], box[rb])) continue;
            const size_t q_size = first[rb + 1] - first[rb];
            for (uint32_t e = first[ra]; e < first[ra + 1]; ++e) {
                const bool far = boxes_apart(edge_box[e], box[rb]);
                tests += far ? 1 : 1 + q_size;
                if (tests > budget) {
                    pairs.clear();
                    return;
                }
                if (!far) {
                    near[nears++] = Near{e, static_cast<uint32_t>(ra), static_cast<uint32_t>(rb)};
                }
            }
        }
    }
    for (size_t k = 0; k < nears; ++k) {
        const auto& [e, ra, rb] = near[k];
        const std::vector<TriPoint>& p = ring_of(ra);
        const std::vector<TriPoint>& q = ring_of(rb);
        const uint32_t q0 = first[rb], q1 = first[rb + 1];
        const TriBox& ab = edge_box[e];
        const size_t i = e - first[ra];
        const TriPoint& a = p[i];
        const TriPoint& b = p[i + 1 == p.size() ? 0 : i + 1];
        for (uint32_t f = q0; f < q1; ++f) {
            if (boxes_apart(edge_box[f], ab)) continue;
            const size_t j = f - q0;
            if (segments_cross_strictly(a, b, q[j], q[j + 1 == q.size() ? 0 : j + 1])) {
                pairs.emplace_back(e, f);
            }
        }
    }
}

}  // namespace

UnclearableTest::UnclearableTest(const std::vector<TriPoint>& outer,
                                 const std::vector<std::vector<TriPoint>>& holes)
    : outer_(outer), holes_(holes) {
    // Where a ring crosses itself in a small loop, an edge crosses the one two after it; only
    // those pairs are looked at. Edges are numbered ring after ring.
    std::vector<std::pair<uint32_t, uint32_t>>& pairs = pairs_;
    // The edges' boxes, kept ring after ring while there are at most kSmallFace corners, so
    // that a small face has them all for the search for crossings of two rings.
    std::vector<TriBox>& box = box_;
    size_t n = 0;
    for (size_t r = 0; r <= holes.size(); ++r) {
        const std::vector<TriPoint>& ring = r == 0 ? outer : holes[r - 1];
        const size_t m = ring.size();
        auto next = [m](size_t i) { return i + 1 == m ? 0 : i + 1; };
        auto edge_box = [&](size_t i) {
            const TriPoint& a = ring[i];
            const TriPoint& b = ring[next(i)];
            return TriBox{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                          std::max(a.y, b.y)};
        };
        auto find_loops = [&](auto&& box_of) {
            for (size_t i = 0; m >= 4 && i < m; ++i) {
                const size_t j = next(next(i));
                const TriBox p = box_of(i);
                const TriBox q = box_of(j);
                if (q.x1 < p.x0 || q.x0 > p.x1 || q.y1 < p.y0 || q.y0 > p.y1) continue;
                if (segments_cross_strictly(ring[i], ring[next(i)], ring[j], ring[next(j)])) {
                    pairs.emplace_back(static_cast<uint32_t>(n + std::min(i, j)),
                                       static_cast<uint32_t>(n + std::max(i, j)));
                }
            }
        };
        if (n + m <= kSmallFace) {
            box.resize(n + m);
            for (size_t i = 0; i < m; ++i) box[n + i] = edge_box(i);
            find_loops([&](size_t i) { return box[n + i]; });
        } else {
            // (Past kSmallFace corners no box is kept: each is made where the test reads it.)
            find_loops(edge_box);
        }
        n += m;
    }
    // A small face is also looked at where an edge of one ring crosses one of another.
    corners_ = n;
    small_ = n <= kSmallFace && !holes.empty();
}

bool UnclearableTest::proven() {
    const std::vector<TriPoint>& outer = outer_;
    const std::vector<std::vector<TriPoint>>& holes = holes_;
    std::vector<std::pair<uint32_t, uint32_t>>& pairs = pairs_;
    const std::vector<TriBox>& box = box_;
    const size_t n = corners_;
    const bool small = small_;
    if (!has_crossings()) return false;
    // (Where there is no small loop, the pairs of two rings are the only ones.)
    const bool crossing_rings = pairs.empty();
    if (crossing_rings) pairs_of_two_rings(outer, holes, box, pairs);
    if (pairs.empty()) return false;
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    // A corner that is not a number proves nothing.
    for (size_t r = 0; r <= holes.size(); ++r) {
        for (const TriPoint& p : r == 0 ? outer : holes[r - 1]) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        }
    }
    // The joined ring has at most n + 2 h corners, and its winding number differs from the
    // rings' only where the joining drops a point that repeats the one before it (within
    // 1e-9): over the triangle of the dropped point, the last one kept before it and the one
    // after it. Such a point and the one it repeats are input points less than 1e-9 apart;
    // with c such points, at most c + 2 h nodes (copies included) can be dropped, and none
    // where there are none. Such a triangle has a side of at most 1e-9 (from the kept point
    // to the dropped one), so it has at most 1e-9 sqrt(2) / 2 of area (the points lie in the
    // unit square), and every point of it lies within 1e-9 of the side from the dropped point
    // to the next: within a disc of radius r it covers at most a strip 2e-9 wide across the
    // disc, of 4e-9 r of area. Whether a sector of such a disc has more area than twice what
    // the drops can change there, for a margin against rounding (the close points are counted
    // only where n + 2 h drops, as many as there are corners, could change as much):
    const double corners = static_cast<double>(n + 2 * holes.size());
    const double clip_slack = corners * (kTol + 1e-15);
    double drops = -1.0;  // found when first needed
    auto exceeds_drops = [&](double area, double r) {
        const double per_drop = 2.0 * (std::min(1e-9 * std::sqrt(2.0) / 2.0, 4e-9 * r) + 1e-15);
        if (area > clip_slack + corners * per_drop) return true;
        if (drops < 0.0) {
            ScratchVector<TriPoint> points;  // every corner, ring after ring
            points.reserve(n);
            for (size_t r = 0; r <= holes.size(); ++r) {
                const std::vector<TriPoint>& ring = r == 0 ? outer : holes[r - 1];
                points.insert(points.end(), ring.begin(), ring.end());
            }
            const size_t close = points_with_a_close_point(points);
            drops = close == 0 ? 0.0 : static_cast<double>(close + 2 * holes.size());
        }
        return area > clip_slack + drops * per_drop;
    };
    struct Crossing {
        double bound;  // the largest area of a sector, from the edges' ends alone
        double x, y, r2, sine;
        uint32_t e, f;
    };
    ScratchVector<Crossing> found;
    // Whether a crossing of these pairs proves it.
    auto proven_by = [&](const std::vector<std::pair<uint32_t, uint32_t>>& crossings) {
        found.clear();
        for (const auto& [e, f] : crossings) {
            const auto [p1, p2] = edge_of(outer, holes, e);
            const auto [q1, q2] = edge_of(outer, holes, f);
            const double o1 = orient(q1, q2, p1), o2 = orient(q1, q2, p2);
            const double t = o1 / (o1 - o2);
            const TriPoint at{p1.x + t * (p2.x - p1.x), p1.y + t * (p2.y - p1.y), 0};
            const double r2 =
                std::min({dist2(at, p1), dist2(at, p2), dist2(at, q1), dist2(at, q2)});
            const double sine =
                std::fabs(cross2(p2.x - p1.x, p2.y - p1.y, q2.x - q1.x, q2.y - q1.y)) /
                std::sqrt(dist2(p1, p2) * dist2(q1, q2));
            found.push_back(Crossing{r2 * sine / 2.0, at.x, at.y, r2, sine, e, f});
        }
        std::sort(found.begin(), found.end(), [](const Crossing& a, const Crossing& b) {
            if (a.bound != b.bound) return a.bound > b.bound;
            return a.e != b.e ? a.e < b.e : a.f < b.f;
        });
        constexpr size_t kTries = 4;
        for (size_t c = 0; c < found.size() && c < kTries; ++c) {
            const Crossing& x = found[c];
            if (!(x.bound * 0.81 > clip_slack)) break;
            // The disc about the crossing that no other edge meets, and that both edges cross
            // whole; shrunk by a tenth against rounding. An edge whose box lies beyond the radius
            // found so far, by a margin far above the rounding of either distance (a few units in
            // the last place in the unit square), lies farther than its box and cannot shrink it.
            double r2 = x.r2;
            auto reach2_of = [](double d2) {
                const double reach = std::sqrt(d2) * (1.0 + 1e-12) + 2e-15;
                return reach * reach;
            };
            double reach2 = reach2_of(r2);
            each_edge(outer, holes, [&](uint32_t k, const TriPoint& a, const TriPoint& b) {
                if (k == x.e || k == x.f) return;
                // (A box beyond the reach along x alone is beyond it: adding the other square,
                // which is not negative, never makes the rounded sum smaller.)
                const double bx =
                    std::max({0.0, std::min(a.x, b.x) - x.x, x.x - std::max(a.x, b.x)});
                if (bx * bx > reach2) return;
                const double by =
                    std::max({0.0, std::min(a.y, b.y) - x.y, x.y - std::max(a.y, b.y)});
                if (bx * bx + by * by > reach2) return;
                const double d2 = squared_distance_to_segment(x.x, x.y, a, b);
                if (d2 < r2) {
                    r2 = d2;
                    reach2 = reach2_of(r2);
                }
            });
            const double r = 0.9 * std::sqrt(r2);
            if (!exceeds_drops(0.81 * r2 * x.sine / 2.0, r)) continue;
            // Each sector holds at least the triangle of its two radii, of area r^2 sine / 2; a
            // point on its bisector, halfway out, is well away from every edge. Where one of
            // them lies where the rings wind negatively, the sector does. (The sectors' points
            // are wound in one pass.)
            const auto [p1, p2] = edge_of(outer, holes, x.e);
            const auto [q1, q2] = edge_of(outer, holes, x.f);
            const double le = std::sqrt(dist2(p1, p2)), lf = std::sqrt(dist2(q1, q2));
            const double ux = (p2.x - p1.x) / le, uy = (p2.y - p1.y) / le;
            const double vx = (q2.x - q1.x) / lf, vy = (q2.y - q1.y) / lf;
            std::array<double, kMostWound> px, py;
            size_t sectors = 0;
            for (const double se : {1.0, -1.0}) {
                for (const double sf : {1.0, -1.0}) {
                    const double dx = se * ux + sf * vx, dy = se * uy + sf * vy;
                    const double len = std::sqrt(dx * dx + dy * dy);
                    // The point's distance from either edge: r / 2 times the sine of half the
                    // sector's angle (len is twice its cosine).
                    if (!(0.25 * r * std::sqrt(std::max(0.0, 4.0 - len * len)) > 1e-9)) continue;
                    px[sectors] = x.x + 0.5 * r * dx / len;
                    py[sectors++] = x.y + 0.5 * r * dy / len;
                }
            }
            std::array<int, kMostWound> w;
            winding_numbers(outer, holes, px.data(), py.data(), sectors, w.data());
            for (size_t s = 0; s < sectors; ++s) {
                if (w[s] < 0) return true;
            }
        }
        return false;
    };
    if (proven_by(pairs)) return true;
    if (!small || crossing_rings) return false;
    pairs.clear();
    pairs_of_two_rings(outer, holes, box, pairs);
    return !pairs.empty() && proven_by(pairs);
}

}  // namespace zelkor::triangulation
