// Arc, bulge and ellipse sampling: segment counts, sides and degenerate input.
#include "exchange/cad_tessellate.h"
#include "exchange/dxf_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zelkor {
namespace {

using dxf_test::expect_near;

// Checks the sampling of arcs, bulged polyline segments and ellipses against hand-worked point
// counts and positions. The arc and bulge functions append just the points between the ends, so a
// caller supplies the end vertices itself, while the ellipse function fills a whole polyline
// including its ends. A density of 24 segments per full turn underlies the expected counts in all
// three groups.
TEST(CadArcTest, SegmentCounts) {
    // One segment covers 15 degrees: a quarter turn gives 90 / 15 = 6. The sign of the sweep does
    // not matter, small or zero sweeps are raised to two segments, and an infinite sweep gives
    // zero.
    const struct {
        float sweep;
        int segments;
    } cases[] = {{kCadTwoPi, 24},     {-kCadTwoPi, 24},     {kCadTwoPi / 4, 6},
                 {0.01f, 2},          {0.0f, 2},            {10.0f * kCadDegreesToRadians, 2},
                 {20.0f * kCadDegreesToRadians, 2}, {kCadTwoPi / 2, 12}, {INFINITY, 0}};
    for (const auto& c : cases) EXPECT_EQ(cad_arc_segments(c.sweep), c.segments) << c.sweep;
}

TEST(CadArcTest, AppendsOnlyInteriorPoints) {
    const struct {
        float sweep;
        std::size_t added;
    } cases[] = {{kCadTwoPi, 23}, {kCadTwoPi / 4, 5}, {0.01f, 1}};
    for (const auto& c : cases) {
        std::vector<Vec3> pts;
        append_arc_points(pts, {1, 2, 3}, 2.0f, 0.0f, c.sweep);
        EXPECT_EQ(pts.size(), c.added) << c.sweep;
        for (const Vec3& p : pts) {
            EXPECT_NEAR(std::hypot(p.x - 1, p.y - 2), 2.0f, 1e-5f);
            // The arc lies in a plane of constant height and takes z from its centre.
            EXPECT_EQ(p.z, 3.0f);
        }
    }
    // A quarter turn clockwise from angle 0 passes below the centre.
    std::vector<Vec3> cw;
    append_arc_points(cw, {0, 0, 0}, 1.0f, 0.0f, -kCadTwoPi / 4);
    ASSERT_EQ(cw.size(), 5u);
    // The third interior point lies three steps of 15 degrees from the start, at -45 degrees,
    // where y is about -0.71.
    EXPECT_LT(cw[2].y, 0.0f);
}

// A bulge is the tangent of a quarter of the sweep, so 1 means 180 degrees. Over a chord of length
// 2 that is a circle of radius 1 about (1, 0), with 12 segments and 11 interior points.
TEST(CadBulgeTest, HalfCirclesOnEitherSide) {
    for (float bulge : {1.0f, -1.0f}) {
        std::vector<Vec3> pts;
        append_bulge_arc(pts, {0, 0, 0}, {2, 0, 0}, bulge);
        ASSERT_EQ(pts.size(), 11u) << bulge;
        for (const Vec3& p : pts) {
            EXPECT_NEAR(std::hypot(p.x - 1, p.y), 1.0f, 1e-5f);
            // Counter-clockwise from p0 to p1 runs below the chord for a positive bulge.
            EXPECT_LT(p.y * bulge, 0.0f);
        }
        // Runs from p0 towards p1.
        EXPECT_LT(pts.front().x, pts.back().x);
    }
}

TEST(CadBulgeTest, KeepsTheHeightOfTheFirstVertex) {
    std::vector<Vec3> pts;
    // The ends differ in height, 5 and 9, to show that z is neither blended nor taken from the
    // second vertex.
    append_bulge_arc(pts, {0, 0, 5}, {2, 0, 9}, 0.5f);
    // Without this an empty result would pass the loop below unnoticed.
    ASSERT_FALSE(pts.empty());
    for (const Vec3& p : pts) EXPECT_EQ(p.z, 5.0f);
}

TEST(CadBulgeTest, StraightAndDegenerateSegmentsAddNothing) {
    // The third row has ends that differ in z alone, so the chord has no length in the plane. In
    // the last row the square of the bulge exceeds the range of a float.
    const struct {
        Vec3 a, b;
        float bulge;
    } cases[] = {{{0, 0, 0}, {2, 0, 0}, 1e-7f},
                 {{0, 0, 0}, {2, 0, 0}, 0.0f},
                 {{1, 1, 0}, {1, 1, 4}, 1.0f},
                 {{0, 0, 0}, {2, 0, 0}, 1e30f}};
    for (const auto& c : cases) {
        std::vector<Vec3> pts;
        append_bulge_arc(pts, c.a, c.b, c.bulge);
        EXPECT_TRUE(pts.empty()) << c.bulge;
    }
}

TEST(CadEllipseTest, FullEllipseHasTwentyFourPointsAndIsClosed) {
    CadPolyline out;
    // The minor axis is 0.5 * 2 = 1 long. Point 6 of 24 is a quarter turn on and so lies at its
    // tip, (0, 1, 0). The start is not repeated at the end, which is why there are 24 points and
    // not 25.
    ASSERT_TRUE(tessellate_ellipse({0, 0, 0}, {2, 0, 0}, {0, 0, 1}, 0.5f, 0.0f, kCadTwoPi, 7, out));
    ASSERT_EQ(out.points.size(), 24u);
    EXPECT_EQ(out.closed, 1);
    EXPECT_EQ(out.layer, 7u);
    EXPECT_EQ(out.keep_as_curve, 0);
    expect_near(out.points[0], {2, 0, 0});
    expect_near(out.points[6], {0, 1, 0});
    // Equal start and end give the full ellipse as well.
    CadPolyline same;
    ASSERT_TRUE(tessellate_ellipse({0, 0, 0}, {2, 0, 0}, {0, 0, 1}, 0.5f, 1.0f, 1.0f, 0, same));
    EXPECT_EQ(same.points.size(), 24u);
    EXPECT_EQ(same.closed, 1);
}

// An open piece holds both of its ends: 12 segments give 13 points. The major axis is an offset
// from the centre, so the sweep begins at (1, 1 + 3, 1) and ends opposite, at (1, 1 - 3, 1).
TEST(CadEllipseTest, HalfEllipseIsOpenWithThirteenPoints) {
    CadPolyline out;
    ASSERT_TRUE(tessellate_ellipse({1, 1, 1}, {0, 3, 0}, {0, 0, 1}, 1.0f, 0.0f, 3.1415927f, 0,
                                   out));
    EXPECT_EQ(out.points.size(), 13u);
    EXPECT_EQ(out.closed, 0);
    expect_near(out.points.front(), {1, 4, 1});
    expect_near(out.points.back(), {1, -2, 1});
}

// The minor axis points along normal x major: +Z with +X gives +Y, and -Z gives -Y, which reverses
// the direction of travel. A zero normal is taken as +Z and must give identical points.
TEST(CadEllipseTest, NormalSetsTheMinorDirection) {
    CadPolyline up, down, zero;
    ASSERT_TRUE(tessellate_ellipse({0, 0, 0}, {2, 0, 0}, {0, 0, 1}, 0.5f, 0, kCadTwoPi, 0, up));
    ASSERT_TRUE(tessellate_ellipse({0, 0, 0}, {2, 0, 0}, {0, 0, -1}, 0.5f, 0, kCadTwoPi, 0, down));
    ASSERT_TRUE(tessellate_ellipse({0, 0, 0}, {2, 0, 0}, {0, 0, 0}, 0.5f, 0, kCadTwoPi, 0, zero));
    expect_near(down.points[6], {0, -1, 0});
    EXPECT_EQ(zero.points, up.points);
}

TEST(CadEllipseTest, DegenerateInputFailsAndLeavesTheOutput) {
    // Ratios slightly above 1 are tolerated, with the limit somewhere between 1.0001 and 1.001. An
    // axis along the normal has no cross product with it, so no minor direction exists.
    const struct {
        const char* what;
        Vec3 major, normal;
        float ratio, start, end;
        bool ok;
    } cases[] = {{"ratio 0", {2, 0, 0}, {0, 0, 1}, 0.0f, 0, 1, false},
                 {"ratio 1.001", {2, 0, 0}, {0, 0, 1}, 1.001f, 0, 1, false},
                 {"ratio 1.0001", {2, 0, 0}, {0, 0, 1}, 1.0001f, 0, 1, true},
                 {"zero axis", {0, 0, 0}, {0, 0, 1}, 0.5f, 0, 1, false},
                 {"axis along normal", {0, 0, 2}, {0, 0, 1}, 0.5f, 0, 1, false},
                 {"start not finite", {2, 0, 0}, {0, 0, 1}, 0.5f, NAN, 1, false},
                 {"end not finite", {2, 0, 0}, {0, 0, 1}, 0.5f, 0, INFINITY, false}};
    for (const auto& c : cases) {
        CadPolyline out;
        // A marker point that must still be there after a refusal.
        out.points = {{9, 9, 9}};
        EXPECT_EQ(tessellate_ellipse({0, 0, 0}, c.major, c.normal, c.ratio, c.start, c.end, 0, out),
                  c.ok)
            << c.what;
        if (!c.ok) {
            EXPECT_EQ(out.points.size(), 1u) << c.what;
        }
    }
}

}  // namespace
}  // namespace zelkor
