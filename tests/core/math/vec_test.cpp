// Vector, matrix and box helpers: inverse and determinant, rotation about an axis, box
// transforms, normalising, the ray-to-line closest point and the Newell plane.
#include "core/math/vec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace zelkor {
namespace {

// Works through the small geometry helpers with inputs whose answers can be checked by hand.
// expect_near compares two vectors by component with an absolute tolerance, for results that went
// through roots, sines or divisions; exact comparison is kept for values that must come out
// unrounded or stay untouched. Input without an answer gets a fixed neutral result: the identity
// for a matrix that cannot be inverted, a zero vector or plane, an empty box, or false from the
// ray test.
void expect_near(Vec3 a, Vec3 b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Mat4Test, DefaultIsIdentityAndTranslationSitsInTwelveToFourteen) {
    const Mat4 id;
    // The diagonal of a 4 x 4 matrix is at 0, 5, 10 and 15, the multiples of five.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(id.m[k], (k % 5 == 0) ? 1.0f : 0.0f) << k;
    const Mat4 t = Mat4::translation({1, 2, 3});
    EXPECT_EQ(t.m[12], 1.0f);
    EXPECT_EQ(t.m[13], 2.0f);
    EXPECT_EQ(t.m[14], 3.0f);
    expect_near(t.transform_point({1, 1, 1}), {2, 3, 4});
}

TEST(Mat4Test, InverseOfTranslationAndMirrorDeterminant) {
    EXPECT_EQ(Mat4::translation({1, 2, 3}).inverse(), Mat4::translation({-1, -2, -3}));
    Mat4 mirror;
    mirror.m[0] = -1.0f;
    // The negative sign is what tells a mirroring matrix from a turning one.
    EXPECT_EQ(mirror.det3(), -1.0f);
}

TEST(Mat4Test, InverseOfNearSingularIsIdentity) {
    Mat4 m;
    m.m[0] = 1e-13f;  // scale by almost zero on x
    m.m[12] = 5.0f;
    // The determinant is about 1e-13. The whole identity comes back, so the translation of 5 is
    // dropped too rather than half inverted.
    EXPECT_EQ(m.inverse(), Mat4{});
}

TEST(Mat4Test, InverseIgnoresBottomRowAndUndoesTheTransform) {
    Mat4 m = rotation_about_axis({1, 2, 3}, {1, 1, 0}, 0.7f);
    // Doubling one entry spoils the pure rotation, so transposing the 3 x 3 part would no longer
    // undo it.
    m.m[0] *= 2.0f;
    m.m[3] = 5.0f;
    m.m[7] = 6.0f;
    m.m[15] = 9.0f;
    const Mat4 inv = m.inverse();
    EXPECT_EQ(inv.m[3], 0.0f);
    EXPECT_EQ(inv.m[7], 0.0f);
    EXPECT_EQ(inv.m[11], 0.0f);
    EXPECT_EQ(inv.m[15], 1.0f);
    const Vec3 p{0.3f, -2.0f, 4.0f};
    // The round trip also needs transform_point to ignore the bottom row: dividing by 5 * 0.3 - 6
    // * 2 + 9 = -1.5 would move the point.
    expect_near(inv.transform_point(m.transform_point(p)), p, 1e-4f);
}

TEST(Mat4Test, RotationAboutOffsetAxis) {
    // The first argument is a point on the axis and the second its direction, whose length of 5
    // must not affect the turn. The point (2, 0, 0) is one unit from the axis and ends one unit
    // along y from it.
    const Mat4 r = rotation_about_axis({1, 0, 0}, {0, 0, 5}, std::numbers::pi_v<float> / 2);
    expect_near(r.transform_point({2, 0, 0}), {1, 1, 0});
    expect_near(r.transform_point({1, 0, 0}), {1, 0, 0});
}

TEST(VecTest, NormalizeTable) {
    struct Case {
        Vec3 in, out;
    };
    const Case cases[] = {
        {{1e-13f, 0, 0}, {0, 0, 0}},
        {{0, 3, 4}, {0, 0.6f, 0.8f}},
        {{0, 0, 0}, {0, 0, 0}},
        {{NAN, 0, 0}, {0, 0, 0}},
    };
    // The NaN row passes only if the result is a real zero, since a NaN never lies within a
    // tolerance.
    for (const Case& c : cases) expect_near(normalize(c.in), c.out);
    EXPECT_FLOAT_EQ(distance({0, 0, 0}, {0, 3, 4}), 5.0f);
}

TEST(AabbTest, EmptyBoxStaysEmptyUnderAnyTransform) {
    const Aabb empty;
    EXPECT_TRUE(empty.is_empty());
    const Aabb t = empty.transformed(Mat4::translation({5, 5, 5}));
    // The translation must not reach the empty box's stored bounds, or it would no longer equal a
    // default one.
    EXPECT_EQ(t, Aabb{});
}

TEST(AabbTest, RotatedUnitBox) {
    Aabb box;
    box.min = {0, 0, 0};
    box.max = {1, 1, 1};
    const Aabb r =
        box.transformed(rotation_about_axis({0, 0, 0}, {0, 0, 1}, std::numbers::pi_v<float> / 4));
    // The corners (0, 1) and (1, 0) set the x range. Transforming only min and max would put both
    // at x = 0 and lose the width.
    EXPECT_NEAR(r.min.x, -0.7071f, 1e-4f);
    EXPECT_NEAR(r.max.x, 0.7071f, 1e-4f);
    EXPECT_NEAR(r.min.y, 0.0f, 1e-4f);
    EXPECT_NEAR(r.max.y, 1.4142f, 1e-4f);
    EXPECT_NEAR(r.min.z, 0.0f, 1e-6f);
    EXPECT_NEAR(r.max.z, 1.0f, 1e-6f);
}

TEST(AabbTest, ExpandTakesBothCornersOfTheOtherBox) {
    Aabb a;
    Aabb b;
    b.min = {-1, 2, 0};
    b.max = {3, 4, 1};
    a.expand(b);
    EXPECT_EQ(a.min, Vec3(-1, 2, 0));
    EXPECT_EQ(a.max, Vec3(3, 4, 1));
    a.include_point(Vec3{10, -5, 0.5f});
    EXPECT_EQ(a.min, Vec3(-1, -5, 0));
    EXPECT_EQ(a.max, Vec3(10, 4, 1));
}

TEST(AabbTest, IncludingAPointIntoTheEmptyBoxGivesThePointsOwnBox) {
    Aabb a;
    a.include_point(Vec3{2, -3, 0.25f});
    EXPECT_FALSE(a.is_empty());
    EXPECT_EQ(a.min, Vec3(2, -3, 0.25f));
    EXPECT_EQ(a.max, Vec3(2, -3, 0.25f));
}

TEST(RayTest, ClosestPointOnLine) {
    Vec3 out{9, 9, 9};
    // Line along y through (2, 0, 0); ray along x from the origin: meets at (2, 0, 0).
    EXPECT_TRUE(ray_closest_point_on_line({{0, 0, 0}, {1, 0, 0}}, {2, 5, 0}, {0, 1, 0}, out));
    // The line was given by the point (2, 5, 0), so it extends both ways from that point.
    expect_near(out, {2, 0, 0});
    // Parallel line: false, output untouched.
    out = {9, 9, 9};
    // The line's direction has length 2, so being parallel must be recognised without unit
    // vectors.
    EXPECT_FALSE(ray_closest_point_on_line({{0, 0, 0}, {1, 0, 0}}, {0, 1, 0}, {2, 0, 0}, out));
    EXPECT_EQ(out, Vec3(9, 9, 9));
    // Crossing behind the origin, and exactly at the origin: false.
    EXPECT_FALSE(ray_closest_point_on_line({{0, 0, 0}, {1, 0, 0}}, {-2, 0, 0}, {0, 1, 0}, out));
    // The crossing is at distance 0 along the ray, and only points strictly ahead of the origin
    // count.
    EXPECT_FALSE(ray_closest_point_on_line({{0, 0, 0}, {1, 0, 0}}, {0, 3, 0}, {0, 1, 0}, out));
}

TEST(NewellTest, SquareBothWindingsAndDegenerate) {
    const Vec3 ccw[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const Plane p = newell_plane(ccw, 4);
    // The plane's point is the average of the corners.
    expect_near(p.point, {0.5f, 0.5f, 0});
    expect_near(p.normal, {0, 0, 1});
    const Vec3 cw[] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}};
    expect_near(newell_plane(cw, 4).normal, {0, 0, -1});
    // Two points span no plane. The zero normal is the sign of that, and a null pointer gives the
    // same whatever the count says.
    const Plane two = newell_plane(ccw, 2);
    EXPECT_EQ(two.point, Vec3());
    EXPECT_EQ(two.normal, Vec3());
    EXPECT_EQ(newell_plane(nullptr, 5).normal, Vec3());
}

}  // namespace
}  // namespace zelkor
