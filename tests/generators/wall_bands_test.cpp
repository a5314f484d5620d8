// Wall bands: outlines and joint counters of free ends, rooms, straight continuations,
// steps, T and X junctions, bevels and pinched segments; welding; refusals.
#include "generators/wall_bands.h"

#include <gtest/gtest.h>

#include <random>

#include "wall_test_paths.h"

namespace zelkor {
namespace {

using testing::path;
using testing::seg;

// Courts wind clockwise and so have negative area. The plain sum therefore subtracts them from the
// outers and gives the net footprint.
float total_area(const WallBandsResult& r) {
    float sum = 0.0f;
    for (const auto& ring : r.outlines) sum += signed_area_2d(ring);
    return sum;
}

void expect_point(Vec2 actual, float x, float y) {
    EXPECT_NEAR(actual.x, x, 1e-6f);
    EXPECT_NEAR(actual.y, y, 1e-6f);
}

// A lone segment has two free ends and no joint. With travel along +x the left offset 0.1 lies at
// y = 0.1 and the right offset -0.1 at y = -0.1.
TEST(WallBands, StraightSegmentIsOneCounterClockwiseRectangle) {
    const WallBandsResult r = wall_bands({seg(0, 0, 1, 0)}, 0.1f, -0.1f, 8.0f);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_STREQ(r.message, "");
    ASSERT_EQ(r.outlines.size(), 1u);
    const auto& ring = r.outlines[0];
    ASSERT_EQ(ring.size(), 4u);
    // The exact starting point and order matter here: left then right at the start node, right
    // then left at the end node, which winds counter-clockwise.
    expect_point(ring[0], 0, 0.1f);
    expect_point(ring[1], 0, -0.1f);
    expect_point(ring[2], 1, -0.1f);
    expect_point(ring[3], 1, 0.1f);
    EXPECT_NEAR(signed_area_2d(ring), 0.2f, 1e-6f);
    // The counters are unsigned, so a zero sum means that each one is zero: free ends are not
    // counted as any kind of joint.
    EXPECT_EQ(r.bevelled + r.straight_through + r.steps + r.pinched_segments, 0u);
    EXPECT_EQ(r.node_count, 2u);
    EXPECT_EQ(r.max_degree, 1u);
}

TEST(WallBands, ClosedRoomGivesOuterAndCourtWithMitredCorners) {
    const auto room = path({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true);
    const WallBandsResult r = wall_bands(room, 0.1f, -0.1f, 8.0f);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.outlines.size(), 2u);
    // The rings are told apart by the sign of their area rather than by index, so the check does
    // not depend on which one comes first.
    int outer = 0, court = 0;
    for (const auto& ring : r.outlines) {
        EXPECT_EQ(ring.size(), 4u);
        const float a = signed_area_2d(ring);
        if (a > 0) {
            ++outer;
            // The axis square has sides of 4, and the band reaches 0.1 to either side: 4.2 for the
            // outer ring and 3.8 for the court. A bevelled corner would change both the area and
            // the four-point count.
            EXPECT_NEAR(a, 4.2f * 4.2f, 1e-4f);
        } else {
            ++court;
            EXPECT_NEAR(a, -3.8f * 3.8f, 1e-4f);
        }
    }
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(court, 1);
    // 17.64 - 14.44 = 3.2, the same as an axis of length 16 times the width 0.2.
    EXPECT_NEAR(total_area(r), 4.2f * 4.2f - 3.8f * 3.8f, 1e-4f);
    EXPECT_EQ(r.bevelled + r.straight_through + r.steps, 0u);
    EXPECT_EQ(r.node_count, 4u);
    EXPECT_EQ(r.max_degree, 2u);
}

// Joint counters go up once per side of the band, not once per node. A collinear joint of two
// segments therefore counts 2 straight, while the bar of a T counts 1, because the stem interrupts
// its other side.
TEST(WallBands, JointKindsAreCounted) {
    struct Case {
        const char* name;
        std::vector<WallSegment> segments;
        float left, right, mitre;
        // Two free ends give four points. A joint adds one point per side when the sides meet in a
        // corner (6 in total) and two per side when it is stepped or bevelled (8 in total). Zero
        // skips the check.
        std::size_t points;  // of the single outline
        std::uint64_t straight, steps, bevelled, max_degree;
    };
    // clang-format off
    const Case cases[] = {
        // One corner point on each side at the shared node, none doubled.
        {"collinear, same direction", {seg(0, 0, 1, 0), seg(1, 0, 2, 0)},
         0.1f, -0.1f, 8, 6, 2, 0, 0, 2},
        {"collinear, opposite directions, one-sided band", {seg(0, 0, 1, 0), seg(2, 0, 1, 0)},
         0.0f, -0.2f, 8, 8, 0, 2, 0, 2},
        {"right angle", {seg(0, 0, 1, 0), seg(1, 0, 1, 1)},
         0.1f, -0.1f, 8, 6, 0, 0, 0, 2},
        // Both sides of a very sharp turn reach far beyond the limit.
        {"sharp angle bevelled", {seg(0, 0, 1, 0), seg(1, 0, 0, 0.05f)},
         0.1f, -0.1f, 8, 8, 0, 0, 2, 2},
        // A mitre 0.435 from the node: within 8 x 0.1, beyond 1 x 0.1.
        {"mitre within the limit", {seg(0, 0, 1, 0), seg(1, 0, 0, 0.5f)},
         0.1f, -0.1f, 8, 6, 0, 0, 0, 2},
        {"mitre limit below 1 counts as 1", {seg(0, 0, 1, 0), seg(1, 0, 0, 0.5f)},
         0.1f, -0.1f, 0.5f, 8, 0, 0, 2, 2},
        {"T junction", {seg(-1, 0, 0, 0), seg(0, 0, 1, 0), seg(0, 0, 0, 1)},
         0.1f, -0.1f, 8, 0, 1, 0, 0, 3},
        {"X junction", {seg(-1, 0, 0, 0), seg(0, 0, 1, 0), seg(0, 0, 0, 1), seg(0, -1, 0, 0)},
         0.1f, -0.1f, 8, 0, 0, 0, 0, 4},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WallBandsResult r = wall_bands(c.segments, c.left, c.right, c.mitre);
        ASSERT_TRUE(r.ok) << r.message;
        // Even the junction cases must come out as one ring, since the arms of a T or an X enclose
        // no court.
        ASSERT_EQ(r.outlines.size(), 1u);
        if (c.points) {
            EXPECT_EQ(r.outlines[0].size(), c.points);
        }
        EXPECT_GT(signed_area_2d(r.outlines[0]), 0.0f);
        EXPECT_EQ(r.straight_through, c.straight);
        EXPECT_EQ(r.steps, c.steps);
        EXPECT_EQ(r.bevelled, c.bevelled);
        EXPECT_EQ(r.max_degree, c.max_degree);
    }
}

TEST(WallBands, JunctionOutlineAreaIsTheUnionOfTheBands) {
    // Arms of length 1 and width 0.2 with square free ends at their tips: the footprint is
    // the plain union of the bands.
    const WallBandsResult t =
        wall_bands({seg(-1, 0, 0, 0), seg(0, 0, 1, 0), seg(0, 0, 0, 1)}, 0.1f, -0.1f, 8);
    // The bar covers 2 x 0.2 = 0.4. The stem adds only the 0.9 that sticks out past the bar's half
    // width of 0.1, so 0.18 more and 0.58 in total.
    ASSERT_TRUE(t.ok);
    EXPECT_NEAR(total_area(t), 2.0f * 0.2f + 0.9f * 0.2f, 1e-5f);
    const WallBandsResult x = wall_bands(
        {seg(-1, 0, 0, 0), seg(0, 0, 1, 0), seg(0, 0, 0, 1), seg(0, -1, 0, 0)}, 0.1f, -0.1f, 8);
    ASSERT_TRUE(x.ok);
    // Four free ends with two points each, plus the four inner corners between neighbouring arms.
    EXPECT_EQ(x.outlines[0].size(), 12u);
    // Two crossing bars of 0.4 each share the central 0.2 x 0.2 square, which may count only once:
    // 0.8 - 0.04 = 0.76.
    EXPECT_NEAR(total_area(x), 2 * 2.0f * 0.2f - 0.04f, 1e-5f);
}

TEST(WallBands, ShortSegmentBetweenMitresIsPinchedButBuilt) {
    // A U turn whose middle piece is shorter than the band is wide.
    const WallBandsResult r =
        wall_bands(path({{0, 0}, {1, 0}, {1, 0.1f}, {0, 0.1f}}, false), 0.1f, -0.1f, 8);
    ASSERT_TRUE(r.ok) << r.message;
    // The middle piece is 0.1 long. On the inner side its mitres fall at (0.9, 0.1) and (0.9, 0),
    // so that side runs against the direction of travel. Such a segment is reported in the
    // counter, while the build still succeeds.
    EXPECT_GE(r.pinched_segments, 1u);
}

TEST(WallBands, NearbyEndPointsWeldIntoOneNode) {
    const WallBandsResult r = wall_bands({seg(0, 0, 1, 0), seg(1.00005f, 0, 2, 0)}, 0.1f, -0.1f, 8);
    ASSERT_TRUE(r.ok) << r.message;
    // The gap of 0.00005 is under the weld tolerance of 1e-4. Unwelded ends would give four nodes
    // and two separate rectangles.
    EXPECT_EQ(r.node_count, 3u);
    // After welding, the joint behaves like an exact collinear one, with a straight continuation
    // on both sides.
    EXPECT_EQ(r.straight_through, 2u);
}

TEST(WallBands, RefusalsInOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<WallSegment> segments;
        float left, right;
        const char* message;
    };
    // Several rows are built to pass one check and fail a later one. In "ends weld to one node"
    // the last segment is 0.00018 long, enough for the length check, but both its ends lie 0.00009
    // from (1, 0) and join that node. In the equal offsets row the zero-length segment would earn
    // another message if it were looked at first.
    const Case cases[] = {
        {"no segments", {}, 0.1f, -0.1f, "no segments"},
        {"equal offsets before any segment is read",
         {seg(0, 0, 0, 0)},
         0.1f,
         0.1f,
         "band has no thickness (off_left must exceed off_right)"},
        {"offsets the wrong way round",
         {seg(0, 0, 1, 0)},
         -0.1f,
         0.1f,
         "band has no thickness (off_left must exceed off_right)"},
        {"short segment",
         {seg(0, 0, 1, 0), seg(1, 0, 1.00009f, 0)},
         0.1f,
         -0.1f,
         "a segment is shorter than 0.1 mm"},
        {"ends weld to one node",
         {seg(0, 0, 1, 0), seg(1.00009f, 0, 0.99991f, 0)},
         0.1f,
         -0.1f,
         "a segment starts and ends at the same node"},
        {"NaN point", {seg(0, 0, nan, 0)}, 0.1f, -0.1f, "a number is not finite"},
        {"infinite offset", {seg(0, 0, 1, 0)}, inf, -0.1f, "a number is not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WallBandsResult r = wall_bands(c.segments, c.left, c.right, 8.0f);
        EXPECT_FALSE(r.ok);
        EXPECT_STREQ(r.message, c.message);
    }
}

TEST(WallBands, FindOrAddNodeTakesTheFirstNodeWithinTolerance) {
    BandNodeList list;
    // The calls below share one list, so their order fixes the indices: this point becomes node 0
    // and the next one, 0.00015 away and out of tolerance, node 1. The later query at 0.00008 is
    // actually nearer to node 1, yet must return 0.
    EXPECT_EQ(find_or_add_band_node(list, {0.0f, 0.0f}), 0u);
    EXPECT_EQ(find_or_add_band_node(list, {0.00015f, 0.0f}), 1u);
    // Within 1e-4 of both: the lower index wins.
    EXPECT_EQ(find_or_add_band_node(list, {0.00008f, 0.0f}), 0u);
    // Exactly 1e-4 away is inclusive.
    EXPECT_EQ(find_or_add_band_node(list, {0.0f, 1e-4f}), 0u);
    // Either side of a grid cell border.
    EXPECT_EQ(find_or_add_band_node(list, {0.00099f, 5.0f}), 2u);
    // This point is 0.00002 from the previous one but on the other side of x = 0.001, so a lookup
    // confined to a single cell could miss it.
    EXPECT_EQ(find_or_add_band_node(list, {0.00101f, 5.0f}), 2u);
    EXPECT_EQ(list.nodes.size(), 3u);
}

// Checks the node lookup against a brute-force search that has no grid. The points crowd into a
// square only 40 tolerances wide, so many of them fall within reach of several nodes and the
// choice among these is exercised too.
TEST(WallBands, FindOrAddNodeMatchesAPlainScan) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-0.002f, 0.002f);
    BandNodeList list;
    std::vector<Vec2> plain;
    for (int i = 0; i < 3000; ++i) {
        const Vec2 p{coord(rng), coord(rng)};
        // An index equal to the current size stands for "no match, a new node is appended".
        std::uint64_t expected = plain.size();
        // Ascending order with a stop at the first hit gives the lowest index, not the nearest
        // node, which is the rule the lookup has to follow.
        for (std::uint64_t n = 0; n < plain.size(); ++n) {
            const float dx = plain[n].x - p.x, dy = plain[n].y - p.y;
            if (std::sqrt(dx * dx + dy * dy) <= 1e-4f) {
                expected = n;
                break;
            }
        }
        if (expected == plain.size()) plain.push_back(p);
        // A mismatch must end the loop, because from then on the two lists may number their nodes
        // differently and later comparisons would mean nothing.
        ASSERT_EQ(find_or_add_band_node(list, p), expected) << "point " << i;
    }
}

TEST(WallBands, CleanRingDropsNearDuplicatesAndTheReturningTail) {
    // Two of the five points go: the second is 0.00005 from the first, and the last comes back to
    // within 0.00004 of the start, a duplicate seen only when the ring is treated as closed.
    std::vector<Vec2> ring{{0, 0}, {0.00005f, 0}, {1, 0}, {1, 1}, {0.00002f, 0.00003f}};
    clean_band_ring(ring);
    ASSERT_EQ(ring.size(), 3u);
    expect_point(ring[1], 1, 0);
    // A ring that collapses completely keeps one point, and an empty ring stays empty.
    std::vector<Vec2> single{{0, 0}, {0.00001f, 0}};
    clean_band_ring(single);
    EXPECT_EQ(single.size(), 1u);
    std::vector<Vec2> empty;
    clean_band_ring(empty);
    EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace zelkor
