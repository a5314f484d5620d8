/*
 * Checks geometric probes on small shapes whose answers can be worked out by hand: picking a point
 * inside a ring, testing a point against a ring or a face, measuring material behind a face, and
 * offsetting a ring in its plane. Each test builds its own input, so none depends on another
 * having run. Many cases come in pairs just inside and just outside a tolerance, so changing a
 * probe's limit tends to flip one of them.
 */
#include "core/solid/face_probes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/mesh/mesh.h"
#include "solid_fixtures.h"

namespace zelkor {
namespace {

using test::add_box;
using test::box_mesh;

TEST(FaceProbes, InteriorPoint) {
    // The L's points average to (0.75, 0.75), which lies in the notch; the answer lies inside.
    const std::vector<Vec3> l{{0, 0, 0}, {2, 0, 0}, {2, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, 2, 0}, {0, 2, 0}};
    const Vec3 p = interior_point(l);
    // The two rectangles overlap at the corner and together make up the L, so either may hold.
    // Strict comparisons also reject a point on the outer boundary.
    const bool in_foot = p.y > 0 && p.y < 0.5f && p.x > 0 && p.x < 2;
    const bool in_stem = p.x > 0 && p.x < 0.5f && p.y > 0 && p.y < 2;
    EXPECT_TRUE(in_foot || in_stem) << p.x << " " << p.y;
    // Rings too short to enclose area still get an answer: the midpoint for two points, the point
    // itself for one, the origin for none.
    const Vec3 two = interior_point({{0, 0, 0}, {2, 4, 6}});
    EXPECT_FLOAT_EQ(two.x, 1);
    EXPECT_FLOAT_EQ(two.z, 3);
    const Vec3 one = interior_point({{3, 3, 3}});
    EXPECT_FLOAT_EQ(one.y, 3);
    const Vec3 none = interior_point({});
    EXPECT_FLOAT_EQ(none.x, 0);
}

TEST(FaceProbes, PointInRing2d) {
    const std::vector<Vec2> sq{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    struct Case {
        Vec2 q;
        float tolerance;
        bool inside;
    };
    // The point (1.05, 0.5) lies 0.05 past the side, so tolerance 0.1 accepts it and 0.01 does
    // not. The last case is about 0.014 from the corner, within 0.02.
    const Case cases[] = {
        {{0.5f, 0.5f}, 0, true},   {{1.5f, 0.5f}, 0, false},  {{1, 0.5f}, 0, true},  // on a side
        {{0, 0}, 0, true},         {{1.05f, 0.5f}, 0.1f, true}, {{1.05f, 0.5f}, 0.01f, false},
        {{-0.01f, -0.01f}, 0.02f, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(point_in_ring_2d(sq, c.q, c.tolerance), c.inside) << c.q.x << " " << c.q.y;
    }
    // Two points enclose nothing, so even a point on their segment with a generous tolerance is
    // refused.
    EXPECT_FALSE(point_in_ring_2d({{0, 0}, {1, 0}}, {0.5f, 0}, 1));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(point_in_ring_2d(sq, {nan, 0.5f}, 0.1f));
}

TEST(FaceProbes, PointOnFace) {
    Mesh m = box_mesh({0, 0, 0}, {1, 1, 1});  // face 1 is the top, z = 1
    // The first tolerance limits the distance from the face's plane, the second the overshoot past
    // its outline.
    EXPECT_TRUE(point_on_face(m, 1, {0.5f, 0.5f, 1.0009f}, 0.001f, 0));
    EXPECT_FALSE(point_on_face(m, 1, {0.5f, 0.5f, 1.0011f}, 0.001f, 0));
    EXPECT_TRUE(point_on_face(m, 1, {1.0005f, 0.5f, 1}, 0.001f, 0.001f));
    EXPECT_FALSE(point_on_face(m, 1, {1.0005f, 0.5f, 1}, 0.001f, 0.0001f));
    // Tolerances of 1 would accept this spot, so only the NaN, or the unknown id below, can cause
    // the refusal.
    EXPECT_FALSE(point_on_face(m, 1, {std::numeric_limits<float>::quiet_NaN(), 0.5f, 1}, 1, 1));
    EXPECT_FALSE(point_on_face(m, 99, {0.5f, 0.5f, 1}, 1, 1));
    const std::uint32_t a = m.add_vertex({0, 0, 5}), b = m.add_vertex({1, 0, 5});
    const auto sliver = m.add_triangle(a, b, a);  // fewer than three distinct corners
    if (sliver) {
        EXPECT_FALSE(point_on_face(m, *sliver, {0.5f, 0, 5}, 1, 1));
    }
}

TEST(FaceProbes, ThicknessAndReachingThrough) {
    Mesh m = box_mesh({0, 0, 0}, {1, 1, 1});
    const std::vector<std::uint32_t> all = m.alive_faces();
    const Vec3 up{0, 0, 1}, top{0.5f, 0.5f, 1};
    EXPECT_NEAR(thickness_over_faces(m, all, up, top), 1.0f, 1e-6f);
    // The foot may float inside the solid; the distance is measured from it, against the given
    // direction.
    EXPECT_NEAR(thickness_over_faces(m, all, up, {0.5f, 0.5f, 0.6f}), 0.6f, 1e-6f);
    // A foot outside every opposite face by more than 0.0001, and a face met too close.
    EXPECT_EQ(thickness_over_faces(m, all, up, {1.001f, 0.5f, 1}), 0.0f);
    EXPECT_EQ(thickness_over_faces(m, all, up, {0.5f, 0.5f, 0.00005f}), 0.0f);
    EXPECT_EQ(thickness_over_faces(m, all, {1, 0, 0}, {0.5f, 0.5f, 2}), 0.0f);  // beside it
    EXPECT_EQ(thickness_over_faces(m, {1}, up, top), 0.0f);                    // no opposite face
    // Through the spatial index: the nearest opposite face wins over a farther one.
    add_box(m, {0, 0, -3}, {1, 1, -2});
    // The added box's underside at z = -3 would give 4.
    EXPECT_NEAR(ray_thickness(m, up, top), 1.0f, 1e-6f);
    struct Case {
        float distance;
        bool reaches;
    };
    // Stopping 0.0009 short of the thickness of 1 still counts as through, 0.002 short does not.
    for (const Case& c : {Case{-1.0f, true}, Case{-0.9991f, true}, Case{-0.998f, false},
                          Case{0.0f, false}, Case{1.0f, false}}) {
        EXPECT_EQ(reaches_through(m, up, top, c.distance), c.reaches) << c.distance;
    }
}

TEST(FaceProbes, OffsetRing3d) {
    // Clockwise seen from +z: the result stays clockwise and grows by the distance.
    const std::vector<Vec3> cw{{0, 0, 2}, {0, 1, 2}, {1, 1, 2}, {1, 0, 2}};
    const std::vector<Vec3> grown = offset_ring_3d(cw, 0.1f);
    ASSERT_EQ(grown.size(), 4u);
    // Each side grows at both ends, 1 + 2 * 0.1 = 1.2, and 1.2 squared is 1.44.
    EXPECT_NEAR(ring_area(grown), 1.44f, 1e-4f);
    EXPECT_LT(dot(ring_unit_normal(grown), {0, 0, 1}), -0.999f);
    float lo = 9, hi = -9;
    for (const Vec3& p : grown) {
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
        EXPECT_NEAR(p.z, 2.0f, 1e-5f);
    }
    EXPECT_NEAR(lo, -0.1f, 1e-5f);
    EXPECT_NEAR(hi, 1.1f, 1e-5f);
    EXPECT_TRUE(offset_ring_3d({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0.1f).empty());  // no plane
    // Moving each side in by 0.6 would leave a width of 1 - 1.2 = -0.2, an inverted ring.
    EXPECT_TRUE(offset_ring_3d(cw, -0.6f).empty());  // shrunk past nothing
}

}  // namespace
}  // namespace zelkor
