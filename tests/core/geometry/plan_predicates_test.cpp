// Extent-scaled plan predicates: box diagonal, close-point removal, tolerant segment
// intersection and the simplicity test of a boundary ring.
#include "core/geometry/plan_predicates.h"

#include <gtest/gtest.h>

namespace zelkor {
namespace {

TEST(PlanPredicates, ExtentAndClosePoints) {
    EXPECT_EQ(ring_extent_2d({}), 0.0f);
    EXPECT_FLOAT_EQ(ring_extent_2d({{0, 0}, {3, 4}}), 5.0f);
    const std::vector<Vec2> r =
        drop_close_points_2d({{0, 0}, {0.05f, 0}, {1, 0}, {1, 1}, {0.01f, 0.01f}}, 0.1f);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].x, 1.0f);
    EXPECT_TRUE(point_in_box_tol({0, 0}, {1.05f, 0.5f}, {1, 1}, 0.1f));
    EXPECT_FALSE(point_in_box_tol({0, 0}, {1.2f, 0.5f}, {1, 1}, 0.1f));
}

TEST(PlanPredicates, SegmentsCrossOrOverlapButDoNotTouchAtAnAngle) {
    struct Case {
        const char* name;
        Vec2 a0, a1, b0, b1;
        bool meet;
    };
    const std::vector<Case> cases = {
        {"proper crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
        {"apart", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false},
        {"collinear overlap", {0, 0}, {2, 0}, {1, 0}, {3, 0}, true},
        {"collinear apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, false},
        {"T touch", {0, 0}, {2, 0}, {1, 0}, {1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(segments_intersect_tol(c.a0, c.a1, c.b0, c.b1, 1e-9f, 1e-6f), c.meet);
    }
}

TEST(PlanPredicates, BoundaryIsSimple) {
    EXPECT_TRUE(boundary_is_simple({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1e-6f));
    EXPECT_TRUE(boundary_is_simple({{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 1e-6f));   // either winding
    EXPECT_FALSE(boundary_is_simple({{0, 0}, {1, 1}, {1, 0}, {0, 1}}, 1e-6f));  // bow-tie
    // A side that runs back over a non-adjacent side.
    EXPECT_FALSE(boundary_is_simple(
        {{0, 0}, {4, 0}, {4, 1}, {3, 1}, {3, 0}, {1, 0}, {1, -1}, {0, -1}}, 1e-6f));
    // Points closer than 1e-7 of the extent are one point.
    EXPECT_TRUE(boundary_is_simple({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}, 1e-6f));
    EXPECT_FALSE(boundary_is_simple({{0, 0}, {1, 0}}, 1e-6f));
    EXPECT_FALSE(boundary_is_simple({{1, 1}, {1, 1}, {1, 1}}, 1e-6f));
}

}  // namespace
}  // namespace zelkor
