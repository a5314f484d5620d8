// Straight skeleton by wavefront simulation. Each pass finds the earliest events, applies the
// batch within the time tolerance, and closes loops that have degenerated. The incremental form
// keeps every reflex vertex's split candidates (fixed for the vertex's life) sorted by time and
// re-checks only the front of each list against the current loops through a per-pass index;
// the recomputing form rebuilds every event each pass. Both produce the same batches.
#include "generators/straight_skeleton.h"

#include "core/geometry/plan_predicates.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <span>

namespace zelkor {
namespace {

bool event_before(const SkeletonEvent& a, const SkeletonEvent& b) {
    if (a.time != b.time) return a.time < b.time;
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.vertex < b.vertex;
}

std::int64_t cell_index(double value, double cell) {
    const double c = std::floor(value / cell);
    return static_cast<std::int64_t>(std::clamp(c, -1073741824.0, 1073741824.0));
}

std::int32_t grid_cell(double value, double origin, double size, std::int32_t count) {
    const double c = std::floor((value - origin) / size);
    if (!(c > 0.0)) return 0;
    if (c >= double(count - 1)) return count - 1;
    return static_cast<std::int32_t>(c);
}

std::uint64_t cell_key(std::int64_t cx, std::int64_t cy) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cx)) << 32) |
           static_cast<std::uint32_t>(cy);
}

}  // namespace

SkeletonSolver::SkeletonSolver(const SkeletonOptions& options, bool incremental,
                               bool join_coincident)
    : options_(options), incremental_(incremental), join_coincident_(join_coincident) {}

void SkeletonSolver::fail(const char* message) {
    if (failed_) return;
    failed_ = true;
    message_ = message;
}

void SkeletonSolver::prepare(const std::vector<Vec2>& footprint) {
    double m = 0.0;
    for (const Vec2& p : footprint) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            fail("footprint has a non-finite point");
            return;
        }
        m = std::max({m, std::fabs(double(p.x)), std::fabs(double(p.y))});
    }
    const double s = m + 1.0;
    dist_tol_ = options_.dist_eps * s;
    time_tol_ = options_.time_eps * s;
    const float tol = static_cast<float>(dist_tol_);
    auto distance = [](Vec2 a, Vec2 b) {
        const float dx = a.x - b.x, dy = a.y - b.y;
        return std::sqrt(dx * dx + dy * dy);
    };
    std::vector<Vec2> kept;
    for (const Vec2& p : footprint)
        if (kept.empty() || distance(p, kept.back()) > tol) kept.push_back(p);
    while (kept.size() >= 2 && !(distance(kept.back(), kept.front()) > tol)) kept.pop_back();
    if (kept.size() < 3) {
        fail("a footprint needs three distinct points");
        return;
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const Vec2 a = kept[i], b = kept[(i + 1) % kept.size()];
        sum += double(a.x) * double(b.y) - double(b.x) * double(a.y);
    }
    if (std::fabs(sum) / 2.0 <= 1e-9) {
        fail("footprint has zero area");
        return;
    }
    if (sum < 0.0) std::reverse(kept.begin(), kept.end());
    outline_ = std::move(kept);
    node_cell_ = (std::isfinite(dist_tol_) && dist_tol_ > 0.0) ? 4.0 * dist_tol_ : 0.0;
}

void SkeletonSolver::bisector(WavefrontVertex& v) const {
    const EdgeLine& a = edges_[static_cast<std::size_t>(v.in_edge)];
    const EdgeLine& b = edges_[static_cast<std::size_t>(v.out_edge)];
    const double det = a.nx * b.ny - a.ny * b.nx;
    if (std::fabs(det) >= 1e-12) {
        v.vx = (b.ny - a.ny) / det;
        v.vy = (a.nx - b.nx) / det;
        v.has_bisector = 1;
    } else if (a.nx * b.nx + a.ny * b.ny > 0.0) {
        v.vx = a.nx;
        v.vy = a.ny;
        v.has_bisector = 1;
    } else {
        v.vx = 0.0;
        v.vy = 0.0;
        v.has_bisector = 0;
    }
    v.reflex = (a.dx * b.dy - a.dy * b.dx) < 0.0 ? 1 : 0;
}

double SkeletonSolver::px(const WavefrontVertex& v, double t) const {
    return v.has_bisector ? v.x + (t - v.t0) * v.vx : v.x;
}
double SkeletonSolver::py(const WavefrontVertex& v, double t) const {
    return v.has_bisector ? v.y + (t - v.t0) * v.vy : v.y;
}

namespace {

// When a vertex meets the line of an edge moving inward at unit speed; one expression for every
// caller, so the time is the same to the bit however the edge is read.
inline bool meets_edge_line(const WavefrontVertex& v, double nx, double ny, double ox, double oy,
                            double& t) {
    const double vn = v.vx * nx + v.vy * ny;
    const double den = 1.0 - vn;
    if (std::fabs(den) < 1e-9) return false;
    t = (nx * (v.x - ox) + ny * (v.y - oy) - v.t0 * vn) / den;
    return true;
}

}  // namespace

bool SkeletonSolver::split_event_time(std::int32_t i, std::int32_t k, double& t) const {
    const WavefrontVertex& v = vertices_[static_cast<std::size_t>(i)];
    const EdgeLine& e = edges_[static_cast<std::size_t>(k)];
    return meets_edge_line(v, e.nx, e.ny, e.ox, e.oy, t);
}

std::int32_t SkeletonSolver::add_vertex(const WavefrontVertex& v) {
    const auto id = static_cast<std::int32_t>(vertices_.size());
    vertices_.push_back(v);
    alive_.push_back(id);
    if (v.alive) ++live_;
    if (!incremental_) return id;
    relinked_.push_back(id);
    edge_version_.push_back(0);
    candidates_.emplace_back();
    if (v.reflex && v.has_bisector) wait_for_split(id, -std::numeric_limits<double>::infinity());
    if (bounded_) {
        free_.push_back(0);
        horizon_.push_back(std::numeric_limits<double>::infinity());
        // A vertex made beside a free one is free (the first ones come before their ends).
        auto is_free = [&](std::int32_t u) {
            return u >= 0 && u < id && free_[static_cast<std::size_t>(u)];
        };
        if (is_free(v.prev) || is_free(v.next))
            free_.back() = 1;
        else
            note_horizon(id);
    }
    return id;
}

void SkeletonSolver::end_vertex(std::int32_t v) {
    WavefrontVertex& w = vertices_[static_cast<std::size_t>(v)];
    if (!w.alive) return;
    w.alive = 0;
    --live_;
    if (static_cast<std::size_t>(v) < loop_of_.size() && loop_of_[static_cast<std::size_t>(v)] >= 0)
        --loop_count_[static_cast<std::size_t>(loop_of_[static_cast<std::size_t>(v)])];
}

std::int32_t SkeletonSolver::build_edge_tree(EdgeTree& tree, std::int32_t lo, std::int32_t hi) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    EdgeNode node{{inf, -inf}, {inf, -inf}, {inf, -inf}, {inf, -inf}, lo, hi, -1, -1};
    auto include = [](Range& r, double value) {
        r.lo = std::min(r.lo, value);
        r.hi = std::max(r.hi, value);
    };
    for (std::int32_t q = lo; q < hi; ++q) {
        const LeafEdge& e = tree.leaves[static_cast<std::size_t>(q)];
        include(node.nx, e.nx);
        include(node.ny, e.ny);
        include(node.ox, e.ox);
        include(node.oy, e.oy);
    }
    const auto id = static_cast<std::int32_t>(tree.nodes.size());
    tree.nodes.push_back(node);
    if (hi - lo > 8) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        const std::int32_t left = build_edge_tree(tree, lo, mid);
        const std::int32_t right = build_edge_tree(tree, mid, hi);
        tree.nodes[static_cast<std::size_t>(id)].left = left;
        tree.nodes[static_cast<std::size_t>(id)].right = right;
    }
    return id;
}

namespace {

using Range = SkeletonSolver::Range;

Range times(double a, Range r) {
    return a >= 0.0 ? Range{a * r.lo, a * r.hi} : Range{a * r.hi, a * r.lo};
}

Range times(Range a, Range b) {
    const double p[4] = {a.lo * b.lo, a.lo * b.hi, a.hi * b.lo, a.hi * b.hi};
    return {std::min({p[0], p[1], p[2], p[3]}), std::max({p[0], p[1], p[2], p[3]})};
}

double magnitude(Range r) { return std::max(std::fabs(r.lo), std::fabs(r.hi)); }

}  // namespace

// Bounds on split_event_time(i, k) over every edge k under the node, or false when no edge
// under it can give a time at all. Why they hold: with exact arithmetic, the time
//   t = (nx (x - ox) + ny (y - oy) - t0 vn) / (1 - vn),  vn = vx nx + vy ny,
// lies in the interval evaluation of this formula over the node's ranges of nx, ny, ox and oy
// (interval arithmetic contains every value its arguments' members give). The time the solver
// computes and the bounds computed here each differ from their exact values by a few rounding
// steps of the sizes involved (under 1e-15 of them); the numerator and denominator are widened
// by 1e-12 of those sizes and the quotient by 1e-12 of itself, far more than both errors
// together. A denominator range that meets zero gives no bound (every edge is read); one
// inside (-1e-9, 1e-9) after widening holds only edges whose computed denominator fails the
// solver's own 1e-9 test, so none gives a time.
bool SkeletonSolver::split_time_bounds(const WavefrontVertex& v, const EdgeNode& node,
                                       double& low, double& high) const {
    const Range vx = times(v.vx, node.nx), vy = times(v.vy, node.ny);
    const Range vn{vx.lo + vy.lo, vx.hi + vy.hi};
    const double dn = 1e-12 * (2.0 + magnitude(vx) + magnitude(vy));
    const Range den{1.0 - vn.hi - dn, 1.0 - vn.lo + dn};
    if (den.lo > -1e-9 && den.hi < 1e-9) return false;
    if (den.lo <= 0.0 && den.hi >= 0.0) {
        low = -std::numeric_limits<double>::infinity();
        high = std::numeric_limits<double>::infinity();
        return true;
    }
    const Range ax = times(node.nx, Range{v.x - node.ox.hi, v.x - node.ox.lo});
    const Range ay = times(node.ny, Range{v.y - node.oy.hi, v.y - node.oy.lo});
    const Range at = times(v.t0, vn);
    const double size = magnitude(ax) + magnitude(ay) + magnitude(at) + std::fabs(v.x) +
                        std::fabs(v.y) + std::max(magnitude(node.ox), magnitude(node.oy)) + 1.0;
    const double nn = 1e-12 * size;
    const Range num{ax.lo + ay.lo - at.hi - nn, ax.hi + ay.hi - at.lo + nn};
    const double q[4] = {num.lo / den.lo, num.lo / den.hi, num.hi / den.lo, num.hi / den.hi};
    low = std::min({q[0], q[1], q[2], q[3]});
    high = std::max({q[0], q[1], q[2], q[3]});
    low -= 1e-12 * (1.0 + std::fabs(low));
    high += 1e-12 * (1.0 + std::fabs(high));
    return true;
}

bool SkeletonSolver::edge_in_loop(std::int32_t edge, std::int32_t loop) const {
    for (std::int32_t w : by_out_edge_[static_cast<std::size_t>(edge)])
        if (loop_of_[static_cast<std::size_t>(w)] == loop &&
            vertices_[static_cast<std::size_t>(w)].alive)
            return true;
    return false;
}

// Bounds on where the wavefront can be, which let a vertex's split search skip the edges whose
// segments it cannot reach. They are not proven ahead; the solver checks them as it goes, per
// loop, and a loop where they could fail is freed of them (see free_strays):
//  - box: a vertex, at every time a check may place it, lies inside the outline's bounding box
//    widened by `reach` (the box's smaller side);
//  - span: a vertex on edge k (its in or out edge), likewise, projects onto k's direction
//    within the projection of k's outline segment widened by `reach`.
// A vertex moves on a line, so the times it keeps both form an interval. It is checked when
// made, from two time tolerances before its birth (a batch makes vertices up to one tolerance
// after its time, and a pass's checks start one tolerance before it), and its horizon is when
// it would first leave either bound, or have travelled four outline sizes. A pass's checks
// place vertices at times from now - tol up to max(now, first) + tol, with `first` the
// earliest edge event: a bound vertex whose horizon comes before that frees its loop before
// the checks. The margins (bound_eps_, a billionth of the outline's size) are far above the
// rounding of any value involved, which all stay within a few outline sizes.
//
// So a check on a bound vertex i's candidate (i, k, t) only meets bound vertices, inside both
// bounds at t: the check accepts a segment of i's own loop, and a loop is bound or free as a
// whole. It cannot pass when t is past i's horizon (the pass reaching t would have freed i),
// nor when i's point at t projects onto k's direction outside k's span widened by the distance
// tolerance (the check wants the point no more than that before the segment's first vertex
// and after its second along k, and both lie in the span). Such candidates are dropped from a
// bound vertex's list; the list stays the front, in (time, edge) order, of the rest, and only
// failing candidates are missing, so the scans find the same events. A freed vertex's list is
// rebuilt from the start without the bounds, which holds every candidate that can still pass.
//
// Edges whose reach (the points of the box within their widened span) is a small part of the
// box are found through a grid of their reaches instead of the tree: a candidate that can pass
// lies in the box, in its edge's reach and on i's path between floor and horizon, so its edge
// is listed in a cell that the box of that path meets.
void SkeletonSolver::prepare_bounds() {
    bounded_ = false;
    const std::size_t n = edges_.size();
    if (n < 64) return;
    double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
    for (const Vec2& p : outline_) {
        x0 = std::min(x0, double(p.x));
        x1 = std::max(x1, double(p.x));
        y0 = std::min(y0, double(p.y));
        y1 = std::max(y1, double(p.y));
    }
    const double size =
        std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)}) + 1.0;
    const double reach = std::min(x1 - x0, y1 - y0);
    if (!(reach > 0.0) || !std::isfinite(size)) return;
    bound_eps_ = 1e-9 * size;
    bound_size_ = size;
    box_x0_ = x0 - reach;
    box_x1_ = x1 + reach;
    box_y0_ = y0 - reach;
    box_y1_ = y1 + reach;
    edge_span_.resize(n);
    edge_near_.assign(n, 0);
    std::vector<std::array<double, 4>> reaches(n);
    const double area = (box_x1_ - box_x0_) * (box_y1_ - box_y0_);
    std::size_t near = 0;
    std::vector<double> widths, heights;
    for (std::size_t k = 0; k < n; ++k) {
        const EdgeLine& e = edges_[k];
        const Vec2 a = outline_[k], b = outline_[(k + 1) % n];
        const double fa = e.dx * a.x + e.dy * a.y, fb = e.dx * b.x + e.dy * b.y;
        edge_span_[k] = Range{std::min(fa, fb) - reach, std::max(fa, fb) + reach};
        // The reach: points of the box (widened) whose projection lies in the span widened by
        // the distance tolerance and the margins; its bounding box, solved along the larger
        // component of the direction and widened for rounding.
        const double f0 = edge_span_[k].lo - dist_tol_ - 3.0 * bound_eps_;
        const double f1 = edge_span_[k].hi + dist_tol_ + 3.0 * bound_eps_;
        const double bx0 = box_x0_ - bound_eps_, bx1 = box_x1_ + bound_eps_;
        const double by0 = box_y0_ - bound_eps_, by1 = box_y1_ + bound_eps_;
        double rx0 = bx0, rx1 = bx1, ry0 = by0, ry1 = by1;
        // Narrows [lo, hi] to where a d + b (other) = f can hold for f in [f0, f1] and the other
        // coordinate in [o0, o1].
        auto narrow = [&](double a, double b, double o0, double o1, double& lo, double& hi) {
            const double c[4] = {(f0 - b * o0) / a, (f0 - b * o1) / a, (f1 - b * o0) / a,
                                 (f1 - b * o1) / a};
            const double l = std::min({c[0], c[1], c[2], c[3]});
            const double h = std::max({c[0], c[1], c[2], c[3]});
            lo = std::max(lo, l - bound_eps_ - 1e-12 * std::fabs(l));
            hi = std::min(hi, h + bound_eps_ + 1e-12 * std::fabs(h));
        };
        if (std::fabs(e.dx) >= std::fabs(e.dy))
            narrow(e.dx, e.dy, by0, by1, rx0, rx1);
        else
            narrow(e.dy, e.dx, bx0, bx1, ry0, ry1);
        reaches[k] = {rx0, rx1, ry0, ry1};
        if (!(rx1 >= rx0) || !(ry1 >= ry0)) continue;  // no point can pass: left to the tree
        if ((rx1 - rx0) * (ry1 - ry0) * 8.0 <= area) {
            edge_near_[k] = 1;
            ++near;
            widths.push_back(rx1 - rx0);
            heights.push_back(ry1 - ry0);
        }
    }
    if (near * 8 < n) return;
    auto median = [](std::vector<double>& list) {
        std::nth_element(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() / 2),
                         list.end());
        return list[list.size() / 2];
    };
    cell_w_ = std::max(median(widths), (box_x1_ - box_x0_) / 4096.0);
    cell_h_ = std::max(median(heights), (box_y1_ - box_y0_) / 4096.0);
    grid_nx_ = static_cast<std::int32_t>(std::ceil((box_x1_ - box_x0_) / cell_w_)) + 1;
    grid_ny_ = static_cast<std::int32_t>(std::ceil((box_y1_ - box_y0_) / cell_h_)) + 1;
    const auto cells = static_cast<std::size_t>(grid_nx_) * static_cast<std::size_t>(grid_ny_);
    cell_start_.assign(cells + 1, 0);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t k = 0; k < n; ++k) {
            if (!edge_near_[k]) continue;
            const auto& r = reaches[k];
            const std::int32_t cx0 = grid_cell(r[0], box_x0_, cell_w_, grid_nx_);
            const std::int32_t cx1 = grid_cell(r[1], box_x0_, cell_w_, grid_nx_);
            const std::int32_t cy0 = grid_cell(r[2], box_y0_, cell_h_, grid_ny_);
            const std::int32_t cy1 = grid_cell(r[3], box_y0_, cell_h_, grid_ny_);
            for (std::int32_t gy = cy0; gy <= cy1; ++gy)
                for (std::int32_t gx = cx0; gx <= cx1; ++gx) {
                    const auto cell =
                        static_cast<std::size_t>(gy) * static_cast<std::size_t>(grid_nx_) +
                        static_cast<std::size_t>(gx);
                    if (pass == 0) {
                        ++cell_start_[cell + 1];
                    } else {
                        cell_edges_[static_cast<std::size_t>(cell_fill_[cell]++)] =
                            static_cast<std::int32_t>(k);
                    }
                }
        }
        if (pass == 0) {
            for (std::size_t c = 0; c < cells; ++c) cell_start_[c + 1] += cell_start_[c];
            cell_edges_.assign(static_cast<std::size_t>(cell_start_[cells]), 0);
            cell_fill_.assign(cell_start_.begin(), cell_start_.end() - 1);
        }
    }
    cell_fill_.clear();
    cell_fill_.shrink_to_fit();
    bounded_ = true;
}

// When vertex id would first leave the bounds (see prepare_bounds); a vertex outside them
// already is a stray, free from birth, whose loop is freed before the next pass's checks.
void SkeletonSolver::note_horizon(std::int32_t id) {
    const WavefrontVertex& v = vertices_[static_cast<std::size_t>(id)];
    const double vx = v.has_bisector ? v.vx : 0.0, vy = v.has_bisector ? v.vy : 0.0;
    const double back = v.t0 - 2.0 * time_tol_;
    double horizon = std::numeric_limits<double>::infinity();
    bool stray = false;
    // position f0 + (t - t0) s must stay inside [lo, hi] (shrunk by the margin)
    auto keep = [&](double f0, double s, double lo, double hi) {
        lo += bound_eps_;
        hi -= bound_eps_;
        const double fb = f0 + (back - v.t0) * s;
        if (!(f0 >= lo && f0 <= hi && fb >= lo && fb <= hi)) {
            stray = true;
            return;
        }
        if (s > 0.0) horizon = std::min(horizon, v.t0 + (hi - f0) / s);
        if (s < 0.0) horizon = std::min(horizon, v.t0 + (lo - f0) / s);
    };
    keep(v.x, vx, box_x0_, box_x1_);
    keep(v.y, vy, box_y0_, box_y1_);
    for (const std::int32_t k : {v.in_edge, v.out_edge}) {
        const EdgeLine& e = edges_[static_cast<std::size_t>(k)];
        const Range& span = edge_span_[static_cast<std::size_t>(k)];
        keep(e.dx * v.x + e.dy * v.y, e.dx * vx + e.dy * vy, span.lo, span.hi);
    }
    const double speed = std::fabs(vx) + std::fabs(vy);
    if (speed > 0.0) horizon = std::min(horizon, v.t0 + 4.0 * bound_size_ / speed);
    if (stray) {
        strays_.push_back(id);
        free_[static_cast<std::size_t>(id)] = 1;
        return;
    }
    horizon_[static_cast<std::size_t>(id)] = horizon;
    horizon_heap_.push_back({horizon, id});
    std::push_heap(horizon_heap_.begin(), horizon_heap_.end(), std::greater<>());
}

// Frees, before a pass's checks, the loops of the vertices made outside the bounds and of
// those whose horizon comes before the pass's reach: every vertex of such a loop has its list
// rebuilt without the bounds, and so has every vertex later made beside one of them (a loop's
// new vertices are made beside its own, so a loop is free or bound as a whole; vertices a batch
// made in a stray's loop after it are in that loop when this walk frees it).
void SkeletonSolver::free_strays(double reach) {
    while (!horizon_heap_.empty()) {
        const auto [when, id] = horizon_heap_.front();
        const WavefrontVertex& v = vertices_[static_cast<std::size_t>(id)];
        if (v.alive && !free_[static_cast<std::size_t>(id)] && !(when >= reach))
            strays_.push_back(id);
        else if (v.alive && !free_[static_cast<std::size_t>(id)])
            break;
        std::pop_heap(horizon_heap_.begin(), horizon_heap_.end(), std::greater<>());
        horizon_heap_.pop_back();
    }
    for (const std::int32_t stray : strays_) {
        if (!vertices_[static_cast<std::size_t>(stray)].alive) continue;
        std::int32_t w = stray;
        for (std::size_t steps = 0; steps <= vertices_.size(); ++steps) {
            free_[static_cast<std::size_t>(w)] = 1;
            candidates_[static_cast<std::size_t>(w)] = CandidateList{};
            const WavefrontVertex& u = vertices_[static_cast<std::size_t>(w)];
            if (u.reflex && u.has_bisector)
                wait_for_split(w, -std::numeric_limits<double>::infinity());
            w = vertices_[static_cast<std::size_t>(w)].next;
            if (w < 0 || w == stray) break;
        }
    }
    strays_.clear();
}

bool SkeletonSolver::may_split_at(const WavefrontVertex& v, std::int32_t k, double t,
                                  double horizon) const {
    if (t > horizon) return false;
    const EdgeLine& e = edges_[static_cast<std::size_t>(k)];
    const Range& span = edge_span_[static_cast<std::size_t>(k)];
    const double f = e.dx * px(v, t) + e.dy * py(v, t);
    const double slack = dist_tol_ + 2.0 * bound_eps_;
    return f >= span.lo - slack && f <= span.hi + slack;
}

bool SkeletonSolver::extend_candidates(std::int32_t i) {
    CandidateList& c = candidates_[static_cast<std::size_t>(i)];
    if (c.exhausted) return false;
    const WavefrontVertex& v = vertices_[static_cast<std::size_t>(i)];
    const bool after_last = !c.list.empty();
    const double last_time = after_last ? c.list.back().time : 0.0;
    const std::int32_t last_edge = after_last ? c.list.back().edge : -1;
    const double tol = time_tol_;
    const std::int32_t loop = loop_of_[static_cast<std::size_t>(i)];
    auto before = [](const SplitCandidate& a, const SplitCandidate& b) {
        if (a.time != b.time) return a.time < b.time;
        return a.edge < b.edge;
    };
    // The list is the front, in (time, edge) order, of the split candidates against the edges
    // that still have a segment in i's loop; the extension takes the next `want` of them.
    // Dropped for good are the edges with no segment in that loop: the segment check only
    // accepts a segment of i's own loop, and a loop never gains an edge (a collapse keeps
    // the edges of its ends, a split hands out edges of the loop it cuts, and a loop is only
    // ever cut, never joined), so such an edge can pass no later check. The edges are read
    // through their boxes, nearest bound first, until every box left starts past the last of
    // the `want` kept: none of its edges could be among them.
    const std::size_t want = std::max<std::size_t>(16, c.list.size());
    const double floor = std::max(v.t0 + tol, tol);
    std::vector<SplitCandidate>& best = scratch_;  // a heap, latest on top
    best.clear();
    auto& queue = node_queue_;  // a heap, nearest bound on top
    queue.clear();
    auto nearer = [](const std::pair<double, std::int32_t>& a,
                     const std::pair<double, std::int32_t>& b) { return a.first > b.first; };
    const bool bound = bounded_ && !free_[static_cast<std::size_t>(i)];
    const EdgeTree& tree = bound ? wide_edges_ : all_edges_;
    const double horizon =
        bound ? horizon_[static_cast<std::size_t>(i)] : std::numeric_limits<double>::infinity();
    auto offer = [&](std::int32_t id) {
        double low = 0.0, high = 0.0;
        if (!split_time_bounds(v, tree.nodes[static_cast<std::size_t>(id)], low, high)) return;
        if (!(high > floor) || low > horizon) return;
        if (after_last && high < last_time) return;
        queue.push_back({low, id});
        std::push_heap(queue.begin(), queue.end(), nearer);
    };
    bool stopped = false;
    std::size_t found = 0;
    auto consider = [&](std::int32_t ki, double nx, double ny, double ox, double oy,
                        bool check_loop) {
        if (ki == v.in_edge || ki == v.out_edge) return;
        double t = 0.0;
        if (!meets_edge_line(v, nx, ny, ox, oy, t)) return;
        if (!(t > v.t0 + tol) || !(t > tol)) return;
        if (after_last && (t < last_time || (t == last_time && ki <= last_edge))) return;
        if (bound && !may_split_at(v, ki, t, horizon)) return;
        if (check_loop && !edge_in_loop(ki, loop)) return;
        const SplitCandidate m{t, 0.0, 0.0, ki};
        ++found;
        if (best.size() < want) {
            best.push_back(m);
            std::push_heap(best.begin(), best.end(), before);
        } else if (before(m, best.front())) {
            std::pop_heap(best.begin(), best.end(), before);
            best.back() = m;
            std::push_heap(best.begin(), best.end(), before);
        }
    };
    // A loop much smaller than the outline is read whole, each of its edges once: the same
    // edges as the boxes give, without the ones of other loops.
    const std::int32_t length = loop_count_[static_cast<std::size_t>(loop)];
    if (static_cast<std::size_t>(length) <= 64 + 4 * want ||
        static_cast<std::size_t>(length) * 8 <= edges_.size()) {
        if (edge_seen_.size() != edges_.size() || ++edge_stamp_ == 0) {
            edge_seen_.assign(edges_.size(), 0);
            edge_stamp_ = 1;
        }
        std::int32_t w = i;
        for (std::int32_t steps = 0; steps < length; ++steps) {
            const WavefrontVertex& u = vertices_[static_cast<std::size_t>(w)];
            std::uint32_t& seen = edge_seen_[static_cast<std::size_t>(u.out_edge)];
            if (seen != edge_stamp_) {
                seen = edge_stamp_;
                const EdgeLine& e = edges_[static_cast<std::size_t>(u.out_edge)];
                consider(u.out_edge, e.nx, e.ny, e.ox, e.oy, false);
            }
            w = u.next;
        }
        queue.clear();
    } else {
        plant_edge_trees();
        if (!tree.nodes.empty()) offer(0);
        if (bound && horizon > floor) {
            // The edges whose reach meets the box of i's path from floor to its horizon.
            const double x0 = std::min(px(v, floor), px(v, horizon)) - bound_eps_;
            const double x1 = std::max(px(v, floor), px(v, horizon)) + bound_eps_;
            const double y0 = std::min(py(v, floor), py(v, horizon)) - bound_eps_;
            const double y1 = std::max(py(v, floor), py(v, horizon)) + bound_eps_;
            if (near_seen_.size() != edges_.size() || ++near_stamp_ == 0) {
                near_seen_.assign(edges_.size(), 0);
                near_stamp_ = 1;
            }
            const std::int32_t cx0 = grid_cell(x0, box_x0_, cell_w_, grid_nx_);
            const std::int32_t cx1 = grid_cell(x1, box_x0_, cell_w_, grid_nx_);
            const std::int32_t cy0 = grid_cell(y0, box_y0_, cell_h_, grid_ny_);
            const std::int32_t cy1 = grid_cell(y1, box_y0_, cell_h_, grid_ny_);
            for (std::int32_t gy = cy0; gy <= cy1; ++gy) {
                for (std::int32_t gx = cx0; gx <= cx1; ++gx) {
                    const auto cell =
                        static_cast<std::size_t>(gy) * static_cast<std::size_t>(grid_nx_) +
                        static_cast<std::size_t>(gx);
                    for (std::int32_t at = cell_start_[cell]; at < cell_start_[cell + 1]; ++at) {
                        const std::int32_t k = cell_edges_[static_cast<std::size_t>(at)];
                        std::uint32_t& seen = near_seen_[static_cast<std::size_t>(k)];
                        if (seen == near_stamp_) continue;
                        seen = near_stamp_;
                        const EdgeLine& e = edges_[static_cast<std::size_t>(k)];
                        consider(k, e.nx, e.ny, e.ox, e.oy, true);
                    }
                }
            }
        }
    }
    while (!queue.empty()) {
        std::pop_heap(queue.begin(), queue.end(), nearer);
        const auto [low, id] = queue.back();
        queue.pop_back();
        if (best.size() == want && low > best.front().time) {
            stopped = true;
            break;
        }
        const EdgeNode& node = tree.nodes[static_cast<std::size_t>(id)];
        if (node.left >= 0) {
            offer(node.left);
            offer(node.right);
            continue;
        }
        // The leaf's edges lie side by side in tree order.
        for (std::int32_t q = node.lo; q < node.hi; ++q) {
            const LeafEdge& e = tree.leaves[static_cast<std::size_t>(q)];
            consider(e.edge, e.nx, e.ny, e.ox, e.oy, true);
        }
    }
    if (!stopped && found <= want) c.exhausted = true;
    std::sort_heap(best.begin(), best.end(), before);
    for (SplitCandidate& m : best) {
        m.x = px(v, m.time);
        m.y = py(v, m.time);
    }
    c.list.insert(c.list.end(), best.begin(), best.end());
    return !best.empty();
}

void SkeletonSolver::wait_for_split(std::int32_t i, double when) {
    split_heap_.push_back({when, i});
    std::push_heap(split_heap_.begin(), split_heap_.end(), std::greater<>());
}

bool SkeletonSolver::candidate_at(std::int32_t i, std::size_t q) {
    CandidateList& c = candidates_[static_cast<std::size_t>(i)];
    while (q >= c.list.size())
        if (!extend_candidates(i)) return false;
    return true;
}

bool SkeletonSolver::edge_event_of(std::int32_t i, double now, SkeletonEvent& out) const {
    const WavefrontVertex& vi = vertices_[static_cast<std::size_t>(i)];
    const std::int32_t j = vi.next;
    if (j < 0) return false;
    const WavefrontVertex& vj = vertices_[static_cast<std::size_t>(j)];
    if (!vj.alive || !vj.has_bisector) return false;
    const EdgeLine& e = edges_[static_cast<std::size_t>(vi.out_edge)];
    const double si = vi.vx * e.dx + vi.vy * e.dy;
    const double sj = vj.vx * e.dx + vj.vy * e.dy;
    if (!(si - sj > 1e-12)) return false;
    const double t = ((e.dx * vj.x + e.dy * vj.y - vj.t0 * sj) -
                      (e.dx * vi.x + e.dy * vi.y - vi.t0 * si)) /
                     (si - sj);
    const double tol = time_tol_;
    if (!(t >= vi.t0 - tol) || !(t >= vj.t0 - tol) || !(t >= now - tol)) return false;
    out = SkeletonEvent{t, px(vi, t), py(vi, t), 0, i, j, -1};
    return true;
}

// Whether the point (x, y) of a split at time t lies on the segment of edge e from vw to vn,
// within the distance tolerance. A vertex born after t (a batch makes vertices up to one time
// tolerance past its own time) is taken where it was born: it has no place before that, and
// one moving fast between nearly opposite edges, taken back along its bisector, would land
// far from where it stands.
bool SkeletonSolver::segment_holds(const WavefrontVertex& vw, const WavefrontVertex& vn,
                                   const EdgeLine& e, double x, double y, double t) const {
    const double tw = std::max(t, vw.t0), tn = std::max(t, vn.t0);
    const double a = e.dx * (x - px(vw, tw)) + e.dy * (y - py(vw, tw));
    const double b = e.dx * (x - px(vn, tn)) + e.dy * (y - py(vn, tn));
    return a >= -dist_tol_ && b <= dist_tol_;
}

std::int32_t SkeletonSolver::find_split_segment(std::int32_t i, std::int32_t k, double x,
                                                double y, double t) const {
    const EdgeLine& e = edges_[static_cast<std::size_t>(k)];
    const std::size_t limit = vertices_.size() + 2;
    std::int32_t w = vertices_[static_cast<std::size_t>(i)].next;
    for (std::size_t steps = 0; steps <= limit; ++steps) {
        if (w < 0 || w == i) return -1;
        const WavefrontVertex& vw = vertices_[static_cast<std::size_t>(w)];
        if (!vw.alive || vw.next < 0) return -1;
        const WavefrontVertex& vn = vertices_[static_cast<std::size_t>(vw.next)];
        if (vw.out_edge == k && vn.in_edge == k) {
            if (segment_holds(vw, vn, e, x, y, t)) return w;
        }
        w = vw.next;
    }
    return -1;
}

// The loop a vertex is in as far as the index knows: its own, or for a vertex made since the
// last index, that of the vertices it was made from.
std::int32_t SkeletonSolver::loop_label(std::int32_t v) const {
    const auto s = static_cast<std::size_t>(v);
    if (s < loop_of_.size() && loop_of_[s] >= 0) return loop_of_[s];
    return s < made_loop_.size() ? made_loop_[s] : -1;
}

void SkeletonSolver::made_in(std::int32_t v, std::int32_t loop) {
    if (made_loop_.size() <= static_cast<std::size_t>(v))
        made_loop_.resize(static_cast<std::size_t>(v) + 1, -1);
    made_loop_[static_cast<std::size_t>(v)] = loop;
}

// Counts, per loop of the index, the pieces a batch added (splits) or ended (loops that closed
// or vanished), so the index knows how many rings still carry the loop's id.
void SkeletonSolver::note_pieces(std::int32_t loop, std::int32_t delta) {
    if (!incremental_ || loop < 0) return;
    if (pieces_delta_.size() <= static_cast<std::size_t>(loop))
        pieces_delta_.resize(static_cast<std::size_t>(loop) + 1, 0);
    if (pieces_delta_[static_cast<std::size_t>(loop)] == 0) pieces_noted_.push_back(loop);
    pieces_delta_[static_cast<std::size_t>(loop)] += delta;
}

std::int32_t SkeletonSolver::new_loop(std::int32_t range) {
    loop_len_.push_back(range);
    loop_count_.push_back(0);
    return static_cast<std::int32_t>(loop_len_.size() - 1);
}

// Gives live vertex w the loop and ring position, keeping the loops' live counts.
void SkeletonSolver::label_vertex(std::int32_t w, std::int32_t loop, std::int32_t pos) {
    const auto s = static_cast<std::size_t>(w);
    if (loop_of_[s] >= 0) --loop_count_[static_cast<std::size_t>(loop_of_[s])];
    loop_of_[s] = loop;
    loop_pos_[s] = pos;
    ++loop_count_[static_cast<std::size_t>(loop)];
}

std::uint32_t SkeletonSolver::next_cut_stamp() {
    if (++cut_stamp_ == 0) {
        std::fill(cut_mark_.begin(), cut_mark_.end(), 0);
        cut_stamp_ = 1;
    }
    return cut_stamp_;
}

// Adds w to the segment list of its out edge, dropping the dead there.
void SkeletonSolver::list_segment_of(std::int32_t w) {
    std::vector<std::int32_t>& list =
        by_out_edge_[static_cast<std::size_t>(vertices_[static_cast<std::size_t>(w)].out_edge)];
    std::size_t kept = 0;
    for (const std::int32_t u : list)
        if (vertices_[static_cast<std::size_t>(u)].alive) list[kept++] = u;
    list.resize(kept);
    list.push_back(w);
}

// The whole ring from start under a new id with positions from 0, whatever of it was indexed
// before; vertices made since the last index (from on) join their edges' segment lists.
void SkeletonSolver::index_ring(std::int32_t start, std::size_t from, std::uint32_t stamp) {
    const std::size_t count = vertices_.size();
    const std::int32_t id = new_loop(0);
    std::int32_t w = start;
    std::int32_t pos = 0;
    // Loops are whole cycles here: the loop check after every batch guarantees it.
    while (w >= 0 && static_cast<std::size_t>(pos) <= count) {
        loop_seen_[static_cast<std::size_t>(w)] = stamp;
        label_vertex(w, id, pos++);
        if (static_cast<std::size_t>(w) >= from) list_segment_of(w);
        w = vertices_[static_cast<std::size_t>(w)].next;
        if (w == start) break;
    }
    loop_len_[static_cast<std::size_t>(id)] = pos;
}

// The loop index: every live vertex's loop, its position on the ring (positions rise along
// `next` from somewhere, within the loop's range) and per outline edge the vertices that
// start a segment on it. After the first pass it is kept rather than rebuilt: a batch ends
// vertices and makes new ones in their places, and the old ones left keep their order on the
// ring, so a run of new vertices takes the free positions between the old ones around it.
// A loop a batch cut in pieces (splits only cut, loops never join) still has one id for all
// of them; the walks from the vertices the cuts made, taken a step each in turn, close every
// piece but the longest-walked one, and those take new ids. So a pass costs what the batch
// made and the pieces it cut off, not the length of the loops it touched. A run with no free
// positions left, or a loop made only of new vertices, is walked whole under a new id.
void SkeletonSolver::index_loops() {
    const std::size_t count = vertices_.size();
    const std::size_t from = indexed_upto_;
    loop_of_.resize(count, -1);
    loop_pos_.resize(count, 0);
    by_out_edge_.resize(edges_.size());
    indexed_upto_ = count;
    std::vector<std::uint32_t>& seen = loop_seen_;
    const std::uint32_t stamp = next_loop_stamp(count);
    auto index_from = [&](std::int32_t start) { index_ring(start, from, stamp); };
    auto list_segment = [&](std::int32_t w) { list_segment_of(w); };
    std::vector<std::int32_t>& seeds = cut_seeds_;
    seeds.clear();
    if (cut_mark_.size() < count) cut_mark_.resize(count, 0);
    const std::uint32_t made = next_cut_stamp();
    for (const std::int32_t v : cut_made_)
        if (vertices_[static_cast<std::size_t>(v)].alive)
            cut_mark_[static_cast<std::size_t>(v)] = made;
    cut_made_.clear();
    auto is_new = [&](std::int32_t w) { return static_cast<std::size_t>(w) >= from; };
    for (std::size_t s = from; s < count; ++s) {
        if (!vertices_[s].alive || seen[s] == stamp) continue;
        if (from == 0) {
            index_from(static_cast<std::int32_t>(s));
            continue;
        }
        // The run of new vertices holding s, and the old vertices on either side of it.
        auto g = static_cast<std::int32_t>(s);
        bool all_new = false;
        for (std::size_t steps = 0;; ++steps) {
            const std::int32_t p = vertices_[static_cast<std::size_t>(g)].prev;
            if (!is_new(p)) break;
            g = p;
            if (g == static_cast<std::int32_t>(s) || steps > count) {
                all_new = true;
                break;
            }
        }
        if (all_new) {
            note_pieces(loop_label(static_cast<std::int32_t>(s)), -1);
            index_from(static_cast<std::int32_t>(s));
            continue;
        }
        const std::int32_t before = vertices_[static_cast<std::size_t>(g)].prev;
        std::int32_t after = g;
        std::int32_t run = 0;
        while (is_new(after) && static_cast<std::size_t>(run) <= count) {
            ++run;
            after = vertices_[static_cast<std::size_t>(after)].next;
        }
        const std::int32_t loop = loop_of_[static_cast<std::size_t>(before)];
        const std::int32_t range = loop_len_[static_cast<std::size_t>(loop)];
        const std::int32_t p0 = loop_pos_[static_cast<std::size_t>(before)];
        const std::int32_t gap =
            before == after ? range
                            : (loop_pos_[static_cast<std::size_t>(after)] - p0 + range) % range;
        if (loop_of_[static_cast<std::size_t>(after)] != loop || run >= gap) {
            note_pieces(loop, -1);
            index_from(g);
            continue;
        }
        std::int32_t w = g;
        for (std::int32_t q = 1; q <= run; ++q) {
            seen[static_cast<std::size_t>(w)] = stamp;
            label_vertex(w, loop, (p0 + q) % range);
            list_segment(w);
            if (cut_mark_[static_cast<std::size_t>(w)] == made) seeds.push_back(w);
            w = vertices_[static_cast<std::size_t>(w)].next;
        }
    }
    // The pieces of each cut loop, from the vertices the cuts made in it.
    if (seeds.size() >= 2) sort_out_pieces(from, stamp);
    for (const std::int32_t loop : pieces_noted_) pieces_delta_[static_cast<std::size_t>(loop)] = 0;
    pieces_noted_.clear();
}

// The rings that still share a loop's id after a batch cut it: walks from its seeds (the
// vertices the cuts made), a step each in turn, each to the next seed along the ring, until
// every piece but one has closed (the batch's count of pieces says when; at the latest when
// one walk is left open). The closed pieces take new ids with their positions.
void SkeletonSolver::sort_out_pieces(std::size_t from, std::uint32_t stamp) {
    const std::size_t count = vertices_.size();
    std::vector<std::int32_t>& seeds = cut_seeds_;
    std::sort(seeds.begin(), seeds.end(), [&](std::int32_t a, std::int32_t b) {
        const std::int32_t la = loop_of_[static_cast<std::size_t>(a)];
        const std::int32_t lb = loop_of_[static_cast<std::size_t>(b)];
        return la != lb ? la < lb : a < b;
    });
    for (std::size_t lo = 0; lo < seeds.size();) {
        const std::int32_t loop = loop_of_[static_cast<std::size_t>(seeds[lo])];
        std::size_t hi = lo;
        while (hi < seeds.size() && loop_of_[static_cast<std::size_t>(seeds[hi])] == loop) ++hi;
        const std::size_t k = hi - lo;
        const std::int32_t pieces = 1 + (static_cast<std::size_t>(loop) < pieces_delta_.size()
                                             ? pieces_delta_[static_cast<std::size_t>(loop)]
                                             : 0);
        if (k < 2 || pieces < 2) {
            lo = hi;
            continue;
        }
        const std::uint32_t mark = next_cut_stamp();  // the seeds of the loop at hand
        for (std::size_t j = lo; j < hi; ++j) cut_mark_[static_cast<std::size_t>(seeds[j])] = mark;
        // Walker j steps from seed j along `next` to the next seed; its path is kept.
        walk_at_.assign(k, -1);
        walk_end_.assign(k, -1);
        std::vector<std::vector<std::int32_t>> paths(k);
        std::size_t open = k;
        for (std::size_t j = 0; j < k; ++j)
            walk_at_[j] = vertices_[static_cast<std::size_t>(seeds[lo + j])].next;
        std::size_t steps = 0;
        std::int32_t closed = 0;
        bool broken = false;
        auto more = [&]() { return open > 1 && closed < pieces - 1; };
        while (more() && !broken) {
            for (std::size_t j = 0; j < k && more(); ++j) {
                if (walk_end_[j] >= 0) continue;
                const std::int32_t w = walk_at_[j];
                if (w < 0 || ++steps > 2 * count + 2) {
                    broken = true;
                    break;
                }
                if (cut_mark_[static_cast<std::size_t>(w)] == mark) {
                    walk_end_[j] = static_cast<std::int32_t>(
                        std::lower_bound(seeds.begin() + static_cast<std::ptrdiff_t>(lo),
                                         seeds.begin() + static_cast<std::ptrdiff_t>(hi), w) -
                        (seeds.begin() + static_cast<std::ptrdiff_t>(lo)));
                    --open;
                    std::int32_t c = walk_end_[j];
                    for (std::size_t n = 0; c >= 0 && n <= k; ++n) {
                        if (static_cast<std::size_t>(c) == j) {
                            ++closed;
                            break;
                        }
                        c = walk_end_[static_cast<std::size_t>(c)];
                    }
                    continue;
                }
                paths[j].push_back(w);
                walk_at_[j] = vertices_[static_cast<std::size_t>(w)].next;
            }
        }
        if (broken) {
            for (std::size_t j = lo; j < hi; ++j)
                if (loop_of_[static_cast<std::size_t>(seeds[j])] == loop)
                    index_ring(seeds[j], from, stamp);
            lo = hi;
            continue;
        }
        // Cycles of finished walks are whole pieces and take new ids; the one the open walk
        // belongs to keeps the loop's id.
        std::vector<std::uint8_t> done(k, 0);
        for (std::size_t j = 0; j < k; ++j) {
            if (done[j]) continue;
            std::size_t c = j;
            bool cycle = false;
            for (std::size_t n = 0; n <= k; ++n) {
                if (walk_end_[c] < 0) break;
                c = static_cast<std::size_t>(walk_end_[c]);
                if (c == j) {
                    cycle = true;
                    break;
                }
            }
            if (!cycle) continue;
            const std::int32_t id = new_loop(loop_len_[static_cast<std::size_t>(loop)]);
            c = j;
            do {
                done[c] = 1;
                const std::int32_t seed = seeds[lo + c];
                label_vertex(seed, id, loop_pos_[static_cast<std::size_t>(seed)]);
                for (const std::int32_t w : paths[c])
                    label_vertex(w, id, loop_pos_[static_cast<std::size_t>(w)]);
                c = static_cast<std::size_t>(walk_end_[c]);
            } while (c != j);
        }
        lo = hi;
    }
}

std::int32_t SkeletonSolver::find_split_segment_indexed(std::int32_t i, std::int32_t k, double x,
                                                        double y, double t) const {
    // The loop walk's first match from i's next, found through the segment lists of edge k.
    const EdgeLine& e = edges_[static_cast<std::size_t>(k)];
    const std::int32_t loop = loop_of_[static_cast<std::size_t>(i)];
    const std::int32_t len = loop_len_[static_cast<std::size_t>(loop)];
    const std::int32_t from = loop_pos_[static_cast<std::size_t>(i)];
    std::int32_t best = -1;
    std::int32_t best_rank = std::numeric_limits<std::int32_t>::max();
    for (std::int32_t w : by_out_edge_[static_cast<std::size_t>(k)]) {
        if (w == i || loop_of_[static_cast<std::size_t>(w)] != loop ||
            !vertices_[static_cast<std::size_t>(w)].alive)
            continue;
        const std::int32_t rank = (loop_pos_[static_cast<std::size_t>(w)] - from + len) % len;
        if (rank >= best_rank) continue;
        const WavefrontVertex& vw = vertices_[static_cast<std::size_t>(w)];
        const WavefrontVertex& vn = vertices_[static_cast<std::size_t>(vw.next)];
        if (vn.in_edge != k) continue;
        if (segment_holds(vw, vn, e, x, y, t)) {
            best = w;
            best_rank = rank;
        }
    }
    return best;
}

void SkeletonSolver::collect_events(double now) {
    events_.clear();
    const double tol = time_tol_;
    for (const std::int32_t live : alive_) {
        const auto s = static_cast<std::size_t>(live);
        const WavefrontVertex& v = vertices_[s];
        if (!v.alive || !v.has_bisector) continue;
        const auto i = static_cast<std::int32_t>(s);
        SkeletonEvent ev;
        if (edge_event_of(i, now, ev)) events_.push_back(ev);
        if (!v.reflex) continue;
        for (std::size_t k = 0; k < edges_.size(); ++k) {
            const auto ki = static_cast<std::int32_t>(k);
            if (ki == v.in_edge || ki == v.out_edge) continue;
            double t = 0.0;
            if (!split_event_time(i, ki, t)) continue;
            if (!(t > v.t0 + tol) || !(t >= now - tol) || !(t > tol)) continue;
            const double x = px(v, t), y = py(v, t);
            if (find_split_segment(i, ki, x, y, t) < 0) continue;
            events_.push_back(SkeletonEvent{t, x, y, 1, i, -1, ki});
        }
    }
    std::stable_sort(events_.begin(), events_.end(), event_before);
}

void SkeletonSolver::collect_events_incremental(double now) {
    events_.clear();
    index_loops();
    const double tol = time_tol_;
    double first = std::numeric_limits<double>::infinity();
    // Edge events wait in a heap by time. A vertex's edge event depends only on it and its
    // next, so it is found again only for a vertex made or given a new next since the last
    // pass; an entry is current while its vertex is alive with the same next (still alive)
    // and its version is the vertex's last. An event that the wavefront has passed
    // (t < now - tol) stays passed, since the time only grows, and is dropped.
    auto later = [](const EdgeKey& a, const EdgeKey& b) { return a.time > b.time; };
    for (const std::int32_t i : relinked_) {
        const WavefrontVertex& v = vertices_[static_cast<std::size_t>(i)];
        const std::uint32_t version = ++edge_version_[static_cast<std::size_t>(i)];
        SkeletonEvent ev;
        if (!v.alive || !v.has_bisector ||
            !edge_event_of(i, -std::numeric_limits<double>::infinity(), ev))
            continue;
        edge_heap_.push_back({ev.time, static_cast<std::uint32_t>(edge_store_.size())});
        edge_store_.push_back({ev, version});
        std::push_heap(edge_heap_.begin(), edge_heap_.end(), later);
    }
    relinked_.clear();
    auto current = [&](const EdgeKey& key) {
        const EdgeEntry& entry = edge_store_[key.slot];
        const WavefrontVertex& v = vertices_[static_cast<std::size_t>(entry.event.vertex)];
        return v.alive && v.next == entry.event.next &&
               vertices_[static_cast<std::size_t>(entry.event.next)].alive &&
               entry.version == edge_version_[static_cast<std::size_t>(entry.event.vertex)];
    };
    // The entries the last pass took go back, those the batch did not end: an entry that is
    // no longer current never is again (its vertex stays dead, and a new next or a new version
    // comes with a new entry), so dropping it here leaves the same current entries as
    // dropping it when it comes to the front.
    for (const EdgeKey& entry : edge_taken_) {
        if (!current(entry)) continue;
        edge_heap_.push_back(entry);
        std::push_heap(edge_heap_.begin(), edge_heap_.end(), later);
    }
    edge_taken_.clear();
    while (!edge_heap_.empty() &&
           (!current(edge_heap_.front()) || !(edge_heap_.front().time >= now - tol))) {
        std::pop_heap(edge_heap_.begin(), edge_heap_.end(), later);
        edge_heap_.pop_back();
    }
    if (!edge_heap_.empty()) first = edge_heap_.front().time;
    if (bounded_) free_strays(std::max(now, first) + tol);
    // Each live reflex vertex's earliest valid split; candidates behind the wavefront are
    // passed for good, since the time only grows. A scan stops past the batch's reach, so a
    // vertex whose first candidate not yet passed lies beyond the reach this pass starts with
    // is not scanned at all: the vertices wait in a heap by that time (new and freed ones, or
    // ones whose list must grow first, with no time, so they are scanned at the next pass).
    // The reach only shrinks as the scans find splits, and no candidate past it can be in the
    // batch, so the scanned vertices find the same earliest splits as a scan of every one.
    std::vector<std::pair<std::int32_t, std::size_t>> split_from;
    const double reach = std::max(now, first) + tol;
    std::vector<std::int32_t>& scan = split_scan_;
    scan.clear();
    if (split_seen_.size() < vertices_.size()) split_seen_.resize(vertices_.size(), 0);
    if (++split_stamp_ == 0) {
        std::fill(split_seen_.begin(), split_seen_.end(), 0);
        split_stamp_ = 1;
    }
    while (!split_heap_.empty() && split_heap_.front().first <= reach) {
        std::pop_heap(split_heap_.begin(), split_heap_.end(), std::greater<>());
        const std::int32_t i = split_heap_.back().second;
        split_heap_.pop_back();
        if (!vertices_[static_cast<std::size_t>(i)].alive) {
            candidates_[static_cast<std::size_t>(i)] = CandidateList{};
            continue;
        }
        if (split_seen_[static_cast<std::size_t>(i)] == split_stamp_) continue;
        split_seen_[static_cast<std::size_t>(i)] = split_stamp_;
        scan.push_back(i);
    }
    std::sort(scan.begin(), scan.end());
    for (const std::int32_t i : scan) {
        CandidateList& c = candidates_[static_cast<std::size_t>(i)];
        for (std::size_t q = c.cursor; candidate_at(i, q); ++q) {
            const SplitCandidate& k = c.list[q];
            if (!(k.time >= now - tol)) {
                if (q == c.cursor) ++c.cursor;
                continue;
            }
            if (k.time > std::max(now, first) + tol) break;
            if (find_split_segment_indexed(i, k.edge, k.x, k.y, k.time) >= 0) {
                first = std::min(first, k.time);
                split_from.push_back({i, q});
                break;
            }
        }
        if (c.cursor < c.list.size())
            wait_for_split(i, c.list[c.cursor].time);
        else if (!c.exhausted)
            wait_for_split(i, -std::numeric_limits<double>::infinity());
    }
    if (!std::isfinite(first)) return;
    const double limit = std::max(now, first) + tol;
    // The current edge events up to the limit, put back at the next pass: one not applied is
    // found again then. Their order here does not matter, the sort below orders them in full.
    std::vector<EdgeKey>& taken = edge_taken_;
    while (!edge_heap_.empty() && edge_heap_.front().time <= limit) {
        std::pop_heap(edge_heap_.begin(), edge_heap_.end(), later);
        if (current(edge_heap_.back())) {
            taken.push_back(edge_heap_.back());
            events_.push_back(edge_store_[edge_heap_.back().slot].event);
        }
        edge_heap_.pop_back();
    }
    // Split events in vertex order, each vertex's in its list's order (the sort is stable).
    std::sort(split_from.begin(), split_from.end());
    for (const auto& [i, from] : split_from) {
        const auto vi = static_cast<std::size_t>(i);
        for (std::size_t q = from; candidate_at(i, q); ++q) {
            const SplitCandidate c = candidates_[vi].list[q];
            if (!(c.time <= limit)) break;
            if (find_split_segment_indexed(i, c.edge, c.x, c.y, c.time) >= 0)
                events_.push_back(SkeletonEvent{c.time, c.x, c.y, 1, i, -1, c.edge});
        }
    }
    std::stable_sort(events_.begin(), events_.end(), event_before);
}

std::uint32_t SkeletonSolver::node_at(double x, double y, double t) {
    auto matches = [&](std::uint32_t id) {
        const Vec3& n = nodes_[id];
        return std::fabs(double(n.x) - x) <= dist_tol_ && std::fabs(double(n.y) - y) <= dist_tol_ &&
               std::fabs(double(n.z) - t) <= time_tol_;
    };
    // When joining coincident neighbours, a node this batch made is taken before an older one:
    // the batch's events count as one moment, so corners reaching one point in it meet at one
    // node, where an older node within the time tolerance of only some of them would send the
    // others back in time to it. The plain run keeps the lowest id (batch_nodes_ is 0).
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    if (node_cell_ > 0.0) {
        // A node matches only within the distance tolerance of (x, y), and cell_index is
        // monotone, so its cell lies between the cells of x - reach and x + reach (the same in
        // y) for a reach a little over the tolerance: the margin covers the rounding of the
        // differences tested and of x - reach itself. Cells are four tolerances wide, so this
        // is mostly one or two cells a side; every matching node is still seen and the lowest
        // id wins, whichever cells hold it.
        const double rx = dist_tol_ + 1e-12 * (dist_tol_ + std::fabs(x));
        const double ry = dist_tol_ + 1e-12 * (dist_tol_ + std::fabs(y));
        const std::int64_t x0 = cell_index(x - rx, node_cell_), x1 = cell_index(x + rx, node_cell_);
        const std::int64_t y0 = cell_index(y - ry, node_cell_), y1 = cell_index(y + ry, node_cell_);
        std::uint32_t best = none, recent = none;
        for (std::int64_t ax = x0; ax <= x1; ++ax) {
            for (std::int64_t ay = y0; ay <= y1; ++ay) {
                for (std::uint32_t id = cell_head(cell_key(ax, ay)); id != none;
                     id = cell_next_[id]) {
                    if (!matches(id)) continue;
                    best = std::min(best, id);
                    if (id >= batch_nodes_) recent = std::min(recent, id);
                }
            }
        }
        if (recent != none) return recent;
        if (best != none) return best;
    } else {
        std::uint32_t best = none;
        for (std::uint32_t id = 0; id < nodes_.size(); ++id) {
            if (!matches(id)) continue;
            if (id >= batch_nodes_) return id;
            best = std::min(best, id);
        }
        if (best != none) return best;
    }
    const auto id = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back({static_cast<float>(x), static_cast<float>(y), static_cast<float>(t)});
    if (node_cell_ > 0.0) file_node(id);
    return id;
}

namespace {
constexpr std::uint32_t no_node = std::numeric_limits<std::uint32_t>::max();
std::size_t cell_slot(std::uint64_t key, std::size_t mask) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}
}  // namespace

std::uint32_t SkeletonSolver::cell_head(std::uint64_t key) const {
    if (cell_table_.empty()) return no_node;
    const std::size_t mask = cell_table_.size() - 1;
    for (std::size_t at = cell_slot(key, mask);; at = (at + 1) & mask) {
        const CellSlot& slot = cell_table_[at];
        if (slot.head == no_node) return no_node;
        if (slot.key == key) return slot.head;
    }
}

// Files node id in its cell (by its stored coordinates), growing the table to stay at most
// half full.
void SkeletonSolver::file_node(std::uint32_t id) {
    if (2 * (cell_used_ + 1) > cell_table_.size()) {
        std::vector<CellSlot> old = std::move(cell_table_);
        cell_table_.assign(std::max<std::size_t>(64, 2 * old.size()), CellSlot{0, no_node});
        const std::size_t mask = cell_table_.size() - 1;
        for (const CellSlot& slot : old) {
            if (slot.head == no_node) continue;
            std::size_t at = cell_slot(slot.key, mask);
            while (cell_table_[at].head != no_node) at = (at + 1) & mask;
            cell_table_[at] = slot;
        }
    }
    if (cell_next_.size() <= id) cell_next_.resize(std::size_t(id) + 1, no_node);
    const Vec3& n = nodes_[id];
    const std::uint64_t key = cell_key(cell_index(n.x, node_cell_), cell_index(n.y, node_cell_));
    const std::size_t mask = cell_table_.size() - 1;
    std::size_t at = cell_slot(key, mask);
    while (cell_table_[at].head != no_node && cell_table_[at].key != key) at = (at + 1) & mask;
    if (cell_table_[at].head == no_node) {
        cell_table_[at].key = key;
        ++cell_used_;
    }
    cell_next_[id] = cell_table_[at].head;
    cell_table_[at].head = id;
}

void SkeletonSolver::add_arc(std::uint32_t a, std::uint32_t b, std::int32_t f1, std::int32_t f2) {
    if (a == b) return;
    arcs_.push_back({a, b});
    pieces_.push_back({static_cast<std::uint32_t>(f1), a, b});
    pieces_.push_back({static_cast<std::uint32_t>(f2), b, a});
}

void SkeletonSolver::collapse_chain(const std::vector<std::int32_t>& chain, double mx, double my,
                                    std::uint64_t marked, double when) {
    const std::uint32_t c = node_at(mx, my, when);
    for (std::int32_t v : chain) {
        WavefrontVertex& w = vertices_[static_cast<std::size_t>(v)];
        add_arc(static_cast<std::uint32_t>(w.node), c, w.in_edge, w.out_edge);
        end_vertex(v);
        touch(v);
    }
    if (chain.size() >= 3) multi_collapses_ += 1;
    edge_events_ += marked;
    const WavefrontVertex& first = vertices_[static_cast<std::size_t>(chain.front())];
    const WavefrontVertex& last = vertices_[static_cast<std::size_t>(chain.back())];
    if (chain.front() == last.next) {
        note_pieces(loop_label(chain.front()), -1);
        return;
    }
    WavefrontVertex v;
    v.x = mx;
    v.y = my;
    v.t0 = when;
    v.node = static_cast<std::int32_t>(c);
    v.in_edge = first.in_edge;
    v.out_edge = last.out_edge;
    v.prev = first.prev;
    v.next = last.next;
    bisector(v);
    const std::int32_t loop = loop_label(chain.front());
    add_linked_vertex(v);
    made_in(static_cast<std::int32_t>(vertices_.size() - 1), loop);
}

// Appends v and links its prev and next to it.
void SkeletonSolver::add_linked_vertex(const WavefrontVertex& v) {
    const std::int32_t id = add_vertex(v);
    vertices_[static_cast<std::size_t>(v.prev)].next = id;
    touch(v.prev);
    if (incremental_) relinked_.push_back(v.prev);
    vertices_[static_cast<std::size_t>(v.next)].prev = id;
}

void SkeletonSolver::apply_events(const std::vector<SkeletonEvent>& batch, double now) {
    const std::size_t n = vertices_.size();
    // Kept between batches and cleared after use, so a batch costs what it touches.
    std::vector<std::uint8_t>& marked = marked_;
    std::vector<std::uint8_t>& visited = visited_;
    std::vector<double>& mx = mark_x_;
    std::vector<double>& my = mark_y_;
    std::vector<double>& mt = mark_t_;
    marked.resize(n, 0);
    visited.resize(n, 0);
    mx.resize(n, 0.0);
    my.resize(n, 0.0);
    mt.resize(n, 0.0);
    std::vector<std::int32_t>& order = mark_order_;
    std::vector<std::int32_t>& seen = visit_order_;
    order.clear();
    seen.clear();
    // Which indexed vertices this batch has ended or given a new next, by loop, with their
    // ring positions (see touch). A split's segment is the first match of the walk from its
    // vertex's next along the current ring (find_split_segment); this gives the same answer
    // while stepping over the stretches the batch has not touched. Between two touched
    // positions of the index, every vertex is alive with its indexed next, so the walk passes
    // them in ring order; the only ones it can stop at are the split's own vertex (where it
    // gives up) and those whose out edge is the hit edge (the edge's segment list holds every
    // live one), so the earliest of those in the stretch decides it, tested as the walk tests.
    // A stretch with neither is passed whole to the touched vertex after it, the indexed next
    // of its last vertex. Touched and new vertices are stepped one at a time as the walk does,
    // and the steps are counted against the walk's own limit.
    std::vector<std::uint8_t>& cut = loop_cut_;
    cut.resize(loop_len_.size(), 0);
    touched_pos_.resize(loop_len_.size());
    touched_sorted_.resize(loop_len_.size(), 0);
    auto segment_of = [&](std::int32_t e, std::int32_t k, double x, double y, double t) {
        if (!incremental_ || static_cast<std::size_t>(e) >= loop_of_.size())
            return find_split_segment(e, k, x, y, t);
        const std::int32_t loop = loop_of_[static_cast<std::size_t>(e)];
        if (loop < 0) return find_split_segment(e, k, x, y, t);
        if (!cut[static_cast<std::size_t>(loop)])
            return find_split_segment_indexed(e, k, x, y, t);
        auto& touched = touched_pos_[static_cast<std::size_t>(loop)];
        // Sorted as a whole; only what was touched since the last lookup is sorted anew.
        std::size_t& sorted = touched_sorted_[static_cast<std::size_t>(loop)];
        if (sorted < touched.size()) {
            const auto middle = touched.begin() + static_cast<std::ptrdiff_t>(sorted);
            std::sort(middle, touched.end());
            std::inplace_merge(touched.begin(), middle, touched.end());
            sorted = touched.size();
        }
        const EdgeLine& ed = edges_[static_cast<std::size_t>(k)];
        auto hits = [&](std::int32_t w) {
            const WavefrontVertex& vw = vertices_[static_cast<std::size_t>(w)];
            const WavefrontVertex& vn = vertices_[static_cast<std::size_t>(vw.next)];
            if (vw.out_edge != k || vn.in_edge != k) return false;
            return segment_holds(vw, vn, ed, x, y, t);
        };
        const std::int32_t len = loop_len_[static_cast<std::size_t>(loop)];
        auto untouched = [&](std::int32_t w) {
            if (static_cast<std::size_t>(w) >= loop_of_.size() ||
                loop_of_[static_cast<std::size_t>(w)] != loop)
                return false;
            const std::int32_t p = loop_pos_[static_cast<std::size_t>(w)];
            const auto at = std::lower_bound(touched.begin(), touched.end(),
                                             std::pair<std::int32_t, std::int32_t>{p, -1});
            return at == touched.end() || at->first != p;
        };
        const std::size_t limit = vertices_.size() + 2;
        std::int32_t w = vertices_[static_cast<std::size_t>(e)].next;
        for (std::size_t steps = 0; steps <= limit;) {
            if (w < 0 || w == e) return -1;
            const WavefrontVertex& vw = vertices_[static_cast<std::size_t>(w)];
            if (!vw.alive || vw.next < 0) return -1;
            if (!untouched(w)) {
                if (hits(w)) return w;
                w = vw.next;
                ++steps;
                continue;
            }
            const std::int32_t from = loop_pos_[static_cast<std::size_t>(w)];
            const std::pair<std::int32_t, std::int32_t> past{
                from, std::numeric_limits<std::int32_t>::max()};
            auto after = std::upper_bound(touched.begin(), touched.end(), past);
            if (after == touched.end()) after = touched.begin();
            const std::int32_t stretch = (after->first - from + len) % len;
            auto rank = [&](std::int32_t u) {
                return (loop_pos_[static_cast<std::size_t>(u)] - from + len) % len;
            };
            std::int32_t stop = stretch;  // the walk's first stop in the stretch
            std::int32_t found = -1;
            if (untouched(e)) stop = std::min(stop, rank(e));
            for (const std::int32_t u : by_out_edge_[static_cast<std::size_t>(k)]) {
                if (loop_of_[static_cast<std::size_t>(u)] != loop ||
                    !vertices_[static_cast<std::size_t>(u)].alive)
                    continue;
                const std::int32_t r = rank(u);
                if (r >= stop || r >= stretch || !hits(u)) continue;
                stop = r;
                found = u;
            }
            // A stretch counts as one step: positions keep the ring's order, not its count.
            if (stop < stretch) {
                if (steps + 1 > limit) return -1;
                return found;  // -1 when the walk reaches the split's own vertex first
            }
            steps += 1;
            w = after->second;
        }
        return -1;
    };
    for (const SkeletonEvent& ev : batch) {
        if (ev.kind != 0) continue;
        const WavefrontVertex& v = vertices_[static_cast<std::size_t>(ev.vertex)];
        if (!v.alive || v.next != ev.next || ev.next < 0) continue;
        if (!vertices_[static_cast<std::size_t>(ev.next)].alive) continue;
        if (!marked[static_cast<std::size_t>(ev.vertex)]) order.push_back(ev.vertex);
        marked[static_cast<std::size_t>(ev.vertex)] = 1;
        mx[static_cast<std::size_t>(ev.vertex)] = ev.x;
        my[static_cast<std::size_t>(ev.vertex)] = ev.y;
        mt[static_cast<std::size_t>(ev.vertex)] = ev.time;
    }
    auto is_marked = [&](std::int32_t v) {
        return v >= 0 && static_cast<std::size_t>(v) < n && marked[static_cast<std::size_t>(v)];
    };
    std::sort(order.begin(), order.end());
    // Neighbouring edges collapse as one only where they vanish at one point: a vertex is in
    // one place at one moment. Two in a row whose points lie apart are events of a vertex that
    // runs fast between nearly opposite edges, a tolerance's time apart but far apart in
    // place; the earlier stands and the later is found again after it.
    std::vector<std::int32_t>& later = mark_later_;
    later.clear();
    for (const std::int32_t v : order) {
        const std::int32_t p = vertices_[static_cast<std::size_t>(v)].prev;
        if (!is_marked(p) || vertices_[static_cast<std::size_t>(p)].next != v) continue;
        const auto a = static_cast<std::size_t>(p), b = static_cast<std::size_t>(v);
        if (std::fabs(mx[a] - mx[b]) <= dist_tol_ && std::fabs(my[a] - my[b]) <= dist_tol_)
            continue;
        later.push_back(mt[b] < mt[a] || (mt[b] == mt[a] && v < p) ? p : v);
    }
    for (const std::int32_t v : later) marked[static_cast<std::size_t>(v)] = 0;
    std::vector<std::int32_t>& chain = chain_;
    for (const std::int32_t i : order) {
        const auto s = static_cast<std::size_t>(i);
        if (!marked[s] || !vertices_[s].alive || visited[s]) continue;
        std::int32_t g = i;
        for (std::size_t steps = 0; steps < n; ++steps) {
            const std::int32_t p = vertices_[static_cast<std::size_t>(g)].prev;
            if (!is_marked(p) || p == i) break;
            g = p;
        }
        chain.clear();
        double sx = 0.0, sy = 0.0, st = 0.0;
        std::uint64_t count = 0;
        std::int32_t w = g;
        for (std::size_t steps = 0; steps < n + 1; ++steps) {
            chain.push_back(w);
            if (static_cast<std::size_t>(w) < n && !visited[static_cast<std::size_t>(w)]) {
                visited[static_cast<std::size_t>(w)] = 1;
                seen.push_back(w);
            }
            if (!is_marked(w)) break;
            sx += mx[static_cast<std::size_t>(w)];
            sy += my[static_cast<std::size_t>(w)];
            st += mt[static_cast<std::size_t>(w)];
            ++count;
            w = vertices_[static_cast<std::size_t>(w)].next;
            if (w == g || w < 0) break;
        }
        if (chain.size() >= 2 && count >= 1) {
            collapse_chain(chain, sx / double(count), sy / double(count), count,
                           std::max(now, st / double(count)));
        }
    }
    for (const std::int32_t v : order) marked[static_cast<std::size_t>(v)] = 0;
    for (const std::int32_t v : seen) visited[static_cast<std::size_t>(v)] = 0;
    for (const SkeletonEvent& ev : batch) {
        if (ev.kind != 1) continue;
        const std::int32_t e = ev.vertex;
        if (!vertices_[static_cast<std::size_t>(e)].alive) continue;
        const std::int32_t w = segment_of(e, ev.edge, ev.x, ev.y, now);
        if (w < 0) continue;
        const std::int32_t x = vertices_[static_cast<std::size_t>(w)].next;
        if (x < 0 || x == e || w == e) continue;
        const double when = std::max(now, ev.time);
        const std::uint32_t h = node_at(ev.x, ev.y, when);
        const WavefrontVertex old = vertices_[static_cast<std::size_t>(e)];
        add_arc(static_cast<std::uint32_t>(old.node), h, old.in_edge, old.out_edge);
        end_vertex(e);
        touch(e);
        // When the hit lands on an end of the edge's segment, that end's vertex arrives at the
        // same point at the same time (common where facing corners of an orthogonal plan meet):
        // the two vertices swap their far edges instead of cutting the edge between them,
        // otherwise the new vertex would keep an edge that ends here.
        auto arrives = [&](std::int32_t u) {
            const WavefrontVertex& vu = vertices_[static_cast<std::size_t>(u)];
            return u != e && u != old.prev && u != old.next && vu.alive &&
                   std::fabs(px(vu, when) - ev.x) <= dist_tol_ &&
                   std::fabs(py(vu, when) - ev.y) <= dist_tol_;
        };
        std::int32_t a_out = ev.edge, a_next = x, b_in = ev.edge, b_prev = w;
        if (arrives(x)) {
            const WavefrontVertex u = vertices_[static_cast<std::size_t>(x)];
            add_arc(static_cast<std::uint32_t>(u.node), h, u.in_edge, u.out_edge);
            end_vertex(x);
            touch(x);
            a_out = u.out_edge;
            a_next = u.next;
        } else if (arrives(w)) {
            const WavefrontVertex u = vertices_[static_cast<std::size_t>(w)];
            add_arc(static_cast<std::uint32_t>(u.node), h, u.in_edge, u.out_edge);
            end_vertex(w);
            touch(w);
            b_in = u.in_edge;
            b_prev = u.prev;
        }
        WavefrontVertex a;
        a.x = ev.x;
        a.y = ev.y;
        a.t0 = when;
        a.node = static_cast<std::int32_t>(h);
        a.in_edge = old.in_edge;
        a.out_edge = a_out;
        a.prev = old.prev;
        a.next = a_next;
        bisector(a);
        WavefrontVertex b = a;
        b.in_edge = b_in;
        b.out_edge = old.out_edge;
        b.prev = b_prev;
        b.next = old.next;
        bisector(b);
        const std::int32_t ia = add_vertex(a);
        const std::int32_t ib = add_vertex(b);
        if (incremental_) {
            cut_made_.push_back(ia);
            cut_made_.push_back(ib);
            const std::int32_t loop = loop_label(e);
            made_in(ia, loop);
            made_in(ib, loop);
            note_pieces(loop, 1);
        }
        vertices_[static_cast<std::size_t>(a.prev)].next = ia;
        touch(a.prev);
        if (incremental_) relinked_.push_back(a.prev);
        vertices_[static_cast<std::size_t>(a.next)].prev = ia;
        vertices_[static_cast<std::size_t>(b.prev)].next = ib;
        touch(b.prev);
        if (incremental_) relinked_.push_back(b.prev);
        vertices_[static_cast<std::size_t>(b.next)].prev = ib;
        split_events_ += 1;
    }
    for (const std::int32_t loop : cut_loops_) {
        cut[static_cast<std::size_t>(loop)] = 0;
        touched_pos_[static_cast<std::size_t>(loop)].clear();
        touched_sorted_[static_cast<std::size_t>(loop)] = 0;
    }
    cut_loops_.clear();
}

// Neighbours that stand on one node share an edge of no length: both reached that point in
// this batch through different chains or splits (corners of a round plan arriving at its centre
// a hair apart in time). They are one corner from here on, joining the far edges of both, as a
// collapse of that edge would; left apart, the edge's face would run out to the node and back.
// Only vertices made by the batch can be such a pair, since every older pair was checked after
// the batch that made it. A pair that is its whole loop has vanished at that node.
void SkeletonSolver::join_coincident_neighbours(double now) {
    for (std::size_t id = batch_start_; id < vertices_.size(); ++id) {
        const auto self = static_cast<std::int32_t>(id);
        for (int side = 0; side < 2; ++side) {
            if (!vertices_[id].alive) break;
            const std::int32_t u = side == 0 ? vertices_[id].prev : self;
            const std::int32_t w = side == 0 ? self : vertices_[id].next;
            if (u < 0 || w < 0 || u == w) continue;
            const WavefrontVertex a = vertices_[static_cast<std::size_t>(u)];
            const WavefrontVertex b = vertices_[static_cast<std::size_t>(w)];
            if (!a.alive || !b.alive || a.node != b.node || a.next != w || a.prev < 0 ||
                b.next < 0)
                continue;
            const bool whole = b.next == u || a.in_edge == b.out_edge;
            if (whole && (b.next != u || a.prev != w)) continue;
            end_vertex(u);
            end_vertex(w);
            touch(u);
            touch(w);
            edge_events_ += 1;
            const std::int32_t loop = loop_label(u);
            if (whole) {
                note_pieces(loop, -1);
                continue;
            }
            const double at = std::max({now, a.t0, b.t0});
            WavefrontVertex v;
            v.x = 0.5 * (px(a, at) + px(b, at));
            v.y = 0.5 * (py(a, at) + py(b, at));
            v.t0 = at;
            v.node = a.node;
            v.in_edge = a.in_edge;
            v.out_edge = b.out_edge;
            v.prev = a.prev;
            v.next = b.next;
            bisector(v);
            add_linked_vertex(v);
            if (incremental_) {
                cut_made_.push_back(static_cast<std::int32_t>(vertices_.size() - 1));
                made_in(static_cast<std::int32_t>(vertices_.size() - 1), loop);
            }
        }
    }
}

// Notes an indexed vertex that the batch ends or gives a new next, for apply_events' segment
// lookups. Vertices made since the index are in no indexed ring and are left out.
void SkeletonSolver::touch(std::int32_t v) {
    if (!incremental_ || static_cast<std::size_t>(v) >= loop_of_.size()) return;
    const std::int32_t loop = loop_of_[static_cast<std::size_t>(v)];
    if (loop < 0) return;
    if (!loop_cut_[static_cast<std::size_t>(loop)]) {
        loop_cut_[static_cast<std::size_t>(loop)] = 1;
        cut_loops_.push_back(loop);
    }
    touched_pos_[static_cast<std::size_t>(loop)].push_back(
        {loop_pos_[static_cast<std::size_t>(v)], v});
}

std::uint32_t SkeletonSolver::next_loop_stamp(std::size_t count) {
    if (loop_seen_.size() < count) loop_seen_.resize(count, 0);
    if (++loop_stamp_ == 0) {
        std::fill(loop_seen_.begin(), loop_seen_.end(), 0);
        loop_stamp_ = 1;
    }
    return loop_stamp_;
}

void SkeletonSolver::close_degenerate_loops(double now) {
    const std::size_t count = vertices_.size();
    std::vector<std::uint32_t>& seen = loop_seen_;  // stamps of this call
    const std::uint32_t stamp = next_loop_stamp(count);
    // Only the loops this batch changed can have come to close or to fail: every loop the batch
    // cut or shortened holds a vertex it made, and the others passed this check unchanged
    // after the batch before. Each is taken from its lowest id, in ascending order, as a scan
    // of every live vertex would meet it; a walk that finds no cycle falls back to that scan.
    //
    // That first walk already finds each changed loop a whole cycle and knows its length and
    // whether it holds a vertex without a bisector, so the loops it finds longer than two with
    // every bisector (no close, no failure: the second walk would only pass over them) are not
    // walked again. Skipping them changes nothing else: the loops are distinct cycles, and
    // closing one only changes its own vertices.
    //
    // A loop longer than two closes only through a vertex without a bisector, and such a vertex
    // is one this batch made (a loop holding one closes in the batch that made it). So the
    // loops of those vertices are walked whole, and every other walk stops after a few dozen
    // vertices: a loop found longer has nothing to close (nor, in the joined runs, is it taken
    // for pinched) and is left unwalked, which keeps a batch's cost to what it made rather than
    // to the length of the loops it touched.
    std::vector<std::int32_t>& starts = loop_starts_;
    starts.clear();
    thin_loops_.clear();
    bool scan_all = false;
    {
        const std::uint32_t walked = next_loop_stamp(count);
        const std::uint32_t partial = next_loop_stamp(count);
        // The loops of the vertices without a bisector are walked whole first, then the rest.
        std::vector<std::int32_t>& order = loop_order_;
        order.clear();
        for (std::size_t id = batch_start_; id < count; ++id)
            if (vertices_[id].alive && !vertices_[id].has_bisector)
                order.push_back(static_cast<std::int32_t>(id));
        const std::size_t whole = order.size();
        for (std::size_t id = batch_start_; id < count; ++id)
            if (vertices_[id].alive && vertices_[id].has_bisector)
                order.push_back(static_cast<std::int32_t>(id));
        std::vector<std::int32_t>& path = loop_path_;
        // A ring the batch neither cut nor joined holds every live vertex the loop index gives
        // its loop; with more than the walk's reach of them, the walk from a new vertex in it
        // would come out long and is not taken.
        const bool counted = incremental_ && cut_made_.empty();
        for (std::size_t at = 0; at < order.size() && !scan_all; ++at) {
            const auto id = static_cast<std::size_t>(order[at]);
            const std::size_t reach = at < whole ? count + 1 : 64;
            if (seen[id] == walked || seen[id] == partial) continue;
            if (counted && at >= whole) {
                const std::int32_t loop = loop_label(static_cast<std::int32_t>(id));
                if (loop >= 0 && static_cast<std::size_t>(loop) < loop_count_.size() &&
                    static_cast<std::size_t>(loop_count_[static_cast<std::size_t>(loop)]) > reach)
                    continue;
            }
            auto w = static_cast<std::int32_t>(id);
            std::int32_t lowest = w;
            std::size_t length = 0;
            bool closes = false, long_loop = false;
            double area = 0.0, perimeter = 0.0;
            path.clear();
            for (std::size_t steps = 0;; ++steps) {
                seen[static_cast<std::size_t>(w)] = walked;
                path.push_back(w);
                lowest = std::min(lowest, w);
                ++length;
                if (!vertices_[static_cast<std::size_t>(w)].has_bisector) closes = true;
                w = vertices_[static_cast<std::size_t>(w)].next;
                if (w == static_cast<std::int32_t>(id)) break;
                if (w >= 0 && seen[static_cast<std::size_t>(w)] == partial) {
                    long_loop = true;
                    break;
                }
                if (w < 0 || !vertices_[static_cast<std::size_t>(w)].alive ||
                    seen[static_cast<std::size_t>(w)] == walked || steps > count) {
                    scan_all = true;
                    break;
                }
                if (length >= reach) {
                    long_loop = true;
                    break;
                }
            }
            if (long_loop) {
                for (const std::int32_t v : path) seen[static_cast<std::size_t>(v)] = partial;
                continue;
            }
            // The walk's area and perimeter, summed along it once it is known not to be long.
            if (join_coincident_) {
                for (const std::int32_t v : path) {
                    const WavefrontVertex& a = vertices_[static_cast<std::size_t>(v)];
                    const WavefrontVertex& b = vertices_[static_cast<std::size_t>(a.next)];
                    const double ta = std::max(now, a.t0), tb = std::max(now, b.t0);
                    const double ax = px(a, ta), ay = py(a, ta), bx = px(b, tb), by = py(b, tb);
                    area += 0.5 * (ax * by - bx * ay);
                    perimeter += std::hypot(bx - ax, by - ay);
                }
            }
            // A loop that has pinched to a sliver narrower than the batch's reach (two facing
            // fronts meeting along a line), or turned inside out, has vanished: it is closed
            // where its vertices stand instead of being left to events that its fronts, nearly
            // parallel, can no longer give.
            const bool thin = join_coincident_ && length > 2 && !(area > time_tol_ * perimeter);
            if (thin) thin_loops_.push_back(lowest);
            if (length <= 2 || closes || thin) starts.push_back(lowest);
        }
    }
    std::sort(thin_loops_.begin(), thin_loops_.end());
    if (scan_all) {
        starts = alive_;
    } else {
        std::sort(starts.begin(), starts.end());
    }
    std::vector<std::int32_t> loop;
    for (const std::int32_t first : starts) {
        const auto s = static_cast<std::size_t>(first);
        if (!vertices_[s].alive || seen[s] == stamp) continue;
        loop.clear();
        const auto start = static_cast<std::int32_t>(s);
        std::int32_t w = start;
        for (std::size_t steps = 0; steps <= count + 2; ++steps) {
            if (w < 0 || !vertices_[static_cast<std::size_t>(w)].alive ||
                seen[static_cast<std::size_t>(w)] == stamp)
                break;
            loop.push_back(w);
            seen[static_cast<std::size_t>(w)] = stamp;
            w = vertices_[static_cast<std::size_t>(w)].next;
            if (w == start) break;
        }
        if (loop.empty()) continue;
        if (loop.front() != vertices_[static_cast<std::size_t>(loop.back())].next) {
            fail("a wavefront loop is not a cycle (internal inconsistency)");
            return;
        }
        if (loop.size() == 1) {
            fail("a wavefront loop collapsed to a single vertex (unresolved degeneracy)");
            return;
        }
        bool close = loop.size() == 2 ||
                     std::binary_search(thin_loops_.begin(), thin_loops_.end(), first);
        for (std::int32_t v : loop)
            if (!vertices_[static_cast<std::size_t>(v)].has_bisector) close = true;
        if (!close) continue;
        // A vertex born in this batch from an event a little after the batch's time is looked
        // up where and when it was born, which finds its own node: it has no position before
        // its birth (taken back to `now` along its bisector, a fast one between nearly opposite
        // edges would land far from its node, even on a neighbour's), and at `now` an older
        // node beside it can be nearer in time than its own.
        for (std::int32_t v : loop) {
            WavefrontVertex& u = vertices_[static_cast<std::size_t>(v)];
            const double at = std::max(now, u.t0);
            const std::uint32_t d = node_at(px(u, at), py(u, at), at);
            if (d != static_cast<std::uint32_t>(u.node)) {
                add_arc(static_cast<std::uint32_t>(u.node), d, u.in_edge, u.out_edge);
                u.node = static_cast<std::int32_t>(d);
            }
        }
        // A loop that collapses onto a line (facing edges of an orthogonal plan meeting over
        // several vertices at once) can have an edge's span pass over other nodes of the loop;
        // the span then runs through them, so the edge's face has them as corners and no arc
        // jumps over a node.
        std::vector<std::uint32_t> loop_nodes;
        std::set<std::pair<std::uint32_t, std::uint32_t>> direct;
        for (std::size_t j = 0; j < loop.size(); ++j) {
            const auto un =
                static_cast<std::uint32_t>(vertices_[static_cast<std::size_t>(loop[j])].node);
            const auto vn = static_cast<std::uint32_t>(
                vertices_[static_cast<std::size_t>(loop[(j + 1) % loop.size()])].node);
            if (std::find(loop_nodes.begin(), loop_nodes.end(), un) == loop_nodes.end())
                loop_nodes.push_back(un);
            if (un != vn) direct.insert(std::minmax(un, vn));
        }
        std::vector<std::pair<double, std::uint32_t>> between;
        for (std::size_t j = 0; j < loop.size(); ++j) {
            const WavefrontVertex& u = vertices_[static_cast<std::size_t>(loop[j])];
            const WavefrontVertex& v =
                vertices_[static_cast<std::size_t>(loop[(j + 1) % loop.size()])];
            if (u.node == v.node) continue;
            const auto un = static_cast<std::uint32_t>(u.node);
            const auto vn = static_cast<std::uint32_t>(v.node);
            const Vec3 a = nodes_[un], b = nodes_[vn];
            const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
            const double len = std::sqrt(dx * dx + dy * dy);
            between.clear();
            for (const std::uint32_t m : loop_nodes) {
                if (m == un || m == vn || !(len > 0.0)) continue;
                const double qx = double(nodes_[m].x) - a.x, qy = double(nodes_[m].y) - a.y;
                const double along = (qx * dx + qy * dy) / len;
                const double off = (qy * dx - qx * dy) / len;
                if (std::fabs(off) <= dist_tol_ && along > dist_tol_ && along < len - dist_tol_)
                    between.push_back({along, m});
            }
            if (between.empty()) {
                arcs_.push_back({un, vn});
                pieces_.push_back({static_cast<std::uint32_t>(u.out_edge), vn, un});
                continue;
            }
            std::sort(between.begin(), between.end());
            std::uint32_t from = un;
            between.push_back({len, vn});
            for (const auto& [along, to] : between) {
                if (direct.insert(std::minmax(from, to)).second) arcs_.push_back({from, to});
                pieces_.push_back({static_cast<std::uint32_t>(u.out_edge), to, from});
                from = to;
            }
        }
        note_pieces(loop_label(loop.front()), -1);
        for (std::int32_t v : loop) end_vertex(v);
        closed_loops_ += 1;
    }
}

void SkeletonSolver::assemble_faces() {
    const std::size_t n = outline_.size();
    // Each edge's pieces in the order they were added, then the outline edge itself.
    std::vector<std::uint32_t> first(n + 1, 0);
    for (const Piece& p : pieces_)
        if (p.edge < n) ++first[p.edge + 1];
    for (std::size_t c = 0; c < n; ++c) first[c + 1] += first[c] + 1;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> lists(first[n]);
    {
        std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
        for (const Piece& p : pieces_)
            if (p.edge < n) lists[fill[p.edge]++] = {p.from, p.to};
        for (std::size_t c = 0; c < n; ++c)
            lists[fill[c]] = {static_cast<std::uint32_t>(c), static_cast<std::uint32_t>((c + 1) % n)};
    }
    // The pieces by start node, so the walk finds each step's piece directly; the starts are
    // distinct once the check passes, so each start has one piece.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> from;
    auto same_start = [](const auto& a, const auto& b) { return a.first == b.first; };
    for (std::size_t c = 0; c < n; ++c) {
        const std::span<const std::pair<std::uint32_t, std::uint32_t>> pieces(
            lists.data() + first[c], lists.data() + first[c + 1]);
        if (pieces.size() < 3) {
            fail("a skeleton face came out with fewer than three sides");
            return;
        }
        from.assign(pieces.begin(), pieces.end());
        std::sort(from.begin(), from.end());
        if (std::adjacent_find(from.begin(), from.end(), same_start) != from.end()) {
            fail("a skeleton face touches itself (unresolved degeneracy)");
            return;
        }
        SkeletonFace face;
        face.edge = static_cast<std::uint32_t>(c);
        face.nodes.reserve(pieces.size());
        std::uint32_t current = static_cast<std::uint32_t>(c);
        bool closed = false;
        for (std::size_t steps = 0; steps <= pieces.size(); ++steps) {
            face.nodes.push_back(current);
            const auto found = std::lower_bound(
                from.begin(), from.end(), current,
                [](const auto& piece, std::uint32_t node) { return piece.first < node; });
            if (found == from.end() || found->first != current) {
                fail("a skeleton face boundary is open");
                return;
            }
            current = found->second;
            if (current == c) {
                closed = true;
                break;
            }
        }
        if (!closed || face.nodes.size() != pieces.size()) {
            fail("a skeleton face boundary did not close over its own pieces");
            return;
        }
        faces_.push_back(std::move(face));
    }
}

namespace {

// Sorts arcs by (smaller id, larger id), keeping the order of arcs with the same pair, as a
// stable sort does: by counting passes over the pair's bits, sixteen at a time, for a long list.
void sort_arcs_by_pair(std::vector<std::pair<std::uint32_t, std::uint32_t>>& arcs) {
    auto key = [](const std::pair<std::uint32_t, std::uint32_t>& a) {
        return (std::uint64_t(std::min(a.first, a.second)) << 32) | std::max(a.first, a.second);
    };
    if (arcs.size() < 2048) {
        std::stable_sort(arcs.begin(), arcs.end(),
                         [&](const auto& a, const auto& b) { return key(a) < key(b); });
        return;
    }
    std::uint32_t top = 0;
    for (const auto& a : arcs) top = std::max({top, a.first, a.second});
    const int bits = std::bit_width(top);
    std::vector<std::pair<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>>> from(arcs.size()),
        to(arcs.size());
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        const std::uint64_t k = key(arcs[i]);
        from[i] = {((k >> 32) << bits) | (k & 0xffffffffull), arcs[i]};
    }
    std::vector<std::size_t> count(65537);
    for (int shift = 0; shift < 2 * bits; shift += 16) {
        std::fill(count.begin(), count.end(), 0);
        for (const auto& e : from) ++count[((e.first >> shift) & 0xffff) + 1];
        for (std::size_t d = 1; d < count.size(); ++d) count[d] += count[d - 1];
        for (const auto& e : from) to[count[(e.first >> shift) & 0xffff]++] = e;
        from.swap(to);
    }
    for (std::size_t i = 0; i < arcs.size(); ++i) arcs[i] = from[i].second;
}

}  // namespace

// The boxes over the outline edges that split searches read, built the first time a search
// needs them (a plan without a search that reads them, such as a convex one, never does).
void SkeletonSolver::plant_edge_trees() {
    if (trees_planted_) return;
    trees_planted_ = true;
    const std::size_t n = edges_.size();
    // Parallel edges side by side, by offset: their split times against one vertex run in
    // order of the offset, so the boxes stay narrow where the times do.
    std::vector<std::pair<std::pair<double, double>, std::int32_t>> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
        const EdgeLine& e = edges_[i];
        keys[i] = {{std::atan2(e.ny, e.nx), e.nx * e.ox + e.ny * e.oy},
                   static_cast<std::int32_t>(i)};
    }
    std::sort(keys.begin(), keys.end());
    auto plant = [&](EdgeTree& tree, bool wide_only) {
        tree = EdgeTree{};
        for (std::size_t i = 0; i < n; ++i) {
            const std::int32_t k = keys[i].second;
            if (wide_only && edge_near_[static_cast<std::size_t>(k)]) continue;
            const EdgeLine& e = edges_[static_cast<std::size_t>(k)];
            tree.leaves.push_back(LeafEdge{e.nx, e.ny, e.ox, e.oy, k});
        }
        if (!tree.leaves.empty())
            build_edge_tree(tree, 0, static_cast<std::int32_t>(tree.leaves.size()));
    };
    plant(all_edges_, false);
    if (bounded_) plant(wide_edges_, true);
}

SkeletonResult SkeletonSolver::solve() {
    SkeletonResult result;
    if (failed_) {
        result.message = message_;
        return result;
    }
    const std::size_t n = outline_.size();
    edges_.resize(n);
    pieces_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = outline_[i], b = outline_[(i + 1) % n];
        EdgeLine& e = edges_[i];
        e.ox = a.x;
        e.oy = a.y;
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        const double len = std::sqrt(dx * dx + dy * dy);
        e.dx = dx / len;
        e.dy = dy / len;
        e.nx = -e.dy;
        e.ny = e.dx;
    }
    if (incremental_) {
        prepare_bounds();
    }
    // Room for what a run without splits makes (every collapse adds a corner and a node), so
    // the arrays are not copied as they grow; a run with more grows on from there.
    const std::size_t expected = 2 * n + 64;
    nodes_.reserve(expected);
    if (node_cell_ > 0.0) {
        cell_table_.assign(std::bit_ceil(2 * expected), CellSlot{0, std::numeric_limits<std::uint32_t>::max()});
        cell_next_.reserve(expected);
    }
    vertices_.reserve(expected);
    alive_.reserve(expected);
    arcs_.reserve(2 * expected);
    if (incremental_) {
        edge_version_.reserve(expected);
        candidates_.reserve(expected);
        edge_store_.reserve(2 * expected);
        edge_heap_.reserve(2 * expected);
    }
    for (std::size_t i = 0; i < n; ++i) {
        nodes_.push_back({outline_[i].x, outline_[i].y, 0.0f});
        if (node_cell_ > 0.0) file_node(static_cast<std::uint32_t>(i));
    }
    for (std::size_t k = 0; k < n; ++k) {
        WavefrontVertex v;
        v.x = outline_[k].x;
        v.y = outline_[k].y;
        v.node = static_cast<std::int32_t>(k);
        v.in_edge = static_cast<std::int32_t>((k + n - 1) % n);
        v.out_edge = static_cast<std::int32_t>(k);
        v.prev = static_cast<std::int32_t>((k + n - 1) % n);
        v.next = static_cast<std::int32_t>((k + 1) % n);
        v.alive = 1;
        bisector(v);
        if (!v.has_bisector) {
            result.message = "a footprint vertex doubles back on itself and has no bisector";
            return result;
        }
        add_vertex(v);
    }

    simulated_ = true;
    const double bound = 64.0 * (double(n) * double(n) + 64.0);
    double now = 0.0;
    std::uint64_t applied = 0;
    std::vector<SkeletonEvent> batch;
    for (;;) {
        // The live list drops the dead, in id order, once they are half of it (every reader
        // skips the dead), so keeping it costs what the vertices made cost.
        if (live_ == 0) break;
        if (!incremental_ || alive_.size() > 2 * live_ + 64) {
            std::size_t kept = 0;
            for (const std::int32_t v : alive_)
                if (vertices_[static_cast<std::size_t>(v)].alive) alive_[kept++] = v;
            alive_.resize(kept);
        }
        if (applied > options_.max_events) {
            fail("ran past max_events without finishing (degenerate or self-intersecting)");
            break;
        }
        if (double(vertices_.size()) > bound) {
            fail("the wavefront grew past any sane bound (degenerate or self-intersecting)");
            break;
        }
        if (incremental_) collect_events_incremental(now);
        else collect_events(now);
        if (events_.empty()) {
            fail("the wavefront stalled with vertices still alive (unresolved degeneracy)");
            break;
        }
        now = std::max(now, events_.front().time);
        batch.clear();
        for (const SkeletonEvent& ev : events_) {
            if (!(ev.time <= now + time_tol_)) break;
            batch.push_back(ev);
        }
        batch_start_ = vertices_.size();
        batch_nodes_ = join_coincident_ ? nodes_.size() : 0;
        apply_events(batch, now);
        if (join_coincident_) join_coincident_neighbours(now);
        close_degenerate_loops(now);
        if (failed_) break;
        applied += batch.size();
        batches_ += 1;
    }
    if (!failed_) assemble_faces();
    if (failed_) {
        result.message = message_;
        return result;
    }
    sort_arcs_by_pair(arcs_);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> unique;
    for (const auto& arc : arcs_) {
        if (!unique.empty() &&
            std::minmax(unique.back().first, unique.back().second) ==
                std::minmax(arc.first, arc.second))
            continue;
        unique.push_back(arc);
    }
    result.ok = true;
    result.outline = outline_;
    result.nodes = nodes_;
    result.arcs = std::move(unique);
    result.faces = std::move(faces_);
    result.edge_events = edge_events_;
    result.split_events = split_events_;
    result.multi_collapses = multi_collapses_;
    result.closed_loops = closed_loops_;
    result.batches = batches_;
    float apex = 0.0f;
    for (const Vec3& node : nodes_) apex = std::max(apex, node.z);
    result.apex = apex;
    return result;
}

namespace {

// Whether a finished skeleton is the roof plan of its outline: every face of positive area,
// together covering the outline's area, and every corner of a face as far inside that face's
// edge as its time says, within ten times the run's distance tolerance and a few steps of a
// 32-bit float at the outline's scale (the nodes are stored so). A run whose tolerances are
// coarse beside the plan's features can finish with faces that fold over each other or leave
// part of the plan bare; it is not the answer.
std::uint64_t side_key(std::uint32_t a, std::uint32_t b) { return (std::uint64_t(a) << 32) | b; }

// Every face's sides but its own outline edge, grouped by the node they leave: the sides from
// node a end at to[start[a]] .. to[start[a + 1] - 1]. Built in one counting pass, so asking
// whether a side is there costs the few sides that leave one node.
struct InnerSides {
    std::vector<std::uint32_t> start, to;
    bool has(std::uint32_t a, std::uint32_t b) const {
        if (std::size_t(a) + 1 >= start.size()) return false;
        for (std::uint32_t q = start[a]; q < start[a + 1]; ++q)
            if (to[q] == b) return true;
        return false;
    }
    template <class Visit> void each(Visit&& visit) const {  // every side, by the node it leaves
        for (std::size_t a = 0; a + 1 < start.size(); ++a)
            for (std::uint32_t q = start[a]; q < start[a + 1]; ++q)
                visit(std::uint32_t(a), to[q]);
    }
};

InnerSides inner_sides(const SkeletonResult& r) {
    InnerSides sides;
    std::uint32_t top = 0;
    for (const SkeletonFace& f : r.faces)
        for (const std::uint32_t id : f.nodes) top = std::max(top, id);
    sides.start.assign(std::size_t(top) + 2, 0);
    for (const SkeletonFace& f : r.faces)
        for (std::size_t j = 1; j < f.nodes.size(); ++j) ++sides.start[std::size_t(f.nodes[j]) + 1];
    for (std::size_t a = 1; a < sides.start.size(); ++a) sides.start[a] += sides.start[a - 1];
    sides.to.resize(sides.start.back());
    std::vector<std::uint32_t> fill(sides.start.begin(), sides.start.end() - 1);
    for (const SkeletonFace& f : r.faces)
        for (std::size_t j = 1; j < f.nodes.size(); ++j)
            sides.to[fill[f.nodes[j]]++] = f.nodes[(j + 1) % f.nodes.size()];
    return sides;
}

double fit_slack(const SkeletonResult& r, const SkeletonOptions& options) {
    double m = 0.0;
    for (const Vec2& p : r.outline)
        m = std::max({m, std::fabs(double(p.x)), std::fabs(double(p.y))});
    return (10.0 * options.dist_eps + 5e-7) * (m + 1.0);
}

// `known` is the index of r's sides when the caller has it.
bool skeleton_fits_outline(const SkeletonResult& r, const SkeletonOptions& options,
                           const InnerSides* known = nullptr) {
    const std::vector<Vec2>& outline = r.outline;
    const std::size_t n = outline.size();
    if (!r.ok || r.faces.size() != n || n < 3) return false;
    const double slack = fit_slack(r, options);
    double area = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = outline[i], b = outline[(i + 1) % n];
        area += 0.5 * (double(a.x) * double(b.y) - double(b.x) * double(a.y));
    }
    double covered = 0.0;
    for (const SkeletonFace& f : r.faces) {
        if (f.edge >= n) return false;
        const Vec2 a = outline[f.edge], b = outline[(f.edge + 1) % n];
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        const double len = std::sqrt(dx * dx + dy * dy);
        if (!(len > 0.0)) return false;
        double face = 0.0;
        for (std::size_t j = 0; j < f.nodes.size(); ++j) {
            const Vec3 p = r.nodes[f.nodes[j]], q = r.nodes[f.nodes[(j + 1) % f.nodes.size()]];
            face += 0.5 * (double(p.x) * double(q.y) - double(q.x) * double(p.y));
            const double inside = ((double(p.y) - a.y) * dx - (double(p.x) - a.x) * dy) / len;
            if (!(std::fabs(inside - double(p.z)) <= slack)) return false;
        }
        if (!(face > -slack * len)) return false;
        covered += face;
    }
    if (!(std::fabs(covered - area) <= 1e-4 * std::fabs(area) + slack * slack)) return false;
    // Faces meet edge to edge: every side of a face off the outline is a side of another face,
    // run the other way (a roof built from them is closed, with no corner standing on a side).
    InnerSides own;
    if (!known) own = inner_sides(r);
    const InnerSides& sides = known ? *known : own;
    bool matched = true;
    sides.each([&](std::uint32_t a, std::uint32_t b) { matched = matched && sides.has(b, a); });
    return matched;
}

// A face side that runs past corners of its neighbours (nodes that rounding or a batch's
// tolerance left on the side, a hair off it, where facing fronts met along a line) is split at
// them, so the faces meet edge to edge. Only sides without a twin run the other way are read,
// and only the ends of such sides are taken as corners; faces that already meet edge to edge
// are left as they are, and a result with more unmatched sides than a few thousand is left
// for the checks to refuse.
// Whether it changed r; `sides` is the index of r's sides as given.
bool take_in_corners_on_sides(SkeletonResult& r, double slack, const InnerSides& sides) {
    const auto key = side_key;
    auto has = [&](std::uint32_t a, std::uint32_t b) { return sides.has(a, b); };
    std::vector<std::uint32_t> ends;
    sides.each([&](std::uint32_t a, std::uint32_t b) {
        if (has(b, a)) return;
        ends.push_back(a);
        ends.push_back(b);
    });
    if (ends.empty() || ends.size() > 8192) return false;
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> split;
    std::vector<std::pair<double, std::uint32_t>> between;
    std::vector<std::uint32_t> ring;
    for (SkeletonFace& f : r.faces) {
        ring.clear();
        bool changed = false;
        for (std::size_t j = 0; j < f.nodes.size(); ++j) {
            const std::uint32_t u = f.nodes[j], v = f.nodes[(j + 1) % f.nodes.size()];
            ring.push_back(u);
            if (j == 0 || has(v, u)) continue;
            const Vec3 a = r.nodes[u], b = r.nodes[v];
            const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
            const double len = std::sqrt(dx * dx + dy * dy);
            if (!(len > 0.0)) continue;
            between.clear();
            for (const std::uint32_t m : ends) {
                if (m == u || m == v) continue;
                const double qx = double(r.nodes[m].x) - a.x, qy = double(r.nodes[m].y) - a.y;
                const double along = (qx * dx + qy * dy) / len;
                if (std::fabs(qy * dx - qx * dy) / len <= slack && along > 0.0 && along < len)
                    between.push_back({along, m});
            }
            if (between.empty()) continue;
            std::sort(between.begin(), between.end());
            for (const auto& [along, m] : between) ring.push_back(m);
            split.push_back(std::minmax(u, v));
            changed = true;
        }
        if (changed) f.nodes = ring;
    }
    if (split.empty()) return false;
    // The arcs of the sides split, where no face keeps them, give way to the pieces.
    auto undirected = [&](std::uint32_t a, std::uint32_t b) {
        return key(std::min(a, b), std::max(a, b));
    };
    std::vector<std::uint64_t> cut, kept;
    for (const auto& [a, b] : split) cut.push_back(undirected(a, b));
    std::sort(cut.begin(), cut.end());
    for (const SkeletonFace& f : r.faces)  // every side but the face's own outline edge
        for (std::size_t j = 1; j < f.nodes.size(); ++j)
            kept.push_back(undirected(f.nodes[j], f.nodes[(j + 1) % f.nodes.size()]));
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    std::erase_if(r.arcs, [&](const std::pair<std::uint32_t, std::uint32_t>& arc) {
        const std::uint64_t k = undirected(arc.first, arc.second);
        return std::binary_search(cut.begin(), cut.end(), k) &&
               !std::binary_search(kept.begin(), kept.end(), k);
    });
    // The arcs with the kept sides among them by key, an arc before a kept side of its key
    // (a stable sort of the arcs followed by the kept sides, keeping the first of each key).
    // A run's arcs come sorted by key without repeats, so one merge does it.
    const auto arc_key = [&](const auto& x) { return undirected(x.first, x.second); };
    const bool sorted_once = std::adjacent_find(r.arcs.begin(), r.arcs.end(),
                                                [&](const auto& x, const auto& y) {
                                                    return !(arc_key(x) < arc_key(y));
                                                }) == r.arcs.end();
    if (sorted_once) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> merged;
        merged.reserve(r.arcs.size() + kept.size());
        std::size_t i = 0;
        for (const std::uint64_t k : kept) {
            while (i < r.arcs.size() && arc_key(r.arcs[i]) < k) merged.push_back(r.arcs[i++]);
            if (i < r.arcs.size() && arc_key(r.arcs[i]) == k) {
                merged.push_back(r.arcs[i++]);
            } else {
                merged.push_back({std::uint32_t(k >> 32), std::uint32_t(k)});
            }
        }
        merged.insert(merged.end(), r.arcs.begin() + static_cast<std::ptrdiff_t>(i), r.arcs.end());
        r.arcs = std::move(merged);
        return true;
    }
    for (const std::uint64_t k : kept) r.arcs.push_back({std::uint32_t(k >> 32), std::uint32_t(k)});
    std::stable_sort(r.arcs.begin(), r.arcs.end(), [&](const auto& x, const auto& y) {
        return arc_key(x) < arc_key(y);
    });
    r.arcs.erase(std::unique(r.arcs.begin(), r.arcs.end(),
                             [&](const auto& x, const auto& y) {
                                 return arc_key(x) == arc_key(y);
                             }),
                 r.arcs.end());
    return true;
}

// The mend, then the check; the sides' index serves both where the mend leaves r alone.
bool mended_fits(SkeletonResult& r, const SkeletonOptions& options) {
    if (!r.ok) return false;
    InnerSides sides = inner_sides(r);
    if (take_in_corners_on_sides(r, fit_slack(r, options), sides)) sides = inner_sides(r);
    return skeleton_fits_outline(r, options, &sides);
}

// True when two sides of the footprint that are not neighbours cross each other.
bool footprint_crosses_itself(const std::vector<Vec2>& footprint) {
    std::vector<std::pair<Vec2, Vec2>> sides;
    const std::size_t n = footprint.size();
    sides.reserve(n);
    for (std::size_t i = 0; i < n; ++i) sides.push_back({footprint[i], footprint[(i + 1) % n]});
    return for_close_segment_pairs(sides, 0.0f, [&](std::size_t i, std::size_t j) {
        if (j == i + 1 || (i == 0 && j + 1 == n)) return false;
        return segments_cross_2d(sides[i].first, sides[i].second, sides[j].first, sides[j].second,
                                 0.0f);
    });
}

// The plain run first, so every plan it resolves keeps its result to the bit. A plan whose
// simulation it refuses, or whose faces it gets wrong (see skeleton_fits_outline), runs again
// with coincident neighbours joined and pinched loops closed (corners of a round plan
// reaching its centre a hair apart, facing fronts meeting along a line), first with finer
// tolerances (the caller's follow the largest coordinate, coarse beside the narrow parts of a
// long plan), then with coarser ones, which gather a round plan's near-simultaneous arrivals
// into one node. The first run whose faces fit is the answer; when none does, a footprint
// whose sides cross is refused as such, and any other keeps the plain run's refusal.
SkeletonResult run_skeleton(const std::vector<Vec2>& footprint, const SkeletonOptions& options,
                            bool incremental) {
    SkeletonResult plain;
    {
        SkeletonSolver solver(options, incremental);
        solver.prepare(footprint);
        plain = solver.solve();
        if (!solver.simulated() || skeleton_fits_outline(plain, options)) return plain;
        if (plain.ok) {
            SkeletonResult mended = plain;
            if (mended_fits(mended, options)) return mended;
        }
    }
    for (const double scale : {0.001, 0.01, 1.0, 0.1, 4.0, 16.0}) {
        SkeletonOptions scaled = options;
        scaled.time_eps *= scale;
        scaled.dist_eps *= scale;
        SkeletonSolver solver(scaled, incremental, true);
        solver.prepare(footprint);
        SkeletonResult joined = solver.solve();
        if (mended_fits(joined, scaled)) return joined;
    }
    SkeletonResult refused;
    refused.message = footprint_crosses_itself(footprint)
                          ? "the footprint crosses itself"
                          : (plain.ok ? "the skeleton's faces do not fit the footprint (unresolved "
                                        "degeneracy)"
                                      : plain.message);
    return refused;
}

}  // namespace

SkeletonResult straight_skeleton(const std::vector<Vec2>& footprint,
                                 const SkeletonOptions& options) {
    return run_skeleton(footprint, options, true);
}

SkeletonResult straight_skeleton_recomputing(const std::vector<Vec2>& footprint,
                                             const SkeletonOptions& options) {
    return run_skeleton(footprint, options, false);
}

}  // namespace zelkor
