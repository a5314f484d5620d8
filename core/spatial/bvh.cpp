// Builds and walks of the box hierarchies: median splits by nth-element selection along the
// longest axis of the item centres (Bvh) or of the node box (RayBvh), leaves of at most four.
#include "core/spatial/bvh.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/foundation/parallel.h"

namespace zelkor {

namespace {

float centre_on(const Aabb& b, int axis) {
    switch (axis) {
        case 0:
            return (b.min.x + b.max.x) * 0.5f;
        case 1:
            return (b.min.y + b.max.y) * 0.5f;
        default:
            return (b.min.z + b.max.z) * 0.5f;
    }
}

// x when its extent is at least the others, else y when at least z, else z.
int longest_axis(Vec3 extent) {
    if (extent.x >= extent.y && extent.x >= extent.z) return 0;
    if (extent.y >= extent.z) return 1;
    return 2;
}

// An item beside its box, so that the build reads and moves boxes in order instead of through
// the item order.
struct BuildItem {
    Aabb box;
    std::uint32_t item;
};

// The box of the items of work[begin, end) and the axis a split of them takes: the longest
// axis of their centres' box.
int run_box_and_axis(const BuildItem* work, std::uint32_t begin, std::uint32_t end, Aabb& box) {
    Aabb centres;
    for (std::uint32_t i = begin; i < end; ++i) {
        const Aabb& b = work[i].box;
        box.expand(b);
        centres.include_point(Vec3{centre_on(b, 0), centre_on(b, 1), centre_on(b, 2)});
    }
    return longest_axis(centres.max - centres.min);
}

// Puts the median item of work[begin, end) along the axis at begin + (end - begin) / 2, the
// lower half before it and the upper half after, and returns that place.
std::uint32_t split_run(BuildItem* work, std::uint32_t begin, std::uint32_t end, int axis) {
    const std::uint32_t mid = begin + (end - begin) / 2;
    std::nth_element(work + begin, work + mid, work + end,
                     [axis](const BuildItem& a, const BuildItem& b) {
                         return centre_on(a.box, axis) < centre_on(b.box, axis);
                     });
    return mid;
}

// The node over work[begin, end), which stands for the item-order run from base + begin: the
// selection makes the same comparisons as one through the item order, so the same moves and
// the same order.
void build_carried_node(Bvh& bvh, std::uint32_t node, std::vector<BuildItem>& work,
                        std::uint32_t base, std::uint32_t begin, std::uint32_t end) {
    Aabb box;
    const int axis = run_box_and_axis(work.data(), begin, end, box);
    bvh.nodes[node].box = box;
    const std::uint32_t count = end - begin;
    if (count <= 4) {
        bvh.nodes[node].first = base + begin;
        bvh.nodes[node].count = count;
        return;
    }
    const std::uint32_t mid = split_run(work.data(), begin, end, axis);
    const auto child = static_cast<std::uint32_t>(bvh.nodes.size());
    bvh.nodes.emplace_back();
    bvh.nodes.emplace_back();
    bvh.nodes[node].first = child;
    bvh.nodes[node].count = 0;
    build_carried_node(bvh, child, work, base, begin, mid);
    build_carried_node(bvh, child + 1, work, base, mid, end);
}

using SubtreeSizes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The nodes a run of COUNT items takes in a hierarchy (a Bvh or a RayBvh, which split alike):
// its own and, above four items, those of its two halves (count / 2 and the rest). The runs
// at one depth differ by at most one item, so a short table of the counts met serves.
std::uint32_t subtree_nodes(std::uint32_t count, SubtreeSizes& known) {
    if (count <= 4) return 1;
    for (const auto& [c, nodes] : known) {
        if (c == count) return nodes;
    }
    const std::uint32_t half = count / 2;
    const std::uint32_t nodes = 1 + subtree_nodes(half, known) + subtree_nodes(count - half, known);
    known.emplace_back(count, nodes);
    return nodes;
}

}  // namespace

void bvh_build(Bvh& bvh, const Aabb* boxes, std::uint32_t n) {
    bvh.nodes.clear();
    bvh.item_order.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) bvh.item_order[i] = i;
    if (n == 0) return;
    bvh.nodes.reserve(std::size_t(n / 2) * 2 + 4);
    bvh.nodes.emplace_back();
    bvh_build_node(bvh, 0, boxes, 0, n);
}

void bvh_build_node(Bvh& bvh, std::uint32_t node, const Aabb* boxes, std::uint32_t begin,
                    std::uint32_t end) {
    std::vector<BuildItem> work(end - begin);
    for (std::uint32_t i = begin; i < end; ++i) {
        work[i - begin] = {boxes[bvh.item_order[i]], bvh.item_order[i]};
    }
    build_carried_node(bvh, node, work, begin, 0, end - begin);
    for (std::uint32_t i = begin; i < end; ++i) bvh.item_order[i] = work[i - begin].item;
}

LazyBvh::LazyBvh(std::vector<Aabb> boxes) {
    auto state = std::make_shared<State>();
    for (const Aabb& b : boxes) state->root.expand(b);
    state->boxes = std::move(boxes);
    state_ = std::move(state);
}

namespace {

// Aabb::expand and Aabb::include_point with the same comparisons in the same order (so the
// same result, not-a-number coordinates and signed zeros included), written out so that an
// opening's loop keeps both boxes in registers.
[[gnu::always_inline]] inline void expand_box(Aabb& box, const Aabb& o) {
    box.min = {std::min(std::min(box.min.x, o.min.x), o.max.x),
               std::min(std::min(box.min.y, o.min.y), o.max.y),
               std::min(std::min(box.min.z, o.min.z), o.max.z)};
    box.max = {std::max(std::max(box.max.x, o.min.x), o.max.x),
               std::max(std::max(box.max.y, o.min.y), o.max.y),
               std::max(std::max(box.max.z, o.min.z), o.max.z)};
}

[[gnu::always_inline]] inline void include_centre(Aabb& box, Vec3 p) {
    box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
    box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
}

[[gnu::always_inline]] inline float coordinate(Vec3 p, int axis) {
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

}  // namespace

// Opening works on the item order itself: each item's centre is worked out once here, and a
// split selects over (centre, item) pairs, the comparisons build_carried_node makes on its
// work list, so the same moves and the same order.
const Bvh& LazyBvh::prepare() const {
    const State& s = *state_;
    std::call_once(s.once, [&s] {
        const auto n = static_cast<std::uint32_t>(s.boxes.size());
        if (n == 0) {
            s.boxes = {};
            s.complete.store(1, std::memory_order_release);
            return;
        }
        s.centres.resize(n);
        s.bvh.item_order.resize(n);
        Aabb centres;
        for (std::uint32_t i = 0; i < n; ++i) {
            const Aabb& b = s.boxes[i];
            const Vec3 c{centre_on(b, 0), centre_on(b, 1), centre_on(b, 2)};
            s.centres[i] = c;
            s.bvh.item_order[i] = i;
            include_centre(centres, c);
        }
        const std::uint32_t total = subtree_nodes(n, s.subtree_sizes);
        s.bvh.nodes.resize(total);
        s.pending.resize(total);
        s.opened = std::make_unique<std::atomic<std::uint8_t>[]>(total);
        for (std::uint32_t k = 0; k < total; ++k) s.opened[k].store(0, std::memory_order_relaxed);
        s.left_to_open = total;
        s.bvh.nodes[0].box = s.root;
        s.pending[0] =
            Pending{0, n, 1, static_cast<std::uint8_t>(longest_axis(centres.max - centres.min))};
    });
    s.ready.store(1, std::memory_order_release);
    return s.bvh;
}

void LazyBvh::open(std::uint32_t k) const {
    const State& s = *state_;
    const std::lock_guard<std::mutex> hold(s.lock);
    if (s.opened[k].load(std::memory_order_relaxed) == 0) open_locked(s, k);
}

// The node's run was settled by its parent's split; a leaf takes it as its items, an inner
// node splits it and gives each half its box and the places the eager build gives them.
void LazyBvh::open_locked(const State& s, std::uint32_t k) const {
    const Pending p = s.pending[k];
    BvhNode& node = s.bvh.nodes[k];
    const std::uint32_t count = p.end - p.begin;
    if (count <= 4) {
        node.first = p.begin;
        node.count = count;
    } else {
        std::uint32_t* order = s.bvh.item_order.data() + p.begin;
        // A run's split keys beside its items; one list a thread, kept between openings.
        thread_local std::vector<std::pair<float, std::uint32_t>> keyed_list;
        if (keyed_list.size() < count) keyed_list.resize(count);
        std::pair<float, std::uint32_t>* keyed = keyed_list.data();
        const Vec3* centres = s.centres.data();
        const Aabb* boxes = s.boxes.data();
        // One loop per axis, so that the loop reads one coordinate without a choice per item.
        auto fill_keys = [&](auto axis) {
            for (std::uint32_t i = 0; i < count; ++i) {
                keyed[i] = {coordinate(centres[order[i]], decltype(axis)::value), order[i]};
            }
        };
        if (p.axis == 0) {
            fill_keys(std::integral_constant<int, 0>{});
        } else if (p.axis == 1) {
            fill_keys(std::integral_constant<int, 1>{});
        } else {
            fill_keys(std::integral_constant<int, 2>{});
        }
        const std::uint32_t half = count / 2;
        std::nth_element(keyed, keyed + half, keyed + count,
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        const std::uint32_t child = p.next_free;
        node.first = child;
        node.count = 0;
        const std::uint32_t halves[3] = {0, half, count};
        std::uint32_t next_free = child + 2;
        for (std::uint32_t c = 0; c < 2; ++c) {
            Aabb box;
            Aabb centre_box;
            for (std::uint32_t i = halves[c]; i < halves[c + 1]; ++i) {
                const std::uint32_t item = keyed[i].second;
                order[i] = item;
                expand_box(box, boxes[item]);
                include_centre(centre_box, centres[item]);
            }
            const std::uint32_t run = halves[c + 1] - halves[c];
            s.bvh.nodes[child + c].box = box;
            s.pending[child + c] =
                Pending{p.begin + halves[c], p.begin + halves[c + 1], next_free,
                        static_cast<std::uint8_t>(longest_axis(centre_box.max - centre_box.min))};
            next_free += subtree_nodes(run, s.subtree_sizes) - 1;
        }
    }
    s.opened[k].store(1, std::memory_order_release);
    if (--s.left_to_open == 0) {
        s.boxes = {};
        s.centres = {};
        s.pending = {};
        s.subtree_sizes = {};
        s.complete.store(1, std::memory_order_release);
    }
}

const Bvh& LazyBvh::built() const {
    static const Bvh kNone;
    if (!state_) return kNone;
    const State& s = *state_;
    const Bvh& bvh = prepared();
    if (s.complete.load(std::memory_order_acquire) != 0) return bvh;
    const std::lock_guard<std::mutex> hold(s.lock);
    // A parent's place comes before its children's, so one pass in place order opens every
    // node after its parent.
    const auto total = static_cast<std::uint32_t>(bvh.nodes.size());
    for (std::uint32_t k = 0; k < total && s.left_to_open > 0; ++k) {
        if (s.opened[k].load(std::memory_order_relaxed) == 0) open_locked(s, k);
    }
    return bvh;
}

bool LazyBvh::scan_instead(std::uint32_t scans) const {
    if (!state_ || state_->ready.load(std::memory_order_acquire) != 0) return false;
    return state_->scans.fetch_add(1, std::memory_order_relaxed) < scans;
}

const Aabb& LazyBvh::root_box() const {
    static const Aabb kEmpty;
    return state_ ? state_->root : kEmpty;
}

// ---------------------------------------------------------------- RayBvh

void RayBvh::add_item(std::uint32_t id, const Aabb& box) {
    items_.push_back(Item{id, box});
    scene_box_.expand(box);
}

namespace {

// Runs of at most this many items are built whole by one thread.
constexpr std::uint32_t kRaySubtreeGrain = 16384;

struct RaySubtree {
    std::uint32_t first;
    std::uint32_t count;
    std::uint32_t node;
};

// Fills NODES[SELF] over its run of ORDER: the run's box, and above four items a split at the
// median of the box centres along the box's longest axis, the left half's subtree next after
// SELF and the right one's after it. The halves are appended to CHILDREN.
void fill_ray_node(const std::vector<RayBvh::Item>& items, std::vector<std::uint32_t>& order,
                   std::vector<RayBvh::Node>& nodes, RaySubtree run, SubtreeSizes& sizes,
                   std::vector<RaySubtree>& children) {
    const auto [first, count, self] = run;
    // Aabb::expand item by item, in order, written out here so that the loop keeps the box
    // in registers.
    Aabb box;
    for (std::uint32_t i = first; i < first + count; ++i) {
        const Aabb& o = items[order[i]].box;
        box.min = {std::min({box.min.x, o.min.x, o.max.x}), std::min({box.min.y, o.min.y, o.max.y}),
                   std::min({box.min.z, o.min.z, o.max.z})};
        box.max = {std::max({box.max.x, o.min.x, o.max.x}), std::max({box.max.y, o.min.y, o.max.y}),
                   std::max({box.max.z, o.min.z, o.max.z})};
    }
    nodes[self] = RayBvh::Node{box, -1, -1, first, count};
    if (count <= 4) return;
    const int axis = longest_axis(box.max - box.min);
    const std::uint32_t half = count / 2;
    // The selection runs over (centre, item) pairs side by side rather than through the order
    // into the items: the same comparisons, so the same moves and the same order, without a
    // scattered read for each.
    thread_local std::vector<std::pair<float, std::uint32_t>> keyed;
    keyed.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t item = order[first + i];
        keyed[i] = {centre_on(items[item].box, axis), item};
    }
    std::nth_element(keyed.begin(), keyed.begin() + half, keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::uint32_t i = 0; i < count; ++i) order[first + i] = keyed[i].second;
    const std::uint32_t left = self + 1;
    const std::uint32_t right = left + subtree_nodes(half, sizes);
    nodes[self].left = static_cast<std::int32_t>(left);
    nodes[self].right = static_cast<std::int32_t>(right);
    children.push_back({first, half, left});
    children.push_back({first + half, count - half, right});
}

// Fills the whole subtree of RUN, depth first.
void fill_ray_subtree(const std::vector<RayBvh::Item>& items, std::vector<std::uint32_t>& order,
                      std::vector<RayBvh::Node>& nodes, RaySubtree run, SubtreeSizes& sizes) {
    std::vector<RaySubtree> pending{run};
    while (!pending.empty()) {
        const RaySubtree next = pending.back();
        pending.pop_back();
        fill_ray_node(items, order, nodes, next, sizes, pending);
    }
}

}  // namespace

void RayBvh::build() {
    const auto n = static_cast<std::uint32_t>(items_.size());
    item_order_.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) item_order_[i] = i;
    nodes_.clear();
    root_ = -1;
    if (n == 0) return;
    // Each subtree's place in the node list is known from its item count, and the runs of one
    // depth do not overlap: the large runs are split a depth at a time, each depth's runs on
    // several threads, and the runs below the grain are then built whole, one per thread,
    // straight into their places. The nodes are those of one build_node call.
    SubtreeSizes sizes;
    nodes_.resize(subtree_nodes(n, sizes));
    std::vector<RaySubtree> depth{{0, n, 0}};
    std::vector<RaySubtree> small;
    while (!depth.empty()) {
        std::vector<RaySubtree> large;
        for (const RaySubtree& run : depth) {
            (run.count <= kRaySubtreeGrain ? small : large).push_back(run);
        }
        std::vector<std::vector<RaySubtree>> halves(large.size());
        parallel_chunks(large.size(), 1, [&](std::uint64_t r, std::uint64_t, std::uint64_t) {
            SubtreeSizes own;
            fill_ray_node(items_, item_order_, nodes_, large[r], own, halves[r]);
        });
        depth.clear();
        for (const auto& h : halves) depth.insert(depth.end(), h.begin(), h.end());
    }
    parallel_chunks(small.size(), 1, [&](std::uint64_t r, std::uint64_t, std::uint64_t) {
        SubtreeSizes own;
        fill_ray_subtree(items_, item_order_, nodes_, small[r], own);
    });
    root_ = 0;
}

std::int32_t RayBvh::build_node(std::uint32_t first, std::uint32_t count) {
    const auto self = static_cast<std::uint32_t>(nodes_.size());
    SubtreeSizes sizes;
    nodes_.resize(self + subtree_nodes(count, sizes));
    fill_ray_subtree(items_, item_order_, nodes_, {first, count, self}, sizes);
    return static_cast<std::int32_t>(self);
}

template <class Hit>
void RayBvh::walk_ray(Vec3 o, Vec3 d, float t_max, Hit&& hit) const {
    if (root_ < 0 || items_.empty()) return;
    float t0 = 0.0f;
    if (!ray_hits_box(o, d, scene_box_, t_max, t0)) return;
    constexpr int kStack = 64;
    std::int32_t stack[kStack];
    int top = 0;
    stack[top++] = root_;
    while (top > 0) {
        const Node& node = nodes_[stack[--top]];
        if (!ray_hits_box(o, d, node.box, t_max, t0)) continue;
        if (node.left >= 0) {
            if (top + 2 <= kStack) {
                stack[top++] = node.left;
                stack[top++] = node.right;
            }
            continue;
        }
        for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
            const Item& item = items_[item_order_[i]];
            if (ray_hits_box(o, d, item.box, t_max, t0)) hit(t0, item.id);
        }
    }
}

void RayBvh::ray_candidates_sorted(Vec3 o, Vec3 d, float t_max, std::vector<std::uint32_t>& ids,
                                   std::vector<float>* params) const {
    ids.clear();
    if (params != nullptr) params->clear();
    std::vector<std::pair<float, std::uint32_t>> hits;
    walk_ray(o, d, t_max, [&](float t0, std::uint32_t id) { hits.emplace_back(t0, id); });
    std::sort(hits.begin(), hits.end());
    ids.reserve(hits.size());
    for (const auto& [t0, id] : hits) {
        ids.push_back(id);
        if (params != nullptr) params->push_back(t0);
    }
}

void RayBvh::ray_candidates(Vec3 o, Vec3 d, float t_max, std::vector<std::uint32_t>& ids) const {
    ids.clear();
    walk_ray(o, d, t_max, [&](float, std::uint32_t id) { ids.push_back(id); });
}

}  // namespace zelkor
