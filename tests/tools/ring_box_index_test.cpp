// Which rings may hold a point: the index offers, in ascending order, exactly the rings whose
// boxes hold the point, and never leaves out a ring the crossing test counts the point in.
#include "tools/ring_box_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/geometry/polygon2d.h"

namespace zelkor {
namespace {

struct Lcg {
    std::uint32_t seed;
    float next() {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    }
};

// A star-shaped ring of k points around (cx, cy).
std::vector<Vec2> star(Lcg& g, float cx, float cy, float r, int k) {
    std::vector<Vec2> ring;
    for (int i = 0; i < k; ++i) {
        const float a = 6.2831853f * float(i) / float(k);
        const float rr = r * (0.4f + 0.6f * g.next());
        ring.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
    }
    return ring;
}

TEST(RingBoxIndex, OffersEveryRingThatHoldsThePointInAscendingOrder) {
    Lcg g{7u};
    std::vector<std::vector<Vec2>> rings;
    for (int i = 0; i < 2000; ++i) {
        const float r = i % 100 == 0 ? 400.0f : 0.2f + g.next() * 4.0f;  // a few span everything
        rings.push_back(star(g, g.next() * 500.0f, g.next() * 500.0f, r, 3 + i % 9));
    }
    std::vector<RingBox> boxes;
    for (const auto& r : rings) boxes.push_back(ring_box(r));
    RingBoxIndex index(boxes);
    std::uint64_t held = 0;
    for (int q = 0; q < 20000; ++q) {
        // Points near ring corners as well as anywhere: the borders are where rounding bites.
        Vec2 p{g.next() * 520.0f - 10.0f, g.next() * 520.0f - 10.0f};
        if (q % 2 == 0) {
            const auto& ring = rings[std::size_t(g.next() * float(rings.size())) % rings.size()];
            const Vec2 c = ring[std::size_t(g.next() * float(ring.size())) % ring.size()];
            p = {c.x + (g.next() - 0.5f) * 1e-4f, c.y + (g.next() - 0.5f) * 1e-4f};
        }
        const std::vector<std::uint32_t> got = index.candidates(p.x, p.y);
        ASSERT_TRUE(std::is_sorted(got.begin(), got.end()));
        ASSERT_EQ(std::adjacent_find(got.begin(), got.end()), got.end());
        for (std::uint32_t i = 0; i < rings.size(); ++i) {
            if (!ring_contains_point(p, rings[i])) continue;
            ++held;
            ASSERT_TRUE(std::binary_search(got.begin(), got.end(), i)) << q << " ring " << i;
        }
        for (const std::uint32_t i : got) {  // and nothing whose box is far from the point
            const RingBox& b = boxes[i];
            ASSERT_TRUE(p.x >= b.lx - 0.01 && p.x <= b.hx + 0.01 && p.y >= b.ly - 0.01 && p.y <= b.hy + 0.01);
        }
    }
    EXPECT_GT(held, 1000u);
}

TEST(RingBoxIndex, NonFiniteRingsAndPoints) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<Vec2>> rings = {
        {{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {nan, 0}, {1, 1}}, {{5, 5}, {6, 5}, {6, 6}}, {}};
    std::vector<RingBox> boxes;
    for (const auto& r : rings) boxes.push_back(ring_box(r));
    EXPECT_FALSE(boxes[1].finite);
    EXPECT_FALSE(boxes[3].finite);
    RingBoxIndex index(boxes);
    // A ring without a finite box is offered for every point; a point that is not finite
    // gets every ring.
    EXPECT_EQ(index.candidates(0.5, 0.2), (std::vector<std::uint32_t>{0, 1, 3}));
    EXPECT_EQ(index.candidates(100.0, 100.0), (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(index.candidates(nan, 0.0), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    RingBoxIndex none({});
    EXPECT_TRUE(none.candidates(0.0, 0.0).empty());
}

}  // namespace
}  // namespace zelkor
