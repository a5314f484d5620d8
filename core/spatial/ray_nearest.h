// Nearest-hit candidates of a RayBvh without visiting the whole ray. A nearest-hit search that
// takes the candidates by (entry, id) and stops at the first box entered past its best hit
// never looks beyond max(entry, t) of any accepted hit: every candidate before that hit in the
// order is entered no later than it, and once it has been taken the best is at most its t.
// So the walk runs nearer subtrees first, tests each candidate as it is met, lowers that bound
// with every accepted hit and skips whatever is entered past it; the candidates kept, sorted,
// hold every one the full search would look at, in the same order, and so give the same answer.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/spatial/bvh.h"

namespace zelkor {

struct RayCandidate {
    float entry = 0.0f;  // where the ray enters the item's box
    std::uint32_t id = 0;
    float t = 0.0f;  // the accepted hit's distance
    bool hit = false;
};

// One item met by a nearest-hit walk: kept when the ray enters its box within BOUND, with
// accept's answer; an accepted hit lowers the bound to max(entry, t).
template <class Accept>
void offer_ray_candidate(Vec3 o, Vec3 d, const Aabb& box, std::uint32_t id, Accept& accept,
                         float& bound, std::vector<RayCandidate>& out) {
    float t0 = 0.0f;
    if (!ray_hits_box(o, d, box, bound, t0)) return;
    RayCandidate c{t0, id, 0.0f, false};
    c.hit = accept(id, c.t);
    if (c.hit) bound = std::min(bound, std::max(t0, c.t));
    out.push_back(c);
}

// The walk's candidates in the search's order: by entry, ties by id.
inline void sort_ray_candidates(std::vector<RayCandidate>& out) {
    std::sort(out.begin(), out.end(), [](const RayCandidate& a, const RayCandidate& b) {
        return a.entry < b.entry || (a.entry == b.entry && a.id < b.id);
    });
}

// Fills `out` with candidates of the ray o + t d sorted by (entry, id): all those entered at or
// before the final bound, plus some entered later. accept(id, t) says whether the item gives a
// hit the search would take (writing its distance); it is called once per candidate kept.
template <class Accept>
void nearest_ray_candidates(const RayBvh& bvh, Vec3 o, Vec3 d, Accept&& accept,
                            std::vector<RayCandidate>& out) {
    out.clear();
    const auto& nodes = bvh.nodes();
    const auto& items = bvh.items();
    const auto& order = bvh.item_order();
    if (bvh.root() < 0 || items.empty()) return;
    constexpr float kFar = 1e30f;
    float entry = 0.0f;
    if (!ray_hits_box(o, d, bvh.scene_box(), kFar, entry)) return;
    float bound = kFar;
    struct Pending {
        std::int32_t node;
        float entry;
    };
    // Depth is at most about log2(items / 4) + 1 for median splits; 64 is never reached.
    constexpr int kStack = 64;
    Pending stack[kStack];
    int top = 0;
    if (!ray_hits_box(o, d, nodes[static_cast<std::size_t>(bvh.root())].box, kFar, entry)) return;
    stack[top++] = {bvh.root(), entry};
    while (top > 0) {
        const Pending p = stack[--top];
        if (p.entry > bound) continue;
        const RayBvh::Node& node = nodes[static_cast<std::size_t>(p.node)];
        if (node.left >= 0) {
            float el = 0.0f;
            float er = 0.0f;
            const bool hl = ray_hits_box(o, d, nodes[static_cast<std::size_t>(node.left)].box,
                                         bound, el);
            const bool hr = ray_hits_box(o, d, nodes[static_cast<std::size_t>(node.right)].box,
                                         bound, er);
            if (top + 2 > kStack) continue;
            // The nearer child goes on top so that it is opened first.
            if (hl && hr) {
                if (el <= er) {
                    stack[top++] = {node.right, er};
                    stack[top++] = {node.left, el};
                } else {
                    stack[top++] = {node.left, el};
                    stack[top++] = {node.right, er};
                }
            } else if (hl) {
                stack[top++] = {node.left, el};
            } else if (hr) {
                stack[top++] = {node.right, er};
            }
            continue;
        }
        for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
            const RayBvh::Item& item = items[order[i]];
            offer_ray_candidate(o, d, item.box, item.id, accept, bound, out);
        }
    }
    sort_ray_candidates(out);
}

}  // namespace zelkor
