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
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "core/math/vec.h"
#include "core/spatial/ray_nearest.h"
#include "render/cpu/raycast_scene.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelkor {

// One ray's slab test against the many boxes of a walk, the ray loaded once: exactly
// ray_hits_box's answer and entry, bit for bit (the same subtractions and divisions, the same
// min and max in the same order), with the three axes' divisions made as one: six divisions
// a box are the slab test's longest wait, and one ray meets dozens of boxes.
class RaySlabs {
  public:
    RaySlabs(Vec3 o, Vec3 d);
    bool hits(const Aabb& box, float t_max, float& t0) const;

  private:
#if defined(__SSE2__)
    __m128 origin_;
    __m128 divisor_;  // the direction, 1 on an axis it barely moves along (never divided by)
    __m128 flat_;     // all bits set on those axes
    bool any_flat_ = false;
#else
    Vec3 o_;
    Vec3 d_;
#endif
};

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

// The centre of a triangle's box, the point the hierarchy's order is cut from.
inline Vec3 render_triangle_centre(const RenderTriangle& t) {
    const Aabb b = render_triangle_box(t);
    return {(b.min.x + b.max.x) * 0.5f, (b.min.y + b.max.y) * 0.5f, (b.min.z + b.max.z) * 0.5f};
}

// Gives back the room of one of the hierarchy's arrays: a block of the element-array cache
// (core/mesh/record_blocks.h) of SIZE bytes, or room from operator new when SIZE is 0.
struct BlockStorage {
    std::uint64_t size = 0;
    void operator()(void* p) const noexcept;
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

    // Replaces the hierarchy by one over TRIANGLES without their later copies. CENTRE_BOUNDS,
    // when given, is the bounds of the triangles' box centres (render_triangle_centre) as
    // include_point gathers them in list order, taken while the list was made; else they are
    // gathered here in a pass over the list.
    void build(const RenderTriangleList& triangles, const Aabb* centre_bounds = nullptr);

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
    // The walk of nearest_candidates below a root the ray enters at ENTRY. Kept apart from the
    // test of the root, which is all that most rays of a frame (those that pass beside the
    // model) ever make, so that their callers make it without a call.
    template <class Accept>
    [[gnu::noinline]] void walk_below_root(const RaySlabs& slabs, float entry, Accept& accept,
                                           std::vector<RayCandidate>& out) const;

    // Asks for the children's boxes of an inner node, or the first items of a leaf.
    void prefetch_below(const Node& node) const {
        if (node.count == 0) {
            __builtin_prefetch(&nodes_[node.first]);
        } else {
            __builtin_prefetch(&items_[node.first]);
            __builtin_prefetch(&items_[node.first + node.count - 1]);
        }
    }

    // Storage that is written once, on all threads, and never zeroed first: the arrays are
    // as large as the triangle list, and zeroing them on one thread would cost the build
    // about as much again. Large ones come from the element-array cache, whose blocks the
    // system has already committed.
    std::unique_ptr<Node[], BlockStorage> nodes_;
    std::size_t node_count_ = 0;
    std::unique_ptr<Item[], BlockStorage> items_;
    std::size_t item_count_ = 0;
};

#if defined(__SSE2__)
inline RaySlabs::RaySlabs(Vec3 o, Vec3 d) {
    // The axes ray_slab_axis does not divide on: |d| < 1e-12 (never one that is not a
    // number), found in all lanes at once; lane 3 holds 1, which is no such axis.
    const __m128 dir = _mm_setr_ps(d.x, d.y, d.z, 1.0f);
    const __m128 size = _mm_andnot_ps(_mm_set1_ps(-0.0f), dir);
    flat_ = _mm_cmplt_ps(size, _mm_set1_ps(1e-12f));
    any_flat_ = _mm_movemask_ps(flat_) != 0;
    origin_ = _mm_setr_ps(o.x, o.y, o.z, 0.0f);
    divisor_ = _mm_or_ps(_mm_and_ps(flat_, _mm_set1_ps(1.0f)), _mm_andnot_ps(flat_, dir));
}

inline bool RaySlabs::hits(const Aabb& box, float t_max, float& t0) const {
    // (min.x, min.y, min.z, max.x) and (max.x, max.y, max.z, min.z): lane 3 is never read.
    const __m128 lo = _mm_loadu_ps(&box.min.x);
    const __m128 hi_raw = _mm_loadu_ps(&box.min.z);
    const __m128 hi = _mm_shuffle_ps(hi_raw, hi_raw, _MM_SHUFFLE(0, 3, 2, 1));
    const __m128 ta = _mm_div_ps(_mm_sub_ps(lo, origin_), divisor_);
    const __m128 tb = _mm_div_ps(_mm_sub_ps(hi, origin_), divisor_);
    // ray_slab_axis's swap: near = ta > tb ? tb : ta, far = ta > tb ? ta : tb.
    __m128 near = _mm_min_ps(tb, ta);
    __m128 far = _mm_max_ps(ta, tb);
    if (any_flat_) {
        // A flat axis needs min <= o <= max and leaves the interval as it is (-1e30 and 1e30
        // change neither end of it).
        const __m128 inside = _mm_and_ps(_mm_cmple_ps(lo, origin_), _mm_cmple_ps(origin_, hi));
        if ((_mm_movemask_ps(_mm_andnot_ps(inside, flat_)) & 7) != 0) return false;
        near = _mm_or_ps(_mm_and_ps(flat_, _mm_set1_ps(-1e30f)), _mm_andnot_ps(flat_, near));
        far = _mm_or_ps(_mm_and_ps(flat_, _mm_set1_ps(1e30f)), _mm_andnot_ps(flat_, far));
    }
    // t0 = max(t0, near) and t1 = min(t1, far) axis by axis, as std::max and std::min take
    // them (the first argument kept on ties and on a value that is not a number). Neither end
    // ever becomes such a value, and t0 only grows while t1 only shrinks, so one check of
    // t0 <= t1 at the end answers as the check after every axis does.
    __m128 lo_end = _mm_max_ss(near, _mm_set_ss(-1e30f));
    lo_end = _mm_max_ss(_mm_shuffle_ps(near, near, _MM_SHUFFLE(1, 1, 1, 1)), lo_end);
    lo_end = _mm_max_ss(_mm_shuffle_ps(near, near, _MM_SHUFFLE(2, 2, 2, 2)), lo_end);
    __m128 hi_end = _mm_min_ss(far, _mm_set_ss(1e30f));
    hi_end = _mm_min_ss(_mm_shuffle_ps(far, far, _MM_SHUFFLE(1, 1, 1, 1)), hi_end);
    hi_end = _mm_min_ss(_mm_shuffle_ps(far, far, _MM_SHUFFLE(2, 2, 2, 2)), hi_end);
    t0 = _mm_cvtss_f32(lo_end);
    const float t1 = _mm_cvtss_f32(hi_end);
    return t0 <= t1 && t1 >= 0.0f && t0 <= t_max;
}
#else
inline RaySlabs::RaySlabs(Vec3 o, Vec3 d) : o_(o), d_(d) {}

inline bool RaySlabs::hits(const Aabb& box, float t_max, float& t0) const {
    return ray_hits_box(o_, d_, box, t_max, t0);
}
#endif

template <class Accept>
void FrameHierarchy::nearest_candidates(Vec3 o, Vec3 d, Accept&& accept,
                                        std::vector<RayCandidate>& out) const {
    out.clear();
    if (node_count_ == 0) return;
    const RaySlabs slabs(o, d);
    float entry = 0.0f;
    if (!slabs.hits(nodes_[0].box, 1e30f, entry)) return;
    walk_below_root(slabs, entry, accept, out);
}

template <class Accept>
void FrameHierarchy::walk_below_root(const RaySlabs& slabs, float entry, Accept& accept,
                                     std::vector<RayCandidate>& out) const {
    float bound = 1e30f;
    // A pending node with its entry, packed in one word: pushed by one store and popped by one
    // load, which the processor then serves straight from the store (two half-word stores read
    // back as one word wait until they reach the cache, and every pop follows a push closely).
    const auto pending = [](std::uint32_t node, float at) {
        return std::uint64_t{node} | std::uint64_t{std::bit_cast<std::uint32_t>(at)} << 32;
    };
    // The nearer child is opened first, so the stack holds at most one entry per level.
    std::uint64_t stack[kStackSize];
    int top = 0;
    stack[top++] = pending(0, entry);
    while (top > 0) {
        const std::uint64_t p = stack[--top];
        if (std::bit_cast<float>(static_cast<std::uint32_t>(p >> 32)) > bound) continue;
        const Node& node = nodes_[static_cast<std::uint32_t>(p)];
        if (node.count == 0) {
            float el = 0.0f;
            float er = 0.0f;
            const Node& left = nodes_[node.first];
            const Node& right = nodes_[node.first + 1];
            const bool hl = slabs.hits(left.box, bound, el);
            const bool hr = slabs.hits(right.box, bound, er);
            // What an entered child opens next is fetched now, while the walk goes on: the
            // walk waits on memory more than it computes.
            if (hl) prefetch_below(left);
            if (hr) prefetch_below(right);
            if (hl && hr) {
                if (el <= er) {
                    stack[top++] = pending(node.first + 1, er);
                    stack[top++] = pending(node.first, el);
                } else {
                    stack[top++] = pending(node.first, el);
                    stack[top++] = pending(node.first + 1, er);
                }
            } else if (hl) {
                stack[top++] = pending(node.first, el);
            } else if (hr) {
                stack[top++] = pending(node.first + 1, er);
            }
            continue;
        }
        // offer_ray_candidate through the ray's slabs.
        for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
            float t0 = 0.0f;
            if (!slabs.hits(items_[i].box, bound, t0)) continue;
            RayCandidate c{t0, items_[i].id, 0.0f, false};
            c.hit = accept(c.id, c.t);
            if (c.hit) bound = std::min(bound, std::max(t0, c.t));
            out.push_back(c);
        }
    }
    sort_ray_candidates(out);
}

}  // namespace zelkor
