// Point grid: cell sizing for flat and full extents, clamping of border points, radius
// queries in insertion order through both the cell walk and the scan.
#include "core/spatial/point_grid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zelkor {
namespace {

std::vector<std::uint32_t> brute(const std::vector<PointGrid::Item>& items, Vec3 p, float r) {
    std::vector<std::uint32_t> ids;
    for (const auto& it : items) {
        if (length_squared(it.point - p) <= r * r) ids.push_back(it.id);
    }
    return ids;
}

TEST(PointGrid, ClearedAndIdenticalPoints) {
    PointGrid g;
    g.build();
    EXPECT_FALSE(g.built());
    EXPECT_TRUE(g.within_radius({0, 0, 0}, 1).empty());
    for (std::uint32_t i = 0; i < 5; ++i) g.add(i, {1, 1, 1});
    g.build();
    EXPECT_TRUE(g.built());
    EXPECT_EQ(g.cells_x() * g.cells_y() * g.cells_z(), 1);
    EXPECT_EQ(g.within_radius({1, 1, 1}, 0).size(), 5u);
}

TEST(PointGrid, SizingOfLineAndCube) {
    PointGrid line;
    for (std::uint32_t i = 0; i < 10; ++i) line.add(i, {float(i), 0, 0});
    line.build();
    // Extent 9 over max(10 / 2, 1) = 5 items per unit: cell 1.8, 9 / 1.8 + 1 = 6 cells.
    EXPECT_EQ(line.cells_x(), 6);
    EXPECT_EQ(line.cells_y(), 1);
    EXPECT_EQ(line.cells_z(), 1);

    PointGrid cube;
    std::uint32_t id = 0;
    for (int x = 0; x < 10; ++x) {
        for (int y = 0; y < 10; ++y) {
            for (int z = 0; z < 10; ++z)
                cube.add(id++, {x * 10.0f / 9, y * 10.0f / 9, z * 10.0f / 9});
        }
    }
    cube.build();
    EXPECT_EQ(cube.cells_x(), 8);
    EXPECT_EQ(cube.cells_y(), 8);
    EXPECT_EQ(cube.cells_z(), 8);
    // The bounds maximum falls into the last cell of each axis.
    EXPECT_EQ(cube.cell_of({10, 10, 10}), 8u * 8 * 8 - 1);
    EXPECT_EQ(cube.cell_of({-5, -5, -5}), 0u);

    PointGrid wide;
    for (std::uint32_t i = 0; i < 1000; ++i) wide.add(i, {float(i) * 1000.0f, 0, 0});
    wide.build();
    EXPECT_EQ(wide.cells_x(), 128);
}

TEST(PointGrid, AWideFlatSetSpreadsOverTheCellsInsteadOfPilingIntoTheBorder) {
    // 300 x 300 points over 357 m with a few millimetres of height: sized for two points per
    // cell the cells would be ~0.1 m and all but the first 13 m would land in the last column.
    PointGrid g;
    std::uint32_t id = 0;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 300; ++x) {
            g.add(id++, {float(x) * 1.19f, float(y) * 1.19f, float((x * 7 + y) % 5) * 0.001f});
        }
    }
    g.build();
    EXPECT_EQ(g.cells_x(), 128);
    EXPECT_EQ(g.cells_y(), 128);
    const std::uint32_t middle = g.cell_of({178.0f, 178.0f, 0.0f});
    const auto ix = static_cast<std::int32_t>(middle) % g.cells_x();
    EXPECT_GT(ix, 50);
    EXPECT_LT(ix, 80);
    // A small query sees only its neighbours, and agrees with a scan.
    const auto ids = g.within_radius({178.5f, 178.5f, 0.0f}, 1.0f);
    std::vector<std::uint32_t> scan;
    for (const auto& it : g.items()) {
        if (length_squared(it.point - Vec3{178.5f, 178.5f, 0.0f}) <= 1.0f) scan.push_back(it.id);
    }
    EXPECT_EQ(ids, scan);
    EXPECT_FALSE(ids.empty());
}

TEST(PointGrid, QueriesMatchAScanInInsertionOrder) {
    PointGrid g;
    std::vector<PointGrid::Item> items;
    std::uint32_t seed = 12345;
    for (std::uint32_t i = 0; i < 2000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const Vec3 p{float(seed % 1000) / 50.0f, float((seed >> 10) % 1000) / 50.0f,
                     float((seed >> 20) % 1000) / 50.0f};
        const std::uint32_t id = 5000 - i * 2;  // ids out of order
        g.add(id, p);
        items.push_back({id, p});
    }
    g.build();
    for (float r : {0.0f, 0.5f, 2.0f, -2.0f, 100.0f}) {
        for (const Vec3 p : {Vec3{10, 10, 10}, Vec3{0, 0, 0}, Vec3{-3, 25, 7}, items[17].point}) {
            EXPECT_EQ(g.within_radius(p, r), brute(items, p, std::fabs(r))) << r;
        }
    }
    // Added after the build: found by the scan until the next build.
    g.add(1, {10.01f, 10, 10});
    EXPECT_FALSE(g.built());
    const auto ids = g.within_radius({10, 10, 10}, 0.05f);
    EXPECT_NE(std::find(ids.begin(), ids.end(), 1u), ids.end());
}

}  // namespace
}  // namespace zelkor
