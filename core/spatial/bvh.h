// Box hierarchies: Bvh (nodes and an item order over a caller's box array, walked with a fixed
// stack of 96) and RayBvh (items kept inside, ray candidates with a fixed stack of 64), plus
// the inclusive box overlap test and the ray slab test. Builds cost O(n log n) by median
// selection; walks allocate nothing but their results.
#pragma once
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

struct BvhNode {
    Aabb box;
    std::uint32_t first = 0;  // inner: first child (the second is first + 1); leaf: item run
    std::uint32_t count = 0;  // 0 for an inner node, 1 to 4 for a leaf
};

struct Bvh {
    std::vector<BvhNode> nodes;             // node 0 is the root; empty without items
    std::vector<std::uint32_t> item_order;  // permutation of the caller's box indices
};

// Replaces the hierarchy by one over boxes[0 .. n-1] (read during the build only).
void bvh_build(Bvh& bvh, const Aabb* boxes, std::uint32_t n);
// Fills node `node` over item order [begin, end) and recurses into its children.
void bvh_build_node(Bvh& bvh, std::uint32_t node, const Aabb* boxes, std::uint32_t begin,
                    std::uint32_t end);

// A Bvh over boxes it keeps until a walk first needs it, then built node by node as walks
// reach the nodes: a walk pays for the nodes it opens, not for the whole hierarchy. Every
// node opened is the one bvh_build makes, at the same place in the node list, over the same
// run of the item order (the splits depend only on the run's items, and the places only on
// the counts), so walk gives what bvh_walk over bvh_build gives, and built() (every node
// opened) is the eager build. Copies share the boxes and the nodes opened; walking and asking
// from several threads at once is safe.
class LazyBvh {
  public:
    LazyBvh() = default;
    explicit LazyBvh(std::vector<Aabb> boxes);
    // The whole hierarchy: every node not yet opened is opened first.
    const Bvh& built() const;
    // The root node's box (every item box taken in, in item order); empty without items.
    const Aabb& root_box() const;

    // bvh_walk's traversal over the hierarchy, opening each node the walk reaches whose box
    // passes node_test.
    template <class NodeTest, class Item>
    void walk(NodeTest&& node_test, Item&& item) const;

    // True while no walk has prepared the hierarchy and fewer than `scans` earlier calls said
    // so: a caller that wants a set of items, not their walk order, may then test every item
    // instead, which for a few questions costs less than opening the nodes.
    bool scan_instead(std::uint32_t scans) const;

    // A node's run of the item order, the first free place in the node list when it is opened
    // (where its children go) and the axis it splits along.
    struct Pending {
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
        std::uint32_t next_free = 0;
        std::uint8_t axis = 0;
    };

  private:
    struct State {
        mutable std::mutex lock;
        mutable std::once_flag once;
        // The item boxes, and from the first walk each item's centre, read by every opening
        // until the last node is open; the runs are split in place in the item order.
        mutable std::vector<Aabb> boxes;
        mutable std::vector<Vec3> centres;
        Aabb root;
        mutable Bvh bvh;  // node list sized in full at the first walk; nodes filled as opened
        mutable std::vector<Pending> pending;
        // The node counts of the run sizes met (read and grown under the lock).
        mutable std::vector<std::pair<std::uint32_t, std::uint32_t>> subtree_sizes;
        // Per node: 1 once opened (its first and count, a leaf's item run, its children's
        // boxes written).
        mutable std::unique_ptr<std::atomic<std::uint8_t>[]> opened;
        mutable std::uint32_t left_to_open = 0;
        mutable std::atomic<std::uint8_t> ready{0};  // the node list is prepared
        mutable std::atomic<std::uint32_t> scans{0};  // items tested in place of a walk
        mutable std::atomic<std::uint8_t> complete{0};
    };
    // The node list, ready for walks (sized, the root's box in place).
    const Bvh& prepared() const {
        return state_->ready.load(std::memory_order_acquire) != 0 ? state_->bvh : prepare();
    }
    const Bvh& prepare() const;
    // Opens node k (its box passed a walk's test) when no walk did yet.
    void open(std::uint32_t k) const;
    void open_locked(const State& s, std::uint32_t k) const;
    std::shared_ptr<const State> state_;
};

// Inclusive on all six faces: touching boxes overlap.
[[gnu::always_inline]] inline bool boxes_overlap(const Aabb& query, const Aabb& node) {
    return query.max.x >= node.min.x && node.max.x >= query.min.x && query.max.y >= node.min.y &&
           node.max.y >= query.min.y && query.max.z >= node.min.z && node.max.z >= query.min.z;
}

// One axis of the slab test: narrows [t0, t1] to the slab; false once it is empty. A
// direction with |d| < 1e-12 needs lo <= o <= hi.
[[gnu::always_inline]] inline bool ray_slab_axis(float o, float d, float lo, float hi,
                                                float& t0, float& t1) {
    if (std::fabs(d) < 1e-12f) return lo <= o && o <= hi;
    float ta = (lo - o) / d;
    float tb = (hi - o) / d;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    return t0 <= t1;
}

// Slab test of the ray o + t d against a box: false on a miss, else the interval [t0, t1]
// (t0 negative when o lies inside). An axis with |d| < 1e-12 needs min <= o <= max. Inline:
// it is the inner step of every ray walk.
[[gnu::always_inline]] inline bool ray_box_slab(Vec3 o, Vec3 d, const Aabb& box, float& t0,
                                               float& t1) {
    t0 = -1e30f;
    t1 = 1e30f;
    return ray_slab_axis(o.x, d.x, box.min.x, box.max.x, t0, t1) &&
           ray_slab_axis(o.y, d.y, box.min.y, box.max.y, t0, t1) &&
           ray_slab_axis(o.z, d.z, box.min.z, box.max.z, t0, t1);
}

// A slab hit within the maximum parameter: t1 >= 0 and t0 <= t_max; t0 is written.
[[gnu::always_inline]] inline bool ray_hits_box(Vec3 origin, Vec3 direction, const Aabb& box,
                                               float t_max, float& t0) {
    float t1 = 0.0f;
    if (!ray_box_slab(origin, direction, box, t0, t1)) return false;
    return t1 >= 0.0f && t0 <= t_max;
}

inline constexpr int kBvhStackSize = 96;

// The traversal rule of every Bvh walk: a stack of at most 96 nodes from the root; a node
// whose box fails node_test(box) is skipped; a leaf hands its items to item(i) in item-order
// sequence; an inner node pushes first, then first + 1 (so the second subtree comes first),
// unless the stack would then hold more than 96 entries. open(k) is called for each node k
// whose box passed, before its first and count are read.
template <class Open, class NodeTest, class Item>
void bvh_walk_opening(const Bvh& bvh, Open&& open, NodeTest&& node_test, Item&& item) {
    if (bvh.nodes.empty()) return;
    std::uint32_t stack[kBvhStackSize];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const std::uint32_t k = stack[--top];
        const BvhNode& node = bvh.nodes[k];
        if (!node_test(node.box)) continue;
        open(k);
        if (node.count > 0) {
            for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
                item(bvh.item_order[i]);
            }
        } else if (top + 2 <= kBvhStackSize) {
            stack[top++] = node.first;
            stack[top++] = node.first + 1;
        }
    }
}

template <class NodeTest, class Item>
void bvh_walk(const Bvh& bvh, NodeTest&& node_test, Item&& item) {
    bvh_walk_opening(bvh, [](std::uint32_t) {}, node_test, item);
}

template <class NodeTest, class Item>
void LazyBvh::walk(NodeTest&& node_test, Item&& item) const {
    if (!state_) return;
    const Bvh& bvh = prepared();
    const State& s = *state_;
    if (s.complete.load(std::memory_order_acquire) != 0) {
        bvh_walk(bvh, node_test, item);
        return;
    }
    bvh_walk_opening(
        bvh,
        [this, &s](std::uint32_t k) {
            if (s.opened[k].load(std::memory_order_acquire) == 0) open(k);
        },
        node_test, item);
}

// A hierarchy that keeps its items and answers ray queries (the ray-caster's triangles).
class RayBvh {
  public:
    struct Item {
        std::uint32_t id = 0;
        Aabb box;
    };
    struct Node {
        Aabb box;
        std::int32_t left = -1;  // -1 for a leaf
        std::int32_t right = -1;
        std::uint32_t first = 0;  // run of the item order (inner nodes keep all of theirs)
        std::uint32_t count = 0;
    };

    // Room for N items in all, so that adding them grows the list once.
    void reserve_items(std::size_t n) { items_.reserve(n); }
    // Appends the item and grows the scene box.
    void add_item(std::uint32_t id, const Aabb& box);
    // Builds the nodes over the items added so far.
    void build();
    std::int32_t build_node(std::uint32_t first, std::uint32_t count);

    // Clears both outputs, then gives the ids (and entry parameters) of every item whose box
    // the ray enters within t_max, by entry parameter ascending, ties by id.
    void ray_candidates_sorted(Vec3 origin, Vec3 direction, float t_max,
                               std::vector<std::uint32_t>& ids,
                               std::vector<float>* params = nullptr) const;
    // The same items, in the order they are met, unsorted.
    void ray_candidates(Vec3 origin, Vec3 direction, float t_max,
                        std::vector<std::uint32_t>& ids) const;

    const std::vector<Item>& items() const { return items_; }
    const std::vector<std::uint32_t>& item_order() const { return item_order_; }
    const std::vector<Node>& nodes() const { return nodes_; }
    std::int32_t root() const { return root_; }
    const Aabb& scene_box() const { return scene_box_; }

  private:
    template <class Hit>
    void walk_ray(Vec3 origin, Vec3 direction, float t_max, Hit&& hit) const;

    std::vector<Item> items_;
    std::vector<std::uint32_t> item_order_;
    std::vector<Node> nodes_;
    std::int32_t root_ = -1;
    Aabb scene_box_;
};

}  // namespace zelkor
