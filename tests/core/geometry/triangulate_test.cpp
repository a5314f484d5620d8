// Polygon triangulation: fan shortcuts, ear clipping order and orientation, hole bridging,
// cleaning of repeated points and the empty results for degenerate input.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "core/math/vec.h"

namespace zelkor {
namespace {

using Tris = std::vector<TriangleIndices>;

std::vector<Vec2> concat(const std::vector<Vec2>& outer,
                         const std::vector<std::vector<Vec2>>& holes) {
    std::vector<Vec2> all = outer;
    for (const auto& h : holes) all.insert(all.end(), h.begin(), h.end());
    return all;
}

// Sum of signed triangle areas; every triangle must have the given sign.
double covered_area(const Tris& tris, const std::vector<Vec2>& pts, int sign) {
    double sum = 0.0;
    for (const TriangleIndices& t : tris) {
        const double a = triangle_signed_area_2d(pts[t.a], pts[t.b], pts[t.c]);
        EXPECT_GT(a * sign, 0.0);
        sum += a;
    }
    return sum;
}

TEST(Convexity, Cases) {
    EXPECT_TRUE(is_convex_ring_2d({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_TRUE(is_convex_ring_2d({{0, 1}, {1, 1}, {1, 0}, {0, 0}}));
    EXPECT_FALSE(is_convex_ring_2d({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}));
    EXPECT_FALSE(is_convex_ring_2d({{0, 0}, {1, 0}, {2, 0}, {1, 1}}));  // straight corner
    EXPECT_FALSE(is_convex_ring_2d({{0, 0}, {1, 0}}));
    // A pentagram turns the same way at every corner but winds twice.
    std::vector<Vec2> star;
    for (int i = 0; i < 5; ++i) {
        const double a = 2.0 * M_PI * (i * 2 % 5) / 5.0;
        star.push_back(Vec2{static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))});
    }
    EXPECT_FALSE(is_convex_ring_2d(star));
    EXPECT_TRUE(is_convex_ring_3d({{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}));
    EXPECT_FALSE(is_convex_ring_3d({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}));
}

// Floats in [0, 1) one after another from a seed, and the scale of sweep ring R: tiny, huge
// or a few units.
struct SeededFloats {
    std::uint32_t seed;
    float operator()() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    }
    float scale(std::uint32_t r) {
        return r % 9 == 0 ? 1e-20f : (r % 13 == 0 ? 1e30f : 1.0f + 8.0f * (*this)());
    }
};

// The triangle form of the 3-D test, case by case: a plain triangle in each axis plane and
// tilted, corners in line or repeated, slivers on either side of the tolerance (the squared
// extent times 1e-12), a coordinate that is not a number or infinite, sides that overflow,
// and a tiny triangle.
TEST(Convexity, TrianglesCaseByCase) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        Vec3 a, b, c;
        bool convex;
    };
    const Case cases[] = {
        {"plain, z up", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true},
        {"plain, clockwise", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, true},
        {"x plane", {0, 0, 0}, {0, 1, 0}, {0, 1, 1}, true},
        {"y plane", {0, 0, 0}, {0, 0, 1}, {1, 0, 1}, true},
        {"tilted", {0.2f, -0.3f, 0.1f}, {1.1f, 0.4f, 0.9f}, {-0.5f, 0.8f, 0.3f}, true},
        {"in line", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, false},
        {"repeated corner", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, false},
        {"one point", {3, 4, 5}, {3, 4, 5}, {3, 4, 5}, false},
        {"sliver above the tolerance", {0, 0, 0}, {1, 0, 0}, {0.5f, 4e-12f, 0}, true},
        {"sliver below the tolerance", {0, 0, 0}, {1, 0, 0}, {0.5f, 2.5e-13f, 0}, false},
        {"not a number", {0, 0, 0}, {1, nan, 0}, {0, 1, 0}, false},
        {"infinite", {0, 0, 0}, {inf, 0, 0}, {0, 1, 0}, false},
        {"sides overflow", {-3e38f, 0, 0}, {3e38f, 0, 0}, {0, 3e38f, 0}, false},
        {"tiny", {0, 0, 0}, {1e-20f, 0, 0}, {0, 1e-20f, 0}, true},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(is_convex_triangle_3d(t.a, t.b, t.c), t.convex) << t.name;
        EXPECT_EQ(is_convex_ring_3d({t.a, t.b, t.c}), t.convex) << t.name;
    }
}

// The triangle form answers as the ring form does for every corner order of many triangles
// from one seed: tilted and in each axis plane, at scales from 1e-20 to 1e30, slivers whose
// height runs across the tolerance, and corners repeated, not a number or infinite.
TEST(Convexity, TrianglesAnswerAsTheirRings) {
    SeededFloats next{77u};
    std::uint32_t convex = 0;
    std::uint32_t tested = 0;
    for (std::uint32_t r = 0; r < 20000; ++r) {
        const float scale = next.scale(r);
        Vec3 p[3];
        for (Vec3& q : p) q = Vec3{next() - 0.5f, next() - 0.5f, next() - 0.5f} * scale;
        if (r % 4 == 1) {
            // A sliver whose height runs across the tolerance: two corners on an axis, the
            // third just off it (so the height survives in floats), in a plane at a random
            // level, turned to each pair of axes.
            const float height = std::pow(10.0f, -14.5f + 5.0f * next()) * scale;
            const float level = (next() - 0.5f) * scale;
            const float flat[3][3] = {{(next() - 0.5f) * scale, 0.0f, level},
                                      {(next() + 0.5f) * scale, 0.0f, level},
                                      {next() * scale, r % 8 == 1 ? height : -height, level}};
            for (int k = 0; k < 3; ++k) {
                const int turn = static_cast<int>(r / 4 % 6);
                const int ax = turn % 3, ay = (turn % 3 + 1 + turn / 3) % 3;
                float xyz[3];
                xyz[ax] = flat[k][0];
                xyz[ay] = flat[k][1];
                xyz[3 - ax - ay] = flat[k][2];
                p[k] = {xyz[0], xyz[1], xyz[2]};
            }
        }
        if (r % 5 == 2) p[r % 3].z = p[(r + 1) % 3].z;  // two corners level
        if (r % 7 == 3) {                               // flat in an axis plane
            for (Vec3& q : p) (r % 3 == 0 ? q.x : r % 3 == 1 ? q.y : q.z) = 0.25f;
        }
        if (r % 31 == 5) p[1] = p[2];
        if (r % 37 == 6) p[r % 3].y = std::numeric_limits<float>::quiet_NaN();
        if (r % 41 == 7) p[r % 3].x = -std::numeric_limits<float>::infinity();
        for (int o = 0; o < 6; ++o) {
            const int i = o % 3;
            const int j = o < 3 ? (i + 1) % 3 : (i + 2) % 3;
            const int k = 3 - i - j;
            const bool ring = is_convex_ring_3d({p[i], p[j], p[k]});
            ASSERT_EQ(is_convex_triangle_3d(p[i], p[j], p[k]), ring) << r << " order " << o;
            convex += ring ? 1 : 0;
            ++tested;
        }
    }
    // Both answers are well represented.
    EXPECT_GT(convex, tested / 2);
    EXPECT_LT(convex, tested - tested / 10);
}

// The quad form answers as the ring form does for every corner order (each start, both ways
// round) of many quads from one seed: convex ones in tilted planes and in each axis plane, at
// scales from 1e-20 to 1e30, with a corner pushed in or out of the plane, crossing themselves,
// slivers whose height runs across the tolerance, and corners in line, repeated, not a
// number or infinite.
TEST(Convexity, QuadsAnswerAsTheirRings) {
    SeededFloats next{4242u};
    std::uint32_t convex = 0;
    std::uint32_t tested = 0;
    for (std::uint32_t r = 0; r < 20000; ++r) {
        const float scale = next.scale(r);
        const Vec3 u = r % 5 == 0 ? Vec3{1, 0, 0} : Vec3{next() - 0.5f, next() - 0.5f, next()};
        const Vec3 v = r % 5 == 1 ? Vec3{0, 1, 0} : Vec3{next(), next() - 0.5f, next() - 0.5f};
        Vec3 p[4];
        for (int k = 0; k < 4; ++k) {
            const float a = 1.5707963f * (static_cast<float>(k) + 0.4f * (next() - 0.5f));
            p[k] = (u * std::cos(a) + v * std::sin(a)) * scale;
        }
        switch (r % 11) {
            case 1:  // a corner pushed in
                p[2] = (p[0] + p[2]) * 0.3f;
                break;
            case 2:  // crossing itself
                std::swap(p[1], p[2]);
                break;
            case 3:  // a corner out of the plane
                p[3] = p[3] + Vec3{0.3f, -0.2f, 0.4f} * (scale * next());
                break;
            case 4: {  // a sliver: the corners just off one line, by a height across the tolerance
                const float height = std::pow(10.0f, -14.5f + 5.0f * next()) * scale;
                p[0] = {0, 0, 0};
                p[1] = {scale, 0, 0};
                p[2] = {scale * 0.7f, r % 2 == 0 ? height : -height, 0};
                p[3] = {scale * 0.2f, r % 2 == 0 ? height : -height, 0};
                break;
            }
            case 5:  // corners in line
                p[1] = (p[0] + p[2]) * 0.5f;
                break;
            case 6:
                p[3] = p[2];
                break;
            case 7:
                p[r % 4].y = std::numeric_limits<float>::quiet_NaN();
                break;
            case 8:
                p[r % 4].z = std::numeric_limits<float>::infinity();
                break;
            default:
                break;
        }
        for (int o = 0; o < 8; ++o) {
            const int step = o < 4 ? 1 : 3;
            const Vec3 a = p[o % 4], b = p[(o + step) % 4], c = p[(o + 2 * step) % 4],
                       d = p[(o + 3 * step) % 4];
            const bool ring = is_convex_ring_3d({a, b, c, d});
            ASSERT_EQ(is_convex_quad_3d(a, b, c, d), ring) << r << " order " << o;
            convex += ring ? 1 : 0;
            ++tested;
        }
    }
    // Both answers are well represented.
    EXPECT_GT(convex, tested / 3);
    EXPECT_LT(convex, tested - tested / 5);
}

// The quad form answers as the ring form does on the faces that fill a model's frames: unit
// cells of a grid with a scattered height at every corner (so the projection's axis, the turns
// and the edges' signs change from face to face), cells whose Newell sums tie between two or
// three axes, corners at signed zeros, and cells along each axis, in every corner order.
TEST(Convexity, QuadsOfScatteredHeightsAnswerAsTheirRings) {
    SeededFloats next{9001u};
    struct Cell {
        const char* what;
        Vec3 p[4];
    };
    std::vector<Cell> cells = {
        {"flat cell", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
        {"x and z tie", {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}}},
        {"y and z tie", {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 1}}},
        {"all three tie", {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {-1, 1, 0}}},
        {"signed zeros", {{-0.0f, -0.0f, 0.0f}, {1, -0.0f, -0.0f}, {1, 1, 0}, {-0.0f, 1, -0.0f}}},
        {"upright, along x", {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}},
        {"upright, along y", {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}},
        {"a bow tie", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}},
        // Bent quads whose normal ties between two axes and whose answer depends on which of
        // them the projection takes: only the ring test's own tie rule gives its answer.
        {"bent, all three tie", {{0, -1, 1}, {1, -2, 0}, {2, 0, 0}, {0, -1, 2}}},
        {"bent, y and z tie", {{1, 2, 1}, {-1, 0, 2}, {0, 2, 1}, {2, 2, 0}}},
        {"bent, x and y tie", {{-1, -1, -2}, {-1, -2, 2}, {1, 1, 0}, {2, 1, -1}}},
    };
    for (int r = 0; r < 30000; ++r) {
        const float height = r % 3 == 0 ? 2.0f : (r % 3 == 1 ? 0.2f : 20.0f);
        const float x = float(r % 100);
        const float y = float(r / 100 % 100);
        Cell c{"scattered", {{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}}};
        for (Vec3& q : c.p) q.z = next() * height;
        if (r % 17 == 5) c.p[2].z = c.p[0].z;
        cells.push_back(c);
    }
    std::uint32_t convex = 0;
    std::uint32_t tested = 0;
    for (const Cell& cell : cells) {
        for (int o = 0; o < 8; ++o) {
            const int step = o < 4 ? 1 : 3;
            const Vec3 a = cell.p[o % 4], b = cell.p[(o + step) % 4],
                       c = cell.p[(o + 2 * step) % 4], d = cell.p[(o + 3 * step) % 4];
            const bool ring = is_convex_ring_3d({a, b, c, d});
            ASSERT_EQ(is_convex_quad_3d(a, b, c, d), ring) << cell.what << " " << tested;
            convex += ring ? 1 : 0;
            ++tested;
        }
    }
    // Both answers are well represented (about one cell in ten is not convex).
    EXPECT_GT(convex, tested / 2);
    EXPECT_LT(convex, tested - tested / 20);
}

// Many rings made from one seed: 3 to 24 corners (past the few kept on the stack), in tilted
// and axis planes (each projection), convex, with a corner pushed in, with corners in line or
// repeated, tiny, huge, flat, and with a coordinate that is not a number. The answers of both
// tests and the Newell sums' bits, folded into one fingerprint, are those of the plain loops
// with a remainder for every neighbour.
TEST(Convexity, AnswersOfManyRingsArePinned) {
    std::uint32_t seed = 2024;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    std::uint64_t print = 1469598103934665603ull;
    const auto fold = [&print](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) print = (print ^ ((v >> (8 * k)) & 0xffu)) * 1099511628211ull;
    };
    std::uint32_t convex_3d = 0;
    std::uint32_t convex_2d = 0;
    std::vector<Vec3> ring;
    std::vector<Vec2> flat;
    for (std::uint32_t r = 0; r < 6000; ++r) {
        const std::size_t n = 3 + r % 22;
        const float scale = r % 13 == 0 ? 1e-20f : (r % 17 == 0 ? 3e30f : 1.0f + 4.0f * next());
        const Vec3 u = r % 5 == 0 ? Vec3{1, 0, 0} : Vec3{next() - 0.5f, next() - 0.5f, next()};
        const Vec3 v = r % 5 == 1 ? Vec3{0, 0, 1} : Vec3{next(), next() - 0.5f, next() - 0.5f};
        ring.clear();
        for (std::size_t k = 0; k < n; ++k) {
            const float a = 6.2831853f * (static_cast<float>(k) + 0.3f * next()) /
                            static_cast<float>(n);
            float c = std::cos(a) * scale;
            float s = std::sin(a) * scale;
            if (r % 7 == 3 && k == n / 2) {  // pushed in
                c *= 0.1f;
                s *= 0.1f;
            }
            ring.push_back(u * c + v * s);
        }
        if (r % 11 == 4) ring[1] = (ring[0] + ring[2]) * 0.5f;  // in line
        if (r % 19 == 6) ring[2] = ring[1];                      // repeated
        if (r % 23 == 8) ring[0].y = std::numeric_limits<float>::quiet_NaN();
        if (r % 29 == 9) {  // flat: every corner on one line
            for (std::size_t k = 0; k < n; ++k) ring[k] = u * static_cast<float>(k);
        }
        flat.clear();
        for (const Vec3& p : ring) flat.push_back({p.x, p.y});
        const bool answer_3d = is_convex_ring_3d(ring);
        const bool answer_2d = is_convex_ring_2d(flat);
        convex_3d += answer_3d ? 1 : 0;
        convex_2d += answer_2d ? 1 : 0;
        const Vec3 sum = newell_sum(ring.data(), ring.size());
        fold((answer_3d ? 1u : 0u) | (answer_2d ? 2u : 0u));
        fold(std::bit_cast<std::uint32_t>(sum.x));
        fold(std::bit_cast<std::uint32_t>(sum.y));
        fold(std::bit_cast<std::uint32_t>(sum.z));
    }
    EXPECT_EQ(convex_3d, 4068u);
    EXPECT_EQ(convex_2d, 3487u);
    EXPECT_EQ(print, 15789323369761712463ull);
}

TEST(Triangulate, SquareFanBothOrientations) {
    EXPECT_EQ(triangulate_with_holes({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {}),
              (Tris{{0, 1, 2}, {0, 2, 3}}));
    const std::vector<Vec2> cw{{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const Tris tris = triangulate_with_holes(cw, {});
    EXPECT_EQ(tris, (Tris{{0, 1, 2}, {0, 2, 3}}));
    EXPECT_NEAR(covered_area(tris, cw, -1), -1.0, 1e-6);
}

TEST(Triangulate, LShapeByEarOrder) {
    const std::vector<Vec2> l{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    const Tris tris = triangulate_with_holes(l, {});
    // Each scan starts at list position 1, so the ears fan out from corner 0.
    EXPECT_EQ(tris, (Tris{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}));
    EXPECT_NEAR(covered_area(tris, l, 1), 3.0, 1e-6);
    std::vector<Vec2> reversed(l.rbegin(), l.rend());
    const Tris back = triangulate_with_holes(reversed, {});
    ASSERT_EQ(back.size(), 4u);
    EXPECT_NEAR(covered_area(back, reversed, -1), -3.0, 1e-6);
}

TEST(Triangulate, SquareWithHoleEitherHoleOrientation) {
    const std::vector<Vec2> outer{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const std::vector<Vec2> hole_ccw{{1, 1}, {3, 1}, {3, 3}, {1, 3}};
    const std::vector<Vec2> hole_cw{{1, 3}, {3, 3}, {3, 1}, {1, 1}};
    for (const auto& hole : {hole_ccw, hole_cw}) {
        const Tris tris = triangulate_with_holes(outer, {hole});
        ASSERT_EQ(tris.size(), 8u);
        std::set<uint32_t> used;
        for (const auto& t : tris) used.insert({t.a, t.b, t.c});
        EXPECT_EQ(used, (std::set<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
        EXPECT_NEAR(covered_area(tris, concat(outer, {hole}), 1), 12.0, 1e-5);
    }
    // A clockwise outer ring turns the triangles clockwise.
    const std::vector<Vec2> outer_cw(outer.rbegin(), outer.rend());
    const Tris tris = triangulate_with_holes(outer_cw, {hole_ccw});
    ASSERT_EQ(tris.size(), 8u);
    EXPECT_NEAR(covered_area(tris, concat(outer_cw, {hole_ccw}), -1), -12.0, 1e-5);
}

TEST(Triangulate, HoleTouchingOuterVertexJoinsWithoutBridge) {
    const std::vector<Vec2> outer{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const std::vector<Vec2> hole{{0, 0}, {1, 2}, {2, 1}};  // clockwise, touching corner 0
    const Tris tris = triangulate_with_holes(outer, {hole});
    ASSERT_FALSE(tris.empty());
    bool uses_outer_corner = false, uses_hole_corner = false;
    for (const auto& t : tris) {
        for (uint32_t i : {t.a, t.b, t.c}) {
            uses_outer_corner |= i == 0;
            uses_hole_corner |= i == 4;
        }
    }
    EXPECT_TRUE(uses_outer_corner);
    EXPECT_TRUE(uses_hole_corner);
    EXPECT_NEAR(covered_area(tris, concat(outer, {hole}), 1), 16.0 - 1.5, 1e-5);
}

TEST(Triangulate, DegenerateHolesAreIgnored) {
    const std::vector<Vec2> outer{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const std::vector<std::vector<Vec2>> holes{{{1, 1}, {2, 2}}, {{1, 1}, {2, 1}, {3, 1}}};
    const Tris tris = triangulate_with_holes(outer, holes);
    ASSERT_EQ(tris.size(), 2u);
    EXPECT_NEAR(covered_area(tris, concat(outer, holes), 1), 16.0, 1e-5);
    for (const auto& t : tris) EXPECT_LT(std::max({t.a, t.b, t.c}), 4u);
}

TEST(Triangulate, RepeatedClosingPointIsCleaned) {
    const std::vector<Vec2> l{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}};
    const Tris tris = triangulate_with_holes(l, {});
    ASSERT_EQ(tris.size(), 4u);
    for (const auto& t : tris) {
        EXPECT_NE(t.a, 6u);
        EXPECT_NE(t.b, 6u);
        EXPECT_NE(t.c, 6u);
    }
}

TEST(Triangulate, EmptyResults) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::vector<Vec2>> cases{
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}},    // collinear
        {{1, 1}, {1, 1}, {1, 1}},            // all equal
        {{0, 0}, {1, 1}},                    // too few
        {{0, 0}, {1, 1}, {1, 0}, {0, 1}},    // symmetric bow-tie: zero net area
        {{0, 0}, {inf, 0}, {1, 1}, {0, 1}},  // infinite extent
    };
    for (const auto& ring : cases) EXPECT_TRUE(triangulate_with_holes(ring, {}).empty());
}

TEST(Triangulate, NonNumbersStayWithinInputIndices) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Vec2> outer{{0, 0}, {2, 0}, {nan, 1}, {2, 2}, {0, 2}, {1, 1}};
    for (const auto& t :
         triangulate_with_holes(outer, {{{0.5f, 0.5f}, {nan, 0.6f}, {0.6f, 0.7f}}})) {
        EXPECT_LT(std::max({t.a, t.b, t.c}), 9u);
    }
}

TEST(Triangulate, BowTieReturnsWhatItCanWithoutError) {
    const std::vector<Vec2> bow{{0, 0}, {2, 2}, {2, 0}, {0, 3}};
    const Tris tris = triangulate_with_holes(bow, {});
    for (const auto& t : tris) EXPECT_LT(std::max({t.a, t.b, t.c}), 4u);
}

TEST(Triangulate, ThreeDEntryPoints) {
    const std::vector<Vec3> rect{{0, 0, 0}, {0, 2, 0}, {0, 2, 1}, {0, 0, 1}};
    EXPECT_EQ(triangulate_polygon3d(rect, {}), (Tris{{0, 1, 2}, {0, 2, 3}}));
    PlaneFrame frame;
    EXPECT_EQ(triangulate_polygon3d(rect, {}, &frame), (Tris{{0, 1, 2}, {0, 2, 3}}));
    EXPECT_TRUE(frame.has_normal());
    EXPECT_NEAR(std::fabs(frame.normal.x), 1.0f, 1e-6f);

    Tris out{{9, 9, 9}};
    triangulate_ring({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, out);
    EXPECT_EQ(out, (Tris{{0, 1, 2}}));
    triangulate_ring({{0, 0, 0}, {1, 0, 0}}, out);
    EXPECT_TRUE(out.empty());
    // A concave 3-D ring goes through the engine.
    triangulate_ring({{0, 0, 5}, {2, 0, 5}, {2, 1, 5}, {1, 1, 5}, {1, 2, 5}, {0, 2, 5}}, out);
    EXPECT_EQ(out.size(), 4u);
    // A ring without a plane yields nothing and reports the default frame.
    frame.normal = Vec3{0, 0, 1};
    EXPECT_TRUE(triangulate_polygon3d({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {}, &frame).empty());
    EXPECT_FALSE(frame.has_normal());
}

// A circle with many small square holes: every triangle turns counter-clockwise, the area is
// covered exactly and each input corner is used.
TEST(Triangulate, ManyHolesCoverTheArea) {
    std::vector<Vec2> outer;
    const int n = 200;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        const double r = (i % 2) ? 10.0 : 9.0;  // a star, so the ring is not convex
        outer.push_back(
            Vec2{static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
    }
    std::vector<std::vector<Vec2>> holes;
    for (int gx = -3; gx <= 3; ++gx) {
        for (int gy = -3; gy <= 3; ++gy) {
            // Offsets keep the corners in general position (no bridge runs along a row).
            const float x = gx * 2.0f + 0.01f * ((gx * gx + 3 * gy * gy) % 7),
                        y = gy * 2.0f + 0.01f * ((gx * gy + 11) % 5);
            holes.push_back({{x, y}, {x + 0.5f, y}, {x + 0.5f, y + 0.5f}, {x, y + 0.5f}});
        }
    }
    const std::vector<Vec2> all = concat(outer, holes);
    const Tris tris = triangulate_with_holes(outer, holes);
    EXPECT_EQ(tris.size(), all.size() - 2 + 2 * holes.size());
    const double expected = signed_area_2d(outer) - 0.25 * holes.size();
    EXPECT_NEAR(covered_area(tris, all, 1), expected, 1e-3);
}

}  // namespace
}  // namespace zelkor
