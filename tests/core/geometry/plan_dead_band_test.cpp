// Plan predicates with absolute dead bands and the plan node welder.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/geometry/plan_predicates.h"

namespace zelkor {
namespace {

TEST(PlanDeadBand, DistancesAndSides) {
    EXPECT_FLOAT_EQ(point_segment_distance_2d({5, 3}, {0, 0}, {10, 0}), 3.0f);
    // The foot of the perpendicular falls before the start, so the distance is to the end point
    // {0, 0}: a 3-4-5 triangle, not the height 4.
    EXPECT_FLOAT_EQ(point_segment_distance_2d({-3, 4}, {0, 0}, {10, 0}), 5.0f);
    // A segment without length is measured as a point; projecting onto it would divide by zero.
    EXPECT_FLOAT_EQ(point_segment_distance_2d({3, 4}, {0, 0}, {0, 0}), 5.0f);
    // Points to the left of the direction of travel are positive, those to the right negative.
    EXPECT_FLOAT_EQ(signed_line_offset_2d({0, 0}, {10, 0}, {4, 2}), 2.0f);
    EXPECT_FLOAT_EQ(signed_line_offset_2d({0, 0}, {10, 0}, {4, -2}), -2.0f);
    // A line without length measures the distance from its point, never negative.
    EXPECT_FLOAT_EQ(signed_line_offset_2d({1, 1}, {1, 1}, {1, -2}), 3.0f);
    // An offset of 0.05 is inside the band of 0.1, so the point counts as on the line. The sign
    // appears only beyond the band.
    EXPECT_EQ(side_of_line_2d({0, 0}, {10, 0}, {4, 0.05f}, 0.1f), 0);
    EXPECT_EQ(side_of_line_2d({0, 0}, {10, 0}, {4, 0.2f}, 0.1f), 1);
    EXPECT_EQ(side_of_line_2d({0, 0}, {10, 0}, {4, -0.2f}, 0.1f), -1);
}

TEST(PlanDeadBand, TouchAndCrossTable) {
    // The two answers differ where an end rests on the other segment: that touches but does not
    // cross.
    struct Case {
        const char* name;
        Vec2 a, b, c, d;
        bool touch, cross;
    };
    // With a band of 0.1, an end 0.05 above the other segment touches it and one 0.2 above does
    // not. Crossing needs the ends of each segment on opposite sides of the other, clear of the
    // band.
    const Case cases[] = {
        {"proper crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, true},
        {"common end point", {0, 0}, {1, 0}, {1, 0}, {1, 1}, true, false},
        {"T-junction", {0, 0}, {2, 0}, {1, 0}, {1, 1}, true, false},
        {"end within the dead band", {0, 0}, {2, 0}, {1, 0.05f}, {1, 1}, true, false},
        {"end beyond the dead band", {0, 0}, {2, 0}, {1, 0.2f}, {1, 1}, false, false},
        {"apart", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false, false},
        {"on the line but past the end", {0, 0}, {1, 0}, {3, 0}, {4, 0}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(segments_touch_2d(c.a, c.b, c.c, c.d, 0.1f), c.touch) << c.name;
        EXPECT_EQ(segments_cross_2d(c.a, c.b, c.c, c.d, 0.1f), c.cross) << c.name;
    }
}

TEST(PlanDeadBand, CollinearOverlapLength) {
    // Along the first segment the second covers 8 to 12, of which 8 to 10 is shared.
    EXPECT_FLOAT_EQ(collinear_overlap_length_2d({0, 0}, {10, 0}, {8, 0}, {12, 0}, 0.01f), 2.0f);
    // The second segment runs backwards and reaches past both ends, so the overlap is clipped to
    // the first one's length of 10.
    EXPECT_FLOAT_EQ(collinear_overlap_length_2d({0, 0}, {10, 0}, {12, 0}, {-1, 0}, 0.01f), 10.0f);
    // Parallel but 1 apart with a band of 0.5: not on one line, whatever the projections share.
    EXPECT_EQ(collinear_overlap_length_2d({0, 0}, {10, 0}, {0, 1}, {10, 1}, 0.5f), 0.0f);
    // The gap between the segments must come out as 0, not as a negative length of -1.
    EXPECT_EQ(collinear_overlap_length_2d({0, 0}, {10, 0}, {11, 0}, {12, 0}, 0.01f), 0.0f);
    // Identical points have no direction to measure along and give 0.
    EXPECT_EQ(collinear_overlap_length_2d({1, 1}, {1, 1}, {1, 1}, {1, 1}, 0.01f), 0.0f);
}

TEST(PlanDeadBand, CleanPlanRing) {
    // Seven points hold three repeats: the second {0, 0}, the point 1e-7 above {1, 0}, and the
    // last point, which repeats the first across the closing edge.
    std::vector<Vec2> r = {{0, 0}, {0, 0}, {1, 0}, {1, 1e-7f}, {1, 1}, {0, 1}, {0, 0}};
    clean_plan_ring(r, 1e-6f);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1].x, 1.0f);
    EXPECT_EQ(r[3].y, 1.0f);
    // A ring that collapses entirely keeps one point and does not become empty.
    std::vector<Vec2> point = {{2, 2}, {2, 2}, {2, 2}};
    clean_plan_ring(point, 1e-6f);
    EXPECT_EQ(point.size(), 1u);
}

TEST(PlanDeadBand, RingSimplicityTable) {
    struct Case {
        const char* name;
        std::vector<Vec2> ring;
        bool simple;
    };
    // The spike fails through two neighbouring edges: {4, 4} to {4, 2} runs back over the edge
    // before it, which a test skipping neighbours would miss. In the last row the corner is 0.05
    // above the bottom edge, inside the band of 0.1.
    const std::vector<Case> cases = {
        {"convex quadrilateral", {{0, 0}, {4, 0}, {5, 3}, {-1, 2}}, true},
        {"L shape", {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}}, true},
        {"bow-tie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, false},
        {"spike doubling back", {{0, 0}, {4, 0}, {4, 4}, {4, 2}, {0, 4}}, false},
        {"vanishing edge", {{0, 0}, {4, 0}, {4, 0}, {0, 4}}, false},
        {"two points", {{0, 0}, {1, 0}}, false},
        {"corner touching an edge", {{0, 0}, {4, 0}, {4, 4}, {2, 0.05f}, {0, 4}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ring_is_simple_2d(c.ring, 0.1f), c.simple) << c.name;
}

// Rings long enough to go through the grid agree with a test of every pair.
TEST(PlanDeadBand, RingSimplicityOnLongRingsMatchesEveryPair) {
    // The plain reference, quadratic in the number of points: edge i runs from point i to the
    // next, and each pair of edges is looked at once.
    auto every_pair = [](const std::vector<Vec2>& r, float tol) {
        const std::size_t n = r.size();
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                // Neighbouring edges share a corner and would always count as touching, so they
                // need a test of their own. The first and last edges are neighbours too, through
                // point 0.
                if (j == i + 1 || (i == 0 && j == n - 1)) {
                    const bool last = i == 0 && j == n - 1;
                    // q is the shared corner, a and b the far ends of the two edges. For i = 0 and
                    // j = 299 of 300 points, q is point 0, a is point 1 and b is point 299.
                    const Vec2 q = last ? r[0] : r[j];
                    const Vec2 a = last ? r[1] : r[i];
                    const Vec2 b = last ? r[n - 1] : r[j + 1 == n ? 0 : j + 1];
                    // The edges fold back on each other when the far end of one lies within the
                    // tolerance of the other. Both directions are needed because either edge may
                    // be the shorter. An edge without length fails here as well.
                    if (point_segment_distance_2d(b, q, a) <= tol ||
                        point_segment_distance_2d(a, q, b) <= tol) {
                        return false;
                    }
                } else if (segments_touch_2d(r[i], r[(i + 1) % n], r[j], r[(j + 1) % n], tol)) {
                    return false;
                }
            }
        }
        return true;
    };
    // The seed is fixed, so a failing trial number can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> jitter(-0.6f, 0.6f);
    int simple = 0, not_simple = 0;
    for (int trial = 0; trial < 60; ++trial) {
        // A ring of 300 points around a circle; jitter along the circle makes some rings
        // cross themselves.
        std::vector<Vec2> r;
        // Points are about 0.021 radians apart. At full amount the angle shifts by up to 0.03, so
        // neighbours can change order; at 0.05 it shifts by at most 0.0015 and they cannot.
        const float amount = trial % 3 == 0 ? 1.0f : 0.05f;
        for (int k = 0; k < 300; ++k) {
            const float a = 6.2831853f * static_cast<float>(k) / 300.0f + amount * 0.05f * jitter(rng);
            const float rad = 10.0f + amount * 8.0f * jitter(rng);
            r.push_back({rad * std::cos(a), rad * std::sin(a)});
        }
        // Edges far apart along the ring then meet at one point, which makes the ring fail
        // whatever the jitter did.
        if (trial % 5 == 4) r[150] = r[20];  // a corner placed on another
        const bool expected = every_pair(r, 0.01f);
        EXPECT_EQ(ring_is_simple_2d(r, 0.01f), expected) << trial;
        (expected ? simple : not_simple) += 1;
    }
    // Both outcomes must occur, or a predicate with a constant answer could pass the comparison.
    EXPECT_GT(simple, 0);
    EXPECT_GT(not_simple, 0);
}

TEST(PlanDeadBand, RingOverlap) {
    const std::vector<Vec2> a = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<Vec2> beside = {{1, 0}, {2, 0}, {2, 1}, {1, 1}};
    // No corner lies strictly inside the other square and no edges cross properly, since the
    // bottoms and tops run along the same lines. The shared strip, 0.5 wide, must still be found.
    const std::vector<Vec2> half = {{0.5f, 0}, {1.5f, 0}, {1.5f, 1}, {0.5f, 1}};
    const std::vector<Vec2> corner = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
    const std::vector<Vec2> inside = {{0.2f, 0.2f}, {0.8f, 0.2f}, {0.8f, 0.8f}, {0.2f, 0.8f}};
    // Two bars crossing in a plus: no point of one lies inside the other, only edges cross.
    const std::vector<Vec2> bar_x = {{-1, 0.4f}, {2, 0.4f}, {2, 0.6f}, {-1, 0.6f}};
    const std::vector<Vec2> bar_y = {{0.4f, -1}, {0.6f, -1}, {0.6f, 2}, {0.4f, 2}};
    // A shared side has no area, so neighbouring rings do not overlap; the same holds for the
    // single shared corner below.
    EXPECT_FALSE(rings_overlap_2d(a, beside, 1e-4f));
    EXPECT_TRUE(rings_overlap_2d(a, half, 1e-4f));
    EXPECT_FALSE(rings_overlap_2d(a, corner, 1e-4f));
    EXPECT_TRUE(rings_overlap_2d(a, inside, 1e-4f));
    // No edges meet when one ring lies inside the other, so containment has to be tried in both
    // directions.
    EXPECT_TRUE(rings_overlap_2d(inside, a, 1e-4f));
    EXPECT_TRUE(rings_overlap_2d(bar_x, bar_y, 1e-4f));
}

TEST(PlanNodeWelderTest, WeldsPerAxisAndKeepsFirstPositions) {
    PlanNodeWelder w(0.1f);
    EXPECT_EQ(w.node_for({0, 0}), 0u);
    // 0.09 apart on both axes: farther than the tolerance as a distance, yet one node.
    EXPECT_EQ(w.node_for({0.09f, 0.09f}), 0u);
    // 0.11 from the first node exceeds the tolerance in x alone, which is enough for a new node.
    EXPECT_EQ(w.node_for({0.11f, 0}), 1u);
    // Within the tolerance of the second node only.
    EXPECT_EQ(w.node_for({0.2f, 0}), 1u);
    ASSERT_EQ(w.nodes.size(), 2u);
    // Nodes do not move towards the points welded to them: the second stays at 0.11 although 0.2
    // joined it. Averaging would let a cluster drift.
    EXPECT_EQ(w.nodes[0].x, 0.0f);
    EXPECT_EQ(w.nodes[1].x, 0.11f);
}

// Points whose cell cannot be taken are matched by a scan and stay out of the grid; every
// other point still welds through it.
TEST(PlanNodeWelderTest, NonFiniteAndHugeRatiosScanInsteadOfRounding) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With so small a tolerance, dividing a coordinate by it exceeds what a cell index can hold.
    PlanNodeWelder w(1e-30f);
    EXPECT_EQ(w.node_for({1e10f, 0}), 0u);  // ratio 1e40: no cell
    // The scan still welds an identical point, because its difference from the stored one is
    // exactly zero.
    EXPECT_EQ(w.node_for({1e10f, 0}), 0u);
    // The origin has cell 0 and goes through the grid, even with a node outside the grid already
    // present.
    EXPECT_EQ(w.node_for({0, 0}), 1u);
    EXPECT_EQ(w.node_for({0, 0}), 1u);
    EXPECT_EQ(w.node_for({inf, 0}), 2u);
    EXPECT_EQ(w.node_for({inf, 0}), 3u);  // inf - inf is no distance: never welds
    EXPECT_EQ(w.node_for({nan, 0}), 4u);
    EXPECT_EQ(w.node_for({nan, 0}), 5u);
    // Of the six nodes only the origin has a cell; nodes 0, 2, 3, 4 and 5 are kept for the scan.
    EXPECT_EQ(w.cells.size(), 1u);
    EXPECT_EQ(w.unindexed.size(), 5u);
    // A tolerance of zero gives no cell size to divide by. Equal points still weld, and a
    // difference on one axis is enough to keep two apart.
    PlanNodeWelder zero(0.0f);
    EXPECT_EQ(zero.node_for({1, 1}), 0u);
    EXPECT_EQ(zero.node_for({1, 1}), 0u);
    EXPECT_EQ(zero.node_for({1, 2}), 1u);
}

}  // namespace
}  // namespace zelkor
