// Curve measurement: the three-point circle, arcs (direction, sweep, steps that must match,
// points off the circle), full circles, the kinds measure_curve accepts, the re-divided arc
// points, and the Measure tool's reading of an edge (curve first, then a regular face of
// eight or more sides).
#include "core/mesh/curve_measure.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

constexpr float kPi = 3.1415927f;

// Returns segments + 1 points, both ends included, in the plane z = c.z. A negative sweep runs
// clockwise seen from +z. Each angle is computed from the index rather than by adding steps, so
// rounding does not build up along the arc.
std::vector<Vec3> arc(Vec3 c, float r, float from, float sweep, int segments) {
    std::vector<Vec3> pts;
    for (int i = 0; i <= segments; ++i) {
        const float a = from + sweep * float(i) / float(segments);
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a), c.z});
    }
    return pts;
}

std::vector<Vec3> ring(Vec3 c, float r, int n) {
    // A full turn of n segments ends on its starting point again. That repeat is dropped, leaving
    // n distinct corners, the form measure_circle and add_ngon are given below.
    std::vector<Vec3> pts = arc(c, r, 0, 2 * kPi, n);
    pts.pop_back();
    return pts;
}

Curve curve_of(std::vector<Vec3> pts, bool arc_flag, bool closed = false, bool bound = false) {
    Curve c;
    c.points = std::move(pts);
    c.arc = arc_flag;
    c.closed = closed;
    c.bound = bound;
    return c;
}

// The tolerance applies to each axis separately, not to the distance between the points.
void expect_near(Vec3 a, Vec3 b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A closed curve adds the segment from the last point to the first, so the same four corners
// measure 3 open and 4 closed.
TEST(CurveLength, OpenClosedAndShortCurves) {
    struct Row {
        std::vector<Vec3> points;
        bool closed;
        float length;
    } rows[] = {
        {{}, false, 0.0f},
        {{{1, 2, 3}}, true, 0.0f},  // one point: no segment, closed or not
        {{{0, 0, 0}, {3, 4, 0}}, false, 5.0f},
        {{{0, 0, 0}, {3, 4, 0}}, true, 10.0f},  // the way back counts once more
        {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false, 3.0f},
        {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true, 4.0f},
        {{{0, 0, 0}, {0, 0, 2}, {0, 0, 2}}, false, 2.0f},  // a repeated point adds nothing
    };
    for (const Row& row : rows) {
        Curve c;
        c.points = row.points;
        c.closed = row.closed ? 1 : 0;
        EXPECT_FLOAT_EQ(c.length(), row.length) << row.points.size() << " " << row.closed;
    }
}

TEST(CircleThroughPoints, CentreOrNearlyCollinear) {
    const std::optional<Vec3> c = circle_through_points({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
    ASSERT_TRUE(c.has_value());
    // The three points form a right triangle, so the centre is the midpoint of its longest side,
    // from (2,0,0) to (0,2,0).
    expect_near(*c, {1, 1, 0}, 1e-6f);
    EXPECT_FALSE(circle_through_points({0, 0, 0}, {1, 1, 1}, {2, 2, 2}).has_value());
    // This slight bend does define a circle, but one with a radius of about a million, so it is
    // treated like a straight line.
    EXPECT_FALSE(circle_through_points({0, 0, 0}, {1, 0, 0}, {2, 1e-6f, 0}).has_value());
    EXPECT_FALSE(circle_through_points({0, 0, 0}, {0, 0, 0}, {0, 0, 0}).has_value());
    // A NaN coordinate must give no circle at all, not a centre made of NaN.
    EXPECT_FALSE(circle_through_points({0, 0, 0}, {std::nanf(""), 0, 0}, {0, 1, 0}).has_value());
}

TEST(MeasureArc, QuarterCircleEitherWay) {
    const CurveMeasure ccw = measure_arc(curve_of(arc({1, 2, 3}, 2, 0, kPi / 2, 8), true));
    ASSERT_TRUE(ccw.ok);
    expect_near(ccw.centre, {1, 2, 3}, 1e-5f);
    expect_near(ccw.normal, {0, 0, 1}, 1e-6f);
    // The radius may differ by the same r * 0.001 + 1e-5 that decides whether a point is on the
    // circle, here 0.00201.
    EXPECT_NEAR(ccw.radius, 2.0f, 2.0f * 0.001f + 1e-5f);
    EXPECT_NEAR(ccw.sweep, kPi / 2, 1e-4f);
    EXPECT_EQ(ccw.segments, 8);
    // The start is the first input point itself, compared exactly: centre (1,2,3) plus radius 2
    // along x.
    EXPECT_EQ(ccw.start, (Vec3{3, 2, 3}));
    // Drawn clockwise about its own plane: the normal follows the first step.
    const CurveMeasure cw = measure_arc(curve_of(arc({0, 0, 0}, 1, 0, -kPi / 2, 6), true));
    ASSERT_TRUE(cw.ok);
    expect_near(cw.normal, {0, 0, -1}, 1e-6f);
    // The sweep stays positive for a clockwise arc, since the direction is carried by the normal
    // alone. Code that rebuilds points needs both.
    EXPECT_NEAR(cw.sweep, kPi / 2, 1e-4f);
}

TEST(MeasureArc, Refusals) {
    std::vector<Vec3> moved = arc({0, 0, 0}, 1, 0, kPi, 8);
    // Scaling about the origin moves the point straight outwards, because the arc is centred
    // there: 0.002 against an allowed 0.00101.
    moved[4] = moved[4] * 1.002f;  // off the circle by more than r * 0.001 + 1e-5
    std::vector<Vec3> uneven = arc({0, 0, 0}, 1, 0, kPi, 2);
    const std::vector<Vec3> extra = arc({0, 0, 0}, 1, kPi, kPi / 4, 1);
    // Just the end of the extra arc is appended, as its start repeats the point at 180 degrees.
    // All four points lie on the circle, so the unequal step is what must cause the refusal.
    uneven.push_back(extra.back());  // steps of 90, 90 and 45 degrees
    std::vector<Vec3> back = arc({0, 0, 0}, 1, 0, kPi / 2, 4);
    // The angles become 0, 22.5, 45, 90 and 67.5 degrees. The points are still on the circle, but
    // the last step turns back.
    std::swap(back[3], back[4]);  // one step backwards
    struct Case {
        const char* what;
        std::vector<Vec3> points;
    };
    // Each case is flagged as an arc, so the refusal has to come from the points. The tiny arc is
    // evenly divided and exact in shape, which leaves its size as the reason.
    const Case cases[] = {{"moved middle", moved},
                          {"uneven steps", uneven},
                          {"step backwards", back},
                          {"collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
                          {"two points", {{0, 0, 0}, {1, 0, 0}}},
                          {"tiny radius", arc({0, 0, 0}, 5e-5f, 0, kPi / 2, 4)}};
    for (const Case& c : cases) EXPECT_FALSE(measure_arc(curve_of(c.points, true)).ok) << c.what;
}

TEST(MeasureCircle, FullTurnAndKinds) {
    const std::vector<Vec3> pts = ring({0, 0, 1}, 3, 24);
    const CurveMeasure m = measure_circle(pts);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.sweep, 6.2831855f);
    // The step from the last point back to the first counts as a segment, so 24 points give 24
    // segments, whereas an open arc has one segment fewer than points.
    EXPECT_EQ(m.segments, 24);
    EXPECT_NEAR(m.radius, 3.0f, 1e-5f);
    EXPECT_FALSE(measure_circle({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}).ok);

    const Curve circle = curve_of(pts, false, true, true);
    EXPECT_TRUE(circle.is_closed_bound());
    // A closed bound curve repeats its first point at the end of the polyline, so drawing it as an
    // open strip still closes the circle.
    EXPECT_EQ(circle.polyline_points().size(), 25u);
    EXPECT_EQ(circle.polyline_points().back(), pts.front());
    EXPECT_EQ(measure_curve(circle).segments, 24);
    Curve open = circle;
    // Closed alone is not enough. Without the bound flag the first point is not repeated, and
    // measure_curve refuses the curve although its points form a perfect circle.
    open.bound = 0;
    EXPECT_FALSE(open.is_closed_bound());
    EXPECT_EQ(open.polyline_points().size(), 24u);
    EXPECT_FALSE(measure_curve(open).ok);  // a plain closed polyline
    Curve dead = circle;
    dead.alive = 0;
    EXPECT_FALSE(measure_curve(dead).ok);
    const Curve arc_curve = curve_of(arc({0, 0, 0}, 1, 0, kPi, 4), true);
    EXPECT_EQ(measure_curve(arc_curve).segments, 4);
}

TEST(ArcPoints, NewCountAndRadiusFromTheStart) {
    const CurveMeasure m = measure_arc(curve_of(arc({0, 0, 0}, 1, kPi / 4, kPi / 2, 3), true));
    ASSERT_TRUE(m.ok);
    // The arc is divided anew into 4 segments with radius 2, while centre, plane, sweep and
    // starting direction come from the measurement. The old count of 3 and radius of 1 play no
    // part.
    const std::vector<Vec3> pts = arc_points(m, 4, 2.0f);
    ASSERT_EQ(pts.size(), 5u);
    const float c = std::cos(kPi / 4) * 2.0f;
    expect_near(pts.front(), {c, c, 0}, 1e-4f);
    expect_near(pts.back(), {-c, c, 0}, 1e-4f);
    for (const Vec3& p : pts) EXPECT_NEAR(length(p), 2.0f, 1e-4f);
    // Two of four steps cover half of the 90 degree sweep, so from 45 degrees the middle point
    // lies at 90.
    expect_near(pts[2], {0, 2, 0}, 1e-4f);
    EXPECT_TRUE(arc_points(m, 0, 2.0f).empty());
    EXPECT_TRUE(arc_points(m, 4, 0.0f).empty());
    EXPECT_TRUE(arc_points(m, 4, std::nanf("")).empty());
    CurveMeasure on_centre = m;
    // The direction of the first point is taken from centre to start. When the two coincide there
    // is no direction, and the result is empty.
    on_centre.start = on_centre.centre;
    EXPECT_TRUE(arc_points(on_centre, 4, 1.0f).empty());
}

TEST(MeasureEdgeCurve, CurveThenRegularFace) {
    // A regular octagon face without a curve: a full circle of 8 segments.
    Mesh oct;
    std::vector<std::uint32_t> ids;
    for (const Vec3& p : ring({0, 0, 0}, 2, 8)) ids.push_back(oct.add_vertex(p));
    oct.add_ngon(ids);
    const CurveMeasure m = measure_edge_curve(oct, 0);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.segments, 8);
    EXPECT_EQ(m.sweep, 6.2831855f);
    EXPECT_NEAR(m.radius, 2.0f, 1e-4f);
    expect_near(m.normal, {0, 0, 1}, 1e-5f);
    // A heptagon is too few sides; an unknown edge is nothing.
    Mesh hept;
    ids.clear();
    for (const Vec3& p : ring({0, 0, 0}, 2, 7)) ids.push_back(hept.add_vertex(p));
    hept.add_ngon(ids);
    EXPECT_FALSE(measure_edge_curve(hept, 0).ok);
    EXPECT_FALSE(measure_edge_curve(hept, 99).ok);
    // An arc curve through the edge is measured as that arc.
    Mesh with_arc;
    const std::vector<Vec3> pts = arc({0, 0, 0}, 1, 0, kPi / 2, 4);
    ids.clear();
    for (const Vec3& p : pts) ids.push_back(with_arc.add_vertex(p));
    // Adding the centre turns the arc into a six-sided wedge. It is neither regular nor has eight
    // sides, so a successful measurement can come from the curve alone.
    ids.push_back(with_arc.add_vertex({0, 0, 0}));
    with_arc.add_ngon(ids);
    with_arc.add_curve(pts, false);
    // The curve is added as a plain open polyline, and measure_curve accepts an open curve when it
    // is flagged as an arc.
    with_arc.curves()[0].arc = 1;
    const CurveMeasure a = measure_edge_curve(with_arc, 1);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.segments, 4);
    EXPECT_NEAR(a.sweep, kPi / 2, 1e-4f);
}

}  // namespace
}  // namespace zelkor
