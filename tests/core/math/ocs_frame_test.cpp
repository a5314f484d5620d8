// The turn and scale matrices and the arbitrary-axis frame of CAD entities.
#include "core/math/ocs_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zelkor {
namespace {

// Pins the matrix layout and the frame that OcsFrame::from_normal builds from a normal. The
// sixteen floats are column by column, so a turn has its sine at index 1 and its negative at 4.
// from_normal normalises the vector it is given, picks an X axis by one of two rules and completes
// a right-handed frame; apply and to_matrix then use those axes. Normals that give no usable
// direction, or point straight up, lead to the identity frame instead.
TEST(Mat4Test, RotationZTurnsCounterClockwiseSeenFromAbove) {
    const Mat4 r = Mat4::rotation_z(1.5707964f);
    const Vec3 p = r.transform_point({1, 0, 0});
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
    EXPECT_EQ(p.z, 0.0f);
    const float a = 0.3f;
    const Mat4 q = Mat4::rotation_z(a);
    EXPECT_EQ(q.m[0], std::cos(a));
    EXPECT_EQ(q.m[1], std::sin(a));
    EXPECT_EQ(q.m[4], -std::sin(a));
    EXPECT_EQ(q.m[5], std::cos(a));
    for (int k : {2, 3, 6, 7, 8, 9, 11, 12, 13, 14}) EXPECT_EQ(q.m[k], 0.0f) << k;
    EXPECT_EQ(q.m[10], 1.0f);
    EXPECT_EQ(q.m[15], 1.0f);
}

TEST(Mat4Test, ScaleHasTheFactorsOnTheDiagonal) {
    const Mat4 s = Mat4::scale({2, -3, 0.5f});
    for (int k = 0; k < 16; ++k) {
        const float want = k == 0 ? 2.0f : k == 5 ? -3.0f : k == 10 ? 0.5f : k == 15 ? 1.0f : 0.0f;
        EXPECT_EQ(s.m[k], want) << k;
    }
}

TEST(OcsFrameTest, UpwardZeroAndNonFiniteNormalsGiveTheIdentity) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Length does not matter, so z = 7 is as upward as z = 1. A vector of length 1e-13 counts as
    // zero, and a tilt of 1e-10 against 2 still counts as upward.
    for (Vec3d n : {Vec3d{0, 0, 1}, Vec3d{0, 0, 7}, Vec3d{0, 0, 0}, Vec3d{1e-13, 0, 0},
                    Vec3d{nan, 0, 1}, Vec3d{1e-10, -1e-10, 2}}) {
        const OcsFrame f = OcsFrame::from_normal(n);
        EXPECT_TRUE(f.identity) << n.x << " " << n.y << " " << n.z;
        const Vec3 p{1.25f, -3.5f, 7.0f};
        // Compared exactly: an identity frame must hand the point back without rounding.
        EXPECT_EQ(f.apply(p), p);
    }
    Vec3d up{0, 0, 7};
    OcsFrame::from_normal(up);
    EXPECT_EQ(up.z, 1.0);  // the caller's vector is normalised
}

TEST(OcsFrameTest, DownwardNormalMirrorsX) {
    const OcsFrame f = OcsFrame::from_normal(Vec3{0, 0, -1});
    EXPECT_FALSE(f.identity);
    // The near-Z rule gives X = (n.z, 0, -n.x) = (-1, 0, 0), and Z x X is then (0, 1, 0).
    EXPECT_EQ(f.x_axis.x, -1.0);
    EXPECT_EQ(f.y_axis.y, 1.0);
    EXPECT_EQ(f.z_axis.z, -1.0);
    EXPECT_EQ(f.apply(Vec3{10, 0, 0}), (Vec3{-10, 0, 0}));
    // 5 * Y + 2 * Z = (0, 5, 0) + (0, 0, -2).
    EXPECT_EQ(f.apply(Vec3{0, 5, 2}), (Vec3{0, 5, -2}));
    const Mat4 m = f.to_matrix();
    EXPECT_EQ(m.m[0], -1.0f);
    EXPECT_EQ(m.m[5], 1.0f);
    EXPECT_EQ(m.m[10], -1.0f);
    EXPECT_EQ(m.m[3], 0.0f);
    EXPECT_EQ(m.m[12], 0.0f);
    EXPECT_EQ(m.m[15], 1.0f);
}

TEST(OcsFrameTest, ArbitraryAxisFrameIsRightHandedAndOrthonormal) {
    // Both branches of the axis choice: near-Z (|x|, |y| < 1/64) and general.
    for (Vec3d n : {Vec3d{0.01, 0.005, -1}, Vec3d{1, 2, 3}, Vec3d{1, 0, 0}, Vec3d{0, -1, 0}}) {
        const OcsFrame f = OcsFrame::from_normal(n);
        ASSERT_FALSE(f.identity);
        auto dot3 = [](Vec3d a, Vec3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
        EXPECT_NEAR(dot3(f.x_axis, f.x_axis), 1.0, 1e-12);
        EXPECT_NEAR(dot3(f.y_axis, f.y_axis), 1.0, 1e-12);
        EXPECT_NEAR(dot3(f.x_axis, f.y_axis), 0.0, 1e-12);
        EXPECT_NEAR(dot3(f.x_axis, f.z_axis), 0.0, 1e-12);
        // This holds only because from_normal has already normalised n in place: with the original
        // {1, 2, 3} the product would be about 3.74.
        EXPECT_NEAR(dot3(f.z_axis, n), 1.0, 1e-12);
        // Z = X x Y.
        const Vec3d x = f.x_axis, y = f.y_axis;
        // Unit lengths and right angles are also true of a mirrored frame; only the cross product
        // tells the two apart.
        EXPECT_NEAR(x.y * y.z - x.z * y.y, f.z_axis.x, 1e-12);
        EXPECT_NEAR(x.z * y.x - x.x * y.z, f.z_axis.y, 1e-12);
        EXPECT_NEAR(x.x * y.y - x.y * y.x, f.z_axis.z, 1e-12);
    }
    // The general branch: X = (-n.y, n.x, 0) normalised.
    Vec3d n{1, 0, 0};
    const OcsFrame f = OcsFrame::from_normal(n);
    EXPECT_NEAR(f.x_axis.x, 0.0, 1e-15);
    EXPECT_NEAR(f.x_axis.y, 1.0, 1e-15);
    // The near-Z branch: X = (n.z, 0, -n.x) normalised.
    Vec3d m{0.01, 0.0, -1.0};
    const OcsFrame g = OcsFrame::from_normal(m);
    // (-1, 0, -0.01) normalised has x of about -0.99995. The y component is a plain zero in the
    // rule, so it is compared exactly.
    EXPECT_LT(g.x_axis.x, 0.0);
    EXPECT_EQ(g.x_axis.y, 0.0);
}

}  // namespace
}  // namespace zelkor
