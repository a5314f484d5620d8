// The triangulator's results on real and large polygons stay exactly as recorded: the same
// triangles in the same order (a digest of the index list), whatever indexes or caches make
// the joining and clipping faster.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "core/geometry/polygon2d.h"
#include "tests/core/geometry/polygon_fixtures.h"

namespace zelkor {
namespace {

// FNV-1a over the index triples, in order.
uint64_t digest(const std::vector<TriangleIndices>& tris) {
    uint64_t h = 1469598103934665603ull;
    for (const TriangleIndices& t : tris) {
        for (uint32_t v : {t.a, t.b, t.c}) {
            h ^= v;
            h *= 1099511628211ull;
        }
    }
    return h;
}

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

TEST(TriangulateSameResults, FixturePolygonsGiveTheRecordedTriangles) {
    struct Case {
        const char* file;
        size_t triangles;
        uint64_t digest;
    };
    const Case cases[] = {
        {"water.json", 2471, 0xf7fca5280ce94a31ull},
        {"touching-holes3.json", 82, 0xafe134fb1b202068ull},
        {"touching-holes5.json", 160, 0xebca80f81b2b2062ull},
        {"touching-holes6.json", 3109, 0xea1642aa6fdaa04dull},
        {"issue147.json", 30, 0x617a72d7b72e578aull},
        {"self-tangent-4.json", 3087, 0x49376809d5ea05e8ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<TriangleIndices> tris = triangulate(load_polygon_fixture(c.file));
        EXPECT_EQ(tris.size(), c.triangles);
        EXPECT_EQ(digest(tris), c.digest);
    }
}

TEST(TriangulateSameResults, LargeFacesWithManyHolesGiveTheRecordedTriangles) {
    struct Case {
        const char* name;
        PolygonRings rings;
        size_t triangles;
        uint64_t digest;
    };
    const Case cases[] = {
        {"100 holes, counter-clockwise", jagged_face(20, 5, 6, false, true, 7), 2036,
         0x74af318ccf14905aull},
        {"60 holes, clockwise, deep jags", jagged_face(12, 5, 14, true, true, 11), 1324,
         0xf9281f06c1007959ull},
        {"no holes", jagged_face(20, 5, 6, false, false, 3), 1261, 0x8f1d1837e68cf769ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TriangleIndices> tris = triangulate(c.rings);
        EXPECT_EQ(tris.size(), c.triangles);
        EXPECT_EQ(digest(tris), c.digest);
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

}  // namespace
}  // namespace zelkor
