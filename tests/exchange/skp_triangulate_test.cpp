// The decomposition of faces with holes into convex polygons.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "exchange/skp_triangulate.h"

namespace zelkor {
namespace {

using Rings = std::vector<std::vector<std::uint32_t>>;

double total_area(const std::vector<SkpPoint2>& pts, const Rings& polys) {
    double sum = 0;
    for (const auto& p : polys) sum += ring_area2(pts, p) / 2;
    return sum;
}

bool convex(const std::vector<SkpPoint2>& pts, const std::vector<std::uint32_t>& p, double sign) {
    const std::size_t n = p.size();
    for (std::size_t k = 0; k < n; ++k) {
        const SkpPoint2& a = pts[p[(k + n - 1) % n]];
        const SkpPoint2& b = pts[p[k]];
        const SkpPoint2& c = pts[p[(k + 1) % n]];
        if (sign * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) < -1e-9) return false;
    }
    return true;
}

// A square of side 10 with corners 0-3 and a square hole of side 2 in its middle (4-7).
std::vector<SkpPoint2> square_with_hole_points() {
    return {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {4, 4}, {6, 4}, {6, 6}, {4, 6}};
}

TEST(SkpTriangulate, EdgeKeyIgnoresOrder) {
    EXPECT_EQ(edge_key(3, 9), edge_key(9, 3));
    EXPECT_EQ(edge_key(3, 9), (std::uint64_t(3) << 32) | 9u);
}

TEST(SkpTriangulate, SquareWithHoleBecomesConvexPieces) {
    const auto pts = square_with_hole_points();
    // Both hole orientations, and the outer ring given clockwise.
    const std::vector<std::pair<Rings, double>> cases = {
        {{{0, 1, 2, 3}, {4, 5, 6, 7}}, 1},
        {{{0, 1, 2, 3}, {7, 6, 5, 4}}, 1},
        {{{3, 2, 1, 0}, {4, 5, 6, 7}}, -1},
    };
    for (const auto& [rings, sign] : cases) {
        Rings out{{99}};
        std::uint64_t fallback = 5;
        ASSERT_TRUE(triangulate_face_with_holes(pts, rings, out, &fallback));
        EXPECT_EQ(fallback, 5u);
        EXPECT_GE(out.size(), 2u);
        EXPECT_NEAR(total_area(pts, out), sign * 96.0, 1e-9);
        std::set<std::uint32_t> used;
        for (const auto& p : out) {
            EXPECT_GE(p.size(), 3u);
            EXPECT_TRUE(convex(pts, p, sign));
            used.insert(p.begin(), p.end());
        }
        EXPECT_EQ(used.size(), 8u);  // every corner of both rings is a corner of some piece
    }
}

TEST(SkpTriangulate, DroppedHolesLeaveTheOuterRingWhole) {
    std::vector<SkpPoint2> pts = {{0, 0}, {10, 0}, {10, 10}, {0, 10},
                                  {5, 5}, {5 + 1e-9, 5}, {5, 5 + 1e-9},  // area within area_eps
                                  {20, 20}, {21, 20}, {21, 21}};          // outside: no ray hit
    for (const Rings& rings : {Rings{{0, 1, 2, 3}, {4, 5, 6}}, Rings{{0, 1, 2, 3}, {4, 5}},
                               Rings{{0, 1, 2, 3}, {9, 8, 7}}}) {
        Rings out;
        ASSERT_TRUE(triangulate_face_with_holes(pts, rings, out, nullptr));
        ASSERT_EQ(out.size(), 1u);  // the two clipped triangles merge back
        EXPECT_EQ(out[0].size(), 4u);
    }
}

TEST(SkpTriangulate, DegenerateCornersAndRefusals) {
    // A collinear middle corner stays; a spike going out and back is removed.
    const std::vector<SkpPoint2> pts = {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10},
                                        {12, 10}, {3, 3}, {4, 3}, {4, 4}};
    Rings out;
    ASSERT_TRUE(triangulate_face_with_holes(pts, {{0, 1, 2, 3, 4}, {6, 7, 8}}, out, nullptr));
    std::set<std::uint32_t> used;
    for (const auto& p : out) used.insert(p.begin(), p.end());
    EXPECT_TRUE(used.count(1));
    ASSERT_TRUE(triangulate_face_with_holes(pts, {{0, 2, 3, 5, 3, 4}, {6, 7, 8}}, out, nullptr));
    used.clear();
    for (const auto& p : out) used.insert(p.begin(), p.end());
    EXPECT_FALSE(used.count(5));
    EXPECT_NEAR(total_area(pts, out), 100 - 0.5, 1e-9);

    EXPECT_FALSE(triangulate_face_with_holes(pts, {}, out, nullptr));
    EXPECT_FALSE(triangulate_face_with_holes(pts, {{0, 1}}, out, nullptr));
    EXPECT_FALSE(triangulate_face_with_holes({{1, 1}, {1, 1}, {1, 1}}, {{0, 1, 2}}, out, nullptr));
    EXPECT_TRUE(out.empty());
}

TEST(SkpTriangulate, HoleTouchingTheOuterRing) {
    // The hole's corner (2,0) lies on the outer ring's corner: coincident points are grouped,
    // and the area still comes out exactly.
    const std::vector<SkpPoint2> pts = {{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4},
                                        {2, 0}, {3, 2}, {1, 2}};
    Rings out;
    std::uint64_t fallback = 0;
    ASSERT_TRUE(triangulate_face_with_holes(pts, {{0, 1, 2, 3, 4}, {5, 6, 7}}, out, &fallback));
    EXPECT_NEAR(total_area(pts, out), 16 - 2, 1e-9);
    for (const auto& p : out) EXPECT_TRUE(convex(pts, p, 1));
}

TEST(SkpTriangulate, ManyHolesInALongRing) {
    // A comb-like outer ring with a row of small square holes: all area accounted for.
    std::vector<SkpPoint2> pts;
    std::vector<std::uint32_t> outer;
    const int teeth = 50;
    for (int i = 0; i < teeth; ++i) {
        pts.push_back({i * 2.0, 0});
        pts.push_back({i * 2.0 + 1, -1});
    }
    pts.push_back({teeth * 2.0, 0});
    pts.push_back({teeth * 2.0, 10});
    pts.push_back({0, 10});
    for (std::uint32_t i = 0; i < pts.size(); ++i) outer.push_back(i);
    Rings rings{outer};
    for (int h = 0; h < 20; ++h) {
        const auto b = static_cast<std::uint32_t>(pts.size());
        const double x = 2 + h * 4.5;
        pts.push_back({x, 4});
        pts.push_back({x + 1, 4});
        pts.push_back({x + 1, 5});
        pts.push_back({x, 5});
        rings.push_back({b, b + 1, b + 2, b + 3});
    }
    Rings out;
    std::uint64_t fallback = 0;
    ASSERT_TRUE(triangulate_face_with_holes(pts, rings, out, &fallback));
    EXPECT_EQ(fallback, 0u);
    EXPECT_NEAR(total_area(pts, out), ring_area2(pts, outer) / 2 - 20, 1e-6);
    for (const auto& p : out) EXPECT_TRUE(convex(pts, p, 1));
}

}  // namespace
}  // namespace zelkor
