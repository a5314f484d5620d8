// Plane frames, ring areas, plane comparison, the eigen solver and the oriented box fit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/geometry/polygon2d.h"

namespace zelkor {
namespace {

// Builds small shapes with answers known by hand and checks plane frames, signed areas, plane
// comparison, a symmetric 3x3 eigen solver and an oriented box fit against them. Each test stands
// alone, and vectors are compared one component at a time within an absolute tolerance, without
// stopping the test at a mismatch. Besides results, the tests pin down what refused input leaves
// behind: a default frame, or outputs still holding the caller's values.
void expect_vec(Vec3 v, float x, float y, float z, float tol = 1e-6f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

TEST(PlaneFrame, FromPlaneChoosesSeedAxis) {
    struct Case {
        Vec3 normal;
        Vec3 u;
        Vec3 v;
    };
    // In each row v is the direction of normal x u, so the three axes are right-handed. The last
    // row shows that u and v stay unit length although the normal has length 2.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 2}, {1, 0, 0}, {0, 1, 0}},  // longer normal kept as passed
    };
    for (const Case& c : cases) {
        const PlaneFrame f = PlaneFrame::from_plane(Vec3{1, 2, 3}, c.normal);
        ASSERT_TRUE(f.has_normal());
        expect_vec(f.origin, 1, 2, 3);
        expect_vec(f.normal, c.normal.x, c.normal.y, c.normal.z);
        expect_vec(f.u, c.u.x, c.u.y, c.u.z);
        expect_vec(f.v, c.v.x, c.v.y, c.v.z);
    }
}

// A refused normal discards the whole frame: the origin comes back as zero, not the (1, 2, 3)
// passed in, and the axes are plain x and y.
TEST(PlaneFrame, FromPlaneRejectsShortNormal) {
    const PlaneFrame f = PlaneFrame::from_plane(Vec3{1, 2, 3}, Vec3{0, 0, 0.5f});
    EXPECT_FALSE(f.has_normal());
    expect_vec(f.origin, 0, 0, 0);
    expect_vec(f.u, 1, 0, 0);
    expect_vec(f.v, 0, 1, 0);
}

TEST(PlaneFrame, FromRingOfSquare) {
    const PlaneFrame f =
        PlaneFrame::from_ring({Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{2, 2, 0}, Vec3{0, 2, 0}});
    ASSERT_TRUE(f.has_normal());
    expect_vec(f.origin, 1, 1, 0);
    expect_vec(f.normal, 0, 0, 1);
    expect_vec(f.u, 1, 0, 0);
    expect_vec(f.v, 0, 1, 0);
    // The origin is the square's middle, (0 + 2 + 2 + 0) / 4 = 1 on both axes, so the corner (2,
    // 2) lies at (1, 1) locally and must survive the way back.
    const Vec2 q = f.to_local(Vec3{2, 2, 0});
    EXPECT_FLOAT_EQ(q.x, 1.0f);
    EXPECT_FLOAT_EQ(q.y, 1.0f);
    expect_vec(f.to_world(q), 2, 2, 0);
}

// The first edge has no length and so no direction; u has to come from the next one, (0, 0, 0) to
// (0, 2, 0).
TEST(PlaneFrame, FromRingSkipsCoincidentFirstPoints) {
    const PlaneFrame f = PlaneFrame::from_ring(
        {Vec3{0, 0, 0}, Vec3{0, 0, 0}, Vec3{0, 2, 0}, Vec3{-2, 2, 0}, Vec3{-2, 0, 0}});
    ASSERT_TRUE(f.has_normal());
    expect_vec(f.u, 0, 1, 0);  // the second edge
}

TEST(PlaneFrame, FromRingDegenerate) {
    EXPECT_FALSE(PlaneFrame::from_ring({Vec3{0, 0, 0}, Vec3{1, 0, 0}}).has_normal());
    // Three points on one line span no area, so no normal can be derived from them.
    EXPECT_FALSE(PlaneFrame::from_ring({Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{2, 0, 0}}).has_normal());
}

TEST(RingArea, SignedAreas) {
    const std::vector<Vec2> ccw{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<Vec2> cw{{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    EXPECT_FLOAT_EQ(signed_area_2d(ccw), 1.0f);
    EXPECT_FLOAT_EQ(signed_area_2d(cw), -1.0f);
    EXPECT_FLOAT_EQ(signed_area_2d({}), 0.0f);
    EXPECT_FLOAT_EQ(signed_area_2d({Vec2{3, 4}}), 0.0f);
    // Half of 2 x 2 is 2: the result is the true area, not the doubled cross product, and swapping
    // two corners flips its sign.
    EXPECT_FLOAT_EQ(triangle_signed_area_2d({0, 0}, {2, 0}, {0, 2}), 2.0f);
    EXPECT_FLOAT_EQ(triangle_signed_area_2d({0, 0}, {0, 2}, {2, 0}), -2.0f);
}

TEST(PlanesEqual, OffsetsAndOrientation) {
    const Vec3 up{0, 0, 1};
    const Vec3 down{0, 0, -1};
    // The offset tolerance lies between these two cases: a gap of 0.00005 passes and 0.0002 does
    // not.
    EXPECT_TRUE(planes_equal(up, 2.0f, up, 2.00005f));
    EXPECT_FALSE(planes_equal(up, 2.0f, up, 2.0002f));
    // Negating both normal and offset describes the same points, yet planes facing opposite ways
    // must count as different.
    EXPECT_FALSE(planes_equal(up, 2.0f, down, -2.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(planes_equal(up, nan, up, nan));
    EXPECT_FALSE(planes_equal(Vec3{nan, 0, 1}, 2.0f, up, 2.0f));
}

// Values come out largest first. Swapping the 2 at index 2 into the front sends index 0 to the
// back, giving the order 2, 1, 0; a stable sort would give 2, 0, 1 and fail here.
TEST(SymmetricEigen, EqualDiagonalsComeOutByExchangeSort) {
    const float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 2};
    float values[3];
    Vec3 vectors[3];
    ASSERT_TRUE(symmetric_eigen3(m, values, vectors));
    EXPECT_FLOAT_EQ(values[0], 2.0f);
    EXPECT_FLOAT_EQ(values[1], 1.0f);
    EXPECT_FLOAT_EQ(values[2], 1.0f);
    expect_vec(vectors[0], 0, 0, 1);
    expect_vec(vectors[1], 0, 1, 0);  // index 1 before index 0
    expect_vec(vectors[2], 1, 0, 0);
}

TEST(SymmetricEigen, RotatesOffDiagonal) {
    const float m[9] = {2, 1, 0, 1, 2, 0, 0, 0, 0.5f};
    float values[3];
    Vec3 vectors[3];
    ASSERT_TRUE(symmetric_eigen3(m, values, vectors));
    // The upper block has eigenvalues 2 + 1 and 2 - 1.
    EXPECT_NEAR(values[0], 3.0f, 1e-6f);
    EXPECT_NEAR(values[1], 1.0f, 1e-6f);
    EXPECT_NEAR(values[2], 0.5f, 1e-6f);
    // An eigenvector's sign is arbitrary, so only the size of x is fixed; the next check makes y
    // share its sign.
    EXPECT_NEAR(std::fabs(vectors[0].x), std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(vectors[0].x, vectors[0].y, 1e-6f);
}

TEST(SymmetricEigen, RejectsNonFinite) {
    float values[3] = {7, 7, 7};
    Vec3 vectors[3];
    const float inf = std::numeric_limits<float>::infinity();
    const float m[9] = {1, 0, 0, 0, inf, 0, 0, 0, 1};
    EXPECT_FALSE(symmetric_eigen3(m, values, vectors));
    EXPECT_EQ(values[0], 7.0f);
}

// The half sizes 2, 1 and 0.5 differ clearly, so the order of the axes is settled by the spread of
// the points, longest first.
TEST(OrientedBox, FitsRotatedBox) {
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    std::vector<Vec3> pts;
    for (float x : {-2.0f, 2.0f}) {
        for (float y : {-1.0f, 1.0f}) {
            for (float z : {-0.5f, 0.5f}) {
                pts.push_back(Vec3{10 + c * x - s * y, 20 + s * x + c * y, 3 + z});
            }
        }
    }
    OrientedBox box;
    ASSERT_TRUE(fit_oriented_box(pts.data(), pts.size(), box));
    EXPECT_NEAR(std::fabs(dot(box.axis0, Vec3{c, s, 0})), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(box.axis2.z), 1.0f, 1e-5f);
    expect_vec(box.half_extents, 2, 1, 0.5f, 1e-4f);
    expect_vec(box.centre, 10, 20, 3, 1e-4f);
    // Single axes may point either way, but together they must form a right-handed set.
    EXPECT_GT(dot(cross(box.axis0, box.axis1), box.axis2), 0.0f);
}

TEST(OrientedBox, RefusesDegenerateInput) {
    OrientedBox box;
    // A marker value, to show that a refused fit leaves the caller's box as it was.
    box.centre = Vec3{9, 9, 9};
    const std::vector<Vec3> same(8, Vec3{1, 2, 3});
    EXPECT_FALSE(fit_oriented_box(same.data(), same.size(), box));
    EXPECT_FALSE(fit_oriented_box(same.data(), 2, box));
    EXPECT_FALSE(fit_oriented_box(nullptr, 8, box));
    expect_vec(box.centre, 9, 9, 9);
}

TEST(OrientedBox, ScaleToSize) {
    OrientedBox box;
    box.half_extents = Vec3{2, 1, 0.5f};
    // The scale is the wanted size over the full extent, 5 / (2 x 2) = 1.25; a negative size
    // leaves its axis at 1.
    expect_vec(box.scale_to_size(Vec3{5, -1, -1}, 1e-6f), 1.25f, 1, 1);
    box.half_extents = Vec3{2, 0, 0.5f};
    // A flat axis would divide by zero, so it keeps scale 1, as does a wanted size of 0.
    expect_vec(box.scale_to_size(Vec3{8, 3, 0}, 1e-6f), 2, 1, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    expect_vec(box.scale_to_size(Vec3{nan, nan, nan}, 1e-6f), 1, 1, 1);
}

}  // namespace
}  // namespace zelkor
