// The triangulation with a fan fallback.
#include <gtest/gtest.h>

#include "core/geometry/polygon2d.h"

namespace zelkor {
namespace {

using Tris = std::vector<TriangleIndices>;

TEST(TriangulateOrFan, FanShapes) {
    EXPECT_TRUE(fan_triangles(0).empty());
    EXPECT_TRUE(fan_triangles(2).empty());
    EXPECT_EQ(fan_triangles(3), (Tris{{0, 1, 2}}));
    EXPECT_EQ(fan_triangles(5), (Tris{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}));
}

TEST(TriangulateOrFan, TriangulatorFirstFanWhenItFindsNothing) {
    // A concave ring comes from the ear clipper (the fan from corner 0 would leave it).
    const std::vector<Vec3> l_shape = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0},
                                       {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    const Tris tris = triangulate_or_fan(l_shape);
    EXPECT_EQ(tris.size(), 4u);
    EXPECT_EQ(tris, triangulate_polygon3d(l_shape, {}));
    // Points on one line have no plane: the fan over all of them.
    EXPECT_EQ(triangulate_or_fan({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}), fan_triangles(4));
    EXPECT_TRUE(triangulate_or_fan({{0, 0, 0}, {1, 0, 0}}).empty());
}

}  // namespace
}  // namespace zelkor
