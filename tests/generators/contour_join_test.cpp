// Joining contour ends.
#include "generators/terrain/contour_join.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zelkor {
namespace {

// Only the points and the closed flag are set here; every other Curve field keeps its default, so
// a test that needs arc or alive changed sets it afterwards.
Curve contour(std::vector<Vec3> points, bool closed = false) {
    Curve c;
    c.points = std::move(points);
    c.closed = closed ? 1 : 0;
    return c;
}

TEST(ContourJoin, NearEndsAtOneLevelJoin) {
    // The facing ends are 0.3 apart in plan and 0.005 apart in level, both within the default
    // tolerances that the empty options stand for. The two ends merge into their midpoint, ((5 +
    // 5.3) / 2, 0, (10 + 10.005) / 2) = (5.15, 0, 10.0025), so four input points become three.
    const std::vector<Curve> in = {contour({{0, 0, 10}, {5, 0, 10}}),
                                   contour({{5.3f, 0, 10.005f}, {10, 0, 10.005f}})};
    const ContourJoinResult r = join_contour_ends(in, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.joined, 1u);
    EXPECT_EQ(r.ends, 4u);
    EXPECT_EQ(r.left_open, 2u);
    EXPECT_EQ(r.no_partner, 2u);
    ASSERT_EQ(r.curves.size(), 1u);
    const std::vector<Vec3>& p = r.curves[0].points;
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NEAR(p[1].x, 5.15f, 1e-5f);
    EXPECT_NEAR(p[1].z, 10.0025f, 1e-5f);
    // The gap is measured in plan only: with the level step included it would be about 0.30004 and
    // miss this tolerance. The step is reported separately.
    EXPECT_NEAR(r.worst_join_gap, 0.3f, 1e-5f);
    EXPECT_NEAR(r.worst_join_elevation_step, 0.005f, 1e-5f);
}

TEST(ContourJoin, EndsAtAnotherLevelStayOpen) {
    // The plan gap is again 0.3, but the 0.02 step exceeds the default elevation tolerance. Each
    // open end is counted under one reason: the two facing ends as mismatched, the two outer ends
    // as having no partner, four in all.
    const std::vector<Curve> in = {contour({{0, 0, 10}, {5, 0, 10}}),
                                   contour({{5.3f, 0, 10.02f}, {10, 0, 10.02f}})};
    const ContourJoinResult r = join_contour_ends(in, {});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.joined, 0u);
    EXPECT_EQ(r.elevation_mismatch, 2u);
    EXPECT_EQ(r.no_partner, 2u);
    EXPECT_NEAR(r.worst_rejected_elevation_step, 0.02f, 1e-5f);
    EXPECT_EQ(r.curves.size(), 2u);
}

TEST(ContourJoin, ClosingOwnEnds) {
    // The ends are 0.1 apart, but merging them would leave two distinct points, too few for a
    // loop. The curve stays open and both of its ends are counted, hence 2.
    ContourJoinResult r = join_contour_ends({contour({{0, 0, 0}, {5, 0, 0}, {0.1f, 0, 0}})}, {});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.loops_closed, 0u);
    EXPECT_EQ(r.degenerate_loop, 2u);

    // One more corner makes closing possible: (0, 0) and (0, 0.1) merge into (0, 0.05), which
    // becomes the first point, and three distinct points remain.
    r = join_contour_ends({contour({{0, 0, 0}, {5, 0, 0}, {5, 5, 0}, {0, 0.1f, 0}})}, {});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.loops_closed, 1u);
    ASSERT_EQ(r.curves.size(), 1u);
    EXPECT_TRUE(r.curves[0].closed);
    ASSERT_EQ(r.curves[0].points.size(), 3u);
    EXPECT_NEAR(r.curves[0].points[0].y, 0.05f, 1e-6f);
    EXPECT_EQ(r.rewound, 0u);  // already counter-clockwise
}

TEST(ContourJoin, ClosestPairWinsAndTheThirdIsContested) {
    // The ends meeting near the origin are 0.1, about 0.32 and about 0.36 apart. Each has two
    // candidates, so three are ambiguous; the 0.1 pair joins first, and the third end loses both
    // candidates and counts as contested.
    const std::vector<Curve> in = {contour({{-5, 0, 0}, {0, 0, 0}}),
                                   contour({{0.1f, 0, 0}, {5, 0, 0}}),
                                   contour({{0.2f, 0.3f, 0}, {0.2f, 5, 0}})};
    const ContourJoinResult r = join_contour_ends(in, {});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.joined, 1u);
    EXPECT_EQ(r.contested, 1u);
    EXPECT_EQ(r.ambiguous_ends, 3u);
    EXPECT_NEAR(r.worst_join_gap, 0.1f, 1e-6f);
}

TEST(ContourJoin, OrientationAndCleaning) {
    // This ring runs clockwise and repeats its first point at the end. The repeat is dropped
    // because the closed flag already implies the last side, and the order is reversed.
    Curve arc = contour({{0, 0, 0}, {0, 5, 0}, {5, 5, 0}, {5, 0, 0}, {0, 0, 0}}, true);
    arc.arc = 1;
    const ContourJoinResult r = join_contour_ends({arc}, {});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.rewound, 1u);
    EXPECT_EQ(r.duplicate_points_dropped, 1u);
    ASSERT_EQ(r.curves.size(), 1u);
    // The arc flag that went in as 1 does not survive the join.
    EXPECT_EQ(r.curves[0].arc, 0u);
    EXPECT_EQ(r.curves[0].points.size(), 4u);
    // This shoelace sum is twice the signed area, 50 for the 5 x 5 square. Only its sign matters:
    // positive means counter-clockwise. The modulo adds the side from the last point back to the
    // first.
    double area = 0.0;
    const auto& p = r.curves[0].points;
    for (std::size_t k = 0; k < p.size(); ++k) {
        area += p[k].x * p[(k + 1) % p.size()].y - p[(k + 1) % p.size()].x * p[k].y;
    }
    EXPECT_GT(area, 0.0);
}

TEST(ContourJoin, Refusals) {
    // The last field is the input index of the offending contour, or -1 when the options or the
    // input as a whole are refused.
    struct Case {
        const char* name;
        std::vector<Curve> curves;
        ContourJoinOptions o;
        const char* message;
        std::int64_t contour;
    };
    // Starts from default options and edits one field, so a row's refusal can come from that field
    // alone.
    auto with = [](auto edit) {
        ContourJoinOptions o;
        edit(o);
        return o;
    };
    // Placed ahead of the NaN contour, this dead one shows that the reported index counts dead
    // contours too: the answer is 1, not 0.
    Curve dead = contour({{0, 0, 0}, {1, 0, 0}});
    dead.alive = 0;
    const std::vector<Case> cases = {
        {"zero join", {}, with([](auto& o) { o.join_tolerance = 0; }),
         "join tolerance must be positive and finite", -1},
        {"nan elevation", {}, with([](auto& o) { o.elevation_tolerance = NAN; }),
         "elevation tolerance must be non-negative and finite", -1},
        {"nan duplicate distance", {}, with([](auto& o) { o.duplicate_distance = NAN; }),
         "duplicate distance must be non-negative and finite", -1},
        {"negative duplicate distance", {}, with([](auto& o) { o.duplicate_distance = -1; }),
         "duplicate distance must be non-negative and finite", -1},
        {"nan spread", {}, with([](auto& o) { o.max_spread = NAN; }),
         "max spread must be non-negative and finite", -1},
        {"nan point", {dead, contour({{0, 0, 0}, {1, NAN, 0}})}, {},
         "contour has a non-finite coordinate", 1},
        {"one point", {contour({{0, 0, 0}, {0, 0, 0}})}, {},
         "contour has fewer than two distinct points", 0},
        {"closed pair", {contour({{0, 0, 0}, {1, 0, 0}}, true)}, {},
         "closed contour has fewer than three distinct points", 0},
        {"not level", {contour({{0, 0, 0.6f}, {1, 0, -0.6f}})}, {},
         "contour is not level -- its elevation spread exceeds the limit", 0},
        {"budget", {contour({{0, 0, 0}, {1, 0, 0}}), contour({{3, 0, 0}, {4, 0, 0}})},
         with([](auto& o) { o.pair_budget = 5; }),
         "too many open contour ends to pair within the budget", -1},
    };
    for (const Case& c : cases) {
        const ContourJoinResult r = join_contour_ends(c.curves, c.o);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_STREQ(r.message, c.message) << c.name;
        EXPECT_EQ(r.contour, c.contour) << c.name;
        EXPECT_TRUE(r.curves.empty()) << c.name;
    }
    // The levels +0.6 and -0.6 lie 1.2 apart, yet the spread reported is 0.6, half the full range.
    // It is filled in even though the contour is refused.
    const ContourJoinResult spread =
        join_contour_ends({contour({{0, 0, 0.6f}, {1, 0, -0.6f}})}, {});
    EXPECT_NEAR(spread.worst_elevation_spread, 0.6f, 1e-6f);
    // Four ends give 2 x 3 = 6 pairs: a budget of six is enough.
    ContourJoinOptions six;
    // The limit is inclusive: the same two contours are refused with a budget of 5 in the table
    // above.
    six.pair_budget = 6;
    EXPECT_TRUE(join_contour_ends({contour({{0, 0, 0}, {1, 0, 0}}), contour({{3, 0, 0}, {4, 0, 0}})},
                                  six)
                    .ok);
}

}  // namespace
}  // namespace zelkor
