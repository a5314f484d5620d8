// Face filters, bounds, centroid and level tests.
#include "core/mesh/face_filters.h"

#include <gtest/gtest.h>

#include "core/geometry/polygon2d.h"
#include "mesh_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::add_unit_cube;
using testing_fixtures::add_unit_square;

// Selects faces by direction, area, layer, material and position, then measures lists of faces and
// tests them against a horizontal level. Each test builds a small mesh whose answers can be worked
// out by hand and compares ids or numbers with them. Erased faces must drop out of the filters,
// and list measurements skip bad ids. When a measurement has nothing to work on it returns false,
// and the bounds and centroid tests check that the output then keeps its old value.
TEST(FaceFilters, FacingDirectionAndAngle) {
    Mesh m;
    add_unit_cube(m);  // faces: bottom, top, -y, +y, -x, +x
    // The direction has length 2 and still matches the top face at angle 0, so its length does not
    // matter. A negative angle gives the same result as 0.
    EXPECT_EQ(m.faces_facing({0, 0, 2}, 0.0f), std::vector<std::uint32_t>{1});
    EXPECT_EQ(m.faces_facing({0, 0, 2}, -30.0f), std::vector<std::uint32_t>{1});
    // The four sides are 90 degrees away from +z and pass at 90.5; the bottom, at 180, does not.
    EXPECT_EQ(m.faces_facing({0, 0, 1}, 90.5f), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    // A zero vector has no direction, so nothing matches even at the widest angle.
    EXPECT_TRUE(m.faces_facing({0, 0, 0}, 180.0f).empty());
    EXPECT_EQ(m.faces_facing({0, 0, -1}, 180.0f).size(), 6u);
    m.erase_face(1);
    EXPECT_TRUE(m.faces_facing({0, 0, 1}, 0.0f).empty());
}

TEST(FaceFilters, AreaLayerMaterialAndCount) {
    Mesh m;
    const std::uint32_t small = add_unit_square(m);
    const auto v = testing_fixtures::add_points(m, {{0, 0, 1}, {3, 0, 1}, {3, 2, 1}, {0, 2, 1}});
    const std::uint32_t big = *m.add_quad(v[0], v[1], v[2], v[3]);  // area 6
    m.set_face_layer(big, 3);
    m.set_face_material(small, 7);
    // The areas are 1 and 6. The range 1 to 6 takes both, so both limits are inclusive, while
    // 1.0001 already drops the small square. A reversed range such as 5 to 1 is empty.
    struct Case {
        float lo, hi;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {-1.0f, 5.0f, {small}},     {0.0f, 5.0f, {small}},  {5.0f, 1.0f, {}},
        {1.0f, 6.0f, {small, big}}, {1.0001f, 6.0f, {big}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m.faces_with_area_between(c.lo, c.hi), c.expected) << c.lo << " " << c.hi;
    }
    EXPECT_EQ(m.faces_with_layer(3), std::vector<std::uint32_t>{big});
    EXPECT_EQ(m.faces_with_layer(0), std::vector<std::uint32_t>{small});
    EXPECT_EQ(m.faces_with_material(7), std::vector<std::uint32_t>{small});
    EXPECT_EQ(count_faces_with_material(m.faces(), 7), 1u);
    // This is the big quad, which still has the default material 0.
    EXPECT_EQ(count_faces_with_material(m.faces(), 0), 1u);
    m.erase_face(small);
    EXPECT_EQ(count_faces_with_material(m.faces(), 7), 0u);
    EXPECT_TRUE(m.faces_with_material(7).empty());
}

TEST(FaceFilters, CentreInsideBoxBoundsInclusive) {
    Mesh m;
    add_unit_square(m);              // centre (0.5, 0.5, 0)
    add_unit_square(m, 0.0f, 2.0f);  // centre (2.5, 0.5, 0)
    // The centre lies exactly on the upper corner of a box with no height, and still counts as
    // inside.
    EXPECT_EQ(m.faces_within_aabb(Aabb{{0, 0, 0}, {0.5f, 0.5f, 0}}), std::vector<std::uint32_t>{0});
    EXPECT_EQ(m.faces_within_aabb(Aabb{{-1, -1, -1}, {3, 3, 3}}),
              (std::vector<std::uint32_t>{0, 1}));
    // The box is inverted in x, with its minimum 1 above its maximum 0, so it holds nothing.
    EXPECT_TRUE(m.faces_within_aabb(Aabb{{1, 0, 0}, {0, 1, 1}}).empty());
    EXPECT_TRUE(m.faces_within_aabb(Aabb{}).empty());
}

TEST(FaceBounds, BoxesOfFaceLists) {
    Mesh m;
    add_unit_cube(m, {1, 2, 3});
    Aabb box;
    // The cube starts at z = 3, so its top lies at z = 4 and the box is flat. The repeated id and
    // the id out of range change nothing.
    ASSERT_TRUE(m.compute_aabb_of_faces({1, 1, 99}, box));  // top face only
    EXPECT_EQ(box, (Aabb{{1, 2, 4}, {2, 3, 4}}));
    ASSERT_TRUE(m.compute_aabb_of_faces({0, 1}, box));
    EXPECT_EQ(box, (Aabb{{1, 2, 3}, {2, 3, 4}}));
    const Aabb untouched{{9, 9, 9}, {9, 9, 9}};
    box = untouched;
    EXPECT_FALSE(m.compute_aabb_of_faces({}, box));
    m.erase_face(5);
    EXPECT_FALSE(m.compute_aabb_of_faces({5}, box));
    EXPECT_EQ(box, untouched);
}

TEST(FaceBounds, OrientedBoxCountsSharedVerticesOnce) {
    Mesh m;
    add_unit_cube(m);
    OrientedBox obb;
    // The six faces name 24 corners but only 8 vertices. The result has to equal the direct fit of
    // those 8 points below.
    ASSERT_TRUE(m.compute_obb_of_faces({0, 1, 2, 3, 4, 5}, obb));
    EXPECT_NEAR(obb.centre.x, 0.5f, 1e-5f);
    EXPECT_NEAR(obb.centre.y, 0.5f, 1e-5f);
    EXPECT_NEAR(obb.centre.z, 0.5f, 1e-5f);
    EXPECT_NEAR(obb.half_extents.x, 0.5f, 1e-4f);
    // The same points as the plain fit of the eight corners.
    std::vector<Vec3> corners;
    for (std::uint32_t v = 0; v < 8; ++v) corners.push_back(m.vertices()[v].position());
    OrientedBox direct;
    ASSERT_TRUE(fit_oriented_box(corners.data(), corners.size(), direct));
    EXPECT_EQ(obb.centre, direct.centre);
    EXPECT_EQ(obb.half_extents, direct.half_extents);
    m.erase_face(0);
    m.erase_face(1);
    EXPECT_FALSE(m.compute_obb_of_faces({0, 1}, obb));
}

TEST(FaceBounds, AreaWeightedCentroid) {
    Mesh m;
    const std::uint32_t a = add_unit_square(m);  // area 1, centre (0.5, 0.5)
    const auto v = testing_fixtures::add_points(m, {{2, 0, 0}, {5, 0, 0}, {5, 1, 0}, {2, 1, 0}});
    const std::uint32_t b = *m.add_quad(v[0], v[1], v[2], v[3]);  // area 3, centre (3.5, 0.5)
    Vec3 c;
    // (1 * 0.5 + 3 * 3.5) / 4 = 2.75. Counting b twice would move x to about 3.07.
    ASSERT_TRUE(m.centroid_of_faces({a, b, b}, c));  // a repeat counts once
    EXPECT_NEAR(c.x, (0.5f + 3.0f * 3.5f) / 4.0f, 1e-5f);
    EXPECT_NEAR(c.y, 0.5f, 1e-6f);
    // The area is about 5e-11, too small to weight by, so the call fails and c keeps its 7s.
    const auto t = testing_fixtures::add_points(m, {{0, 0, 0}, {1e-5f, 0, 0}, {0, 1e-5f, 0}});
    const std::uint32_t tiny = *m.add_triangle(t[0], t[1], t[2]);
    c = {7, 7, 7};
    EXPECT_FALSE(m.centroid_of_faces({tiny}, c));
    EXPECT_FALSE(m.centroid_of_faces({}, c));
    EXPECT_EQ(c, (Vec3{7, 7, 7}));
}

TEST(LevelTests, ClassifyFaces) {
    Mesh m;
    // Every call adds three new vertices and one face to the same mesh, so the cases do not share
    // geometry.
    auto tri = [&](float z0, float z1, float z2) {
        const auto v = testing_fixtures::add_points(m, {{0, 0, z0}, {1, 0, z1}, {0, 1, z2}});
        return *m.add_triangle(v[0], v[1], v[2]);
    };
    // With level 1 and tolerance 0.001, heights 1.0005 and 0.9995 count as on the level. Vertices
    // on the level do not decide: 2, 1, 1 is above because of its one remaining vertex, and only
    // vertices on both sides make a crossing.
    struct Case {
        float z0, z1, z2;
        std::uint8_t expected;
    } cases[] = {
        {1.0f, 1.0005f, 0.9995f, kLevelOn},
        {2.0f, 1.0f, 1.0f, kLevelAbove},
        {0.0f, 1.0f, 1.0f, kLevelBelow},
        {0.0f, 2.0f, 1.0f, kLevelCrosses},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m.classify_face_against_level(tri(c.z0, c.z1, c.z2), 1.0f, 0.001f), c.expected);
    }
    // An id out of range reports above instead of failing.
    EXPECT_EQ(m.classify_face_against_level(999, 1.0f, 0.001f), kLevelAbove);
}

TEST(LevelTests, Crossings) {
    Mesh m;
    // Starts with a stale entry, so the size check below also shows that old results are cleared.
    std::vector<std::pair<float, float>> out{{9, 9}};
    // A square standing across z = 0.5.
    const auto sq = testing_fixtures::add_points(m, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}});
    // Crossings come out as x and y in ring order: the side rising at x = 1 first, then the one
    // falling at x = 0.
    m.level_crossings(sq, 0.5f, 1e-4f, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], (std::pair{1.0f, 0.0f}));
    EXPECT_EQ(out[1], (std::pair{0.0f, 0.0f}));
    // A triangle with one vertex on the level and the others on opposite sides.
    const auto tri = testing_fixtures::add_points(m, {{0, 0, 0}, {1, 0, -1}, {2, 0, 1}});
    // The side from (1, 0, -1) to (2, 0, 1) meets z = 0 halfway, at x = 1.5. The vertex on the
    // level adds one crossing, not one for each side that touches it.
    m.level_crossings(tri, 0.0f, 1e-4f, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], (std::pair{0.0f, 0.0f}));  // through the vertex on the level
    EXPECT_EQ(out[1], (std::pair{1.5f, 0.0f}));
    // Touching the level at a vertex with both neighbours on one side gives nothing.
    const auto touch = testing_fixtures::add_points(m, {{0, 0, 0}, {1, 0, 1}, {2, 0, 1}});
    m.level_crossings(touch, 0.0f, 1e-4f, out);
    EXPECT_TRUE(out.empty());
    // One corner id lies past the vertex array, and the ring gives no crossings.
    m.level_crossings({0, 1, 12345}, 0.5f, 1e-4f, out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace zelkor
