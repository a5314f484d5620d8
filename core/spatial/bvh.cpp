// Builds and walks of the box hierarchies: median splits by nth-element selection along the
// longest axis of the item centres (Bvh) or of the node box (RayBvh), leaves of at most four.
#include "core/spatial/bvh.h"

#include <algorithm>
#include <cmath>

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

bool slab_axis(float o, float d, float lo, float hi, float& t0, float& t1) {
    if (std::fabs(d) < 1e-12f) return lo <= o && o <= hi;
    float ta = (lo - o) / d;
    float tb = (hi - o) / d;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    return t0 <= t1;
}

}  // namespace

bool ray_box_slab(Vec3 o, Vec3 d, const Aabb& box, float& t0, float& t1) {
    t0 = -1e30f;
    t1 = 1e30f;
    return slab_axis(o.x, d.x, box.min.x, box.max.x, t0, t1) &&
           slab_axis(o.y, d.y, box.min.y, box.max.y, t0, t1) &&
           slab_axis(o.z, d.z, box.min.z, box.max.z, t0, t1);
}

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
    Aabb box;
    Aabb centres;
    for (std::uint32_t i = begin; i < end; ++i) {
        const Aabb& b = boxes[bvh.item_order[i]];
        box.expand(b);
        centres.include_point(Vec3{centre_on(b, 0), centre_on(b, 1), centre_on(b, 2)});
    }
    bvh.nodes[node].box = box;
    const std::uint32_t count = end - begin;
    if (count <= 4) {
        bvh.nodes[node].first = begin;
        bvh.nodes[node].count = count;
        return;
    }
    const int axis = longest_axis(centres.max - centres.min);
    const std::uint32_t mid = begin + count / 2;
    std::nth_element(bvh.item_order.begin() + begin, bvh.item_order.begin() + mid,
                     bvh.item_order.begin() + end, [&](std::uint32_t a, std::uint32_t b) {
                         return centre_on(boxes[a], axis) < centre_on(boxes[b], axis);
                     });
    const auto child = static_cast<std::uint32_t>(bvh.nodes.size());
    bvh.nodes.emplace_back();
    bvh.nodes.emplace_back();
    bvh.nodes[node].first = child;
    bvh.nodes[node].count = 0;
    bvh_build_node(bvh, child, boxes, begin, mid);
    bvh_build_node(bvh, child + 1, boxes, mid, end);
}

// ---------------------------------------------------------------- RayBvh

void RayBvh::add_item(std::uint32_t id, const Aabb& box) {
    items_.push_back(Item{id, box});
    scene_box_.expand(box);
}

void RayBvh::build() {
    const auto n = static_cast<std::uint32_t>(items_.size());
    item_order_.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) item_order_[i] = i;
    nodes_.clear();
    root_ = -1;
    if (n == 0) return;
    nodes_.reserve(std::size_t(2) * n);
    root_ = build_node(0, n);
}

std::int32_t RayBvh::build_node(std::uint32_t first, std::uint32_t count) {
    Aabb box;
    for (std::uint32_t i = first; i < first + count; ++i) box.expand(items_[item_order_[i]].box);
    const auto self = static_cast<std::int32_t>(nodes_.size());
    nodes_.push_back(Node{box, -1, -1, first, count});
    if (count > 4) {
        const int axis = longest_axis(box.max - box.min);
        const std::uint32_t half = count / 2;
        std::nth_element(item_order_.begin() + first, item_order_.begin() + first + half,
                         item_order_.begin() + first + count,
                         [&](std::uint32_t a, std::uint32_t b) {
                             return centre_on(items_[a].box, axis) < centre_on(items_[b].box, axis);
                         });
        const std::int32_t left = build_node(first, half);
        const std::int32_t right = build_node(first + half, count - half);
        nodes_[self].left = left;
        nodes_[self].right = right;
    }
    return self;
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
