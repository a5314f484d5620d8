// Ring offset: mitres, square cuts, orientation, the counters and the six refusals.
#include <gtest/gtest.h>

#include <limits>

#include "core/geometry/polygon2d.h"

namespace zelkor {
namespace {

void expect_ring(const std::vector<Vec2>& got, const std::vector<Vec2>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-5f) << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-5f) << i;
    }
}

const std::vector<Vec2> kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(RingOffset, GrowsAndShrinksSquare) {
    RingOffsetResult r = offset_ring(kSquare, 1.0f, 8.0f);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "");
    expect_ring(r.ring, {{-1, -1}, {11, -1}, {11, 11}, {-1, 11}});
    EXPECT_EQ(r.bevelled_corners, 0u);
    EXPECT_FLOAT_EQ(r.input_area, 100.0f);
    EXPECT_FLOAT_EQ(r.output_area, 144.0f);
    EXPECT_FLOAT_EQ(r.min_edge_length, 12.0f);

    r = offset_ring(kSquare, -1.0f, 8.0f);
    ASSERT_TRUE(r.ok);
    expect_ring(r.ring, {{1, 1}, {9, 1}, {9, 9}, {1, 9}});
}

TEST(RingOffset, ClockwiseRingKeepsItsOrientation) {
    const std::vector<Vec2> cw{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    const RingOffsetResult r = offset_ring(cw, 1.0f, 8.0f);
    ASSERT_TRUE(r.ok);
    expect_ring(r.ring, {{-1, -1}, {-1, 11}, {11, 11}, {11, -1}});
    EXPECT_FLOAT_EQ(r.input_area, -100.0f);
    EXPECT_FLOAT_EQ(r.output_area, -144.0f);
}

TEST(RingOffset, MitreLimitCutsCornersSquare) {
    for (float limit : {1.0f, 0.25f}) {  // below 1 acts as 1
        const RingOffsetResult r = offset_ring(kSquare, 1.0f, limit);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.ring.size(), 8u);
        EXPECT_EQ(r.bevelled_corners, 4u);
        expect_ring({r.ring[0], r.ring[1]}, {{-1, 0}, {0, -1}});
    }
}

TEST(RingOffset, StraightVertexKeepsOnePoint) {
    const RingOffsetResult r =
        offset_ring({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, 1.0f, 8.0f);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.ring.size(), 5u);
    EXPECT_EQ(r.parallel_corners, 0u);
    expect_ring({r.ring[1]}, {{5, -1}});
}

TEST(RingOffset, Refusals) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Vec2> small{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    struct Case {
        std::vector<Vec2> ring;
        float distance;
        float limit;
        const char* message;
    };
    const Case cases[] = {
        {{{nan, 0}}, inf, 8.0f, "distance or mitre limit is not finite"},
        {small, 1.0f, nan, "distance or mitre limit is not finite"},
        {{{0, 0}, {1, nan}, {1, 1}}, 1.0f, 8.0f, "ring has a non-finite point"},
        {{{0, 0}, {0, 0.0000005f}, {0.0000005f, 0}},
         1.0f,
         8.0f,
         "a ring needs three distinct points"},
        {{{0, 0}, {1, 0}, {2, 0}}, 1.0f, 8.0f, "ring has zero area"},
        {small, -1.0f, 8.0f, "the offset consumed the ring"},
        {small, -1.5f, 8.0f, "the offset crosses itself"},
    };
    for (const Case& c : cases) {
        const RingOffsetResult r = offset_ring(c.ring, c.distance, c.limit);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_TRUE(r.ring.empty());
    }
}

TEST(RingOffset, FailedStepsKeepTheirCounts) {
    const RingOffsetResult r = offset_ring({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, -1.5f, 8.0f);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.reversed_edges, 4u);
    EXPECT_FLOAT_EQ(r.min_edge_length, -1.0f);
    EXPECT_FLOAT_EQ(r.input_area, 4.0f);
}

TEST(RingOffset, RepeatedClosingPointAccepted) {
    const RingOffsetResult r =
        offset_ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1.0f, 8.0f);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.ring.size(), 4u);
}

TEST(CleanRing, DropsNearDuplicatesAndClosingRepeat) {
    std::vector<Vec2> ring{{0, 0}, {0.0000005f, 0}, {1, 0}, {1, 1}, {0, 0.0000001f}};
    clean_ring_2d(ring);
    expect_ring(ring, {{0, 0}, {1, 0}, {1, 1}});
}

}  // namespace
}  // namespace zelkor
