// The decomposition of faces with holes into convex polygons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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

// Faces of a few thousand corners: the pieces, in their order, must stay exactly those the
// decomposition gave when its ear test scanned every grid cell of an ear's bounding box
// (recorded as a count and an FNV-1a hash of every piece's indices, in order).
struct SkpBigFace {
    std::vector<SkpPoint2> pts;
    Rings rings;
};

// Kind 0: a wavy ring; 1: a noisy star; 2: the noisy star snapped to a coarse lattice, so
// that corners repeat and fall in line. HOLES small squares are laid in a grid inside.
SkpBigFace skp_big_face(int kind, std::uint32_t corners, std::uint32_t holes) {
    SkpBigFace f;
    f.rings.resize(1);
    const double pi = std::acos(-1.0);
    std::uint32_t seed = 977;
    for (std::uint32_t i = 0; i < corners; ++i) {
        const double a = 2 * pi * i / corners;
        seed = seed * 1664525u + 1013904223u;
        const double noise = (seed >> 8) / 16777216.0;
        double r = 1000 + 20 * std::sin(a * 97);
        if (kind >= 1) r = 1000 * (0.7 + 0.3 * std::cos(12 * a)) * (1 + 0.03 * noise);
        double x = r * std::cos(a), y = r * std::sin(a);
        if (kind == 2) {
            x = std::round(x / 8) * 8;
            y = std::round(y / 8) * 8;
        }
        f.rings[0].push_back(static_cast<std::uint32_t>(f.pts.size()));
        f.pts.push_back({x, y});
    }
    const auto side = static_cast<std::uint32_t>(std::ceil(std::sqrt(double(holes))));
    for (std::uint32_t h = 0; h < holes; ++h) {
        const double x = -300 + 600.0 * (h % side) / side, y = -300 + 600.0 * (h / side) / side;
        const auto b = static_cast<std::uint32_t>(f.pts.size());
        f.pts.insert(f.pts.end(), {{x, y}, {x + 5, y}, {x + 5, y + 5}, {x, y + 5}});
        f.rings.push_back({b, b + 1, b + 2, b + 3});
    }
    return f;
}

std::uint64_t skp_pieces_hash(const Rings& pieces) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](std::uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    for (const auto& p : pieces) {
        mix(p.size());
        for (const std::uint32_t i : p) mix(i);
    }
    return h;
}

TEST(SkpTriangulate, BigFacesKeepTheirPiecesAndOrder) {
    struct Case {
        int kind;
        std::uint32_t corners, holes;
        std::size_t pieces;
        std::uint64_t hash;
        std::uint64_t fallbacks;
    };
    const std::vector<Case> cases = {
        {0, 2500, 25, 1290, 0xad5f3e69ecaf454dull, 0},
        {0, 6000, 0, 2916, 0x6785bc4088c53b39ull, 0},
        {1, 3000, 0, 1783, 0x2566af9e0e4055ebull, 0},
        {1, 3000, 36, 1914, 0xc9b7b588589fe6e0ull, 2},
        {2, 4000, 16, 810, 0xa30bb67086124df0ull, 74},
    };
    for (const Case& c : cases) {
        const SkpBigFace f = skp_big_face(c.kind, c.corners, c.holes);
        Rings out;
        std::uint64_t fallback = 0;
        ASSERT_TRUE(triangulate_face_with_holes(f.pts, f.rings, out, &fallback));
        EXPECT_EQ(out.size(), c.pieces) << c.kind << " " << c.corners;
        EXPECT_EQ(skp_pieces_hash(out), c.hash) << c.kind << " " << c.corners;
        EXPECT_EQ(fallback, c.fallbacks) << c.kind << " " << c.corners;
    }
}

}  // namespace
}  // namespace zelkor
