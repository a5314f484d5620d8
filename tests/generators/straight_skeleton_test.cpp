// Straight skeleton: node, arc and event counts of the usual plans, faces as closed counter-
// clockwise rings starting with their own edge, cleaning and orientation, the refusals, the
// event bound, and the incremental solver against the recomputing one.
#include "generators/straight_skeleton.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/orthogonal_polygons.h"

namespace zelkor {
namespace {

TEST(StraightSkeleton, RectangleHasARidge) {
    const SkeletonResult r = straight_skeleton({{0, 0}, {4, 0}, {4, 2}, {0, 2}}, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.nodes.size(), 6u);
    EXPECT_EQ(r.arcs.size(), 5u);
    EXPECT_EQ(r.edge_events, 2u);
    EXPECT_EQ(r.closed_loops, 1u);
    EXPECT_EQ(r.split_events, 0u);
    EXPECT_EQ(r.multi_collapses, 0u);
    EXPECT_FLOAT_EQ(r.apex, 1.0f);
    ASSERT_EQ(r.faces.size(), 4u);
    EXPECT_EQ(r.faces[0].nodes.size(), 4u);  // the long sides are trapezoids
    EXPECT_EQ(r.faces[1].nodes.size(), 3u);
    EXPECT_EQ(r.faces[2].nodes.size(), 4u);
    EXPECT_EQ(r.faces[3].nodes.size(), 3u);
    for (std::size_t n = 4; n < 6; ++n) {
        EXPECT_FLOAT_EQ(r.nodes[n].y, 1.0f);
        EXPECT_FLOAT_EQ(r.nodes[n].z, 1.0f);
    }
}

TEST(StraightSkeleton, SquareCollapsesAtOnce) {
    const SkeletonResult r = straight_skeleton({{0, 0}, {6, 0}, {6, 6}, {0, 6}}, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.nodes.size(), 5u);
    EXPECT_EQ(r.edge_events, 4u);
    EXPECT_EQ(r.multi_collapses, 1u);
    EXPECT_EQ(r.closed_loops, 0u);
    EXPECT_FLOAT_EQ(r.apex, 3.0f);
    EXPECT_FLOAT_EQ(r.nodes[4].x, 3.0f);
    EXPECT_FLOAT_EQ(r.nodes[4].y, 3.0f);
    for (const SkeletonFace& f : r.faces) EXPECT_EQ(f.nodes.size(), 3u);
}

double face_area(const SkeletonResult& r, const SkeletonFace& f) {
    double s = 0.0;
    for (std::size_t i = 0; i < f.nodes.size(); ++i) {
        const Vec3 a = r.nodes[f.nodes[i]], b = r.nodes[f.nodes[(i + 1) % f.nodes.size()]];
        s += double(a.x) * b.y - double(b.x) * a.y;
    }
    return s / 2.0;
}

TEST(StraightSkeleton, LShapeFacesAreCounterClockwiseRingsOfTheirEdges) {
    const std::vector<Vec2> ell = {{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 5}, {0, 5}};
    const SkeletonResult r = straight_skeleton(ell, {});
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.faces.size(), 6u);
    double total = 0.0;
    for (std::uint32_t c = 0; c < 6; ++c) {
        const SkeletonFace& f = r.faces[c];
        EXPECT_EQ(f.edge, c);
        ASSERT_GE(f.nodes.size(), 3u);
        EXPECT_EQ(f.nodes[0], c);
        EXPECT_EQ(f.nodes[1], (c + 1) % 6);
        EXPECT_GT(face_area(r, f), 0.0);
        total += face_area(r, f);
    }
    EXPECT_NEAR(total, 6 * 2 + 2 * 3, 1e-4);
}

TEST(StraightSkeleton, OrientationAndRepeatsAreCleaned) {
    const std::vector<Vec2> ccw = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};
    const SkeletonResult a = straight_skeleton(ccw, {});
    const SkeletonResult b = straight_skeleton({{0, 0}, {0, 2}, {4, 2}, {4, 0}}, {});
    const SkeletonResult c =
        straight_skeleton({{0, 0}, {4, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}}, {});
    ASSERT_TRUE(a.ok && b.ok && c.ok);
    EXPECT_EQ(c.outline.size(), 4u);
    EXPECT_EQ(b.nodes.size(), a.nodes.size());
    EXPECT_EQ(b.arcs.size(), a.arcs.size());
    EXPECT_FLOAT_EQ(b.apex, a.apex);
    EXPECT_GT(signed_area_2d(b.outline), 0.0f);
    EXPECT_EQ(c.arcs, a.arcs);
}

TEST(StraightSkeleton, Refusals) {
    struct Case {
        std::vector<Vec2> plan;
        const char* message;
    };
    const Case cases[] = {
        {{{0, 0}, {1, NAN}, {1, 1}}, "footprint has a non-finite point"},
        {{{0, 0}, {1, 0}, {1, 0}}, "a footprint needs three distinct points"},
        {{{0, 0}, {1, 1}, {2, 2}}, "footprint has zero area"},
        {{{0, 0}, {4, 0}, {4, 2}, {2, 2}, {6, 2}, {6, 4}, {0, 4}},
         "a footprint vertex doubles back on itself and has no bisector"},
    };
    for (const Case& c : cases) {
        const SkeletonResult r = straight_skeleton(c.plan, {});
        EXPECT_FALSE(r.ok);
        EXPECT_STREQ(r.message, c.message);
        EXPECT_TRUE(r.nodes.empty());
        EXPECT_TRUE(r.faces.empty());
    }
    SkeletonOptions few;
    few.max_events = 0;
    const SkeletonResult r = straight_skeleton(testing::random_orthogonal_polygon(10, 3), few);
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message,
                 "ran past max_events without finishing (degenerate or self-intersecting)");
}

void expect_same(const SkeletonResult& a, const SkeletonResult& b) {
    ASSERT_EQ(a.ok, b.ok);
    EXPECT_STREQ(a.message, b.message);
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    for (std::size_t i = 0; i < a.nodes.size(); ++i) {
        EXPECT_EQ(a.nodes[i].x, b.nodes[i].x);
        EXPECT_EQ(a.nodes[i].y, b.nodes[i].y);
        EXPECT_EQ(a.nodes[i].z, b.nodes[i].z);
    }
    EXPECT_EQ(a.arcs, b.arcs);
    ASSERT_EQ(a.faces.size(), b.faces.size());
    for (std::size_t i = 0; i < a.faces.size(); ++i) EXPECT_EQ(a.faces[i].nodes, b.faces[i].nodes);
    EXPECT_EQ(a.edge_events, b.edge_events);
    EXPECT_EQ(a.split_events, b.split_events);
    EXPECT_EQ(a.multi_collapses, b.multi_collapses);
    EXPECT_EQ(a.closed_loops, b.closed_loops);
    EXPECT_EQ(a.batches, b.batches);
    EXPECT_EQ(a.apex, b.apex);
}

TEST(StraightSkeleton, IncrementalEventsMatchTheRecomputingSolver) {
    std::vector<std::vector<Vec2>> plans = {
        {{0, 0}, {4, 0}, {4, 2}, {0, 2}},
        {{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 5}, {0, 5}},
        {{0, 0}, {9, 0}, {9, 2}, {6, 2}, {6, 6}, {3, 6}, {3, 2}, {0, 2}},      // T
        {{0, 0}, {8, 0}, {8, 6}, {6, 6}, {6, 2}, {2, 2}, {2, 6}, {0, 6}},      // U
        {{0, 0}, {10, 0}, {10, 4}, {6, 4}, {5, 1}, {4, 4}, {0, 4}},            // notch
    };
    for (std::uint64_t seed = 1; seed <= 12; ++seed)
        plans.push_back(testing::random_orthogonal_polygon(4 + seed * 3, seed));
    for (std::size_t i = 0; i < plans.size(); ++i) {
        SCOPED_TRACE(i);
        const SkeletonResult a = straight_skeleton(plans[i], {});
        const SkeletonResult b = straight_skeleton_recomputing(plans[i], {});
        EXPECT_TRUE(a.ok) << a.message;
        expect_same(a, b);
    }
}

TEST(StraightSkeleton, RandomOrthogonalPlansSplitAndCoverTheirArea) {
    for (std::uint64_t seed = 20; seed < 26; ++seed) {
        const std::vector<Vec2> plan = testing::random_orthogonal_polygon(30, seed);
        const SkeletonResult r = straight_skeleton(plan, {});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_GT(r.split_events, 0u);
        double total = 0.0;
        for (const SkeletonFace& f : r.faces) total += face_area(r, f);
        EXPECT_NEAR(total, signed_area_2d(plan), 1e-3 * std::fabs(signed_area_2d(plan)));
    }
}

}  // namespace
}  // namespace zelkor
