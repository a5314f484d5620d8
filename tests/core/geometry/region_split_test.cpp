// Splitting regions with holes into simple polygons.
#include <gtest/gtest.h>

#include <set>

#include "core/geometry/polygon2d.h"

namespace zelkor {
namespace {

TEST(RegionSplit, WithoutHolesReturnsOuterIndices) {
    EXPECT_EQ(split_region_into_polygons({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {}),
              (std::vector<std::vector<uint32_t>>{{0, 1, 2, 3}}));
    EXPECT_EQ(split_region_into_polygons({}, {}), (std::vector<std::vector<uint32_t>>{{}}));
    // Collinear outer: still one polygon without holes, nothing with a hole.
    const std::vector<Vec2> line{{0, 0}, {1, 0}, {2, 0}};
    EXPECT_EQ(split_region_into_polygons(line, {}).size(), 1u);
    EXPECT_TRUE(split_region_into_polygons(line, {{{0, 0}, {1, 1}, {0, 1}}}).empty());
}

TEST(RegionSplit, SquareWithHoleNeedsTwoSimplePieces) {
    const std::vector<Vec2> outer{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const std::vector<Vec2> hole{{1, 1}, {1, 3}, {3, 3}, {3, 1}};
    std::vector<Vec2> all = outer;
    all.insert(all.end(), hole.begin(), hole.end());
    const auto polys = split_region_into_polygons(outer, {hole});
    ASSERT_GE(polys.size(), 2u);
    double area = 0.0;
    std::set<uint32_t> used;
    for (const auto& poly : polys) {
        std::set<uint32_t> unique(poly.begin(), poly.end());
        EXPECT_EQ(unique.size(), poly.size());
        used.insert(poly.begin(), poly.end());
        std::vector<Vec2> ring;
        for (uint32_t i : poly) ring.push_back(all[i]);
        EXPECT_GT(signed_area_2d(ring), 0.0f);
        area += signed_area_2d(ring);
    }
    EXPECT_NEAR(area, 12.0, 1e-5);
    EXPECT_EQ(used.size(), 8u);
}

TEST(RegionSplit, ZeroAreaHoleIsIgnored) {
    const auto polys =
        split_region_into_polygons({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{{1, 1}, {2, 2}, {3, 3}}});
    // The two triangles of the outer ring merge back into the square.
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(std::set<uint32_t>(polys[0].begin(), polys[0].end()),
              (std::set<uint32_t>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace zelkor
