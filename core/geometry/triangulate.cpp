// Polygon triangulation: ear clipping on one ring into which the holes are bridged, in scaled
// 64-bit coordinates. The scan order and tests are fixed; the ear test looks only at reflex
// corners through a uniform grid and skips corners whose "not an ear" result still holds; the
// holes are joined in triangulate_join.cpp from grids over the points and edges. Large rings
// with many holes cost close to n log n while giving the same triangles in the same order.
// Rings with holes that these rules cannot clear (holes touching each other or the outline)
// get a second attempt by the touching rules, which also take spikes of no width and small
// loops where the outline crosses itself out of the ring, and leave out a triangle that lies
// mostly outside across a crossing, and cut a ring that stalls in two along a diagonal inside
// it. Where neither joining order clears the face, the region is cut apart at the points where
// its rings touch and each piece is joined and clipped alone. Where that cannot clear the face
// either, its closest partial cover stands if it misses no more than a fiftieth of the face's
// area; otherwise there are no triangles.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/geometry/polygon2d.h"
#include "core/geometry/triangulate_ring.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "core/foundation/machine.h"
#if defined(ZELKOR_MACHINE_AVX)
#include <immintrin.h>
#endif

namespace zelkor {
namespace {

using namespace triangulation;

int sign_of(float v) {
    return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0);
}

// The convexity test on projected points, in the ring's own order. COUNT is the corner count,
// or a std::integral_constant of it for a ring of a size known where it is called, whose steps
// the compiler then lays out one by one.
template <class Count>
bool convex_projected(const float* xs, const float* ys, Count count) {
    const size_t n = count;
    if (n < 3) return false;
    float min_x = xs[0], max_x = xs[0], min_y = ys[0], max_y = ys[0];
    for (size_t i = 1; i < n; ++i) {
        min_x = std::min(min_x, xs[i]);
        max_x = std::max(max_x, xs[i]);
        min_y = std::min(min_y, ys[i]);
        max_y = std::max(max_y, ys[i]);
    }
    const double extent = static_cast<double>(std::max(max_x - min_x, max_y - min_y));
    if (!(extent > 0.0) || !std::isfinite(extent)) return false;
    const double tol = (extent * 1e-12) * extent;
    int sx = sign_of(xs[0] - xs[n - 1]);
    int sy = sign_of(ys[0] - ys[n - 1]);
    int x_changes = 0;
    int y_changes = 0;
    int turn = 0;
    for (size_t step = 1; step <= n; ++step) {
        const size_t k = step == n ? 0 : step;
        const size_t prev = k == 0 ? n - 1 : k - 1;
        const size_t next = k + 1 == n ? 0 : k + 1;
        const float e1x = xs[k] - xs[prev];
        const float e1y = ys[k] - ys[prev];
        const float e2x = xs[next] - xs[k];
        const float e2y = ys[next] - ys[k];
        const double c = static_cast<double>(e2y) * static_cast<double>(e1x) -
                         static_cast<double>(e2x) * static_cast<double>(e1y);
        if (!(std::fabs(c) > tol)) return false;
        const int s = c > 0.0 ? 1 : -1;
        if (turn == 0) {
            turn = s;
        } else if (s != turn) {
            return false;
        }
        const int nx = sign_of(e1x);
        if (nx != 0) {
            if (sx != 0 && nx != sx) ++x_changes;
            sx = nx;
        }
        const int ny = sign_of(e1y);
        if (ny != 0) {
            if (sy != 0 && ny != sy) ++y_changes;
            sy = ny;
        }
        if (x_changes > 2 || y_changes > 2) return false;
    }
    return true;
}

std::vector<TriangleIndices> fan(size_t n) {
    std::vector<TriangleIndices> out;
    if (n < 3) return out;
    out.reserve(n - 2);
    for (size_t i = 2; i < n; ++i) {
        out.push_back(TriangleIndices{0u, static_cast<uint32_t>(i - 1), static_cast<uint32_t>(i)});
    }
    return out;
}

// ---- ear clipping ----------------------------------------------------------------------------

// A set of positions 0 .. n-1 with the next member after a position found in near constant
// time: a bit per position and a bit per word of those that holds any.
class PositionSet {
  public:
    void reset(size_t n) {
        size_ = n;
        words_.assign((n + 63) / 64, 0);
        summary_.assign((words_.size() + 63) / 64, 0);
    }
    // Every position 0 .. n-1 a member.
    void reset_full(size_t n) {
        size_ = n;
        words_.assign((n + 63) / 64, ~uint64_t{0});
        if (n % 64 != 0) words_.back() = (uint64_t{1} << (n % 64)) - 1;
        summary_.assign((words_.size() + 63) / 64, ~uint64_t{0});
        if (words_.size() % 64 != 0) summary_.back() = (uint64_t{1} << (words_.size() % 64)) - 1;
    }
    void insert(uint32_t p) {
        words_[p >> 6] |= uint64_t{1} << (p & 63);
        summary_[p >> 12] |= uint64_t{1} << ((p >> 6) & 63);
    }
    void erase(uint32_t p) {
        uint64_t& word = words_[p >> 6];
        word &= ~(uint64_t{1} << (p & 63));
        if (word == 0) summary_[p >> 12] &= ~(uint64_t{1} << ((p >> 6) & 63));
    }
    bool contains(uint32_t p) const { return (words_[p >> 6] >> (p & 63)) & 1u; }
    // The least member greater than p, or none (0xFFFFFFFF).
    uint32_t next_after(uint32_t p) const {
        const uint64_t i = uint64_t{p} + 1;
        if (i >= size_) return kNoPosition;
        size_t w = static_cast<size_t>(i >> 6);
        const uint64_t bits = words_[w] & (~uint64_t{0} << (i & 63));
        if (bits != 0) return static_cast<uint32_t>((w << 6) + __builtin_ctzll(bits));
        // The next word that holds any, through the summary.
        ++w;
        size_t s = w >> 6;
        if (s >= summary_.size()) return kNoPosition;
        uint64_t sbits = (w & 63) == 0 ? summary_[s] : summary_[s] & (~uint64_t{0} << (w & 63));
        while (sbits == 0) {
            if (++s >= summary_.size()) return kNoPosition;
            sbits = summary_[s];
        }
        w = (s << 6) + __builtin_ctzll(sbits);
        return static_cast<uint32_t>((w << 6) + __builtin_ctzll(words_[w]));
    }

  private:
    static constexpr uint32_t kNoPosition = 0xFFFFFFFFu;
    size_t size_ = 0;
    ScratchVector<uint64_t> words_, summary_;
};

// Remaining positions of the working ring as a doubly linked list, plus a uniform grid over the
// reflex (or straight) corners: only those can block an ear.
class EarClipper {
  public:
    // With `touching` set, a corner that coincides with a corner of the ear blocks it only
    // when the ring enters the ear there (the second attempt, for rings that pass a point
    // more than once); otherwise every test is the written one.
    EarClipper(std::vector<TriPoint> ring, bool touching, const StopSignal* stop = nullptr,
               int split_depth = 0, uint64_t* split_work = nullptr)
        : pts_(std::move(ring)),
          touching_(touching),
          stop_(stop),
          split_depth_(split_depth),
          split_work_(split_work != nullptr ? split_work : &own_split_work_),
          grid_(cells_over(pts_, touching, span_)) {
        const size_t n = pts_.size();
        pair_scan_ = n >= kPairScanCorners;
#if defined(ZELKOR_MACHINE_AVX)
        quad_scan_ = pair_scan_ && machine_has_avx() &&
                     wide_ear_test_allowed().load(std::memory_order_relaxed);
#endif
        prev_.resize(n);
        next_.resize(n);
        // (The ring closed after the loop: a division per corner costs more than the rest.)
        for (size_t i = 0; i < n; ++i) {
            prev_[i] = static_cast<uint32_t>(i - 1);
            next_[i] = static_cast<uint32_t>(i + 1);
        }
        if (n > 0) {
            prev_[0] = static_cast<uint32_t>(n - 1);
            next_[n - 1] = 0;
        }
        head_ = 0;
        count_ = n;
        build_cells();
        alive_.assign(n, 1);
        witness_.assign(n, kNone);
        dep_head_.assign(n, kNone);
        dep_prev_.resize(n);
        dep_next_.resize(n);
        // Every corner starts a candidate, with no witness yet.
        candidate_.reset_full(n);
        // (No corner is filed yet, and each one's neighbours are those of the ring.)
        for (size_t i = 0; i < n; ++i) {
            const TriPoint& a = pts_[i == 0 ? n - 1 : i - 1];
            const TriPoint& c = pts_[i + 1 == n ? 0 : i + 1];
            if (!(orient(a, pts_[i], c) > kTol)) grid_insert(static_cast<uint32_t>(i));
        }
        if (touching_) {
            whole_area_ = remaining_area();
            drop_spike_tips();
        }
    }

    std::vector<TriangleIndices> run() {
        std::vector<TriangleIndices> out;
        const size_t n = pts_.size();
        if (n < 3) return out;
        out.reserve(n - 2);
        uint64_t budget = 4ull * n * n + 64ull;
        // Loops at crossings go first (a bounded number of scans; the rest, if any, go as
        // the clipping stalls).
        {
            uint32_t from = head_;
            size_t first_step = 0;
            for (int k = 0; touching_ && k < 64 && cure_local_crossing_from(from, first_step);
                 ++k) {
            }
        }
        while (count_ >= 3 && budget > 0) {
            if (stop_raised(stop_)) return out;
            --budget;
            if (cut_first_ear(out)) continue;
            if (drop_degenerate_vertex()) continue;
            // Under the touching rules, before the largest empty ear: where the ring crosses
            // itself locally (an outline that folds back), the loop beyond the crossing goes.
            if (touching_ && cure_local_crossing()) continue;
            if (clip_best_ear(out)) continue;
            break;
        }
        // An outline that crosses itself leaves, under the touching rules, small pieces that
        // wind the wrong way (the far side of a crossing), which no triangle of the input's
        // corners fills; a remainder like that (at most 1e-4 of the ring's area) is given
        // up and the ring counts as cleared.
        if (touching_ && count_ >= 3) {
            const double rest = remaining_area();
            if (!(rest > kTol) && -rest <= 1e-4 * std::fabs(whole_area_)) count_ = 0;
        }
        // Last resort: a ring that stalls is cut along a diagonal inside it into two rings,
        // and each is clipped on its own (and cut again where it stalls too).
        if (touching_ && count_ >= 3 && split_depth_ < kMaxSplitDepth) split_and_clip(out);
        return out;
    }

    // How deep rings are cut in two, one inside another, and how many edge tests all the
    // cuts of one face may take, before a remainder is given up.
    static constexpr int kMaxSplitDepth = 48;
    static constexpr uint64_t kSplitWork = uint64_t{64} << 20;

    // True once the ring is used up: the triangles cover it whole.
    bool cleared() const {
        return count_ < 3;
    }

  private:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    // Whether the ring, passing again through the ear's corner v (at q), leaves it along
    // a direction strictly inside the ear's angle at v (from w0 round to w1).
    bool enters_corner(uint32_t q, const TriPoint& v, const TriPoint& w0,
                       const TriPoint& w1) const {
        // A visit that runs along both sides of the ear folds back over it: the ear and
        // that visit enclose no area together, and cutting the ear would cover the area
        // twice.
        const TriPoint& r0 = pts_[prev_[q]];
        const TriPoint& r1 = pts_[next_[q]];
        auto same = [](const TriPoint& s, const TriPoint& t) {
            return dist2(s, t) <= kSameSquared;
        };
        if ((same(r0, w0) && same(r1, w1)) || (same(r0, w1) && same(r1, w0))) return true;
        const double ax = w0.x - v.x, ay = w0.y - v.y;
        const double bx = w1.x - v.x, by = w1.y - v.y;
        for (const uint32_t r : {prev_[q], next_[q]}) {
            const double dx = pts_[r].x - v.x, dy = pts_[r].y - v.y;
            if (cross2(ax, ay, dx, dy) > kTol && cross2(dx, dy, bx, by) > kTol) return true;
        }
        return false;
    }

    // The touching rule for a corner q that coincides with a corner of the ear a, b, c.
    bool blocks_at_shared_corner(uint32_t q, const TriPoint& a, const TriPoint& b,
                                 const TriPoint& c, bool& shared) const {
        const TriPoint& p = pts_[q];
        shared = true;
        if (dist2(p, a) <= kSameSquared) return enters_corner(q, a, b, c);
        if (dist2(p, b) <= kSameSquared) return enters_corner(q, b, c, a);
        if (dist2(p, c) <= kSameSquared) return enters_corner(q, c, a, b);
        shared = false;
        return false;
    }

    bool is_reflex(uint32_t p) const {
        const TriPoint& a = pts_[prev_[p]];
        const TriPoint& b = pts_[p];
        const TriPoint& c = pts_[next_[p]];
        return !(orient(a, b, c) > kTol);
    }

    // The reflex corners lie in one array, cell by cell: each cell owns room for every
    // corner of the ring that falls in it (corners never move), its reflex ones first.
    void build_cells() {
        const size_t n = pts_.size();
        const size_t cells = grid_.cells();
        cell_start_.assign(cells + 1, 0);
        cell_count_.assign(cells, 0);
        cell_of_.resize(n);
        slot_.assign(n, kNone);
        for (size_t i = 0; i < n; ++i) {
            cell_of_[i] =
                static_cast<uint32_t>(grid_.cell(grid_.cx(pts_[i].x), grid_.cy(pts_[i].y)));
            ++cell_start_[cell_of_[i] + 1];
        }
        for (size_t c = 0; c < cells; ++c) cell_start_[c + 1] += cell_start_[c];
        // (Past the last slot, room for the rest of a group of lanes.)
        slot_x_.resize(n + kLanes - 1);
        slot_y_.resize(n + kLanes - 1);
        slot_id_.resize(n + kLanes - 1);
        few_cells_ = cells <= 64;
        occupied_cells_ = 0;
        row_words_ = (static_cast<size_t>(grid_.side) + 63) / 64;
        if (!few_cells_) occupied_.assign(row_words_ * grid_.side, 0);
    }

    void set_occupied(uint32_t cell, bool on) {
        // (The ear test of a grid of few cells reads only the one word.)
        if (few_cells_) {
            const uint64_t cell_bit = uint64_t{1} << cell;
            occupied_cells_ = on ? occupied_cells_ | cell_bit : occupied_cells_ & ~cell_bit;
            return;
        }
        const size_t gy = cell / grid_.side, gx = cell % grid_.side;
        uint64_t& word = occupied_[gy * row_words_ + gx / 64];
        const uint64_t bit = uint64_t{1} << (gx & 63);
        word = on ? word | bit : word & ~bit;
    }

    void grid_insert(uint32_t p) {
        const uint32_t cell = cell_of_[p];
        if (cell_count_[cell] == 0) set_occupied(cell, true);
        const uint32_t s = cell_start_[cell] + cell_count_[cell]++;
        slot_x_[s] = pts_[p].x;
        slot_y_[s] = pts_[p].y;
        slot_id_[s] = p;
        slot_[p] = s;
    }

    void grid_erase(uint32_t p) {
        const uint32_t cell = cell_of_[p];
        const uint32_t s = slot_[p];
        const uint32_t last = cell_start_[cell] + --cell_count_[cell];
        slot_x_[s] = slot_x_[last];
        slot_y_[s] = slot_y_[last];
        slot_id_[s] = slot_id_[last];
        slot_[slot_id_[s]] = s;
        slot_[p] = kNone;
        if (cell_count_[cell] == 0) set_occupied(cell, false);
    }

    void refresh_reflex(uint32_t p) {
        const bool reflex = is_reflex(p);
        const bool listed = slot_[p] != kNone;
        if (reflex && !listed) grid_insert(p);
        if (!reflex && listed) {
            grid_erase(p);
            release_dependents(p);
        }
    }

    // ---- cached "not an ear" results ----
    // A corner that is not an ear stays so while its neighbours stay and, when a reflex
    // corner inside its triangle blocked it, while that witness stays a remaining reflex
    // corner. Corners with no valid cached result are candidates; the scan looks only at
    // candidates, in list order, so it finds the same first ear as a scan of every corner.
    void mark_candidate(uint32_t p) {
        candidate_.insert(p);
        drop_witness(p);
    }

    // The corners that a witness blocks form a doubly linked list through dep_prev_ and
    // dep_next_, headed at dep_head_ of the witness.
    void set_witness(uint32_t d, uint32_t w) {
        witness_[d] = w;
        dep_prev_[d] = kNone;
        dep_next_[d] = dep_head_[w];
        if (dep_head_[w] != kNone) dep_prev_[dep_head_[w]] = d;
        dep_head_[w] = d;
    }

    void drop_witness(uint32_t d) {
        const uint32_t w = witness_[d];
        if (w == kNone) return;
        witness_[d] = kNone;
        if (dep_prev_[d] != kNone) {
            dep_next_[dep_prev_[d]] = dep_next_[d];
        } else {
            dep_head_[w] = dep_next_[d];
        }
        if (dep_next_[d] != kNone) dep_prev_[dep_next_[d]] = dep_prev_[d];
    }

    void clear_candidate(uint32_t p) {
        candidate_.erase(p);
    }

    bool is_candidate(uint32_t p) const {
        return candidate_.contains(p);
    }

    // The first candidate after position p in index order, or kNone.
    uint32_t next_candidate(uint32_t p) const {
        return candidate_.next_after(p);
    }

    void release_dependents(uint32_t w) {
        while (dep_head_[w] != kNone) mark_candidate(dep_head_[w]);
    }

    // Under the touching rule, makes candidates again the dependents of witness w whose verdict
    // may change with w's neighbours: those whose ear has a corner at w's point (there the rule
    // of blocks_at_shared_corner reads w's neighbours). Any other that w blocks holds w inside
    // or on its ear by the written test, which reads only the points, so it stays blocked while
    // w stays a remaining reflex corner and the ear keeps its corners (its own neighbours
    // changing makes it a candidate).
    void release_sharing_dependents(uint32_t w) {
        const TriPoint& p = pts_[w];
        for (uint32_t d = dep_head_[w]; d != kNone;) {
            const uint32_t after = dep_next_[d];
            if (dist2(p, pts_[prev_[d]]) <= kSameSquared || dist2(p, pts_[d]) <= kSameSquared ||
                dist2(p, pts_[next_[d]]) <= kSameSquared) {
                mark_candidate(d);
            }
            d = after;
        }
    }

    void remove(uint32_t p) {
        const uint32_t a = prev_[p];
        const uint32_t b = next_[p];
        next_[a] = b;
        prev_[b] = a;
        if (slot_[p] != kNone) grid_erase(p);
        if (head_ == p) head_ = b;
        --count_;
        alive_[p] = 0;
        clear_candidate(p);
        drop_witness(p);
        release_dependents(p);
        mark_candidate(a);
        mark_candidate(b);
        refresh_reflex(a);
        refresh_reflex(b);
        if (touching_) {
            // Under the touching rule a witness's verdict depends on its neighbours too (most
            // corners block nothing).
            if (dep_head_[a] != kNone) release_sharing_dependents(a);
            if (dep_head_[b] != kNone) release_sharing_dependents(b);
        }
    }

    // About four corners a cell, and two and a half under the touching rules, whose ear test
    // looks at every corner near the ear (on the maps' outlines the finer grid saves more of
    // those tests than it costs to walk). Which cells hold the corners changes no verdict.
    // Sets `span` to the larger side of the ring's box (left as it is for no corners).
    static SquareGrid cells_over(const std::vector<TriPoint>& ring, bool touching, double& span) {
        if (ring.empty()) return SquareGrid(TriBox{0.0, 0.0, 0.0, 0.0}, 1);
        const TriBox box = bounds(ring);
        span = std::max(box.x1 - box.x0, box.y1 - box.y0);
        const double per_cell = touching ? 2.5 : 4.0;
        const int side = static_cast<int>(std::sqrt(static_cast<double>(ring.size()) / per_cell));
        return SquareGrid(box, std::clamp(side, 1, 1024));
    }

    // A reflex corner other than the three that lies inside or on the triangle, or kNone.
    uint32_t blocker(uint32_t pv, uint32_t cu, uint32_t nx) const {
        if (pair_scan_) {
            return touching_ ? blocker_in<true, true>(pv, cu, nx)
                             : blocker_in<false, true>(pv, cu, nx);
        }
        return touching_ ? blocker_in<true, false>(pv, cu, nx)
                         : blocker_in<false, false>(pv, cu, nx);
    }

    // An ear under test: its corners, its sides, and under the touching rule the bound below
    // which one of a corner's cross products with the sides puts it away from the ear.
    struct Ear {
        double ax, ay, bx, by, cx, cy;
        double abx, aby, bcx, bcy, cax, cay;
        double low;  // -near
        uint32_t pv, cu, nx;
    };

    // The touching rule's verdict on corner p, near the ear by its cross products c1, c2 and
    // c3 (none below -near): whether it blocks the ear.
    bool touching_blocks(const Ear& e, uint32_t p, double c1, double c2, double c3) const {
        if (p == e.pv || p == e.cu || p == e.nx) return false;
        bool shared = false;
        const bool blocks = blocks_at_shared_corner(p, pts_[e.pv], pts_[e.cu], pts_[e.nx], shared);
        if (shared) return blocks;
        // The written test, orient(a, b, q) >= 0 and so on, term for term.
        return c1 >= 0.0 && c2 >= 0.0 && c3 >= 0.0;
    }

    // The first listed corner in the slots first .. end - 1, in their order, that blocks the
    // ear, or kNone: one at a time. (Made part of each caller: as a call of its own, it costs a
    // small ring's ear tests, which read a few corners a cell, more than the corners do.)
    template <bool kTouching>
    [[gnu::always_inline]] uint32_t scan_slots(const Ear& e, size_t first, size_t end) const {
        for (size_t i = first; i < end; ++i) {
            const uint32_t p = slot_id_[i];
            const double x = slot_x_[i], y = slot_y_[i];
            if constexpr (kTouching) {
                const double c1 = cross2(e.abx, e.aby, x - e.ax, y - e.ay);
                const double c2 = cross2(e.bcx, e.bcy, x - e.bx, y - e.by);
                const double c3 = cross2(e.cax, e.cay, x - e.cx, y - e.cy);
                if ((c1 < e.low) | (c2 < e.low) | (c3 < e.low)) continue;
                if (touching_blocks(e, p, c1, c2, c3)) return p;
                continue;
            }
            // The written test, orient(a, b, q) >= 0 and so on, term for term.
            if (cross2(e.abx, e.aby, x - e.ax, y - e.ay) >= 0.0 &&
                cross2(e.bcx, e.bcy, x - e.bx, y - e.by) >= 0.0 &&
                cross2(e.cax, e.cay, x - e.cx, y - e.cy) >= 0.0) {
                if (p == e.pv || p == e.cu || p == e.nx) continue;
                return p;
            }
        }
        return kNone;
    }

    // Of a group of corners from slot i, a lane each, with their cross products with the sides
    // in c1, c2 and c3: the first in lane order among the lanes `near` (those that the test on
    // all three finds near the ear under the touching rule, none below -near, or else inside
    // or on it) that blocks the ear, or kNone.
    template <bool kTouching>
    uint32_t first_blocking_lane(const Ear& e, size_t i, unsigned near, const double* c1,
                                 const double* c2, const double* c3) const {
        for (; near != 0; near &= near - 1) {
            const int lane = __builtin_ctz(near);
            const uint32_t p = slot_id_[i + lane];
            if constexpr (kTouching) {
                if (touching_blocks(e, p, c1[lane], c2[lane], c3[lane])) return p;
            } else if (p != e.pv && p != e.cu && p != e.nx) {
                return p;
            }
        }
        return kNone;
    }

#if defined(__SSE2__)
    // The first listed corner of the cell that blocks the ear, as scan_slots finds it, two
    // corners at a time, a lane each: each lane makes the scalar operations in the same order,
    // so the same values bit for bit, and the lanes are decided in the slots' order.
    template <bool kTouching>
    uint32_t scan_cell_pairs(const Ear& e, size_t cell) const {
        size_t i = cell_start_[cell];
        const size_t end = i + cell_count_[cell];
        if (end - i >= 2) {
            const __m128d ax = _mm_set1_pd(e.ax), ay = _mm_set1_pd(e.ay);
            const __m128d bx = _mm_set1_pd(e.bx), by = _mm_set1_pd(e.by);
            const __m128d cx = _mm_set1_pd(e.cx), cy = _mm_set1_pd(e.cy);
            const __m128d ab_x = _mm_set1_pd(e.abx), ab_y = _mm_set1_pd(e.aby);
            const __m128d bc_x = _mm_set1_pd(e.bcx), bc_y = _mm_set1_pd(e.bcy);
            const __m128d ca_x = _mm_set1_pd(e.cax), ca_y = _mm_set1_pd(e.cay);
            // cross2(ux, uy, vx, vy) = ux * vy - uy * vx
            auto cross = [](__m128d ux, __m128d uy, __m128d vx, __m128d vy) {
                return _mm_sub_pd(_mm_mul_pd(ux, vy), _mm_mul_pd(uy, vx));
            };
            for (; end - i >= 2; i += 2) {
                const __m128d x = _mm_loadu_pd(slot_x_.data() + i);
                const __m128d y = _mm_loadu_pd(slot_y_.data() + i);
                const __m128d c1 = cross(ab_x, ab_y, _mm_sub_pd(x, ax), _mm_sub_pd(y, ay));
                const __m128d c2 = cross(bc_x, bc_y, _mm_sub_pd(x, bx), _mm_sub_pd(y, by));
                const __m128d c3 = cross(ca_x, ca_y, _mm_sub_pd(x, cx), _mm_sub_pd(y, cy));
                unsigned near;
                if constexpr (kTouching) {
                    // The lanes with no product below -near (comparisons with values that are
                    // not numbers are false, as in the scalar test).
                    const __m128d low = _mm_set1_pd(e.low);
                    near = 3u & ~static_cast<unsigned>(_mm_movemask_pd(_mm_or_pd(
                                    _mm_or_pd(_mm_cmplt_pd(c1, low), _mm_cmplt_pd(c2, low)),
                                    _mm_cmplt_pd(c3, low))));
                } else {
                    // The lanes inside or on the ear: every product at least zero.
                    const __m128d zero = _mm_setzero_pd();
                    near = static_cast<unsigned>(_mm_movemask_pd(
                        _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(c1, zero), _mm_cmpge_pd(c2, zero)),
                                   _mm_cmpge_pd(c3, zero))));
                }
                // (Most corners lie away from the ear.)
                if (near == 0) continue;
                alignas(16) double v1[2], v2[2], v3[2];
                _mm_store_pd(v1, c1);
                _mm_store_pd(v2, c2);
                _mm_store_pd(v3, c3);
                const uint32_t p = first_blocking_lane<kTouching>(e, i, near, v1, v2, v3);
                if (p != kNone) return p;
            }
        }
        return scan_slots<kTouching>(e, i, end);
    }
#endif

#if defined(ZELKOR_MACHINE_AVX)
    // scan_cell_pairs four corners at a time, in the lanes of AVX registers (the same values
    // bit for bit, the lanes decided in the slots' order); a last group of fewer reads the
    // slots after them, which are there, and leaves them out. Only where machine_has_avx().
    template <bool kTouching>
    __attribute__((target("avx"))) uint32_t scan_cell_quads(const Ear& e, size_t cell) const {
        const size_t first = cell_start_[cell];
        const size_t count = cell_count_[cell];
        const __m256d ax = _mm256_broadcast_sd(&e.ax), ay = _mm256_broadcast_sd(&e.ay);
        const __m256d bx = _mm256_broadcast_sd(&e.bx), by = _mm256_broadcast_sd(&e.by);
        const __m256d cx = _mm256_broadcast_sd(&e.cx), cy = _mm256_broadcast_sd(&e.cy);
        const __m256d ab_x = _mm256_broadcast_sd(&e.abx), ab_y = _mm256_broadcast_sd(&e.aby);
        const __m256d bc_x = _mm256_broadcast_sd(&e.bcx), bc_y = _mm256_broadcast_sd(&e.bcy);
        const __m256d ca_x = _mm256_broadcast_sd(&e.cax), ca_y = _mm256_broadcast_sd(&e.cay);
        const __m256d low = _mm256_broadcast_sd(&e.low);
        for (size_t k = 0; k < count; k += 4) {
            const size_t i = first + k;
            const __m256d x = _mm256_loadu_pd(slot_x_.data() + i);
            const __m256d y = _mm256_loadu_pd(slot_y_.data() + i);
            const __m256d c1 = _mm256_sub_pd(_mm256_mul_pd(ab_x, _mm256_sub_pd(y, ay)),
                                             _mm256_mul_pd(ab_y, _mm256_sub_pd(x, ax)));
            const __m256d c2 = _mm256_sub_pd(_mm256_mul_pd(bc_x, _mm256_sub_pd(y, by)),
                                             _mm256_mul_pd(bc_y, _mm256_sub_pd(x, bx)));
            const __m256d c3 = _mm256_sub_pd(_mm256_mul_pd(ca_x, _mm256_sub_pd(y, cy)),
                                             _mm256_mul_pd(ca_y, _mm256_sub_pd(x, cx)));
            const unsigned live = count - k >= 4 ? 15u : (1u << (count - k)) - 1;
            unsigned near;
            if constexpr (kTouching) {
                // (_CMP_LT_OS and _CMP_GE_OS are the comparisons of the SSE2 lanes.)
                near = ~static_cast<unsigned>(_mm256_movemask_pd(
                           _mm256_or_pd(_mm256_or_pd(_mm256_cmp_pd(c1, low, _CMP_LT_OS),
                                                     _mm256_cmp_pd(c2, low, _CMP_LT_OS)),
                                        _mm256_cmp_pd(c3, low, _CMP_LT_OS)))) &
                       live;
            } else {
                const __m256d zero = _mm256_setzero_pd();
                near = static_cast<unsigned>(_mm256_movemask_pd(
                           _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(c1, zero, _CMP_GE_OS),
                                                       _mm256_cmp_pd(c2, zero, _CMP_GE_OS)),
                                         _mm256_cmp_pd(c3, zero, _CMP_GE_OS)))) &
                       live;
            }
            // (Most corners lie away from the ear.)
            if (near == 0) continue;
            alignas(32) double v1[4], v2[4], v3[4];
            _mm256_store_pd(v1, c1);
            _mm256_store_pd(v2, c2);
            _mm256_store_pd(v3, c3);
            const uint32_t p = first_blocking_lane<kTouching>(e, i, near, v1, v2, v3);
            if (p != kNone) return p;
        }
        return kNone;
    }
#endif

    // With kPairs set, the corners of a cell are read several at a time (pair_scan_).
    template <bool kTouching, bool kPairs>
    uint32_t blocker_in(uint32_t pv, uint32_t cu, uint32_t nx) const {
        const TriPoint& a = pts_[pv];
        const TriPoint& b = pts_[cu];
        const TriPoint& c = pts_[nx];
        Ear e{a.x,       a.y,       b.x,       b.y,       c.x, c.y, b.x - a.x, b.y - a.y,
              c.x - b.x, c.y - b.y, a.x - c.x, a.y - c.y, 0.0, pv,  cu,        nx};
        // Under the touching rule a corner is looked at closely only where it is inside or on
        // the ear or within 1e-9 of one of its corners (a shared corner). The ear winds
        // counter-clockwise (its orientation was found above kTol), so at a point within d of
        // its corner a each of the three cross products below is, exactly, at least -L d (L:
        // its longest side): two are cross products of a side with the offset from a, and
        // the third is the ear's positive orientation plus such a product; likewise at b and
        // c. Each is computed within 5e-16 (|u|1 |v|1) of its exact value, the side times
        // the offset, and an offset within the ring's box is at most twice its span. So a
        // corner with one of them below -near is neither (non-numbers compare false and go
        // on to the full test).
        if constexpr (kTouching) {
            const double side =
                std::max({std::fabs(e.abx) + std::fabs(e.aby), std::fabs(e.bcx) + std::fabs(e.bcy),
                          std::fabs(e.cax) + std::fabs(e.cay)});
            e.low = -(side * (1.01e-9 + 1e-15 * span_));
        }
        auto scan = [&](size_t cell) {
            if constexpr (kPairs) {
#if defined(ZELKOR_MACHINE_AVX)
                if (quad_scan_) return scan_cell_quads<kTouching>(e, cell);
#endif
#if defined(__SSE2__)
                return scan_cell_pairs<kTouching>(e, cell);
#endif
            }
            return scan_slots<kTouching>(e, cell_start_[cell],
                                         cell_start_[cell] + cell_count_[cell]);
        };
        if (few_cells_) {
            // The cells that the rows reach, in one word, scanned in their order: rows from
            // the bottom, each from the left, as below.
            uint64_t reached = 0;
            rows_over_triangle(grid_, a, b, c, [&](int gy, int gx0, int gx1) {
                if (gx0 <= gx1) {
                    reached |= bits_from_to(grid_.cell(gx0, gy), grid_.cell(gx1, gy));
                }
                return false;
            });
            for (uint64_t bits = reached & occupied_cells_; bits != 0; bits &= bits - 1) {
                const uint32_t p = scan(static_cast<size_t>(__builtin_ctzll(bits)));
                if (p != kNone) return p;
            }
            return kNone;
        }
        uint32_t found = kNone;
        rows_over_triangle(grid_, a, b, c, [&](int gy, int gx0, int gx1) {
            found = scan_row(gy, gx0, gx1, scan);
            return found != kNone;
        });
        return found;
    }

    // The bits lo .. hi of a word (lo <= hi < 64).
    static uint64_t bits_from_to(size_t lo, size_t hi) {
        return ((uint64_t{2} << (hi - lo)) - 1) << lo;
    }

    // Scans the cells gx0 .. gx1 of row gy that hold reflex corners; the first corner that
    // scan returns, or kNone.
    template <typename Scan>
    uint32_t scan_row(int gy, int gx0, int gx1, Scan&& scan) const {
        if (gx0 > gx1) return kNone;
        const uint64_t* row = occupied_.data() + static_cast<size_t>(gy) * row_words_;
        if (row_words_ == 1) {
            // (A row of at most 64 cells: gx1 - gx0 < 64.)
            for (uint64_t bits = row[0] & bits_from_to(gx0, gx1); bits != 0; bits &= bits - 1) {
                const uint32_t p = scan(grid_.cell(__builtin_ctzll(bits), gy));
                if (p != kNone) return p;
            }
            return kNone;
        }
        const int w0 = gx0 >> 6, w1 = gx1 >> 6;
        for (int w = w0; w <= w1; ++w) {
            const int from = w == w0 ? gx0 & 63 : 0;
            const int to = w == w1 ? gx1 & 63 : 63;
            uint64_t bits = row[w] & bits_from_to(from, to);
            while (bits != 0) {
                const int gx = (w << 6) + __builtin_ctzll(bits);
                bits &= bits - 1;
                const uint32_t p = scan(grid_.cell(gx, gy));
                if (p != kNone) return p;
            }
        }
        return kNone;
    }

    // Tests a corner; a corner that is not an ear leaves the candidates with its reason.
    bool is_ear(uint32_t cu) {
        const uint32_t pv = prev_[cu];
        const uint32_t nx = next_[cu];
        clear_candidate(cu);
        if (!(orient(pts_[pv], pts_[cu], pts_[nx]) > kTol)) return false;
        const uint32_t w = blocker(pv, cu, nx);
        if (w == kNone) return true;
        set_witness(cu, w);
        return false;
    }

    void emit(uint32_t cu, std::vector<TriangleIndices>& out) {
        out.push_back(
            TriangleIndices{pts_[prev_[cu]].index, pts_[cu].index, pts_[next_[cu]].index});
        remove(cu);
    }

    bool cut_first_ear(std::vector<TriangleIndices>& out) {
        // List positions 1 .. k-1, then 0: the list runs in index order from the head.
        for (uint32_t cu = next_candidate(head_); cu != kNone; cu = next_candidate(cu)) {
            if (is_ear(cu)) {
                emit(cu, out);
                return true;
            }
        }
        if (is_candidate(head_) && is_ear(head_)) {
            emit(head_, out);
            return true;
        }
        return false;
    }

    bool drop_degenerate_vertex() {
        for (int pass = 0; pass < 2; ++pass) {
            uint32_t cu = head_;
            for (size_t step = 0; step < count_; ++step) {
                const TriPoint& a = pts_[prev_[cu]];
                const TriPoint& b = pts_[cu];
                const TriPoint& c = pts_[next_[cu]];
                if (std::fabs(orient(a, b, c)) <= kTol) {
                    const bool repeat = dist2(b, a) <= kSameSquared || dist2(b, c) <= kSameSquared;
                    const bool runs_on =
                        (c.x - b.x) * (b.x - a.x) + (c.y - b.y) * (b.y - a.y) > 0.0;
                    if (pass == 1 || repeat || runs_on) {
                        remove(cu);
                        return true;
                    }
                }
                cu = next_[cu];
            }
        }
        return false;
    }

    // The largest ear (by twice its area, the first in list order from the head among equals)
    // that holds no remaining corner strictly inside, cut; false where there is none.
    bool clip_best_ear(std::vector<TriangleIndices>& out) {
        uint32_t best = kNone;
        double best_value = kTol;
        const bool by_cells = count_ >= kBestEarCells;
        bool filed = false;
        if (full_witness_.empty()) full_witness_.assign(pts_.size(), kNone);
        uint32_t cu = head_;
        for (size_t step = 0; step < count_; ++step) {
            const TriPoint& a = pts_[prev_[cu]];
            const TriPoint& b = pts_[cu];
            const TriPoint& c = pts_[next_[cu]];
            const double value = orient(a, b, c);
            if (value > kTol && value > best_value) {
                auto strictly_inside = [&](uint32_t q) {
                    const TriPoint& p = pts_[q];
                    return orient(a, b, p) > kTol && orient(b, c, p) > kTol &&
                           orient(c, a, p) > kTol;
                };
                // A corner strictly inside the ear when it was last looked at is still inside
                // while it remains and the ear keeps its corners (corners only ever leave).
                const uint32_t w = full_witness_[cu];
                if (w != kNone && alive_[w] && full_prev_[cu] == prev_[cu] &&
                    full_next_[cu] == next_[cu]) {
                    cu = next_[cu];
                    continue;
                }
                uint32_t inside = kNone;
                if (by_cells) {
                    if (!filed) {
                        file_remaining_corners();
                        filed = true;
                    }
                    // Whether any remaining corner is strictly inside does not depend on the
                    // order they are looked at in: the cells over the ear hold every one that
                    // can be (the ear's own corners are on its sides).
                    rows_over_triangle(left_grid_, a, b, c, [&](int gy, int gx0, int gx1) {
                        for (int gx = gx0; gx <= gx1; ++gx) {
                            const size_t cell = left_grid_.cell(gx, gy);
                            for (uint32_t k = left_start_[cell]; k < left_start_[cell + 1]; ++k) {
                                if (strictly_inside(left_[k])) {
                                    inside = left_[k];
                                    return true;
                                }
                            }
                        }
                        return false;
                    });
                } else {
                    uint32_t q = next_[cu];
                    for (size_t other = 1; other < count_ && inside == kNone;
                         ++other, q = next_[q]) {
                        if (strictly_inside(q)) inside = q;
                    }
                }
                if (inside != kNone) {
                    if (full_prev_.empty()) {
                        full_prev_.resize(pts_.size());
                        full_next_.resize(pts_.size());
                    }
                    full_witness_[cu] = inside;
                    full_prev_[cu] = prev_[cu];
                    full_next_[cu] = next_[cu];
                } else {
                    best = cu;
                    best_value = value;
                }
            }
            cu = next_[cu];
        }
        if (best == kNone) return false;
        emit(best, out);
        return true;
    }

    // Rings that stall with at least this many corners left look for their largest empty ear
    // through a grid over the remaining corners instead of a pass over them per ear.
    static constexpr size_t kBestEarCells = 128;

    // The remaining corners in a grid of about two a cell over their box: those of cell c are
    // left_[left_start_[c] .. left_start_[c + 1]).
    void file_remaining_corners() {
        left_.clear();
        uint32_t p = head_;
        for (size_t step = 0; step < count_; ++step, p = next_[p]) left_.push_back(p);
        TriBox box{pts_[p].x, pts_[p].y, pts_[p].x, pts_[p].y};
        for (const uint32_t q : left_) {
            box.x0 = std::min(box.x0, pts_[q].x);
            box.x1 = std::max(box.x1, pts_[q].x);
            box.y0 = std::min(box.y0, pts_[q].y);
            box.y1 = std::max(box.y1, pts_[q].y);
        }
        const int side = static_cast<int>(std::sqrt(static_cast<double>(count_) / 2.0));
        left_grid_ = SquareGrid(box, std::clamp(side, 1, 1024));
        left_start_.assign(left_grid_.cells() + 1, 0);
        left_cell_.resize(left_.size());
        for (size_t k = 0; k < left_.size(); ++k) {
            const TriPoint& q = pts_[left_[k]];
            left_cell_[k] =
                static_cast<uint32_t>(left_grid_.cell(left_grid_.cx(q.x), left_grid_.cy(q.y)));
            ++left_start_[left_cell_[k] + 1];
        }
        for (size_t c = 0; c < left_grid_.cells(); ++c) left_start_[c + 1] += left_start_[c];
        left_filed_.resize(left_.size());
        left_fill_.assign(left_start_.begin(), left_start_.end() - 1);
        for (size_t k = 0; k < left_.size(); ++k)
            left_filed_[left_fill_[left_cell_[k]]++] = left_[k];
        std::swap(static_cast<std::vector<uint32_t>&>(left_),
                  static_cast<std::vector<uint32_t>&>(left_filed_));
    }

    // Twice the signed area of the remaining ring.
    double remaining_area() const {
        double sum = 0.0;
        uint32_t p = head_;
        for (size_t step = 0; step < count_; ++step, p = next_[p]) {
            const TriPoint& a = pts_[p];
            const TriPoint& b = pts_[next_[p]];
            sum += a.x * b.y - b.x * a.y;
        }
        return sum;
    }

    // Under the touching rules a corner where the ring turns straight back (the tip of a
    // spike of no width) encloses nothing: it leaves the ring, and so does a neighbour
    // that then repeats the point before it.
    void drop_spike_tips() {
        ScratchVector<uint32_t> work;
        work.resize(count_);
        uint32_t p = head_;
        for (size_t step = 0; step < count_; ++step, p = next_[p]) work[step] = p;
        while (!work.empty() && count_ > 3) {
            const uint32_t b = work.back();
            work.pop_back();
            if (!alive_[b]) continue;
            const uint32_t a = prev_[b];
            const uint32_t c = next_[b];
            const TriPoint& pa = pts_[a];
            const TriPoint& pb = pts_[b];
            const TriPoint& pc = pts_[c];
            if (dist2(pb, pa) <= kSameSquared || dist2(pb, pc) <= kSameSquared) {
                remove(b);
            } else if (std::fabs(orient(pa, pb, pc)) <= kTol &&
                       (pc.x - pb.x) * (pb.x - pa.x) + (pc.y - pb.y) * (pb.y - pa.y) < 0.0) {
                remove(b);
            } else {
                continue;
            }
            work.push_back(a);
            work.push_back(c);
        }
    }

    // Whether the diagonal from corner a towards b leaves a into the region: inside the
    // region's wedge at a, from its next point round to its previous one.
    bool locally_inside(uint32_t a, uint32_t b) const {
        const TriPoint& p = pts_[prev_[a]];
        const TriPoint& v = pts_[a];
        const TriPoint& n = pts_[next_[a]];
        const TriPoint& d = pts_[b];
        if (orient(p, v, n) > kTol) return orient(v, n, d) > kTol && orient(v, d, p) > kTol;
        return !(orient(v, p, d) >= -kTol && orient(v, d, n) >= -kTol);
    }

    // Where the ring crosses itself at a-p, q-b (p, q consecutive), the small loop p, q
    // lies on the far side of the crossing, where no triangle of the input's corners fills
    // the region exactly: p and q leave the ring, which then runs a-b. Cuts the first such
    // loop from the head; false when there is none.
    bool cure_local_crossing() {
        uint32_t from = head_;
        size_t first_step = 0;
        return cure_local_crossing_from(from, first_step);
    }

    // The same scan begun at the corner `from`, first_step steps from the head, where every
    // corner before it is known to have no such loop; on a cure, sets both to where the next
    // scan may begin. A corner's test reads the ring from two corners before it to three after
    // it, so the cure at a-p, q-b changes only the tests of the two corners before a and those
    // from a on: the corners ahead of those keep their result (unless the head moved).
    bool cure_local_crossing_from(uint32_t& from, size_t& first_step) {
        uint32_t p = from;
        for (size_t step = first_step; step < count_ && count_ >= 4; ++step, p = next_[p]) {
            const uint32_t a = prev_[p];
            const uint32_t q = next_[p];
            const uint32_t b = next_[q];
            const TriPoint& pa = pts_[a];
            const TriPoint& pp = pts_[p];
            const TriPoint& pq = pts_[q];
            const TriPoint& pb = pts_[b];
            // Edges whose boxes are apart do not cross (orientations beyond kTol have the
            // signs of the exact ones, and edges that cross meet in both boxes).
            if (std::max(pa.x, pp.x) < std::min(pq.x, pb.x) ||
                std::min(pa.x, pp.x) > std::max(pq.x, pb.x) ||
                std::max(pa.y, pp.y) < std::min(pq.y, pb.y) ||
                std::min(pa.y, pp.y) > std::max(pq.y, pb.y)) {
                continue;
            }
            if (dist2(pa, pb) <= kSameSquared) continue;
            if (!segments_cross_strictly(pa, pp, pq, pb)) continue;
            if (!locally_inside(a, b) || !locally_inside(b, a)) continue;
            const uint32_t head = head_;
            remove(p);
            remove(q);
            if (head_ != head || step < 3) {
                from = head_;
                first_step = 0;
            } else {
                from = prev_[prev_[a]];
                first_step = step - 3;
            }
            return true;
        }
        return false;
    }

    // Whether the open segment from corner a to corner b (not neighbours) stays clear of
    // the remaining ring: no edge crosses it and no other corner lies on it.
    bool diagonal_is_clear(uint32_t a, uint32_t b, uint64_t& work) const {
        work += count_;
        const TriPoint& pa = pts_[a];
        const TriPoint& pb = pts_[b];
        const double len2 = dist2(pa, pb);
        uint32_t e = head_;
        for (size_t step = 0; step < count_; ++step, e = next_[e]) {
            const uint32_t f = next_[e];
            const TriPoint& pe = pts_[e];
            if (e != a && e != b && dist2(pe, pa) > kSameSquared && dist2(pe, pb) > kSameSquared &&
                std::fabs(orient(pa, pb, pe)) <= kTol) {
                const double t = (pe.x - pa.x) * (pb.x - pa.x) + (pe.y - pa.y) * (pb.y - pa.y);
                if (t > 0.0 && t < len2) return false;
            }
            if (e == a || e == b || f == a || f == b) continue;
            if (segments_cross_strictly(pa, pb, pe, pts_[f])) return false;
        }
        return true;
    }

    // Whether the middle of the segment from a to b lies inside the remaining ring (even-odd).
    bool middle_inside(uint32_t a, uint32_t b) const {
        const double x = (pts_[a].x + pts_[b].x) / 2.0, y = (pts_[a].y + pts_[b].y) / 2.0;
        bool inside = false;
        uint32_t e = head_;
        for (size_t step = 0; step < count_; ++step, e = next_[e]) {
            const TriPoint& p = pts_[e];
            const TriPoint& q = pts_[next_[e]];
            if ((p.y > y) != (q.y > y) && x < (q.x - p.x) * (y - p.y) / (q.y - p.y) + p.x) {
                inside = !inside;
            }
        }
        return inside;
    }

    // The remaining ring from corner a round to corner b, both included.
    std::vector<TriPoint> chain(uint32_t a, uint32_t b) const {
        std::vector<TriPoint> ring;
        for (uint32_t p = a;; p = next_[p]) {
            ring.push_back(pts_[p]);
            if (p == b) break;
        }
        return ring;
    }

    // Cuts the stalled remaining ring along the first clear diagonal inside it (corners in
    // list order from the head) and clips both rings; the remaining ring is then used up
    // where both were. Nothing changes where no diagonal is found. Cost: a pass over the
    // ring for each diagonal tried, with the passes of all the cuts of a face bounded.
    void split_and_clip(std::vector<TriangleIndices>& out) {
        const uint64_t limit = kSplitWork;
        uint64_t& work = *split_work_;
        uint32_t a = head_;
        for (size_t i = 0; i < count_ && work < limit; ++i, a = next_[a]) {
            for (uint32_t b = next_[next_[a]]; b != prev_[a] && work < limit; b = next_[b]) {
                ++work;
                if (dist2(pts_[a], pts_[b]) <= kSameSquared) continue;
                if (!locally_inside(a, b) || !locally_inside(b, a)) continue;
                if (!diagonal_is_clear(a, b, work)) continue;
                work += count_;
                if (!middle_inside(a, b)) continue;
                bool used_up = true;
                std::vector<TriPoint> pieces[2] = {chain(a, b), chain(b, a)};
                for (std::vector<TriPoint>& piece : pieces) {
                    EarClipper part(std::move(piece), true, stop_, split_depth_ + 1, split_work_);
                    std::vector<TriangleIndices> tris = part.run();
                    out.insert(out.end(), tris.begin(), tris.end());
                    used_up = used_up && part.cleared();
                }
                if (used_up) count_ = 0;
                return;
            }
        }
    }

    ScratchVector<TriPoint> pts_;
    bool touching_ = false;
    const StopSignal* stop_ = nullptr;  // raised: give up, the ring not cleared
    // Whether the ear test reads the corners of a cell two at a time (where the machine can):
    // on rings of a few hundred corners and more. (On smaller ones that costs more than it
    // saves.)
    static constexpr size_t kPairScanCorners = 256;
    bool pair_scan_ = false;
    bool quad_scan_ = false;             // and four at a time (where the machine has AVX)
    static constexpr size_t kLanes = 4;  // the most corners read at a time
    int split_depth_ = 0;                // how many cuts made this ring from the one given
    uint64_t own_split_work_ = 0;
    uint64_t* split_work_;     // the edge tests of all the cuts of this face so far
    double whole_area_ = 0.0;  // twice the signed area of the ring as given
    double span_ = 0.0;        // the larger side of the ring's box
    ScratchVector<uint32_t> prev_, next_;
    uint32_t head_ = 0;
    size_t count_ = 0;
    SquareGrid grid_;
    ScratchVector<uint32_t> cell_start_;  // the cell's first slot; one past the last cell's end
    ScratchVector<uint32_t> cell_count_;  // the cell's reflex corners, in its first slots
    // The listed corners' coordinates and ids, slot by slot.
    ScratchVector<double> slot_x_, slot_y_;
    ScratchVector<uint32_t> slot_id_;
    size_t row_words_ = 1;
    ScratchVector<uint64_t> occupied_;  // per row of cells, a bit for each cell with reflex corners
    // On a grid of at most 64 cells, instead: a bit for each cell with reflex corners, by cell.
    bool few_cells_ = false;
    uint64_t occupied_cells_ = 0;
    ScratchVector<uint32_t> cell_of_;
    ScratchVector<uint32_t> slot_;  // the corner's slot while it is listed as reflex
    ScratchVector<uint8_t> alive_;
    ScratchVector<uint32_t> witness_;
    ScratchVector<uint32_t> dep_head_, dep_prev_, dep_next_;
    PositionSet candidate_;
    // the remaining corners by cell, while the largest empty ear is looked for
    SquareGrid left_grid_{TriBox{0.0, 0.0, 0.0, 0.0}, 1};
    ScratchVector<uint32_t> left_, left_filed_, left_start_, left_cell_, left_fill_;
    // for each corner found not to be an empty ear: a remaining corner strictly inside it, and
    // its neighbours then (made when a ring first stalls)
    ScratchVector<uint32_t> full_witness_, full_prev_, full_next_;
};

}  // namespace

namespace triangulation {

std::atomic<bool>& wide_ear_test_allowed() {
    static std::atomic<bool> allowed{true};
    return allowed;
}

std::vector<TriangleIndices> clip_joined_ring(std::vector<TriPoint> ring, bool touching,
                                              bool& cleared, const StopSignal* stop) {
    EarClipper clipper(std::move(ring), touching, stop);
    std::vector<TriangleIndices> out = clipper.run();
    cleared = clipper.cleared();
    return out;
}

}  // namespace triangulation

namespace {

// The joined ring of the last attempt on the rings of a small face that did not clear it,
// kept so that a joining in another order which gives the same ring is known to repeat that
// attempt: the clip depends on nothing but the ring, so it would give the same triangles and
// again not clear the ring. Kept below kKeptRingCorners corners (a copy of the ring and a
// comparison; on a large face the other order almost never meets the same ring).
struct JoinedRing {
    ScratchVector<TriPoint> ring;  // empty where there is none
    bool repeated = false;         // whether the last joining gave `ring` again
};
constexpr size_t kKeptRingCorners = 1024;

bool same_ring(const std::vector<TriPoint>& a, const std::vector<TriPoint>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const TriPoint& p, const TriPoint& q) {
                          return p.index == q.index &&
                                 std::bit_cast<uint64_t>(p.x) == std::bit_cast<uint64_t>(q.x) &&
                                 std::bit_cast<uint64_t>(p.y) == std::bit_cast<uint64_t>(q.y);
                      });
}

// Joins the holes into a copy of the outer ring in their order and clips it; true when the
// clipper used the ring up (a clip that sees `stop` raised gives up). With `joined` given, a
// joined ring that is joined->ring is not clipped again: false, with `out` as it was and
// joined->repeated set; another one that the clip leaves uncleared (and not stopped) is kept
// there.
bool join_and_clip(const std::vector<TriPoint>& outer,
                   const std::vector<std::vector<TriPoint>>& holes, bool touching,
                   std::vector<TriangleIndices>& out, const StopSignal* stop = nullptr,
                   JoinedRing* joined = nullptr) {
    std::vector<TriPoint> ring = join_holes(outer, holes, touching, stop);
    if (joined != nullptr) {
        joined->repeated = ring.size() >= 3 && same_ring(ring, joined->ring);
        if (joined->repeated) return false;
        joined->ring.clear();
    }
    out.clear();
    if (ring.size() < 3) return false;
    const bool keep = joined != nullptr && ring.size() < kKeptRingCorners;
    if (keep) joined->ring.assign(ring.begin(), ring.end());
    bool cleared = false;
    out = clip_joined_ring(std::move(ring), touching, cleared, stop);
    if (keep && (cleared || stop_raised(stop))) joined->ring.clear();
    return cleared;
}

// The holes ordered by their rightmost point, right first (ties in input order): the first
// joining order of the touching rules (the holes' own order comes second), where holes that
// touch each other are joined before the ones on their left reach them, so that a hole's
// bridge mostly finds a joined neighbour close by instead of running far round the holes
// not yet joined.
std::vector<size_t> order_from_the_right(const std::vector<std::vector<TriPoint>>& holes) {
    std::vector<double> right(holes.size(), -std::numeric_limits<double>::infinity());
    for (size_t k = 0; k < holes.size(); ++k) {
        for (const TriPoint& p : holes[k]) right[k] = std::max(right[k], p.x);
    }
    std::vector<size_t> order(holes.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return right[a] > right[b]; });
    return order;
}

std::vector<std::vector<TriPoint>> holes_from_the_right(
    const std::vector<std::vector<TriPoint>>& holes) {
    std::vector<std::vector<TriPoint>> sorted;
    sorted.reserve(holes.size());
    for (size_t k : order_from_the_right(holes)) sorted.push_back(holes[k]);
    return sorted;
}

// Whether the holes already run from the right: then both joining orders are one, and so are
// their joined rings and triangles (the joining and clipping depend on nothing else), so a
// second attempt in the other order gives nothing new.
bool holes_run_from_the_right(const std::vector<std::vector<TriPoint>>& holes) {
    const std::vector<size_t> order = order_from_the_right(holes);
    for (size_t k = 0; k < order.size(); ++k) {
        if (order[k] != k) return false;
    }
    return true;
}

// The region cut apart where its rings touch, each piece joined and clipped by the touching
// rules in both joining orders; true when every piece is used up.
bool clip_pieces(const std::vector<TriPoint>& outer,
                 const std::vector<std::vector<TriPoint>>& holes,
                 std::vector<TriangleIndices>& out, const StopSignal* stop) {
    std::vector<TouchingPiece> pieces;
    out.clear();
    if (!split_at_touching_points(outer, holes, pieces)) return false;
    std::vector<TriangleIndices> tris;
    for (const TouchingPiece& piece : pieces) {
        // (A joining from the right that gives the ring of the holes' order fails again.)
        JoinedRing joined;
        if (!join_and_clip(piece.outer, piece.holes, true, tris, stop, &joined) &&
            (holes_run_from_the_right(piece.holes) ||
             !join_and_clip(piece.outer, holes_from_the_right(piece.holes), true, tris, stop,
                            &joined))) {
            return false;
        }
        out.insert(out.end(), tris.begin(), tris.end());
    }
    return true;
}

// Where a corner of one ring lies inside an edge of another (or of its own ring), the edge
// gets a copy of that corner (same input index), so that rings which touch along an edge
// meet at shared corners. Cost: a grid of about four cells a corner, flat; each edge visits
// the cells of its box.
constexpr size_t kSplitPairCorners = 256;
// From this many corners the edges are looked at on several threads, kSplitChunk at a time: on
// fewer, waking the pool's sleeping threads costs the calling thread more than they save.
constexpr size_t kSplitParallelCorners = 2048;
constexpr size_t kSplitChunk = 256;

// What split_edges_at_touching_corners puts into the rings, found from them (which it only
// reads, so that it can go beside other work on them): every corner, ring after ring; where
// each ring starts among them; and the (edge, corner) pairs, edges numbered as their first
// corners, in the order the corners go into the rings.
struct TouchingSplits {
    ScratchVector<TriPoint> all;
    ScratchVector<uint32_t> ring_first;
    ScratchVector<std::pair<uint32_t, uint32_t>> found;
    bool made = false;  // false where the search was stopped (or not begun)
};

// The search of split_edges_at_touching_corners; once `stop` (where given) is raised, it gives
// up before its next step (filing the corners in cells, or a run of edges), the splits not
// made.
void find_touching_splits(const std::vector<TriPoint>& outer,
                          const std::vector<std::vector<TriPoint>>& holes, TouchingSplits& splits,
                          const StopSignal* stop = nullptr) {
    ScratchVector<TriPoint>& all = splits.all;
    all.clear();
    splits.found.clear();
    splits.ring_first.clear();
    splits.made = false;
    if (stop_raised(stop)) return;
    all.insert(all.end(), outer.begin(), outer.end());
    for (const auto& h : holes) all.insert(all.end(), h.begin(), h.end());
    if (all.empty()) {
        splits.made = true;
        return;
    }
    const SquareGrid grid(
        bounds(all),
        std::clamp(static_cast<int>(2.0 * std::sqrt(static_cast<double>(all.size()))), 1, 1024));
    // The points cell by cell, each with its place in `all` as its index: those of cell c are
    // in_cell[start[c] .. start[c + 1]) (a copy, so that an edge reads its cells' points in
    // one run of memory).
    ScratchVector<uint32_t> start, cell_of;
    ScratchVector<TriPoint> in_cell;
    if (stop_raised(stop)) return;
    start.assign(grid.cells() + 1, 0);
    cell_of.resize(all.size());
    for (size_t k = 0; k < all.size(); ++k) {
        cell_of[k] = static_cast<uint32_t>(grid.cell(grid.cx(all[k].x), grid.cy(all[k].y)));
        ++start[cell_of[k] + 1];
    }
    for (size_t c = 0; c < grid.cells(); ++c) start[c + 1] += start[c];
    if (stop_raised(stop)) return;
    in_cell.resize(all.size());
    {
        ScratchVector<uint32_t> fill;
        fill.assign(start.begin(), start.end() - 1);
        for (size_t k = 0; k < all.size(); ++k) {
            in_cell[fill[cell_of[k]]++] = TriPoint{all[k].x, all[k].y, static_cast<uint32_t>(k)};
        }
    }
    // On faces of a few hundred corners and more the points of a row of cells are read two at
    // a time (where the machine can).
    [[maybe_unused]] const bool pair_scan = all.size() >= kSplitPairCorners;
    // The edges are numbered as their first corners in `all`; ring r's are ring_first[r] ..
    // ring_first[r + 1] - 1. The corners that split each edge are found edge by edge, on
    // several threads for a large face, as (edge, corner's place in `all`) in the order the
    // edge takes them, and then put into the rings in order: the same rings as one pass.
    ScratchVector<uint32_t>& ring_first = splits.ring_first;
    ring_first.push_back(0);
    ring_first.push_back(static_cast<uint32_t>(outer.size()));
    for (const auto& h : holes)
        ring_first.push_back(ring_first.back() + static_cast<uint32_t>(h.size()));
    std::atomic<bool> stopped{false};
    auto find = [&, grid, pair_scan](size_t from, size_t to,
                                     std::vector<std::pair<uint32_t, uint32_t>>& hits) {
        if (stop_raised(stop)) {
            stopped.store(true, std::memory_order_relaxed);
            return;
        }
        // (The arrays and the grid read through locals, which the stores to `hits` and
        // `on_edge` cannot change, rather than through the captures.)
        const SquareGrid cells = grid;
        const TriPoint* const points = all.data();
        const TriPoint* const by_cell = in_cell.data();
        const uint32_t* const cell_start = start.data();
        const uint32_t* const firsts = ring_first.data();
        ScratchVector<std::pair<double, uint32_t>> on_edge;
        size_t ring = static_cast<size_t>(
            std::upper_bound(firsts, firsts + ring_first.size(), static_cast<uint32_t>(from)) -
            firsts - 1);
        size_t ring_end = firsts[ring + 1];
        for (size_t g = from; g < to; ++g) {
            while (g >= ring_end) ring_end = firsts[++ring + 1];
            const TriPoint& a = points[g];
            const TriPoint& b = points[g + 1 < ring_end ? g + 1 : firsts[ring]];
            const double len2 = dist2(a, b);
            on_edge.clear();
            // The last test, for a point that passed the others.
            auto take = [&](const TriPoint& q) {
                const double t = (q.x - a.x) * (b.x - a.x) + (q.y - a.y) * (b.y - a.y);
                if (t > 0.0 && t < len2) on_edge.push_back({t, q.index});
            };
            // The cells gx0 .. gx1 of a row hold in_cell[start[first] .. start[last + 1]).
            auto visit = [&](size_t first, size_t last) {
                uint32_t i = cell_start[first];
                const uint32_t end = cell_start[last + 1];
#if defined(__SSE2__)
                // Two points at a time, a lane each, by the scalar operations in the same order
                // (the same values bit for bit), the lanes taken in order.
                if (pair_scan && end - i >= 2) {
                    const __m128d ax = _mm_set1_pd(a.x), ay = _mm_set1_pd(a.y);
                    const __m128d bx = _mm_set1_pd(b.x), by = _mm_set1_pd(b.y);
                    const __m128d abx = _mm_set1_pd(b.x - a.x), aby = _mm_set1_pd(b.y - a.y);
                    const __m128d same = _mm_set1_pd(kSameSquared), tol = _mm_set1_pd(kTol);
                    const __m128d sign = _mm_set1_pd(-0.0);
                    for (; end - i >= 2; i += 2) {
                        const TriPoint* const q = by_cell + i;
                        const __m128d x = _mm_setr_pd(q[0].x, q[1].x);
                        const __m128d y = _mm_setr_pd(q[0].y, q[1].y);
                        const __m128d dax = _mm_sub_pd(x, ax), day = _mm_sub_pd(y, ay);
                        const __m128d dbx = _mm_sub_pd(x, bx), dby = _mm_sub_pd(y, by);
                        const __m128d da =
                            _mm_add_pd(_mm_mul_pd(dax, dax), _mm_mul_pd(day, day));
                        const __m128d db =
                            _mm_add_pd(_mm_mul_pd(dbx, dbx), _mm_mul_pd(dby, dby));
                        const __m128d o = _mm_sub_pd(_mm_mul_pd(abx, day), _mm_mul_pd(aby, dax));
                        // The lanes that the scalar tests below turn away.
                        const int out = _mm_movemask_pd(_mm_or_pd(
                            _mm_or_pd(_mm_cmple_pd(da, same), _mm_cmple_pd(db, same)),
                            _mm_cmpgt_pd(_mm_andnot_pd(sign, o), tol)));
                        if (out == 3) continue;
                        for (int lane = 0; lane < 2; ++lane) {
                            if (!((out >> lane) & 1)) take(q[lane]);
                        }
                    }
                }
#endif
                for (; i < end; ++i) {
                    const TriPoint& q = by_cell[i];
                    if (dist2(q, a) <= kSameSquared || dist2(q, b) <= kSameSquared) continue;
                    if (std::fabs(orient(a, b, q)) > kTol) continue;
                    take(q);
                }
            };
            const int gx0 = cells.cx(std::min(a.x, b.x)), gx1 = cells.cx(std::max(a.x, b.x));
            const int gy0 = cells.cy(std::min(a.y, b.y)), gy1 = cells.cy(std::max(a.y, b.y));
            for (int gy = gy0; gy <= gy1; ++gy) visit(cells.cell(gx0, gy), cells.cell(gx1, gy));
            std::sort(on_edge.begin(), on_edge.end());
            for (const auto& [t, k] : on_edge) hits.emplace_back(static_cast<uint32_t>(g), k);
        }
    };
    gather_in_order(all.size(), kSplitChunk, kSplitParallelCorners, splits.found, find);
    splits.made = !stopped.load(std::memory_order_relaxed);
}

// Puts the splits found on these rings into them. The rings come cleaned (clean_tri_ring), as
// triangulate_with_holes prepares them, and stay so: a corner put into an edge lies further
// than kSameSquared from both its ends, and one that repeats the corner put before it is left
// out, so no point repeats the one before it (nor the last the first).
void apply_touching_splits(std::vector<TriPoint>& outer, std::vector<std::vector<TriPoint>>& holes,
                           const TouchingSplits& splits) {
    const std::vector<TriPoint>& all = splits.all;
    const std::vector<uint32_t>& ring_first = splits.ring_first;
    const std::vector<std::pair<uint32_t, uint32_t>>& found = splits.found;
    if (all.empty()) return;
    // A ring that no corner splits stays as it is (the copy would hold the same points).
    size_t next = 0;
    for (size_t k = 0; k <= holes.size(); ++k) {
        std::vector<TriPoint>& r = k == 0 ? outer : holes[k - 1];
        const uint32_t end = ring_first[k + 1];
        if (next == found.size() || found[next].first >= end) continue;
        std::vector<TriPoint> split;
        split.reserve(r.size() + 8);
        uint32_t copied = ring_first[k];  // the ring's points before `copied` are in `split`
        for (; next < found.size() && found[next].first < end;) {
            const uint32_t e = found[next].first;
            split.insert(split.end(), all.begin() + copied, all.begin() + e + 1);
            copied = e + 1;
            for (; next < found.size() && found[next].first == e; ++next) {
                const TriPoint& q = all[found[next].second];
                if (dist2(split.back(), q) > kSameSquared) split.push_back(q);
            }
        }
        split.insert(split.end(), all.begin() + copied, all.begin() + end);
        r = std::move(split);
    }
}

// The edge split, from the splits already found on these rings where they were made.
void split_edges_at_touching_corners(std::vector<TriPoint>& outer,
                                     std::vector<std::vector<TriPoint>>& holes,
                                     const TouchingSplits* found = nullptr) {
    if (found != nullptr && found->made) {
        apply_touching_splits(outer, holes, *found);
        return;
    }
    TouchingSplits splits;
    find_touching_splits(outer, holes, splits);
    apply_touching_splits(outer, holes, splits);
}

// Whether the point lies inside the rings of the edges first .. last by the even-odd rule.
bool inside_even_odd(const TriEdge* first, const TriEdge* last, double x, double y) {
    bool inside = false;
    for (; first != last; ++first) {
        const auto& [p, q] = *first;
        if ((p.y > y) != (q.y > y) && x < (q.x - p.x) * (y - p.y) / (q.y - p.y) + p.x) {
            inside = !inside;
        }
    }
    return inside;
}

// The rings of a face (the counter-clockwise outer ring, the clockwise holes) as the checks of
// a cover read them: the input points by index, every edge, the pairs of edges that cross, and
// (made when first asked for) the edges by rows of height, so that the even-odd test of a point
// reads only the edges whose height span holds it (the same answer as a pass over all edges:
// no other edge can change it). Cost: the sweep for crossings, and a pass over the edges'
// rows.
class FaceCover {
  public:
    FaceCover(const std::vector<TriPoint>& outer, const std::vector<std::vector<TriPoint>>& holes) {
        for (size_t k = 0; k <= holes.size(); ++k) {
            const std::vector<TriPoint>& r = k == 0 ? outer : holes[k - 1];
            for (size_t i = 0; i < r.size(); ++i) {
                const TriPoint& p = r[i];
                if (p.index >= by_index_.size()) by_index_.resize(p.index + 1);
                by_index_[p.index] = p;
                edges_.emplace_back(p, r[(i + 1) % r.size()]);
                ring_of_.push_back(static_cast<uint32_t>(k));
            }
        }
        face_ = std::fabs(shoelace(outer));
        for (const auto& h : holes) face_ -= std::fabs(shoelace(h));
        crossing_pairs(edges_, pairs_);
    }

    bool rings_cross() const { return !pairs_.empty(); }

    // Whether two holes cross each other.
    bool holes_cross() const {
        for (const auto& [e, f] : pairs_) {
            if (ring_of_[e] != ring_of_[f] && ring_of_[e] != 0 && ring_of_[f] != 0) return true;
        }
        return false;
    }

    // Under the touching rules an outline that crosses itself away from its neighbouring
    // edges can leave a triangle across the crossing: an edge of the outline or of a hole
    // crosses one of its sides, and most of it lies outside the region (its centroid is
    // outside by the even-odd rule). Its corners are input points, while the region's boundary
    // there runs through the crossing point, which is none, so no triangle of the input's
    // points fits there. Such triangles are dropped: the face leaves that small piece of its
    // region unfilled rather than fill area outside it. Triangles across a crossing whose
    // centroid is inside stay (they cover more of the region than outside it). Cost: for each
    // triangle a search among the crossing edges, sorted, for the ones whose boxes meet its
    // box, and an even-odd test only for the few triangles that a crossing edge meets.
    void drop_across(std::vector<TriangleIndices>& tris) {
        if (pairs_.empty()) return;
        if (crossing_.empty()) sort_crossing_edges();
        auto side_is_crossed = [&](const TriPoint& p, const TriPoint& q, const Crossing& e) {
            if (e.x1 < std::min(p.x, q.x) || e.x0 > std::max(p.x, q.x) ||
                e.y1 < std::min(p.y, q.y) || e.y0 > std::max(p.y, q.y)) {
                return false;
            }
            return segments_cross_strictly(p, q, edges_[e.id].first, edges_[e.id].second);
        };
        // Whether an edge that meets a crossing crosses a side of the triangle a, b, c.
        auto triangle_is_crossed = [&](const TriPoint& a, const TriPoint& b, const TriPoint& c) {
            const double x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
            const double y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
            if (!near_crossing(x0, y0, x1, y1)) return false;
            auto k = std::lower_bound(crossing_.begin(), crossing_.end(), x0 - widest_,
                                      [](const Crossing& e, double x) { return e.x0 < x; });
            for (; k != crossing_.end() && k->x0 <= x1; ++k) {
                if (k->x1 < x0 || k->y1 < y0 || k->y0 > y1) continue;
                if (side_is_crossed(a, b, *k) || side_is_crossed(b, c, *k) ||
                    side_is_crossed(c, a, *k)) {
                    return true;
                }
            }
            return false;
        };
        // Whether a triangle that a crossing edge meets has its centroid outside.
        auto outside = [&](const TriangleIndices& t) {
            const TriPoint& a = by_index_[t.a];
            const TriPoint& b = by_index_[t.b];
            const TriPoint& c = by_index_[t.c];
            return !inside((a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0);
        };
        if (tris.size() < kDropParallelTriangles) {
            std::erase_if(tris, [&](const TriangleIndices& t) {
                return triangle_is_crossed(by_index_[t.a], by_index_[t.b], by_index_[t.c]) &&
                       outside(t);
            });
            return;
        }
        // Many triangles: which of them a crossing edge meets, on several threads (the search
        // only reads); then, in order, the even-odd test of those few and the triangles kept,
        // in their order. Where the rows are built already, the search makes the even-odd
        // tests too (they only read the rows), and `crossed` marks the triangles dropped.
        ScratchVector<uint8_t> crossed;
        crossed.resize(tris.size());
        const bool rows_made = !row_start_.empty();
        auto search = [&] {
            for_chunks(tris.size(), kDropChunk, 0, [&](size_t first, size_t last, size_t) {
                for (size_t i = first; i < last; ++i) {
                    const TriangleIndices& t = tris[i];
                    crossed[i] =
                        triangle_is_crossed(by_index_[t.a], by_index_[t.b], by_index_[t.c]) &&
                        (!rows_made || outside(t));
                }
            });
        };
        if (!rows_made && parallel_thread_count() < 2) {
            // On one thread nothing runs beside the search, and the rows would be built for
            // the few triangles it finds: their centroids are tested in one pass over the
            // edges instead.
            search();
            ScratchVector<Probe> probes;
            for (size_t i = 0; i < tris.size(); ++i) {
                if (!crossed[i]) continue;
                const TriangleIndices& t = tris[i];
                const TriPoint& a = by_index_[t.a];
                const TriPoint& b = by_index_[t.b];
                const TriPoint& c = by_index_[t.c];
                const double y = (a.y + b.y + c.y) / 3.0;
                // (A centroid whose height is not a number lies in no edge's span: outside.)
                if (std::isnan(y)) continue;
                probes.push_back(
                    Probe{(a.x + b.x + c.x) / 3.0, y, static_cast<uint32_t>(i), false});
            }
            inside_all(probes);
            for (const Probe& p : probes) crossed[p.id] = !p.in;
            size_t kept = 0;
            for (size_t i = 0; i < tris.size(); ++i) {
                if (!crossed[i]) tris[kept++] = tris[i];
            }
            tris.resize(kept);
            return;
        }
        if (!rows_made) {
            // The even-odd tests build the rows when first asked; among many triangles some
            // almost always meet a crossing, so the rows are built beside the search (as the
            // first test would build them: the rows give the same answers however they are cut).
            for_chunks(2, 1, 2, [&](size_t k, size_t, size_t) {
                if (k == 0) {
                    build_rows(0);
                } else {
                    search();
                }
            });
        } else {
            search();
        }
        size_t kept = 0;
        for (size_t i = 0; i < tris.size(); ++i) {
            if (crossed[i] && (rows_made || outside(tris[i]))) continue;
            tris[kept++] = tris[i];
        }
        tris.resize(kept);
    }

    // Makes beforehand what drop_across reads besides the triangles (the crossing edges in
    // order, the rows for its few even-odd tests), so that a drop after a long clip starts
    // at its search. The rows are those that miss makes for the triangles of a whole face
    // (rows for many tests), since a face whose clip stalls has its cover measured by miss
    // instead; miss makes them again only for fewer triangles than that (the rows give the
    // same answers however they are cut, so this changes no result).
    void prepare_drop() {
        if (pairs_.empty()) return;
        if (crossing_.empty()) sort_crossing_edges();
        if (row_start_.empty()) {
            build_rows(edges_.size());
            rows_for_drop_ = true;
        }
    }

    // How far the triangles' area misses the face's, over the face's, once those across a
    // crossing (drop_across) and those whose centroid lies outside the outer ring or inside a
    // hole (each ring by the even-odd rule; where holes overlap, their common part is no part
    // of the face) are left out (in place); 1 for no triangles. (The test of the centroids
    // leaves out every triangle that drop_across would: a centroid outside by the even-odd
    // rule over all rings has an even count of crossings over them, so it is outside the
    // outer ring or inside a hole, the crossings counted by the same expressions over the same
    // row's edges.)
    double miss(std::vector<TriangleIndices>& tris) {
        // Every triangle's centroid is tested: rows fit for many tests.
        if (row_start_.empty() || (rows_for_drop_ && many_tests(tris.size()) != rows_many_)) {
            build_rows(tris.size());
        }
        rows_for_drop_ = false;
        std::erase_if(tris, [&](const TriangleIndices& t) {
            const TriPoint& a = by_index_[t.a];
            const TriPoint& b = by_index_[t.b];
            const TriPoint& c = by_index_[t.c];
            return !inside_outer_only((a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0);
        });
        double sum = 0.0;
        for (const TriangleIndices& t : tris) {
            sum += std::fabs(orient(by_index_[t.a], by_index_[t.b], by_index_[t.c]));
        }
        return tris.empty() || !(face_ > 0.0) ? 1.0 : std::fabs(sum - face_) / face_;
    }

    // The even-odd test over every ring (inside_even_odd over all edges).
    bool inside(double x, double y) {
        if (row_start_.empty()) build_rows(0);
        const uint32_t row = row_of(y);
        bool in = false;
        const double reach = x - kLeftPad;
        for (uint32_t k = row_start_[row]; k < row_start_[row + 1]; ++k) {
            if (cut_rows_ && row_right_[k] < reach) continue;
            const auto& [p, q] = edges_[row_edges_[k]];
            if ((p.y > y) != (q.y > y) && x < (q.x - p.x) * (y - p.y) / (q.y - p.y) + p.x) {
                in = !in;
            }
        }
        return in;
    }

    // A point for inside_all: in is set to inside(x, y).
    struct Probe {
        double x, y;
        uint32_t id;
        bool in;
    };

    // inside() for each of the points, in one pass over the edges without the rows: an edge
    // flips the points whose height it spans (found among the points sorted by height), by
    // the same expression as inside(), so the answers are inside()'s (a row only spares the
    // edges that span no height of it; the edges the rows leave out, with coordinates that
    // are not numbers, are left out here too). The heights are numbers (they are sorted).
    void inside_all(ScratchVector<Probe>& probes) const {
        if (probes.empty()) return;
        std::sort(probes.begin(), probes.end(),
                  [](const Probe& p, const Probe& q) { return p.y < q.y; });
        for (const auto& [p, q] : edges_) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) ||
                !std::isfinite(q.y)) {
                continue;
            }
            const double lo = std::min(p.y, q.y), hi = std::max(p.y, q.y);
            auto k = std::lower_bound(probes.begin(), probes.end(), lo,
                                      [](const Probe& t, double y) { return t.y < y; });
            for (; k != probes.end() && k->y < hi; ++k) {
                const double x = k->x, y = k->y;
                if ((p.y > y) != (q.y > y) && x < (q.x - p.x) * (y - p.y) / (q.y - p.y) + p.x) {
                    k->in = !k->in;
                }
            }
        }
    }

    // Whether the point lies inside the outer ring and inside no hole, each ring by the
    // even-odd rule, and on no edge (within kTol of its line, inside its box): a triangle
    // whose centroid lies on a ring's edge reaches across it.
    bool inside_outer_only(double x, double y) {
        if (row_start_.empty()) build_rows(0);
        const uint32_t row = row_of(y);
        if (parity_.empty()) parity_.assign(ring_of_.empty() ? 1 : ring_of_.back() + 1, 0);
        if (cut_rows_) return outer_only_parity<true>(row, x, y);
        return outer_only_parity<false>(row, x, y);
    }

  private:
    // inside_outer_only over the edges of the point's row that cross the level line through it on
    // its right, and those it may lie on: with kCut set, the edges whose right end is plainly
    // left of the point are passed over (they neither hold it nor cross that half of the line).
    template <bool kCut>
    bool outer_only_parity(uint32_t row, double x, double y) {
        touched_.clear();
        bool on_edge = false;
        const double reach = x - kLeftPad;
        for (uint32_t k = row_start_[row], end = row_start_[row + 1]; k < end; ++k) {
            if (kCut && row_right_[k] < reach) continue;
            const uint32_t e = row_edges_[k];
            const auto& [p, q] = edges_[e];
            if (x >= std::min(p.x, q.x) && x <= std::max(p.x, q.x) && y >= std::min(p.y, q.y) &&
                y <= std::max(p.y, q.y) &&
                std::fabs(cross2(q.x - p.x, q.y - p.y, x - p.x, y - p.y)) <= kTol) {
                on_edge = true;
            }
            if ((p.y > y) != (q.y > y) && x < (q.x - p.x) * (y - p.y) / (q.y - p.y) + p.x) {
                const uint32_t r = ring_of_[e];
                if (parity_[r] == 0 && r != 0) touched_.push_back(r);
                parity_[r] ^= 1;
            }
        }
        bool in = parity_[0] != 0 && !on_edge;
        parity_[0] = 0;
        for (const uint32_t r : touched_) {
            in = in && parity_[r] == 0;
            parity_[r] = 0;
        }
        return in;
    }

    struct Crossing {
        double x0, x1, y0, y1;
        uint32_t id;
    };

    // Whether a box (its sides in order) may meet the box of an edge at a crossing: false only
    // where it meets none, so that the triangles far from every crossing skip the search. (A
    // triangle with a corner that is not a number crosses nothing whatever this says.)
    bool near_crossing(double x0, double y0, double x1, double y1) const {
        const TriBox& all = crossing_box_;
        if (x1 < all.x0 || x0 > all.x1 || y1 < all.y0 || y0 > all.y1) return false;
        const SquareGrid& g = crossing_grid_;
        const int gx0 = g.cx(x0), gx1 = g.cx(x1), gy0 = g.cy(y0), gy1 = g.cy(y1);
        const size_t w = static_cast<size_t>(g.side) + 1;
        const uint32_t* s = crossing_cells_.data();
        return s[(gy1 + 1) * w + gx1 + 1] - s[gy0 * w + gx1 + 1] - s[(gy1 + 1) * w + gx0] +
                   s[gy0 * w + gx0] !=
               0;
    }

    // The edges that meet at a crossing by the left end of their boxes, for the triangles'
    // boxes to meet, and the cells of a coarse grid over their boxes that some box reaches (a
    // box reaches the cells from that of its lower left corner to that of its upper right
    // one; a box that meets it reaches one of them, the cells rising with the coordinates), as
    // counts summed from the grid's lower left corner.
    void sort_crossing_edges() {
        for (const auto& [e, f] : pairs_) {
            for (const uint32_t id : {e, f}) {
                const TriPoint& a = edges_[id].first;
                const TriPoint& b = edges_[id].second;
                crossing_.push_back(Crossing{std::min(a.x, b.x), std::max(a.x, b.x),
                                             std::min(a.y, b.y), std::max(a.y, b.y), id});
                widest_ = std::max(widest_, crossing_.back().x1 - crossing_.back().x0);
            }
        }
        std::sort(crossing_.begin(), crossing_.end(), [](const Crossing& p, const Crossing& q) {
            return p.x0 != q.x0 ? p.x0 < q.x0 : p.id < q.id;
        });
        crossing_.erase(
            std::unique(crossing_.begin(), crossing_.end(),
                        [](const Crossing& p, const Crossing& q) { return p.id == q.id; }),
            crossing_.end());
        crossing_box_ = TriBox{crossing_[0].x0, crossing_[0].y0, crossing_[0].x1, crossing_[0].y1};
        for (const Crossing& e : crossing_) {
            crossing_box_.x0 = std::min(crossing_box_.x0, e.x0);
            crossing_box_.y0 = std::min(crossing_box_.y0, e.y0);
            crossing_box_.x1 = std::max(crossing_box_.x1, e.x1);
            crossing_box_.y1 = std::max(crossing_box_.y1, e.y1);
        }
        crossing_grid_ = SquareGrid(crossing_box_, kCrossingGrid);
        const size_t w = kCrossingGrid + 1;
        crossing_cells_.assign(w * w, 0);
        for (const Crossing& e : crossing_) {
            const int gx0 = crossing_grid_.cx(e.x0), gx1 = crossing_grid_.cx(e.x1);
            const int gy0 = crossing_grid_.cy(e.y0), gy1 = crossing_grid_.cy(e.y1);
            for (int gy = gy0; gy <= gy1; ++gy) {
                for (int gx = gx0; gx <= gx1; ++gx) crossing_cells_[(gy + 1) * w + gx + 1] = 1;
            }
        }
        for (size_t gy = 1; gy < w; ++gy) {
            for (size_t gx = 1; gx < w; ++gx) {
                crossing_cells_[gy * w + gx] += crossing_cells_[(gy - 1) * w + gx] +
                                                crossing_cells_[gy * w + gx - 1] -
                                                crossing_cells_[(gy - 1) * w + gx - 1];
            }
        }
    }

    // An edge whose right end is plainly left of a point (by kLeftPad) neither holds it nor
    // crosses the ray to its right (where the ray meets the edge's line lies within the edge's
    // span in x up to a few units of rounding, far below kLeftPad in the unit square the points
    // are scaled to). Where the rows are thin (many edges and many tests) the right ends are
    // kept beside the rows' edges, so that a test passes over such edges without reading them;
    // a point that is not a number passes over none.
    static constexpr double kLeftPad = 1e-9;

    uint32_t row_of(double y) const {
        const double r = (y - row_y0_) * row_inv_;
        if (!(r > 0.0)) return 0;
        return r >= rows_ ? rows_ - 1 : static_cast<uint32_t>(r);
    }

    // Whether so many tests call for rows fit for many tests.
    bool many_tests(size_t queries) const { return 4 * queries >= edges_.size(); }

    // Each edge goes to the rows from that of its lower end to that of its upper end (the
    // rows are monotone in height, so a point whose height the edge spans falls among them).
    // Edges with coordinates that are not numbers change no answer and are left out.
    void build_rows(size_t queries) {
        double y0 = std::numeric_limits<double>::infinity(), y1 = -y0;
        for (const auto& [p, q] : edges_) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) ||
                !std::isfinite(q.y)) {
                continue;
            }
            y0 = std::min({y0, p.y, q.y});
            y1 = std::max({y1, p.y, q.y});
        }
        row_y0_ = std::isfinite(y0) ? y0 : 0.0;
        auto span = [&](const TriEdge& e, uint32_t& r0, uint32_t& r1) {
            const auto& [p, q] = e;
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) ||
                !std::isfinite(q.y)) {
                return false;
            }
            r0 = row_of(std::min(p.y, q.y));
            r1 = row_of(std::max(p.y, q.y));
            return true;
        };
        // For many tests, thin rows, so that a row holds little more than the edges that cross
        // its height, but no more of them than keep the rows' lists within a few entries an
        // edge (long edges span many rows): from sixteen times the square root of the edges'
        // count down to that root (from four times it where the edges are few). For few tests,
        // that root. Thin rows, and the rows of few edges (a small face's, whose rows hold
        // several edges each), are cut.
        const double root = std::clamp(std::sqrt(static_cast<double>(edges_.size())), 1.0, 4096.0);
        const bool many_tests = this->many_tests(queries);
        rows_many_ = many_tests;
        const bool few_edges = edges_.size() < kThinRowEdges;
        const bool thin = !few_edges && many_tests;
        cut_rows_ = thin || few_edges;
        // Each edge's rows are found once for the row count taken (an empty span, first row
        // past the last, for an edge left out).
        span_lo_.resize(edges_.size());
        span_hi_.resize(edges_.size());
        for (double rows = thin ? std::min(16.0 * root, 4096.0) : many_tests ? 4.0 * root : root;;
             rows = std::max(root, rows / 2.0)) {
            rows_ = static_cast<uint32_t>(rows);
            row_inv_ = y1 > y0 ? rows_ / (y1 - y0) : 0.0;
            size_t entries = 0;
            for (uint32_t e = 0; e < edges_.size(); ++e) {
                uint32_t r0 = 1, r1 = 0;
                if (span(edges_[e], r0, r1)) entries += r1 - r0 + 1;
                span_lo_[e] = r0;
                span_hi_[e] = r1;
            }
            if (rows <= root || entries <= 4 * edges_.size() + rows_) break;
        }
        row_start_.assign(rows_ + 2, 0);
        for (uint32_t e = 0; e < edges_.size(); ++e) {
            for (uint32_t r = span_lo_[e]; r <= span_hi_[e]; ++r) ++row_start_[r + 2];
        }
        for (uint32_t r = 0; r < rows_; ++r) row_start_[r + 2] += row_start_[r + 1];
        row_edges_.resize(row_start_[rows_ + 1]);
        if (cut_rows_) row_right_.resize(row_edges_.size());
        for (uint32_t e = 0; e < edges_.size(); ++e) {
            const double right = std::max(edges_[e].first.x, edges_[e].second.x);
            for (uint32_t r = span_lo_[e]; r <= span_hi_[e]; ++r) {
                const uint32_t at = row_start_[r + 1]++;
                row_edges_[at] = e;
                if (cut_rows_) row_right_[at] = right;
            }
        }
    }

    ScratchVector<TriPoint> by_index_;
    ScratchVector<TriEdge> edges_;
    ScratchVector<uint32_t> ring_of_;
    ScratchVector<std::pair<uint32_t, uint32_t>> pairs_;
    ScratchVector<Crossing> crossing_;
    double widest_ = 0.0;
    static constexpr int kCrossingGrid = 32;
    TriBox crossing_box_{0.0, 0.0, 0.0, 0.0};      // the box of the crossing edges' boxes
    SquareGrid crossing_grid_{crossing_box_, 1};   // kCrossingGrid cells a side over it
    ScratchVector<uint32_t> crossing_cells_;       // cells reached, summed (sort_crossing_edges)
    double face_ = 0.0;
    uint32_t rows_ = 1;
    double row_y0_ = 0.0, row_inv_ = 0.0;
    ScratchVector<uint32_t> row_start_;  // edges of row r: row_edges_[row_start_[r + 1] ..]
    ScratchVector<uint32_t> row_edges_;
    ScratchVector<double> row_right_;  // the right end of each edge of row_edges_ (thin rows)
    ScratchVector<uint32_t> span_lo_, span_hi_;  // each edge's first and last row
    static constexpr size_t kThinRowEdges = 512;
    // From this many triangles drop_across searches on several threads, kDropChunk at a time
    // (on fewer, waking the pool's threads costs more than they save).
    static constexpr size_t kDropParallelTriangles = 2048;
    static constexpr size_t kDropChunk = 256;
    bool cut_rows_ = false;          // whether tests pass over the edges left of the point
    bool rows_for_drop_ = false;     // whether the rows were made by prepare_drop
    bool rows_many_ = false;         // whether the rows were made for many tests
    ScratchVector<uint8_t> parity_;  // by ring, while a point is tested
    ScratchVector<uint32_t> touched_;
};

// Of two results that leave part of the face (the counter-clockwise outer ring less the
// clockwise holes) uncovered, the one whose triangles' area comes closer to the face's, once
// triangles across a crossing of the rings are left out. One that misses the face's area by
// more than kPartialDeviation of it (a joining gone wrong: triangles over holes, or most of
// the face left) is not taken; empty where neither is, and where two holes cross each other
// (holes that overlap leave no one region to cover).
constexpr double kPartialDeviation = 0.02;

std::vector<TriangleIndices> closest_partial(FaceCover& cover, std::vector<TriangleIndices> first,
                                             std::vector<TriangleIndices> second) {
    if (cover.holes_cross()) return {};
    // (Two lists alike miss alike: the second is not tested again.)
    const bool alike = first == second;
    const double a = cover.miss(first);
    const double b = alike ? a : cover.miss(second);
    if (!(std::min(a, b) <= kPartialDeviation)) return {};
    return a <= b ? std::move(first) : std::move(second);
}

// The last resort for a face of positive area that nothing above could cover at all (holes
// that cross each other or the outline, an outline that crosses itself where no ear can be
// found by the written rules): the outline alone by the touching rules, with their fallback
// steps in order (corners of no width dropped, local crossings cured, a stalled ring cut in
// two), less the triangles whose centroid lies inside a hole. Empty only where the holes cover
// every triangle. Cost: the outline's clipping, and for each triangle an even-odd pass over
// the holes whose boxes hold its centroid.
std::vector<TriangleIndices> outline_less_holes(const std::vector<TriPoint>& outer,
                                                const std::vector<std::vector<TriPoint>>& holes,
                                                const StopSignal* stop = nullptr) {
    std::vector<TriangleIndices> tris;
    join_and_clip(outer, {}, true, tris, stop);
    if (holes.empty() || tris.empty()) return tris;
    ScratchVector<TriPoint> by_index;
    for (const TriPoint& p : outer) {
        if (p.index >= by_index.size()) by_index.resize(p.index + 1);
        by_index[p.index] = p;
    }
    // The holes' edges, hole after hole: hole k's are edges[first[k] .. first[k + 1]).
    ScratchVector<TriBox> box;
    ScratchVector<TriEdge> edges;
    ScratchVector<uint32_t> first;
    first.push_back(0);
    for (size_t k = 0; k < holes.size(); ++k) {
        box.push_back(bounds(holes[k]));
        for (size_t i = 0; i < holes[k].size(); ++i) {
            edges.emplace_back(holes[k][i], holes[k][(i + 1) % holes[k].size()]);
        }
        first.push_back(static_cast<uint32_t>(edges.size()));
    }
    std::erase_if(tris, [&](const TriangleIndices& t) {
        const TriPoint& a = by_index[t.a];
        const TriPoint& b = by_index[t.b];
        const TriPoint& c = by_index[t.c];
        const double x = (a.x + b.x + c.x) / 3.0, y = (a.y + b.y + c.y) / 3.0;
        for (size_t k = 0; k < holes.size(); ++k) {
            if (x < box[k].x0 || x > box[k].x1 || y < box[k].y0 || y > box[k].y1) continue;
            if (inside_even_odd(edges.data() + first[k], edges.data() + first[k + 1], x, y)) {
                return true;
            }
        }
        return false;
    });
    return tris;
}

// The cover of a face whose rings cross each other or themselves, given the touching rules'
// partial result in the holes' order: that result where it misses at most kCloseCover of the
// face's area; else, in turn, the holes joined from the right (taken whole where it clears
// the face), the pieces cut apart at touching points (where each clears), and the
// outline less the holes, of which the one that misses least stands (empty where each is). Every
// result taken is cut down to triangles inside the face, as miss leaves them; `cut` tells
// whether the one returned was (a result that clears the face is returned whole). `joined`
// holds the joined ring of the first result where it was kept.
constexpr double kCloseCover = 1e-3;

std::vector<TriangleIndices> cover_across_crossings(const std::vector<TriPoint>& outer,
                                                    const std::vector<std::vector<TriPoint>>& holes,
                                                    FaceCover& cover,
                                                    std::vector<TriangleIndices> first, bool& cut,
                                                    JoinedRing& joined, const StopSignal* stop) {
    double best = cover.miss(first);
    cut = true;
    if (best <= kCloseCover) return first;
    // (Holes that already run from the right would give the first result again, which neither
    // clears the face nor misses less.)
    if (!holes_run_from_the_right(holes)) {
        std::vector<TriangleIndices> other;
        if (join_and_clip(outer, holes_from_the_right(holes), true, other, stop, &joined)) {
            cut = false;
            return other;
        }
        // (Where the joining gave the first ring again, its triangles would miss as much.)
        if (!joined.repeated) {
            if (const double m = cover.miss(other); m < best) {
                best = m;
                first = std::move(other);
            }
            if (best <= kCloseCover) return first;
        }
    }
    if (std::vector<TriangleIndices> pieces; clip_pieces(outer, holes, pieces, stop)) {
        cut = false;
        return pieces;
    }
    std::vector<TriangleIndices> outline = outline_less_holes(outer, holes, stop);
    if (const double m = cover.miss(outline); m < best) {
        best = m;
        first = std::move(outline);
    }
    if (!(best < 1.0)) first.clear();
    return first;
}

// The corners of all the holes.
size_t corners_of(const std::vector<std::vector<TriPoint>>& holes) {
    size_t n = 0;
    for (const auto& hole : holes) n += hole.size();
    return n;
}

// From this many corners the touching rules join and clip the face in the order they guess
// while the face's cover (and so whether its rings cross, which decides the order) is made
// beside them: below, the pool's round trip would weigh more than the cover.
constexpr size_t kCoverBesideJoinCorners = 1024;

// The second attempt, for a face with holes that the written rules could not clear; that
// happens where holes touch each other or the outer ring. It splits edges at the corners that
// touch them (in RING and KEPT) and joins (the holes from the right first, then in their
// order; where rings cross, the other way round) and clips by the touching rules (cutting a
// ring that stalls in two); where neither joining order clears the ring (holes that touch
// each other and the outline can cut the region into pieces that meet only at points, and a
// joined ring then passes such a point crossing itself), the region is cut into those pieces
// and each is cleared alone; failing that, the result whose triangles cover the face most
// closely stands, since a face left without triangles vanishes, as long as it misses at most
// a fiftieth of the face's area (else a joining went wrong and there are no triangles).
// Where the rings cross each other, no joined ring can clear the face: the closest cover
// stands, the cheaper ones tried first. Once `stop` is raised the result is of no use, and
// it is given up as soon as a clip sees that. `likely_crossing` is a guess of whether the
// rings cross, which decides nothing but what is done while that is found out. `splits`, where
// given, holds the edge split's search already made on these rings. The rings come cleaned
// (clean_tri_ring), as triangulate_with_holes prepares them.
std::vector<TriangleIndices> clip_by_touching_rules(std::vector<TriPoint>& ring,
                                                    std::vector<std::vector<TriPoint>>& kept,
                                                    bool likely_crossing,
                                                    const StopSignal* stop = nullptr,
                                                    const TouchingSplits* splits = nullptr) {
    std::vector<TriangleIndices> second;
    split_edges_at_touching_corners(ring, kept, splits);
    if (stop_raised(stop)) return {};
    // Where the rings cross, no joined ring clears the face, and the holes' own order
    // comes first: its partial cover of the large map areas with overlapping holes
    // misses under a thousandth of them, that of the order from the right more.
    JoinedRing first_ring;
    auto join_in_order = [&](bool crossing, const StopSignal* until) {
        return crossing ? join_and_clip(ring, kept, true, second, until, &first_ring)
                        : join_and_clip(ring, holes_from_the_right(kept), true, second, until,
                                        &first_ring);
    };
    std::optional<FaceCover> made;
    bool cleared = false;
    bool joined = false;
    if (ring.size() + corners_of(kept) >= kCoverBesideJoinCorners) {
        // The guessed order is joined while the cover is made; a wrong guess stops it as soon
        // as the cover shows it, and the other order is joined after.
        std::atomic<bool> guessed_wrong{false};
        const StopSignal until{&guessed_wrong, stop};
        for_chunks(2, 1, 2, [&](size_t, size_t, size_t task) {
            if (task == 0) {
                cleared = join_in_order(likely_crossing, &until);
            } else {
                made.emplace(ring, kept);
                if (made->rings_cross() != likely_crossing) {
                    guessed_wrong.store(true, std::memory_order_relaxed);
                } else if (made->rings_cross() && parallel_thread_count() > 1) {
                    // The triangles across a crossing are dropped, or the cover measured,
                    // once the clip beside ends: what that reads is made meanwhile. (On one
                    // thread it would only be made earlier, and the drop's rows at more cost
                    // than those it makes for its few tests.)
                    made->prepare_drop();
                }
            }
        });
        joined = made->rings_cross() == likely_crossing;
    } else {
        made.emplace(ring, kept);
    }
    FaceCover& cover = *made;
    const bool crossing = cover.rings_cross();
    if (stop_raised(stop)) return {};
    if (!joined) cleared = join_in_order(crossing, stop);
    if (stop_raised(stop)) return {};
    // (A cover that miss has cut down holds no triangle across a crossing any more.)
    bool cut = false;
    if (!cleared && crossing) {
        second =
            cover_across_crossings(ring, kept, cover, std::move(second), cut, first_ring, stop);
    } else if (!cleared) {
        // Holes that run from the right were joined in their own order already, and a joining
        // in their order that gives the same ring gives the same triangles.
        std::vector<TriangleIndices> other;
        const bool same_order = holes_run_from_the_right(kept);
        const bool other_cleared =
            !same_order && join_and_clip(ring, kept, true, other, stop, &first_ring);
        if (same_order || first_ring.repeated) other = second;
        if (other_cleared) {
            second = std::move(other);
        } else if (std::vector<TriangleIndices> pieces; clip_pieces(ring, kept, pieces, stop)) {
            second = std::move(pieces);
        } else {
            second = closest_partial(cover, std::move(second), std::move(other));
        }
    }
    if (!cut) cover.drop_across(second);
    return second;
}

// Whether the boxes of two holes meet: holes that touch each other, where the written rules
// mostly fail, do so. Only a guess of which attempt will stand, so it decides nothing but how
// the attempts are run (past 8 tests a hole it guesses that they do). Cost: the holes' boxes
// sorted by their left sides; the outline's corners are not read.
bool hole_boxes_meet(const std::vector<std::vector<TriPoint>>& holes) {
    ScratchVector<TriBox> boxes;
    for (const auto& hole : holes) boxes.push_back(bounds(hole));
    std::sort(boxes.begin(), boxes.end(),
              [](const TriBox& a, const TriBox& b) { return a.x0 < b.x0; });
    size_t tests = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size() && boxes[j].x0 <= boxes[i].x1; ++j) {
            if (boxes[j].y0 <= boxes[i].y1 && boxes[i].y0 <= boxes[j].y1) return true;
            if (++tests > 8 * boxes.size()) return true;
        }
    }
    return false;
}

// From this many corners the proof that the written rules cannot clear a face looks at its
// crossings beside the search of the touching rules' edge split: below, the pool's round trip
// would weigh more than the proof.
constexpr size_t kProofBesideSplitCorners = 1024;

// written_rules_cannot_clear on the face of `corners` corners; on a large one whose proof has
// crossings to look at (passes over every edge), that look goes beside the search of the
// edge split that the touching rules begin with, which only reads the rings, into `splits`
// (`found` then points to it), where the pool has more than this thread. Where the proof
// fails the search is stopped, since the written rules come first; what it made by then
// serves the touching rules if they come.
bool cannot_clear_beside_split(const std::vector<TriPoint>& ring,
                               const std::vector<std::vector<TriPoint>>& kept, size_t corners,
                               std::optional<TouchingSplits>& splits,
                               const TouchingSplits*& found) {
    UnclearableTest unclearable(ring, kept);
    if (corners < kProofBesideSplitCorners || !unclearable.has_crossings() ||
        parallel_thread_count() < 2) {
        return unclearable.proven();
    }
    found = &splits.emplace();
    bool cannot_clear = false;
    std::atomic<bool> may_clear{false};
    const StopSignal not_needed{&may_clear};
    // (The search, the longer of the two, stays on this thread, which has just read the
    // rings.)
    for_chunks(2, 1, 2, [&](size_t, size_t, size_t task) {
        if (task == 0) {
            find_touching_splits(ring, kept, *splits, &not_needed);
        } else {
            cannot_clear = unclearable.proven();
            if (!cannot_clear) may_clear.store(true, std::memory_order_relaxed);
        }
    });
    return cannot_clear;
}

// From about this many corners a face whose hole boxes meet has its two attempts run side by
// side: below, the pool's round trip would weigh more than the second attempt's
// head start.
constexpr size_t kSideBySideCorners = 1024;

}  // namespace

bool is_convex_ring_2d(const std::vector<Vec2>& ring) {
    ScratchVector<float> xs, ys;
    xs.resize(ring.size());
    ys.resize(ring.size());
    for (size_t i = 0; i < ring.size(); ++i) {
        xs[i] = ring[i].x;
        ys[i] = ring[i].y;
    }
    return convex_projected(xs.data(), ys.data(), ring.size());
}

namespace {

// The N corners of RING into XS and YS, seen along the axis of the largest of the normal's
// sizes AX, AY and AZ (z on a tie with either other, then y on a tie with x).
inline void project_along_largest_axis(const Vec3* ring, size_t n, float ax, float ay, float az,
                                       float* xs, float* ys) {
    for (size_t i = 0; i < n; ++i) {
        if (az >= ax && az >= ay) {
            xs[i] = ring[i].x;
            ys[i] = ring[i].y;
        } else if (ay < ax) {
            xs[i] = ring[i].y;
            ys[i] = ring[i].z;
        } else {
            xs[i] = ring[i].z;
            ys[i] = ring[i].x;
        }
    }
}

}  // namespace

bool is_convex_ring_3d(const std::vector<Vec3>& ring) {
    const size_t n = ring.size();
    if (n < 3) return false;
    const Vec3 normal = newell_sum(ring.data(), n);
    const float nx = normal.x, ny = normal.y, nz = normal.z;
    if (!(std::fabs(nx) + std::fabs(ny) + std::fabs(nz) > 0.0f)) return false;
    const float ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    // Rings of a few corners (nearly every face) are projected on the stack.
    constexpr size_t kOnStack = 16;
    float stack_x[kOnStack], stack_y[kOnStack];
    std::vector<float> heap_x, heap_y;
    if (n > kOnStack) {
        heap_x.resize(n);
        heap_y.resize(n);
    }
    float* const xs = n > kOnStack ? heap_x.data() : stack_x;
    float* const ys = n > kOnStack ? heap_y.data() : stack_y;
    project_along_largest_axis(ring.data(), n, ax, ay, az, xs, ys);
    return convex_projected(xs, ys, n);
}

namespace {

// is_convex_ring_3d of a ring of N corners, N known here: the same operations in the same
// order (the Newell sum from zero, the projection, convex_projected), laid out step by step.
template <size_t N>
bool convex_fixed_ring(const Vec3 (&ring)[N]) {
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    for (size_t i = 0; i < N; ++i) {  // newell_sum
        const Vec3 a = ring[i];
        const Vec3 b = ring[i + 1 == N ? 0 : i + 1];
        nx += (a.y - b.y) * (a.z + b.z);
        ny += (a.z - b.z) * (a.x + b.x);
        nz += (a.x - b.x) * (a.y + b.y);
    }
    if (!(std::fabs(nx) + std::fabs(ny) + std::fabs(nz) > 0.0f)) return false;
    float xs[N], ys[N];
    project_along_largest_axis(ring, N, std::fabs(nx), std::fabs(ny), std::fabs(nz), xs, ys);
    return convex_projected(xs, ys, std::integral_constant<size_t, N>{});
}

}  // namespace

#if defined(__SSE2__)
namespace {

// Whether convex_projected's count of sign changes along one axis stays within two for the
// signs of the N edges of a ring of N corners, by the signs' masks: bit k of POSITIVE
// (NEGATIVE) set when edge k (from corner k - 1 to corner k, corner -1 being corner N - 1)
// runs up (down) the axis. Made by running that count over every pair of masks: it starts
// from edge 0's sign and takes edges 1, ..., N - 1 and 0 in turn.
template <int N>
constexpr std::array<bool, 256> few_sign_changes() {
    std::array<bool, 256> few{};
    for (int positive = 0; positive < (1 << N); ++positive) {
        for (int negative = 0; negative < (1 << N); ++negative) {
            const auto sign = [&](int k) {
                return (positive >> k & 1) != 0 ? 1 : ((negative >> k & 1) != 0 ? -1 : 0);
            };
            int last = sign(0);
            int changes = 0;
            for (int step = 1; step <= N; ++step) {
                const int now = sign(step % N);
                if (now == 0) continue;
                if (last != 0 && now != last) ++changes;
                last = now;
            }
            few[static_cast<size_t>(positive | negative << 4)] = changes <= 2;
        }
    }
    return few;
}

template <int N>
constexpr std::array<bool, 256> kFewSignChanges = few_sign_changes<N>();

// A when MASK's lanes are set, else B.
inline __m128 pick_lanes(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// Lane k of V moved to lane k + 1 (NEXT false) or k - 1 (NEXT true), around the ring's N lanes.
template <int N, bool kNext>
inline __m128 turn_lanes(__m128 v) {
    if constexpr (N == 4) {
        return kNext ? _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 3, 2, 1))
                     : _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 1, 0, 3));
    } else {
        return kNext ? _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 2, 1))
                     : _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 0, 2));
    }
}

// convex_fixed_ring of a ring of N (3 or 4) corners, the corners in the lanes of one register:
// the Newell sums, the projection, the box, the tolerance, the turns and the sign changes are
// the same values by the same operations in the same order, lane by lane (each min and max
// takes its operands in std::min's and std::max's order, the products are made in doubles),
// and the joined answer is the ring form's: each of its early returns is one of the joined
// tests. A model's faces are mostly triangles and quads, and the ring form's jumps on their
// axes, turns and signs follow no pattern. Lane 3 of a triangle copies corner 0 and is never
// part of an answer.
template <int N>
bool convex_ring_in_lanes(const Vec3 (&p)[N]) {
    static_assert(N == 3 || N == 4);
    const Vec3 last = p[N == 4 ? 3 : 0];
    const __m128 xs3 = _mm_setr_ps(p[0].x, p[1].x, p[2].x, last.x);
    const __m128 ys3 = _mm_setr_ps(p[0].y, p[1].y, p[2].y, last.y);
    const __m128 zs3 = _mm_setr_ps(p[0].z, p[1].z, p[2].z, last.z);
    const auto next = [](__m128 v) { return turn_lanes<N, true>(v); };
    const auto prev = [](__m128 v) { return turn_lanes<N, false>(v); };
    // newell_sum: each corner's terms, then each sum from zero in corner order.
    __m128 tx = _mm_mul_ps(_mm_sub_ps(ys3, next(ys3)), _mm_add_ps(zs3, next(zs3)));
    __m128 ty = _mm_mul_ps(_mm_sub_ps(zs3, next(zs3)), _mm_add_ps(xs3, next(xs3)));
    __m128 tz = _mm_mul_ps(_mm_sub_ps(xs3, next(xs3)), _mm_add_ps(ys3, next(ys3)));
    __m128 tw = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(tx, ty, tz, tw);  // now corner by corner: (x, y, z, 0) terms
    __m128 normal = _mm_add_ps(_mm_setzero_ps(), tx);
    normal = _mm_add_ps(normal, ty);
    normal = _mm_add_ps(normal, tz);
    if constexpr (N == 4) normal = _mm_add_ps(normal, tw);
    alignas(16) float n[4];
    _mm_store_ps(n, normal);
    const float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    bool ok = ax + ay + az > 0.0f;
    // project_along_largest_axis.
    const bool along_z = (az >= ax) & (az >= ay);
    const bool along_x = !along_z & (ay < ax);
    const __m128 on_z = _mm_castsi128_ps(_mm_set1_epi32(along_z ? -1 : 0));
    const __m128 on_x = _mm_castsi128_ps(_mm_set1_epi32(along_x ? -1 : 0));
    const __m128 xs = pick_lanes(on_z, xs3, pick_lanes(on_x, ys3, zs3));
    const __m128 ys = pick_lanes(on_z, ys3, pick_lanes(on_x, zs3, xs3));
    // convex_projected: the box, x in lane 0 and y in lane 1 (std::min(m, v) is minss(v, m)).
    const __m128 corners01 = _mm_unpacklo_ps(xs, ys);  // x0 y0 x1 y1
    const __m128 corners23 = _mm_unpackhi_ps(xs, ys);  // x2 y2 x3 y3
    const __m128 corner1 = _mm_movehl_ps(corners01, corners01);
    __m128 low = _mm_min_ps(corners23, _mm_min_ps(corner1, corners01));
    __m128 high = _mm_max_ps(corners23, _mm_max_ps(corner1, corners01));
    if constexpr (N == 4) {
        const __m128 corner3 = _mm_movehl_ps(corners23, corners23);
        low = _mm_min_ps(corner3, low);
        high = _mm_max_ps(corner3, high);
    }
    const __m128 spans = _mm_sub_ps(high, low);
    const float span_x = _mm_cvtss_f32(spans);
    const float span_y = _mm_cvtss_f32(_mm_shuffle_ps(spans, spans, _MM_SHUFFLE(1, 1, 1, 1)));
    const double extent = static_cast<double>(std::max(span_x, span_y));
    ok &= (extent > 0.0) & std::isfinite(extent);
    const __m128d tol = _mm_set1_pd((extent * 1e-12) * extent);
    // Lane k: edge k (into corner k) and edge k + 1 (out of it), and their cross product.
    const __m128 e1x = _mm_sub_ps(xs, prev(xs));
    const __m128 e1y = _mm_sub_ps(ys, prev(ys));
    const __m128 e2x = _mm_sub_ps(next(xs), xs);
    const __m128 e2y = _mm_sub_ps(next(ys), ys);
    const auto cross_of = [](__m128 e1x, __m128 e1y, __m128 e2x, __m128 e2y) {
        return _mm_sub_pd(_mm_mul_pd(_mm_cvtps_pd(e2y), _mm_cvtps_pd(e1x)),
                          _mm_mul_pd(_mm_cvtps_pd(e2x), _mm_cvtps_pd(e1y)));
    };
    const auto upper = [](__m128 v) { return _mm_movehl_ps(v, v); };
    const __m128d c01 = cross_of(e1x, e1y, e2x, e2y);
    const __m128d c23 = cross_of(upper(e1x), upper(e1y), upper(e2x), upper(e2y));
    constexpr int kLanes = (1 << N) - 1;
    const __m128d magnitude_mask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const int beyond = _mm_movemask_pd(_mm_cmpgt_pd(_mm_and_pd(c01, magnitude_mask), tol)) |
                       _mm_movemask_pd(_mm_cmpgt_pd(_mm_and_pd(c23, magnitude_mask), tol)) << 2;
    ok &= (beyond & kLanes) == kLanes;
    const int left_turns = (_mm_movemask_pd(_mm_cmpgt_pd(c01, _mm_setzero_pd())) |
                            _mm_movemask_pd(_mm_cmpgt_pd(c23, _mm_setzero_pd())) << 2) &
                           kLanes;
    ok &= (left_turns == 0) | (left_turns == kLanes);
    const auto signs = [](__m128 e) {
        const int up = _mm_movemask_ps(_mm_cmpgt_ps(e, _mm_setzero_ps())) & kLanes;
        const int down = _mm_movemask_ps(_mm_cmplt_ps(e, _mm_setzero_ps())) & kLanes;
        return static_cast<size_t>(up | down << 4);
    };
    return ok & kFewSignChanges<N>[signs(e1x)] & kFewSignChanges<N>[signs(e1y)];
}

}  // namespace
#endif

namespace {

// The test of a ring of a few corners, N known here: in a register's lanes where the machine
// has them.
template <size_t N>
bool convex_small_ring(const Vec3 (&ring)[N]) {
#if defined(__SSE2__)
    return convex_ring_in_lanes<static_cast<int>(N)>(ring);
#else
    return convex_fixed_ring(ring);
#endif
}

}  // namespace

bool is_convex_triangle_3d(Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 ring[3] = {a, b, c};
    return convex_small_ring(ring);
}

bool is_convex_quad_3d(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    const Vec3 ring[4] = {a, b, c, d};
    return convex_small_ring(ring);
}

std::vector<TriangleIndices> triangulate_with_holes(const std::vector<Vec2>& outer,
                                                    const std::vector<std::vector<Vec2>>& holes) {
    if (outer.size() < 3) return {};
    if (holes.empty() && is_convex_ring_2d(outer)) return fan(outer.size());

    // Scale into the unit square of the bounding box (non-numbers are passed over).
    float min_x = std::numeric_limits<float>::infinity(), min_y = min_x;
    float max_x = -min_x, max_y = -min_x;
    auto take = [&](const Vec2& p) {
        if (p.x < min_x) min_x = p.x;
        if (p.x > max_x) max_x = p.x;
        if (p.y < min_y) min_y = p.y;
        if (p.y > max_y) max_y = p.y;
    };
    for (const Vec2& p : outer) take(p);
    for (const auto& hole : holes) {
        for (const Vec2& p : hole) take(p);
    }
    const float extent = std::max(max_x - min_x, max_y - min_y);
    if (!(extent > 0.0f) || !std::isfinite(extent)) return {};
    const double s = 1.0 / static_cast<double>(extent);
    uint32_t running = 0;
    auto prepare = [&](const std::vector<Vec2>& ring) {
        std::vector<TriPoint> out = take_scratch<TriPoint>();
        out.reserve(ring.size());
        for (const Vec2& p : ring) {
            out.push_back(TriPoint{(static_cast<double>(p.x) - static_cast<double>(min_x)) * s,
                                   (static_cast<double>(p.y) - static_cast<double>(min_y)) * s,
                                   running++});
        }
        clean_tri_ring(out);
        return out;
    };
    // The holes' arrays, like the outline's, go back to the thread's kept arrays at the end
    // (the last made first, so that the next call's rings take them again in their order).
    struct GiveBack {
        std::vector<std::vector<TriPoint>>& rings;
        ~GiveBack() {
            for (auto it = rings.rbegin(); it != rings.rend(); ++it) give_scratch(std::move(*it));
        }
    };
    ScratchVector<TriPoint> ring(prepare(outer));
    std::vector<std::vector<TriPoint>> prepared_holes;
    const GiveBack give_prepared{prepared_holes};
    prepared_holes.reserve(holes.size());
    for (const auto& hole : holes) prepared_holes.push_back(prepare(hole));

    if (ring.size() < 3) return {};
    const double outer_sum = shoelace(ring);
    if (!(std::fabs(outer_sum) > kTol)) return {};
    const bool flip = outer_sum < 0.0;
    if (flip) std::reverse(ring.begin(), ring.end());

    std::vector<std::vector<TriPoint>> kept;
    const GiveBack give_kept{kept};
    kept.reserve(prepared_holes.size());
    for (auto& hole : prepared_holes) {
        if (hole.size() < 3) continue;
        const double sum = shoelace(hole);
        if (!(std::fabs(sum) > kTol)) continue;
        if (sum > 0.0) std::reverse(hole.begin(), hole.end());
        kept.push_back(std::move(hole));
    }
    std::vector<TriangleIndices> out;
    const size_t corners = ring.size() + corners_of(kept);
    // The search of the edge split that the touching rules begin with, where it went beside
    // the proof.
    std::optional<TouchingSplits> splits;
    const TouchingSplits* found = nullptr;
    if (kept.empty()) {
        // Without holes the written partial result stands (a self-crossing outline).
        join_and_clip(ring, kept, false, out);
    } else if (cannot_clear_beside_split(ring, kept, corners, splits, found)) {
        // A face with holes that the written rules can be shown unable to clear goes to the
        // second attempt at once (their triangles would be thrown away). Such a proof is
        // found where a ring crosses itself.
        out = clip_by_touching_rules(ring, kept, true, nullptr, found);
    } else if (corners < kSideBySideCorners || !hole_boxes_meet(kept)) {
        if (!join_and_clip(ring, kept, false, out)) {
            out = clip_by_touching_rules(ring, kept, false, nullptr, found);
        }
    } else {
        // On a large face whose holes may touch the second attempt runs beside the first, on
        // copies of the rings, since the first one's failure shows only at the end of its
        // clip; where the first clears the face after all, the second is stopped and its
        // triangles are thrown away. The result is the one of the two run in turn, on any
        // number of threads.
        std::atomic<bool> first_cleared{false};
        const StopSignal first_stop{&first_cleared};
        std::vector<TriPoint> split_ring;
        std::vector<std::vector<TriPoint>> split_holes;
        std::vector<TriangleIndices> second;
        for_chunks(2, 1, 2, [&](size_t, size_t, size_t attempt) {
            if (attempt == 0) {
                if (join_and_clip(ring, kept, false, out)) {
                    first_cleared.store(true, std::memory_order_relaxed);
                }
            } else if (!first_cleared.load(std::memory_order_relaxed)) {
                split_ring.assign(ring.begin(), ring.end());
                split_holes = kept;
                second =
                    clip_by_touching_rules(split_ring, split_holes, false, &first_stop, found);
            }
        });
        if (!first_cleared.load(std::memory_order_relaxed)) {
            out = std::move(second);
            ring.swap(split_ring);
            kept = std::move(split_holes);
        }
    }
    // The outline has an area (checked above), so the face is not left without triangles.
    if (out.empty()) out = outline_less_holes(ring, kept);
    if (flip) {
        for (TriangleIndices& t : out) std::swap(t.b, t.c);
    }
    return out;
}

std::vector<TriangleIndices> triangulate_polygon3d(const std::vector<Vec3>& outer,
                                                   const std::vector<std::vector<Vec3>>& holes,
                                                   PlaneFrame* frame) {
    if (frame == nullptr && holes.empty() && outer.size() >= 3 && is_convex_ring_3d(outer)) {
        return fan(outer.size());
    }
    const PlaneFrame built = PlaneFrame::from_ring(outer);
    if (frame != nullptr) *frame = built;
    if (!built.has_normal()) return {};
    std::vector<Vec2> flat;
    flat.reserve(outer.size());
    for (const Vec3& p : outer) flat.push_back(built.to_local(p));
    std::vector<std::vector<Vec2>> flat_holes;
    flat_holes.reserve(holes.size());
    for (const auto& hole : holes) {
        std::vector<Vec2> h;
        h.reserve(hole.size());
        for (const Vec3& p : hole) h.push_back(built.to_local(p));
        flat_holes.push_back(std::move(h));
    }
    return triangulate_with_holes(flat, flat_holes);
}

void triangulate_ring(const std::vector<Vec3>& ring, std::vector<TriangleIndices>& out) {
    out.clear();
    if (ring.size() < 3) return;
    if (is_convex_ring_3d(ring)) {
        // Filled in place: the caller's storage serves face after face.
        for (size_t i = 2; i < ring.size(); ++i) {
            out.push_back(
                TriangleIndices{0u, static_cast<uint32_t>(i - 1), static_cast<uint32_t>(i)});
        }
        return;
    }
    out = triangulate_polygon3d(ring, {}, nullptr);
}

void triangulate_face_for_export(const std::vector<Vec3>& ring, std::vector<TriangleIndices>& out) {
    triangulate_ring(ring, out);
    if (ring.size() == 4 && out.size() < 2) {
        // A quad that crosses itself (a bow tie) clips to one triangle or none: both triangles
        // of the diagonal that keeps the most area stand for it, so no part of it is dropped.
        const auto area = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
            return length(cross(ring[b] - ring[a], ring[c] - ring[a]));
        };
        const float first = area(0, 1, 2) + area(0, 2, 3);
        const float second = area(0, 1, 3) + area(1, 2, 3);
        out.clear();
        if (second > first) {
            out.push_back({0, 1, 3});
            out.push_back({1, 2, 3});
        } else {
            out.push_back({0, 1, 2});
            out.push_back({0, 2, 3});
        }
        return;
    }
    if (out.empty()) out = fan_triangles(ring.size());
}

}  // namespace zelkor
