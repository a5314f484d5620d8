// The pruned nearest-hit walk against the full sorted candidate list: the same search run over
// both must take the same hit, whatever the hits' distances are (even nearer than their box's
// entry, as rounding can make them), with ties on entry and on distance, and rays from inside.
#include "core/spatial/ray_nearest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace zelkor {
namespace {

struct Outcome {
    bool held = false;
    std::uint32_t id = 0;
    float t = 0.0f;
    bool operator==(const Outcome&) const = default;
};

// A deterministic stand-in for a triangle test: about two items in three "hit", at a distance
// near the box entry (sometimes a little before it, sometimes well past it), with repeats so
// that distances tie.
struct FakeHits {
    const RayBvh* bvh;
    Vec3 o, d;
    std::vector<std::uint32_t> draw;  // one random word per item
    bool operator()(std::uint32_t id, float& t) const {
        const std::uint32_t h = draw[id];
        if (h % 3 == 0) return false;
        float entry = 0.0f;
        const Aabb& box = bvh->items()[id].box;
        if (!ray_hits_box(o, d, box, 1e30f, entry)) return false;
        const float offsets[] = {-1e-4f, 0.0f, 0.0f, 0.25f, 1.0f, 3.0f};
        t = entry + offsets[(h >> 4) % 6];
        if ((h >> 8) % 5 == 0) t = static_cast<float>((h >> 12) % 8);  // coarse: many ties
        return true;
    }
};

// Both searches of the renderers: strictly nearer wins, or strictly nearer / equal and smaller id.
template <class List>
Outcome replay(const List& list, bool ties_by_id) {
    Outcome out;
    float best = 1e30f;
    for (const RayCandidate& c : list) {
        if (c.entry > best) break;
        if (!c.hit) continue;
        if (c.t < best || (ties_by_id && c.t == best && out.held && c.id < out.id)) {
            best = c.t;
            out = {true, c.id, c.t};
        }
    }
    return out;
}

Outcome full_search(const RayBvh& bvh, const FakeHits& hits, bool ties_by_id) {
    std::vector<std::uint32_t> ids;
    std::vector<float> entries;
    bvh.ray_candidates_sorted(hits.o, hits.d, 1e30f, ids, &entries);
    std::vector<RayCandidate> list;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        RayCandidate c{entries[k], ids[k], 0.0f, false};
        c.hit = hits(ids[k], c.t);
        list.push_back(c);
    }
    return replay(list, ties_by_id);
}

RayBvh grid_and_clutter(std::mt19937& rng) {
    RayBvh bvh;
    std::uint32_t id = 0;
    // A floor of flat cells (boxes entered at the same distance) and a copy of it: equal
    // entries everywhere.
    for (int copy = 0; copy < 2; ++copy) {
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                Aabb b;
                b.include_point({float(x), float(y), 0.0f});
                b.include_point({float(x + 1), float(y + 1), 0.0f});
                bvh.add_item(id++, b);
            }
        }
    }
    // Random boxes above it.
    for (int i = 0; i < 600; ++i) {
        const std::uint32_t h = rng();
        const Vec3 p{float(h % 2000) / 100.0f, float((h >> 11) % 2000) / 100.0f,
                     float((h >> 22) % 500) / 100.0f};
        Aabb b;
        b.include_point(p);
        b.include_point(p + Vec3{0.5f + float(h % 7) * 0.3f, 0.4f, 0.2f + float(h % 3)});
        bvh.add_item(id++, b);
    }
    bvh.build();
    return bvh;
}

TEST(NearestRayCandidates, TakeTheSameHitAsTheFullSortedSearch) {
    std::mt19937 rng(2024);
    for (std::uint32_t scene = 0; scene < 3; ++scene) {
        const RayBvh bvh = grid_and_clutter(rng);
        for (std::uint32_t r = 0; r < 3000; ++r) {
            const std::uint32_t h = rng();
            // Rays from above, from the side and from inside the clutter.
            const Vec3 o{float(h % 3000) / 100.0f - 5.0f, float((h >> 12) % 3000) / 100.0f - 5.0f,
                         r % 3 == 0 ? 2.0f : 12.0f};
            Vec3 d{float(int(rng() % 200) - 100), float(int(rng() % 200) - 100),
                   -float(rng() % 100) - (r % 7 == 0 ? 0.0f : 20.0f)};
            if (r % 11 == 0) d = {0, 0, -1};  // straight down onto the floor's shared edges
            FakeHits hits{&bvh, o, d, {}};
            hits.draw.resize(bvh.items().size());
            for (std::uint32_t& w : hits.draw) w = rng();
            std::vector<RayCandidate> pruned;
            nearest_ray_candidates(bvh, o, d, hits, pruned);
            for (bool ties_by_id : {false, true}) {
                ASSERT_EQ(replay(pruned, ties_by_id), full_search(bvh, hits, ties_by_id))
                    << "scene " << scene << " ray " << r;
            }
        }
    }
}

TEST(NearestRayCandidates, StopOpeningBoxesPastTheNearestHit) {
    // A row of 1000 unit boxes along x; every box "hits" at its entry. The walk keeps only the
    // first few instead of the whole row.
    RayBvh bvh;
    for (std::uint32_t i = 0; i < 1000; ++i) {
        Aabb b;
        b.include_point({float(i), 0, 0});
        b.include_point({float(i) + 0.9f, 1, 1});
        bvh.add_item(i, b);
    }
    bvh.build();
    const Vec3 o{-1, 0.5f, 0.5f}, d{1, 0, 0};
    std::vector<RayCandidate> pruned;
    nearest_ray_candidates(
        bvh, o, d,
        [&](std::uint32_t id, float& t) {
            t = float(id) + 1.0f;
            return true;
        },
        pruned);
    ASSERT_FALSE(pruned.empty());
    EXPECT_EQ(pruned.front().id, 0u);
    EXPECT_LT(pruned.size(), 20u);
    // Nothing accepted: every box along the ray is a candidate, in order.
    nearest_ray_candidates(bvh, o, d, [](std::uint32_t, float&) { return false; }, pruned);
    ASSERT_EQ(pruned.size(), 1000u);
    for (std::uint32_t i = 0; i < 1000; ++i) EXPECT_EQ(pruned[i].id, i);
    // An empty hierarchy and a ray that misses everything give nothing.
    RayBvh empty;
    nearest_ray_candidates(empty, o, d, [](std::uint32_t, float&) { return true; }, pruned);
    EXPECT_TRUE(pruned.empty());
    nearest_ray_candidates(bvh, {0, 5, 0}, d, [](std::uint32_t, float&) { return true; }, pruned);
    EXPECT_TRUE(pruned.empty());
}

}  // namespace
}  // namespace zelkor
