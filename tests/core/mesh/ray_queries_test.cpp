// Ray and neighbour queries: the triangle test, face picking with its visibility and tie
// rules, all hits along a ray, side-sharing neighbours and the far face of a wall.
#include "core/mesh/ray_queries.h"

#include <gtest/gtest.h>

#include "mesh_fixtures.h"
#include "query_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::add_points;
using testing_fixtures::add_unit_cube;
using testing_fixtures::add_unit_square;

TEST(RayTriangle, HitsMissesAndLimits) {
    const Vec3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
    struct Case {
        Vec3 origin, direction;
        bool hit;
        float t;
    } cases[] = {
        {{0.25f, 0.25f, 2}, {0, 0, -1}, true, 2.0f},
        {{0.25f, 0.25f, 2}, {0, 0, -4}, true, 0.5f},    // t in units of the direction
        {{0.25f, 0.25f, 2}, {0, 0, 1}, false, 0},       // pointing away
        {{0.25f, 0.25f, 2}, {1, 0, 0}, false, 0},       // parallel
        {{0.0f, 0.5f, 1}, {0, 0, -1}, true, 1.0f},      // on the edge u = 0
        {{0.6f, 0.6f, 1}, {0, 0, -1}, false, 0},        // outside u + v > 1
        {{0.25f, 0.25f, 5e-5f}, {0, 0, -1}, false, 0},  // t not above 1e-4
    };
    for (const Case& k : cases) {
        float t = -1.0f;
        EXPECT_EQ(ray_triangle_hit(k.origin, k.direction, a, b, c, t), k.hit);
        if (k.hit) {
            EXPECT_FLOAT_EQ(t, k.t);
        }
    }
}

TEST(PickFace, NearestVisibleFace) {
    Mesh m;
    const std::uint32_t low = add_unit_square(m, 0.0f);
    const std::uint32_t high = add_unit_square(m, 2.0f);
    float t = -1.0f;
    EXPECT_EQ(m.pick_face({0.5f, 0.5f, 5}, {0, 0, -2}, &t), high);
    EXPECT_FLOAT_EQ(t, 1.5f);
    EXPECT_EQ(m.pick_face({0.5f, 0.5f, -5}, {0, 0, 1}, &t), low);
    EXPECT_EQ(m.pick_face({5, 5, 5}, {0, 0, -1}), kNoId);
    m.hide_face(high);
    EXPECT_EQ(m.pick_face({0.5f, 0.5f, 5}, {0, 0, -1}), low);
    m.set_face_layer(low, 2);
    m.set_layer_visible(2, false);
    t = -1.0f;
    EXPECT_EQ(m.pick_face({0.5f, 0.5f, 5}, {0, 0, -1}, &t), kNoId);
    EXPECT_EQ(t, -1.0f);
    m.set_layer_visible(2, true);
    // A ray starting on the face does not hit it.
    EXPECT_EQ(m.pick_face({0.5f, 0.5f, 0}, {0, 0, -1}), kNoId);
}

TEST(PickFace, ConcaveFacesAreTriangulatedNotFanned) {
    // An L-shaped hexagon whose ring starts next to the notch: the fan from the first corner
    // would cover the notch.
    Mesh m;
    const auto v =
        add_points(m, {{2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}});
    const std::uint32_t f = *m.add_ngon(v);
    EXPECT_EQ(m.pick_face({1.6f, 1.6f, 1}, {0, 0, -1}), kNoId);
    EXPECT_EQ(m.pick_face({0.5f, 1.5f, 1}, {0, 0, -1}), f);
    EXPECT_EQ(m.pick_face({1.5f, 0.5f, 1}, {0, 0, -1}), f);
}

TEST(PickFace, CoincidentFacesPreferLoosePatchesThenSmallerOnes) {
    // A patch lying loose on a face that belongs to a linked pair.
    {
        Mesh m;
        const auto grid = query_fixtures::add_quad_grid(m, 2, 1);
        const auto v = add_points(m, {{0.2f, 0.2f, 0}, {0.8f, 0.2f, 0}, {0.8f, 0.8f, 0}});
        const std::uint32_t patch = *m.add_triangle(v[0], v[1], v[2]);
        EXPECT_EQ(m.pick_face({0.6f, 0.3f, 3}, {0, 0, -1}), patch);
        (void)grid;
    }
    // Both loose: the smaller wins whichever comes first.
    for (bool small_first : {true, false}) {
        Mesh m;
        auto big = [&] {
            const auto v = add_points(m, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
            return *m.add_quad(v[0], v[1], v[2], v[3]);
        };
        std::uint32_t small = 0;
        if (small_first) {
            small = add_unit_square(m);
            big();
        } else {
            big();
            small = add_unit_square(m);
        }
        EXPECT_EQ(m.pick_face({0.5f, 0.5f, 2}, {0, 0, -1}), small) << small_first;
    }
    // Equal and loose: the one tested first (lower id on equal entry) is kept.
    Mesh m;
    const std::uint32_t first = add_unit_square(m);
    add_unit_square(m);
    EXPECT_EQ(m.pick_face({0.5f, 0.5f, 2}, {0, 0, -1}), first);
}

TEST(RayHits, EntryExitGapsAndEdges) {
    Mesh box;
    add_unit_cube(box);
    const auto hits = box.ray_hits({0.5f, 0.5f, -5}, {0, 0, 3}, 1e30f, 1e-4f);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].face, 0u);
    EXPECT_FLOAT_EQ(hits[0].t, 5.0f);
    EXPECT_EQ(hits[1].face, 1u);
    EXPECT_FLOAT_EQ(hits[1].t, 6.0f);
    EXPECT_FLOAT_EQ(hits[1].z, 1.0f);
    EXPECT_EQ(box.ray_hits({0.5f, 0.5f, -5}, {0, 0, 1}, 1e30f, 2.0f).size(), 1u);
    EXPECT_EQ(box.ray_hits({0.5f, 0.5f, -5}, {0, 0, 1}, 5.5f, 0.0f).size(), 1u);
    EXPECT_TRUE(box.ray_hits({0.5f, 0.5f, -5}, {0, 0, 0}, 1e30f, 0.0f).empty());

    Mesh pair;
    const auto f = query_fixtures::add_quad_grid(pair, 2, 1);
    const auto both = pair.ray_hits({1, 0.5f, 2}, {0, 0, -1}, 1e30f, 0.0f);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].t, both[1].t);
    EXPECT_EQ(both[0].face, f[0]);
    const auto one = pair.ray_hits({1, 0.5f, 2}, {0, 0, -1}, 1e30f, 1e-4f);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].face, std::min(f[0], f[1]));
}

// An L-shaped floor (the 2 x 2 square less its quarter x, y > 1), its ring started at each
// corner in turn: rays straight down hit it exactly where it lies, whatever corner the ring
// starts at, though the fan from some corners covers the notch and leaves part of the floor
// out. A solid whose faces are such floors answers the ray-parity inside test by these hits.
TEST(RayHits, ConcaveFacesAreHitWhereTheyLie) {
    const std::vector<Vec3> corners = {{2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}};
    for (std::size_t start = 0; start < corners.size(); ++start) {
        SCOPED_TRACE(start);
        Mesh m;
        std::vector<Vec3> ring;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            ring.push_back(corners[(start + i) % corners.size()]);
        }
        const std::uint32_t f = *m.add_ngon(add_points(m, ring));
        for (float x = 0.05f; x < 2.0f; x += 0.1f) {
            for (float y = 0.05f; y < 2.0f; y += 0.1f) {
                const bool floor = x < 1.0f || y < 1.0f;
                const auto hits = m.ray_hits({x, y, 3}, {0, 0, -1}, 1e30f, 1e-4f);
                ASSERT_EQ(hits.size(), floor ? 1u : 0u) << x << ", " << y;
                if (!floor) continue;
                EXPECT_EQ(hits[0].face, f);
                EXPECT_FLOAT_EQ(hits[0].t, 3.0f);
                EXPECT_FLOAT_EQ(hits[0].z, 0.0f);
            }
        }
    }
}

TEST(EdgeNeighbours, SharedVertexIdsOnlyOnBothScanAndIndexPaths) {
    Mesh lone;
    EXPECT_FALSE(lone.face_has_edge_neighbour(add_unit_square(lone)));
    Mesh loose;
    const std::uint32_t a = add_unit_square(loose);
    add_unit_square(loose, 0.0f, 1.0f);  // touches by position only
    EXPECT_FALSE(loose.face_has_edge_neighbour(a));
    EXPECT_FALSE(loose.face_has_edge_neighbour(77));
    // 2 x 1 grid: few vertices, the face scan. 1,100 x 1 grid: many vertices and more than
    // a chunk of faces, the index.
    for (int n : {2, 1100}) {
        Mesh m;
        const auto f = query_fixtures::add_quad_grid(m, n, 1);
        const std::uint32_t far = add_unit_square(m, 50.0f);
        EXPECT_TRUE(m.face_has_edge_neighbour(f[0])) << n;
        EXPECT_TRUE(m.face_has_edge_neighbour(f[1])) << n;
        EXPECT_FALSE(m.face_has_edge_neighbour(far)) << n;
        m.erase_face(f[1]);
        if (n == 2) {
            EXPECT_FALSE(m.face_has_edge_neighbour(f[0]));
        }
    }
}

TEST(FarFace, OppositeSideOfAWallSlab) {
    Mesh m;
    add_unit_cube(m);
    Mat4 scale;
    scale.m[0] = 4.0f;
    scale.m[5] = 0.3f;
    scale.m[10] = 3.0f;
    m.apply_transform(scale);
    for (std::uint32_t f = 0; f < 6; ++f) m.update_face_normal(f);
    // A coplanar face beside the wall's front face is never chosen.
    const auto v = add_points(m, {{4.5f, 0, 0}, {4.5f, 0, 1}, {5, 0, 1}, {5, 0, 0}});
    const std::uint32_t coplanar = *m.add_quad(v[0], v[1], v[2], v[3]);
    float d = -1.0f;
    EXPECT_EQ(m.find_parallel_far_face(2, &d), 3u);
    EXPECT_NEAR(d, 0.3f, 1e-6f);
    EXPECT_EQ(m.find_parallel_far_face(3, &d), 2u);
    d = -1.0f;
    EXPECT_EQ(m.find_parallel_far_face(coplanar, &d), kNoId);  // more than 1 m sideways
    EXPECT_EQ(d, 0.0f);
    EXPECT_EQ(m.find_parallel_far_face(99, &d), kNoId);
}

}  // namespace
}  // namespace zelkor
