// Polygon triangulation: ear clipping on one ring into which the holes are bridged, in scaled
// 64-bit coordinates. The scan order and tests are fixed; the ear test looks only at reflex
// corners through a uniform grid, skips corners whose "not an ear" result still holds, and
// bridge pairs come nearest first in distance bands, so large rings with many holes cost close
// to n log n while giving the same triangles in the same order. Rings with holes that these
// rules cannot clear (holes touching each other or the outline) get a second attempt by the
// touching rules, which also take spikes of no width and small loops where the outline crosses
// itself out of the ring; what that cannot clear either gives no triangles.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/geometry/polygon2d.h"

namespace zelkor {
namespace {

constexpr double kTol = 1e-12;          // cross products and shoelace sums (scaled units)
constexpr double kSameSquared = 1e-18;  // squared distance of coincident points

struct TriPoint {
    double x = 0.0;
    double y = 0.0;
    uint32_t index = 0;
};

double cross2(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

// cross(b - a, c - a)
double orient(const TriPoint& a, const TriPoint& b, const TriPoint& c) {
    return cross2(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
}

double dist2(const TriPoint& a, const TriPoint& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

double shoelace(const std::vector<TriPoint>& ring) {
    double sum = 0.0;
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
        const TriPoint& a = ring[i];
        const TriPoint& b = ring[(i + 1) % n];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

// In place: drops points that repeat the previously kept one, then a tail that returns to
// the first point.
void clean_tri_ring(std::vector<TriPoint>& ring) {
    size_t kept = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        if (kept == 0 || dist2(ring[i], ring[kept - 1]) > kSameSquared) ring[kept++] = ring[i];
    }
    ring.resize(kept);
    while (ring.size() >= 2 && dist2(ring.back(), ring.front()) <= kSameSquared) ring.pop_back();
}

int sign_of(float v) {
    return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0);
}

// The convexity test on projected points, in the ring's own order.
bool convex_projected(const std::vector<float>& xs, const std::vector<float>& ys) {
    const size_t n = xs.size();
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
        const size_t k = step % n;
        const size_t prev = (k + n - 1) % n;
        const size_t next = (k + 1) % n;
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

// ---- hole bridging -------------------------------------------------------------------------

bool inside_corner_wedge(const TriPoint& a, const TriPoint& b, const TriPoint& c,
                         const TriPoint& p) {
    if (cross2(c.x - b.x, c.y - b.y, a.x - b.x, a.y - b.y) >= -kTol) {
        return cross2(p.x - b.x, p.y - b.y, a.x - b.x, a.y - b.y) > kTol &&
               cross2(b.x - p.x, b.y - p.y, c.x - p.x, c.y - p.y) > kTol;
    }
    return cross2(p.x - b.x, p.y - b.y, c.x - b.x, c.y - b.y) < -kTol ||
           cross2(b.x - p.x, b.y - p.y, a.x - p.x, a.y - p.y) < -kTol;
}

bool segments_cross_strictly(const TriPoint& p1, const TriPoint& p2, const TriPoint& q1,
                             const TriPoint& q2) {
    const double o1 = orient(q1, q2, p1);
    const double o2 = orient(q1, q2, p2);
    const double o3 = orient(p1, p2, q1);
    const double o4 = orient(p1, p2, q2);
    if (std::fabs(o1) <= kTol || std::fabs(o2) <= kTol || std::fabs(o3) <= kTol ||
        std::fabs(o4) <= kTol) {
        return false;
    }
    return ((o1 > 0.0) != (o2 > 0.0)) && ((o3 > 0.0) != (o4 > 0.0));
}

// The segment a-b crosses an edge of ring, skipping the edges that touch position skip.
bool crosses_ring(const TriPoint& a, const TriPoint& b, const std::vector<TriPoint>& ring,
                  size_t skip) {
    const size_t n = ring.size();
    const double lo_x = std::min(a.x, b.x), hi_x = std::max(a.x, b.x);
    const double lo_y = std::min(a.y, b.y), hi_y = std::max(a.y, b.y);
    for (size_t e = 0; e < n; ++e) {
        const size_t f = (e + 1) % n;
        if (e == skip || f == skip) continue;
        const TriPoint& q1 = ring[e];
        const TriPoint& q2 = ring[f];
        // Disjoint boxes cannot give opposite orientations on both sides.
        if (std::max(q1.x, q2.x) < lo_x || std::min(q1.x, q2.x) > hi_x ||
            std::max(q1.y, q2.y) < lo_y || std::min(q1.y, q2.y) > hi_y) {
            continue;
        }
        if (segments_cross_strictly(a, b, q1, q2)) return true;
    }
    return false;
}

bool bridge_is_clear(const std::vector<TriPoint>& ring, size_t i, const std::vector<TriPoint>& hole,
                     size_t j, const std::vector<const std::vector<TriPoint>*>& obstacles) {
    const TriPoint& a = ring[i];
    const TriPoint& b = hole[j];
    if (crosses_ring(a, b, ring, i)) return false;
    if (crosses_ring(a, b, hole, j)) return false;
    for (const std::vector<TriPoint>* obstacle : obstacles) {
        if (crosses_ring(a, b, *obstacle, std::numeric_limits<size_t>::max())) return false;
    }
    return true;
}

struct BridgePair {
    double d2;
    uint32_t i;
    uint32_t j;
};

bool pair_less(const BridgePair& a, const BridgePair& b) {
    if (a.d2 != b.d2) return a.d2 < b.d2;
    if (a.i != b.i) return a.i < b.i;
    return a.j < b.j;
}

// Ring-hole pairs by increasing (distance, ring position, hole position), produced in bands
// of growing radius through a grid over the ring: each band holds every pair whose distance
// falls in it, sorted, so the pairs handed out are exactly the prefix of the fully sorted
// list, while a bridge found among the nearest pairs costs no more than those pairs.
class NearPairs {
  public:
    NearPairs(const std::vector<TriPoint>& ring, const std::vector<TriPoint>& hole)
        : ring_(ring), hole_(hole) {
        double x0 = ring[0].x, x1 = x0, y0 = ring[0].y, y1 = y0;
        for (const TriPoint& p : ring) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        double hx0 = x0, hx1 = x1, hy0 = y0, hy1 = y1;
        for (const TriPoint& p : hole) {
            hx0 = std::min(hx0, p.x);
            hx1 = std::max(hx1, p.x);
            hy0 = std::min(hy0, p.y);
            hy1 = std::max(hy1, p.y);
        }
        // No pair is farther apart than the diagonal of the common box.
        reach_ = std::hypot(hx1 - hx0, hy1 - hy0);
        min_x_ = x0;
        min_y_ = y0;
        const double span = std::max(x1 - x0, y1 - y0);
        const double per_axis = std::ceil(std::sqrt(static_cast<double>(ring.size())));
        cols_ = rows_ = 1;
        cell_ = 1.0;
        if (span > 0.0 && std::isfinite(span)) {
            cell_ = span / per_axis;
            cols_ = std::min<int64_t>(1024, static_cast<int64_t>((x1 - x0) / cell_) + 1);
            rows_ = std::min<int64_t>(1024, static_cast<int64_t>((y1 - y0) / cell_) + 1);
        }
        // Ring positions by cell, as one array with per-cell offsets (a counting sort).
        const size_t cell_count = static_cast<size_t>(cols_ * rows_);
        std::vector<uint32_t> cell_of(ring.size());
        starts_.assign(cell_count + 1, 0);
        for (size_t i = 0; i < ring.size(); ++i) {
            cell_of[i] = static_cast<uint32_t>(cell_y(ring[i].y) * cols_ + cell_x(ring[i].x));
            ++starts_[cell_of[i] + 1];
        }
        for (size_t c = 0; c < cell_count; ++c) starts_[c + 1] += starts_[c];
        members_.resize(ring.size());
        std::vector<uint32_t> fill(starts_.begin(), starts_.end() - 1);
        for (size_t i = 0; i < ring.size(); ++i)
            members_[fill[cell_of[i]]++] = static_cast<uint32_t>(i);
        radius_ = 0.0;
        next_radius_ = cell_;
    }

    // The k-th nearest pair, or null when there are fewer pairs.
    const BridgePair* at(size_t k) {
        while (k >= pairs_.size() && !complete_) extend();
        return k < pairs_.size() ? &pairs_[k] : nullptr;
    }

  private:
    int64_t cell_x(double x) const {
        const double c = (x - min_x_) / cell_;
        if (!(c > 0.0)) return 0;
        return std::min<int64_t>(cols_ - 1, static_cast<int64_t>(c));
    }
    int64_t cell_y(double y) const {
        const double c = (y - min_y_) / cell_;
        if (!(c > 0.0)) return 0;
        return std::min<int64_t>(rows_ - 1, static_cast<int64_t>(c));
    }

    // Appends the band of pairs with radius_ < distance <= next_radius_, sorted.
    void extend() {
        const bool last = !(next_radius_ < reach_);
        const double lo2 = radius_ == 0.0 ? -1.0 : radius_ * radius_;
        const double hi2 =
            last ? std::numeric_limits<double>::infinity() : next_radius_ * next_radius_;
        const size_t start = pairs_.size();
        for (size_t j = 0; j < hole_.size(); ++j) {
            const TriPoint& h = hole_[j];
            const int64_t cx0 = last ? 0 : cell_x(h.x - next_radius_);
            const int64_t cx1 = last ? cols_ - 1 : cell_x(h.x + next_radius_);
            const int64_t cy0 = last ? 0 : cell_y(h.y - next_radius_);
            const int64_t cy1 = last ? rows_ - 1 : cell_y(h.y + next_radius_);
            for (int64_t cy = cy0; cy <= cy1; ++cy) {
                for (int64_t cx = cx0; cx <= cx1; ++cx) {
                    const size_t cell = static_cast<size_t>(cy * cols_ + cx);
                    for (uint32_t k = starts_[cell]; k < starts_[cell + 1]; ++k) {
                        const uint32_t i = members_[k];
                        const double d2 = dist2(ring_[i], h);
                        if (d2 > lo2 && d2 <= hi2) {
                            pairs_.push_back(BridgePair{d2, i, static_cast<uint32_t>(j)});
                        }
                    }
                }
            }
        }
        std::sort(pairs_.begin() + static_cast<std::ptrdiff_t>(start), pairs_.end(), pair_less);
        radius_ = next_radius_;
        next_radius_ *= 2.0;
        complete_ = last;
    }

    const std::vector<TriPoint>& ring_;
    const std::vector<TriPoint>& hole_;
    std::vector<uint32_t> starts_;
    std::vector<uint32_t> members_;
    std::vector<BridgePair> pairs_;
    double min_x_ = 0.0, min_y_ = 0.0, cell_ = 1.0, reach_ = 0.0;
    double radius_ = 0.0, next_radius_ = 0.0;
    int64_t cols_ = 1, rows_ = 1;
    bool complete_ = false;
};

// Angle of v measured counter-clockwise from the direction `from`, in [0, 2 pi).
double angle_from(const TriPoint& from, const TriPoint& v) {
    double a = std::atan2(cross2(from.x, from.y, v.x, v.y), from.x * v.x + from.y * v.y);
    if (a < 0.0) a += 2.0 * M_PI;
    return a;
}

// Where the hole's corner j coincides with the ring's corner i: whether the hole's own
// wedge (from its previous to its next point, counter-clockwise, for a clockwise hole) lies
// inside the region's wedge at that visit of the ring (from the ring's next point round to
// its previous one). Only then does the splice keep both sides of the joined ring apart;
// a ring that passes a point several times has one such visit per wedge.
bool touch_keeps_inside(const std::vector<TriPoint>& ring, size_t i,
                        const std::vector<TriPoint>& hole, size_t j) {
    const size_t n = ring.size();
    const size_t m = hole.size();
    const TriPoint& p = ring[i];
    auto dir = [&](const TriPoint& q) { return TriPoint{q.x - p.x, q.y - p.y, 0}; };
    const TriPoint dn = dir(ring[(i + 1) % n]);
    const double ring_prev = angle_from(dn, dir(ring[(i + n - 1) % n]));
    const double hole_prev = angle_from(dn, dir(hole[(j + m - 1) % m]));
    const double hole_next = angle_from(dn, dir(hole[(j + 1) % m]));
    constexpr double kSlack = 1e-9;
    const double top = ring_prev == 0.0 ? 2.0 * M_PI : ring_prev;
    return hole_prev <= hole_next + kSlack && hole_next <= top + kSlack;
}

// A point of ring (other than at skip, and not coinciding with an end) on the open segment.
bool point_on_segment(const TriPoint& a, const TriPoint& b, const std::vector<TriPoint>& ring,
                      size_t skip) {
    const double len2 = dist2(a, b);
    for (size_t k = 0; k < ring.size(); ++k) {
        if (k == skip) continue;
        const TriPoint& q = ring[k];
        if (dist2(q, a) <= kSameSquared || dist2(q, b) <= kSameSquared) continue;
        if (std::fabs(orient(a, b, q)) > kTol) continue;
        const double t = (q.x - a.x) * (b.x - a.x) + (q.y - a.y) * (b.y - a.y);
        if (t > 0.0 && t < len2) return true;
    }
    return false;
}

// The stricter clearance of the touching rules: besides crossing no edge, the bridge
// passes through no corner of the ring, the hole or an obstacle.
bool bridge_is_strictly_clear(const std::vector<TriPoint>& ring, size_t i,
                              const std::vector<TriPoint>& hole, size_t j,
                              const std::vector<const std::vector<TriPoint>*>& obstacles) {
    if (dist2(ring[i], hole[j]) <= kSameSquared) return false;
    if (!bridge_is_clear(ring, i, hole, j, obstacles)) return false;
    if (point_on_segment(ring[i], hole[j], ring, i)) return false;
    if (point_on_segment(ring[i], hole[j], hole, j)) return false;
    for (const std::vector<TriPoint>* obstacle : obstacles) {
        if (point_on_segment(ring[i], hole[j], *obstacle, std::numeric_limits<size_t>::max())) {
            return false;
        }
    }
    return true;
}

// With `touching` clear these are the written levels. With it set (the second attempt, for
// rings the first could not clear) a touching pair is taken only at a visit whose wedge
// holds the hole, and bridges of zero length or through a corner are not clear.
void bridge_hole(std::vector<TriPoint>& ring, const std::vector<TriPoint>& hole,
                 const std::vector<const std::vector<TriPoint>*>& obstacles, bool touching) {
    const size_t n = ring.size();
    const size_t m = hole.size();
    if (n <= 2 || m <= 2) return;
    NearPairs pairs(ring, hole);
    bool found = false;
    size_t bi = 0, bj = 0;
    auto clear = [&](size_t i, size_t j) {
        return touching ? bridge_is_strictly_clear(ring, i, hole, j, obstacles)
                        : bridge_is_clear(ring, i, hole, j, obstacles);
    };
    // Level 0: the hole touches the ring.
    for (size_t k = 0; !found; ++k) {
        const BridgePair* p = pairs.at(k);
        if (p == nullptr || p->d2 > kSameSquared) break;
        if (touching && !touch_keeps_inside(ring, p->i, hole, p->j)) continue;
        found = true;
        bi = p->i;
        bj = p->j;
    }
    // Level 1: each end lies inside the other's corner and the bridge is clear.
    for (size_t k = 0; !found; ++k) {
        const BridgePair* p = pairs.at(k);
        if (p == nullptr) break;
        const size_t i = p->i, j = p->j;
        if (!inside_corner_wedge(ring[(i + n - 1) % n], ring[i], ring[(i + 1) % n], hole[j])) {
            continue;
        }
        if (!inside_corner_wedge(hole[(j + m - 1) % m], hole[j], hole[(j + 1) % m], ring[i])) {
            continue;
        }
        if (!clear(i, j)) continue;
        found = true;
        bi = i;
        bj = j;
    }
    // Level 2: clear alone.
    for (size_t k = 0; !found; ++k) {
        const BridgePair* p = pairs.at(k);
        if (p == nullptr) break;
        if (!clear(p->i, p->j)) continue;
        found = true;
        bi = p->i;
        bj = p->j;
    }
    // Level 3: the nearest pair.
    if (!found) {
        const BridgePair* p = pairs.at(0);
        bi = p->i;
        bj = p->j;
    }
    // Splice in place: R[0..i], H[j..j-1], H[j], R[i], R[i+1..n-1].
    std::vector<TriPoint> loop;
    loop.reserve(m + 2);
    for (size_t s = 0; s <= m; ++s) loop.push_back(hole[(bj + s) % m]);
    loop.push_back(ring[bi]);
    ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(bi + 1), loop.begin(), loop.end());
    clean_tri_ring(ring);
}

// ---- ear clipping ----------------------------------------------------------------------------

// Remaining positions of the working ring as a doubly linked list, plus a uniform grid over the
// reflex (or straight) corners: only those can block an ear.
class EarClipper {
  public:
    // With `touching` set, a corner that coincides with a corner of the ear blocks it only
    // when the ring enters the ear there (the second attempt, for rings that pass a point
    // more than once); otherwise every test is the written one.
    EarClipper(const std::vector<TriPoint>& ring, bool touching) : pts_(ring), touching_(touching) {
        const size_t n = pts_.size();
        prev_.resize(n);
        next_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            prev_[i] = static_cast<uint32_t>((i + n - 1) % n);
            next_[i] = static_cast<uint32_t>((i + 1) % n);
        }
        head_ = 0;
        count_ = n;
        double min_x = pts_[0].x, max_x = pts_[0].x, min_y = pts_[0].y, max_y = pts_[0].y;
        for (const TriPoint& p : pts_) {
            min_x = std::min(min_x, p.x);
            max_x = std::max(max_x, p.x);
            min_y = std::min(min_y, p.y);
            max_y = std::max(max_y, p.y);
        }
        min_x_ = min_x;
        min_y_ = min_y;
        const double span = std::max(max_x - min_x, max_y - min_y);
        grid_ = std::max<int>(1, static_cast<int>(std::sqrt(static_cast<double>(n) / 2.0)));
        grid_ = std::min(grid_, 1024);
        inv_cell_ = span > 0.0 && std::isfinite(span) ? grid_ / span : 0.0;
        cells_.assign(static_cast<size_t>(grid_) * grid_, {});
        slot_.assign(n, kNone);
        cell_of_.assign(n, 0);
        alive_.assign(n, 1);
        witness_.assign(n, kNone);
        dependents_.assign(n, {});
        candidate_.assign((n + 63) / 64, 0);
        for (size_t i = 0; i < n; ++i) mark_candidate(static_cast<uint32_t>(i));
        for (size_t i = 0; i < n; ++i) refresh_reflex(static_cast<uint32_t>(i));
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
        for (int k = 0; touching_ && k < 64 && cure_local_crossing(); ++k) {
        }
        while (count_ >= 3 && budget > 0) {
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
        return out;
    }

    // True once the ring is used up: the triangles cover it whole.
    bool cleared() const { return count_ < 3; }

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

    int cell_coord(double v, double origin) const {
        const double c = (v - origin) * inv_cell_;
        if (!(c > 0.0)) return 0;
        if (c >= grid_) return grid_ - 1;
        return static_cast<int>(c);
    }

    bool is_reflex(uint32_t p) const {
        const TriPoint& a = pts_[prev_[p]];
        const TriPoint& b = pts_[p];
        const TriPoint& c = pts_[next_[p]];
        return !(orient(a, b, c) > kTol);
    }

    void grid_insert(uint32_t p) {
        const size_t cell = static_cast<size_t>(cell_coord(pts_[p].y, min_y_)) * grid_ +
                            static_cast<size_t>(cell_coord(pts_[p].x, min_x_));
        cell_of_[p] = static_cast<uint32_t>(cell);
        slot_[p] = static_cast<uint32_t>(cells_[cell].size());
        cells_[cell].push_back(p);
    }

    void grid_erase(uint32_t p) {
        std::vector<uint32_t>& list = cells_[cell_of_[p]];
        const uint32_t s = slot_[p];
        const uint32_t last = list.back();
        list[s] = last;
        slot_[last] = s;
        list.pop_back();
        slot_[p] = kNone;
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
        candidate_[p >> 6] |= uint64_t{1} << (p & 63);
        witness_[p] = kNone;
    }

    void clear_candidate(uint32_t p) { candidate_[p >> 6] &= ~(uint64_t{1} << (p & 63)); }

    bool is_candidate(uint32_t p) const { return (candidate_[p >> 6] >> (p & 63)) & 1u; }

    // The first candidate after position p in index order, or kNone.
    uint32_t next_candidate(uint32_t p) const {
        uint64_t i = uint64_t{p} + 1;
        if (i >= pts_.size()) return kNone;
        size_t w = static_cast<size_t>(i >> 6);
        uint64_t bits = candidate_[w] & (~uint64_t{0} << (i & 63));
        while (bits == 0) {
            if (++w >= candidate_.size()) return kNone;
            bits = candidate_[w];
        }
        return static_cast<uint32_t>((w << 6) + static_cast<size_t>(__builtin_ctzll(bits)));
    }

    void release_dependents(uint32_t w) {
        std::vector<uint32_t>& list = dependents_[w];
        for (uint32_t d : list) {
            if (witness_[d] == w && alive_[d]) mark_candidate(d);
        }
        list.clear();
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
        release_dependents(p);
        mark_candidate(a);
        mark_candidate(b);
        refresh_reflex(a);
        refresh_reflex(b);
        if (touching_) {
            // Under the touching rule a witness's verdict depends on its neighbours too.
            release_dependents(a);
            release_dependents(b);
        }
    }

    // A reflex corner other than the three that lies inside or on the triangle, or kNone.
    uint32_t blocker(uint32_t pv, uint32_t cu, uint32_t nx) const {
        const TriPoint& a = pts_[pv];
        const TriPoint& b = pts_[cu];
        const TriPoint& c = pts_[nx];
        const int x0 = cell_coord(std::min({a.x, b.x, c.x}), min_x_);
        const int x1 = cell_coord(std::max({a.x, b.x, c.x}), min_x_);
        const int y0 = cell_coord(std::min({a.y, b.y, c.y}), min_y_);
        const int y1 = cell_coord(std::max({a.y, b.y, c.y}), min_y_);
        const bool narrow = (x1 - x0 + 1) * (y1 - y0 + 1) > 16 && inv_cell_ > 0.0;
        const double cell = narrow ? 1.0 / inv_cell_ : 0.0;
        for (int gy = y0; gy <= y1; ++gy) {
            int gx0 = x0, gx1 = x1;
            if (narrow) {
                // Only the cells that the triangle's part in this row (widened by half a cell
                // up and down, and one cell sideways, against rounding) can reach.
                const double lo = min_y_ + (gy - 0.5) * cell;
                const double hi = min_y_ + (gy + 1.5) * cell;
                double ex0 = std::numeric_limits<double>::infinity(), ex1 = -ex0;
                row_extent(a, b, lo, hi, ex0, ex1);
                row_extent(b, c, lo, hi, ex0, ex1);
                row_extent(c, a, lo, hi, ex0, ex1);
                if (!(ex0 <= ex1)) continue;
                gx0 = std::max(x0, cell_coord(ex0 - cell, min_x_));
                gx1 = std::min(x1, cell_coord(ex1 + cell, min_x_));
            }
            for (int gx = gx0; gx <= gx1; ++gx) {
                for (uint32_t p : cells_[static_cast<size_t>(gy) * grid_ + gx]) {
                    if (p == pv || p == cu || p == nx) continue;
                    if (touching_) {
                        bool shared = false;
                        const bool blocks = blocks_at_shared_corner(p, a, b, c, shared);
                        if (shared) {
                            if (blocks) return p;
                            continue;
                        }
                    }
                    const TriPoint& q = pts_[p];
                    if (orient(a, b, q) >= 0.0 && orient(b, c, q) >= 0.0 &&
                        orient(c, a, q) >= 0.0) {
                        return p;
                    }
                }
            }
        }
        return kNone;
    }

    // Grows [x0, x1] by the abscissae of segment p-q within the rows lo <= y <= hi.
    static void row_extent(const TriPoint& p, const TriPoint& q, double lo, double hi, double& x0,
                           double& x1) {
        double t0 = 0.0, t1 = 1.0;
        const double dy = q.y - p.y;
        if (dy == 0.0) {
            if (p.y < lo || p.y > hi) return;
        } else {
            double ta = (lo - p.y) / dy, tb = (hi - p.y) / dy;
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            if (t0 > t1) return;
        }
        const double xa = p.x + (q.x - p.x) * t0;
        const double xb = p.x + (q.x - p.x) * t1;
        x0 = std::min({x0, xa, xb});
        x1 = std::max({x1, xa, xb});
    }

    // Tests a corner; a corner that is not an ear leaves the candidates with its reason.
    bool is_ear(uint32_t cu) {
        const uint32_t pv = prev_[cu];
        const uint32_t nx = next_[cu];
        clear_candidate(cu);
        if (!(orient(pts_[pv], pts_[cu], pts_[nx]) > kTol)) return false;
        const uint32_t w = blocker(pv, cu, nx);
        if (w == kNone) return true;
        witness_[cu] = w;
        dependents_[w].push_back(cu);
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

    bool clip_best_ear(std::vector<TriangleIndices>& out) {
        uint32_t best = kNone;
        double best_value = kTol;
        uint32_t cu = head_;
        for (size_t step = 0; step < count_; ++step) {
            const TriPoint& a = pts_[prev_[cu]];
            const TriPoint& b = pts_[cu];
            const TriPoint& c = pts_[next_[cu]];
            const double value = orient(a, b, c);
            if (value > kTol && value > best_value) {
                bool empty = true;
                uint32_t q = next_[cu];
                for (size_t other = 1; other < count_ && empty; ++other, q = next_[q]) {
                    const TriPoint& p = pts_[q];
                    if (orient(a, b, p) > kTol && orient(b, c, p) > kTol &&
                        orient(c, a, p) > kTol) {
                        empty = false;
                    }
                }
                if (empty) {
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
        std::vector<uint32_t> work;
        uint32_t p = head_;
        for (size_t step = 0; step < count_; ++step, p = next_[p]) work.push_back(p);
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
        uint32_t p = head_;
        for (size_t step = 0; step < count_ && count_ >= 4; ++step, p = next_[p]) {
            const uint32_t a = prev_[p];
            const uint32_t q = next_[p];
            const uint32_t b = next_[q];
            if (dist2(pts_[a], pts_[b]) <= kSameSquared) continue;
            if (!segments_cross_strictly(pts_[a], pts_[p], pts_[q], pts_[b])) continue;
            if (!locally_inside(a, b) || !locally_inside(b, a)) continue;
            remove(p);
            remove(q);
            return true;
        }
        return false;
    }

    std::vector<TriPoint> pts_;
    bool touching_ = false;
    double whole_area_ = 0.0;  // twice the signed area of the ring as given
    std::vector<uint32_t> prev_, next_;
    uint32_t head_ = 0;
    size_t count_ = 0;
    double min_x_ = 0.0, min_y_ = 0.0, inv_cell_ = 0.0;
    int grid_ = 1;
    std::vector<std::vector<uint32_t>> cells_;
    std::vector<uint32_t> slot_;
    std::vector<uint32_t> cell_of_;
    std::vector<uint8_t> alive_;
    std::vector<uint32_t> witness_;
    std::vector<std::vector<uint32_t>> dependents_;
    std::vector<uint64_t> candidate_;
};

// Joins the holes into a copy of the outer ring in their order and clips it; true when the
// clipper used the ring up.
bool join_and_clip(const std::vector<TriPoint>& outer,
                   const std::vector<std::vector<TriPoint>>& holes, bool touching,
                   std::vector<TriangleIndices>& out) {
    std::vector<TriPoint> ring = outer;
    size_t joined_size = ring.size();
    for (const auto& hole : holes) joined_size += hole.size() + 2;
    ring.reserve(joined_size);
    std::vector<const std::vector<TriPoint>*> obstacles;
    for (size_t k = 0; k < holes.size(); ++k) {
        obstacles.clear();
        for (size_t o = k + 1; o < holes.size(); ++o) obstacles.push_back(&holes[o]);
        bridge_hole(ring, holes[k], obstacles, touching);
    }
    out.clear();
    if (ring.size() < 3) return false;
    EarClipper clipper(ring, touching);
    out = clipper.run();
    return clipper.cleared();
}

// The holes ordered by their rightmost point, right first (ties in input order): a second
// joining order for the touching rules, where holes that touch each other are joined
// before the ones on their left reach them.
std::vector<std::vector<TriPoint>> holes_from_the_right(
    const std::vector<std::vector<TriPoint>>& holes) {
    std::vector<double> right(holes.size(), -std::numeric_limits<double>::infinity());
    for (size_t k = 0; k < holes.size(); ++k) {
        for (const TriPoint& p : holes[k]) right[k] = std::max(right[k], p.x);
    }
    std::vector<size_t> order(holes.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return right[a] > right[b]; });
    std::vector<std::vector<TriPoint>> sorted;
    sorted.reserve(holes.size());
    for (size_t k : order) sorted.push_back(holes[k]);
    return sorted;
}

// Where a corner of one ring lies inside an edge of another (or of its own ring), the edge
// gets a copy of that corner (same input index), so that rings which touch along an edge
// meet at shared corners. Cost: a grid over all corners; each edge visits the cells of its
// box.
void split_edges_at_touching_corners(std::vector<TriPoint>& outer,
                                     std::vector<std::vector<TriPoint>>& holes) {
    std::vector<std::vector<TriPoint>*> rings{&outer};
    for (auto& h : holes) rings.push_back(&h);
    std::vector<TriPoint> all;
    for (const auto* r : rings) all.insert(all.end(), r->begin(), r->end());
    if (all.empty()) return;
    double x0 = all[0].x, x1 = x0, y0 = all[0].y, y1 = y0;
    for (const TriPoint& p : all) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    const int grid =
        std::clamp(static_cast<int>(std::sqrt(static_cast<double>(all.size()))), 1, 1024);
    const double span = std::max(x1 - x0, y1 - y0);
    const double inv = span > 0.0 && std::isfinite(span) ? grid / span : 0.0;
    auto cell = [&](double v, double origin) {
        const double c = (v - origin) * inv;
        if (!(c > 0.0)) return 0;
        return c >= grid ? grid - 1 : static_cast<int>(c);
    };
    std::vector<std::vector<uint32_t>> cells(static_cast<size_t>(grid) * grid);
    for (size_t k = 0; k < all.size(); ++k) {
        cells[static_cast<size_t>(cell(all[k].y, y0)) * grid + cell(all[k].x, x0)].push_back(
            static_cast<uint32_t>(k));
    }
    std::vector<std::pair<double, uint32_t>> on_edge;
    for (auto* r : rings) {
        std::vector<TriPoint> split;
        split.reserve(r->size());
        const size_t n = r->size();
        for (size_t e = 0; e < n; ++e) {
            const TriPoint& a = (*r)[e];
            const TriPoint& b = (*r)[(e + 1) % n];
            split.push_back(a);
            const double len2 = dist2(a, b);
            on_edge.clear();
            for (int gy = cell(std::min(a.y, b.y), y0); gy <= cell(std::max(a.y, b.y), y0); ++gy) {
                for (int gx = cell(std::min(a.x, b.x), x0); gx <= cell(std::max(a.x, b.x), x0);
                     ++gx) {
                    for (uint32_t k : cells[static_cast<size_t>(gy) * grid + gx]) {
                        const TriPoint& q = all[k];
                        if (dist2(q, a) <= kSameSquared || dist2(q, b) <= kSameSquared) continue;
                        if (std::fabs(orient(a, b, q)) > kTol) continue;
                        const double t = (q.x - a.x) * (b.x - a.x) + (q.y - a.y) * (b.y - a.y);
                        if (t > 0.0 && t < len2) on_edge.push_back({t, k});
                    }
                }
            }
            std::sort(on_edge.begin(), on_edge.end());
            for (const auto& [t, k] : on_edge) {
                if (dist2(split.back(), all[k]) > kSameSquared) split.push_back(all[k]);
            }
        }
        clean_tri_ring(split);
        *r = std::move(split);
    }
}

}  // namespace

bool is_convex_ring_2d(const std::vector<Vec2>& ring) {
    std::vector<float> xs(ring.size()), ys(ring.size());
    for (size_t i = 0; i < ring.size(); ++i) {
        xs[i] = ring[i].x;
        ys[i] = ring[i].y;
    }
    return convex_projected(xs, ys);
}

bool is_convex_ring_3d(const std::vector<Vec3>& ring) {
    const size_t n = ring.size();
    if (n < 3) return false;
    const Vec3 normal = newell_sum(ring.data(), n);
    const float nx = normal.x, ny = normal.y, nz = normal.z;
    if (!(std::fabs(nx) + std::fabs(ny) + std::fabs(nz) > 0.0f)) return false;
    const float ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    std::vector<float> xs(n), ys(n);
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
    return convex_projected(xs, ys);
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
        std::vector<TriPoint> out;
        out.reserve(ring.size());
        for (const Vec2& p : ring) {
            out.push_back(TriPoint{(static_cast<double>(p.x) - static_cast<double>(min_x)) * s,
                                   (static_cast<double>(p.y) - static_cast<double>(min_y)) * s,
                                   running++});
        }
        clean_tri_ring(out);
        return out;
    };
    std::vector<TriPoint> ring = prepare(outer);
    std::vector<std::vector<TriPoint>> prepared_holes;
    prepared_holes.reserve(holes.size());
    for (const auto& hole : holes) prepared_holes.push_back(prepare(hole));

    if (ring.size() < 3) return {};
    const double outer_sum = shoelace(ring);
    if (!(std::fabs(outer_sum) > kTol)) return {};
    const bool flip = outer_sum < 0.0;
    if (flip) std::reverse(ring.begin(), ring.end());

    std::vector<std::vector<TriPoint>> kept;
    for (auto& hole : prepared_holes) {
        if (hole.size() < 3) continue;
        const double sum = shoelace(hole);
        if (!(std::fabs(sum) > kTol)) continue;
        if (sum > 0.0) std::reverse(hole.begin(), hole.end());
        kept.push_back(std::move(hole));
    }
    std::vector<TriangleIndices> out;
    if (!join_and_clip(ring, kept, false, out)) {
        // The written rules could not clear the joined ring; that happens where holes touch
        // each other or the outer ring. The second attempt splits edges at the corners that
        // touch them and joins and clips by the touching rules; a ring that still cannot be
        // cleared is reported as a failure (no triangles) rather than as part of a face.
        // Without holes the written partial result stands (a self-crossing outline).
        std::vector<TriangleIndices> second;
        if (!kept.empty()) {
            split_edges_at_touching_corners(ring, kept);
            if (!join_and_clip(ring, kept, true, second) &&
                !join_and_clip(ring, holes_from_the_right(kept), true, second)) {
                second.clear();
            }
            out = std::move(second);
        }
    }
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
        out = fan(ring.size());
        return;
    }
    out = triangulate_polygon3d(ring, {}, nullptr);
}

}  // namespace zelkor
