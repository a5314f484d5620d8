// Triangulation of polygons whose holes touch each other or the outline: the whole region is
// covered (area deviation as small as the fixtures allow, no triangle outside the polygon),
// and a polygon of positive area never comes back without triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "tests/core/geometry/polygon_fixtures.h"

namespace zelkor {
namespace {

using Rings = PolygonRings;

Rings load_rings(const std::string& name) {
    return load_polygon_fixture(name);
}

double ring_area(const std::vector<Vec2>& r) {
    double s = 0.0;
    for (size_t i = 0; i < r.size(); ++i) {
        const Vec2& a = r[i];
        const Vec2& b = r[(i + 1) % r.size()];
        s += double(a.x) * b.y - double(b.x) * a.y;
    }
    return std::fabs(s) / 2.0;
}

// Even-odd test over every ring: inside the outline and outside every hole.
bool inside_polygon(const Rings& rings, double x, double y) {
    bool inside = false;
    for (const auto& r : rings) {
        for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
            const double yi = r[i].y, yj = r[j].y, xi = r[i].x, xj = r[j].x;
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
        }
    }
    return inside;
}

struct TouchingCoverage {
    double deviation = 1.0;
    size_t outside = 0;         // triangles whose centroid lies outside the polygon
    double outside_area = 0.0;  // their area, over the polygon's
    size_t triangles = 0;
};

TouchingCoverage touching_coverage(const Rings& rings) {
    const std::vector<Vec2>& outer = rings[0];
    const Rings holes(rings.begin() + 1, rings.end());
    std::vector<Vec2> all;
    double polygon = ring_area(outer);
    for (const auto& r : holes) polygon -= ring_area(r);
    for (const auto& r : rings) all.insert(all.end(), r.begin(), r.end());
    const std::vector<TriangleIndices> tris = triangulate_with_holes(outer, holes);
    TouchingCoverage c;
    c.triangles = tris.size();
    double sum = 0.0;
    for (const TriangleIndices& t : tris) {
        const Vec2 a = all.at(t.a), b = all.at(t.b), d = all.at(t.c);
        const double area = std::fabs((double(b.x) - a.x) * (double(d.y) - a.y) -
                                      (double(d.x) - a.x) * (double(b.y) - a.y)) /
                            2.0;
        sum += area;
        const double cx = (double(a.x) + b.x + d.x) / 3.0, cy = (double(a.y) + b.y + d.y) / 3.0;
        if (!inside_polygon(rings, cx, cy)) {
            ++c.outside;
            c.outside_area += area;
        }
    }
    c.deviation = std::fabs(polygon - sum) / polygon;
    c.outside_area /= polygon;
    return c;
}

TEST(TriangulateTouching, FixturePolygonsAreCoveredWhole) {
    for (const char* name : {"issue147.json", "touching-holes3.json", "touching-holes5.json",
                             "touching-holes6.json", "self-tangent-4.json"}) {
        SCOPED_TRACE(name);
        const TouchingCoverage c = touching_coverage(load_rings(name));
        EXPECT_LT(c.deviation, 1e-6);
        EXPECT_EQ(c.outside, 0u);
    }
}

// The water area's outline crosses itself in 18 places (spikes that fold back). Its region
// is covered more closely than the fixtures' own library covers it (8.1e-4), and no triangle
// lies outside it: at a crossing away from neighbouring edges (edge 1-2 crosses edges 3-4 and
// 4-5) no triangle of its corners fits, and the one that lay mostly outside is left out.
TEST(TriangulateTouching, AnOutlineThatCrossesItselfIsCoveredAsFarAsItsCornersAllow) {
    const TouchingCoverage c = touching_coverage(load_rings("water.json"));
    EXPECT_GT(c.triangles, 2400u);
    EXPECT_LT(c.deviation, 8.1e-4);
    EXPECT_EQ(c.outside, 0u);
    EXPECT_EQ(c.outside_area, 0.0);
}

// The same crossing in a small face with a hole that touches the outline (so the touching
// rules handle it): no triangle is left across the crossing with its centroid outside.
TEST(TriangulateTouching, NoTriangleIsLeftAcrossACrossingOfTheOutline) {
    const Rings rings{
        {{2293, 4224},
         {2294, 4219},
         {2280, 4180},
         {2288, 4172},
         {2283, 4189},
         {2301, 4218},
         {2299, 4224},
         {2347, 4224},
         {4300, 4224},
         {4300, 6300},
         {2200, 6300},
         {2200, 4224}},
        {{4300, 5000}, {4250, 4990}, {4250, 5010}},
    };
    const TouchingCoverage c = touching_coverage(rings);
    EXPECT_GT(c.triangles, 0u);
    EXPECT_EQ(c.outside, 0u);
    EXPECT_LT(c.deviation, 1e-4);
}

TEST(TriangulateTouching, HolesMeetingAtOnePointCoverTheRegion) {
    const std::vector<Vec2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<Vec2> notched{{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 5}, {0, 5}};
    struct Case {
        const char* name;
        Rings rings;
        double area;
    };
    const Case cases[] = {
        {"three holes share a corner",
         {square, {{5, 5}, {6, 5}, {5, 6}}, {{5, 5}, {4, 5}, {4, 4}}, {{5, 5}, {5, 4}, {6, 4}}},
         98.5},
        {"two holes at the outline's reflex corner",
         {notched, {{5, 5}, {7, 6}, {6, 7}}, {{5, 5}, {6, 3}, {7, 4}}},
         72.0},
        {"a hole corner on an outer corner, another hole on it",
         {square, {{0, 0}, {2, 1}, {1, 2}}, {{2, 1}, {3, 1}, {3, 3}}},
         100.0 - 1.5 - 1.0},
        {"holes sharing a corner in an outline with a spike of no width",
         {{{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 14}, {5, 10}, {0, 10}},
          {{5, 5}, {6, 5}, {5, 6}},
          {{5, 5}, {4, 5}, {4, 4}},
          {{5, 5}, {5, 4}, {6, 4}}},
         98.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TouchingCoverage got = touching_coverage(c.rings);
        EXPECT_LT(got.deviation, 1e-9);
        EXPECT_EQ(got.outside, 0u);
        double polygon = ring_area(c.rings[0]);
        for (size_t k = 1; k < c.rings.size(); ++k) polygon -= ring_area(c.rings[k]);
        EXPECT_DOUBLE_EQ(polygon, c.area);
    }
}

// Generated faces of the kind maps and drawings give: many holes that touch each other at
// corners, holes on the outline, a long outline. Each is covered whole.
Rings checkerboard_face(int columns, int rows, int outline_corners, bool holes_touch_outline) {
    // Hole squares of side 1 on the black cells of a checkerboard: neighbours on a diagonal
    // meet at a corner. The outline is a circle of many corners around them, or the board's
    // own box (then the holes in the border cells touch it along their sides' corners).
    Rings rings(1);
    if (holes_touch_outline) {
        rings[0] = {{0.0f, 0.0f},
                    {float(columns), 0.0f},
                    {float(columns), float(rows)},
                    {0.0f, float(rows)}};
    } else {
        const double r = 0.75 * std::hypot(double(columns), double(rows));
        for (int i = 0; i < outline_corners; ++i) {
            const double a = 2.0 * M_PI * i / outline_corners;
            rings[0].push_back(
                {float(columns / 2.0 + r * std::cos(a)), float(rows / 2.0 + r * std::sin(a))});
        }
    }
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            if ((x + y) % 2) continue;
            const float x0 = float(x), y0 = float(y);
            std::vector<Vec2> hole{{x0, y0}, {x0 + 1, y0}, {x0 + 1, y0 + 1}, {x0, y0 + 1}};
            // Half the holes run the other way round.
            if ((x / 2 + y) % 2) hole = {hole[0], hole[3], hole[2], hole[1]};
            rings.push_back(std::move(hole));
        }
    }
    return rings;
}

// Diamonds on a grid, each meeting its four neighbours at its corners, inside a box whose
// sides pass through the outer diamonds' corners, or inside a wider box.
Rings diamond_face(int columns, int rows, bool holes_touch_outline) {
    const float m = holes_touch_outline ? 0.0f : 1.5f;
    Rings rings(1);
    rings[0] = {{-m, -m},
                {2.0f * columns + m, -m},
                {2.0f * columns + m, 2.0f * rows + m},
                {-m, 2.0f * rows + m}};
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const float cx = 2.0f * x + 1.0f, cy = 2.0f * y + 1.0f;
            rings.push_back({{cx, cy - 1}, {cx + 1, cy}, {cx, cy + 1}, {cx - 1, cy}});
        }
    }
    return rings;
}

// Every polygon these tests hold, real and generated, gets triangles covering it at least as
// closely as the fixtures' own library covers it (its deviation, from the fixtures' notes; it
// covers the generated faces exactly), and no triangle lies outside it. The bad hole's holes
// cross themselves; both joining orders stall on it, and the face must still be covered. The
// generated faces are of the kind maps and drawings give: many holes touching each other at
// corners round a long outline, and holes touching the outline too, where the region falls
// into pieces that meet only at points (a joined ring would cross itself there).
TEST(TriangulateTouching, EveryPolygonIsCoveredWithinItsLibrarysDeviation) {
    struct Case {
        std::string name;
        Rings rings;
        double deviation;
    };
    std::vector<Case> cases;
    const std::pair<const char*, double> fixtures[] = {
        {"water.json", 8.1e-4},
        {"touching-holes3.json", 0.0},
        {"touching-holes5.json", 0.0},
        {"touching-holes6.json", 0.0},
        {"issue147.json", 0.0},
        {"self-tangent-4.json", 0.0},
        {"bad-hole.json", 0.019},
        {"touching-holes.json", 0.0},
        {"hole-touching-outer.json", 0.0},
        {"touching4.json", 0.0},
        {"shared-points.json", 0.0},
        {"water-huge.json", 1.7e-3},
        {"water-huge2.json", 2.2e-3},
    };
    for (const auto& [name, deviation] : fixtures)
        cases.push_back({name, load_rings(name), deviation});
    cases.push_back({"a ring of 10,000 corners round 500 holes touching at corners",
                     checkerboard_face(40, 25, 10000, false), 0.0});
    cases.push_back(
        {"a grid of diamonds touching at their corners", diamond_face(12, 9, false), 0.0});
    cases.push_back({"a board of holes touching each other and the outline",
                     checkerboard_face(9, 7, 0, true), 0.0});
    cases.push_back({"a grid of diamonds touching at their corners and the outline",
                     diamond_face(12, 9, true), 0.0});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const TouchingCoverage c = touching_coverage(k.rings);
        EXPECT_GT(c.triangles, 0u);
        EXPECT_LE(c.deviation, k.deviation + 1e-9);
        EXPECT_EQ(c.outside, 0u);
    }
}

// Input no drawing should give still gets a bounded answer in indices of its points: empty only
// where there is no region (all points on a line, holes covering the outline), otherwise
// triangles, also where holes cross each other or the outline, or lie outside it.
TEST(TriangulateTouching, PathologicalInputGetsABoundedAnswer) {
    const float nan = std::nanf("");
    const std::vector<Vec2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    std::vector<Vec2> line;
    for (int i = 0; i < 20000; ++i) line.push_back({float(i), float(2 * i)});
    Rings flat_holes{square};
    for (int i = 0; i < 2000; ++i) flat_holes.push_back({{1, 1}, {2, 2}, {3, 3}});
    Rings far_holes{square};
    for (int i = 0; i < 300; ++i)
        far_holes.push_back({{20.0f + i, 20}, {21.0f + i, 20}, {21.0f + i, 21}});
    struct Case {
        const char* name;
        Rings rings;
        bool region;  // whether there is a region to cover
    };
    const Case cases[] = {
        {"20,000 points on a line", {line}, false},
        {"2,000 holes of no area", flat_holes, true},
        {"300 holes outside the outline", far_holes, true},
        {"a hole that is the outline", {square, {{0, 0}, {0, 10}, {10, 10}, {10, 0}}}, false},
        {"a hole with a point that is not a number", {square, {{2, 2}, {nan, 3}, {3, 3}}}, true},
        {"a hole across the outline", {square, {{8, 4}, {12, 4}, {12, 6}, {8, 6}}}, true},
        {"two holes across each other",
         {square, {{2, 2}, {6, 2}, {6, 6}, {2, 6}}, {{4, 4}, {8, 4}, {8, 8}, {4, 8}}},
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        size_t points = 0;
        for (const auto& r : k.rings) points += r.size();
        const Rings holes(k.rings.begin() + 1, k.rings.end());
        const std::vector<TriangleIndices> tris = triangulate_with_holes(k.rings[0], holes);
        EXPECT_EQ(tris.empty(), !k.region);
        for (const TriangleIndices& t : tris) {
            EXPECT_LT(std::max({t.a, t.b, t.c}), points);
        }
    }
}

// Degenerate input gets no triangles, and at once.
TEST(TriangulateTouching, DegenerateInputGivesNoTriangles) {
    const float nan = std::nanf("");
    const Rings cases[] = {
        {{{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {{{0, 0}, {1, 0}, {2, 0}, {1, 0}}, {{0, 0}, {1, 0}, {0, 1}}},
        {{{0, 0}, {nan, 0}, {1, 1}}},
        {{{5, 5}, {5, 5}, {5, 5}}},
    };
    for (const Rings& rings : cases) {
        const Rings holes(rings.begin() + 1, rings.end());
        EXPECT_TRUE(triangulate_with_holes(rings[0], holes).empty());
    }
}

}  // namespace
}  // namespace zelkor
