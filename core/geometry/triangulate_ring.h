// The working ring of the triangulator and the small predicates its hole joining and ear
// clipping share (scaled 64-bit coordinates, fixed tolerances). Internal to the triangulator.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "core/foundation/parallel.h"
#include "core/geometry/polygon2d.h"

namespace zelkor::triangulation {

// ---- arrays kept from one call to the next ----
// The triangulator's working arrays keep their memory from one call to the next on the same
// thread: memory fresh from the system costs a page fault per page touched, which on a face of
// a few thousand corners weighs more than the work done on it. A thread keeps at most
// kScratchBytes of such arrays; larger ones are let go.
constexpr size_t kScratchBytes = size_t{8} << 20;

inline size_t& scratch_bytes_kept() {
    thread_local size_t bytes = 0;
    return bytes;
}

template <typename T>
std::vector<std::vector<T>>& scratch_pool() {
    thread_local std::vector<std::vector<T>> pool;
    return pool;
}

// An empty array, with the memory of one given back earlier on this thread if there is one.
template <typename T>
std::vector<T> take_scratch() {
    std::vector<std::vector<T>>& pool = scratch_pool<T>();
    if (pool.empty()) return {};
    std::vector<T> v = std::move(pool.back());
    pool.pop_back();
    scratch_bytes_kept() -= v.capacity() * sizeof(T);
    v.clear();
    return v;
}

template <typename T>
void give_scratch(std::vector<T>&& v) {
    const size_t bytes = v.capacity() * sizeof(T);
    if (bytes == 0 || scratch_bytes_kept() + bytes > kScratchBytes) return;
    scratch_bytes_kept() += bytes;
    scratch_pool<T>().push_back(std::move(v));
}

// A working array that comes from and goes back to its thread's kept arrays.
template <typename T>
class ScratchVector : public std::vector<T> {
  public:
    ScratchVector() : std::vector<T>(take_scratch<T>()) {}
    explicit ScratchVector(std::vector<T>&& v) : std::vector<T>(std::move(v)) {}
    ScratchVector(const ScratchVector&) = delete;
    ScratchVector& operator=(const ScratchVector&) = delete;
    ~ScratchVector() { give_scratch(std::move(static_cast<std::vector<T>&>(*this))); }
};

// ---- loops over the items of a large face ----
// body(first, last, chunk) for the chunks [k * chunk, min((k + 1) * chunk, n)) of the items
// 0..n-1, on the thread pool, where there are at least `least` items; otherwise once for all
// of them (chunk 0) on this thread, since a round trip through the pool costs some
// microseconds and small faces are mostly triangulated from parallel loops already. The
// chunks run in no set order, so a body writes only its own items' or chunk's outputs; an
// array it takes from its thread's kept arrays goes back before it returns (the thread may
// be a worker). The first exception a chunk throws is thrown again once all have run.
template <typename Body>
void for_chunks(size_t n, size_t chunk, size_t least, Body&& body) {
    if (n == 0) return;
    if (n < least || n <= chunk) {
        body(size_t{0}, n, size_t{0});
        return;
    }
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    parallel_chunks(n, chunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
        try {
            body(static_cast<size_t>(first), static_cast<size_t>(last), static_cast<size_t>(k));
        } catch (...) {
            if (!failed.exchange(true)) failure = std::current_exception();
        }
    });
    if (failure) std::rethrow_exception(failure);
}

// What one pass over the items 0..n-1 in order appends to `out`, made by for_chunks: chunk 0
// appends to `out` itself, each other chunk to a list of its own, and those lists then follow
// in the chunks' order, so `out` is the same for any number of threads.
template <typename T, typename Body>
void gather_in_order(size_t n, size_t chunk, size_t least, std::vector<T>& out, Body&& body) {
    const size_t chunks = n < least || n <= chunk ? 1 : (n + chunk - 1) / chunk;
    std::vector<std::vector<T>> later(chunks - 1);
    for_chunks(n, chunk, least, [&](size_t first, size_t last, size_t k) {
        body(first, last, k == 0 ? out : later[k - 1]);
    });
    for (const std::vector<T>& part : later) out.insert(out.end(), part.begin(), part.end());
}

constexpr double kTol = 1e-12;          // cross products and shoelace sums (scaled units)
constexpr double kSameSquared = 1e-18;  // squared distance of coincident points

struct TriPoint {
    double x = 0.0;
    double y = 0.0;
    uint32_t index = 0;
};

inline double cross2(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

// cross(b - a, c - a)
inline double orient(const TriPoint& a, const TriPoint& b, const TriPoint& c) {
    return cross2(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
}

inline double dist2(const TriPoint& a, const TriPoint& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

inline bool segments_cross_strictly(const TriPoint& p1, const TriPoint& p2, const TriPoint& q1,
                                    const TriPoint& q2) {
    // Both ends of p on one side of q's line (or either on it) decide without q's ends.
    const double o1 = orient(q1, q2, p1);
    const double o2 = orient(q1, q2, p2);
    if (std::fabs(o1) <= kTol || std::fabs(o2) <= kTol || (o1 > 0.0) == (o2 > 0.0)) return false;
    const double o3 = orient(p1, p2, q1);
    const double o4 = orient(p1, p2, q2);
    if (std::fabs(o3) <= kTol || std::fabs(o4) <= kTol) return false;
    return (o3 > 0.0) != (o4 > 0.0);
}

// Twice the signed area of a ring (positive counter-clockwise).
inline double shoelace(const std::vector<TriPoint>& ring) {
    double sum = 0.0;
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
        const TriPoint& a = ring[i];
        const TriPoint& b = ring[(i + 1) % n];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

// The bounding box of a non-empty point list.
struct TriBox {
    double x0, y0, x1, y1;
};

inline TriBox bounds(const std::vector<TriPoint>& pts) {
    TriBox b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const TriPoint& p : pts) {
        b.x0 = std::min(b.x0, p.x);
        b.x1 = std::max(b.x1, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

// A grid of side x side square cells over a box; points outside it (or not numbers) fall in
// its border cells.
struct SquareGrid {
    double x0 = 0.0, y0 = 0.0, inv = 0.0;
    int side = 1;
    double below_side = 0.0;  // the largest value below `side`: cells past the last clamp to it

    SquareGrid(const TriBox& box, int cells_per_side)
        : x0(box.x0), y0(box.y0), side(cells_per_side) {
        const double span = std::max(box.x1 - box.x0, box.y1 - box.y0);
        inv = span > 0.0 && std::isfinite(span) ? side / span : 0.0;
        below_side = std::nextafter(static_cast<double>(side), 0.0);
    }
    // (A position of at least `side` becomes below_side, which truncates to side - 1, and one
    // below it stays as it is: no value lies between the two.)
    int at(double v, double origin) const {
        const double c = (v - origin) * inv;
        if (!(c > 0.0)) return 0;
        return static_cast<int>(std::min(c, below_side));
    }
    int cx(double x) const { return at(x, x0); }
    int cy(double y) const { return at(y, y0); }
    size_t cells() const { return static_cast<size_t>(side) * side; }
    size_t cell(int gx, int gy) const { return static_cast<size_t>(gy) * side + gx; }

    // Visits the cells along the segment from p to q, from p's end, piece by piece: each
    // piece is at most a cell long, and its box, padded against rounding, holds every point
    // of the segment between its ends. A cell may come more than once. Stops when visit
    // returns true, and returns whether it did.
    template <typename Visit>
    bool along(const TriPoint& p, const TriPoint& q, Visit&& visit) const {
        const double len = std::sqrt(dist2(p, q));
        const int pieces =
            std::max(1, static_cast<int>(std::min(std::ceil(len * inv), 4.0 * side)));
        constexpr double kPad = 1e-9;
        int last_x0 = -1, last_x1 = -1, last_y0 = -1, last_y1 = -1;
        for (int s = 0; s < pieces; ++s) {
            const double t0 = static_cast<double>(s) / pieces;
            const double t1 = static_cast<double>(s + 1) / pieces;
            const double ax = p.x + (q.x - p.x) * t0, ay = p.y + (q.y - p.y) * t0;
            const double bx = s + 1 == pieces ? q.x : p.x + (q.x - p.x) * t1;
            const double by = s + 1 == pieces ? q.y : p.y + (q.y - p.y) * t1;
            const int gx0 = cx(std::min(ax, bx) - kPad), gx1 = cx(std::max(ax, bx) + kPad);
            const int gy0 = cy(std::min(ay, by) - kPad), gy1 = cy(std::max(ay, by) + kPad);
            for (int gy = gy0; gy <= gy1; ++gy) {
                for (int gx = gx0; gx <= gx1; ++gx) {
                    // Cells the previous piece looked at hold nothing new.
                    if (gx >= last_x0 && gx <= last_x1 && gy >= last_y0 && gy <= last_y1) continue;
                    if (visit(cell(gx, gy))) return true;
                }
            }
            last_x0 = gx0;
            last_x1 = gx1;
            last_y0 = gy0;
            last_y1 = gy1;
        }
        return false;
    }
};

// Calls row(gy, gx0, gx1) for the rows of grid cells that the triangle a, b, c (either
// orientation, not level) reaches, from the bottom, with the columns that its part in that
// row reaches, widened a little every way against rounding (a box of few cells is given
// whole; gx0 > gx1 where nothing is reached). Stops when row returns true, and returns whether
// it did.
template <typename Row>
bool rows_over_triangle(const SquareGrid& grid, const TriPoint& a, const TriPoint& b,
                        const TriPoint& c, Row&& row) {
    const int x0 = grid.cx(std::min({a.x, b.x, c.x}));
    const int x1 = grid.cx(std::max({a.x, b.x, c.x}));
    const int y0 = grid.cy(std::min({a.y, b.y, c.y}));
    const int y1 = grid.cy(std::max({a.y, b.y, c.y}));
    constexpr int kSmallBox = 16;
    if ((x1 - x0 + 1) * (y1 - y0 + 1) <= kSmallBox || !(grid.inv > 0.0)) {
        for (int gy = y0; gy <= y1; ++gy) {
            if (row(gy, x0, x1)) return true;
        }
        return false;
    }
    // The triangle's part in a row reaches the abscissae of its sections at the row's two
    // ends and of the corners within the row. All in cell units, corners by height.
    struct CellPoint {
        double u, v;
    };
    CellPoint lo{(a.x - grid.x0) * grid.inv, (a.y - grid.y0) * grid.inv};
    CellPoint mid{(b.x - grid.x0) * grid.inv, (b.y - grid.y0) * grid.inv};
    CellPoint hi{(c.x - grid.x0) * grid.inv, (c.y - grid.y0) * grid.inv};
    if (mid.v < lo.v) std::swap(lo, mid);
    if (hi.v < mid.v) std::swap(mid, hi);
    if (mid.v < lo.v) std::swap(lo, mid);
    // (A level triangle gives slopes that are not numbers; its rows are then given whole.)
    const double long_slope = (hi.u - lo.u) / (hi.v - lo.v);
    const double low_slope = mid.v > lo.v ? (mid.u - lo.u) / (mid.v - lo.v) : 0.0;
    const double high_slope = hi.v > mid.v ? (hi.u - mid.u) / (hi.v - mid.v) : 0.0;
    auto chain = [&](double v) {
        return v <= mid.v ? lo.u + (v - lo.v) * low_slope : mid.u + (v - mid.v) * high_slope;
    };
    const double pad = 1e-9 * grid.inv;
    for (int gy = y0; gy <= y1; ++gy) {
        const double va = std::max(lo.v, gy - pad);
        const double vb = std::min(hi.v, gy + 1 + pad);
        const double la = lo.u + (va - lo.v) * long_slope;
        const double lb = lo.u + (vb - lo.v) * long_slope;
        const double ca = chain(va), cb = chain(vb);
        double e0 = std::min(std::min(la, lb), std::min(ca, cb));
        double e1 = std::max(std::max(la, lb), std::max(ca, cb));
        if (mid.v >= va && mid.v <= vb) {
            e0 = std::min(e0, mid.u);
            e1 = std::max(e1, mid.u);
        }
        e0 -= pad;
        e1 += pad;
        // Comparisons that fail for numbers that are not give the whole row.
        const int gx0 = e0 > x0 ? static_cast<int>(e0) : x0;
        const int gx1 = e1 < x1 ? static_cast<int>(e1) : x1;
        if (row(gy, gx0, gx1)) return true;
    }
    return false;
}

// An edge of an input ring, from its point to the next.
using TriEdge = std::pair<TriPoint, TriPoint>;

// The pairs of edges that cross strictly (i < j, by position in `edges`, in no set order),
// found through a grid: each edge meets only the edges that share a cell with it (an edge over
// many cells meets every edge). Edges with coordinates that are not numbers cross nothing.
void crossing_pairs(const std::vector<TriEdge>& edges,
                    std::vector<std::pair<uint32_t, uint32_t>>& pairs);

// Whether the written rules can be known, without joining and clipping, to leave the face
// (the counter-clockwise outer ring, the clockwise holes) uncleared. Their clipper cuts ears
// that wind counter-clockwise and drops corners whose triangle has twice an area of at most
// kTol: each cut takes one from the ring's winding number over the ear, each drop changes it
// by one over at most kTol / 2 of area, and a ring used up winds round nothing. So a ring of
// n corners that it clears winds negatively round no region of more than n kTol / 2 (plus
// what the joining's drops of repeated points can change). Where an edge crosses the edge
// two after it (a small loop of a ring), the four sectors of a disc about the crossing that
// no other edge meets each wind a fixed number of times; one that winds negatively and is
// larger than that is the proof. Only such near crossings, and on a small face (at most 128
// corners) those of two rings, are looked at, a few of them with the largest discs; false
// where none proves it (the face may still fail). Cost: a pass over the edges, and a few more
// where such a crossing is found.
//
// The test in its two steps: the pass over the edges that finds the crossings to look at
// (made by the constructor), then the look at them (proven, once), which costs more and so
// may run beside other work where there is something to look at.
class UnclearableTest {
  public:
    UnclearableTest(const std::vector<TriPoint>& outer,
                    const std::vector<std::vector<TriPoint>>& holes);
    // Whether proven has crossings to look at: without, it is false at once.
    bool has_crossings() const { return !pairs_.empty() || small_; }
    bool proven();

  private:
    const std::vector<TriPoint>& outer_;
    const std::vector<std::vector<TriPoint>>& holes_;
    ScratchVector<std::pair<uint32_t, uint32_t>> pairs_;  // the small loops' crossings
    ScratchVector<TriBox> box_;  // the edges' boxes (ring after ring on a small face)
    size_t corners_ = 0;
    bool small_ = false;  // whether crossings of two rings are looked at too
};

inline bool written_rules_cannot_clear(const std::vector<TriPoint>& outer,
                                       const std::vector<std::vector<TriPoint>>& holes) {
    return UnclearableTest(outer, holes).proven();
}

// Where a hole's corner coincides with the ring's corner p: whether the hole's own wedge
// (from its previous to its next point, counter-clockwise, for a clockwise hole) lies inside
// the region's wedge at that visit of the ring (from the ring's next point round to its
// previous one), with a slack of 1e-9 in the angles. Only then does the splice keep both
// sides of the joined ring apart; a ring that passes a point several times has one such
// visit per wedge. The angles are computed only where their order is not plain.
bool touch_keeps_inside(const TriPoint& p, const TriPoint& ring_prev, const TriPoint& ring_next,
                        const TriPoint& hole_prev, const TriPoint& hole_next);

// In place: drops points that repeat the previously kept one, then a tail that returns to
// the first point.
void clean_tri_ring(std::vector<TriPoint>& ring);

// What tells work whose result may turn out not to be needed to stop: its flag raised, or
// that of an outer signal (the work it is part of).
struct StopSignal {
    const std::atomic<bool>* flag = nullptr;
    const StopSignal* outer = nullptr;
};

// Joins the holes (clockwise, in the order given) into a copy of the counter-clockwise outer
// ring by bridges and returns the joined ring. With `touching` clear these are the written
// levels; with it set (the second attempt, for rings the first could not clear) a touching
// pair is taken only at a visit whose wedge holds the hole, and bridges of zero length or
// through a corner are not clear. Cost: near n log n for holes spread over the face (the
// nearest pairs and the edges a bridge may cross come from grids).
// Once `stop` (where given) is raised, the joining gives up before its next hole and returns
// an empty ring.
std::vector<TriPoint> join_holes(const std::vector<TriPoint>& outer,
                                 const std::vector<std::vector<TriPoint>>& holes, bool touching,
                                 const StopSignal* stop = nullptr);

// Whether work whose result may turn out not to be needed has been told to stop: by its own
// flag, or by that of the work it is part of.
inline bool stop_raised(const StopSignal* stop) {
    for (; stop != nullptr; stop = stop->outer) {
        if (stop->flag != nullptr && stop->flag->load(std::memory_order_relaxed)) return true;
    }
    return false;
}

// Whether the ear test may read a cell's corners four at a time in AVX registers where the
// machine has them (it may unless this is cleared). The triangles are the same either way;
// tests clear it to compare the two.
std::atomic<bool>& wide_ear_test_allowed();

// Clips a joined ring (counter-clockwise, holes bridged in) by the written rules, or with
// `touching` set by the touching rules; the triangles (partial where the clipper stalls), and
// in `cleared` whether it used the ring up. Once `stop` (where given) is raised the clipper
// gives up at its next ear, the ring not cleared.
std::vector<TriangleIndices> clip_joined_ring(std::vector<TriPoint> ring, bool touching,
                                              bool& cleared,
                                              const StopSignal* stop = nullptr);

// One piece of a region cut apart at its touching points: a counter-clockwise outer ring and
// the clockwise rings of the holes inside it.
struct TouchingPiece {
    std::vector<TriPoint> outer;
    std::vector<std::vector<TriPoint>> holes;
};

// Cuts the region of the counter-clockwise outer ring less the clockwise holes apart where its
// rings touch (a point that two rings, or one ring twice, pass through): at such a point every
// arriving edge goes on along the leaving edge met first clockwise from it, so that each pass
// bounds one wedge of the region, and the rings then fall into the region's pieces (rings
// winding counter-clockwise) and the boundaries of clusters of touching holes (clockwise), each
// cluster going to the smallest piece around it. Edges must already meet only at shared
// corners (split_edges_at_touching_corners). Spikes of no width fall out as rings of no area.
// False where the passes through a point cannot be paired that way (rings that cross there).
// Cost: a sort of the corners, and a pass over the pieces' edges for each cluster.
bool split_at_touching_points(const std::vector<TriPoint>& outer,
                              const std::vector<std::vector<TriPoint>>& holes,
                              std::vector<TouchingPiece>& pieces);

}  // namespace zelkor::triangulation
