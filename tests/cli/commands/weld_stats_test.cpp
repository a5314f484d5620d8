// Welded mesh statistics: the grid weld, degenerate pairs, shared edges and the bounds.
#include "cli/commands/weld_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>

#include "core/foundation/parallel.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

// Checks mesh_weld_stats first on small meshes with hand-counted results, then on about 60000
// random triangles against plain_stats, a serial recount that uses ordered sets. The triangle
// helper adds three new vertices per call, so corners of different triangles can only meet through
// the weld, not through shared indices. plain_stats takes its keys from weld_key, so the rounding
// and the key order are also tested on their own.
std::uint32_t triangle(Mesh& m, Vec3 a, Vec3 b, Vec3 c) {
    return *m.add_triangle(m.add_vertex(a), m.add_vertex(b), m.add_vertex(c));
}

TEST(WeldStats, UnsharedCubeWeldsToEightCorners) {
    Mesh cube;
    const Vec3 c[8] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                       {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    // Corner indices carry x in bit 0, y in bit 1 and z in bit 2, so 5 is {1, 0, 1}. Each row is
    // one side of the cube; the first has bit 2 clear throughout, which is z = 0.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        // Each quad gets its own four vertices, 6 x 4 = 24 in all, so the counts of 8 and 12 below
        // can only come from welding.
        cube.add_quad(cube.add_vertex(c[q[0]]), cube.add_vertex(c[q[1]]),
                      cube.add_vertex(c[q[2]]), cube.add_vertex(c[q[3]]));
    }
    ASSERT_EQ(cube.vertices().size(), 24u);
    const MeshWeldStats s = mesh_weld_stats(cube);
    EXPECT_EQ(s.faces, 6u);
    EXPECT_EQ(s.edges, 12u);
    EXPECT_EQ(s.vertices, 8u);
    EXPECT_EQ(s.bounds_min, (Vec3{0, 0, 0}));
    EXPECT_EQ(s.bounds_max, (Vec3{1, 1, 1}));
    Mesh shared;
    test::add_box(shared, {-1, -2, -3}, {1, 2, 3});
    const MeshWeldStats t = mesh_weld_stats(shared);
    EXPECT_EQ(t.edges, 12u);  // a shared edge counts once
    EXPECT_EQ(t.vertices, 8u);
    EXPECT_EQ(t.bounds_min, (Vec3{-1, -2, -3}));
}

// The weld follows the 1e-5 grid, not the distance between points.
TEST(WeldStats, GridNotDistance) {
    struct Row {
        float x1, x2;
        std::uint64_t vertices;
    };
    // In grid units the first pair is 0.1 and 0.4, which both round to 0 and leave 3 vertices. The
    // second pair is 0.4 and 0.6, which round to 0 and 1 and leave 4, although those two points
    // lie closer together.
    for (const Row row : {Row{0.000001f, 0.000004f, 3}, Row{0.000004f, 0.000006f, 4}}) {
        Mesh m;
        triangle(m, {row.x1, 0, 0}, {1, 0, 0}, {0, 1, 0});
        triangle(m, {row.x2, 0, 0}, {1, 0, 0}, {0, 1, 0});
        EXPECT_EQ(mesh_weld_stats(m).vertices, row.vertices) << row.x1 << " " << row.x2;
    }
    // Keys round to the nearest cell on both sides of zero: 0.4 becomes 0, -0.6 becomes -1, and
    // 2.5 / 1e-5 is 250000.
    EXPECT_EQ(weld_key({0.000004f, -0.000006f, 2.5f}), (WeldKey{0, -1, 250000}));
}

TEST(WeldStats, DegenerateAndSkippedFaces) {
    Mesh m;
    // Two corners weld together: 2 welded vertices, 1 edge, still a face.
    triangle(m, {0, 0, 0}, {0.000001f, 0, 0}, {5, 0, 0});
    const MeshWeldStats one = mesh_weld_stats(m);
    EXPECT_EQ(one.faces, 1u);
    EXPECT_EQ(one.vertices, 2u);
    EXPECT_EQ(one.edges, 1u);
    // A dead face changes nothing.
    const std::uint32_t dead = triangle(m, {7, 7, 7}, {8, 7, 7}, {7, 8, 7});
    // The dead triangle reaches 8, so a maximum that stays at {5, 0, 0} shows that its corners are
    // left out of the bounds as well as the counts.
    m.faces().write(dead).alive = 0;
    const MeshWeldStats after = mesh_weld_stats(m);
    EXPECT_EQ(after.faces, 1u);
    EXPECT_EQ(after.vertices, 2u);
    EXPECT_EQ(after.bounds_max, (Vec3{5, 0, 0}));

    // With no face to start from, the bounds stay at zero instead of at some extreme starting
    // value.
    const MeshWeldStats none = mesh_weld_stats(Mesh{});
    EXPECT_EQ(none.faces + none.edges + none.vertices, 0u);
    EXPECT_EQ(none.bounds_min, Vec3{});
    EXPECT_EQ(none.bounds_max, Vec3{});
}

// The counts and bounds read plainly: faces in order, keys and welded pairs in ordered sets,
// the bounds folded corner by corner.
MeshWeldStats plain_stats(const Mesh& m) {
    MeshWeldStats s;
    std::set<WeldKey> keys;
    std::set<std::pair<WeldKey, WeldKey>> pairs;
    bool first = true;
    for (std::uint32_t f = 0; f < m.faces().size(); ++f) {
        if (!m.faces()[f].alive) continue;
        const std::vector<std::uint32_t> ring = m.face_vertices(f);
        if (ring.size() < 3) continue;
        ++s.faces;
        std::vector<WeldKey> welded;
        for (const std::uint32_t v : ring) {
            const Vec3 p = m.vertices()[v].position();
            welded.push_back(weld_key(p));
            keys.insert(welded.back());
            if (first) {
                s.bounds_min = s.bounds_max = p;
                first = false;
            }
            // The accumulated value must stay the first argument. std::min and std::max return it
            // when a comparison with NaN fails, so a NaN in a later corner is ignored, while one
            // in the very first corner stays in that component to the end.
            s.bounds_min = {std::min(s.bounds_min.x, p.x), std::min(s.bounds_min.y, p.y),
                            std::min(s.bounds_min.z, p.z)};
            s.bounds_max = {std::max(s.bounds_max.x, p.x), std::max(s.bounds_max.y, p.y),
                            std::max(s.bounds_max.z, p.z)};
        }
        for (std::size_t i = 0; i < welded.size(); ++i) {
            const WeldKey& a = welded[i];
            // The modulo joins the last corner back to the first, so a ring of n corners gives n
            // pairs.
            const WeldKey& b = welded[(i + 1) % welded.size()];
            // Ordering the two keys makes an edge walked in either direction the same entry. Equal
            // keys are an edge that has collapsed in the weld, and it is not counted.
            if (a != b) pairs.insert(std::minmax(a, b));
        }
    }
    s.vertices = keys.size();
    s.edges = pairs.size();
    return s;
}

// Many faces in many parallel pieces: corners repeated within the weld grid, corners that
// weld together, dead faces, a NaN corner and both zeros; the counts and bounds equal the
// plain reading on all threads and on one, also when the very first corner is a NaN.
TEST(WeldStats, ManyFacesGiveThePlainCountsOnAnyThreadCount) {
    for (const bool nan_first : {false, true}) {
        SCOPED_TRACE(nan_first ? "NaN first" : "NaN later");
        Mesh m;
        // The fixed seed makes both passes draw from the same number sequence.
        std::mt19937 random(11);
        std::uniform_int_distribution<int> cell(0, 60);
        std::uniform_real_distribution<float> jitter(0.0f, 4e-6f);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const auto corner = [&] {
            // Cell corners lie 0.01 apart, or 1000 grid steps. The jitter stays below 4e-6, under
            // half a step, so corners drawn in the same cell differ in position yet share a key.
            return Vec3{float(cell(random)) * 0.01f + jitter(random),
                        float(cell(random)) * 0.01f, 0.5f};
        };
        if (nan_first) triangle(m, {nan, 0, 0}, {1, 1, 1}, {2, 0, 0});
        for (int k = 0; k < 60000; ++k) {
            const std::uint32_t f = triangle(m, corner(), corner(), corner());
            if (k % 50 == 0) m.faces().write(f).alive = 0;
        }
        triangle(m, {-0.0f, 3, nan}, {0.0f, 3, 4}, {1, 3, 4});
        const MeshWeldStats plain = plain_stats(m);
        const auto same = [&](const MeshWeldStats& s) {
            EXPECT_EQ(s.faces, plain.faces);
            EXPECT_EQ(s.vertices, plain.vertices);
            EXPECT_EQ(s.edges, plain.edges);
            for (int k = 0; k < 3; ++k) {
                const float got[2] = {(&s.bounds_min.x)[k], (&s.bounds_max.x)[k]};
                const float want[2] = {(&plain.bounds_min.x)[k], (&plain.bounds_max.x)[k]};
                for (int e = 0; e < 2; ++e) {
                    // NaN is unequal to itself, so NaN components are matched by kind and only the
                    // others by value.
                    EXPECT_EQ(std::isnan(got[e]), std::isnan(want[e])) << k;
                    if (!std::isnan(want[e])) {
                        EXPECT_EQ(got[e], want[e]) << k;
                    }
                }
            }
        };
        EXPECT_GT(plain.edges, 10000u);
        same(mesh_weld_stats(m));
        // The limit is created after the first comparison, so only the second one runs under it.
        const ParallelThreadLimit one(1);
        same(mesh_weld_stats(m));
    }
}

// The first differing component decides, in the order x, y, z, and a key is not less than itself,
// as an ordered set requires.
TEST(WeldStats, KeyOrder) {
    EXPECT_TRUE(weld_key_less({0, 5, 5}, {1, 0, 0}));
    EXPECT_TRUE(weld_key_less({1, 0, 9}, {1, 1, 0}));
    EXPECT_TRUE(weld_key_less({1, 1, -1}, {1, 1, 0}));
    EXPECT_FALSE(weld_key_less({1, 1, 0}, {1, 1, 0}));
    EXPECT_FALSE(weld_key_less({2, 0, 0}, {1, 9, 9}));
}

}  // namespace
}  // namespace zelkor
