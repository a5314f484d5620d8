// The rows and columns of grid cells that the triangulator's ear test reaches for a triangle:
// every point inside or on the triangle lies in a cell it is given.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/geometry/triangulate_ring.h"

namespace zelkor::triangulation {
namespace {

// Triangles with corners on a lattice that the cell edges fall on (so corners and level
// sides lie on cell boundaries), many of them with a level side; every lattice point of a
// finer lattice inside or on the triangle must fall in a given cell.
TEST(TriangulateRows, EveryPointOfTheTriangleIsInAGivenCell) {
    const SquareGrid grid(TriBox{0.0, 0.0, 1.0, 1.0}, 8);
    std::mt19937 rng(99);
    auto coord = [&] { return static_cast<double>(rng() % 65) / 64.0; };
    int checked = 0;
    for (int round = 0; round < 3000; ++round) {
        TriPoint a{coord(), coord(), 0}, b{coord(), coord(), 1}, c{coord(), coord(), 2};
        if (round % 3 == 0) b.y = a.y;  // a level side, below or above the third corner
        if (round % 3 == 1) c.y = b.y;
        const double area = orient(a, b, c);
        if (area == 0.0) continue;
        std::vector<std::pair<int, int>> given(grid.side, {1, 0});
        rows_over_triangle(grid, a, b, c, [&](int gy, int gx0, int gx1) {
            EXPECT_GT(given[gy].first, given[gy].second) << "row " << gy << " given twice";
            given[gy] = {gx0, gx1};
            return false;
        });
        for (int i = 0; i <= 128; ++i) {
            for (int j = 0; j <= 128; ++j) {
                const TriPoint q{i / 128.0, j / 128.0, 3};
                const double s = area > 0.0 ? 1.0 : -1.0;
                if (s * orient(a, b, q) < 0.0 || s * orient(b, c, q) < 0.0 ||
                    s * orient(c, a, q) < 0.0) {
                    continue;
                }
                const int gx = grid.cx(q.x), gy = grid.cy(q.y);
                ASSERT_TRUE(given[gy].first <= gx && gx <= given[gy].second)
                    << "round " << round << ": point (" << q.x << ", " << q.y << ") in cell " << gx
                    << ", " << gy << " not given";
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 100000);
}

// A visit that returns true ends the walk.
TEST(TriangulateRows, StopsWhenTheRowAsksTo) {
    const SquareGrid grid(TriBox{0.0, 0.0, 1.0, 1.0}, 8);
    int rows = 0;
    const bool stopped = rows_over_triangle(grid, TriPoint{0.0, 0.0, 0}, TriPoint{1.0, 0.1, 1},
                                            TriPoint{0.2, 1.0, 2}, [&](int, int, int) {
                                                ++rows;
                                                return rows == 3;
                                            });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(rows, 3);
}

}  // namespace
}  // namespace zelkor::triangulation
