// Splitting edges at T-junctions: the result of the pass-and-restart scan (the lowest edge
// that has a vertex on its interior is split at the nearest such vertex's foot, then the scan
// starts again), found through box hierarchies over the vertices and edges. A split only
// adds a vertex, so after one the only earlier edges that need a second look are those
// passing near the new vertex; O((V + E) log(V + E)) plus the rebuilt rings for ordinary
// models. A call that goes on from the previous call's mark looks in full only at the edges
// written since and the ones that found a split, and at the rest only with the vertices
// written since: O(V + E) reads of stamps plus the looks at those.
#include "core/edit/t_junctions.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <unordered_map>
#include <vector>

#include "core/edit/reach_grid.h"
#include "core/math/finite.h"
#include "core/mesh/mesh.h"
#include "core/spatial/bvh.h"

namespace zelkor {
namespace {

// Boxes that arrive over time, kept as box hierarchies over runs of doubling length plus a
// short unindexed tail, so that appending stays cheap and a walk costs a few hierarchies.
class GrowingBoxIndex {
  public:
    // Appends a box to the unindexed tail; index_tail() files the tail.
    void append(std::uint32_t id, const Aabb& box) {
        boxes_.push_back(box);
        ids_.push_back(id);
    }
    // Appends a box and files the tail once it has grown long.
    void add(std::uint32_t id, const Aabb& box) {
        append(id, box);
        if (boxes_.size() - indexed_ >= kTail) index_tail();
    }

    // item(id) for every box that node_test accepts, node tests on the hierarchies' boxes.
    template <class Test, class Item>
    void walk(Test&& node_test, Item&& item) const {
        for (const Level& l : levels_) {
            bvh_walk(l.bvh, node_test, [&](std::uint32_t i) { item(ids_[l.first + i]); });
        }
        for (std::uint64_t i = indexed_; i < boxes_.size(); ++i) {
            if (node_test(boxes_[i])) item(ids_[i]);
        }
    }

    void index_tail() {
        levels_.push_back({indexed_, boxes_.size() - indexed_, {}});
        // A run no longer than the one after it joins it, so the runs keep doubling.
        while (levels_.size() >= 2 &&
               levels_[levels_.size() - 2].count <= 2 * levels_.back().count) {
            Level& before = levels_[levels_.size() - 2];
            before.count += levels_.back().count;
            levels_.pop_back();
        }
        Level& l = levels_.back();
        bvh_build(l.bvh, boxes_.data() + l.first, static_cast<std::uint32_t>(l.count));
        indexed_ = boxes_.size();
    }

  private:
    static constexpr std::uint64_t kTail = 64;
    struct Level {
        std::uint64_t first;
        std::uint64_t count;
        Bvh bvh;
    };
    std::vector<Aabb> boxes_;
    std::vector<std::uint32_t> ids_;
    std::vector<Level> levels_;
    std::uint64_t indexed_ = 0;
};

Aabb point_box(Vec3 p) {
    return {p, p};
}

Aabb segment_box(Vec3 a, Vec3 b) {
    return {{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
            {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}};
}

// Tests boxes against the segment a-b, every box grown by `grow` on every side: a box test
// first, then the slab test in double with the reciprocals taken once per segment.
class SegmentProbe {
  public:
    SegmentProbe(Vec3 a, Vec3 b, double grow) {
        const double pa[3] = {a.x, a.y, a.z};
        const double pb[3] = {b.x, b.y, b.z};
        for (int k = 0; k < 3; ++k) {
            origin_[k] = pa[k];
            const double d = pb[k] - pa[k];
            flat_[k] = d == 0.0;
            inverse_[k] = flat_[k] ? 0.0 : 1.0 / d;
            lo_[k] = std::min(pa[k], pb[k]) - grow;
            hi_[k] = std::max(pa[k], pb[k]) + grow;
        }
        grow_ = grow;
    }

    bool meets(const Aabb& box) const {
        const double bmin[3] = {box.min.x, box.min.y, box.min.z};
        const double bmax[3] = {box.max.x, box.max.y, box.max.z};
        for (int k = 0; k < 3; ++k) {
            if (bmax[k] < lo_[k] || bmin[k] > hi_[k]) return false;
        }
        double t0 = 0.0;
        double t1 = 1.0;
        for (int k = 0; k < 3; ++k) {
            if (flat_[k]) continue;  // the box test above settled this axis
            double u = (bmin[k] - grow_ - origin_[k]) * inverse_[k];
            double v = (bmax[k] + grow_ - origin_[k]) * inverse_[k];
            if (u > v) std::swap(u, v);
            t0 = std::max(t0, u);
            t1 = std::min(t1, v);
            if (t0 > t1) return false;
        }
        return true;
    }

  private:
    double origin_[3];
    double inverse_[3];
    double lo_[3];
    double hi_[3];
    bool flat_[3];
    double grow_ = 0.0;
};

// Whether box, grown by `grow` on every side, meets the box [lo, hi] (a point when lo = hi).
bool grown_box_meets(const Aabb& box, Vec3 lo, Vec3 hi, double grow) {
    return double(hi.x) >= double(box.min.x) - grow && double(lo.x) <= double(box.max.x) + grow &&
           double(hi.y) >= double(box.min.y) - grow && double(lo.y) <= double(box.max.y) + grow &&
           double(hi.z) >= double(box.min.z) - grow && double(lo.z) <= double(box.max.z) + grow;
}

bool grown_box_holds(const Aabb& box, Vec3 p, double grow) {
    return grown_box_meets(box, p, p, grow);
}

// A uniform grid over the scan's vertices and the start's edges. Cell indices rise with the
// coordinate, so a point inside a box falls in a cell between the cells of the box's ends:
// - a look at an edge reads the points of every cell its grown box touches (the start's points
//   are kept in cell order, the ones the splits make in a chain per cell); that is every point
//   whose box the segment probe can meet, and the nearest is the least (distance, id) of those
//   that qualify, whichever others are read beside them. A box over more than kMaxLookCells
//   cells is left to the box hierarchies.
// - the start's edges are filed under the cells of their grown boxes (a box over more than
//   kMaxEdgeCells cells goes to a hierarchy of the long ones), so the edges whose grown box
//   may hold a new vertex are those of its cell and the long ones.
class ScanGrid {
  public:
    static constexpr std::uint64_t kMaxLookCells = 64;
    static constexpr std::uint64_t kMaxEdgeCells = 8;
    struct Point {
        Vec3 p;
        std::uint32_t id;
    };

    // points: finite; cell: the wished cell width (widened until there are at most about
    // two cells per point).
    void build(const std::vector<Point>& points, double cell) {
        if (points.empty()) return;
        double lo[3] = {points[0].p.x, points[0].p.y, points[0].p.z};
        double hi[3] = {lo[0], lo[1], lo[2]};
        for (const Point& q : points) {
            const double c[3] = {q.p.x, q.p.y, q.p.z};
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], c[a]);
                hi[a] = std::max(hi[a], c[a]);
            }
        }
        const double longest = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
        if (!(cell > 0.0) || !std::isfinite(cell)) cell = longest > 0.0 ? longest : 1.0;
        cell = std::max(cell, longest * 0x1p-20);
        const double limit = 2.0 * double(points.size()) + 64.0;
        for (;;) {
            double total = 1.0;
            for (int a = 0; a < 3; ++a) {
                dims_[a] = static_cast<std::uint64_t>((hi[a] - lo[a]) / cell) + 1;
                total *= double(dims_[a]);
            }
            if (total <= limit) break;
            cell *= 1.25;
        }
        for (int a = 0; a < 3; ++a) origin_[a] = lo[a];
        inverse_ = 1.0 / cell;
        cells_ = dims_[0] * dims_[1] * dims_[2];
        // A counting sort by cell, stable.
        std::vector<std::uint32_t> cell_of(points.size());
        point_starts_.assign(cells_ + 1, 0);
        for (std::size_t j = 0; j < points.size(); ++j) {
            cell_of[j] = cell_at(points[j].p);
            ++point_starts_[cell_of[j] + 1];
        }
        for (std::uint64_t c = 0; c < cells_; ++c) point_starts_[c + 1] += point_starts_[c];
        points_.resize(points.size());
        std::vector<std::uint32_t> fill(point_starts_.begin(), point_starts_.end() - 1);
        for (std::size_t j = 0; j < points.size(); ++j) points_[fill[cell_of[j]]++] = points[j];
    }

    // Files a vertex the scan made, for the looks that read the grid.
    void add_point(std::uint32_t id, Vec3 p) {
        if (cells_ == 0) return;
        if (added_head_.empty()) added_head_.assign(cells_, kNone);
        const std::uint32_t c = cell_at(p);
        added_.push_back({p, id});
        added_next_.push_back(added_head_[c]);
        added_head_[c] = static_cast<std::uint32_t>(added_.size() - 1);
    }

    // visit(id, point) for every point of the cells that the box [lo, hi] touches; false
    // (and no visit) when the box touches more than kMaxLookCells cells or nothing was built.
    template <class Visit>
    bool visit_box(const double lo[3], const double hi[3], Visit&& visit) const {
        if (cells_ == 0) return false;
        Range r;
        if (range_of(lo, hi, r) > kMaxLookCells) return false;
        for (std::uint64_t z = r.from[2]; z <= r.to[2]; ++z) {
            for (std::uint64_t y = r.from[1]; y <= r.to[1]; ++y) {
                const std::uint64_t row = dims_[0] * (y + dims_[1] * z);
                const std::uint32_t end = point_starts_[row + r.to[0] + 1];
                for (std::uint32_t i = point_starts_[row + r.from[0]]; i < end; ++i) {
                    visit(points_[i].id, points_[i].p);
                }
                if (added_head_.empty()) continue;
                for (std::uint64_t x = r.from[0]; x <= r.to[0]; ++x) {
                    for (std::uint32_t i = added_head_[row + x]; i != kNone; i = added_next_[i]) {
                        visit(added_[i].id, added_[i].p);
                    }
                }
            }
        }
        return true;
    }

    // Files the boxes (grown by `grow` on every side) under the cells they touch.
    void file_edges(const std::vector<Aabb>& boxes, double grow) {
        std::vector<std::uint32_t> counts(cells_ + 1, 0);
        std::vector<std::uint32_t> long_ones;
        std::vector<Range> ranges(boxes.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const double lo[3] = {double(boxes[i].min.x) - grow, double(boxes[i].min.y) - grow,
                                  double(boxes[i].min.z) - grow};
            const double hi[3] = {double(boxes[i].max.x) + grow, double(boxes[i].max.y) + grow,
                                  double(boxes[i].max.z) + grow};
            if (cells_ == 0 || range_of(lo, hi, ranges[i]) > kMaxEdgeCells) {
                ranges[i].from[0] = 1;  // marks a long one
                ranges[i].to[0] = 0;
                long_ones.push_back(static_cast<std::uint32_t>(i));
                continue;
            }
            for_cells(ranges[i], [&](std::uint64_t c) { ++counts[c + 1]; });
        }
        for (std::uint64_t c = 0; c < cells_; ++c) counts[c + 1] += counts[c];
        edge_starts_ = counts;
        edges_.resize(cells_ == 0 ? 0 : counts[cells_]);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (ranges[i].from[0] > ranges[i].to[0]) continue;
            for_cells(ranges[i], [&](std::uint64_t c) {
                edges_[counts[c]++] = static_cast<std::uint32_t>(i);
            });
        }
        long_ids_ = long_ones;
        std::vector<Aabb> long_boxes;
        long_boxes.reserve(long_ones.size());
        for (std::uint32_t i : long_ones) long_boxes.push_back(boxes[i]);
        bvh_build(long_bvh_, long_boxes.data(), static_cast<std::uint32_t>(long_boxes.size()));
        edges_filed_ = true;
    }
    bool edges_filed() const { return edges_filed_; }

    // Files an edge the scan made under the cells its box (grown by `grow`) touches, for
    // visit_added_edges_at; false (nothing filed) when that is more than kMaxEdgeCells cells
    // or nothing was built.
    bool add_edge(std::uint32_t id, const Aabb& box, double grow) {
        if (cells_ == 0) return false;
        const double lo[3] = {double(box.min.x) - grow, double(box.min.y) - grow,
                              double(box.min.z) - grow};
        const double hi[3] = {double(box.max.x) + grow, double(box.max.y) + grow,
                              double(box.max.z) + grow};
        Range r;
        if (range_of(lo, hi, r) > kMaxEdgeCells) return false;
        if (added_edge_head_.empty()) added_edge_head_.assign(cells_, kNone);
        const auto slot = static_cast<std::uint32_t>(added_edges_.size());
        added_edges_.push_back({box, id});
        for_cells(r, [&](std::uint64_t c) {
            added_edge_links_.push_back({slot, added_edge_head_[c]});
            added_edge_head_[c] = static_cast<std::uint32_t>(added_edge_links_.size() - 1);
        });
        return true;
    }

    // visit(id, box) for every edge add_edge filed under p's cell: each edge whose grown box
    // holds p, once, beside others.
    template <class Visit>
    void visit_added_edges_at(Vec3 p, Visit&& visit) const {
        if (added_edge_head_.empty()) return;
        for (std::uint32_t i = added_edge_head_[cell_at(p)]; i != kNone;
             i = added_edge_links_[i].next) {
            const AddedEdge& a = added_edges_[added_edge_links_[i].slot];
            visit(a.id, a.box);
        }
    }

    // visit(i) for the filed boxes of p's cell and the long boxes that `test` passes (each
    // box at most once; boxes of the cell are handed over untested).
    template <class Test, class Visit>
    void visit_edges_at(Vec3 p, Test&& test, Visit&& visit) const {
        if (cells_ > 0) {
            const std::uint32_t c = cell_at(p);
            for (std::uint32_t i = edge_starts_[c]; i < edge_starts_[c + 1]; ++i) visit(edges_[i]);
        }
        bvh_walk(long_bvh_, test, [&](std::uint32_t j) { visit(long_ids_[j]); });
    }

  private:
    static constexpr std::uint32_t kNone = 0xffffffffu;
    struct Range {
        std::uint64_t from[3];
        std::uint64_t to[3];
    };

    // Rises with x (a rounded difference and product, then clamped).
    std::uint64_t axis_cell(double x, int a) const {
        const double q = (x - origin_[a]) * inverse_;
        if (!(q > 0.0)) return 0;
        if (q >= double(dims_[a] - 1)) return dims_[a] - 1;
        return static_cast<std::uint64_t>(q);
    }
    std::uint32_t cell_at(Vec3 p) const {
        const std::uint64_t x = axis_cell(p.x, 0), y = axis_cell(p.y, 1), z = axis_cell(p.z, 2);
        return static_cast<std::uint32_t>(x + dims_[0] * (y + dims_[1] * z));
    }
    // The cells of the box and their number.
    std::uint64_t range_of(const double lo[3], const double hi[3], Range& r) const {
        std::uint64_t cells = 1;
        for (int a = 0; a < 3; ++a) {
            r.from[a] = axis_cell(lo[a], a);
            r.to[a] = axis_cell(hi[a], a);
            cells *= r.to[a] - r.from[a] + 1;
        }
        return cells;
    }
    template <class Cell>
    void for_cells(const Range& r, Cell&& cell) const {
        for (std::uint64_t z = r.from[2]; z <= r.to[2]; ++z) {
            for (std::uint64_t y = r.from[1]; y <= r.to[1]; ++y) {
                for (std::uint64_t x = r.from[0]; x <= r.to[0]; ++x) {
                    cell(x + dims_[0] * (y + dims_[1] * z));
                }
            }
        }
    }
    std::uint64_t dims_[3] = {1, 1, 1};
    std::uint64_t cells_ = 0;
    double origin_[3] = {0.0, 0.0, 0.0};
    double inverse_ = 1.0;
    std::vector<std::uint32_t> point_starts_;
    std::vector<Point> points_;
    std::vector<std::uint32_t> added_head_;
    std::vector<Point> added_;
    std::vector<std::uint32_t> added_next_;
    std::vector<std::uint32_t> edge_starts_;
    std::vector<std::uint32_t> edges_;
    std::vector<std::uint32_t> long_ids_;
    Bvh long_bvh_;
    bool edges_filed_ = false;
    struct AddedEdge {
        Aabb box;
        std::uint32_t id;
    };
    struct Link {
        std::uint32_t slot;
        std::uint32_t next;
    };
    std::vector<AddedEdge> added_edges_;
    std::vector<std::uint32_t> added_edge_head_;
    std::vector<Link> added_edge_links_;
};

// An edge's ends in order, as the mark keeps them.
constexpr std::uint64_t kNoEnds = ~std::uint64_t(0);
std::uint64_t end_pair(std::uint32_t a, std::uint32_t b) {
    return (std::uint64_t(a) << 32) | b;
}

}  // namespace

std::uint64_t split_edges_at_t_junctions(Mesh& mesh, float tolerance, std::uint64_t budget,
                                         TJunctionScanMark* mark) {
    const auto& verts = mesh.vertices();
    const auto& hes = mesh.half_edges();
    const auto& edges = mesh.edges();
    // The previous call's mark is taken whole here: it holds again only if this call runs to
    // the end, and leaves its own.
    const bool go_on = mark != nullptr && mark->epoch != 0 && mark->mesh_serial == mesh.serial() &&
                       mark->tolerance == tolerance;
    const std::uint32_t since = go_on ? mark->epoch : 0;
    std::vector<std::uint64_t> clean_before;
    if (mark != nullptr) {
        if (go_on) clean_before = std::move(mark->clean_ends);
        mark->epoch = 0;
        mark->clean_ends.clear();
    }
    if (!(tolerance > 0.0f)) return 0;
    const float t2 = tolerance * tolerance;
    // With an infinite squared tolerance no foot point can lie beyond it from both ends.
    if (std::isinf(t2) || budget == 0 || edges.empty()) return 0;

    double extent = 0.0;
    for (const Vertex& v : verts) {
        if (v.alive) extent = finite_extent(extent, v.position());
    }
    // Every vertex that can be a candidate lies within this distance of the edge: the reach
    // of the squared test plus the rounding of the foot point.
    const double grow = reach_for_squared_limit(t2) * 1.01 + extent * 0x1p-18 + 1e-30;

    // The vertices in a grid, and for long edges' looks the start's in a hierarchy (built at
    // the first look that needs it) and the ones the splits make in a growing index.
    std::vector<ScanGrid::Point> start_points;
    for (std::uint64_t k = 0; k < verts.size(); ++k) {
        const Vertex& v = verts[k];
        if (v.alive && is_finite(v.position())) {
            start_points.push_back({v.position(), static_cast<std::uint32_t>(k)});
        }
    }
    // Going on from a mark: the alive, finite vertices written since it, ascending. When
    // they are many, every edge is looked at in full (the same splits, found sooner).
    auto written = [&](const auto& array, std::uint32_t i) {
        return array.block_stamps()[i / kBlockSize] >= since;
    };
    std::vector<ScanGrid::Point> fresh;
    bool incremental = go_on;
    if (incremental) {
        verts.for_each_block_stamped_since(since, [&](std::uint64_t block) {
            const std::uint64_t last = std::min(verts.size(), (block + 1) * kBlockSize);
            for (std::uint64_t k = block * kBlockSize; k < last; ++k) {
                const Vertex& v = verts[k];
                if (v.alive && is_finite(v.position())) {
                    fresh.push_back({v.position(), static_cast<std::uint32_t>(k)});
                }
            }
        });
        incremental = 2 * fresh.size() <= start_points.size();
    }
    ScanGrid grid;
    Bvh start_bvh;
    bool start_bvh_built = false;
    GrowingBoxIndex added_vertex_index;

    // The end vertices of an edge that the scan looks at, or false.
    auto edge_ends = [&](std::uint32_t e, std::uint32_t& a, std::uint32_t& b) {
        if (e >= edges.size() || !edges[e].alive) return false;
        const std::uint32_t h = edges[e].half_edge;
        if (h >= hes.size()) return false;
        const std::uint32_t tw = hes[h].twin;
        if (tw >= hes.size()) return false;
        a = hes[h].vertex;
        b = hes[tw].vertex;
        const std::uint64_t vc = verts.size();
        return a < vc && b < vc && verts[a].alive && verts[b].alive;
    };
    const auto& faces = mesh.faces();
    auto face_live = [&](std::uint32_t f) { return f < faces.size() && faces[f].alive; };
    // Whether split_edge refuses edge e whatever the vertex: it has usable ends and no live
    // face on either side (as every edge the scan split is left). Nothing in the scan gives
    // such an edge a face again.
    auto surely_refused = [&](std::uint32_t e) {
        std::uint32_t a = 0, b = 0;
        if (!edge_ends(e, a, b)) return false;
        const HalfEdge& h = hes[edges[e].half_edge];
        return !face_live(h.face) && !face_live(hes[h.twin].face);
    };
    // The edges that exist at the start, in the grid (filed at the first split, as only a split
    // asks), and the edges the splits make, in the grid's cells when short and in a growing
    // index when long, each under its own segment's box.
    const std::uint64_t first_new_edge = edges.size();
    std::vector<Aabb> edge_boxes;
    std::vector<std::uint32_t> edge_ids;
    // Going on from a mark: the start's edges that need no look of their own (set): their
    // ends are those of an edge that had no split at the mark, and the ends' records were
    // not written since; or they never have a split (no usable, finite ends). Empty
    // otherwise: every edge is looked at.
    std::vector<std::uint8_t> settled;
    std::vector<std::uint32_t> renamed;  // usable edges whose ends the mark has under another id
    if (incremental) settled.assign(first_new_edge, 1);
    double total_length = 0.0;
    for (std::uint64_t i = 0; i < first_new_edge; ++i) {
        const auto e = static_cast<std::uint32_t>(i);
        std::uint32_t a = 0, b = 0;
        if (!edge_ends(e, a, b)) continue;
        const Vec3 pa = verts[a].position();
        const Vec3 pb = verts[b].position();
        if (!is_finite(pa) || !is_finite(pb)) continue;
        edge_boxes.push_back(segment_box(pa, pb));
        edge_ids.push_back(e);
        total_length += std::sqrt(double(length_squared(pb - pa)));
        if (incremental) {
            if (written(verts, a) || written(verts, b)) {
                settled[e] = 0;
            } else if (e >= clean_before.size() || clean_before[e] != end_pair(a, b)) {
                settled[e] = 0;
                renamed.push_back(e);
            }
        }
    }
    // Whether a look at an edge has a split depends only on its ends and the vertices, so an
    // edge renumbered since (a rebuild of the faces) is as settled as the edge it was. The
    // ends are sorted only when that spares many looks.
    if (renamed.size() >= 1024) {
        std::sort(clean_before.begin(), clean_before.end());
        for (std::uint32_t e : renamed) {
            std::uint32_t a = 0, b = 0;
            edge_ends(e, a, b);
            settled[e] =
                std::binary_search(clean_before.begin(), clean_before.end(), end_pair(a, b));
        }
    }
    // Cells about as wide as the mean edge is long: an edge's box touches a few cells, each
    // holding a few points.
    grid.build(start_points, edge_ids.empty() ? 0.0 : total_length / double(edge_ids.size()));
    GrowingBoxIndex new_edge_index;
    std::uint64_t filed_edges = first_new_edge;
    std::vector<std::uint32_t> unfiled;  // new edges without usable ends, looked at every time
    // Unfiled edges take in every vertex at each look.
    std::vector<std::uint8_t> full_look;
    auto needs_full_look = [&](std::uint32_t e) { return e < full_look.size() && full_look[e]; };
    auto mark_full_look = [&](std::uint32_t e) {
        if (full_look.size() <= e) full_look.resize(std::size_t(e) + 1, 0);
        full_look[e] = 1;
    };
    // The vertex of the split split_edge refused at an edge's last look: it still qualifies at
    // the next one, so that look takes it in beside the vertices that came since.
    std::unordered_map<std::uint32_t, std::uint32_t> refused_at;
    auto file_new_edges = [&]() {
        for (; filed_edges < edges.size(); ++filed_edges) {
            const auto e = static_cast<std::uint32_t>(filed_edges);
            std::uint32_t a = 0, b = 0;
            if (edge_ends(e, a, b)) {
                const Vec3 pa = verts[a].position();
                const Vec3 pb = verts[b].position();
                // An edge with an end off the finite range never has a split. The short ones go
                // to the grid's cells, the others to the growing index.
                if (is_finite(pa) && is_finite(pb)) {
                    const Aabb box = segment_box(pa, pb);
                    if (!grid.add_edge(e, box, grow)) new_edge_index.add(e, box);
                }
            } else {
                unfiled.push_back(e);
                mark_full_look(e);
            }
        }
    };

    // The split the scan makes on edge e: the nearest vertex whose foot lies on the edge's
    // interior more than the tolerance from both ends, ties to the lower id; false if none.
    // The vertices looked at are all of the index, or only `among` when given: the nearest is
    // the least (distance, id) among those that qualify, whatever order they are met in.
    auto candidate = [&](std::uint32_t e, float& s_out, std::uint32_t& k_out,
                         const std::vector<std::uint32_t>* among = nullptr) {
        std::uint32_t a = 0, b = 0;
        if (!edge_ends(e, a, b)) return false;
        const Vec3 pa = verts[a].position();
        const Vec3 pb = verts[b].position();
        const Vec3 ab = pb - pa;
        const float len2 = dot(ab, ab);
        if (!(len2 > t2) || !is_finite(pa) || !is_finite(pb)) return false;
        float best = t2;
        std::uint32_t best_k = kNoId;
        float best_s = 0.0f;
        auto consider_at = [&](std::uint32_t k, Vec3 pk) {
            if (k == a || k == b) return;
            const float s = dot(pk - pa, ab) / len2;
            if (!(s > 0.0f && s < 1.0f)) return;
            const Vec3 m = pa + s * ab;
            const float d2 = length_squared(pk - m);
            if (!(d2 < best || (d2 == best && best_k != kNoId && k < best_k))) return;
            if (!(length_squared(m - pa) > t2) || !(length_squared(m - pb) > t2)) return;
            best = d2;
            best_k = k;
            best_s = s;
        };
        auto consider = [&](std::uint32_t k) { consider_at(k, verts[k].position()); };
        if (among != nullptr) {
            for (std::uint32_t k : *among) consider(k);
        } else {
            // The box the probe's first test keeps (every point it can meet lies in it).
            const double lo[3] = {std::min(double(pa.x), double(pb.x)) - grow,
                                  std::min(double(pa.y), double(pb.y)) - grow,
                                  std::min(double(pa.z), double(pb.z)) - grow};
            const double hi[3] = {std::max(double(pa.x), double(pb.x)) + grow,
                                  std::max(double(pa.y), double(pb.y)) + grow,
                                  std::max(double(pa.z), double(pb.z)) + grow};
            // A point outside the box cannot qualify: the cheap test spares the others'
            // projections.
            auto consider_in_box = [&](std::uint32_t k, Vec3 pk) {
                const double q[3] = {pk.x, pk.y, pk.z};
                for (int ax = 0; ax < 3; ++ax) {
                    if (q[ax] < lo[ax] || q[ax] > hi[ax]) return;
                }
                consider_at(k, pk);
            };
            if (!grid.visit_box(lo, hi, consider_in_box)) {
                const SegmentProbe probe(pa, pb, grow);
                auto meets = [&probe](const Aabb& box) { return probe.meets(box); };
                if (!start_bvh_built) {
                    std::vector<Aabb> boxes;
                    boxes.reserve(start_points.size());
                    for (const ScanGrid::Point& q : start_points) boxes.push_back(point_box(q.p));
                    bvh_build(start_bvh, boxes.data(), static_cast<std::uint32_t>(boxes.size()));
                    start_bvh_built = true;
                }
                bvh_walk(start_bvh, meets, [&](std::uint32_t i) {
                    consider_at(start_points[i].id, start_points[i].p);
                });
                added_vertex_index.walk(meets, consider);
            }
        }
        s_out = best_s;
        k_out = best_k;
        return best_k != kNoId;
    };

    // Edges below the cursor that a new vertex may have given a split, lowest first, each with
    // the new vertex that sent it. An edge below the cursor has been looked at with every
    // vertex there was, and vertices only come (none moves or goes), so its next look needs
    // only the vertices that sent it since: any vertex that qualifies lies within the reach
    // that sends it.
    using Recheck = std::pair<std::uint32_t, std::uint32_t>;  // edge, new vertex
    std::priority_queue<Recheck, std::vector<Recheck>, std::greater<>> recheck;
    // A settled edge had no split with the vertices there were at the last look, and its
    // ends have not changed: only the vertices written since can give it one, and they
    // send it as a new vertex does.
    if (!fresh.empty() && incremental) {
        std::vector<Aabb> boxes;
        boxes.reserve(fresh.size());
        for (const ScanGrid::Point& q : fresh) boxes.push_back(point_box(q.p));
        Bvh fresh_bvh;
        bvh_build(fresh_bvh, boxes.data(), static_cast<std::uint32_t>(boxes.size()));
        for (std::size_t i = 0; i < edge_ids.size(); ++i) {
            if (!settled[edge_ids[i]]) continue;
            const Aabb& box = edge_boxes[i];
            bvh_walk(
                fresh_bvh,
                [&](const Aabb& node) { return grown_box_meets(box, node.min, node.max, grow); },
                [&](std::uint32_t j) {
                    if (grown_box_holds(box, fresh[j].p, grow)) {
                        recheck.push({edge_ids[i], fresh[j].id});
                    }
                });
        }
    }
    // Edges whose look found a vertex to split at, for the mark.
    std::vector<std::uint32_t> found;
    std::vector<std::uint32_t> senders;
    std::uint64_t cursor = 0;
    std::uint64_t count = 0;
    while (count < budget) {
        // The cursor passes over the settled edges: they are looked at only when sent.
        while (cursor < settled.size() && settled[cursor]) ++cursor;
        std::uint32_t e = 0;
        bool full = true;
        if (!recheck.empty() && recheck.top().first < cursor) {
            e = recheck.top().first;
            senders.clear();
            while (!recheck.empty() && recheck.top().first == e) {
                if (senders.empty() || senders.back() != recheck.top().second) {
                    senders.push_back(recheck.top().second);
                }
                recheck.pop();
            }
            full = needs_full_look(e);
            const auto refused = refused_at.find(e);
            if (refused != refused_at.end()) senders.push_back(refused->second);
        } else if (cursor < edges.size()) {
            e = static_cast<std::uint32_t>(cursor++);
        } else {
            break;
        }
        float s = 0.0f;
        std::uint32_t k = kNoId;
        // Its look would change nothing: it may find a vertex, so the mark counts it as found.
        if (surely_refused(e)) {
            found.push_back(e);
            continue;
        }
        if (!candidate(e, s, k, full ? nullptr : &senders)) continue;
        found.push_back(e);
        const Mesh::SplitResult r = mesh.split_edge(e, s);
        if (!r.ok) {
            refused_at[e] = k;
            continue;
        }
        ++count;
        file_new_edges();
        const Vec3 p = verts[r.id].position();
        if (!is_finite(p)) continue;
        grid.add_point(r.id, p);
        added_vertex_index.add(r.id, point_box(p));
        if (!grid.edges_filed()) grid.file_edges(edge_boxes, grow);
        auto near = [&](std::uint32_t x) {
            if (x < cursor || (x < settled.size() && settled[x])) recheck.push({x, r.id});
        };
        auto holds = [&](const Aabb& box) { return grown_box_holds(box, p, grow); };
        grid.visit_edges_at(p, holds, [&](std::uint32_t i) {
            if (holds(edge_boxes[i])) near(edge_ids[i]);
        });
        grid.visit_added_edges_at(p, [&](std::uint32_t x, const Aabb& box) {
            if (holds(box)) near(x);
        });
        new_edge_index.walk(holds, near);
        for (std::uint32_t u : unfiled) near(u);
    }
    if (count > 0) mesh.touch(kDirtyAll);
    if (mark != nullptr && count < budget) {
        mark->mesh_serial = mesh.serial();
        mark->tolerance = tolerance;
        mark->clean_ends.assign(edges.size(), kNoEnds);
        for (std::uint64_t i = 0; i < edges.size(); ++i) {
            std::uint32_t a = 0, b = 0;
            if (edge_ends(static_cast<std::uint32_t>(i), a, b))
                mark->clean_ends[i] = end_pair(a, b);
        }
        for (std::uint32_t e : found) mark->clean_ends[e] = kNoEnds;
        mark->epoch = open_block_epoch();
    }
    return count;
}

std::uint64_t Mesh::split_edges_at_t_junctions(float tolerance, std::uint64_t budget) {
    return zelkor::split_edges_at_t_junctions(*this, tolerance, budget, nullptr);
}

}  // namespace zelkor
