// Splitting edges at T-junctions: the result of the pass-and-restart scan (the lowest edge
// that has a vertex on its interior is split at the nearest such vertex's foot, then the scan
// starts again), found through box hierarchies over the vertices and edges. A split only
// adds a vertex, so after one the only earlier edges that need a second look are those
// passing near the new vertex; O((V + E) log(V + E)) plus the rebuilt rings for ordinary
// models.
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

bool grown_box_holds(const Aabb& box, Vec3 p, double grow) {
    return double(p.x) >= double(box.min.x) - grow && double(p.x) <= double(box.max.x) + grow &&
           double(p.y) >= double(box.min.y) - grow && double(p.y) <= double(box.max.y) + grow &&
           double(p.z) >= double(box.min.z) - grow && double(p.z) <= double(box.max.z) + grow;
}

}  // namespace

std::uint64_t Mesh::split_edges_at_t_junctions(float tolerance, std::uint64_t budget) {
    if (!(tolerance > 0.0f)) return 0;
    const float t2 = tolerance * tolerance;
    // With an infinite squared tolerance no foot point can lie beyond it from both ends.
    if (std::isinf(t2) || budget == 0 || edges_.empty()) return 0;

    double extent = 0.0;
    for (const Vertex& v : vertices_) {
        if (v.alive) extent = finite_extent(extent, v.position());
    }
    // Every vertex that can be a candidate lies within this distance of the edge: the reach
    // of the squared test plus the rounding of the foot point.
    const double grow = reach_for_squared_limit(t2) * 1.01 + extent * 0x1p-18 + 1e-30;

    GrowingBoxIndex vertex_index;
    for (std::uint64_t k = 0; k < vertices_.size(); ++k) {
        const Vertex& v = vertices_[k];
        if (v.alive && is_finite(v.position())) {
            vertex_index.append(static_cast<std::uint32_t>(k), point_box(v.position()));
        }
    }
    vertex_index.index_tail();

    // The end vertices of an edge that the scan looks at, or false.
    auto edge_ends = [&](std::uint32_t e, std::uint32_t& a, std::uint32_t& b) {
        if (e >= edges_.size() || !edges_[e].alive) return false;
        const std::uint32_t h = edges_[e].half_edge;
        if (h >= half_edges_.size()) return false;
        const std::uint32_t tw = half_edges_[h].twin;
        if (tw >= half_edges_.size()) return false;
        a = half_edges_[h].vertex;
        b = half_edges_[tw].vertex;
        const std::uint64_t vc = vertices_.size();
        return a < vc && b < vc && vertices_[a].alive && vertices_[b].alive;
    };
    // The edges that exist at the start, in one hierarchy, and the edges the splits make, in
    // a growing index, each under its own segment's box.
    const std::uint64_t first_new_edge = edges_.size();
    std::vector<Aabb> edge_boxes;
    std::vector<std::uint32_t> edge_ids;
    for (std::uint64_t i = 0; i < first_new_edge; ++i) {
        const auto e = static_cast<std::uint32_t>(i);
        std::uint32_t a = 0, b = 0;
        if (!edge_ends(e, a, b)) continue;
        const Vec3 pa = vertices_[a].position();
        const Vec3 pb = vertices_[b].position();
        if (!is_finite(pa) || !is_finite(pb)) continue;
        edge_boxes.push_back(segment_box(pa, pb));
        edge_ids.push_back(e);
    }
    // Only a split asks the hierarchy anything: built at the first one.
    Bvh edge_bvh;
    bool edge_bvh_built = false;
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
        for (; filed_edges < edges_.size(); ++filed_edges) {
            const auto e = static_cast<std::uint32_t>(filed_edges);
            std::uint32_t a = 0, b = 0;
            if (edge_ends(e, a, b)) {
                const Vec3 pa = vertices_[a].position();
                const Vec3 pb = vertices_[b].position();
                // An edge with an end off the finite range never has a split.
                if (is_finite(pa) && is_finite(pb)) new_edge_index.add(e, segment_box(pa, pb));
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
        const Vec3 pa = vertices_[a].position();
        const Vec3 pb = vertices_[b].position();
        const Vec3 ab = pb - pa;
        const float len2 = dot(ab, ab);
        if (!(len2 > t2) || !is_finite(pa) || !is_finite(pb)) return false;
        float best = t2;
        std::uint32_t best_k = kNoId;
        float best_s = 0.0f;
        auto consider = [&](std::uint32_t k) {
            if (k == a || k == b) return;
            const Vec3 pk = vertices_[k].position();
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
        if (among != nullptr) {
            for (std::uint32_t k : *among) consider(k);
        } else {
            const SegmentProbe probe(pa, pb, grow);
            vertex_index.walk([&probe](const Aabb& box) { return probe.meets(box); }, consider);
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
    std::vector<std::uint32_t> senders;
    std::uint64_t cursor = 0;
    std::uint64_t count = 0;
    while (count < budget) {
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
        } else if (cursor < edges_.size()) {
            e = static_cast<std::uint32_t>(cursor++);
        } else {
            break;
        }
        float s = 0.0f;
        std::uint32_t k = kNoId;
        if (!candidate(e, s, k, full ? nullptr : &senders)) continue;
        const SplitResult r = split_edge(e, s);
        if (!r.ok) {
            refused_at[e] = k;
            continue;
        }
        ++count;
        file_new_edges();
        const Vec3 p = vertices_[r.id].position();
        if (!is_finite(p)) continue;
        vertex_index.add(r.id, point_box(p));
        if (!edge_bvh_built) {
            bvh_build(edge_bvh, edge_boxes.data(), static_cast<std::uint32_t>(edge_boxes.size()));
            edge_bvh_built = true;
        }
        auto near = [&](std::uint32_t x) {
            if (x < cursor) recheck.push({x, r.id});
        };
        auto holds = [&](const Aabb& box) { return grown_box_holds(box, p, grow); };
        bvh_walk(edge_bvh, holds, [&](std::uint32_t i) { near(edge_ids[i]); });
        new_edge_index.walk(holds, near);
        for (std::uint32_t u : unfiled) near(u);
    }
    if (count > 0) touch(kDirtyAll);
    return count;
}

}  // namespace zelkor
