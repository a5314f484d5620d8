// Triangulations of real and large polygons cover them: every triangle lies inside the
// polygon and the triangles' areas add up to its area, whatever indexes or caches make the
// joining and clipping faster; and a face gives the same triangles whatever was triangulated
// before it on the thread, or on how many threads, or beside which other faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/parallel.h"
#include "core/geometry/polygon2d.h"
#include "core/geometry/triangulate_ring.h"
#include "tests/core/geometry/polygon_fixtures.h"

namespace zelkor {
namespace {

std::vector<TriangleIndices> triangulate(const PolygonRings& rings) {
    const PolygonRings holes(rings.begin() + 1, rings.end());
    return triangulate_with_holes(rings[0], holes);
}

struct Lcg {
    uint64_t s;
    uint32_t below(uint32_t bound) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>((s >> 33) % bound);
    }
};

// A rectangle whose sides are jagged (a reflex corner every few steps) with star-shaped
// holes of 3 to 8 corners in the cells of a lattice; integer points, so the input is exact.
PolygonRings jagged_face(int cols, int rows, int jag, bool clockwise, bool holes, uint64_t seed) {
    Lcg rng{seed};
    const int w = 24 * cols + 16, h = 24 * rows + 16;
    auto f = [](int x, int y) { return Vec2{static_cast<float>(x), static_cast<float>(y)}; };
    auto noise = [&] { return static_cast<int>(rng.below(static_cast<uint32_t>(jag) + 1)); };
    std::vector<Vec2> outer;
    for (int x = 0; x <= w; ++x) outer.push_back(f(x, -noise()));
    for (int y = 1; y < h; ++y) outer.push_back(f(w + noise(), y));
    for (int x = w; x >= 0; --x) outer.push_back(f(x, h + noise()));
    for (int y = h - 1; y >= 1; --y) outer.push_back(f(-noise(), y));
    if (clockwise) std::reverse(outer.begin(), outer.end());
    PolygonRings rings{outer};
    static const int kDirections[8][2] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                          {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    for (int r = 0; holes && r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const int cx = 20 + 24 * c + static_cast<int>(rng.below(5));
            const int cy = 20 + 24 * r + static_cast<int>(rng.below(5));
            std::vector<Vec2> hole;
            for (const auto& d : kDirections) {
                if (rng.below(4) == 0) continue;
                const int radius = 3 + static_cast<int>(rng.below(6));
                hole.push_back(f(cx + d[0] * radius, cy + d[1] * radius));
            }
            if (hole.size() < 3) continue;
            if (rng.below(2) == 0) std::reverse(hole.begin(), hole.end());
            rings.push_back(hole);
        }
    }
    return rings;
}

// Twice the signed area of a ring, in double (exact for the integer points used here).
double twice_area(const std::vector<Vec2>& ring) {
    double twice = 0.0;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        twice +=
            static_cast<double>(ring[j].x) * ring[i].y - static_cast<double>(ring[i].x) * ring[j].y;
    }
    return twice;
}

// Where the point (px, py) / 3 lies against the ring: 1 inside, 0 on it, -1 outside (even-odd).
// The points are integers, so the test on three times the coordinates is exact.
int side_of(const std::vector<Vec2>& ring, double px, double py) {
    bool inside = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const double xi = 3.0 * ring[i].x, yi = 3.0 * ring[i].y;
        const double xj = 3.0 * ring[j].x, yj = 3.0 * ring[j].y;
        const double cross = (xj - xi) * (py - yi) - (yj - yi) * (px - xi);
        if (cross == 0.0 && std::min(xi, xj) <= px && px <= std::max(xi, xj) &&
            std::min(yi, yj) <= py && py <= std::max(yi, yj)) {
            return 0;
        }
        if ((yi > py) != (yj > py) && (cross > 0.0) == (yj > yi)) inside = !inside;
    }
    return inside ? 1 : -1;
}

struct Coverage {
    double deviation = 0.0;   // |sum of the triangles' areas - polygon area| / polygon area
    size_t out_of_range = 0;  // triangles naming a point that is not in the input
    size_t outside = 0;       // triangles of some area whose centroid is not inside the polygon
    size_t turned = 0;        // triangles of some area that turn against the outer ring
};

Coverage coverage(const PolygonRings& rings, const std::vector<TriangleIndices>& tris) {
    std::vector<Vec2> points;
    for (const auto& ring : rings) points.insert(points.end(), ring.begin(), ring.end());
    const double outer = twice_area(rings[0]);
    double polygon = std::abs(outer);
    for (size_t h = 1; h < rings.size(); ++h) polygon -= std::abs(twice_area(rings[h]));
    Coverage c;
    double covered = 0.0;
    for (const TriangleIndices& t : tris) {
        if (t.a >= points.size() || t.b >= points.size() || t.c >= points.size()) {
            ++c.out_of_range;
            continue;
        }
        const Vec2 a = points[t.a], b = points[t.b], q = points[t.c];
        const double area = twice_area({a, b, q});
        // Absolute areas: triangles that overlap or fold back add up to more than the polygon.
        covered += std::abs(area);
        if (area == 0.0) continue;
        if ((area > 0.0) != (outer > 0.0)) ++c.turned;
        const double px = static_cast<double>(a.x) + b.x + q.x;
        const double py = static_cast<double>(a.y) + b.y + q.y;
        bool inside = side_of(rings[0], px, py) > 0;
        for (size_t h = 1; inside && h < rings.size(); ++h) inside = side_of(rings[h], px, py) < 0;
        c.outside += inside ? 0 : 1;
    }
    c.deviation = std::abs(covered - polygon) / polygon;
    return c;
}

// `max_deviation` is 0 where the polygon is simple enough to be covered exactly (the sums are
// exact in double for these points).
void expect_covers(const PolygonRings& rings, const std::vector<TriangleIndices>& tris,
                   double max_deviation) {
    ASSERT_FALSE(tris.empty());
    const Coverage c = coverage(rings, tris);
    EXPECT_EQ(c.out_of_range, 0u);
    EXPECT_EQ(c.outside, 0u);
    EXPECT_EQ(c.turned, 0u);
    EXPECT_LE(c.deviation, max_deviation) << tris.size() << " triangles";
}

TEST(TriangulateSameResults, FixturePolygonsAreCovered) {
    // The reference ear-clipping library the fixtures come from does not cover the map-tile
    // water area exactly either; its deviation there is the bound. The other shapes are
    // covered exactly.
    struct Case {
        const char* file;
        double max_deviation;
    };
    const Case cases[] = {
        {"water.json", 8.1e-4},        {"touching-holes3.json", 0.0}, {"touching-holes5.json", 0.0},
        {"touching-holes6.json", 0.0}, {"issue147.json", 0.0},        {"self-tangent-4.json", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const PolygonRings rings = load_polygon_fixture(c.file);
        expect_covers(rings, triangulate(rings), c.max_deviation);
    }
}

TEST(TriangulateSameResults, LargeFacesWithManyHolesAreCovered) {
    struct Case {
        const char* name;
        PolygonRings rings;
    };
    const Case cases[] = {
        {"100 holes, counter-clockwise", jagged_face(20, 5, 6, false, true, 7)},
        {"60 holes, clockwise, deep jags", jagged_face(12, 5, 14, true, true, 11)},
        {"no holes", jagged_face(20, 5, 6, false, false, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_covers(c.rings, triangulate(c.rings), 0.0);
    }
}

// A fixture's triangles as pinned: their count and their hash.
struct PinnedFixture {
    const char* file;
    size_t triangles;
    uint64_t hash;
};

// FNV-1a over the triangles' corner indices in their order.
uint64_t triangles_hash(const std::vector<TriangleIndices>& tris) {
    uint64_t h = 14695981039346656037ull;
    for (const TriangleIndices& t : tris) {
        for (const uint32_t v : {t.a, t.b, t.c}) {
            for (int byte = 0; byte < 4; ++byte) {
                h ^= (v >> (8 * byte)) & 0xFFu;
                h *= 1099511628211ull;
            }
        }
    }
    return h;
}

// The triangles of every fixture, record for record, as the joining and clipping gave them
// before their searches were given indexes: a faster search must pick the same bridges and
// the same ears in the same order, on faces the written rules clear and on those that need
// the second attempt (touching, overlapping and crossing rings) alike.
TEST(TriangulateSameResults, FixtureTrianglesStayRecordForRecord) {
    const PinnedFixture cases[] = {
        {"water.json", 2471, 0x32fca78b05992547ull},
        {"touching-holes3.json", 82, 0x0125817e8a8e6db0ull},
        {"touching-holes5.json", 160, 0x743e2e2006d6bfeaull},
        {"touching-holes6.json", 3109, 0x4ecec7f4375ee082ull},
        {"issue147.json", 30, 0x8277b5f9f8a202b4ull},
        {"self-tangent-4.json", 3087, 0xc11af2f6e3bab23full},
        {"water-huge.json", 5132, 0x6ce87798372de783ull},
        {"water-huge2.json", 4365, 0xab5eb98776d49e88ull},
        {"bad-hole.json", 15, 0xb2cce0cc3dbac15dull},
        {"touching-holes.json", 57, 0xfdbb4c7d2707193dull},
        {"hole-touching-outer.json", 77, 0x4e4fb7a5e02b7fd0ull},
        {"touching4.json", 20, 0x8706bd1686c457ebull},
        {"shared-points.json", 4, 0x638c380ebf26149full},
    };
    for (const PinnedFixture& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<TriangleIndices> tris = triangulate(load_polygon_fixture(c.file));
        EXPECT_EQ(tris.size(), c.triangles);
        EXPECT_EQ(triangles_hash(tris), c.hash) << std::hex << triangles_hash(tris);
    }
    const PolygonRings generated[] = {jagged_face(20, 5, 6, false, true, 7),
                                      jagged_face(12, 5, 14, true, true, 11)};
    const uint64_t generated_hash[] = {0x2a2555309fc930c8ull, 0x2be902d5a9b2ff7eull};
    for (size_t k = 0; k < std::size(generated); ++k) {
        EXPECT_EQ(triangles_hash(triangulate(generated[k])), generated_hash[k])
            << "generated face " << k << ": " << std::hex
            << triangles_hash(triangulate(generated[k]));
    }
}

// A square of side cells * 10 with a grid of holes, one a cell, each missing at random: squares
// that share their sides and corners with their neighbours, squares with gaps of 2 between,
// diamonds that meet at their tips, and rows shifted by half a cell (corners on the sides of
// the rows next to them); each hole started at a random corner, and some faces with a square
// hole walled in by a ring of others. The written rules cannot clear most of them: the
// touching rules' clipper then finds ears whose corners other rings' corners share, whose
// verdicts hang on those corners' neighbours.
PolygonRings grid_of_holes(int cells, int kind, bool walled, uint64_t seed) {
    Lcg rng{seed};
    const float far = 10.0f * cells + 5.0f;
    PolygonRings rings{{{-5.0f, -5.0f}, {far, -5.0f}, {far, far}, {-5.0f, far}}};
    const float gap = kind == 1 ? 2.0f : 0.0f;
    for (int gy = 0; gy < cells; ++gy) {
        for (int gx = 0; gx < cells; ++gx) {
            if (rng.below(3) == 0) continue;
            float x0 = 10.0f * gx + gap / 2, y0 = 10.0f * gy + gap / 2;
            const float side = 10.0f - gap, half = side / 2;
            if (kind == 3 && gy % 2 == 1) x0 += 5.0f;
            std::vector<Vec2> hole;
            if (kind == 2) {
                hole = {{x0 + half, y0},
                        {x0, y0 + half},
                        {x0 + half, y0 + side},
                        {x0 + side, y0 + half}};
            } else {
                hole = {{x0, y0}, {x0, y0 + side}, {x0 + side, y0 + side}, {x0 + side, y0}};
            }
            std::rotate(hole.begin(), hole.begin() + rng.below(4), hole.end());
            rings.push_back(hole);
        }
    }
    if (walled) rings.push_back({{11.0f, 11.0f}, {11.0f, 19.0f}, {19.0f, 19.0f}, {19.0f, 11.0f}});
    return rings;
}

// Such grids' triangles, as one count and one hash over them all, as the clipper gave them when
// it looked again at every ear that a corner of changed neighbours had blocked.
TEST(TriangulateSameResults, GridsOfHolesThatShareCornersStayRecordForRecord) {
    size_t triangles = 0;
    uint64_t hash = 14695981039346656037ull;
    for (int k = 0; k < 48; ++k) {
        const PolygonRings rings = grid_of_holes(3 + k % 9, k % 4, k % 3 == 0, 1000 + k);
        const std::vector<TriangleIndices> tris = triangulate(rings);
        triangles += tris.size();
        hash = (hash ^ triangles_hash(tris)) * 1099511628211ull;
    }
    EXPECT_EQ(triangles, 5124u);
    EXPECT_EQ(hash, 0xd9d2a3464b95010bull) << std::hex << hash;
}

// The fixture moved, turned and taken apart in ways that send it down other paths of the
// joining and clipping: mirrored, turned a quarter, holes in the other order, every ring run
// backwards, only the first few holes, rings started at other corners, scaled and shifted.
std::vector<PolygonRings> fixture_variants(const PolygonRings& rings) {
    std::vector<PolygonRings> out{rings};
    PolygonRings mirrored = rings;
    for (auto& ring : mirrored) {
        for (Vec2& p : ring) p.x = -p.x;
    }
    out.push_back(mirrored);
    PolygonRings turned = rings;
    for (auto& ring : turned) {
        for (Vec2& p : ring) p = Vec2{-p.y, p.x};
    }
    out.push_back(turned);
    PolygonRings holes_back = rings;
    std::reverse(holes_back.begin() + 1, holes_back.end());
    out.push_back(holes_back);
    PolygonRings backwards = rings;
    for (auto& ring : backwards) std::reverse(ring.begin(), ring.end());
    out.push_back(backwards);
    for (const size_t k : {1, 2, 5, 20, 60}) {
        if (k + 1 < rings.size()) out.emplace_back(rings.begin(), rings.begin() + 1 + k);
    }
    for (size_t s = 1; s <= 3; ++s) {
        PolygonRings started = rings;
        for (auto& ring : started) {
            if (ring.size() > 3)
                std::rotate(ring.begin(), ring.begin() + (s * 7) % ring.size(), ring.end());
        }
        out.push_back(started);
    }
    PolygonRings scaled = rings;
    for (auto& ring : scaled) {
        for (Vec2& p : ring) p = Vec2{p.x * 0.37f + 11.0f, p.y * 0.37f - 3.0f};
    }
    out.push_back(scaled);
    return out;
}

// The same for each fixture's variants, as one count and one hash over them all: they take the
// second attempt's other joining order, the covers across crossings and the cut pieces in
// other combinations than the fixtures themselves (holes that already run from the right, a
// first cover that misses too much), so a shortcut that gives another result on any of those
// paths shows here.
TEST(TriangulateSameResults, FixtureVariantsStayRecordForRecord) {
    const PinnedFixture cases[] = {
        {"water.json", 29102, 0xa8e39d2888d2b675ull},
        {"touching-holes3.json", 838, 0x2d77855aee31f177ull},
        {"touching-holes5.json", 1540, 0x58806980d675089full},
        {"touching-holes6.json", 35201, 0xcf35b9f2b9b64b44ull},
        {"issue147.json", 318, 0xbdc2da8819903f5dull},
        {"self-tangent-4.json", 33922, 0x00e4694fe39f4bcdull},
        {"water-huge.json", 67050, 0x044886e452d30e2cull},
        {"water-huge2.json", 52769, 0x35cec214fd0df44aull},
        {"bad-hole.json", 333, 0x57cf84ecfe69a204ull},
        {"touching-holes.json", 584, 0xcbe3d1afa48b1c56ull},
        {"hole-touching-outer.json", 693, 0xdeeb49204002684cull},
        {"touching4.json", 199, 0x2ec412b472940b22ull},
        {"shared-points.json", 36, 0x3060239b24585db2ull},
    };
    for (const PinnedFixture& c : cases) {
        SCOPED_TRACE(c.file);
        size_t triangles = 0;
        uint64_t hash = 14695981039346656037ull;
        for (const PolygonRings& variant : fixture_variants(load_polygon_fixture(c.file))) {
            const std::vector<TriangleIndices> tris = triangulate(variant);
            triangles += tris.size();
            hash = (hash ^ triangles_hash(tris)) * 1099511628211ull;
        }
        EXPECT_EQ(triangles, c.triangles);
        EXPECT_EQ(hash, c.hash) << std::hex << hash;
    }
}

// Faces with a hole outside the outline, whose holes joined in either order give one joined
// ring that the touching rules cannot clear: the second joining repeats the first (the same
// triangles, not clipped again), and where the pieces cut apart at touching points do not
// clear the face either, the two alike partial covers are measured once. Pinned as the
// triangles were when both joinings were clipped and both covers measured.
TEST(TriangulateSameResults, JoiningOrdersThatMeetOneRingStayRecordForRecord) {
    struct Case {
        const char* name;
        PolygonRings rings;
        size_t triangles;
        uint64_t hash;
    };
    const Case cases[] = {
        {"a heptagon with a pentagon hole inside and a quadrilateral one beyond an edge",
         {{{94.6827698f, 0.0f},
           {35.8740845f, 44.9846802f},
           {-15.6107893f, 68.39534f},
           {-47.7241974f, 22.9827633f},
           {-74.9263611f, -36.082634f},
           {-17.8383026f, -78.1547089f},
           {30.014452f, -37.6369324f}},
          {{-18.6024208f, 28.116024f},
           {-19.7097492f, 21.224762f},
           {-25.078846f, 25.8419533f},
           {-28.4944515f, 32.8716774f},
           {-19.4502811f, 35.8058472f}},
          {{54.8443413f, 48.5525513f},
           {47.7188072f, 41.6620064f},
           {44.1658974f, 48.5525513f},
           {47.7188072f, 52.8568153f}}},
         12,
         0x81c85ccd2cd792dfull},
        // Integer points: a square hole that shares part of an edge and a corner with the
        // outline from outside, two triangles inside, and a hole of no area.
        {"a lattice outline with a square hole against it from outside",
         {{{65, 0},    {95, 25},   {40, 25},   {40, 50},   {20, 45},   {5, 50},
           {-10, 70},  {-15, 35},  {-45, 50},  {-85, 55},  {-95, 30},  {-55, 0},
           {-50, -15}, {-80, -50}, {-45, -55}, {-25, -55}, {-15, -90}, {10, -75},
           {40, -90},  {35, -40},  {85, -55},  {80, -25}},
          {{45, 50}, {45, 45}, {40, 45}, {40, 50}, {40, 50}, {40, 50}},
          {{-25, 10}, {-30, 5}, {-30, 15}},
          {{-25, -35}, {-25, -35}, {-25, -30}},
          {{25, -5}, {20, -10}, {20, -5}, {20, -5}, {20, -5}, {20, -5}}},
         20,
         0xcd0a4f41cdb55022ull},
    };
    for (const Case& c : cases) {
        const std::vector<TriangleIndices> tris = triangulate(c.rings);
        EXPECT_EQ(tris.size(), c.triangles) << c.name;
        EXPECT_EQ(triangles_hash(tris), c.hash)
            << c.name << ": " << std::hex << triangles_hash(tris);
    }
}

// A wavy ring of integer points with two neighbouring corners swapped at each of the given
// places (a small loop where the outline crosses itself) and a square hole in its middle: the
// written rules cannot clear it, and the touching rules cut the loops out one after another
// before clipping, loops near the ring's start and loops a few corners apart alike.
PolygonRings looped_face(int n, const std::vector<int>& swaps) {
    std::vector<Vec2> outer;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        const double r = 1000.0 + 60.0 * std::sin(a * 5.0);
        outer.push_back(Vec2{static_cast<float>(std::round(r * std::cos(a))),
                             static_cast<float>(std::round(r * std::sin(a)))});
    }
    for (const int i : swaps) std::swap(outer[i], outer[i + 1]);
    const std::vector<Vec2> hole{
        {-50.0f, -50.0f}, {-50.0f, 50.0f}, {50.0f, 50.0f}, {50.0f, -50.0f}};
    return {outer, hole};
}

// The triangles of such faces, record for record, as the clipper gave them when it looked for
// each loop from the ring's start again: a cure must leave the loops ahead of it to be found in
// the same order.
TEST(TriangulateSameResults, OutlinesWithManyLoopsStayRecordForRecord) {
    struct Case {
        int corners;
        std::vector<int> swaps;  // in order; swaps that overlap shuffle a run of corners
        size_t triangles;
        uint64_t hash;
    };
    const Case cases[] = {
        {200, {0, 2, 4, 9}, 196, 0xce881ea3a80ae6e5ull},
        {200,
         {3, 10, 17, 24, 31, 38, 45, 52, 59, 66, 73, 80, 87, 94, 101, 108, 115, 122, 129},
         176,
         0x821d86bebf00f752ull},
        {200, {20, 23, 26, 29, 60, 62, 64, 150, 153, 190, 196}, 195, 0x81c3d2bc47142256ull},
        // Cutting one loop out here makes another just behind it.
        {68,
         {24, 25, 50, 46, 46, 50, 46, 48, 7, 8, 5, 9, 8, 13, 14, 10, 11, 12, 10, 10, 17, 17},
         60,
         0x62310497a8682475ull},
        {43,
         {32, 32, 32, 28, 31, 30, 29, 32, 33, 9,  12, 10, 13, 25, 22, 24, 24, 28, 20, 20, 22,
          8,  4,  4,  8,  4,  8,  7,  33, 29, 31, 31, 5,  1,  16, 14, 24, 25, 23, 23, 22, 20},
         38,
         0x521819849e4e0bd9ull},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const std::vector<TriangleIndices> tris =
            triangulate(looped_face(cases[k].corners, cases[k].swaps));
        EXPECT_EQ(tris.size(), cases[k].triangles) << "case " << k;
        EXPECT_EQ(triangles_hash(tris), cases[k].hash)
            << "case " << k << ": " << std::hex << triangles_hash(tris);
    }
}

// A wavy ring of `corners` corners round the origin with a row of small square holes, each
// meeting the next at a corner, which the written rules clear.
PolygonRings wavy_face_with_square_holes(int corners, int holes) {
    std::vector<Vec2> outer;
    for (int i = 0; i < corners; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / corners;
        const double r = 100.0 + 3.0 * std::sin(a * 37.0) + (i % 2 != 0 ? 0.4 : 0.0);
        outer.push_back(
            {static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
    }
    PolygonRings rings{outer};
    for (int k = 0; k < holes; ++k) {
        const float x = -60.0f + 4.0f * static_cast<float>(k);
        const float y = k % 2 == 0 ? -2.0f : 2.0f;
        rings.push_back({{x, y}, {x, y + 4.0f}, {x + 4.0f, y + 4.0f}, {x + 4.0f, y}});
    }
    return rings;
}

// A large face whose holes touch has its two attempts run side by side: the same triangles
// whether the first attempt fails late in its clip (touching-holes6, self-tangent-4) or
// clears it (the squares that meet at corners), on one thread or many, and with many such
// faces triangulated at once, each stopping only its own second attempt; and so for a face
// whose rings do not touch (the jagged face, whose first attempt fails).
TEST(TriangulateSameResults, AttemptsSideBySideGiveTheTrianglesOfOneAfterTheOther) {
    const PolygonRings faces[] = {load_polygon_fixture("touching-holes6.json"),
                                  load_polygon_fixture("self-tangent-4.json"),
                                  wavy_face_with_square_holes(2000, 12),
                                  jagged_face(20, 5, 6, false, true, 7)};
    const uint64_t pinned[] = {0x4ecec7f4375ee082ull, 0xc11af2f6e3bab23full, 0x27c438d042a30308ull,
                               0x2a2555309fc930c8ull};
    for (const size_t threads : {size_t{1}, size_t{0}}) {
        SCOPED_TRACE(threads == 1 ? "one thread" : "all threads");
        std::unique_ptr<ParallelThreadLimit> limit;
        if (threads == 1) limit = std::make_unique<ParallelThreadLimit>(1);
        for (size_t k = 0; k < std::size(faces); ++k) {
            EXPECT_EQ(triangles_hash(triangulate(faces[k])), pinned[k]) << "face " << k;
        }
        constexpr size_t kCalls = 24;
        std::vector<uint64_t> hashes(kCalls);
        parallel_chunks(kCalls, 1, [&](uint64_t first, uint64_t, uint64_t) {
            hashes[first] = triangles_hash(triangulate(faces[first % std::size(faces)]));
        });
        for (size_t k = 0; k < kCalls; ++k) {
            EXPECT_EQ(hashes[k], pinned[k % std::size(faces)]) << "call " << k;
        }
    }
}

// The rings with the outline (made counter-clockwise) curling round once on its edge from
// corner `at`: a small loop into the face that winds the way the ring does, so that the
// outline crosses itself but winds negatively nowhere.
PolygonRings with_curl(PolygonRings rings, size_t at) {
    std::vector<Vec2>& outer = rings[0];
    double twice = 0.0;
    for (size_t i = 0, j = outer.size() - 1; i < outer.size(); j = i++) {
        twice += static_cast<double>(outer[j].x) * outer[i].y -
                 static_cast<double>(outer[i].x) * outer[j].y;
    }
    if (twice < 0.0) std::reverse(outer.begin(), outer.end());
    const Vec2 p = outer[at], q = outer[(at + 1) % outer.size()];
    const double dx = q.x - p.x, dy = q.y - p.y;
    // Along the edge and to its left (into the face), in the edge's length.
    auto point = [&](double along, double left) {
        return Vec2{static_cast<float>(p.x + along * dx - left * dy),
                    static_cast<float>(p.y + along * dy + left * dx)};
    };
    outer.insert(outer.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                 {point(0.7, 0.3), point(0.45, 0.5), point(0.6, -0.2)});
    return rings;
}

// Where a large face's outline crosses itself, the search of the touching rules' edge split
// goes beside the proof that the written rules cannot clear the face, and is stopped where
// that fails (a curl winds negatively nowhere): the same triangles on one thread or many,
// whether the touching rules then come after a first attempt that fails (touching-holes6),
// beside one that clears the face (squares that meet at corners) or at once (water).
TEST(TriangulateSameResults, SplitSearchedBesideTheProofGivesTheSameTriangles) {
    const PolygonRings faces[] = {with_curl(load_polygon_fixture("touching-holes6.json"), 40),
                                  with_curl(wavy_face_with_square_holes(2000, 12), 700),
                                  with_curl(load_polygon_fixture("water.json"), 300)};
    const uint64_t pinned[] = {0x0080192f9b28b402ull, 0x5e473b85e107c2ebull, 0x241972220986ccefull};
    for (size_t k = 0; k < std::size(faces); ++k) {
        std::vector<TriangleIndices> alone;
        {
            const ParallelThreadLimit one(1);
            alone = triangulate(faces[k]);
        }
        EXPECT_EQ(triangles_hash(alone), pinned[k])
            << "face " << k << ": " << std::hex << triangles_hash(alone);
        for (const size_t threads : {2, 8}) {
            const ParallelThreadLimit limit(threads);
            EXPECT_EQ(triangulate(faces[k]), alone)
                << "face " << k << ", " << threads << " threads";
        }
    }
}

// The working arrays keep their memory from one call to the next on a thread: faces of other
// sizes and kinds in between (the touching rules, no holes, many holes) leave no trace in the
// next result.
TEST(TriangulateSameResults, CallsInAnyOrderGiveTheSameTriangles) {
    const PolygonRings faces[] = {
        jagged_face(20, 5, 6, false, true, 7), load_polygon_fixture("touching-holes5.json"),
        jagged_face(4, 2, 3, true, false, 5), load_polygon_fixture("water.json"),
        jagged_face(12, 5, 14, true, true, 11)};
    std::vector<std::vector<TriangleIndices>> first;
    for (const PolygonRings& face : faces) first.push_back(triangulate(face));
    for (int round = 0; round < 3; ++round) {
        for (size_t k = 0; k < std::size(faces); ++k) {
            const size_t at = (k * 3 + static_cast<size_t>(round)) % std::size(faces);
            EXPECT_EQ(triangulate(faces[at]), first[at]) << "face " << at << ", round " << round;
        }
    }
}

// A jagged rectangle of about 1,400 corners crossed by forty long thin triangular holes leaning
// alternately right and left, each crossing its neighbours: over a thousand edges, eighty of
// them long (each over many cells of the grid that finds the crossings), hundreds of crossings
// and many triangles across them.
PolygonRings sliver_face() {
    PolygonRings rings = jagged_face(20, 5, 6, false, false, 5);
    for (int k = 0; k < 40; ++k) {
        const float x = 20.0f + 10.0f * k;
        const float lean = k % 2 == 0 ? 60.0f : -60.0f;
        const float x0 = lean > 0 ? x : x + 60.0f;
        rings.push_back({{x0, 20.0f}, {x0 + lean + 3.0f, 110.0f}, {x0 + lean, 112.0f}});
    }
    return rings;
}

// On large faces the corners that split edges, the crossings of edges (cell by cell and long
// edge by long edge) and the triangles across a crossing are found on several threads: the
// triangles are the ones that one thread gives, record for record, for any number of threads,
// and for the sliver face as they were before those loops were split.
TEST(TriangulateSameResults, AnyNumberOfThreadsGivesTheSameTriangles) {
    const PolygonRings faces[] = {load_polygon_fixture("water.json"),
                                  load_polygon_fixture("water-huge2.json"),
                                  load_polygon_fixture("touching-holes6.json"), sliver_face()};
    for (size_t k = 0; k < std::size(faces); ++k) {
        std::vector<TriangleIndices> alone;
        {
            const ParallelThreadLimit one(1);
            alone = triangulate(faces[k]);
        }
        for (const size_t threads : {2, 3, 8}) {
            const ParallelThreadLimit limit(threads);
            EXPECT_EQ(triangulate(faces[k]), alone)
                << "face " << k << ", " << threads << " threads";
        }
    }
    const std::vector<TriangleIndices> slivers = triangulate(sliver_face());
    EXPECT_EQ(slivers.size(), 1217u);
    EXPECT_EQ(triangles_hash(slivers), 0xa4500ae5bd97a073ull)
        << std::hex << triangles_hash(slivers);
}

// Where the machine has AVX the ear test reads a cell's corners four at a time, else two at a
// time: the same triangles either way, under the written rules (jagged faces with holes) and
// under the touching rules (the fixtures that need them, a grid of holes that share corners).
TEST(TriangulateSameResults, EarTestFourCornersAtATimeGivesTheSameTriangles) {
    const PolygonRings faces[] = {load_polygon_fixture("water.json"),
                                  load_polygon_fixture("touching-holes6.json"),
                                  load_polygon_fixture("self-tangent-4.json"),
                                  load_polygon_fixture("water-huge2.json"),
                                  jagged_face(20, 5, 6, false, true, 7),
                                  jagged_face(12, 5, 14, true, true, 11),
                                  grid_of_holes(12, 3, true, 5)};
    std::atomic<bool>& wide = triangulation::wide_ear_test_allowed();
    for (size_t k = 0; k < std::size(faces); ++k) {
        const std::vector<TriangleIndices> four = triangulate(faces[k]);
        wide.store(false);
        const std::vector<TriangleIndices> two = triangulate(faces[k]);
        wide.store(true);
        EXPECT_EQ(four, two) << "face " << k;
    }
}

}  // namespace
}  // namespace zelkor
