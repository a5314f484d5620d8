// Ear clipping of a ring with bridged holes, then a pairwise convex merge. Nodes live in one
// vector and are never freed during a call; a clipped or removed node is unlinked and dead.
#include "exchange/skp_triangulate.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zelkor {
namespace {

// Stands for no node, no side and no group wherever an index is kept.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Positive when v lies counter-clockwise of u: (1, 0) and (0, 1) give 1. Of two sides of a
// triangle it is twice the signed area, the unit every area tolerance here is in.
double cross(double ux, double uy, double vx, double vy) {
    return ux * vy - uy * vx;
}

// One corner of the ring, a circular doubly linked list threaded through `nodes`. Several corners
// may carry the same point, since a bridge writes both of its ends a second time; links and flags
// therefore belong to the node and not to the point.
struct TriNode {
    std::uint32_t point = 0;
    std::uint32_t prev = kNone;
    std::uint32_t next = kNone;
    bool alive = true;
    // True for straight corners too: the flag is turn <= area_eps_, so only a clear left turn
    // leaves it false.
    bool reflex = false;
    // Set while the node sits in ear_stack, so that it is not pushed twice.
    bool queued = false;
    // Index in `groups` of the corners at the same place; kNone for a corner that shares its place
    // with no other.
    std::uint32_t group = kNone;
};

// Holds the ring while it is bridged and clipped. The order of calls matters: the outer ring, then
// the holes' bridges, then make_grid (which gives places only to the nodes that exist by then),
// then the reflex flags of all corners, then the groups, and only then any ear test, because
// is_ear reads all of these.
class Decomposer {
  public:
    // Keeps a reference to the points, which must outlive the object. The area tolerance is in
    // cross product units, the distance tolerance is a squared distance.
    Decomposer(const std::vector<SkpPoint2>& points, double area_eps, double dist_eps)
        : pts_(points), area_eps_(area_eps), dist_eps_(dist_eps) {}

    std::vector<TriNode> nodes;
    // Some live corner of the ring, from which each walk starts and takes `count` steps; unlink
    // moves it on when that corner goes.
    std::uint32_t start = kNone;
    std::uint64_t count = 0;
    std::uint64_t fallbacks = 0;
    // The ear test looks for corners that are alive and reflex within the cells of a uniform
    // grid over the face's bounding square that an ear's bounding box covers. Those corners
    // are found through a k-d tree over every node (points never move), each part of which
    // counts its nodes that are alive and reflex, so a search passes over parts that hold none
    // or that lie clear of the ear's triangle.
    // An ear whose box covers few cells reads the grid's lists of reflex corners instead
    // (entries of nodes that died or stopped being reflex are dropped as cells are read).
    double grid_x0 = 0, grid_y0 = 0, grid_cell = 1;
    std::uint32_t grid_side = 1;
    // Mutable because is_ear, a const test, weeds out stale entries while it reads a cell.
    mutable std::vector<std::vector<std::uint32_t>> reflex_cells;
    static constexpr std::uint64_t kFewCells = 16;
    struct KdPart {
        double x0, y0, x1, y1;
        std::uint32_t live;
    };
    // A part still to be searched with its range of places in kd_ids. The range is not stored in
    // the tree but derived on the way down by halving, as build_part did.
    struct KdVisit {
        std::uint32_t t, lo, hi;
    };
    // The largest range left unsplit. build_part, set_live and is_ear must agree on it and on the
    // midpoint, or the counts would land in other parts than the search reads.
    static constexpr std::uint32_t kLeaf = 8;
    std::vector<KdPart> kd;             // part t has the children 2t and 2t + 1 (root 1)
    std::vector<std::uint32_t> kd_ids;  // the nodes, in the tree's order
    std::vector<std::uint32_t> kd_at;   // a node's place in kd_ids
    std::vector<SkpPoint2> kd_pts;      // their points, in the same order
    std::vector<char> kd_live;          // per place in kd_ids: alive and reflex, as counted
    std::vector<std::uint32_t> ear_stack;
    std::vector<std::vector<std::uint32_t>> groups;
    std::vector<std::vector<std::uint32_t>> triangles;

    const SkpPoint2& at(std::uint32_t node) const { return pts_[nodes[node].point]; }

    // About one cell per corner: n = 10 gives ceil(3.16) = 4 cells a side, 16 in all, with at most
    // 4096 a side. Both axes use the same extent, so the cells are square. The extent must be
    // above 0, since cell_of divides by the cell size.
    void make_grid(double x0, double y0, double ext, std::uint64_t n) {
        grid_side = static_cast<std::uint32_t>(std::clamp<double>(std::ceil(std::sqrt(double(n))), 1, 4096));
        grid_x0 = x0;
        grid_y0 = y0;
        grid_cell = ext / grid_side;
        reflex_cells.assign(std::size_t(grid_side) * grid_side, {});
        const auto count_all = static_cast<std::uint32_t>(nodes.size());
        kd_ids.resize(count_all);
        std::iota(kd_ids.begin(), kd_ids.end(), 0u);
        kd_at.assign(count_all, 0);
        kd_live.assign(count_all, 0);
        kd.clear();
        // Must come before the loop below: building the tree reorders kd_ids, and the places and
        // point copies follow the final order.
        build_part(1, 0, count_all);
        kd_pts.resize(count_all);
        for (std::uint32_t i = 0; i < count_all; ++i) {
            kd_at[kd_ids[i]] = i;
            kd_pts[i] = at(kd_ids[i]);
        }
    }
    // Fills part t with the bounds of its nodes and splits the range at the median. The live count
    // starts at 0 and is raised later by set_live. An empty range keeps the inverted infinite
    // bounds.
    void build_part(std::uint32_t t, std::uint32_t lo, std::uint32_t hi) {
        if (kd.size() <= t) kd.resize(std::size_t(t) + 1, KdPart{0, 0, 0, 0, 0});
        KdPart part{INFINITY, INFINITY, -INFINITY, -INFINITY, 0};
        for (std::uint32_t i = lo; i < hi; ++i) {
            const SkpPoint2& q = at(kd_ids[i]);
            part.x0 = std::min(part.x0, q.x);
            part.y0 = std::min(part.y0, q.y);
            part.x1 = std::max(part.x1, q.x);
            part.y1 = std::max(part.y1, q.y);
        }
        kd[t] = part;
        if (hi - lo <= kLeaf) return;
        // With 20 nodes the ranges are 0..10 and 10..20, then 0..5 and 5..10, which are leaves.
        const std::uint32_t mid = lo + (hi - lo) / 2;
        const bool by_x = part.x1 - part.x0 >= part.y1 - part.y0;
        // Each half needs only the right members, not an order among them, so a partial sort about
        // the median is enough.
        std::nth_element(kd_ids.begin() + lo, kd_ids.begin() + mid, kd_ids.begin() + hi,
                         [&](std::uint32_t u, std::uint32_t v) {
                             return by_x ? at(u).x < at(v).x : at(u).y < at(v).y;
                         });
        build_part(2 * t, lo, mid);
        build_part(2 * t + 1, mid, hi);
    }
    // Values outside the grid fall into the border cells. With origin 0, cell size 2.5 and 4
    // cells, the far edge 10 gives floor(4) = 4 and is clamped to cell 3.
    std::uint32_t cell_of(double v, double origin) const {
        const double k = std::floor((v - origin) / grid_cell);
        return static_cast<std::uint32_t>(std::clamp<double>(k, 0, grid_side - 1));
    }
    // Counts a node in or out of the tree's parts on its path (and files a new reflex corner
    // in its grid cell).
    void set_live(std::uint32_t node, bool live) {
        // A node without a place in the tree is ignored, which covers every node until make_grid
        // has run.
        if (node >= kd_at.size()) return;
        const std::uint32_t pos = kd_at[node];
        // Repeated calls with the same state change nothing; refresh relies on this, as it reports
        // the flag whether or not it changed.
        if (bool(kd_live[pos]) == live) return;
        kd_live[pos] = live;
        // Only entering is filed. A node that leaves stays listed until is_ear reads the cell, and
        // one that came back before that may be listed twice, which costs a second test but gives
        // the same answer.
        if (live) {
            const SkpPoint2& q = kd_pts[pos];
            reflex_cells[std::size_t(cell_of(q.y, grid_y0)) * grid_side + cell_of(q.x, grid_x0)]
                .push_back(node);
        }
        std::uint32_t t = 1, lo = 0, hi = static_cast<std::uint32_t>(kd_ids.size());
        while (true) {
            // Adding the largest 32-bit value wraps around and so takes one away.
            kd[t].live += live ? 1u : std::uint32_t(-1);
            if (hi - lo <= kLeaf) break;
            const std::uint32_t mid = lo + (hi - lo) / 2;
            if (pos < mid) {
                t = 2 * t;
                hi = mid;
            } else {
                t = 2 * t + 1;
                lo = mid;
            }
        }
    }

    // Takes point indices, not nodes. The squared distance is compared, so no root is needed, and
    // the same index is equal without looking at the coordinates.
    bool coincide_points(std::uint32_t a, std::uint32_t b) const {
        if (a == b) return true;
        const double dx = pts_[a].x - pts_[b].x;
        const double dy = pts_[a].y - pts_[b].y;
        return dx * dx + dy * dy <= dist_eps_;
    }
    bool coincide(std::uint32_t node_a, std::uint32_t node_b) const {
        return coincide_points(nodes[node_a].point, nodes[node_b].point);
    }

    // cross(cur - prev, next - prev) of a node.
    double turn(std::uint32_t c) const {
        // Positive for a left turn, which is a convex corner here because the ring runs
        // counter-clockwise.
        const SkpPoint2& p = at(nodes[c].prev);
        const SkpPoint2& q = at(c);
        const SkpPoint2& n = at(nodes[c].next);
        return cross(q.x - p.x, q.y - p.y, n.x - p.x, n.y - p.y);
    }

    // Appends a closed ring and returns its first node; `start` and `count` are left to the
    // caller. Adding n before taking 1 off keeps the unsigned index from wrapping: i = 0 with n =
    // 4 gives 3.
    std::uint32_t add_ring_nodes(const std::vector<std::uint32_t>& ring) {
        const auto first = static_cast<std::uint32_t>(nodes.size());
        const auto n = static_cast<std::uint32_t>(ring.size());
        for (std::uint32_t i = 0; i < n; ++i) {
            TriNode node;
            node.point = ring[i];
            node.prev = first + (i + n - 1) % n;
            node.next = first + (i + 1) % n;
            nodes.push_back(node);
        }
        return first;
    }

    // Whether b lies in the interior angle at corner a. A convex corner needs b left of both of
    // its sides, a reflex one left of either. At (1, 0) between (0, 0) and (1, 1), the point (0.5,
    // 0.2) gives c1 = 0.2 and c2 = 0.5 and is inside. It looks at the angle alone: other sides may
    // still stand between a and b.
    bool locally_inside(std::uint32_t a, const SkpPoint2& b) const {
        const SkpPoint2& p = at(nodes[a].prev);
        const SkpPoint2& q = at(a);
        const SkpPoint2& n = at(nodes[a].next);
        const double c1 = cross(q.x - p.x, q.y - p.y, b.x - p.x, b.y - p.y);
        const double c2 = cross(n.x - q.x, n.y - q.y, b.x - q.x, b.y - q.y);
        // A straight corner takes the convex branch, where both tests ask for the same half plane.
        if (cross(q.x - p.x, q.y - p.y, n.x - p.x, n.y - p.y) >= 0) return c1 > 0 && c2 > 0;
        return c1 > 0 || c2 > 0;
    }

    bool strictly_convex(std::uint32_t c) const { return turn(c) > area_eps_; }

    // Works for both directions of the triangle: a point is outside only when it is left of one
    // side and right of another. Points on the border count as inside.
    static bool point_in_triangle(const SkpPoint2& a, const SkpPoint2& b, const SkpPoint2& c,
                                  const SkpPoint2& q) {
        const double d1 = cross(b.x - a.x, b.y - a.y, q.x - a.x, q.y - a.y);
        const double d2 = cross(c.x - b.x, c.y - b.y, q.x - b.x, q.y - b.y);
        const double d3 = cross(a.x - c.x, a.y - c.y, q.x - c.x, q.y - c.y);
        const bool neg = d1 < 0 || d2 < 0 || d3 < 0;
        const bool pos = d1 > 0 || d2 > 0 || d3 > 0;
        return !(neg && pos);
    }

    // Strictly left of the leg corner -> next and strictly right of the leg corner -> prev.
    bool inside_corner_sector(const SkpPoint2& corner, const SkpPoint2& next,
                              const SkpPoint2& prev, const SkpPoint2& q) const {
        // The tolerance keeps out a point that lies along a leg, such as a neighbour reached over
        // the same side.
        return cross(next.x - corner.x, next.y - corner.y, q.x - corner.x, q.y - corner.y) >
                   area_eps_ &&
               cross(prev.x - corner.x, prev.y - corner.y, q.x - corner.x, q.y - corner.y) <
                   -area_eps_;
    }

    // Whether the part lies wholly beyond one of the sides of the triangle, by more than
    // `limit` of that side (pad times its length, in the cross product's units): no point in
    // it is then in the triangle, by far more than the rounding of the point-in-triangle test.
    // `sign` is the sign of the triangle's area.
    static bool clear_of_triangle(const KdPart& part, const SkpPoint2* tri, const double* limit,
                                  double sign) {
        // Multiplying by the sign turns a clockwise triangle's sides around, so that the inner
        // half plane is on the left in both cases.
        for (int k = 0; k < 3; ++k) {
            const SkpPoint2& p = tri[k];
            const SkpPoint2& q = tri[(k + 1) % 3];
            const double ux = sign * (q.x - p.x), uy = sign * (q.y - p.y);
            // The box corner farthest inside the side's half plane.
            const double x = uy > 0 ? part.x0 : part.x1;
            // The cross product is ux * y - uy * x, so it is greatest at the largest y when ux > 0
            // and at the smallest x when uy > 0. If even that corner is below the limit, the whole
            // box is.
            const double y = ux > 0 ? part.y1 : part.y0;
            if (cross(ux, uy, x - p.x, y - p.y) < limit[k]) return true;
        }
        return false;
    }

    // A convex corner is an ear when no other part of the ring enters its triangle. Testing the
    // reflex corners suffices, because a ring that enters the triangle has a reflex corner in it.
    // The answer depends on up-to-date reflex flags and holds only until the ring changes, so
    // queued ears are tested again before they are clipped.
    bool is_ear(std::uint32_t c) const {
        if (nodes[c].reflex) return false;
        const std::uint32_t p = nodes[c].prev;
        const std::uint32_t n = nodes[c].next;
        const SkpPoint2& a = at(p);
        const SkpPoint2& b = at(c);
        const SkpPoint2& d = at(n);
        const std::uint32_t cx0 = cell_of(std::min({a.x, b.x, d.x}), grid_x0);
        const std::uint32_t cx1 = cell_of(std::max({a.x, b.x, d.x}), grid_x0);
        const std::uint32_t cy0 = cell_of(std::min({a.y, b.y, d.y}), grid_y0);
        const std::uint32_t cy1 = cell_of(std::max({a.y, b.y, d.y}), grid_y0);
        // A box of 4 by 4 cells is 16 and reads the cells; 5 by 4 is 20 and goes through the tree.
        if ((std::uint64_t(cx1 - cx0) + 1) * (std::uint64_t(cy1 - cy0) + 1) <= kFewCells) {
            for (std::uint32_t cy = cy0; cy <= cy1; ++cy) {
                for (std::uint32_t cx = cx0; cx <= cx1; ++cx) {
                    std::vector<std::uint32_t>& cell = reflex_cells[std::size_t(cy) * grid_side + cx];
                    // Live entries are moved to the front of the cell as it is read, and the rest
                    // is cut off afterwards.
                    std::size_t keep = 0;
                    bool inside = false;
                    for (std::size_t k = 0; k < cell.size(); ++k) {
                        const std::uint32_t r = cell[k];
                        if (!kd_live[kd_at[r]]) continue;  // dropped from the cell
                        cell[keep++] = r;
                        // After a hit the loop still runs to the end of the cell, because
                        // resize(keep) would otherwise cut off live entries not yet reached.
                        if (inside || r == p || r == c || r == n) continue;
                        // A corner at the same place as one of the ear's lies on the border and
                        // would count as inside, which would block every ear beside a bridge.
                        // blocked_by_group judges those corners by where their neighbours go.
                        if (coincide(r, p) || coincide(r, c) || coincide(r, n)) continue;
                        inside = point_in_triangle(a, b, d, pts_[nodes[r].point]);
                    }
                    cell.resize(keep);
                    if (inside) return false;
                }
            }
            return !blocked_by_group(p, c, n);
        }
        // The cells' bounds, widened a little; the first and last cells reach on to
        // everything below and above the grid.
        const double pad = grid_cell * grid_side * 1e-9;
        const double bx0 = cx0 == 0 ? -INFINITY : grid_x0 + cx0 * grid_cell - pad;
        const double bx1 = cx1 + 1 >= grid_side ? INFINITY : grid_x0 + (cx1 + 1) * grid_cell + pad;
        const double by0 = cy0 == 0 ? -INFINITY : grid_y0 + cy0 * grid_cell - pad;
        const double by1 = cy1 + 1 >= grid_side ? INFINITY : grid_y0 + (cy1 + 1) * grid_cell + pad;
        const SkpPoint2 tri[3] = {a, b, d};
        const double area = cross(b.x - a.x, b.y - a.y, d.x - a.x, d.y - a.y);
        const double sign = area > 0 ? 1.0 : area < 0 ? -1.0 : 0.0;
        // A zero, infinite or NaN area gives no usable inner side, so the search then relies on
        // the boxes and the point tests alone.
        const bool prune = sign != 0.0 && std::isfinite(area);
        double limit[3];
        for (int k = 0; k < 3; ++k) {
            const double ux = tri[(k + 1) % 3].x - tri[k].x, uy = tri[(k + 1) % 3].y - tri[k].y;
            // A cross product with a side is the distance from its line times the side's length,
            // hence the length here. Negative, so a part must lie clearly outside before it is
            // passed over.
            limit[k] = -pad * std::sqrt(ux * ux + uy * uy);
        }
        // Depth first: a part waits beside each level at most, and the tree is balanced.
        KdVisit todo[128];
        std::size_t waiting = 0;
        if (!kd.empty()) todo[waiting++] = {1, 0, static_cast<std::uint32_t>(kd_ids.size())};
        while (waiting > 0) {
            // Copied out, because the pushes below write over its slot.
            const KdVisit v = todo[--waiting];
            const KdPart& part = kd[v.t];
            if (part.live == 0) continue;
            if (part.x1 < bx0 || part.x0 > bx1 || part.y1 < by0 || part.y0 > by1) continue;
            if (prune && clear_of_triangle(part, tri, limit, sign)) continue;
            if (v.hi - v.lo > kLeaf) {
                const std::uint32_t mid = v.lo + (v.hi - v.lo) / 2;
                todo[waiting++] = {2 * v.t + 1, mid, v.hi};
                todo[waiting++] = {2 * v.t, v.lo, mid};
                continue;
            }
            for (std::uint32_t i = v.lo; i < v.hi; ++i) {
                if (!kd_live[i]) continue;
                const std::uint32_t r = kd_ids[i];
                if (r == p || r == c || r == n) continue;
                const SkpPoint2& q = kd_pts[i];
                // Exactly the corners of the cells the ear's box covers.
                const std::uint32_t qx = cell_of(q.x, grid_x0), qy = cell_of(q.y, grid_y0);
                // Holds the tree search to the same corners the cell lists would give, so that the
                // choice between the two ways affects only the speed. The widened bounds above are
                // only a coarse first sieve.
                if (qx < cx0 || qx > cx1 || qy < cy0 || qy > cy1) continue;
                if (coincide(r, p) || coincide(r, c) || coincide(r, n)) continue;
                if (point_in_triangle(a, b, d, q)) return false;
            }
        }
        return !blocked_by_group(p, c, n);
    }

    // Whether a corner coincident with one of the ear's (grouped once) has a neighbour
    // inside that corner's sector of the ear.
    bool blocked_by_group(std::uint32_t p, std::uint32_t c, std::uint32_t n) const {
        // In ring order, so that for the corner at k the triangle's next and previous corners are
        // k + 1 and k + 2, modulo 3.
        const std::uint32_t corners[3] = {p, c, n};
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t x = corners[k];
            if (nodes[x].group == kNone) continue;
            const SkpPoint2& corner = at(x);
            const SkpPoint2& next = at(corners[(k + 1) % 3]);
            const SkpPoint2& prev = at(corners[(k + 2) % 3]);
            for (const std::uint32_t h : groups[nodes[x].group]) {
                // Groups are not shortened when corners are clipped, so dead members are passed
                // over here, as are the ear's own corners.
                if (h == p || h == c || h == n || !nodes[h].alive) continue;
                if (inside_corner_sector(corner, next, prev, at(nodes[h].prev)) ||
                    inside_corner_sector(corner, next, prev, at(nodes[h].next))) {
                    return true;
                }
            }
        }
        return false;
    }

    // One walk around the ring that queues each ear not yet waiting; used at the start and again
    // whenever the stack runs dry.
    void collect_ears() {
        std::uint32_t c = start;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (!nodes[c].queued && is_ear(c)) {
                ear_stack.push_back(c);
                nodes[c].queued = true;
            }
            c = nodes[c].next;
        }
    }

    // Takes a live node out of the ring; a second call on the same node would spoil `count`. The
    // node keeps its own links, but nothing in the ring leads to it any more, and ear searches
    // stop seeing it through set_live.
    void unlink(std::uint32_t c) {
        TriNode& node = nodes[c];
        node.alive = false;
        set_live(c, false);
        nodes[node.prev].next = node.next;
        nodes[node.next].prev = node.prev;
        if (start == c) start = node.next;
        --count;
    }

    // Recomputes a neighbour's reflex flag after a change and queues it when it is an ear.
    void refresh(std::uint32_t x) {
        // The caller may hand over a node that has just been removed, as with the far end of a
        // spike in remove_degenerate_corners.
        if (!nodes[x].alive) return;
        // The flag and the tree's count must be renewed before the ear test, which reads the flag
        // first. A node already queued is left in place, since it is tested again when popped.
        nodes[x].reflex = turn(x) <= area_eps_;
        set_live(x, nodes[x].reflex);
        if (!nodes[x].queued && is_ear(x)) {
            ear_stack.push_back(x);
            nodes[x].queued = true;
        }
    }

    // Removes corners that enclose no area, starting at s and going back to the neighbours after
    // each removal, since one removal can expose the next. Straight corners that lead onward are
    // kept. No work is done below 4 corners, but a spike takes two at once, so a ring of 4 can end
    // with 2 and then adds no further triangle.
    void remove_degenerate_corners(std::uint32_t s) {
        std::vector<std::uint32_t> work{s};
        while (!work.empty() && count >= 4) {
            const std::uint32_t c = work.back();
            work.pop_back();
            if (!nodes[c].alive) continue;
            const std::uint32_t p = nodes[c].prev;
            const std::uint32_t n = nodes[c].next;
            if (coincide(c, n)) {
                unlink(c);
                work.push_back(p);
                work.push_back(n);
            } else if (p != n && coincide(p, n)) {
                // The ring goes out to c and returns to where it was: c is the tip, and n repeats
                // p.
                unlink(c);
                unlink(n);
                work.push_back(p);
            } else {
                const SkpPoint2& a = at(p);
                const SkpPoint2& b = at(c);
                const SkpPoint2& d = at(n);
                const bool flat =
                    std::fabs(cross(b.x - a.x, b.y - a.y, d.x - a.x, d.y - a.y)) <= area_eps_;
                // The two sides leave b in the same general direction. With a = (0, 0) and b =
                // (10, 0), d = (4, 0) gives 60 and is a fold; d = (15, 0) gives -50 and is just a
                // point on a straight side.
                const bool back = (d.x - b.x) * (a.x - b.x) + (d.y - b.y) * (a.y - b.y) > 0;
                if (!(flat && back)) continue;
                unlink(c);
                work.push_back(p);
                work.push_back(n);
            }
            refresh(p);
            refresh(n);
        }
    }

    // Writes the corner's triangle and takes the corner out. Repeated points or an area within the
    // tolerance give no triangle, which can happen when the main loop falls back to a corner that
    // is no ear. The corner goes in either case, so each call shortens the ring.
    void clip(std::uint32_t c) {
        const std::uint32_t p = nodes[c].prev;
        const std::uint32_t n = nodes[c].next;
        const std::uint32_t ip = nodes[p].point, ic = nodes[c].point, in = nodes[n].point;
        if (ip != ic && ic != in && ip != in) {
            const SkpPoint2& a = pts_[ip];
            const SkpPoint2& b = pts_[ic];
            const SkpPoint2& d = pts_[in];
            if (cross(b.x - a.x, b.y - a.y, d.x - a.x, d.y - a.y) > area_eps_) {
                triangles.push_back({ip, ic, in});
            }
        }
        unlink(c);
    }

    // Joins a hole to the ring by a double side between H, the hole's rightmost point, and a ring
    // corner M that H can see. The hole must run clockwise, against the ring, so that the interior
    // stays on the left all along. A ray from H to the right finds the nearest side, and M is
    // chosen from there.
    void bridge(const std::vector<std::uint32_t>& hole, std::size_t h_at) {
        const SkpPoint2& H = pts_[hole[h_at]];
        const std::uint32_t h_point = hole[h_at];
        const SkpPoint2& after_h = pts_[hole[(h_at + 1) % hole.size()]];
        std::uint32_t direct = kNone;
        std::uint32_t hit_edge = kNone;
        double hit_x = 0;
        std::uint32_t p = start;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint32_t q_node = nodes[p].next;
            const SkpPoint2& P = at(p);
            const SkpPoint2& Q = at(q_node);
            // A ring corner already at H's place, with the hole's next point in its interior
            // angle, serves as M itself; the bridge then has practically no length.
            if (coincide_points(nodes[p].point, h_point) && locally_inside(p, after_h)) direct = p;
            // Both ends are included, so a ray that passes exactly through a corner still meets
            // the sides there.
            const bool between = (P.y <= H.y && H.y <= Q.y) || (Q.y <= H.y && H.y <= P.y);
            if (between) {
                bool counts = false;
                double x = 0;
                if (P.y != Q.y) {
                    // Where the side crosses H's height: from (10, 0) to (20, 10) with H.y = 4 the
                    // result is 10 + 4 * 10 / 10 = 14.
                    x = P.x + (H.y - P.y) * (Q.x - P.x) / (Q.y - P.y);
                    counts = x >= H.x;
                } else {
                    // A level side at H's height counts if it reaches H or beyond, at its nearest
                    // point: with H.x = 5 a side from 2 to 8 gives 5, and one from 7 to 9 gives 7.
                    counts = H.x <= std::max(P.x, Q.x);
                    x = std::max(H.x, std::min(P.x, Q.x));
                }
                if (counts && (hit_edge == kNone || x < hit_x)) {
                    hit_x = x;
                    hit_edge = p;
                }
            }
            p = q_node;
        }
        std::uint32_t M = kNone;
        if (direct != kNone) {
            M = direct;
        } else if (hit_edge == kNone) {
            return;  // the hole is dropped
        } else {
            const std::uint32_t e2 = nodes[hit_edge].next;
            const std::uint32_t m0 = at(hit_edge).x > at(e2).x ? hit_edge : e2;
            const SkpPoint2 I{hit_x, H.y};
            const SkpPoint2 m0p = at(m0);
            std::uint32_t best = m0;
            // The slope against the ray stands in for the angle. The tiny floor avoids a division
            // by zero when the corner is straight above or below H.
            double tan_min = std::fabs(m0p.y - H.y) / std::max(1e-300, m0p.x - H.x);
            double d_min = (m0p.x - H.x) * (m0p.x - H.x) + (m0p.y - H.y) * (m0p.y - H.y);
            const double m0_d = d_min;
            std::uint32_t o = start;
            for (std::uint64_t i = 0; i < count; ++i, o = nodes[o].next) {
                // Among the corners in the way, the one at the smallest angle to the ray wins, and
                // the nearer one when the angles are equal; no other candidate then hides it from
                // H.
                if (o == best) continue;
                const SkpPoint2& O = at(o);
                if (O.x < H.x || !point_in_triangle(H, I, m0p, O)) continue;
                const double od = (O.x - H.x) * (O.x - H.x) + (O.y - H.y) * (O.y - H.y);
                // A corner on the line from H to the first choice, nearer than that and not at H
                // itself, blocks the bridge even if it is convex.
                const bool along =
                    std::fabs(cross(m0p.x - H.x, m0p.y - H.y, O.x - H.x, O.y - H.y)) <= area_eps_ &&
                    m0_d > od && od > dist_eps_;
                if (!(along || !strictly_convex(o)) || !locally_inside(o, H)) continue;
                const double tan = std::fabs(O.y - H.y) / std::max(1e-300, O.x - H.x);
                // Slopes are compared with a small relative tolerance, so that corners on one line
                // count as equal and the distance decides.
                const double tol = (tan_min + 1) * 1e-12;
                if (tan_min - tol > tan || (std::fabs(tan - tan_min) <= tol && d_min > od)) {
                    best = o;
                    tan_min = tan;
                    d_min = od;
                }
            }
            // After earlier bridges several ring corners can share M's place, each with its own
            // part of the surroundings. The bridge must start from the one whose interior angle
            // holds H, or the ring would cross itself; without such a corner the first choice
            // stays.
            if (locally_inside(best, H)) {
                M = best;
            } else {
                std::uint32_t found = kNone;
                std::uint32_t s = start;
                for (std::uint64_t i = 0; i < count; ++i, s = nodes[s].next) {
                    if (s != best && coincide(s, best) && locally_inside(s, H)) {
                        found = s;
                        break;
                    }
                }
                M = found != kNone ? found : best;
            }
        }
        // M, then the hole from H once around back to H, then M again, then M's old next.
        const std::uint32_t old_next = nodes[M].next;
        std::uint32_t prev = M;
        const std::size_t k = hole.size();
        // Adds k + 2 nodes. A hole of 4 with h_at = 1 gives its points 1, 2, 3, 0, 1 and then M's
        // point, 6 nodes in all. Links are set by index, since push_back may move the nodes.
        for (std::size_t i = 0; i <= k + 1; ++i) {
            TriNode node;
            node.point = i <= k ? hole[(h_at + i) % k] : nodes[M].point;
            node.prev = prev;
            const auto id = static_cast<std::uint32_t>(nodes.size());
            nodes.push_back(node);
            nodes[prev].next = id;
            prev = id;
        }
        nodes[prev].next = old_next;
        nodes[old_next].prev = prev;
        count += k + 2;
    }

    // Collects live corners at the same place, such as the ends of bridges. It must run after the
    // last bridge and before the first ear test. Sorting by x limits the comparisons to a narrow
    // window, and corners with equal x share one window.
    void group_coincident() {
        std::vector<std::uint32_t> order;
        order.reserve(count);
        std::uint32_t c = start;
        for (std::uint64_t i = 0; i < count; ++i, c = nodes[c].next) order.push_back(c);
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const SkpPoint2& pa = at(a);
            const SkpPoint2& pb = at(b);
            if (pa.x != pb.x) return pa.x < pb.x;
            if (pa.y != pb.y) return pa.y < pb.y;
            // The node index settles ties, so the order does not depend on the sort.
            return a < b;
        });
        const double reach = std::sqrt(dist_eps_);
        std::size_t i = 0;
        while (i < order.size()) {
            std::size_t end = i + 1;
            const double limit = at(order[i]).x + reach;
            while (end < order.size() && !(at(order[end]).x > limit)) ++end;
            for (std::size_t a = i; a < end; ++a) {
                if (nodes[order[a]].group != kNone) continue;
                std::vector<std::uint32_t> members{order[a]};
                for (std::size_t b = a + 1; b < end; ++b) {
                    // Compared with the first member alone, so each member is within the tolerance
                    // of that one.
                    if (nodes[order[b]].group == kNone && coincide(order[a], order[b])) {
                        members.push_back(order[b]);
                    }
                }
                // Lone corners keep kNone, which lets blocked_by_group pass over them at once.
                if (members.size() < 2) continue;
                const auto g = static_cast<std::uint32_t>(groups.size());
                for (const std::uint32_t m : members) nodes[m].group = g;
                groups.push_back(std::move(members));
            }
            i = end;
        }
    }

  private:
    const std::vector<SkpPoint2>& pts_;
    double area_eps_;
    double dist_eps_;
};

// Pairwise merge of the triangles into convex polygons, keys in ascending order.
void merge_convex(const std::vector<SkpPoint2>& pts, double area_eps,
                  std::vector<std::vector<std::uint32_t>>& polys) {
    // One side of one polygon. After sorting, polygons that share a side have their entries next
    // to each other.
    struct Side {
        std::uint64_t key;
        std::uint32_t poly;
    };
    std::vector<Side> sides;
    sides.reserve(polys.size() * 3);
    for (std::uint32_t i = 0; i < polys.size(); ++i) {
        const auto& poly = polys[i];
        for (std::size_t k = 0; k < poly.size(); ++k) {
            sides.push_back({edge_key(poly[k], poly[(k + 1) % poly.size()]), i});
        }
    }
    // Stable, so that sides with equal keys stay in polygon order and the same input gives the
    // same merge.
    std::stable_sort(sides.begin(), sides.end(),
                     [](const Side& a, const Side& b) { return a.key < b.key; });
    // The polygon each one was merged into, or itself. The sides keep their first triangle's
    // index, and resolve follows this chain to the polygon that holds it now.
    std::vector<std::uint32_t> owner(polys.size());
    std::iota(owner.begin(), owner.end(), 0u);
    std::vector<bool> alive(polys.size(), true);
    const auto resolve = [&](std::uint32_t p) {
        while (owner[p] != p) p = owner[p];
        return p;
    };
    // The last round in which each point was seen. A new stamp for each candidate spares clearing
    // the list.
    std::vector<std::uint32_t> seen_stamp;
    std::uint32_t stamp = 0;
    std::vector<std::uint32_t> candidate;
    for (std::size_t i = 0; i < sides.size();) {
        std::size_t j = i + 1;
        while (j < sides.size() && sides[j].key == sides[i].key) ++j;
        // A side that occurs once is on the border and has nothing to join; of a longer run the
        // first and the last polygon are taken.
        if (j - i >= 2) {
            const std::uint32_t A = resolve(sides[i].poly);
            const std::uint32_t B = resolve(sides[j - 1].poly);
            // The two may already be one polygon, joined over another side.
            if (A != B && alive[A] && alive[B]) {
                const auto& pa = polys[A];
                const auto& pb = polys[B];
                const std::uint64_t key = sides[i].key;
                std::size_t ia = pa.size();
                for (std::size_t k = 0; k < pa.size(); ++k) {
                    if (edge_key(pa[k], pa[(k + 1) % pa.size()]) == key) {
                        ia = k;
                        break;
                    }
                }
                // The zeros are placeholders: with ia at pa.size() no test below uses them.
                const std::uint32_t a = ia < pa.size() ? pa[ia] : 0;
                const std::uint32_t b = ia < pa.size() ? pa[(ia + 1) % pa.size()] : 0;
                std::size_t ib = pb.size();
                for (std::size_t k = 0; ia < pa.size() && k < pb.size(); ++k) {
                    // The neighbour must run the side the other way, from b to a; two polygons
                    // that run it the same way are not joined.
                    if (pb[k] == b && pb[(k + 1) % pb.size()] == a) {
                        ib = k;
                        break;
                    }
                }
                // The joined ring gives every corner the neighbours it had but a and b, and
                // the other corners passed the test below with those neighbours (a triangle's
                // corners by its area, a joined ring's when it was joined): a join that bends
                // back at a or b is refused before the ring is written out.
                const auto bends_back = [&](std::uint32_t u, std::uint32_t v, std::uint32_t w) {
                    const SkpPoint2& pu = pts[u];
                    const SkpPoint2& pv = pts[v];
                    const SkpPoint2& pw = pts[w];
                    // Written as a negation so that a NaN counts as bending back and refuses the
                    // join.
                    return !(cross(pv.x - pu.x, pv.y - pu.y, pw.x - pu.x, pw.y - pu.y) >= -area_eps);
                };
                bool joinable = ia < pa.size() && ib < pb.size();
                joinable = joinable &&
                           !bends_back(pa[(ia + pa.size() - 1) % pa.size()], a, pb[(ib + 2) % pb.size()]) &&
                           !bends_back(pb[(ib + pb.size() - 1) % pb.size()], b, pa[(ia + 2) % pa.size()]);
                if (joinable) {
                    candidate.clear();
                    // All of A from b round to a, then B's points after a. With A = 0 1 2 and B =
                    // 2 1 3 the shared side is 1 to 2, so a = 1 and b = 2, and the ring becomes 2
                    // 0 1 3.
                    for (std::size_t k = 0; k < pa.size(); ++k) {
                        candidate.push_back(pa[(ia + 1 + k) % pa.size()]);
                    }
                    for (std::size_t k = 2; k < pb.size(); ++k) {
                        candidate.push_back(pb[(ib + k) % pb.size()]);
                    }
                    bool ok = true;
                    ++stamp;
                    for (const std::uint32_t v : candidate) {
                        if (v >= seen_stamp.size()) seen_stamp.resize(v + 1, 0);
                        // A point that occurs twice means the ring would touch itself, so the join
                        // is refused.
                        if (seen_stamp[v] == stamp) {
                            ok = false;
                            break;
                        }
                        seen_stamp[v] = stamp;
                    }
                    const std::size_t m = candidate.size();
                    for (std::size_t k = 0; ok && k < m; ++k) {
                        const SkpPoint2& p = pts[candidate[(k + m - 1) % m]];
                        const SkpPoint2& c = pts[candidate[k]];
                        const SkpPoint2& n = pts[candidate[(k + 1) % m]];
                        // Straight corners pass, within the tolerance, so points in the middle of
                        // a side survive the merge.
                        ok = cross(c.x - p.x, c.y - p.y, n.x - p.x, n.y - p.y) >= -area_eps;
                    }
                    if (ok) {
                        // A keeps its index and takes the joined ring. B is marked as merged and
                        // its memory is given back at once.
                        polys[A] = candidate;
                        alive[B] = false;
                        owner[B] = A;
                        std::vector<std::uint32_t>().swap(polys[B]);
                    }
                }
            }
        }
        i = j;
    }
    // Closes the gaps in place and in order; the check avoids moving a polygon onto itself.
    std::size_t w = 0;
    for (std::size_t i = 0; i < polys.size(); ++i) {
        if (alive[i]) {
            if (w != i) polys[w] = std::move(polys[i]);
            ++w;
        }
    }
    polys.resize(w);
}

}  // namespace

// Twice the signed area, positive for a counter-clockwise ring: the unit square gives 2. An empty
// ring gives 0. The indices must be valid, as they are not checked here.
double ring_area2(const std::vector<SkpPoint2>& points, const std::vector<std::uint32_t>& ring) {
    double sum = 0;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const SkpPoint2& a = points[ring[i]];
        const SkpPoint2& b = points[ring[(i + 1) % n]];
        sum += a.x * b.y - a.y * b.x;
    }
    return sum;
}

// The first ring is the outline, the others are holes. OUT receives convex polygons of point
// indices that run in the outline's own direction. False means no polygons: no outline of at least
// 3 points, an index out of range, no finite extent, or no triangle with area. FALLBACK may be
// null and is added to, not reset, so one counter can serve many faces.
bool triangulate_face_with_holes(const std::vector<SkpPoint2>& points,
                                 const std::vector<std::vector<std::uint32_t>>& rings,
                                 std::vector<std::vector<std::uint32_t>>& out,
                                 std::uint64_t* fallback) {
    out.clear();
    if (rings.empty() || rings[0].size() < 3) return false;
    double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
    for (const auto& ring : rings) {
        for (const std::uint32_t i : ring) {
            if (i >= points.size()) return false;
            min_x = std::min(min_x, points[i].x);
            max_x = std::max(max_x, points[i].x);
            min_y = std::min(min_y, points[i].y);
            max_y = std::max(max_y, points[i].y);
        }
    }
    const double ext = std::max(max_x - min_x, max_y - min_y);
    // Points all at one place give 0 and infinite coordinates give no finite extent; both stop
    // here, before the extent is used as a divisor.
    if (!(ext > 0) || !std::isfinite(ext)) return false;
    // Both tolerances grow with the face. An extent of 100 gives 1e-10 for areas and 1e-14 for
    // squared distances, which is a distance of 1e-7.
    const double area_eps = ext * ext * 1e-14;
    const double dist_eps = ext * ext * 1e-18;

    Decomposer d(points, area_eps, dist_eps);
    std::vector<std::uint32_t> outer = rings[0];
    // Every later test takes left as inside, so a clockwise outline is turned around here and the
    // result is turned back at the end.
    const bool reversed = ring_area2(points, outer) < 0;
    if (reversed) std::reverse(outer.begin(), outer.end());
    d.start = d.add_ring_nodes(outer);
    d.count = outer.size();

    struct Hole {
        std::vector<std::uint32_t> ring;
        std::size_t h_at = 0;
    };
    std::vector<Hole> holes;
    for (std::size_t r = 1; r < rings.size(); ++r) {
        if (rings[r].size() < 3) continue;
        const double area = ring_area2(points, rings[r]);
        // A hole without a measurable area is left out, since its direction could not be told.
        if (!(std::fabs(area) > area_eps)) continue;
        Hole hole{rings[r], 0};
        if (area > 0) std::reverse(hole.ring.begin(), hole.ring.end());
        for (std::size_t i = 1; i < hole.ring.size(); ++i) {
            // Finds the rightmost point, the lower one when two share the same x; bridge casts its
            // ray to the right from there.
            const SkpPoint2& p = points[hole.ring[i]];
            const SkpPoint2& b = points[hole.ring[hole.h_at]];
            if (p.x > b.x || (p.x == b.x && p.y < b.y)) hole.h_at = i;
        }
        holes.push_back(std::move(hole));
    }
    // The rightmost hole goes first. A ray to the right can then meet only the outline and holes
    // that already belong to the ring, not one still to be joined.
    std::stable_sort(holes.begin(), holes.end(), [&](const Hole& a, const Hole& b) {
        return points[a.ring[a.h_at]].x > points[b.ring[b.h_at]].x;
    });
    for (const Hole& hole : holes) d.bridge(hole.ring, hole.h_at);

    // Every bridge has been made by now, so the tree has a place for each node there will be.
    d.make_grid(min_x, min_y, ext, d.count);
    std::uint32_t c = d.start;
    for (std::uint64_t i = 0; i < d.count; ++i, c = d.nodes[c].next) {
        // All flags are set before any ear is tested, because an ear test looks at the other
        // corners' flags.
        d.nodes[c].reflex = d.turn(c) <= area_eps;
        d.set_live(c, d.nodes[c].reflex);
    }
    d.group_coincident();
    // The nodes are listed first, since removing corners changes the links a walk would follow;
    // the ones that die in the meantime are skipped.
    std::vector<std::uint32_t> walk;
    walk.reserve(d.count);
    c = d.start;
    for (std::uint64_t i = 0; i < d.count; ++i, c = d.nodes[c].next) walk.push_back(c);
    for (const std::uint32_t w : walk) d.remove_degenerate_corners(w);
    d.collect_ears();

    while (d.count > 3) {
        std::uint32_t ear = kNone;
        while (!d.ear_stack.empty()) {
            const std::uint32_t e = d.ear_stack.back();
            d.ear_stack.pop_back();
            // Cleared on popping, so that a later change beside this corner can queue it again.
            d.nodes[e].queued = false;
            if (d.nodes[e].alive && d.is_ear(e)) {
                ear = e;
                break;
            }
        }
        // An empty stack does not prove that no ear is left: a corner further off can become one
        // when something blocking it is clipped. The ring is therefore searched once more, and
        // only then is the corner with the greatest turn taken and counted as a fallback. Clipping
        // it keeps the loop going to its end.
        if (ear == kNone) {
            d.collect_ears();
            if (!d.ear_stack.empty()) continue;
            double best = -INFINITY;
            std::uint32_t s = d.start;
            for (std::uint64_t i = 0; i < d.count; ++i, s = d.nodes[s].next) {
                const double t = d.turn(s);
                if (ear == kNone || t > best) {
                    best = t;
                    ear = s;
                }
            }
            ++d.fallbacks;
        }
        // The neighbours are read before the clip; they are the corners whose turn it changes.
        const std::uint32_t p = d.nodes[ear].prev;
        const std::uint32_t n = d.nodes[ear].next;
        d.clip(ear);
        d.refresh(p);
        d.refresh(n);
        d.remove_degenerate_corners(p);
        d.remove_degenerate_corners(n);
    }
    // A ring that fell below 3 corners has nothing left to write.
    if (d.count == 3) d.clip(d.start);
    if (fallback != nullptr) *fallback += d.fallbacks;
    if (d.triangles.empty()) return false;

    // Comes before the reversal below, since the merge tests for convexity with counter-clockwise
    // polygons.
    merge_convex(points, area_eps, d.triangles);
    out = std::move(d.triangles);
    if (reversed) {
        for (auto& poly : out) std::reverse(poly.begin(), poly.end());
    }
    return !out.empty();
}

}  // namespace zelkor
