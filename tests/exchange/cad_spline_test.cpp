// Spline sampling: degrees, knots, closed wrap, weights, fit-point interpolation, refusals and
// their counters and warnings.
#include "exchange/cad_spline.h"
#include "exchange/dxf_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zelkor {
namespace {

using dxf_test::expect_near;

// Runs control points, knots, weights and fit points through the spline sampler and compares the
// resulting polylines, counters and warning texts with worked values. Most tests go through run(),
// which starts from a fresh drawing, so a counter of 1 or a single warning belongs to that one
// call. Others call evaluate_nurbs_point or interpolate_fit_points directly, and some of those use
// the plain evaluator as the reference for the sampled points. These four points serve as the
// standard cubic: one span, giving eight steps and nine points.
const std::vector<Vec3> kFour{{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};

// Keeps the drawing beside the polyline because the counters and warnings land in the drawing, not
// in the sampled output.
struct SplineRun {
    CadDrawing drawing;
    CadPolyline out;
    bool ok = false;
};

// The layer is fixed at 5, which the first test looks for in the output. Zero tangents stand for
// no tangent given, and empty knots or weights for a file that has none.
SplineRun run(std::int32_t flags, std::int32_t degree, std::vector<Vec3> cps, std::vector<Vec3> fits,
        std::vector<float> knots, std::vector<float> weights = {}, Vec3 t0 = {}, Vec3 t1 = {}) {
    SplineRun r;
    r.ok = tessellate_cad_spline(r.drawing, flags, degree, std::move(cps), std::move(fits),
                                 std::move(knots), std::move(weights), 5, r.out, t0, t1);
    return r;
}

TEST(CadSplineTest, ClampedCubicRunsFromFirstToLastControlPoint) {
    // Four points of degree 3 need 4 + 3 + 1 = 8 knots. With 0 and 1 each repeated four times the
    // curve is a single Bezier span, so it starts and ends exactly on the outer control points and
    // the ends can be compared without a tolerance.
    SplineRun r = run(0, 3, kFour, {}, {0, 0, 0, 0, 1, 1, 1, 1});
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.out.points.size(), 9u);
    EXPECT_EQ(r.out.points.front(), kFour.front());
    EXPECT_EQ(r.out.points.back(), kFour.back());
    // Bezier midpoint: (P0 + 3 P1 + 3 P2 + P3) / 8.
    expect_near(r.out.points[4], {2.0f, 1.5f, 0.0f});
    EXPECT_EQ(r.out.closed, 0);
    EXPECT_EQ(r.out.layer, 5u);
    EXPECT_EQ(r.out.keep_as_curve, 1);
    EXPECT_EQ(r.drawing.splines_imported, 1u);
    EXPECT_TRUE(r.drawing.warnings.empty());
}

// The degree is brought into range before the point count is checked, so the warning names the
// corrected degree 15 and its need of 15 + 1 = 16 points, not the 20 passed in.
TEST(CadSplineTest, DegreeIsClampedIntoOneToFifteen) {
    // Degree 0 is read as 3: four control points are enough.
    EXPECT_TRUE(run(0, 0, kFour, {}, {}).ok);
    EXPECT_TRUE(run(0, -4, kFour, {}, {}).ok);
    // Degree 20 is read as 15: sixteen points are needed.
    SplineRun r = run(0, 20, kFour, {}, {});
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.drawing.warnings.size(), 1u);
    EXPECT_EQ(r.drawing.warnings[0],
              "DXF SPLINE declares degree 15 but carries only 4 control points (needs 16); "
              "skipped.");
    std::vector<Vec3> sixteen;
    // Sixteen points are the smallest number that degree 15 accepts.
    for (int i = 0; i < 16; ++i) sixteen.push_back({float(i), float(i % 3), 0});
    EXPECT_TRUE(run(0, 20, sixteen, {}, {}).ok);
}

TEST(CadSplineTest, WrongKnotCountsUseTheClampedUniformVector) {
    // The replacement vector for four cubic points has one span, the same as 0 0 0 0 1 1 1 1.
    SplineRun six = run(0, 3, kFour, {}, {0, 0, 0, 1, 1, 1});
    ASSERT_TRUE(six.ok);
    ASSERT_EQ(six.drawing.warnings.size(), 1u);
    EXPECT_EQ(six.drawing.warnings[0],
              "DXF SPLINE carries 6 knots but needs 8; a clamped uniform knot vector was used "
              "instead.");
    // Absent knots take the same replacement without a warning; a warning is raised for a count
    // that is present but wrong. The two polylines must therefore be equal point for point.
    SplineRun none = run(0, 3, kFour, {}, {});
    ASSERT_TRUE(none.ok);
    EXPECT_TRUE(none.drawing.warnings.empty());
    EXPECT_EQ(six.out.points, none.out.points);
    EXPECT_EQ(none.out.points.size(), 9u);
}

TEST(CadSplineTest, RefusalsAreCountedWithTheirWarnings) {
    // The runs happen while the table is being built, each with its own drawing, so the counters
    // of one row cannot leak into another. In the row of equal knots the count of 8 is right, but
    // the range from knot 3 to knot 4 is 0 to 0 and leaves nothing to sample.
    const struct {
        const char* what;
        SplineRun r;
        const char* warning;
    } cases[] = {
        {"too few control points", run(0, 3, {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}, {}, {}),
         "DXF SPLINE declares degree 3 but carries only 3 control points (needs 4); skipped."},
        {"equal knots", run(0, 3, kFour, {}, {0, 0, 0, 0, 0, 0, 0, 0}),
         "DXF SPLINE has a degenerate knot vector (no parameter range); skipped."},
        {"no points", run(0, 3, {}, {}, {}),
         "DXF SPLINE has no control points and fewer than two fit points; skipped."},
        {"one fit point", run(0, 3, {}, {{1, 1, 1}}, {}),
         "DXF SPLINE has no control points and fewer than two fit points; skipped."},
        {"zero weight sum", run(0, 1, {{1e30f, 0, 0}, {-1e30f, 0, 0}}, {}, {}, {1e-30f, 1e-30f}),
         nullptr},
    };
    for (const auto& c : cases) {
        if (c.warning == nullptr) continue;
        EXPECT_FALSE(c.r.ok) << c.what;
        EXPECT_EQ(c.r.drawing.splines_refused, 1u) << c.what;
        EXPECT_EQ(c.r.drawing.splines_imported, 0u) << c.what;
        ASSERT_EQ(c.r.drawing.warnings.size(), 1u) << c.what;
        EXPECT_EQ(c.r.drawing.warnings[0], c.warning) << c.what;
    }
}

TEST(CadSplineTest, SourceLabelStartsTheWarnings) {
    SplineRun r;
    r.drawing.source_label = "DWG";
    // Called directly because run() makes its own drawing and leaves no chance to set the label
    // first. No points at all is the shortest way to a warning.
    tessellate_cad_spline(r.drawing, 0, 3, {}, {}, {}, {}, 0, r.out, {}, {});
    ASSERT_EQ(r.drawing.warnings.size(), 1u);
    // Searching backwards from position 0 can match at the start alone, so this is a test for a
    // prefix.
    EXPECT_EQ(r.drawing.warnings[0].rfind("DWG SPLINE ", 0), 0u);
}

// Closing a cubic repeats the first three control points after the last: 6 + 3 = 9 points, which
// need 9 + 3 + 1 = 13 knots. The valid range runs from knot 3 to knot 9, six spans of eight
// samples, hence 48 points. Either flag alone is enough to close the curve.
TEST(CadSplineTest, ClosedSplineWrapsWithUniformKnots) {
    const std::vector<Vec3> six{{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {2, 2, 0}, {0, 2, 0}, {-1, 1, 0}};
    for (std::int32_t flags : {kCadSplineClosed, kCadSplinePeriodic}) {
        // Ten knots are the right count for six unwrapped points, so no warning is due, yet the
        // wrapped curve follows uniform knots and not these.
        SplineRun r = run(flags, 3, six, {}, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3});
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.out.points.size(), 48u);
        EXPECT_EQ(r.out.closed, 1);
        // The closing point is not stored twice; the closed flag stands for the last segment.
        EXPECT_NE(r.out.points.front(), r.out.points.back());
        EXPECT_TRUE(r.drawing.warnings.empty());
        // Knots 0 .. 12 over the 9 wrapped points: evaluation at 3 matches sample 0.
        std::vector<CadHomogeneousPoint> h;
        for (int j = 0; j < 9; ++j) {
            // The remainder brings indices 6, 7 and 8 back to points 0, 1 and 2.
            const Vec3& p = six[j % 6];
            h.push_back({p.x, p.y, p.z, 1.0});
        }
        std::vector<float> knots;
        for (int j = 0; j <= 12; ++j) knots.push_back(float(j));
        Vec3 v;
        // Parameter 3 is the knot at index 3, the degree, where the valid range begins.
        ASSERT_TRUE(evaluate_nurbs_point(h, knots, 3, 3.0, v));
        EXPECT_EQ(v, r.out.points[0]);
    }
}

TEST(CadSplineTest, WeightsOfZeroOrBelowCountAsOne) {
    SplineRun plain = run(0, 3, kFour, {}, {0, 0, 0, 0, 1, 1, 1, 1});
    SplineRun zero = run(0, 3, kFour, {}, {0, 0, 0, 0, 1, 1, 1, 1}, {0, -1, 1, 0});
    // At the middle the height is (3*4*2 + 3*4*2) / (1 + 12 + 12 + 1) = 48 / 26, about 1.85,
    // against 1.5 with equal weights.
    SplineRun heavy = run(0, 3, kFour, {}, {0, 0, 0, 0, 1, 1, 1, 1}, {1, 4, 4, 1});
    EXPECT_EQ(plain.out.points, zero.out.points);
    // Heavier inner points pull the middle up towards them.
    EXPECT_GT(heavy.out.points[4].y, plain.out.points[4].y);
}

TEST(CadSplineTest, FitPointsAreInterpolated) {
    const std::vector<Vec3> fits{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    std::vector<Vec3> cps;
    std::vector<float> knots;
    ASSERT_TRUE(interpolate_fit_points(fits, {}, {}, cps, knots));
    // The cubic has two control points more than there are fit points, 3 + 2 = 5, and so 5 + 3 + 1
    // = 9 knots.
    EXPECT_EQ(cps.size(), 5u);
    EXPECT_EQ(knots.size(), 9u);
    // Degree 0 is no obstacle here. The three fit points bound two spans, which give 16 steps and
    // 17 points.
    SplineRun r = run(0, 0, {}, fits, {});
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.out.points.size(), 17u);
    EXPECT_TRUE(r.drawing.warnings.empty());
    expect_near(r.out.points.front(), fits[0]);
    expect_near(r.out.points[8], fits[1]);  // chord lengths are equal: the middle sample
    expect_near(r.out.points.back(), fits[2]);
}

TEST(CadSplineTest, FitPointInterpolationHitsEveryPointAndHonoursTangents) {
    std::vector<Vec3> fits;
    // The points rise and swing at uneven chord lengths, so the parameters are not evenly spaced
    // and a mix-up between index and parameter would show.
    for (int i = 0; i < 50; ++i) {
        fits.push_back({float(i), std::sin(0.3f * float(i)) * 4.0f, 0.1f * float(i)});
    }
    // The first pass leaves the end conditions to the interpolation through zero tangents; the
    // second prescribes both.
    for (bool tangents : {false, true}) {
        const Vec3 t0 = tangents ? Vec3{5, 0, 0} : Vec3{};
        const Vec3 t1 = tangents ? Vec3{0, 5, 0} : Vec3{};
        std::vector<Vec3> cps;
        std::vector<float> knots;
        ASSERT_TRUE(interpolate_fit_points(fits, t0, t1, cps, knots));
        ASSERT_EQ(cps.size(), 52u);
        std::vector<CadHomogeneousPoint> h;
        for (const Vec3& p : cps) h.push_back({p.x, p.y, p.z, 1.0});
        for (std::size_t i = 0; i < fits.size(); ++i) {
            Vec3 v;
            // For the first point knot 0 serves as well as knot 3, because the first four knots of
            // a clamped cubic are equal.
            const double u = knots[i == 0 ? 0 : i + 3];  // t_i sits at knot 3 + i
            ASSERT_TRUE(evaluate_nurbs_point(h, knots, 3, u, v));
            expect_near(v, fits[i], 2e-3f);
        }
        if (tangents) {
            // The derivative at the start is 3 / a (P1 - P0).
            const float a = knots[4] - knots[0];
            expect_near((cps[1] - cps[0]) * (3.0f / a), t0, 1e-3f);
        }
    }
}

TEST(CadSplineTest, FitPointFallbacks) {
    // In both rows the interpolation gives way to a plain polyline. Equal neighbours have a chord
    // of length zero, so two parameters would coincide. The result still counts as imported and
    // keeps its curve mark, and the fit points come through unchanged.
    const struct {
        const char* what;
        std::int32_t flags;
        std::vector<Vec3> fits;
    } cases[] = {{"equal neighbours", 0, {{0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 0, 0}}},
                 {"closed", kCadSplineClosed, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}}};
    for (const auto& c : cases) {
        SplineRun r = run(c.flags, 3, {}, c.fits, {});
        ASSERT_TRUE(r.ok) << c.what;
        EXPECT_EQ(r.out.points, c.fits) << c.what;
        // The closed state of the file survives the fallback, although the first point is not
        // repeated at the end.
        EXPECT_EQ(r.out.closed, c.flags & 1) << c.what;
        EXPECT_EQ(r.out.keep_as_curve, 1) << c.what;
        EXPECT_EQ(r.drawing.splines_imported, 1u) << c.what;
        ASSERT_EQ(r.drawing.warnings.size(), 1u) << c.what;
        EXPECT_EQ(r.drawing.warnings[0],
                  "DXF SPLINE had fit points but no control points; imported as a polyline "
                  "through the fit points (the curvature between them is not reconstructed).")
            << c.what;
    }
    std::vector<Vec3> cps;
    std::vector<float> knots;
    // Called directly, the interpolation reports a refusal through its result alone; there is no
    // drawing to receive a warning.
    EXPECT_FALSE(interpolate_fit_points({{0, 0, 0}}, {}, {}, cps, knots));
    EXPECT_FALSE(interpolate_fit_points(std::vector<Vec3>(100001, Vec3{}), {}, {}, cps, knots));
}

TEST(CadSplineTest, EvaluationChecksItsInput) {
    std::vector<CadHomogeneousPoint> h;
    // With a weight of 1 the weighted and the plain coordinates are the same numbers.
    for (const Vec3& p : kFour) h.push_back({p.x, p.y, p.z, 1.0});
    const std::vector<float> knots{0, 0, 0, 0, 1, 1, 1, 1};
    Vec3 v;
    // The accepted call comes first, so that each refusal below differs from it in one argument.
    EXPECT_TRUE(evaluate_nurbs_point(h, knots, 3, 0.5, v));
    EXPECT_FALSE(evaluate_nurbs_point(h, knots, 0, 0.5, v));
    // Six knots, where four points of degree 3 need eight.
    EXPECT_FALSE(evaluate_nurbs_point(h, {0, 0, 0, 1, 1, 1}, 3, 0.5, v));
    EXPECT_FALSE(evaluate_nurbs_point(h, {0, 0, 0, 0, 0, 0, 0, 0}, 3, 0.5, v));
    // Degree 4 needs five control points, and there are four.
    EXPECT_FALSE(evaluate_nurbs_point(h, knots, 4, 0.5, v));
    // Out-of-range parameters are clamped to the ends.
    ASSERT_TRUE(evaluate_nurbs_point(h, knots, 3, -7.0, v));
    EXPECT_EQ(v, kFour.front());
    ASSERT_TRUE(evaluate_nurbs_point(h, knots, 3, 9.0, v));
    EXPECT_EQ(v, kFour.back());
    // A zero weight at the end leaves no point.
    h.back().w = 0.0;
    // At parameter 1 the clamped curve depends on the last control point alone. With its weight at
    // 0 the sum of weights is 0 and there is nothing to divide by.
    h.back().x = 0.0;
    EXPECT_FALSE(evaluate_nurbs_point(h, knots, 3, 1.0, v));
}

TEST(CadSplineTest, SampleCountFollowsTheSpansWithinBounds) {
    std::vector<Vec3> many;
    for (int i = 0; i < 1000; ++i) many.push_back({float(i), float(i % 7), 0});
    // One thousand points of degree 3 have 1000 - 3 = 997 spans. The cap holds the steps at 4096,
    // and the end point makes 4097.
    SplineRun r = run(0, 3, many, {}, {});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.out.points.size(), 4097u);  // 997 spans would ask 7976 samples: capped
    SplineRun d1 = run(0, 1, {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}, {}, {});
    ASSERT_TRUE(d1.ok);
    EXPECT_EQ(d1.out.points.size(), 17u);  // two spans, 16 samples
}

TEST(CadSplineTest, UnsortedKnotsGiveTheLinearSpanSearchResult) {
    std::vector<CadHomogeneousPoint> h;
    for (int i = 0; i < 7; ++i) h.push_back({double(i), double(i * i % 5), 0.0, 1.0});
    // Eleven knots are the right count for seven cubic points, so the vector is used although it
    // is out of order. The valid range is knot 3 to knot 7, that is 3 to 4.
    const std::vector<float> knots{0, 0, 0, 3, 1, 2, 5, 4, 6, 6, 6};
    SplineRun r = run(0, 3, {{0, 0, 0}, {1, 1, 0}, {2, 4, 0}, {3, 4, 0}, {4, 1, 0}, {5, 0, 0}, {6, 1, 0}},
                {}, knots);
    // The sampler and the plain evaluator agree sample by sample. Two spans are rising
    // (1 -> 2 and 2 -> 5), so there are 16 samples.
    ASSERT_TRUE(r.ok);
    {
        std::vector<CadHomogeneousPoint> hh;
        for (const Vec3& p : std::vector<Vec3>{{0, 0, 0}, {1, 1, 0}, {2, 4, 0}, {3, 4, 0},
                                               {4, 1, 0}, {5, 0, 0}, {6, 1, 0}}) {
            hh.push_back({p.x, p.y, p.z, 1.0});
        }
        // Index into the sampled output. It moves on only when the evaluator yields a point,
        // because the sampler leaves out parameters that yield none.
        std::size_t k = 0;
        const double lo = knots[3], hi = knots[7];
        for (int j = 0; j <= 16; ++j) {
            Vec3 v;
            // The points are compared exactly, so this expression must produce the same parameter
            // values as the sampler; rearranging the arithmetic could change the last bits.
            if (evaluate_nurbs_point(hh, knots, 3, double(j) / 16.0 * (hi - lo) + lo, v)) {
                ASSERT_LT(k, r.out.points.size());
                EXPECT_EQ(v, r.out.points[k]) << j;
                ++k;
            }
        }
        // Catches surplus points in the output that the loop would not have visited.
        EXPECT_EQ(k, r.out.points.size());
    }
}

}  // namespace
}  // namespace zelkor
