// Contour checks: counts, blamed pairs, grid and budget.
#include "generators/terrain/contour_check.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

Curve check_contour(std::vector<Vec3> points, bool closed, bool alive = true) {
    Curve c;
    c.points = std::move(points);
    c.closed = closed ? 1 : 0;
    c.alive = alive ? 1 : 0;
    return c;
}

// The first point is not repeated at the end; the closed flag supplies the fourth segment.
Curve square(float x0, float y0, float side, float z) {
    return check_contour({{x0, y0, z}, {x0 + side, y0, z}, {x0 + side, y0 + side, z}, {x0, y0 + side, z}},
                   true);
}

TEST(ContourCheck, AliveCurvesAreCopiedInOrder) {
    Mesh mesh;
    mesh.add_curve({{0, 0, 1}, {1, 0, 1}}, false);
    mesh.add_curve({{0, 0, 2}, {1, 0, 2}}, false);
    mesh.add_curve({{0, 0, 3}, {1, 0, 3}, {1, 1, 3}}, true);
    // The second number is an end that is not included: only curve 1 is switched off. Curve 2 then
    // moves up to index 1 of the copy, so positions there are not curve ids of the mesh.
    mesh.set_curves_alive(1, 2, false);
    const std::vector<Curve> alive = mesh.alive_curves();
    ASSERT_EQ(alive.size(), 2u);
    EXPECT_EQ(alive[0].points[0].z, 1.0f);
    EXPECT_EQ(alive[1].points[0].z, 3.0f);
    EXPECT_TRUE(alive[1].closed);
}

// Dead curves count for nothing. A segment that only rises has no length in plan and is dropped,
// so three points can leave one segment. Ends may meet when their levels agree.
TEST(ContourCheck, AcceptedSetsTable) {
    struct Case {
        const char* name;
        std::vector<Curve> curves;
        std::uint64_t segments, closed, open;
    };
    const std::vector<Case> cases = {
        {"empty", {}, 0, 0, 0},
        {"dead only", {check_contour({{0, 0, 0}, {1, 0, 0}}, false, false)}, 0, 0, 0},
        {"one open segment", {check_contour({{0, 0, 0}, {1, 0, 0}}, false)}, 1, 0, 1},
        {"shared end, same level",
         {check_contour({{0, 0, 0}, {1, 0, 0}}, false), check_contour({{1, 0, 0}, {2, 1, 0}}, false)}, 2, 0, 2},
        {"nested squares", {square(0, 0, 10, 1), square(2, 2, 6, 2), square(4, 4, 2, 3)}, 12, 3, 0},
        {"vertical segment dropped", {check_contour({{0, 0, 0}, {0, 0, 1}, {1, 0, 0.5f}}, false)}, 1, 0, 1},
    };
    for (const Case& c : cases) {
        const ContourCheckResult r = check_contours(c.curves, {});
        EXPECT_TRUE(r.ok) << c.name << ": " << r.message;
        EXPECT_EQ(r.segments, c.segments) << c.name;
        EXPECT_EQ(r.closed, c.closed) << c.name;
        EXPECT_EQ(r.open, c.open) << c.name;
        // With fewer than two segments there is no pair to compare, so no grid is built either.
        if (c.segments < 2) {
            EXPECT_EQ(r.pair_tests, 0u) << c.name;
            EXPECT_EQ(r.grid_cells, 0u) << c.name;
        }
    }
}

// Indices in a result refer to the list passed in, dead curves included: the pair around the dead
// curve is 0 and 2, not 0 and 1. A contour that crosses itself is named as both a and b.
TEST(ContourCheck, BlamedPairsTable) {
    struct Case {
        const char* name;
        std::vector<Curve> curves;
        const char* message;
        std::int64_t a, b;
        std::uint64_t touches;
        float x, y;
    };
    const Curve dead = check_contour({{0, 0, 9}, {1, 0, 9}}, false, false);
    // In the first case the ends are 5e-5 apart and still count as meeting; the reported point is
    // the second curve's end, which the tolerance of 1e-5 tells apart from x = 1. In the last case
    // the levels differ by 5e-7, below 1e-6, so they are treated as equal and get the saddle
    // message.
    const std::vector<Case> cases = {
        {"touch at different levels",
         {check_contour({{0, 0, 1}, {1, 0, 1}}, false), check_contour({{1.00005f, 0, 2}, {2, 1, 2}}, false)},
         "contours at different elevations meet -- two level sets of one surface cannot share a "
         "point",
         0, 1, 1, 1.00005f, 0.0f},
        {"figure eight",
         {check_contour({{0, 0, 1}, {2, 2, 1}, {2, 0, 1}, {0, 2, 1}}, true)}, "a contour crosses itself",
         0, 0, 0, 1.0f, 1.0f},
        {"crossing at different levels, behind a dead curve",
         {check_contour({{0, 0, 1}, {2, 2, 1}}, false), dead, check_contour({{0, 2, 2}, {2, 0, 2}}, false)},
         "contours at different elevations cross -- no ground has two heights at one point", 0, 2,
         0, 1.0f, 1.0f},
        {"saddle: levels within 1e-6",
         {check_contour({{0, 0, 1}, {2, 2, 1}}, false), check_contour({{0, 2, 1.0000005f}, {2, 0, 1.0000005f}}, false)},
         "two contours at the same elevation cross -- a saddle; nudge one off the pass elevation",
         0, 1, 0, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const ContourCheckResult r = check_contours(c.curves, {});
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_STREQ(r.message, c.message) << c.name;
        EXPECT_EQ(r.contour_a, c.a) << c.name;
        EXPECT_EQ(r.contour_b, c.b) << c.name;
        // A touch between different levels counts as a crossing too, so crossings is 1 in each
        // case and touches tells the kinds apart.
        EXPECT_EQ(r.crossings, 1u) << c.name;
        EXPECT_EQ(r.touches, c.touches) << c.name;
        EXPECT_NEAR(r.point_x, c.x, 1e-5f) << c.name;
        EXPECT_NEAR(r.point_y, c.y, 1e-5f) << c.name;
        EXPECT_EQ(r.elevation_a, contour_elevation(c.curves[static_cast<std::size_t>(c.a)]));
    }
}

TEST(ContourCheck, PairBudgetIsExact) {
    const std::vector<Curve> curves = {square(0, 0, 10, 1), square(2, 2, 6, 2)};
    const ContourCheckResult full = check_contours(curves, {});
    ASSERT_TRUE(full.ok);
    // The budget tried last is one test smaller than this count, so the count must not be zero.
    ASSERT_GT(full.pair_tests, 0u);
    ContourCheckOptions exact;
    // A budget equal to the tests needed is enough; one less fails. Running out is not the fault
    // of a contour, so contour_a stays -1.
    exact.pair_budget = full.pair_tests;
    EXPECT_TRUE(check_contours(curves, exact).ok);
    ContourCheckOptions short_one;
    short_one.pair_budget = full.pair_tests - 1;
    const ContourCheckResult r = check_contours(curves, short_one);
    EXPECT_STREQ(r.message, "contour crossing check exceeded its pair budget");
    EXPECT_EQ(r.contour_a, -1);
}

TEST(ContourCheck, NonFiniteAndSpread) {
    // The NaN is in the second curve, yet segments is 0 although the square before it is sound: a
    // non-finite coordinate ends the check before the segments are counted.
    const ContourCheckResult r = check_contours(
        {square(0, 0, 1, 0), check_contour({{0, 0, NAN}, {1, 0, 2}, {1, 1, 2}}, false)}, {});
    EXPECT_STREQ(r.message, "contour has a non-finite coordinate");
    EXPECT_EQ(r.contour_a, 1);
    EXPECT_EQ(r.contour_b, 1);
    EXPECT_EQ(r.segments, 0u);
    const ContourCheckResult s = check_contours({check_contour({{0, 0, 0}, {1, 0, 1}}, false)}, {});
    EXPECT_TRUE(s.ok);
    // The heights 0 and 1 give 0.5, half the full rise. A contour that is not level is reported
    // through this value and is not refused for it.
    EXPECT_FLOAT_EQ(s.worst_elevation_spread, 0.5f);
}

// Many contours: the grid keeps its cells and entries bounded and finds the one crossing.
TEST(ContourCheck, GridFindsTheOneCrossingAmongMany) {
    std::vector<Curve> curves;
    for (int k = 0; k < 60; ++k) {
        std::vector<Vec3> ring;
        const float radius = 1.0f + static_cast<float>(k);
        // Each ring has 90 chords. On the largest, radius 60, a chord dips 60 x (1 - cos 2
        // degrees), about 0.04, inside its circle, far less than the gap of 1 between rings, so
        // none of them meet.
        for (int s = 0; s < 90; ++s) {
            const float a = 6.2831853f * static_cast<float>(s) / 90.0f;
            ring.push_back({radius * std::cos(a), radius * std::sin(a), static_cast<float>(k)});
        }
        curves.push_back(check_contour(ring, true));
    }
    ContourCheckResult r = check_contours(curves, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.segments, 60u * 90u);
    EXPECT_LE(r.grid_cells, 1048576u);
    EXPECT_LE(r.grid_entries, (r.segments + 256) * 16);
    // Comparing all 5400 segments with each other would take about 14.6 million tests; the grid
    // has to stay below 270000.
    EXPECT_LT(r.pair_tests, r.segments * 50);
    // This short line runs from radius 30.52 to 31.51 and so crosses only the ring of radius 31,
    // which is curve 30. It passes x = 31 at y = -0.05, clear of the ring's corner at (31, 0), so
    // it meets a chord and not a shared end.
    curves.push_back(check_contour({{30.5f, -1.05f, 100}, {31.5f, 0.95f, 100}}, false));
    r = check_contours(curves, {});
    EXPECT_STREQ(r.message,
                 "contours at different elevations cross -- no ground has two heights at one point");
    EXPECT_EQ(r.contour_b, 60);
    EXPECT_EQ(r.contour_a, 30);
}

TEST(ContourCheck, SegmentGridShape) {
    std::vector<ContourSegment> segs;
    for (int k = 0; k < 100; ++k) {
        const double x = k;
        segs.push_back({x, 0.0, x + 0.5, 1.0, 0});
    }
    const SegmentGrid g = build_segment_grid(segs, 1u << 20);
    // One more start than there are cells gives the last cell an end as well.
    EXPECT_EQ(g.cell_start.size(), g.columns * g.rows + 1);
    EXPECT_EQ(g.entries.size(), g.entry_count);
    // A segment that reaches into several cells is entered in each of them, so there can be more
    // entries than segments. With a single cell, as below, the two counts are equal.
    EXPECT_GE(g.entry_count, segs.size());
    EXPECT_EQ(g.origin_x, 0.0);
    // A budget of one cell still builds a grid with every segment in it.
    const SegmentGrid one = build_segment_grid(segs, 1);
    EXPECT_EQ(one.columns * one.rows, 1u);
    EXPECT_EQ(one.entry_count, segs.size());
}

}  // namespace
}  // namespace zelkor
