// Hole joining of the triangulator: each hole in turn is joined to the working ring by the
// nearest acceptable bridge, and the ring is cleaned where the splice made points repeat. The
// ring is a linked list whose order labels stand for positions (so ties between equally near
// pairs fall as by position); the nearest pairs come in distance bands from a grid over every
// point, and the edges a bridge may cross from a grid over every edge, so a face of n corners
// with h holes costs close to n log n instead of n per hole and n per tested bridge. Also here:
// cutting a region apart at the points where its rings touch, for faces no joined ring clears.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/geometry/triangulate_ring.h"

namespace zelkor::triangulation {

void clean_tri_ring(std::vector<TriPoint>& ring) {
    size_t kept = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        if (kept == 0 || dist2(ring[i], ring[kept - 1]) > kSameSquared) ring[kept++] = ring[i];
    }
    ring.resize(kept);
    while (ring.size() >= 2 && dist2(ring.back(), ring.front()) <= kSameSquared) ring.pop_back();
}

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

bool inside_corner_wedge(const TriPoint& a, const TriPoint& b, const TriPoint& c,
                         const TriPoint& p) {
    if (cross2(c.x - b.x, c.y - b.y, a.x - b.x, a.y - b.y) >= -kTol) {
        return cross2(p.x - b.x, p.y - b.y, a.x - b.x, a.y - b.y) > kTol &&
               cross2(b.x - p.x, b.y - p.y, c.x - p.x, c.y - p.y) > kTol;
    }
    return cross2(p.x - b.x, p.y - b.y, c.x - b.x, c.y - b.y) < -kTol ||
           cross2(b.x - p.x, b.y - p.y, a.x - p.x, a.y - p.y) < -kTol;
}

// Angle of v measured counter-clockwise from the direction `from`, in [0, 2 pi).
double angle_from(const TriPoint& from, const TriPoint& v) {
    double a = std::atan2(cross2(from.x, from.y, v.x, v.y), from.x * v.x + from.y * v.y);
    if (a < 0.0) a += 2.0 * M_PI;
    return a;
}

// The order of the angles of u and v, counter-clockwise from the direction d in [0, 2 pi),
// where it is plain: -1 (u's is less by over 1e-7), 1 (greater by over 1e-7), or 0 (closer, or
// either direction within 1e-7 of d's line, where only the angles themselves tell).
int plain_angle_order(double dx, double dy, const TriPoint& u, const TriPoint& v) {
    auto away = [&](const TriPoint& w) {
        return std::fabs(cross2(dx, dy, w.x, w.y)) >
               1e-7 * std::sqrt((dx * dx + dy * dy) * (w.x * w.x + w.y * w.y));
    };
    if (!away(u) || !away(v)) return 0;
    // Below pi, or above it (never near either, so the angles are at least 1e-7 apart).
    const bool u_low = cross2(dx, dy, u.x, u.y) > 0.0;
    const bool v_low = cross2(dx, dy, v.x, v.y) > 0.0;
    if (u_low != v_low) return u_low ? -1 : 1;
    // In the same half turn the sine of the difference has its sign.
    const double c = cross2(u.x, u.y, v.x, v.y);
    if (!(std::fabs(c) > 1e-7 * std::sqrt((u.x * u.x + u.y * u.y) * (v.x * v.x + v.y * v.y)))) {
        return 0;
    }
    return c > 0.0 ? -1 : 1;
}

}  // namespace

// Built as one piece, so that the angle orders stay inline however the rest of the file grows
// (it runs for every coincident pair of the touching rules' first level).
[[gnu::flatten]] bool touch_keeps_inside(const TriPoint& p, const TriPoint& ring_prev,
                                         const TriPoint& ring_next, const TriPoint& hole_prev,
                                         const TriPoint& hole_next) {
    auto dir = [&](const TriPoint& q) { return TriPoint{q.x - p.x, q.y - p.y, 0}; };
    const TriPoint dn = dir(ring_next);
    // Where the angles are plainly apart (by far more than the slack below), their order
    // decides without computing them. The ring's back direction is then away from dn, so
    // its angle is not 0.
    const int back_on = plain_angle_order(dn.x, dn.y, dir(hole_prev), dir(hole_next));
    const int on_top = plain_angle_order(dn.x, dn.y, dir(hole_next), dir(ring_prev));
    if (back_on != 0 && on_top != 0) return back_on < 0 && on_top < 0;
    const double ring_back = angle_from(dn, dir(ring_prev));
    const double hole_back = angle_from(dn, dir(hole_prev));
    const double hole_on = angle_from(dn, dir(hole_next));
    constexpr double kSlack = 1e-9;
    const double top = ring_back == 0.0 ? 2.0 * M_PI : ring_back;
    return hole_back <= hole_on + kSlack && hole_on <= top + kSlack;
}

namespace {

// A bridge from a to b that edges are tested against, its box and direction made once.
struct BridgeSegment {
    const TriPoint& a;
    const TriPoint& b;
    double lo_x, hi_x, lo_y, hi_y;
    double dx, dy;

    BridgeSegment(const TriPoint& from, const TriPoint& to)
        : a(from),
          b(to),
          lo_x(std::min(from.x, to.x)),
          hi_x(std::max(from.x, to.x)),
          lo_y(std::min(from.y, to.y)),
          hi_y(std::max(from.y, to.y)),
          dx(to.x - from.x),
          dy(to.y - from.y) {}

    // Whether the boxes of the bridge and the edge from q1 to q2 are apart: disjoint boxes
    // cannot give opposite orientations on both sides.
    bool boxes_apart(const TriPoint& q1, const TriPoint& q2) const {
        return std::max(q1.x, q2.x) < lo_x || std::min(q1.x, q2.x) > hi_x ||
               std::max(q1.y, q2.y) < lo_y || std::min(q1.y, q2.y) > hi_y;
    }

    // segments_cross_strictly(a, b, q1, q2), its two halves the other way round: first
    // whether the edge's ends lie on either side of the bridge's line (orient(a, b, q) by the
    // same operations, the bridge's direction made once), which most edges near a bridge
    // fail, then whether the bridge's ends lie on either side of the edge's. The answer is
    // the six tests taken together, so their order does not change it.
    bool crossed_strictly(const TriPoint& q1, const TriPoint& q2) const {
        const double o3 = cross2(dx, dy, q1.x - a.x, q1.y - a.y);
        const double o4 = cross2(dx, dy, q2.x - a.x, q2.y - a.y);
        if (std::fabs(o3) <= kTol || std::fabs(o4) <= kTol || (o3 > 0.0) == (o4 > 0.0)) {
            return false;
        }
        const double o1 = orient(q1, q2, a);
        const double o2 = orient(q1, q2, b);
        if (std::fabs(o1) <= kTol || std::fabs(o2) <= kTol) return false;
        return (o1 > 0.0) != (o2 > 0.0);
    }
};

class HoleJoiner {
  public:
    HoleJoiner(const std::vector<TriPoint>& outer, const std::vector<std::vector<TriPoint>>& holes,
               bool touching)
        : touching_(touching) {
        size_t total = outer.size();
        for (const auto& h : holes) total += h.size();
        const size_t capacity = total + 2 * holes.size();
        pt_.reserve(capacity);
        next_.reserve(capacity);
        prev_.reserve(capacity);
        label_.reserve(capacity);
        state_.reserve(capacity);
        in_cell_next_.reserve(capacity);
        in_ring_cell_next_.reserve(capacity);
        seen_.reserve(capacity);
        node_cell_.reserve(capacity);
        // Every corner's record at once, the outer ring's first (its nodes are 0 to n - 1),
        // then each hole's, each ring linked round.
        const size_t n = outer.size();
        pt_.assign(outer.begin(), outer.end());
        for (const auto& h : holes) pt_.insert(pt_.end(), h.begin(), h.end());
        next_.resize(total);
        prev_.resize(total);
        label_.assign(total, 0);
        state_.assign(total, kHole);
        std::fill_n(state_.begin(), n, kRing);
        in_cell_next_.assign(total, kNone);
        in_ring_cell_next_.assign(total, kNone);
        seen_.assign(total, 0);
        node_cell_.resize(total);
        link_round(0, n);
        head_ = 0;
        ring_count_ = n;
        relabel();
        uint32_t base = static_cast<uint32_t>(n);
        holes_.resize(holes.size());
        for (size_t k = 0; k < holes.size(); ++k) {
            const uint32_t m = static_cast<uint32_t>(holes[k].size());
            holes_[k] = HoleSpan{base, m};
            link_round(base, m);
            base += m;
        }
        build_grids();
    }

    std::vector<TriPoint> run(const StopSignal* stop) {
        for (size_t k = 0; k < holes_.size(); ++k) {
            if (stop_raised(stop)) return {};
            bridge_hole(k);
        }
        std::vector<TriPoint> ring = take_scratch<TriPoint>();
        ring.resize(ring_count_);
        uint32_t p = head_;
        for (size_t step = 0; step < ring_count_; ++step, p = next_[p]) ring[step] = pt_[p];
        return ring;
    }

  private:
    enum State : uint8_t { kDead, kRing, kHole };
    static constexpr uint64_t kLabelEnd = uint64_t{1} << 63;
    static constexpr int kLongCells = 16;  // edges over more cells are kept in one list

    struct Pair {
        double d2;
        uint64_t label;  // the ring point's order label: its position in the ring
        uint32_t j;      // position in the hole
        uint32_t node;   // the ring point, and kInCorners once level 1 found it in both corners
    };
    static constexpr uint32_t kInCorners = 0x80000000u;
    static uint32_t node_of(const Pair& p) { return p.node & ~kInCorners; }
    struct EdgeEntry {
        uint32_t from;
        uint32_t to;
        uint32_t next;  // next entry of the same cell
    };

    // An edge that blocked a bridge.
    struct Blocker {
        uint32_t from = kNone, to = kNone;
    };
    // A hole point's latest blocker, with what testing it against a bridge from the hole
    // point needs that does not depend on the bridge's ring end (see prepare_latest).
    struct LatestBlocker {
        uint32_t from = kNone, to = kNone;
        bool plain = false;      // some point is not a finite number: crosses_bridge decides
        bool may_cross = false;  // h is not an end of the edge nor within kTol of its line
        bool h_above = false;    // orient(q1, q2, h) > 0
        double q1x = 0.0, q1y = 0.0, q2x = 0.0, q2y = 0.0, dqx = 0.0, dqy = 0.0;
        double hx = 0.0, hy = 0.0;
        double x_hi = 0.0, x_lo = 0.0, y_hi = 0.0, y_lo = 0.0;  // a ring end beyond is clear
        // For cell_in_shadow: whether the edge can shade a cell at all (the cells hold their
        // points and the edge may cross), and its three orientations as k + kx x + ky y of the
        // bridge's far end, made once here instead of at every cell.
        bool shades = false;
        double k1 = 0.0, k1x = 0.0, k1y = 0.0;  // orient(q1, q2, a)
        double k3 = 0.0, k3x = 0.0, k3y = 0.0;  // orient(a, h, q1)
        double k4 = 0.0, k4x = 0.0, k4y = 0.0;  // orient(a, h, q2)
    };

    static bool pair_less(const Pair& a, const Pair& b) {
        if (a.d2 != b.d2) return a.d2 < b.d2;
        if (a.label != b.label) return a.label < b.label;
        return a.j < b.j;
    }

    // The nodes from base to base + m - 1 as a ring, in their order.
    void link_round(uint32_t base, size_t m) {
        for (uint32_t k = 0; k < m; ++k) {
            next_[base + k] = base + k + 1;
            prev_[base + k] = base + k - 1;
        }
        if (m > 0) {
            next_[base + m - 1] = base;
            prev_[base] = static_cast<uint32_t>(base + m - 1);
        }
    }

    // A new node at node `of`'s point, in its cells. Built as one piece: the arrays' appends
    // stay inline however the rest of the file grows.
    [[gnu::flatten]] uint32_t copy_node(uint32_t of, State state) {
        const uint32_t id = static_cast<uint32_t>(pt_.size());
        const TriPoint p = pt_[of];
        const CellXY cell = node_cell_[of];
        pt_.push_back(p);
        next_.push_back(id);
        prev_.push_back(id);
        label_.push_back(0);
        state_.push_back(state);
        in_cell_next_.push_back(kNone);
        in_ring_cell_next_.push_back(kNone);
        seen_.push_back(0);
        node_cell_.push_back(cell);
        return id;
    }

    // Labels that increase along the ring from the head, evenly spread.
    void relabel() {
        const uint64_t step = (kLabelEnd >> 1) / (static_cast<uint64_t>(ring_count_) + 1);
        uint32_t p = head_;
        for (size_t k = 0; k < ring_count_; ++k, p = next_[p]) label_[p] = (k + 1) * step;
    }

    // ---- grids over every point and every edge ----

    void build_grids() {
        const TriBox box = bounds(pt_);
        const double x0 = box.x0, x1 = box.x1, y0 = box.y0, y1 = box.y1;
        min_x_ = x0;
        min_y_ = y0;
        reach_ = std::hypot(x1 - x0, y1 - y0);
        const double span = std::max(x1 - x0, y1 - y0);
        side_ = static_cast<int>(
            std::clamp(std::ceil(std::sqrt(static_cast<double>(pt_.size()))), 1.0, 1024.0));
        if (span > 0.0 && std::isfinite(span)) {
            cell_ = span / side_;
            inv_cell_ = side_ / span;
        } else {
            side_ = 1;
            cell_ = 1.0;
            inv_cell_ = 0.0;
        }
        grid_ = SquareGrid(box, side_);
        for (ScratchVector<double>* a : {&col_near2_, &col_far2_, &row_near2_, &row_far2_, &col_lo_,
                                         &col_hi_, &row_lo_, &row_hi_}) {
            a->resize(static_cast<size_t>(side_));
        }
        // Each column's and row's sides, widened by kCellPad against rounding.
        for (int c = 0; c < side_; ++c) {
            const size_t k = static_cast<size_t>(c);
            col_lo_[k] = min_x_ + c * cell_ - kCellPad;
            col_hi_[k] = col_lo_[k] + cell_ + 2.0 * kCellPad;
            row_lo_[k] = min_y_ + c * cell_ - kCellPad;
            row_hi_[k] = row_lo_[k] + cell_ + 2.0 * kCellPad;
        }
        const size_t cells = static_cast<size_t>(side_) * side_;
        point_head_.assign(cells, kNone);
        ring_head_.assign(cells, kNone);
        row_words_ = (static_cast<size_t>(side_) + 63) / 64;
        ring_rows_.assign(row_words_ * static_cast<size_t>(side_), 0);
        edge_head_.assign(cells, kNone);
        edges_.reserve(4 * pt_.size());
        // Each point's cell, once: an edge's box takes the least and greatest of its ends'
        // cells, which are the cells of its box's sides (cell_of keeps the order of numbers).
        // A coordinate that is not a number has no order, so there the sides are measured.
        cells_in_order_ = true;
        for (uint32_t p = 0; p < pt_.size(); ++p) {
            const TriPoint& q = pt_[p];
            cells_in_order_ = cells_in_order_ && !std::isnan(q.x) && !std::isnan(q.y);
            node_cell_[p] = CellXY{static_cast<uint16_t>(cell_of(q.x, min_x_)),
                                   static_cast<uint16_t>(cell_of(q.y, min_y_))};
        }
        for (uint32_t p = 0; p < pt_.size(); ++p) insert_point(p);
        for (uint32_t p = 0; p < ring_count_; ++p) insert_ring_point(p);
        for (uint32_t p = 0; p < pt_.size(); ++p) register_edge(p);
        cells_hold_points_ = cells_in_order_ && inv_cell_ > 0.0 &&
                             std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)}) <=
                                 kShadowRange;
    }

    int cell_of(double v, double origin) const {
        const double c = (v - origin) * inv_cell_;
        if (!(c > 0.0)) return 0;
        if (c >= side_) return side_ - 1;
        return static_cast<int>(c);
    }

    size_t point_cell(uint32_t p) const {
        return static_cast<size_t>(node_cell_[p].y) * side_ + node_cell_[p].x;
    }

    void insert_point(uint32_t p) {
        const size_t cell = point_cell(p);
        in_cell_next_[p] = point_head_[cell];
        point_head_[cell] = p;
    }

    // The ring's points have cells of their own for the pair search, which looks at nothing
    // else: a point joins them when it joins the ring and is skipped once it dies.
    void insert_ring_point(uint32_t p) {
        const size_t cell = point_cell(p);
        in_ring_cell_next_[p] = ring_head_[cell];
        ring_head_[cell] = p;
        const CellXY at = node_cell_[p];
        uint64_t& word = ring_rows_[static_cast<size_t>(at.y) * row_words_ + at.x / 64];
        word |= uint64_t{1} << (at.x & 63);
    }

    // Calls cell(cx, cy) for the cells of columns cx0 to cx1 and rows cy0 to cy1 that have held
    // a ring point (the others hold no pair), row after row from cy0 and along a row from cx0:
    // the order of a plain pass over the box.
    template <typename Cell>
    void for_ring_cells(int cx0, int cx1, int cy0, int cy1, Cell&& cell) const {
        const int w0 = cx0 >> 6, w1 = cx1 >> 6;
        for (int cy = cy0; cy <= cy1; ++cy) {
            const uint64_t* row = ring_rows_.data() + static_cast<size_t>(cy) * row_words_;
            for (int w = w0; w <= w1; ++w) {
                uint64_t bits = row[w];
                if (w == w0) bits &= ~uint64_t{0} << (cx0 & 63);
                if (w == w1) bits &= ~uint64_t{0} >> (63 - (cx1 & 63));
                while (bits != 0) {
                    const int cx = (w << 6) + __builtin_ctzll(bits);
                    bits &= bits - 1;
                    cell(cx, cy);
                }
            }
        }
    }

    // Records the edge from p to its current successor in the cells of its box. An entry
    // goes stale when p dies or its successor changes; queries skip stale entries. Built as
    // one piece, like copy_node: it runs for every edge and every splice.
    [[gnu::flatten]] void register_edge(uint32_t p) {
        const uint32_t q = next_[p];
        int gx0, gx1, gy0, gy1;
        if (cells_in_order_) {
            const CellXY a = node_cell_[p], b = node_cell_[q];
            gx0 = std::min(a.x, b.x);
            gx1 = std::max(a.x, b.x);
            gy0 = std::min(a.y, b.y);
            gy1 = std::max(a.y, b.y);
        } else {
            const TriPoint& a = pt_[p];
            const TriPoint& b = pt_[q];
            gx0 = cell_of(std::min(a.x, b.x), min_x_);
            gx1 = cell_of(std::max(a.x, b.x), min_x_);
            gy0 = cell_of(std::min(a.y, b.y), min_y_);
            gy1 = cell_of(std::max(a.y, b.y), min_y_);
        }
        if ((gx1 - gx0 + 1) * (gy1 - gy0 + 1) > kLongCells) {
            long_edges_.push_back(EdgeEntry{p, q, kNone});
            return;
        }
        for (int gy = gy0; gy <= gy1; ++gy) {
            for (int gx = gx0; gx <= gx1; ++gx) {
                const size_t cell = static_cast<size_t>(gy) * side_ + gx;
                edges_.push_back(EdgeEntry{p, q, edge_head_[cell]});
                edge_head_[cell] = static_cast<uint32_t>(edges_.size() - 1);
            }
        }
    }

    void new_query() {
        if (++stamp_ == 0) {
            std::fill(seen_.begin(), seen_.end(), 0u);
            stamp_ = 1;
        }
    }

    // Whether the live edge of entry e is to be looked at in this query (once).
    bool fresh_edge(const EdgeEntry& e) {
        if (state_[e.from] == kDead || next_[e.from] != e.to) return false;
        if (seen_[e.from] == stamp_) return false;
        seen_[e.from] = stamp_;
        return true;
    }

    // Whether the edge from f to t (at q1, q2) crosses the segment from u to h strictly,
    // touching neither.
    bool crosses_bridge(uint32_t u, uint32_t h, uint32_t f, uint32_t t, const TriPoint& q1,
                        const TriPoint& q2) const {
        if (f == u || t == u || f == h || t == h) return false;
        const BridgeSegment bridge(pt_[u], pt_[h]);
        return !bridge.boxes_apart(q1, q2) && bridge.crossed_strictly(q1, q2);
    }

    // The edges that blocked hole point h's last few bridges, latest first. The lists are
    // made while the hole is searched, and no edge changes before it is joined, so the edges
    // they hold are live.
    Blocker* blockers_of(uint32_t h) {
        return &last_blockers_[static_cast<size_t>(h - searched_base_) * kPointBlockers];
    }

    // The segment from ring point u to hole point h crosses an edge of the ring, the hole or
    // a hole not yet joined, other than the edges that touch u or h. Built as one piece (the
    // crossing test inlined): it runs once for nearly every pair of a hole in a closed bay.
    // Callers have found first that h's latest blocker does not cross (latest_blocker_crosses).
    [[gnu::flatten]] bool bridge_is_clear(uint32_t u, uint32_t h) {
        const TriPoint& a = pt_[u];
        const TriPoint& b = pt_[h];
        // crosses_bridge with the bridge's box and direction made once.
        const BridgeSegment bridge(a, b);
        auto crosses = [&](const Blocker& e) {
            if (e.from == u || e.to == u || e.from == h || e.to == h) return false;
            const TriPoint& q1 = pt_[e.from];
            const TriPoint& q2 = pt_[e.to];
            return !bridge.boxes_apart(q1, q2) && bridge.crossed_strictly(q1, q2);
        };
        // The edges that blocked the hole point's last few bridges often block this one too
        // (the last of them first), and one of the last few edges that blocked the hole's
        // bridges often does (both lists hold live edges only).
        Blocker* const mine = blockers_of(h);
        // e becomes the hole point's latest blocker, the others keeping their order.
        auto keep = [&](const Blocker& e, size_t at) {
            for (size_t k = at; k > 0; --k) mine[k] = mine[k - 1];
            mine[0] = e;
            prepare_latest(h);
        };
        // The latest (mine[0]) was found not to cross by the caller.
        for (size_t k = 1; k < kPointBlockers && mine[k].from != kNone; ++k) {
            if (crosses(mine[k])) {
                keep(Blocker(mine[k]), k);
                return false;
            }
        }
        for (const Blocker& e : recent_blockers_) {
            if (e.from != kNone && crosses(e)) {
                keep(e, kPointBlockers - 1);
                return false;
            }
        }
        // An entry whose edge's box lies apart is passed over before its record is read (such
        // an edge crosses nothing, whether live, stale or seen).
        auto blocks = [&](const EdgeEntry& e) {
            const TriPoint& q1 = pt_[e.from];
            const TriPoint& q2 = pt_[e.to];
            if (bridge.boxes_apart(q1, q2)) return false;
            if (!fresh_edge(e)) return false;
            if (e.from == u || e.to == u || e.from == h || e.to == h) return false;
            if (!bridge.crossed_strictly(q1, q2)) return false;
            const Blocker found{e.from, e.to};
            keep(found, kPointBlockers - 1);
            recent_blockers_[next_recent_++ % kRecentBlockers] = found;
            return true;
        };
        new_query();
        for (const EdgeEntry& e : long_edges_) {
            if (blocks(e)) return false;
        }
        // The cells along the segment, from the hole's end (where a blocking edge usually is).
        return !grid_.along(b, a, [&](size_t cell) {
            for (uint32_t k = edge_head_[cell]; k != kNone; k = edges_[k].next) {
                if (blocks(edges_[k])) return true;
            }
            return false;
        });
    }

    // A point of the ring, the hole or a hole not yet joined (other than u and h, and not
    // coinciding with either) on the open segment from u to h.
    bool point_on_bridge(uint32_t u, uint32_t h) const {
        const TriPoint& a = pt_[u];
        const TriPoint& b = pt_[h];
        const double len2 = dist2(a, b);
        // |orient| <= kTol keeps a point within kTol / length of the segment's line.
        const double pad = 2.0 * kTol / std::sqrt(len2) + 1e-15;
        const int gx0 = cell_of(std::min(a.x, b.x) - pad, min_x_);
        const int gx1 = cell_of(std::max(a.x, b.x) + pad, min_x_);
        const int gy0 = cell_of(std::min(a.y, b.y) - pad, min_y_);
        const int gy1 = cell_of(std::max(a.y, b.y) + pad, min_y_);
        for (int gy = gy0; gy <= gy1; ++gy) {
            for (int gx = gx0; gx <= gx1; ++gx) {
                for (uint32_t k = point_head_[static_cast<size_t>(gy) * side_ + gx]; k != kNone;
                     k = in_cell_next_[k]) {
                    if (k == u || k == h || state_[k] == kDead) continue;
                    const TriPoint& q = pt_[k];
                    if (dist2(q, a) <= kSameSquared || dist2(q, b) <= kSameSquared) continue;
                    if (std::fabs(orient(a, b, q)) > kTol) continue;
                    const double t = (q.x - a.x) * (b.x - a.x) + (q.y - a.y) * (b.y - a.y);
                    if (t > 0.0 && t < len2) return true;
                }
            }
        }
        return false;
    }

    // The stricter clearance of the touching rules: besides crossing no edge, the bridge
    // has a length and passes through no corner of the ring, the hole or another hole.
    bool bridge_is_strictly_clear(uint32_t u, uint32_t h) {
        if (dist2(pt_[u], pt_[h]) <= kSameSquared) return false;
        return bridge_is_clear(u, h) && !point_on_bridge(u, h);
    }

    // ---- ring-hole pairs, nearest first ----
    // The written rules walk every ring-hole pair by increasing (distance, ring position,
    // hole position) and take the first that passes a level's test. The pairs come here in
    // bands of growing radius, each holding every pair whose distance falls in it; the first
    // pair that passes is the least passing pair of the first band that has one. A band's
    // least pair is moved to its front and tried first (the search often stops there);
    // past it, the least passing pair of the band's rest is taken without sorting it. (Putting
    // more of a band's least pairs in order cost more than it saved: it went over the whole
    // band, and in the bands of a hole among holes not yet joined nearly every pair fails.)
    // Where a hole's search has gone through many pairs in vain (a hole that sits among holes
    // not yet joined, whose edges block nearly every bridge), the next bands hold only the
    // pairs whose bridge is clear: the others pass neither test of clearance, the tests of
    // the corners and of clearance need not be put to them again, and the nearest pair lies
    // in an earlier band. Finding the edge a bridge crosses costs about as much as sorting
    // and testing its pair later, so this waits until most pairs are found blocked.

    struct Band {
        size_t start, end;
        bool least_first;  // the band's least pair is at its start
        double lo2;        // every pair of the band is farther than this
    };
    static constexpr uint32_t kFewHolePoints = 16;  // holes whose points are measured at once
    static constexpr double kCellPad = 1e-9;
    static constexpr size_t kManyPairs = 256;
    static constexpr size_t kClearOnlyAfter = 1024;  // pairs in earlier bands

    void start_pairs() {
        pairs_.clear();
        bands_.clear();
        radius_ = 0.0;
        next_radius_ = cell_ / 4.0;
        complete_ = false;
        widening_ = false;
    }

    // The first pair in the walk's order that passes, among pairs with distance below
    // max_d2 (bands beyond it are not looked at); null when none passes. tested_all_ tells
    // whether the test was then put to every pair.
    template <typename Test>
    const Pair* first_pair(uint32_t base, uint32_t m, double max_d2, Test&& passes) {
        tested_all_ = false;
        for (size_t b = 0;; ++b) {
            if (b == bands_.size()) {
                tested_all_ = complete_;
                if (complete_) return nullptr;
                extend_pairs(base, m);
            }
            Band& band = bands_[b];
            if (!(band.lo2 < max_d2)) return nullptr;
            if (band.start == band.end) continue;
            // First the band's least pair.
            if (!band.least_first) {
                const auto first = pairs_.begin() + static_cast<std::ptrdiff_t>(band.start);
                const auto end = pairs_.begin() + static_cast<std::ptrdiff_t>(band.end);
                // (A closure, not the function's address: the search then inlines the comparison.)
                const auto less = [](const Pair& a, const Pair& b) { return pair_less(a, b); };
                std::iter_swap(first, std::min_element(first, end, less));
                band.least_first = true;
            }
            if (passes(pairs_[band.start])) return &pairs_[band.start];
            // The rest, unsorted: its least passing pair.
            const Pair* best = nullptr;
            for (size_t k = band.start + 1; k < band.end; ++k) {
                if ((best == nullptr || pair_less(pairs_[k], *best)) && passes(pairs_[k])) {
                    best = &pairs_[k];
                }
            }
            if (best != nullptr) return best;
        }
    }

    // The next band: radii double from a quarter cell. A band that holds many pairs (where
    // the ring is far from the hole, the band out to twice the radius holds a large part of
    // it) is cut a cell past its nearest pair, the pairs beyond coming again in the bands
    // after it, which then grow by two cells, four, and so on.
    void extend_pairs(uint32_t base, uint32_t m) {
        double reach = widening_ ? radius_ + width_ : next_radius_;
        bool last = !(reach < reach_);
        const double lo2 = radius_ == 0.0 ? -1.0 : radius_ * radius_;
        const double hi2 = last ? std::numeric_limits<double>::infinity() : reach * reach;
        const size_t start = pairs_.size();
        if (start >= kClearOnlyAfter) {
            band_pairs<true>(base, m, reach, last, lo2, hi2);
        } else {
            band_pairs<false>(base, m, reach, last, lo2, hi2);
        }
        bool cut = false;
        if (!widening_ && pairs_.size() - start > kManyPairs) {
            double nearest2 = std::numeric_limits<double>::infinity();
            for (size_t k = start; k < pairs_.size(); ++k)
                nearest2 = std::min(nearest2, pairs_[k].d2);
            const double end = std::sqrt(nearest2) + cell_;
            if (end < reach) {
                const double end2 = end * end;
                const auto beyond =
                    std::remove_if(pairs_.begin() + static_cast<std::ptrdiff_t>(start),
                                   pairs_.end(), [&](const Pair& p) { return p.d2 > end2; });
                pairs_.erase(beyond, pairs_.end());
                reach = end;
                last = false;
                cut = true;
            }
        }
        bands_.push_back(Band{start, pairs_.size(), false, lo2});
        radius_ = reach;
        if (cut) {
            widening_ = true;
            width_ = 2.0 * cell_;
        } else if (widening_) {
            width_ *= 2.0;
        } else {
            next_radius_ *= 2.0;
        }
        complete_ = last;
    }

    // The band's pairs (those with clear bridges only where kClearOnly is set).
    template <bool kClearOnly>
    void band_pairs(uint32_t base, uint32_t m, double reach, bool last, double lo2, double hi2) {
        if (m <= kFewHolePoints) {
            band_pairs_by_cell<kClearOnly>(base, m, reach, last, lo2, hi2);
        } else {
            for (uint32_t j = 0; j < m; ++j) {
                band_pairs_of<kClearOnly>(base, j, reach, last, lo2, hi2);
            }
        }
    }

    // Whether the edge that last blocked a bridge of hole point h crosses the bridge from u:
    // asked before bridge_is_clear (which then starts at the point's next blocker), since in
    // a band of clear bridges only (and in the levels' tests) it settles most pairs (the edge
    // is live, so a crossing means the same as there). It is crosses_bridge with the parts
    // that do not depend on u worked out once, when the edge became the latest: the same
    // operations on the same values, so the same answer.
    bool latest_blocker_crosses(uint32_t u, uint32_t h) {
        const LatestBlocker& e = latest_[h - searched_base_];
        if (e.from == kNone) return false;
        if (e.plain) return crosses_bridge(u, h, e.from, e.to, pt_[e.from], pt_[e.to]);
        if (!e.may_cross || u == e.from || u == e.to) return false;
        const TriPoint& a = pt_[u];
        if (a.x > e.x_hi || a.x < e.x_lo || a.y > e.y_hi || a.y < e.y_lo) return false;
        // segments_cross_strictly(a, h, q1, q2), o2 (the side of h) known.
        const double o1 = cross2(e.dqx, e.dqy, a.x - e.q1x, a.y - e.q1y);
        if (std::fabs(o1) <= kTol || (o1 > 0.0) == e.h_above) return false;
        const double bx = e.hx - a.x, by = e.hy - a.y;
        const double o3 = cross2(bx, by, e.q1x - a.x, e.q1y - a.y);
        const double o4 = cross2(bx, by, e.q2x - a.x, e.q2y - a.y);
        if (std::fabs(o3) <= kTol || std::fabs(o4) <= kTol) return false;
        return (o3 > 0.0) != (o4 > 0.0);
    }

    // Works out hole point h's latest blocker for latest_blocker_crosses. The box test of
    // crosses_bridge, max(q1.x, q2.x) < min(u.x, h.x) and so on, holds for numbers exactly when
    // both max(q1.x, q2.x) < u.x and max(q1.x, q2.x) < h.x, so the h half is settled here and
    // the u half is one comparison with a bound (infinite where the h half fails). Where a
    // point is not a finite number the test is left to crosses_bridge as a whole.
    void prepare_latest(uint32_t h) {
        const Blocker& b = blockers_of(h)[0];
        LatestBlocker& e = latest_[h - searched_base_];
        e.from = b.from;
        e.to = b.to;
        if (b.from == kNone) return;
        const TriPoint& q1 = pt_[b.from];
        const TriPoint& q2 = pt_[b.to];
        const TriPoint& p = pt_[h];
        e.plain = !(std::isfinite(q1.x) && std::isfinite(q1.y) && std::isfinite(q2.x) &&
                    std::isfinite(q2.y) && std::isfinite(p.x) && std::isfinite(p.y));
        if (e.plain) return;
        const double o2 = orient(q1, q2, p);
        e.may_cross = b.from != h && b.to != h && !(std::fabs(o2) <= kTol);
        e.h_above = o2 > 0.0;
        e.q1x = q1.x;
        e.q1y = q1.y;
        e.q2x = q2.x;
        e.q2y = q2.y;
        e.dqx = q2.x - q1.x;
        e.dqy = q2.y - q1.y;
        e.hx = p.x;
        e.hy = p.y;
        const double inf = std::numeric_limits<double>::infinity();
        const double x0 = std::min(q1.x, q2.x), x1 = std::max(q1.x, q2.x);
        const double y0 = std::min(q1.y, q2.y), y1 = std::max(q1.y, q2.y);
        e.x_hi = x1 < p.x ? x1 : inf;
        e.x_lo = x0 > p.x ? x0 : -inf;
        e.y_hi = y1 < p.y ? y1 : inf;
        e.y_lo = y0 > p.y ? y0 : -inf;
        e.shades = cells_hold_points_ && e.may_cross;
        e.k1 = e.dqy * e.q1x - e.dqx * e.q1y;
        e.k1x = -e.dqy;
        e.k1y = e.dqx;
        e.k3 = e.hx * e.q1y - e.hy * e.q1x;
        e.k3x = e.hy - e.q1y;
        e.k3y = e.q1x - e.hx;
        e.k4 = e.hx * e.q2y - e.hy * e.q2x;
        e.k4x = e.hy - e.q2y;
        e.k4y = e.q2x - e.hx;
    }

    // Whether hole point h's latest blocker crosses the bridge from h to every point that cell
    // (cx, cy) can hold, so that latest_blocker_crosses is true for each of them (and a band of
    // clear bridges only takes none of them). Each of its three orientations is an affine
    // function of the bridge's far end, so over the cell (widened by kCellPad, which holds every
    // point filed in it) it lies between its values at the corners; where those are all beyond
    // kShadowMargin on the side the crossing needs, every point's computed value is beyond kTol
    // there (its rounding, and that of the bounds, is far below kTol for coordinates within
    // kShadowRange). The box test of latest_blocker_crosses passes wherever the segments cross.
    static constexpr double kShadowRange = 4.0;
    static constexpr double kShadowMargin = 4.0 * kTol;

    bool cell_in_shadow(uint32_t h, int cx, int cy) const {
        const LatestBlocker& e = latest_[h - searched_base_];
        if (e.from == kNone || e.plain || !e.shades) return false;
        const size_t x = static_cast<size_t>(cx), y = static_cast<size_t>(cy);
        const double x0 = col_lo_[x], x1 = col_hi_[x];
        const double y0 = row_lo_[y], y1 = row_hi_[y];
        // The least and the greatest of k + kx x + ky y over the cell.
        auto least = [&](double k, double kx, double ky) {
            return k + kx * (kx > 0.0 ? x0 : x1) + ky * (ky > 0.0 ? y0 : y1);
        };
        auto most = [&](double k, double kx, double ky) {
            return k + kx * (kx > 0.0 ? x1 : x0) + ky * (ky > 0.0 ? y1 : y0);
        };
        // orient(q1, q2, a): on the side away from h.
        if (e.h_above ? !(most(e.k1, e.k1x, e.k1y) < -kShadowMargin)
                      : !(least(e.k1, e.k1x, e.k1y) > kShadowMargin)) {
            return false;
        }
        // orient(a, h, q): q1 and q2 on either side of the bridge's line.
        auto side = [&](double k, double kx, double ky) {
            if (least(k, kx, ky) > kShadowMargin) return 1;
            if (most(k, kx, ky) < -kShadowMargin) return -1;
            return 0;
        };
        const int s3 = side(e.k3, e.k3x, e.k3y);
        if (s3 == 0) return false;
        return side(e.k4, e.k4x, e.k4y) == -s3;
    }

    void add_pair(double d2, uint32_t p, uint32_t j) { pairs_.push_back(Pair{d2, label_[p], j, p}); }

    // The pair where its bridge is clear; true where an edge was found to block it, which is
    // then the hole point's latest blocker.
    bool add_clear_pair(double d2, uint32_t p, uint32_t base, uint32_t j) {
        if (latest_blocker_crosses(p, base + j)) return false;
        if (!bridge_is_clear(p, base + j)) return true;
        add_pair(d2, p, j);
        return false;
    }

    // The band's pairs of hole point j: the ring points at a squared distance in (lo2, hi2].
    // Only the cells of the box that the radius reaches are looked at (one cell more on every
    // side, against rounding), less those that lie wholly within the band's inner radius or
    // beyond its outer one.
    template <bool kClearOnly>
    void band_pairs_of(uint32_t base, uint32_t j, double reach, bool last, double lo2, double hi2) {
        const TriPoint& h = pt_[base + j];
        const int cx0 = last ? 0 : std::max(0, cell_of(h.x - reach, min_x_) - 1);
        const int cx1 = last ? side_ - 1 : std::min(side_ - 1, cell_of(h.x + reach, min_x_) + 1);
        const int cy0 = last ? 0 : std::max(0, cell_of(h.y - reach, min_y_) - 1);
        const int cy1 = last ? side_ - 1 : std::min(side_ - 1, cell_of(h.y + reach, min_y_) + 1);
        const TriBox at{h.x, h.y, h.x, h.y};
        measure_cells(cx0, cx1, cy0, cy1, at);
        for_ring_cells(cx0, cx1, cy0, cy1, [&](int cx, int cy) {
            if (!cell_meets_band(cx, cy, lo2, hi2)) return;
            // (Bridges into a cell that the latest blocker shades are not clear.)
            bool looked = !kClearOnly;
            for (uint32_t p = ring_head_[static_cast<size_t>(cy) * side_ + cx]; p != kNone;
                 p = in_ring_cell_next_[p]) {
                if (state_[p] != kRing) continue;
                if (!looked) {
                    looked = true;
                    if (cell_in_shadow(base + j, cx, cy)) break;
                }
                const double d2 = dist2(pt_[p], h);
                if (!(d2 > lo2 && d2 <= hi2)) continue;
                if constexpr (kClearOnly) {
                    // (A new latest blocker may shade the rest of the cell.)
                    if (add_clear_pair(d2, p, base, j) && cell_in_shadow(base + j, cx, cy)) {
                        break;
                    }
                } else {
                    add_pair(d2, p, j);
                }
            }
        });
    }

    // The same pairs for every point of a small hole at once: each ring point of a cell that
    // the band may reach from the hole's box is measured against all of the hole's points.
    // Hole points that are not numbers make no pairs.
    template <bool kClearOnly>
    void band_pairs_by_cell(uint32_t base, uint32_t m, double reach, bool last, double lo2,
                            double hi2) {
        const double inf = std::numeric_limits<double>::infinity();
        TriBox hole{inf, inf, -inf, -inf};
        for (uint32_t j = 0; j < m; ++j) {
            const TriPoint& h = pt_[base + j];
            if (!std::isfinite(h.x) || !std::isfinite(h.y)) continue;
            hole.x0 = std::min(hole.x0, h.x);
            hole.y0 = std::min(hole.y0, h.y);
            hole.x1 = std::max(hole.x1, h.x);
            hole.y1 = std::max(hole.y1, h.y);
        }
        if (!(hole.x0 <= hole.x1)) return;
        const int cx0 = last ? 0 : std::max(0, cell_of(hole.x0 - reach, min_x_) - 1);
        const int cx1 =
            last ? side_ - 1 : std::min(side_ - 1, cell_of(hole.x1 + reach, min_x_) + 1);
        const int cy0 = last ? 0 : std::max(0, cell_of(hole.y0 - reach, min_y_) - 1);
        const int cy1 =
            last ? side_ - 1 : std::min(side_ - 1, cell_of(hole.y1 + reach, min_y_) + 1);
        measure_cells(cx0, cx1, cy0, cy1, hole);
        for_ring_cells(cx0, cx1, cy0, cy1, [&](int cx, int cy) {
            if (!cell_meets_band(cx, cy, lo2, hi2)) return;
            // The hole points whose latest blocker does not shade the cell (bit j for
            // point j; a shaded point's bridges into the cell are not clear).
            uint32_t open = 0;
            bool looked = false;
            for (uint32_t p = ring_head_[static_cast<size_t>(cy) * side_ + cx]; p != kNone;
                 p = in_ring_cell_next_[p]) {
                if (state_[p] != kRing) continue;
                const TriPoint q = pt_[p];
                if constexpr (kClearOnly) {
                    if (!looked) {
                        looked = true;
                        for (uint32_t j = 0; j < m; ++j) {
                            if (!cell_in_shadow(base + j, cx, cy)) open |= uint32_t{1} << j;
                        }
                    }
                    if (open == 0) break;
                    for (uint32_t left = open; left != 0; left &= left - 1) {
                        const uint32_t j = static_cast<uint32_t>(__builtin_ctz(left));
                        const double d2 = dist2(q, pt_[base + j]);
                        if (!(d2 > lo2 && d2 <= hi2)) continue;
                        // (A new latest blocker may shade the rest of the cell.)
                        if (add_clear_pair(d2, p, base, j) && cell_in_shadow(base + j, cx, cy)) {
                            open &= ~(uint32_t{1} << j);
                        }
                    }
                } else {
                    for (uint32_t j = 0; j < m; ++j) {
                        const double d2 = dist2(q, pt_[base + j]);
                        if (d2 > lo2 && d2 <= hi2) add_pair(d2, p, j);
                    }
                }
            }
        });
    }

    // The squared gaps, along one axis, between the box and the columns (or rows) of cells
    // from c0 to c1, each cell widened by kCellPad against rounding: the least and the most
    // that a point of the box lies from a point of the cell. Measured once per band and axis,
    // so that the cells of a band cost an addition and a comparison or two each.
    // The arrays hold a value for each column (or row) of the grid from build_grids on.
    void measure_axis(int c0, int c1, const ScratchVector<double>& cell_lo,
                      const ScratchVector<double>& cell_hi, double box_lo, double box_hi,
                      ScratchVector<double>& near2, ScratchVector<double>& far2) {
        for (int c = c0; c <= c1; ++c) {
            const double lo = cell_lo[static_cast<size_t>(c)], hi = cell_hi[static_cast<size_t>(c)];
            const double gap_near = std::max({0.0, lo - box_hi, box_lo - hi});
            const double gap_far = std::max(hi - box_lo, box_hi - lo);
            near2[static_cast<size_t>(c)] = gap_near * gap_near;
            far2[static_cast<size_t>(c)] = gap_far * gap_far;
        }
    }

    void measure_cells(int cx0, int cx1, int cy0, int cy1, const TriBox& box) {
        measure_axis(cx0, cx1, col_lo_, col_hi_, box.x0, box.x1, col_near2_, col_far2_);
        measure_axis(cy0, cy1, row_lo_, row_hi_, box.y0, box.y1, row_near2_, row_far2_);
    }

    // Whether some point of cell (cx, cy) may lie at a squared distance in (lo2, hi2] from
    // some point of the box last measured: false only where the cell, widened by kCellPad
    // against rounding, lies wholly within the inner radius of every point of the box or
    // wholly beyond the outer radius of every one.
    bool cell_meets_band(int cx, int cy, double lo2, double hi2) const {
        const size_t x = static_cast<size_t>(cx), y = static_cast<size_t>(cy);
        if (col_near2_[x] + row_near2_[y] > hi2) return false;
        return col_far2_[x] + row_far2_[y] > lo2;
    }

    // ---- coincident pairs ----
    // The first level takes only pairs of coincident points, at most 1e-9 apart on each axis,
    // so it need not wait for the first band (which reaches a quarter cell from the whole
    // hole's box, and on a long thin hole holds most of the ring): the pairs are found in the
    // cells next to each hole point, and where one passes no band is made for the hole.

    // Below this size a coordinate rounds by under 1e-10, so the bounds 2e-9 either side of
    // a hole point stay beyond every point within 1e-9 of it, and (cells growing with the
    // coordinate) their cells bound the cells such points are filed in.
    static constexpr double kCoincidentRange = 1e6;
    static constexpr double kCoincidentReach = 2e-9;

    // Every pair of a ring point and a hole point at a squared distance of at most
    // kSameSquared, in coincident_. False (and nothing found) where a hole point is too large
    // to bound its cells so; points that are not numbers are in no such pair.
    bool coincident_pairs(uint32_t base, uint32_t m) {
        coincident_.clear();
        for (uint32_t j = 0; j < m; ++j) {
            const TriPoint& h = pt_[base + j];
            if (!std::isfinite(h.x) || !std::isfinite(h.y)) continue;
            if (!(std::fabs(h.x) <= kCoincidentRange && std::fabs(h.y) <= kCoincidentRange)) {
                coincident_.clear();
                return false;
            }
            const int cx0 = cell_of(h.x - kCoincidentReach, min_x_);
            const int cx1 = cell_of(h.x + kCoincidentReach, min_x_);
            const int cy0 = cell_of(h.y - kCoincidentReach, min_y_);
            const int cy1 = cell_of(h.y + kCoincidentReach, min_y_);
            for (int cy = cy0; cy <= cy1; ++cy) {
                for (int cx = cx0; cx <= cx1; ++cx) {
                    for (uint32_t p = ring_head_[static_cast<size_t>(cy) * side_ + cx]; p != kNone;
                         p = in_ring_cell_next_[p]) {
                        if (state_[p] != kRing) continue;
                        const double d2 = dist2(pt_[p], h);
                        if (d2 <= kSameSquared) coincident_.push_back(Pair{d2, label_[p], j, p});
                    }
                }
            }
        }
        return true;
    }

    // The first of coincident_ in the walk's order that passes; null when none does.
    template <typename Test>
    const Pair* first_coincident(Test&& passes) {
        if (!touching_) {
            // Every coincident pair passes the first attempt's test.
            const auto least = std::min_element(coincident_.begin(), coincident_.end(), pair_less);
            return least == coincident_.end() ? nullptr : &*least;
        }
        std::sort(coincident_.begin(), coincident_.end(), pair_less);
        for (const Pair& p : coincident_) {
            if (passes(p)) return &p;
        }
        return nullptr;
    }

    // ---- joining ----

    void kill_hole(size_t k) {
        for (uint32_t s = 0; s < holes_[k].size; ++s) state_[holes_[k].base + s] = kDead;
    }

    void bridge_hole(size_t k) {
        const uint32_t base = holes_[k].base;
        const uint32_t m = holes_[k].size;
        if (ring_count_ <= 2 || m <= 2) {
            // The hole stays out, and is no obstacle to the holes after it.
            kill_hole(k);
            return;
        }
        auto hole_at = [&](uint32_t j) -> const TriPoint& { return pt_[base + j]; };
        // No edge has blocked a bridge of the hole's points yet.
        searched_base_ = base;
        last_blockers_.assign(static_cast<size_t>(m) * kPointBlockers, Blocker{});
        latest_.resize(m);
        for (LatestBlocker& e : latest_) e.from = kNone;
        start_pairs();
        recent_blockers_.fill(Blocker{});
        auto clear = [&](uint32_t u, uint32_t j) {
            if (latest_blocker_crosses(u, base + j)) return false;
            return touching_ ? bridge_is_strictly_clear(u, base + j) : bridge_is_clear(u, base + j);
        };
        // Level 0: the hole touches the ring.
        auto keeps_inside = [&](const Pair& p) {
            return !touching_ ||
                   touch_keeps_inside(pt_[node_of(p)], pt_[prev_[node_of(p)]],
                                      pt_[next_[node_of(p)]], hole_at((p.j + m - 1) % m),
                                      hole_at((p.j + 1) % m));
        };
        const Pair* pick = nullptr;
        if (coincident_pairs(base, m)) {
            pick = first_coincident(keeps_inside);
        } else {
            pick = first_pair(base, m, kSameSquared * 2.0, [&](const Pair& p) {
                return p.d2 <= kSameSquared && keeps_inside(p);
            });
        }
        const double all = std::numeric_limits<double>::infinity();
        auto in_corners = [&](const Pair& p) {
            const uint32_t u = node_of(p), j = p.j;
            return inside_corner_wedge(pt_[prev_[u]], pt_[u], pt_[next_[u]], hole_at(j)) &&
                   inside_corner_wedge(hole_at((j + m - 1) % m), hole_at(j), hole_at((j + 1) % m),
                                       pt_[u]);
        };
        // Level 1: each end lies inside the other's corner and the bridge is clear.
        if (pick == nullptr) {
            pick = first_pair(base, m, all, [&](Pair& p) {
                const bool corners = in_corners(p);
                if (corners) p.node |= kInCorners;
                return corners && clear(node_of(p), p.j);
            });
        }
        // Level 2: clear alone. Where level 1 looked at every pair, it found each pair inside
        // both corners blocked (and marked them), so only the others need the (far dearer)
        // test of clearance.
        if (pick == nullptr) {
            const bool corners_blocked = tested_all_;
            pick = first_pair(base, m, all, [&](const Pair& p) {
                return !(corners_blocked && (p.node & kInCorners) != 0) && clear(node_of(p), p.j);
            });
        }
        // Level 3: the nearest pair.
        if (pick == nullptr) pick = first_pair(base, m, all, [](const Pair&) { return true; });
        splice(node_of(*pick), base, m, pick->j);
    }

    // R[..u], H[j], H[j+1], ..., H[j-1], H[j], R[u], R[u+1..], then the clean of the written
    // rules, which can only drop points next to the splice or at the ring's end.
    void splice(uint32_t u, uint32_t base, uint32_t m, uint32_t j) {
        const uint32_t first = base + j;
        const uint32_t before_first = base + (j + m - 1) % m;
        const uint32_t v = next_[u];
        const uint32_t hole_copy = copy_node(first, kRing);
        const uint32_t ring_copy = copy_node(u, kRing);
        insert_point(hole_copy);
        insert_point(ring_copy);
        insert_ring_point(hole_copy);
        insert_ring_point(ring_copy);
        for (uint32_t s = 0; s < m; ++s) {
            state_[base + s] = kRing;
            insert_ring_point(base + s);
        }
        next_[u] = first;
        prev_[first] = u;
        next_[before_first] = hole_copy;
        prev_[hole_copy] = before_first;
        next_[hole_copy] = ring_copy;
        prev_[ring_copy] = hole_copy;
        next_[ring_copy] = v;
        prev_[v] = ring_copy;
        ring_count_ += m + 2;
        // Labels between u's and its old successor's (the end, after the ring's last point).
        const uint64_t lo = label_[u];
        const uint64_t hi = v == head_ ? kLabelEnd : label_[v];
        if (hi - lo >= static_cast<uint64_t>(m) + 3) {
            const uint64_t step = (hi - lo) / (static_cast<uint64_t>(m) + 3);
            uint64_t at = lo;
            for (uint32_t p = first; p != v; p = next_[p]) label_[p] = at += step;
        } else {
            relabel();
        }
        register_edge(u);
        register_edge(before_first);
        register_edge(hole_copy);
        register_edge(ring_copy);
        // The points before the splice are kept as they were; the spliced points and then
        // the old successors are compared with the last kept one until one of the old
        // successors is kept (the rest then stay, as in a clean ring).
        uint32_t kept = u;
        bool old_part = false;
        for (uint32_t x = first; x != head_;) {
            const uint32_t after = next_[x];
            const bool last_spliced = x == ring_copy;
            if (dist2(pt_[x], pt_[kept]) <= kSameSquared) {
                drop(x);
            } else {
                kept = x;
                if (old_part) break;
            }
            if (last_spliced) old_part = true;
            x = after;
        }
        while (ring_count_ >= 2 && dist2(pt_[prev_[head_]], pt_[head_]) <= kSameSquared) {
            drop(prev_[head_]);
        }
    }

    void drop(uint32_t x) {
        const uint32_t a = prev_[x];
        const uint32_t b = next_[x];
        next_[a] = b;
        prev_[b] = a;
        state_[x] = kDead;
        --ring_count_;
        register_edge(a);
    }

    bool touching_ = false;
    ScratchVector<TriPoint> pt_;
    ScratchVector<uint32_t> next_, prev_;
    ScratchVector<uint64_t> label_;
    ScratchVector<uint8_t> state_;
    struct HoleSpan {
        uint32_t base, size;  // the hole's nodes are base to base + size - 1
    };
    ScratchVector<HoleSpan> holes_;
    uint32_t head_ = 0;
    size_t ring_count_ = 0;
    // grids
    double min_x_ = 0.0, min_y_ = 0.0, cell_ = 1.0, inv_cell_ = 0.0, reach_ = 0.0;
    int side_ = 1;
    SquareGrid grid_{TriBox{0.0, 0.0, 0.0, 0.0}, 1};  // the same cells, for walks along segments
    ScratchVector<uint32_t> point_head_, in_cell_next_;
    ScratchVector<uint32_t> ring_head_, in_ring_cell_next_;
    // per row of cells, a bit for each cell that has held a ring point
    ScratchVector<uint64_t> ring_rows_;
    size_t row_words_ = 1;
    ScratchVector<uint32_t> edge_head_;
    ScratchVector<EdgeEntry> edges_, long_edges_;
    ScratchVector<uint32_t> seen_;
    struct CellXY {
        uint16_t x, y;  // the column and row of a node's point (side_ is at most 1024)
    };
    ScratchVector<CellXY> node_cell_;
    bool cells_in_order_ = true;  // no coordinate is not a number
    // every point lies in its cell widened by kCellPad, and within kShadowRange of the origin
    bool cells_hold_points_ = false;
    static constexpr size_t kPointBlockers = 4;
    // of the hole being searched, whose nodes start at searched_base_
    ScratchVector<Blocker> last_blockers_;  // kPointBlockers by hole point, latest first
    ScratchVector<LatestBlocker> latest_;   // the first of each hole point's, prepared
    uint32_t searched_base_ = 0;
    static constexpr size_t kRecentBlockers = 16;
    std::array<Blocker, kRecentBlockers> recent_blockers_{};  // of the hole being joined
    size_t next_recent_ = 0;
    uint32_t stamp_ = 0;
    // pairs of the hole being joined
    ScratchVector<Pair> pairs_;
    ScratchVector<Pair> coincident_;                                     // the first level's pairs
    ScratchVector<double> col_near2_, col_far2_, row_near2_, row_far2_;  // of the band's box
    ScratchVector<double> col_lo_, col_hi_, row_lo_, row_hi_;  // the cells' sides, widened
    ScratchVector<Band> bands_;
    double radius_ = 0.0, next_radius_ = 0.0;
    bool complete_ = false;
    bool tested_all_ = false;  // the last walk that found nothing tested every pair
    bool widening_ = false;    // a band of the hole was cut; later bands grow by width_
    double width_ = 0.0;
};

}  // namespace

bool split_at_touching_points(const std::vector<TriPoint>& outer,
                              const std::vector<std::vector<TriPoint>>& holes,
                              std::vector<TouchingPiece>& pieces) {
    pieces.clear();
    // Every corner of every ring, with the corner after it and before it on its ring.
    std::vector<TriPoint> pt;
    std::vector<uint32_t> next, prev;
    auto add_ring = [&](const std::vector<TriPoint>& r) {
        const uint32_t base = static_cast<uint32_t>(pt.size());
        const uint32_t m = static_cast<uint32_t>(r.size());
        for (uint32_t k = 0; k < m; ++k) {
            pt.push_back(r[k]);
            next.push_back(base + (k + 1) % m);
            prev.push_back(base + (k + m - 1) % m);
        }
    };
    add_ring(outer);
    for (const auto& h : holes) add_ring(h);
    const size_t n = pt.size();
    // Corners at one point, found by sorting (ties by position, so the order is fixed).
    std::vector<uint32_t> order(n);
    for (uint32_t k = 0; k < n; ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        if (pt[a].x != pt[b].x) return pt[a].x < pt[b].x;
        if (pt[a].y != pt[b].y) return pt[a].y < pt[b].y;
        return a < b;
    });
    std::vector<uint32_t> succ(next.begin(), next.end());
    std::vector<uint32_t> group;
    std::vector<double> in_angle, out_angle;
    std::vector<uint8_t> taken;
    for (size_t start = 0; start < n;) {
        size_t end = start + 1;
        while (end < n && dist2(pt[order[end]], pt[order[start]]) <= kSameSquared) ++end;
        if (end - start >= 2) {
            group.assign(order.begin() + static_cast<std::ptrdiff_t>(start),
                         order.begin() + static_cast<std::ptrdiff_t>(end));
            const TriPoint& p = pt[group[0]];
            const size_t m = group.size();
            in_angle.resize(m);
            out_angle.resize(m);
            for (size_t i = 0; i < m; ++i) {
                const TriPoint& a = pt[prev[group[i]]];
                const TriPoint& b = pt[next[group[i]]];
                in_angle[i] = std::atan2(a.y - p.y, a.x - p.x);
                out_angle[i] = std::atan2(b.y - p.y, b.x - p.x);
            }
            // Each arriving edge takes the leaving edge met first turning clockwise from it
            // (one along the same line first: a spike, which closes a ring of no area).
            taken.assign(m, 0);
            for (size_t i = 0; i < m; ++i) {
                size_t best = m;
                double best_turn = 0.0;
                for (size_t j = 0; j < m; ++j) {
                    double turn = in_angle[i] - out_angle[j];
                    if (turn < 0.0) turn += 2.0 * M_PI;
                    if (turn < 1e-12 || turn > 2.0 * M_PI - 1e-12) turn = 0.0;
                    if (best == m || turn < best_turn) {
                        best = j;
                        best_turn = turn;
                    }
                }
                if (taken[best]) return false;
                taken[best] = 1;
                succ[group[i]] = next[group[best]];
            }
        }
        start = end;
    }
    // The rings the new successors make: pieces of the region and clusters of holes.
    std::vector<uint8_t> done(n, 0);
    std::vector<std::vector<TriPoint>> clusters;
    std::vector<double> piece_area;
    for (uint32_t k = 0; k < n; ++k) {
        if (done[k]) continue;
        std::vector<TriPoint> ring;
        for (uint32_t p = k; !done[p]; p = succ[p]) {
            done[p] = 1;
            ring.push_back(pt[p]);
        }
        clean_tri_ring(ring);
        if (ring.size() < 3) continue;
        const double sum = shoelace(ring);
        if (sum > kTol) {
            pieces.push_back(TouchingPiece{std::move(ring), {}});
            piece_area.push_back(sum);
        } else if (sum < -kTol) {
            clusters.push_back(std::move(ring));
        }
    }
    // Each cluster goes to the smallest piece around the middle of its first edge.
    std::vector<TriBox> box;
    for (const TouchingPiece& piece : pieces) box.push_back(bounds(piece.outer));
    for (std::vector<TriPoint>& cluster : clusters) {
        const double x = (cluster[0].x + cluster[1].x) / 2.0;
        const double y = (cluster[0].y + cluster[1].y) / 2.0;
        size_t best = pieces.size();
        for (size_t k = 0; k < pieces.size(); ++k) {
            if (x < box[k].x0 || x > box[k].x1 || y < box[k].y0 || y > box[k].y1) continue;
            if (best != pieces.size() && piece_area[k] >= piece_area[best]) continue;
            const std::vector<TriPoint>& r = pieces[k].outer;
            bool inside = false;
            for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
                if ((r[i].y > y) != (r[j].y > y) &&
                    x < (r[j].x - r[i].x) * (y - r[i].y) / (r[j].y - r[i].y) + r[i].x) {
                    inside = !inside;
                }
            }
            if (inside) best = k;
        }
        // A cluster inside no piece lies outside the region and takes nothing from it.
        if (best != pieces.size()) pieces[best].holes.push_back(std::move(cluster));
    }
    return !pieces.empty();
}

std::vector<TriPoint> join_holes(const std::vector<TriPoint>& outer,
                                 const std::vector<std::vector<TriPoint>>& holes, bool touching,
                                 const StopSignal* stop) {
    if (holes.empty()) {
        std::vector<TriPoint> ring = take_scratch<TriPoint>();
        ring.assign(outer.begin(), outer.end());
        return ring;
    }
    HoleJoiner joiner(outer, holes, touching);
    return joiner.run(stop);
}

}  // namespace zelkor::triangulation
