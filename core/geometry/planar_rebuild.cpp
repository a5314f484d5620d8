// Planar face rebuild: welds segment ends, splits segments at T-junctions and crossings, prunes
// dangling linework and walks the regions by angular order. Pairs are tested in (k, l) order
// as written but only among segments whose grown boxes meet (a uniform grid finds them), so the
// cost follows the number of close pairs; welding is constant time through a hash grid (a
// pass over the points while they are few). A small input works in arrays its thread keeps,
// so that it allocates little beyond its result.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "core/foundation/hash_mix.h"
#include "core/geometry/polygon2d.h"
#include "core/geometry/scratch_lease.h"

namespace zelkor {
namespace {

double cross_d(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

uint64_t cell_key(int64_t cx, int64_t cy) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) |
           static_cast<uint64_t>(static_cast<uint32_t>(cy));
}

struct WorkSegment {
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t tag = 0;
};

// A point that splits a segment, listed as found (a segment's splits keep their order).
struct SegmentSplit {
    uint32_t seg = 0;
    uint32_t id = 0;
};

class Splitter {
  public:
    Splitter(PointWelder2d& welder, std::vector<WorkSegment>& segs,
             std::vector<SegmentSplit>& splits, double t)
        : welder_(welder), segs_(segs), splits_(splits), t_(t) {}

    void add_point_on_segment(size_t seg, uint32_t id) {
        WorkSegment& s = segs_[seg];
        if (id == s.a || id == s.b) return;
        const Point2d A = welder_.points()[s.a];
        const Point2d B = welder_.points()[s.b];
        const Point2d P = welder_.points()[id];
        const double dx = B.x - A.x, dy = B.y - A.y;
        const double len2 = dx * dx + dy * dy;
        if (len2 == 0.0) return;
        const double u = ((P.x - A.x) * dx + (P.y - A.y) * dy) / len2;
        if (!(u > 0.0 && u < 1.0)) return;
        const double fx = A.x + u * dx - P.x;
        const double fy = A.y + u * dy - P.y;
        if (fx * fx + fy * fy <= t_ * t_) split(seg, id);
    }

    void test_pair(size_t k, size_t l) {
        add_point_on_segment(k, segs_[l].a);
        add_point_on_segment(k, segs_[l].b);
        add_point_on_segment(l, segs_[k].a);
        add_point_on_segment(l, segs_[k].b);
        const Point2d Ak = welder_.points()[segs_[k].a];
        const Point2d Bk = welder_.points()[segs_[k].b];
        const Point2d Al = welder_.points()[segs_[l].a];
        const Point2d Bl = welder_.points()[segs_[l].b];
        const double d1x = Bk.x - Ak.x, d1y = Bk.y - Ak.y;
        const double d2x = Bl.x - Al.x, d2y = Bl.y - Al.y;
        const double R = std::sqrt(d1x * d1x + d1y * d1y);
        const double U = std::sqrt(d2x * d2x + d2y * d2y);
        const double c = cross_d(d1x, d1y, d2x, d2y);
        if (std::fabs(c) <= R * 1e-12 * U) return;
        const double wx = Al.x - Ak.x, wy = Al.y - Ak.y;
        const double s = cross_d(wx, wy, d2x, d2y) / c;
        const double r = cross_d(wx, wy, d1x, d1y) / c;
        if (s < -t_ / R || s > 1.0 + t_ / R || r < -t_ / U || r > 1.0 + t_ / U) return;
        const uint32_t id = welder_.find_or_add(Point2d{Ak.x + s * d1x, Ak.y + s * d1y});
        if (t_ / R < s && s < 1.0 - t_ / R) {
            split(k, id);
        } else {
            add_point_on_segment(k, id);
        }
        if (t_ / U < r && r < 1.0 - t_ / U) {
            split(l, id);
        } else {
            add_point_on_segment(l, id);
        }
    }

  private:
    void split(size_t seg, uint32_t id) {
        splits_.push_back(SegmentSplit{static_cast<uint32_t>(seg), id});
    }
    PointWelder2d& welder_;
    std::vector<WorkSegment>& segs_;
    std::vector<SegmentSplit>& splits_;
    double t_;
};

// The box of a segment grown by twice the tolerance.
struct Box {
    double x0, y0, x1, y1;
};

// Runs test_pair over every pair k < l in (k, l) order, skipping pairs whose boxes, grown by
// twice the tolerance, do not meet: such pairs can neither touch nor cross.
void split_all_pairs(Splitter& splitter, const std::vector<WorkSegment>& segs,
                     const std::vector<Point2d>& pts, double t, std::vector<Box>& boxes) {
    const size_t n = segs.size();
    if (n < 2) return;
    boxes.resize(n);
    double gx0 = std::numeric_limits<double>::infinity(), gy0 = gx0, gx1 = -gx0, gy1 = -gx0;
    double size_sum = 0.0;
    for (size_t k = 0; k < n; ++k) {
        const Point2d a = pts[segs[k].a], b = pts[segs[k].b];
        const double ext =
            std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y)});
        const double grow = 2.0 * t + ext * 1e-9;
        boxes[k] = Box{std::min(a.x, b.x) - grow, std::min(a.y, b.y) - grow,
                       std::max(a.x, b.x) + grow, std::max(a.y, b.y) + grow};
        gx0 = std::min(gx0, boxes[k].x0);
        gy0 = std::min(gy0, boxes[k].y0);
        gx1 = std::max(gx1, boxes[k].x1);
        gy1 = std::max(gy1, boxes[k].y1);
        size_sum += std::max(boxes[k].x1 - boxes[k].x0, boxes[k].y1 - boxes[k].y0);
    }
    const double span = std::max(gx1 - gx0, gy1 - gy0);
    double cell = size_sum / static_cast<double>(n);
    if (!(cell > 0.0) || !std::isfinite(cell) || !std::isfinite(span)) {
        // Nothing to grid on: fall back to every pair.
        for (size_t k = 0; k < n; ++k) {
            for (size_t l = k + 1; l < n; ++l) splitter.test_pair(k, l);
        }
        return;
    }
    // A few segments are paired directly, in the same (k, l) order with the same box test:
    // the grid's table and lists cost more than the pairs they spare.
    constexpr size_t kDirectPairs = 64;
    if (n <= kDirectPairs) {
        for (size_t k = 0; k < n; ++k) {
            const Box& a = boxes[k];
            for (size_t l = k + 1; l < n; ++l) {
                const Box& b = boxes[l];
                if (a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0) continue;
                splitter.test_pair(k, l);
            }
        }
        return;
    }
    // Keep the grid within a sane number of cells per axis.
    cell = std::max(cell, span / 4096.0);
    auto coord = [&](double v, double origin) {
        return static_cast<int64_t>(std::floor((v - origin) / cell));
    };
    // Segments whose boxes cover many cells are kept aside and paired with everything.
    constexpr int64_t kBigCells = 256;
    std::unordered_map<uint64_t, std::vector<uint32_t>> grid;
    std::vector<uint32_t> big;
    std::vector<char> is_big(n, 0);
    for (size_t k = 0; k < n; ++k) {
        const int64_t x0 = coord(boxes[k].x0, gx0), x1 = coord(boxes[k].x1, gx0);
        const int64_t y0 = coord(boxes[k].y0, gy0), y1 = coord(boxes[k].y1, gy0);
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > kBigCells) {
            big.push_back(static_cast<uint32_t>(k));
            is_big[k] = 1;
            continue;
        }
        for (int64_t cx = x0; cx <= x1; ++cx) {
            for (int64_t cy = y0; cy <= y1; ++cy) {
                grid[cell_key(cx, cy)].push_back(static_cast<uint32_t>(k));
            }
        }
    }
    std::vector<uint32_t> seen(n, std::numeric_limits<uint32_t>::max());
    std::vector<uint32_t> partners;
    auto consider = [&](size_t k, uint32_t l) {
        if (l <= k || seen[l] == k) return;
        seen[l] = static_cast<uint32_t>(k);
        const Box& a = boxes[k];
        const Box& b = boxes[l];
        if (a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0) return;
        partners.push_back(l);
    };
    for (size_t k = 0; k < n; ++k) {
        partners.clear();
        if (is_big[k]) {
            for (size_t l = k + 1; l < n; ++l) consider(k, static_cast<uint32_t>(l));
        } else {
            const int64_t x0 = coord(boxes[k].x0, gx0), x1 = coord(boxes[k].x1, gx0);
            const int64_t y0 = coord(boxes[k].y0, gy0), y1 = coord(boxes[k].y1, gy0);
            for (int64_t cx = x0; cx <= x1; ++cx) {
                for (int64_t cy = y0; cy <= y1; ++cy) {
                    const auto it = grid.find(cell_key(cx, cy));
                    if (it == grid.end()) continue;
                    for (uint32_t l : it->second) consider(k, l);
                }
            }
            for (uint32_t l : big) consider(k, l);
        }
        std::sort(partners.begin(), partners.end());
        for (uint32_t l : partners) splitter.test_pair(k, l);
    }
}

// Sorts [first, last) stably by `less`, which must order the elements strictly weakly (keys
// that are all numbers): every stable sort then gives the same order, and a short run is
// sorted by insertion, without the buffer std::stable_sort takes.
template <class T, class Less>
void stable_sort_short(T* first, T* last, Less less) {
    if (last - first > 16) {
        std::stable_sort(first, last, less);
        return;
    }
    for (T* i = first + (first != last); i < last; ++i) {
        const T v = *i;
        T* j = i;
        for (; j > first && less(v, *(j - 1)); --j) *j = *(j - 1);
        *j = v;
    }
}

// A piece of a segment between two of its points, numbered in the order met.
struct Piece {
    uint64_t key;
    uint32_t a, b, tag, seq;
};

// An edge of the arrangement before pruning: its ends and its tags, a run of one list.
struct EdgeRun {
    uint32_t a, b;
    uint32_t tag_first, tag_count;
};

// A cycle of the walk: its points, a run of one list, and its area.
struct Cycle {
    uint32_t start, count;
    double area;
};

struct Bounds {
    double y0, y1, x1;
};

// Everything the rebuild works in but its result, kept by the thread between calls.
struct RebuildScratch {
    PointWelder2d welder{1e-4};
    std::vector<WorkSegment> segs;
    std::vector<SegmentSplit> splits;
    std::vector<uint32_t> split_first, split_ids;
    std::vector<Box> boxes;
    std::vector<Piece> met;
    std::vector<std::pair<double, uint32_t>> order;
    std::vector<EdgeRun> all;
    std::vector<uint32_t> tags, degree, first, touching, fill, queue;
    std::vector<char> removed, used;
    std::vector<uint32_t> out_first, outgoing, rank;
    std::vector<double> angle;
    std::vector<uint32_t> cycle_points;
    std::vector<Cycle> faces_c, holes_c;
    std::vector<Bounds> bounds;
    std::vector<uint32_t> hole_face, hole_mark, loop, attached_first, attached;
    std::vector<Vec2> outer, all_points;
    std::vector<std::vector<Vec2>> holes;
};

// Inputs up to this many segments work in the thread's kept arrays.
constexpr size_t kKeptRebuildSegments = 256;

}  // namespace

uint64_t edge_key(uint32_t a, uint32_t b) {
    const uint32_t lo = std::min(a, b);
    const uint32_t hi = std::max(a, b);
    return (static_cast<uint64_t>(lo) << 32) | static_cast<uint64_t>(hi);
}

bool ring_contains_point(Vec2 point, const std::vector<Vec2>& ring) {
    const size_t n = ring.size();
    if (n < 3) return false;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 pi = ring[i];
        const Vec2 pj = ring[j];
        // A side whose ends differ in height by no more than 1e-20 crosses nothing: the
        // division would blow up.
        if ((point.y < pi.y) != (point.y < pj.y) && std::fabs(pj.y - pi.y) > 1e-20f &&
            point.x < (pj.x - pi.x) * (point.y - pi.y) / (pj.y - pi.y) + pi.x) {
            inside = !inside;
        }
    }
    return inside;
}

bool loop_contains_point(Point2d point, const std::vector<uint32_t>& loop,
                         const std::vector<Point2d>& points) {
    const size_t n = loop.size();
    if (n == 0) return false;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point2d pi = points[loop[i]];
        const Point2d pj = points[loop[j]];
        // A side whose ends differ in height by no more than 1e-20 crosses nothing: the
        // division would blow up.
        if ((point.y < pi.y) != (point.y < pj.y) && std::fabs(pj.y - pi.y) > 1e-20f &&
            point.x < (pj.x - pi.x) * (point.y - pi.y) / (pj.y - pi.y) + pi.x) {
            inside = !inside;
        }
    }
    return inside;
}

PointWelder2d::PointWelder2d(double tolerance, WeldRule rule)
    : cell_(tolerance), tolerance_squared_(tolerance * tolerance), rule_(rule) {}

void PointWelder2d::clear(double tolerance) {
    cell_ = tolerance;
    tolerance_squared_ = tolerance * tolerance;
    points_.clear();
    next_.clear();
    cells_.clear();
    occupied_.clear();
    cells_used_ = 0;
    gridded_ = false;
}

int32_t PointWelder2d::cell_of(double value) const {
    const double q = value / cell_;
    const double c = rule_ == WeldRule::Square ? std::round(q) : std::floor(q);
    // Truncate to 32 bits; values beyond the range share the edge cells.
    if (!(c > -2147483648.0)) return std::numeric_limits<int32_t>::min();
    if (!(c < 2147483647.0)) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(c);
}

std::size_t PointWelder2d::occupied_bit(uint64_t key) const {
    // Cells eight apart in y share a hash, so a column's neighbours are bits side by side.
    const std::size_t mask = occupied_.size() * 64 - 1;
    return static_cast<std::size_t>((mix64(key & ~uint64_t{7}) << 3) | (key & 7)) & mask;
}

uint32_t PointWelder2d::find_cell(uint64_t key) const {
    if (cells_.empty()) return UINT32_MAX;
    const std::size_t bit = occupied_bit(key);
    if ((occupied_[bit / 64] >> (bit % 64) & 1) == 0) return UINT32_MAX;
    const std::size_t mask = cells_.size() - 1;
    for (std::size_t i = mix64(key) & mask;; i = (i + 1) & mask) {
        const Cell& c = cells_[i];
        if (c.first == UINT32_MAX) return UINT32_MAX;
        if (c.key == key) return static_cast<uint32_t>(i);
    }
}

void PointWelder2d::regrow(std::size_t slots) {
    std::vector<Cell> old(slots);
    old.swap(cells_);
    const std::size_t mask = cells_.size() - 1;
    for (const Cell& c : old) {
        if (c.first == UINT32_MAX) continue;
        std::size_t i = mix64(c.key) & mask;
        while (cells_[i].first != UINT32_MAX) i = (i + 1) & mask;
        cells_[i] = c;
    }
    occupied_.assign(cells_.size() / 8, 0);
    for (const Cell& c : cells_) {
        if (c.first == UINT32_MAX) continue;
        const std::size_t bit = occupied_bit(c.key);
        occupied_[bit / 64] |= uint64_t{1} << (bit % 64);
    }
}

void PointWelder2d::reserve(std::size_t points) {
    points_.reserve(points);
    next_.reserve(points);
    if (points <= kListedPoints) return;
    if (!gridded_) make_grid();
    std::size_t slots = std::max<std::size_t>(64, cells_.size());
    while (slots < 2 * (points + 1)) slots *= 2;
    if (slots > cells_.size()) regrow(slots);
}

void PointWelder2d::add_to_cell(uint64_t key, uint32_t id) {
    if (2 * (cells_used_ + 1) > cells_.size()) regrow(std::max<std::size_t>(64, 2 * cells_.size()));
    const std::size_t mask = cells_.size() - 1;
    std::size_t i = mix64(key) & mask;
    while (cells_[i].first != UINT32_MAX && cells_[i].key != key) i = (i + 1) & mask;
    Cell& c = cells_[i];
    if (c.first == UINT32_MAX) {
        c.key = key;
        c.first = id;
        ++cells_used_;
        const std::size_t bit = occupied_bit(key);
        occupied_[bit / 64] |= uint64_t{1} << (bit % 64);
    } else {
        next_[c.last] = id;
    }
    c.last = id;
}

void PointWelder2d::make_grid() {
    gridded_ = true;
    for (uint32_t id = 0; id < points_.size(); ++id) {
        add_to_cell(cell_key(cell_of(points_[id].x), cell_of(points_[id].y)), id);
    }
}

uint32_t PointWelder2d::find_listed(Point2d point) const {
    // Where a stored point's cell lies among the 3x3 searched (0 .. 2 along an axis, as the
    // offsets -1 .. 1 of the grid's search, which wrap round in 32 bits as its keys do), or -1.
    const auto place = [](int32_t stored, int32_t query) {
        const uint32_t d = static_cast<uint32_t>(stored) - static_cast<uint32_t>(query);
        return d == 0 ? 1 : (d == 1 ? 2 : (d == UINT32_MAX ? 0 : -1));
    };
    // The point's cell, made when a point in reach first asks for it.
    int32_t cx = 0, cy = 0;
    bool cell_known = false;
    const auto know_cell = [&] {
        if (cell_known) return;
        cx = cell_of(point.x);
        cy = cell_of(point.y);
        cell_known = true;
    };
    const uint32_t n = static_cast<uint32_t>(points_.size());
    if (rule_ == WeldRule::Square) {
        // The lowest id in the cells searched.
        for (uint32_t id = 0; id < n; ++id) {
            if (!(std::fabs(points_[id].x - point.x) <= cell_ &&
                  std::fabs(points_[id].y - point.y) <= cell_)) {
                continue;
            }
            know_cell();
            if (place(cell_of(points_[id].x), cx) >= 0 && place(cell_of(points_[id].y), cy) >= 0) {
                return id;
            }
        }
        return UINT32_MAX;
    }
    // The first match of the cells in the search's order, each cell's points by id.
    uint32_t best = UINT32_MAX;
    int best_rank = 9;
    for (uint32_t id = 0; id < n; ++id) {
        const double dx = points_[id].x - point.x;
        const double dy = points_[id].y - point.y;
        if (!(dx * dx + dy * dy <= tolerance_squared_)) continue;
        know_cell();
        const int ix = place(cell_of(points_[id].x), cx);
        const int iy = place(cell_of(points_[id].y), cy);
        if (ix < 0 || iy < 0) continue;
        const int rank = ix * 3 + iy;
        if (rank < best_rank) {
            best_rank = rank;
            best = id;
            if (rank == 0) break;
        }
    }
    return best;
}

uint32_t PointWelder2d::find_or_add(Point2d point) {
    if (!gridded_) {
        const uint32_t found = find_listed(point);
        if (found != UINT32_MAX) return found;
        const uint32_t id = static_cast<uint32_t>(points_.size());
        points_.push_back(point);
        next_.push_back(UINT32_MAX);
        if (points_.size() > kListedPoints) make_grid();
        return id;
    }
    const int64_t cx = cell_of(point.x);
    const int64_t cy = cell_of(point.y);
    if (rule_ == WeldRule::Square) {
        uint32_t best = UINT32_MAX;
        for (int64_t ox = -1; ox <= 1; ++ox) {
            for (int64_t oy = -1; oy <= 1; ++oy) {
                const uint32_t slot = find_cell(cell_key(cx + ox, cy + oy));
                if (slot == UINT32_MAX) continue;
                for (uint32_t id = cells_[slot].first; id != UINT32_MAX; id = next_[id]) {
                    if (id < best && std::fabs(points_[id].x - point.x) <= cell_ &&
                        std::fabs(points_[id].y - point.y) <= cell_) {
                        best = id;
                    }
                }
            }
        }
        if (best != UINT32_MAX) return best;
    } else {
        for (int64_t ox = -1; ox <= 1; ++ox) {
            for (int64_t oy = -1; oy <= 1; ++oy) {
                const uint32_t slot = find_cell(cell_key(cx + ox, cy + oy));
                if (slot == UINT32_MAX) continue;
                for (uint32_t id = cells_[slot].first; id != UINT32_MAX; id = next_[id]) {
                    const double dx = points_[id].x - point.x;
                    const double dy = points_[id].y - point.y;
                    if (dx * dx + dy * dy <= tolerance_squared_) return id;
                }
            }
        }
    }
    const uint32_t id = static_cast<uint32_t>(points_.size());
    points_.push_back(point);
    next_.push_back(UINT32_MAX);
    add_to_cell(cell_key(cx, cy), id);
    return id;
}

const PlanarEdge* PlanarFaceRebuild::find_edge(uint32_t a, uint32_t b) const {
    const uint64_t key = edge_key(a, b);
    const auto it =
        std::lower_bound(edges.begin(), edges.end(), key,
                         [](const PlanarEdge& e, uint64_t k) { return edge_key(e.a, e.b) < k; });
    if (it != edges.end() && edge_key(it->a, it->b) == key) return &*it;
    return nullptr;
}

PlanarFaceRebuild rebuild_planar_faces(const std::vector<PlanarSegment>& segments,
                                       float tolerance) {
    const double t = tolerance > 0.0f ? static_cast<double>(tolerance) : 1e-4;
    PlanarFaceRebuild result;
    const ScratchLease<RebuildScratch> lease(segments.size() <= kKeptRebuildSegments);
    RebuildScratch& w = *lease;
    PointWelder2d& welder = w.welder;
    welder.clear(t);

    // 1. Weld the ends; drop segments whose ends weld together.
    std::vector<WorkSegment>& segs = w.segs;
    segs.clear();
    segs.reserve(segments.size());
    for (const PlanarSegment& s : segments) {
        const uint32_t a = welder.find_or_add(Point2d{s.a.x, s.a.y});
        const uint32_t b = welder.find_or_add(Point2d{s.b.x, s.b.y});
        if (a == b) continue;
        segs.push_back(WorkSegment{a, b, s.tag});
    }

    // 2. Split points at T-junctions and crossings.
    w.splits.clear();
    Splitter splitter(welder, segs, w.splits, t);
    split_all_pairs(splitter, segs, welder.points(), t, w.boxes);
    const std::vector<Point2d>& pts = welder.points();
    // Each segment's splits, in the order found, as runs of one list.
    std::vector<uint32_t>& split_first = w.split_first;
    split_first.assign(segs.size() + 1, 0);
    for (const SegmentSplit& sp : w.splits) ++split_first[sp.seg + 1];
    for (size_t k = 0; k < segs.size(); ++k) split_first[k + 1] += split_first[k];
    w.split_ids.resize(w.splits.size());
    {
        std::vector<uint32_t>& fill = w.fill;
        fill.assign(split_first.begin(), split_first.end() - 1);
        for (const SegmentSplit& sp : w.splits) w.split_ids[fill[sp.seg]++] = sp.id;
    }

    // 3. Pieces, keyed by their undirected point pair, listed as met and then sorted stably
    //    by key: a key's first piece gives the edge its ends, and its pieces give their tags.
    std::vector<Piece>& met = w.met;
    met.clear();
    std::vector<std::pair<double, uint32_t>>& order = w.order;
    for (size_t k = 0; k < segs.size(); ++k) {
        const WorkSegment& s = segs[k];
        const Point2d A = pts[s.a];
        const Point2d B = pts[s.b];
        const double dx = B.x - A.x, dy = B.y - A.y;
        order.clear();
        bool numbers = true;
        auto project = [&](uint32_t id) {
            const double along = (pts[id].x - A.x) * dx + (pts[id].y - A.y) * dy;
            numbers = numbers && along == along;
            order.emplace_back(along, id);
        };
        project(s.a);
        for (uint32_t i = split_first[k]; i < split_first[k + 1]; ++i) project(w.split_ids[i]);
        project(s.b);
        const auto by_along = [](const auto& x, const auto& y) { return x.first < y.first; };
        if (numbers) {
            stable_sort_short(order.data(), order.data() + order.size(), by_along);
        } else {
            std::stable_sort(order.begin(), order.end(), by_along);
        }
        uint32_t prev = order[0].second;
        for (size_t i = 1; i < order.size(); ++i) {
            const uint32_t cur = order[i].second;
            if (cur == prev) continue;
            met.push_back(Piece{edge_key(prev, cur), prev, cur, s.tag,
                                static_cast<uint32_t>(met.size())});
            prev = cur;
        }
    }
    // (Keys tied in the order met: the sort by key and place is the stable sort by key.)
    std::sort(met.begin(), met.end(), [](const Piece& x, const Piece& y) {
        return x.key < y.key || (x.key == y.key && x.seq < y.seq);
    });

    // 4. Points.
    result.points.reserve(pts.size());
    for (const Point2d& p : pts) {
        result.points.push_back(Vec2{static_cast<float>(p.x), static_cast<float>(p.y)});
    }

    // 5. Edges in key order; prune edges with an end of degree at most one until none is left.
    //    The pruned set does not depend on the order of removal, so a queue finds it.
    std::vector<EdgeRun>& all = w.all;
    all.clear();
    std::vector<uint32_t>& tags = w.tags;
    tags.clear();
    for (size_t i = 0; i < met.size();) {
        EdgeRun edge{met[i].a, met[i].b, static_cast<uint32_t>(tags.size()), 0};
        size_t j = i;
        for (; j < met.size() && met[j].key == met[i].key; ++j) tags.push_back(met[j].tag);
        const auto first_tag = tags.begin() + edge.tag_first;
        std::sort(first_tag, tags.end());
        tags.erase(std::unique(first_tag, tags.end()), tags.end());
        edge.tag_count = static_cast<uint32_t>(tags.size() - edge.tag_first);
        all.push_back(edge);
        i = j;
    }
    // The edges at each point, in edge order, as runs of one list (first[p] .. first[p + 1]).
    std::vector<uint32_t>& degree = w.degree;
    degree.assign(pts.size(), 0);
    for (const EdgeRun& edge : all) {
        ++degree[edge.a];
        ++degree[edge.b];
    }
    std::vector<uint32_t>& first = w.first;
    first.assign(pts.size() + 1, 0);
    for (size_t p = 0; p < pts.size(); ++p) first[p + 1] = first[p] + degree[p];
    std::vector<uint32_t>& touching = w.touching;
    touching.resize(first.back());
    {
        std::vector<uint32_t>& fill = w.fill;
        fill.assign(first.begin(), first.end() - 1);
        for (size_t e = 0; e < all.size(); ++e) {
            touching[fill[all[e].a]++] = static_cast<uint32_t>(e);
            touching[fill[all[e].b]++] = static_cast<uint32_t>(e);
        }
    }
    std::vector<char>& removed = w.removed;
    removed.assign(all.size(), 0);
    std::vector<uint32_t>& queue = w.queue;  // first in, first out from `head`
    queue.clear();
    for (uint32_t p = 0; p < pts.size(); ++p) {
        if (degree[p] <= 1) queue.push_back(p);
    }
    size_t removed_count = 0;
    for (size_t head = 0; head < queue.size();) {
        const uint32_t p = queue[head++];
        for (uint32_t i = first[p]; i < first[p + 1]; ++i) {
            const uint32_t e = touching[i];
            if (removed[e]) continue;
            removed[e] = 1;
            ++removed_count;
            for (uint32_t end : {all[e].a, all[e].b}) {
                --degree[end];
                if (degree[end] == 1) queue.push_back(end);
            }
        }
    }
    result.edges.reserve(all.size() - removed_count);
    result.dangling_edges.reserve(removed_count);
    for (size_t e = 0; e < all.size(); ++e) {
        const EdgeRun& run = all[e];
        const auto first_tag = tags.begin() + run.tag_first;
        (removed[e] ? result.dangling_edges : result.edges)
            .push_back(PlanarEdge{run.a, run.b,
                                  std::vector<uint32_t>(first_tag, first_tag + run.tag_count)});
    }

    // 6. Half-edges 2e (a to b) and 2e + 1 (b to a), ranked by direction at each point.
    const size_t edge_count = result.edges.size();
    const size_t half_count = edge_count * 2;
    auto origin = [&](size_t h) {
        const PlanarEdge& e = result.edges[h >> 1];
        return (h & 1) ? e.b : e.a;
    };
    // The half-edges leaving each point, as runs of one list (out_first[p] .. out_first[p + 1]),
    // each run in half-edge order and then by angle.
    std::vector<uint32_t>& out_first = w.out_first;
    out_first.assign(pts.size() + 1, 0);
    for (size_t h = 0; h < half_count; ++h) ++out_first[origin(h) + 1];
    for (size_t p = 0; p < pts.size(); ++p) out_first[p + 1] += out_first[p];
    std::vector<uint32_t>& outgoing = w.outgoing;
    outgoing.resize(half_count);
    {
        std::vector<uint32_t>& fill = w.fill;
        fill.assign(out_first.begin(), out_first.end() - 1);
        for (size_t h = 0; h < half_count; ++h) {
            outgoing[fill[origin(h)]++] = static_cast<uint32_t>(h);
        }
    }
    std::vector<uint32_t>& rank = w.rank;
    rank.assign(half_count, 0);
    std::vector<double>& angle = w.angle;
    angle.resize(half_count);
    bool angles_are_numbers = true;
    for (size_t h = 0; h < half_count; ++h) {
        const Point2d a = pts[origin(h)];
        const Point2d b = pts[origin(h ^ 1)];
        angle[h] = std::atan2(b.y - a.y, b.x - a.x);
        angles_are_numbers = angles_are_numbers && angle[h] == angle[h];
    }
    const auto by_angle = [&](uint32_t x, uint32_t y) { return angle[x] < angle[y]; };
    for (size_t p = 0; p < pts.size(); ++p) {
        uint32_t* begin = outgoing.data() + out_first[p];
        uint32_t* end = outgoing.data() + out_first[p + 1];
        if (angles_are_numbers) {
            stable_sort_short(begin, end, by_angle);
        } else {
            std::stable_sort(begin, end, by_angle);
        }
        for (uint32_t* it = begin; it != end; ++it) rank[*it] = static_cast<uint32_t>(it - begin);
    }

    // 7. Cycles, their points runs of one list.
    std::vector<uint32_t>& cycle_points = w.cycle_points;
    cycle_points.clear();
    std::vector<Cycle>& faces_c = w.faces_c;
    std::vector<Cycle>& holes_c = w.holes_c;
    faces_c.clear();
    holes_c.clear();
    std::vector<char>& used = w.used;
    used.assign(half_count, 0);
    for (size_t start = 0; start < half_count; ++start) {
        if (used[start]) continue;
        const size_t begin = cycle_points.size();
        size_t h = start;
        for (size_t steps = 0; steps <= half_count && !used[h]; ++steps) {
            used[h] = 1;
            cycle_points.push_back(origin(h));
            const size_t twin = h ^ 1;
            const uint32_t* around = outgoing.data() + out_first[origin(twin)];
            const uint32_t around_size = out_first[origin(twin) + 1] - out_first[origin(twin)];
            const uint32_t r = rank[twin];
            h = around[r == 0 ? around_size - 1 : r - 1];
        }
        const size_t m = cycle_points.size() - begin;
        if (m < 3) {
            cycle_points.resize(begin);
            continue;
        }
        double sum = 0.0;
        const uint32_t* ring = cycle_points.data() + begin;
        for (size_t i = 0; i < m; ++i) {
            const Point2d a = pts[ring[i]];
            const Point2d b = pts[ring[(i + 1) % m]];
            sum += a.x * b.y - b.x * a.y;
        }
        const Cycle cycle{static_cast<uint32_t>(begin), static_cast<uint32_t>(m), sum * 0.5};
        if (cycle.area > t * t) {
            faces_c.push_back(cycle);
        } else if (cycle.area < -t * t) {
            holes_c.push_back(cycle);
        } else {
            cycle_points.resize(begin);
        }
    }
    const auto points_of = [&](const Cycle& c) { return cycle_points.data() + c.start; };

    // 8. Each hole goes to the smallest face that contains it and shares no point with it.
    std::vector<Bounds>& bounds = w.bounds;
    bounds.resize(faces_c.size());
    for (size_t f = 0; f < faces_c.size(); ++f) {
        Bounds b{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                 -std::numeric_limits<double>::infinity()};
        const uint32_t* ring = points_of(faces_c[f]);
        for (uint32_t i = 0; i < faces_c[f].count; ++i) {
            const uint32_t p = ring[i];
            b.y0 = std::min(b.y0, pts[p].y);
            b.y1 = std::max(b.y1, pts[p].y);
            b.x1 = std::max(b.x1, std::fabs(pts[p].x));
        }
        bounds[f] = b;
    }
    std::vector<uint32_t>& hole_face = w.hole_face;
    hole_face.assign(holes_c.size(), UINT32_MAX);
    std::vector<uint32_t>& hole_mark = w.hole_mark;
    hole_mark.assign(pts.size(), std::numeric_limits<uint32_t>::max());
    std::vector<uint32_t>& loop = w.loop;
    for (size_t hc = 0; hc < holes_c.size(); ++hc) {
        const Cycle& hole = holes_c[hc];
        const uint32_t* hole_ring = points_of(hole);
        for (uint32_t i = 0; i < hole.count; ++i) hole_mark[hole_ring[i]] = static_cast<uint32_t>(hc);
        const Point2d probe = pts[hole_ring[0]];
        size_t best = faces_c.size();
        for (size_t f = 0; f < faces_c.size(); ++f) {
            // Outside the face's rows no edge straddles the probe; far right of it none lies
            // beyond it either (the margin covers rounding of the crossing abscissa).
            if (probe.y < bounds[f].y0 || probe.y >= bounds[f].y1) continue;
            if (probe.x > bounds[f].x1 * (1.0 + 1e-9) + 1e-300) continue;
            const uint32_t* ring = points_of(faces_c[f]);
            bool shares = false;
            for (uint32_t i = 0; i < faces_c[f].count; ++i) {
                if (hole_mark[ring[i]] == hc) {
                    shares = true;
                    break;
                }
            }
            if (shares) continue;
            loop.assign(ring, ring + faces_c[f].count);
            if (!loop_contains_point(probe, loop, pts)) continue;
            if (best == faces_c.size() || faces_c[f].area < faces_c[best].area) best = f;
        }
        if (best != faces_c.size()) hole_face[hc] = static_cast<uint32_t>(best);
    }
    // The holes of each face in hole order, as runs of one list.
    std::vector<uint32_t>& attached_first = w.attached_first;
    attached_first.assign(faces_c.size() + 1, 0);
    for (uint32_t f : hole_face) {
        if (f != UINT32_MAX) ++attached_first[f + 1];
    }
    for (size_t f = 0; f < faces_c.size(); ++f) attached_first[f + 1] += attached_first[f];
    std::vector<uint32_t>& attached = w.attached;
    attached.resize(attached_first.back());
    {
        std::vector<uint32_t>& fill = w.fill;
        fill.assign(attached_first.begin(), attached_first.end() - 1);
        for (size_t hc = 0; hc < holes_c.size(); ++hc) {
            if (hole_face[hc] != UINT32_MAX) attached[fill[hole_face[hc]]++] = static_cast<uint32_t>(hc);
        }
    }

    // 9. Faces with positive net area that triangulate.
    std::vector<Vec2>& outer = w.outer;
    std::vector<Vec2>& all_points = w.all_points;
    std::vector<std::vector<Vec2>>& holes = w.holes;
    result.faces.reserve(faces_c.size());
    for (size_t f = 0; f < faces_c.size(); ++f) {
        const uint32_t* face_holes = attached.data() + attached_first[f];
        const size_t hole_count = attached_first[f + 1] - attached_first[f];
        double net = faces_c[f].area;
        for (size_t i = 0; i < hole_count; ++i) net -= std::fabs(holes_c[face_holes[i]].area);
        const float net_area = static_cast<float>(net);
        if (!(net_area > 0.0f)) continue;
        const uint32_t* ring = points_of(faces_c[f]);
        outer.clear();
        for (uint32_t i = 0; i < faces_c[f].count; ++i) outer.push_back(result.points[ring[i]]);
        all_points.assign(outer.begin(), outer.end());
        holes.resize(hole_count);
        for (size_t i = 0; i < hole_count; ++i) {
            const Cycle& hole = holes_c[face_holes[i]];
            const uint32_t* hole_ring = points_of(hole);
            std::vector<Vec2>& hole_points = holes[i];
            hole_points.clear();
            for (uint32_t k = 0; k < hole.count; ++k) hole_points.push_back(result.points[hole_ring[k]]);
            all_points.insert(all_points.end(), hole_points.begin(), hole_points.end());
        }
        const std::vector<TriangleIndices> tris = triangulate_with_holes(outer, holes);
        if (tris.empty()) continue;
        size_t best = 0;
        float best_area = -1.0f;
        for (size_t i = 0; i < tris.size(); ++i) {
            const float a = std::fabs(triangle_signed_area_2d(
                all_points[tris[i].a], all_points[tris[i].b], all_points[tris[i].c]));
            if (a > best_area) {
                best_area = a;
                best = i;
            }
        }
        const Vec2 a = all_points[tris[best].a];
        const Vec2 b = all_points[tris[best].b];
        const Vec2 c = all_points[tris[best].c];
        PlanarFace face;
        face.outer.assign(ring, ring + faces_c[f].count);
        face.holes.reserve(hole_count);
        for (size_t i = 0; i < hole_count; ++i) {
            const Cycle& hole = holes_c[face_holes[i]];
            face.holes.emplace_back(points_of(hole), points_of(hole) + hole.count);
        }
        face.label_point = Vec2{(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f};
        face.area = net_area;
        result.faces.push_back(std::move(face));
    }
    return result;
}

}  // namespace zelkor
