// The box hierarchy of one ray-cast frame's triangles. The nearest-hit search takes candidates
// by (entry into the triangle's own box, id) and stops at the first box entered past its best
// hit, so what it finds depends only on the triangles' boxes, never on how they are grouped
// above them: any grouping whose node boxes hold their items' boxes gives every pixel the same
// triangle. This one groups them along a Morton curve of their box centres, which sorts once
// and builds in linear time on all threads, where a median split selects at every level.
// Exact later copies of a triangle (equal in every field to an earlier one) are left out: the
// first always wins their ties, so they change no pixel, and a pile of them costs one
// candidate. Cost of the build: one sort of (code, index) pairs plus linear passes.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "core/math/vec.h"
#include "core/spatial/ray_nearest.h"
#include "render/cpu/raycast_scene.h"

namespace zelkor {

// The box of a triangle as Aabb::include_point grows the empty box by its three corners.
inline Aabb render_triangle_box(const RenderTriangle& t) {
    Aabb b;
    b.min = {std::min(std::min(std::min(b.min.x, t.p0.x), t.p1.x), t.p2.x),
             std::min(std::min(std::min(b.min.y, t.p0.y), t.p1.y), t.p2.y),
             std::min(std::min(std::min(b.min.z, t.p0.z), t.p1.z), t.p2.z)};
    b.max = {std::max(std::max(std::max(b.max.x, t.p0.x), t.p1.x), t.p2.x),
             std::max(std::max(std::max(b.max.y, t.p0.y), t.p1.y), t.p2.y),
             std::max(std::max(std::max(b.max.z, t.p0.z), t.p1.z), t.p2.z)};
    return b;
}

// Releases storage taken with std::malloc.
struct FreeStorage {
    void operator()(void* p) const { std::free(p); }
};

class FrameHierarchy {
  public:
    struct Node {
        Aabb box;
        std::uint32_t first = 0;  // inner: the first child (the second is first + 1); leaf: items
        std::uint32_t count = 0;  // 0 for an inner node, 1 to 4 for a leaf
    };
    struct Item {
        Aabb box;
        std::uint32_t id = 0;  // index into the frame's triangle list
    };

    // Replaces the hierarchy by one over TRIANGLES without their later copies.
    void build(const RenderTriangleList& triangles);

    std::span<const Node> nodes() const { return {nodes_.get(), node_count_}; }
    // In leaf order.
    std::span<const Item> items() const { return {items_.get(), item_count_}; }

    // The nearest-hit candidates of the ray o + t d, sorted by (entry, id), as
    // nearest_ray_candidates gives them for a RayBvh over the same boxes: all those entered at
    // or before the final bound, plus some entered later. accept(id, t) says whether the
    // triangle gives a hit the search would take (writing its distance).
    template <class Accept>
    void nearest_candidates(Vec3 o, Vec3 d, Accept&& accept, std::vector<RayCandidate>& out) const;

    // Deeper than any build: 63 levels of code bits, then halvings of runs of one code.
    static constexpr int kStackSize = 128;

  private:
    // Storage that is written once, on all threads, and never zeroed first: the arrays are
    // as large as the triangle list, and zeroing them on one thread would cost the build
    // about as much again.
    std::unique_ptr<Node[], FreeStorage> nodes_;
    std::size_t node_count_ = 0;
    std::unique_ptr<Item[], FreeStorage> items_;
    std::size_t item_count_ = 0;
};

template <class Accept>
void FrameHierarchy::nearest_candidates(Vec3 o, Vec3 d, Accept&& accept,
                                        std::vector<RayCandidate>& out) const {
    out.clear();
    if (node_count_ == 0) return;
    constexpr float kFar = 1e30f;
    float entry = 0.0f;
    if (!ray_hits_box(o, d, nodes_[0].box, kFar, entry)) return;
    float bound = kFar;
    struct Pending {
        std::uint32_t node;
        float entry;
    };
    // The nearer child is opened first, so the stack holds at most one entry per level.
    Pending stack[kStackSize];
    int top = 0;
    stack[top++] = {0, entry};
    while (top > 0) {
        const Pending p = stack[--top];
        if (p.entry > bound) continue;
        const Node& node = nodes_[p.node];
        if (node.count == 0) {
            float el = 0.0f;
            float er = 0.0f;
            const bool hl = ray_hits_box(o, d, nodes_[node.first].box, bound, el);
            const bool hr = ray_hits_box(o, d, nodes_[node.first + 1].box, bound, er);
            if (hl && hr) {
                if (el <= er) {
                    stack[top++] = {node.first + 1, er};
                    stack[top++] = {node.first, el};
                } else {
                    stack[top++] = {node.first, el};
                    stack[top++] = {node.first + 1, er};
                }
            } else if (hl) {
                stack[top++] = {node.first, el};
            } else if (hr) {
                stack[top++] = {node.first + 1, er};
            }
            continue;
        }
        for (std::uint32_t i = node.first; i < node.first + node.count; ++i)
            offer_ray_candidate(o, d, items_[i].box, items_[i].id, accept, bound, out);
    }
    sort_ray_candidates(out);
}

}  // namespace zelkor
