// Ring offset: mitres, square cuts, orientation, the counters and the six refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/geometry/polygon2d.h"

namespace zelkor {
namespace {

// Offsets flat and 3-D rings by a distance and compares the results with corners worked out by
// hand, along with ring cleaning and the signed area of a 3-D ring. The flat offset is also
// checked through its reported areas, edge lengths and corner counts, on success and on refusal.
// Distance signs differ between the two: a positive one grows the flat ring but moves the sides of
// the 3-D ring inward. The ring comparison needs the same starting corner and order, and a size
// mismatch ends only the comparison, not the calling test.
void expect_ring(const std::vector<Vec2>& got, const std::vector<Vec2>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-5f) << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-5f) << i;
    }
}

const std::vector<Vec2> kOffsetSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(RingOffset, GrowsAndShrinksSquare) {
    RingOffsetResult r = offset_ring(kOffsetSquare, 1.0f, 8.0f);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "");
    // Both sides at a corner move out by 1, so (0, 0) goes to (-1, -1) and each side grows from 10
    // to 12. The output area is thus 144, and the shortest edge is measured on the new ring.
    expect_ring(r.ring, {{-1, -1}, {11, -1}, {11, 11}, {-1, 11}});
    EXPECT_EQ(r.bevelled_corners, 0u);
    EXPECT_FLOAT_EQ(r.input_area, 100.0f);
    EXPECT_FLOAT_EQ(r.output_area, 144.0f);
    EXPECT_FLOAT_EQ(r.min_edge_length, 12.0f);

    r = offset_ring(kOffsetSquare, -1.0f, 8.0f);
    ASSERT_TRUE(r.ok);
    expect_ring(r.ring, {{1, 1}, {9, 1}, {9, 9}, {1, 9}});
}

// The sign of the distance means grow or shrink whichever way the ring runs; only the reported
// areas turn negative for a clockwise ring.
TEST(RingOffset, ClockwiseRingKeepsItsOrientation) {
    const std::vector<Vec2> cw{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    const RingOffsetResult r = offset_ring(cw, 1.0f, 8.0f);
    ASSERT_TRUE(r.ok);
    expect_ring(r.ring, {{-1, -1}, {-1, 11}, {11, 11}, {11, -1}});
    EXPECT_FLOAT_EQ(r.input_area, -100.0f);
    EXPECT_FLOAT_EQ(r.output_area, -144.0f);
}

// A right angle's mitre reaches sqrt(2), about 1.41, times the distance, which is over a limit of
// 1 but well under the 8 used elsewhere. Each cut corner becomes two points, hence 8 from 4.
TEST(RingOffset, MitreLimitCutsCornersSquare) {
    for (float limit : {1.0f, 0.25f}) {  // below 1 acts as 1
        const RingOffsetResult r = offset_ring(kOffsetSquare, 1.0f, limit);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.ring.size(), 8u);
        EXPECT_EQ(r.bevelled_corners, 4u);
        // The corner (0, 0) is moved out once along the normal of the side before it, to (-1, 0),
        // and once along that of the side after it, to (0, -1).
        expect_ring({r.ring[0], r.ring[1]}, {{-1, 0}, {0, -1}});
    }
}

// Both sides at (5, 0) have the same normal, so the point just moves down to (5, -1); it is
// neither dropped nor doubled, nor counted as a parallel corner.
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
    // The first row also has a bad ring, which shows that the distance is checked before the
    // points. In the fourth, points 5e-7 apart count as one. The last two shrink a side of 2: by 1
    // at each end it becomes 0 and the ring is consumed, by 1.5 it becomes -1 and the ring crosses
    // itself.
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
        // A refusal must not hand back a half-built ring.
        EXPECT_TRUE(r.ring.empty());
    }
}

TEST(RingOffset, FailedStepsKeepTheirCounts) {
    const RingOffsetResult r = offset_ring({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, -1.5f, 8.0f);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.reversed_edges, 4u);
    // Edge lengths are signed along the original direction: 2 - 2 x 1.5 = -1, so all four sides
    // count as reversed.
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
    // The ring is cleaned in place. The second point goes because it nearly repeats the one before
    // it, the last because it nearly repeats the first; the first point of each such pair stays.
    clean_ring_2d(ring);
    expect_ring(ring, {{0, 0}, {1, 0}, {1, 1}});
}

// ---------------------------------------------------------------- bisector offset of a 3-D ring

TEST(BisectorOffsetRing, BothSidesAtEveryCornerMoveByTheDistance) {
    // A 2 x 1 rectangle standing in the plane y = 0, counter-clockwise about -y.
    const std::vector<Vec3> rect{{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, {0, 0, 1}};
    // The first two sides give (2, 0, 0) x (0, 0, 1) = (0, -2, 0), so this normal matches the
    // ring's direction. That is what makes a positive distance point inward.
    const Vec3 normal{0, -1, 0};
    struct Case {
        float distance;
        std::vector<Vec3> want;
    };
    const std::vector<Case> cases = {
        {0.25f, {{0.25f, 0, 0.25f}, {1.75f, 0, 0.25f}, {1.75f, 0, 0.75f}, {0.25f, 0, 0.75f}}},
        {-0.25f, {{-0.25f, 0, -0.25f}, {2.25f, 0, -0.25f}, {2.25f, 0, 1.25f}, {-0.25f, 0, 1.25f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        std::vector<Vec3> out;
        ASSERT_TRUE(bisector_offset_ring(rect, normal, c.distance, 1e-6f, out));
        ASSERT_EQ(out.size(), 4u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(out[k].x, c.want[k].x, 1e-6f) << k;
            // Compared exactly: the offset must not push a corner out of the ring's plane.
            EXPECT_EQ(out[k].y, 0.0f) << k;
            EXPECT_NEAR(out[k].z, c.want[k].z, 1e-6f) << k;
        }
    }
    // A right-angled triangle's acute corners move further along their bisectors.
    std::vector<Vec3> out;
    ASSERT_TRUE(bisector_offset_ring({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {0, 0, 1}, 0.5f, 1e-6f, out));
    EXPECT_NEAR(out[0].x, 0.5f, 1e-6f);
    EXPECT_NEAR(out[0].y, 0.5f, 1e-6f);
    // The angle here is 45 degrees and its bisector lies at 22.5, so a corner 0.5 from both sides
    // sits 0.5 / tan(22.5 degrees), about 1.21, back along x, near 2.79.
    EXPECT_NEAR(out[1].x, 4.0f - 0.5f / std::tan(3.14159265f / 8.0f), 1e-5f);
    EXPECT_NEAR(out[1].y, 0.5f, 1e-6f);
}

TEST(BisectorOffsetRing, Refusals) {
    struct Case {
        const char* name;
        std::vector<Vec3> ring;
        float distance;
        float min_cos;
    };
    const std::vector<Vec3> rect{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
    // In the folding row the angle at (2, 0) is about 5e-6, and the sine of half of it is far
    // below the 1e-4 passed. The rectangle is 1 wide, so 0.6 exceeds the 0.5 at which opposite
    // sides meet. A limit that is not a number makes every ordered comparison false, so it must be
    // refused rather than slip past a "less than" test.
    const std::vector<Case> cases = {
        {"two points", {{0, 0, 0}, {1, 0, 0}}, 0.1f, 1e-6f},
        {"a repeated point", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 0.1f, 1e-6f},
        {"a side shorter than 1e-6", {{0, 0, 0}, {1, 0, 0}, {1, 5e-7f, 0}, {0, 1, 0}}, 0.1f, 1e-6f},
        {"a side that doubles back", {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 0.1f, 1e-6f},
        {"a corner that folds back", {{0, 0, 0}, {2, 0, 0}, {0, 1e-5f, 0}}, 0.1f, 1e-4f},
        {"wider than half the narrowest width", rect, 0.6f, 1e-6f},
        {"min_cos not a number", rect, 0.1f, std::numeric_limits<float>::quiet_NaN()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vec3> out;
        // Only the refusal is checked; what the output ring then holds is left open.
        EXPECT_FALSE(bisector_offset_ring(c.ring, {0, 0, 1}, c.distance, c.min_cos, out));
    }
}

TEST(RingSignedArea, FanAreaProjectedOnTheNormal) {
    const std::vector<Vec3> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::vector<Vec3> ell{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    struct Case {
        const char* name;
        std::vector<Vec3> ring;
        Vec3 normal;
        float want;
    };
    // The sign depends on the side the ring is seen from, and a normal lying in the plane sees no
    // area at all. For the concave ring, the fan from the first corner adds 1 + 0.5 + 0.5 + 1 = 3,
    // which equals the 2 x 2 square less its missing unit corner. Rings of fewer than three points
    // give zero.
    const std::vector<Case> cases = {
        {"counter-clockwise about the normal", square, {0, 0, 1}, 1.0f},
        {"seen from the other side", square, {0, 0, -1}, -1.0f},
        {"normal in the plane", square, {1, 0, 0}, 0.0f},
        {"a concave ring", ell, {0, 0, 1}, 3.0f},
        {"two points", {{0, 0, 0}, {1, 0, 0}}, {0, 0, 1}, 0.0f},
        {"no points", {}, {0, 0, 1}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(ring_signed_area(c.ring, c.normal), c.want);
    }
}

}  // namespace
}  // namespace zelkor
