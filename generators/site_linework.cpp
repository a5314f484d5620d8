// Linework chaining: welding, noding, the crossing check, spur pruning, region tracing and
// nesting.
#include "generators/site_linework.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "core/geometry/plan_predicates.h"

namespace zelkor {
namespace {

// Turns loose plan segments into counter-clockwise rings with their nesting.
// chain_linework_to_rings checks the input, welds endpoints into node ids and from then on handles
// arcs, pairs of ids into a node list that no longer changes. Arcs are split at nodes lying on
// them, tested for crossings, stripped of free ends and walked as half-edges, and the signed area
// of each walk tells rings from outer boundaries. The order matters: the walk and the nesting need
// arcs that meet at nodes and nowhere else. The steps share the result record and add their counts
// to it.
struct Arc {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
};

struct PairHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& p) const {
        return std::hash<std::uint64_t>()(p.first * 0x9E3779B97F4A7C15ULL ^ p.second);
    }
};

using PairSet = std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, PairHash>;

// Appends the arc unless another already joins the same two nodes.
void add_unique(PairSet& seen, std::vector<Arc>& out, Arc arc, LineworkChainResult& r) {
    // The key is ordered low to high, so an arc 5 to 2 matches an earlier 2 to 5; the stored arc
    // keeps its own direction.
    const auto key = std::make_pair(std::min(arc.a, arc.b), std::max(arc.a, arc.b));
    if (!seen.insert(key).second) {
        ++r.duplicate_segments;
        return;
    }
    out.push_back(arc);
}

// The nodes of the welder bucketed in a grid, so that the nodes near a segment are found
// without visiting every node. A segment whose box covers more cells than there are nodes
// scans the node list instead.
class NodeGrid {
  public:
    explicit NodeGrid(const std::vector<Vec2>& nodes) : nodes_(nodes) {
        if (nodes.empty()) return;
        lx_ = hx_ = nodes[0].x;
        ly_ = hy_ = nodes[0].y;
        for (const Vec2& p : nodes) {
            lx_ = std::min<double>(lx_, p.x);
            hx_ = std::max<double>(hx_, p.x);
            ly_ = std::min<double>(ly_, p.y);
            hy_ = std::max<double>(hy_, p.y);
        }
        const double w = hx_ - lx_, h = hy_ - ly_;
        const double count = static_cast<double>(nodes.size());
        // Aims at about one node per cell: 100 nodes over 100 by 100 give sqrt(10000 / 100) = 10.
        // The floors of 1e-9 keep the size above zero when the nodes lie on one axis-parallel
        // line.
        cell_ = std::sqrt(std::max(w, 1e-9) * std::max(h, 1e-9) / count);
        if (!(cell_ > 0.0) || !std::isfinite(cell_)) cell_ = std::max({w, h, 1e-9});
        // Flat extents would ask for a huge table. Ten nodes over 1000 by 0 start with over three
        // million columns; sixteen doublings bring the cell to about 20.7 and the columns to 49,
        // within 4 * 10 + 16 = 56.
        while (std::floor(w / cell_ + 1.0) * std::floor(h / cell_ + 1.0) > 4.0 * count + 16.0) {
            cell_ *= 2.0;
        }
        cols_ = static_cast<std::uint64_t>(w / cell_) + 1;
        rows_ = static_cast<std::uint64_t>(h / cell_) + 1;
        start_.assign(cols_ * rows_ + 1, 0);
        // A counting sort: the running sum turns cell counts 2, 0, 1 into offsets 0, 2, 2, 3, so
        // cell c owns entries_ from start_[c] up to start_[c + 1].
        for (const Vec2& p : nodes) ++start_[cell_of(p) + 1];
        for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
        entries_.resize(nodes.size());
        std::vector<std::uint64_t> fill(start_.begin(), start_.end() - 1);
        for (std::uint64_t id = 0; id < nodes.size(); ++id) entries_[fill[cell_of(nodes[id])]++] = id;
    }

    // Every node id whose position lies in the box, possibly with some outside it.
    template <typename Visit>
    void near_box(double lx, double ly, double hx, double hy, Visit visit) const {
        if (nodes_.empty()) return;
        // Corners outside the extent clamp to border cells, so a visited node may lie off the box
        // and the caller has to test the distance itself.
        const std::uint64_t c0 = index(lx, lx_, cols_), c1 = index(hx, lx_, cols_);
        const std::uint64_t r0 = index(ly, ly_, rows_), r1 = index(hy, ly_, rows_);
        if (static_cast<double>(c1 - c0 + 1) * static_cast<double>(r1 - r0 + 1) >
            static_cast<double>(nodes_.size())) {
            for (std::uint64_t id = 0; id < nodes_.size(); ++id) visit(id);
            return;
        }
        for (std::uint64_t r = r0; r <= r1; ++r) {
            for (std::uint64_t c = c0; c <= c1; ++c) {
                const std::uint64_t cell = r * cols_ + c;
                for (std::uint64_t e = start_[cell]; e < start_[cell + 1]; ++e) visit(entries_[e]);
            }
        }
    }

  private:
    std::uint64_t index(double v, double origin, std::uint64_t k) const {
        const double t = (v - origin) / cell_;
        // The negation sends NaN to cell 0 as well. The upper clamp precedes the cast because
        // converting a double beyond the integer's range is undefined. With a cell of 10 and 11
        // columns, 37 gives 3 and 250 gives 10.
        if (!(t > 0.0)) return 0;
        if (t >= static_cast<double>(k - 1)) return k - 1;
        return static_cast<std::uint64_t>(t);
    }
    std::uint64_t cell_of(Vec2 p) const {
        return index(p.y, ly_, rows_) * cols_ + index(p.x, lx_, cols_);
    }

    // Held by reference: the node list must outlive the grid and stay unchanged while it is in
    // use.
    const std::vector<Vec2>& nodes_;
    double lx_ = 0, ly_ = 0, hx_ = 0, hy_ = 0, cell_ = 1;
    std::uint64_t cols_ = 1, rows_ = 1;
    std::vector<std::uint64_t> start_;
    std::vector<std::uint64_t> entries_;
};

// Splits every arc at the nodes lying on it; hits in order of t, then of node id.
std::vector<Arc> node_t_junctions(const std::vector<Arc>& arcs, const std::vector<Vec2>& nodes,
                                  float tol, LineworkChainResult& r) {
    const NodeGrid grid(nodes);
    std::vector<Arc> out;
    out.reserve(arcs.size());
    std::vector<std::pair<float, std::uint64_t>> hits;
    for (const Arc& arc : arcs) {
        const Vec2 pa = nodes[arc.a], pb = nodes[arc.b];
        hits.clear();
        const float dx = pb.x - pa.x, dy = pb.y - pa.y;
        const float len2 = dx * dx + dy * dy;
        // The box is grown a little beyond the tolerance for the rounding of the distance.
        const double grow = static_cast<double>(tol) * 1.001 +
                            1e-6 * std::max({std::fabs(pa.x), std::fabs(pa.y), std::fabs(pb.x),
                                             std::fabs(pb.y)});
        grid.near_box(std::min(pa.x, pb.x) - grow, std::min(pa.y, pb.y) - grow,
                      std::max(pa.x, pb.x) + grow, std::max(pa.y, pb.y) + grow,
                      [&](std::uint64_t j) {
                          if (j == arc.a || j == arc.b) return;
                          const Vec2 p = nodes[j];
                          if (!(point_segment_distance_2d(p, pa, pb) <= tol)) return;
                          // The fraction of the arc at which the node projects: on (0,0) to (10,0)
                          // a node at (4,0) gives 40 / 100 = 0.4. An arc of almost no length gets
                          // 0, which avoids the division and takes no hits.
                          const float t =
                              len2 <= 1e-24f ? 0.0f : ((p.x - pa.x) * dx + (p.y - pa.y) * dy) / len2;
                          if (t > 0.0f && t < 1.0f) hits.emplace_back(t, j);
                      });
        if (hits.empty()) {
            out.push_back(arc);
            continue;
        }
        std::sort(hits.begin(), hits.end());
        std::uint64_t from = arc.a;
        // Arc 1 to 2 with hits 7 at 0.4 and 9 at 0.7 becomes 1-7, 7-9 and 9-2 and adds 2 to the
        // count. Nodes are not moved, so the split path may bend by up to the tolerance.
        for (const auto& hit : hits) {
            if (hit.second != from) {
                out.push_back({from, hit.second});
                ++r.t_junctions_noded;
            }
            from = hit.second;
        }
        if (arc.b != from) out.push_back({from, arc.b});
    }
    return out;
}

// Counts crossings away from nodes and collinear overlaps over the pairs of arcs whose boxes,
// grown by the tolerance, meet.
void check_crossings(const std::vector<Arc>& arcs, const std::vector<Vec2>& nodes, float tol,
                     LineworkChainResult& r) {
    std::vector<std::pair<Vec2, Vec2>> segs(arcs.size());
    for (std::size_t k = 0; k < arcs.size(); ++k) segs[k] = {nodes[arcs[k].a], nodes[arcs[k].b]};
    for_close_segment_pairs(segs, tol, [&](std::size_t i, std::size_t j) {
        const Arc& si = arcs[i];
        const Arc& sj = arcs[j];
        std::uint64_t shared = 0, z = 0, w = 0;
        bool shares = true;
        if (si.a == sj.a) {
            shared = si.a, z = si.b, w = sj.b;
        } else if (si.a == sj.b) {
            shared = si.a, z = si.b, w = sj.a;
        } else if (si.b == sj.a) {
            shared = si.b, z = si.a, w = sj.b;
        } else if (si.b == sj.b) {
            shared = si.b, z = si.a, w = sj.a;
        } else {
            shares = false;
        }
        if (shares) {
            const Vec2 n = nodes[shared], pz = nodes[z], pw = nodes[w];
            // Arcs meeting at a node overlap when the far end of one lies on the other: from
            // (0,0), far ends (10,0) and (4,0) overlap, while (10,0) and (-4,0) continue straight.
            // Both ways are tested because either arc may be the shorter.
            if (point_segment_distance_2d(pw, n, pz) <= tol ||
                point_segment_distance_2d(pz, n, pw) <= tol) {
                ++r.collinear_overlaps;
            }
            return false;
        }
        const Vec2 a = nodes[si.a], b = nodes[si.b], c = nodes[sj.a], d = nodes[sj.b];
        if (segments_touch_2d(a, b, c, d, tol)) {
            // Without a common node, one end off the other's line makes a crossing, so an unsplit
            // T-junction counts as one: against (0,0)-(10,0), (4,0)-(4,5) is a crossing and
            // (4,0)-(14,0) an overlap.
            if (side_of_line_2d(a, b, c, tol) != 0 || side_of_line_2d(a, b, d, tol) != 0) {
                ++r.crossings;
            } else {
                ++r.collinear_overlaps;
            }
        }
        return false;
    });
}

// Removes arcs with a free end, pass by pass, until a pass removes nothing.
void prune_spurs(std::vector<Arc>& arcs, std::uint64_t node_count, LineworkChainResult& r) {
    std::vector<std::uint8_t> alive(arcs.size(), 1);
    std::vector<std::uint64_t> degree(node_count);
    // Degrees stay fixed within a pass, so a chain of 5 arcs open at both ends shrinks to 3, 1 and
    // 0. An arc linking two rings survives, since both its ends keep a degree of at least 2.
    for (;;) {
        std::fill(degree.begin(), degree.end(), 0);
        for (std::size_t k = 0; k < arcs.size(); ++k) {
            if (!alive[k]) continue;
            ++degree[arcs[k].a];
            ++degree[arcs[k].b];
        }
        std::uint64_t removed = 0;
        for (std::size_t k = 0; k < arcs.size(); ++k) {
            if (alive[k] && (degree[arcs[k].a] == 1 || degree[arcs[k].b] == 1)) {
                alive[k] = 0;
                ++removed;
            }
        }
        r.pruned_segments += removed;
        if (removed == 0) break;
    }
    std::vector<Arc> kept;
    for (std::size_t k = 0; k < arcs.size(); ++k) {
        if (alive[k]) kept.push_back(arcs[k]);
    }
    arcs.swap(kept);
}

// Sorts a loop by size and signed area. The tracer keeps regions on the left, so a bounded region
// has positive area and the outside of a connected piece negative area. Fewer than three nodes
// come from an arc walked out and back. A kept ring's depth, hole, parent and area wait for
// nest_rings.
void classify_loop(const std::vector<std::uint64_t>& loop, const std::vector<Vec2>& nodes,
                   LineworkChainResult& r) {
    if (loop.size() < 3) {
        ++r.degenerate_regions;
        return;
    }
    std::vector<Vec2> pts;
    pts.reserve(loop.size());
    for (const std::uint64_t id : loop) pts.push_back(nodes[id]);
    const float area = signed_area_2d(pts);
    if (std::fabs(area) <= 1e-6f) {
        ++r.degenerate_regions;
    } else if (area < 0.0f) {
        ++r.outer_regions;
    } else {
        LineworkRing ring;
        ring.points = std::move(pts);
        r.rings.push_back(std::move(ring));
    }
}

// Traces every boundary of the planar graph, keeping each region on its left, and cuts each
// trace into loops where it passes a node twice.
void trace_regions(const std::vector<Arc>& arcs, const std::vector<Vec2>& nodes,
                   LineworkChainResult& r) {
    // Arc k gives half-edges 2k (a to b) and 2k + 1 (b to a), so h >> 1 finds the arc and h ^ 1
    // the opposite direction.
    const std::size_t half_count = arcs.size() * 2;
    auto origin = [&](std::size_t h) { return (h & 1) ? arcs[h >> 1].b : arcs[h >> 1].a; };
    auto far = [&](std::size_t h) { return (h & 1) ? arcs[h >> 1].a : arcs[h >> 1].b; };
    std::vector<std::vector<std::uint64_t>> out(nodes.size());
    for (std::size_t h = 0; h < half_count; ++h) out[origin(h)].push_back(h);
    std::vector<float> angle(half_count);
    for (std::size_t h = 0; h < half_count; ++h) {
        const Vec2 o = nodes[origin(h)], f = nodes[far(h)];
        angle[h] = std::atan2(f.y - o.y, f.x - o.x);
    }
    std::vector<std::uint64_t> position(half_count);
    for (auto& list : out) {
        if (list.size() > 2) ++r.junction_nodes;
        std::stable_sort(list.begin(), list.end(),
                         [&](std::uint64_t x, std::uint64_t y) { return angle[x] < angle[y]; });
        for (std::size_t k = 0; k < list.size(); ++k) position[list[k]] = k;
    }
    std::vector<std::uint8_t> visited(half_count, 0);
    std::vector<std::uint64_t> trace, stack, loop;
    std::vector<std::int64_t> on_stack(nodes.size(), -1);
    // The step rule gives each half-edge one successor and one predecessor, so a walk is back at
    // its start within 2 * arcs steps.
    const std::uint64_t budget = 2 * arcs.size() + 1;
    for (std::size_t h = 0; h < half_count; ++h) {
        if (visited[h]) continue;
        trace.clear();
        std::size_t o = h;
        for (std::uint64_t step = 0; step < budget; ++step) {
            visited[o] = 1;
            trace.push_back(origin(o));
            const std::size_t twin = o ^ 1;
            const auto& list = out[far(o)];
            const std::uint64_t pos = position[twin];
            // The entry before the way back, in counter-clockwise order, is the sharpest left
            // turn. Arriving eastward at a node with exits at -90, 0, 90 and 180 degrees, the way
            // back is 180 and the walk leaves at 90. At a free end the sole entry is the way back
            // itself.
            o = list[pos == 0 ? list.size() - 1 : pos - 1];
            if (o == h) break;
        }
        bool cut = false;
        stack.clear();
        // on_stack holds a node's index on the stack, or -1. In the trace A B C D B E the second B
        // closes the loop B C D, the stack drops back to A B, and A B E is left for the call after
        // this loop.
        for (const std::uint64_t node : trace) {
            const std::int64_t at = on_stack[node];
            if (at < 0) {
                on_stack[node] = static_cast<std::int64_t>(stack.size());
                stack.push_back(node);
                continue;
            }
            cut = true;
            loop.assign(stack.begin() + at, stack.end());
            classify_loop(loop, nodes, r);
            for (std::size_t k = static_cast<std::size_t>(at) + 1; k < stack.size(); ++k) {
                on_stack[stack[k]] = -1;
            }
            stack.resize(static_cast<std::size_t>(at) + 1);
        }
        classify_loop(stack, nodes, r);
        // Resetting the nodes still on the stack leaves on_stack at -1 throughout, as the next
        // trace needs.
        for (const std::uint64_t node : stack) on_stack[node] = -1;
        if (cut) ++r.pinched_regions;
    }
}

// Lists the containers of each ring, then derives depth, hole and parent from them. The work grows
// with the square of the ring count, so the box test comes before the distance tests. Reading
// pts[0] relies on classify_loop keeping loops of three nodes or more.
void nest_rings(LineworkChainResult& r, float tol) {
    const std::size_t n = r.rings.size();
    struct Box {
        float lx, ly, hx, hy;
    };
    std::vector<Box> boxes(n);
    for (std::size_t k = 0; k < n; ++k) {
        const auto& pts = r.rings[k].points;
        Box b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
        for (const Vec2& p : pts) {
            b.lx = std::min(b.lx, p.x);
            b.ly = std::min(b.ly, p.y);
            b.hx = std::max(b.hx, p.x);
            b.hy = std::max(b.hy, p.y);
        }
        boxes[k] = b;
    }
    // containers[k]: the rings that contain ring k, ascending.
    std::vector<std::vector<std::size_t>> containers(n);
    for (std::size_t j = 0; j < n; ++j) {
        const auto& outer = r.rings[j].points;
        const std::size_t m = outer.size();
        for (std::size_t k = 0; k < n; ++k) {
            if (j == k) continue;
            const Box& c = boxes[j];
            const Box& b = boxes[k];
            if (b.lx < c.lx - tol || b.ly < c.ly - tol || b.hx > c.hx + tol || b.hy > c.hy + tol) {
                continue;
            }
            bool decided = false, inside = false;
            // A vertex on the other ring's boundary tells nothing about inside or outside, as
            // between neighbours sharing an edge, so the first vertex clear of it decides. One is
            // enough because the rings do not cross.
            for (const Vec2& p : r.rings[k].points) {
                bool on_boundary = false;
                for (std::size_t e = 0; e < m && !on_boundary; ++e) {
                    on_boundary = point_segment_distance_2d(p, outer[e], outer[(e + 1) % m]) <= tol;
                }
                if (on_boundary) continue;
                decided = true;
                inside = ring_contains_point(p, outer);
                break;
            }
            // With all its vertices on the boundary the ring counts as not contained, such as a
            // triangle in the notch of an L whose corners it shares.
            if (!decided) ++r.nesting_fallbacks;
            if (inside) containers[k].push_back(j);
        }
    }
    // Three concentric rings get depths 0, 1 and 2, and the middle one is the hole. This loop must
    // finish before parents are chosen, because that step reads the depth and area of other rings.
    for (std::size_t k = 0; k < n; ++k) {
        LineworkRing& ring = r.rings[k];
        ring.area = signed_area_2d(ring.points);
        ring.depth = static_cast<std::uint32_t>(containers[k].size());
        ring.hole = (ring.depth % 2) == 1;
    }
    for (std::size_t k = 0; k < n; ++k) {
        LineworkRing& ring = r.rings[k];
        if (ring.depth == 0) continue;
        for (const std::size_t j : containers[k]) {
            const LineworkRing& c = r.rings[j];
            // For the innermost of three concentric rings the outermost is skipped, as 0 + 1 is
            // not 2, and the middle one becomes the parent. The smaller area wins between
            // candidates of the same depth.
            if (c.depth + 1 != ring.depth) continue;
            if (ring.parent < 0 || c.area < r.rings[static_cast<std::size_t>(ring.parent)].area) {
                ring.parent = static_cast<std::int64_t>(j);
            }
        }
    }
}

}  // namespace

// On failure ok stays false, message names the first check that failed, and the counts gathered up
// to then stay in the result.
LineworkChainResult chain_linework_to_rings(const std::vector<LineworkSegment>& segments,
                                            const ChainOptions& options) {
    LineworkChainResult r;
    const float tol = options.weld_tolerance;
    if (segments.empty()) {
        r.message = "no segments";
        return r;
    }
    if (segments.size() > options.max_segments) {
        r.message = "too many segments";
        return r;
    }
    if (!std::isfinite(tol) || !(tol > 0.0f)) {
        r.message = "weld tolerance must be finite and positive";
        return r;
    }
    if (!std::isfinite(options.min_segment_length) || options.min_segment_length < 0.0f) {
        r.message = "min segment length must be finite and non-negative";
        return r;
    }
    float largest = 0.0f;
    for (const LineworkSegment& s : segments) {
        for (const float v : {s.a.x, s.a.y, s.b.x, s.b.y}) {
            if (!std::isfinite(v)) {
                r.message = "a segment has a non-finite endpoint";
                return r;
            }
            largest = std::max(largest, std::fabs(v));
        }
    }
    // Finite coordinates can still be too large for the tolerance: 3e38 over 1e-4 is 3e42, far
    // beyond a 64-bit integer. The refusal has to come before the welder is built.
    if (!(static_cast<double>(largest) / static_cast<double>(tol) < 4e18)) {
        r.message = "weld tolerance is too small for these coordinates";
        return r;
    }

    PlanNodeWelder welder(tol);
    PairSet seen;
    std::vector<Arc> arcs;
    for (const LineworkSegment& s : segments) {
        if (std::hypot(s.b.x - s.a.x, s.b.y - s.a.y) < options.min_segment_length) {
            ++r.zero_length;
            continue;
        }
        const Arc arc{welder.node_for(s.a), welder.node_for(s.b)};
        if (arc.a == arc.b) {
            ++r.zero_length;
            continue;
        }
        add_unique(seen, arcs, arc, r);
    }
    if (arcs.empty()) {
        r.message = "every segment collapsed to a point";
        return r;
    }
    const std::vector<Vec2>& nodes = welder.nodes;
    if (options.node_t_junctions) {
        // Splitting can create pieces that already exist: if 1-2 passes through 7 and 1-7 is also
        // drawn, the second 1-7 is dropped as a duplicate. Without clearing seen, the arcs that
        // were not split would be dropped too.
        const std::vector<Arc> split = node_t_junctions(arcs, nodes, tol, r);
        seen.clear();
        arcs.clear();
        for (const Arc& arc : split) add_unique(seen, arcs, arc, r);
    }
    check_crossings(arcs, nodes, tol, r);
    // Tested before pruning, so a spur that crosses still refuses the linework.
    if (r.crossings > 0) {
        r.message = "linework crosses itself away from a node";
        return r;
    }
    if (r.collinear_overlaps > 0) {
        r.message = "two segments lie along each other";
        return r;
    }
    if (options.prune_spurs) prune_spurs(arcs, nodes.size(), r);
    r.nodes = nodes.size();
    r.arcs = arcs.size();
    if (arcs.empty()) {
        r.message = "no closed region: every segment has a free end";
        return r;
    }
    trace_regions(arcs, nodes, r);
    if (r.rings.empty()) {
        r.message = "no closed region";
        return r;
    }
    nest_rings(r, tol);
    r.ok = true;
    return r;
}

}  // namespace zelkor
