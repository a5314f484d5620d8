// Splitting faces along a drawn polyline: what is split and how often, which neighbours take
// the new vertices, the tolerances that decide nothing happens, soft edges cut in two, the
// split cap, and the containment and normal helpers.
#include "core/edit/polyline_split.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// A row of unit squares [x, x + 1] x [0, 1] at z = 0 sharing their sides, linked.
Mesh squares_in_a_row(int count, float width = 1.0f) {
    Mesh m;
    std::vector<std::uint32_t> bottom;
    std::vector<std::uint32_t> top;
    for (int i = 0; i <= count; ++i) {
        bottom.push_back(m.add_vertex({float(i) * width, 0, 0}));
        top.push_back(m.add_vertex({float(i) * width, 1, 0}));
    }
    for (int i = 0; i < count; ++i) m.add_ngon({bottom[i], bottom[i + 1], top[i + 1], top[i]});
    m.link_shared_edges();
    return m;
}

struct SplitCase {
    const char* name;
    int squares;
    std::vector<Vec3> polyline;
    bool ok;
    std::uint64_t splits;
    std::uint64_t edge_points;
};

TEST(FaceNewEdges, SplitsOnlyStretchesFromBoundaryToBoundary) {
    const float inf = std::numeric_limits<float>::infinity();
    const SplitCase cases[] = {
        {"straight across the middle square", 3, {{1, 0.5f, 0}, {2, 0.5f, 0}}, true, 1, 2},
        {"corner to corner", 1, {{0, 0, 0}, {1, 1, 0}}, true, 1, 0},
        {"along an existing edge", 1, {{0, 0, 0}, {1, 0, 0}}, false, 0, 0},
        {"above the plane", 1, {{0, 0.5f, 0.002f}, {1, 0.5f, 0.002f}}, false, 0, 0},
        // In the plane within its tolerance, but the ends lie farther than 1e-4 from the sides.
        {"slightly above the plane", 1, {{0, 0.5f, 0.0009f}, {1, 0.5f, 0.0009f}}, false, 0, 0},
        {"within the point tolerance of the plane", 1, {{0, 0.5f, 0.00005f}, {1, 0.5f, 0.00005f}},
         true, 1, 2},
        {"stops inside", 1, {{0, 0.5f, 0}, {0.5f, 0.5f, 0}}, false, 0, 0},
        {"one point", 1, {{0, 0.5f, 0}}, false, 0, 0},
        {"not a number", 1, {{0, 0.5f, 0}, {inf, 0.5f, 0}}, false, 0, 0},
        {"from outside across two squares", 2, {{-1, 0.5f, 0}, {3, 0.5f, 0}}, true, 2, 3},
        {"zigzag through one face", 1,
         {{0.1f, -0.5f, 0}, {0.3f, 1.5f, 0}, {0.5f, -0.5f, 0}, {0.7f, 1.5f, 0}},
         true, 3, 6},
        {"bent inside the face", 1, {{0, 0.5f, 0}, {0.5f, 0.7f, 0}, {1, 0.5f, 0}}, true, 1, 2},
        {"crossings closer than the tolerance count once", 1,
         {{0, 0.5f, 0}, {1, 0.50005f, 0}}, true, 1, 2},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m = squares_in_a_row(c.squares);
        const Mesh before = m;
        const float area = m.total_area();
        const PolylineSplitResult r = face_new_edges(m, c.polyline);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.splits, c.splits);
        EXPECT_EQ(r.edge_points, c.edge_points);
        if (!c.ok) {
            EXPECT_EQ(m.vertices().size(), before.vertices().size());
            EXPECT_EQ(m.faces().size(), before.faces().size());
            continue;
        }
        EXPECT_EQ(m.count_alive_faces(), before.count_alive_faces() + c.splits);
        EXPECT_NEAR(m.total_area(), area, 1e-5f);
    }
}

TEST(FaceNewEdges, NeighboursTakeTheNewVerticesAndKeepTheirAttributes) {
    Mesh m = squares_in_a_row(3);
    m.set_face_material(0, 7);
    m.set_face_layer(2, 3);
    const PolylineSplitResult r = face_new_edges(m, {{1, 0.5f, 0}, {2, 0.5f, 0}});
    ASSERT_TRUE(r.ok);
    int five_cornered = 0;
    for (std::uint32_t f : m.alive_faces()) {
        const std::size_t n = m.face_vertices(f).size();
        if (n == 5) {
            ++five_cornered;
            const Vec3 c = m.face_center(f);
            if (c.x < 1) {
                EXPECT_EQ(m.faces()[f].material, 7);
            }
            if (c.x > 2) {
                EXPECT_EQ(m.faces()[f].layer, 3);
            }
        }
    }
    EXPECT_EQ(five_cornered, 2);
    // The halves of the cut sides are shared by the neighbours: only the outline is naked.
    EXPECT_EQ(m.count_naked_edges(), 8u);
}

TEST(FaceNewEdges, ASoftEdgeCutInTwoStaysSoft) {
    Mesh m = squares_in_a_row(2);
    const std::uint32_t shared = m.find_edge_at({1, 0.5f, 0}, 1e-3f);
    m.set_edge_soft(shared, 1);
    const PolylineSplitResult r = face_new_edges(m, {{0.5f, 0, 0}, {1.5f, 1, 0}});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.splits, 2u);
    const std::uint32_t low = m.find_edge_at({1, 0.25f, 0}, 1e-3f);
    const std::uint32_t high = m.find_edge_at({1, 0.75f, 0}, 1e-3f);
    ASSERT_NE(low, kNoId);
    ASSERT_NE(high, kNoId);
    EXPECT_NE(low, high);
    EXPECT_EQ(m.edges()[low].soft, 1);
    EXPECT_EQ(m.edges()[high].soft, 1);
    EXPECT_EQ(m.edges()[m.find_edge_at({0.75f, 0.25f, 0}, 1e-3f)].soft, 0);
}

TEST(FaceNewEdges, AtMost256SplitsInOneCall) {
    Mesh m = squares_in_a_row(1, 400.0f);
    std::vector<Vec3> zigzag;
    for (int i = 0; i < 300; ++i) zigzag.push_back({1.0f + float(i), i % 2 ? 1.5f : -0.5f, 0});
    const PolylineSplitResult r = face_new_edges(m, zigzag);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.splits, 256u);
    EXPECT_EQ(m.count_alive_faces(), 257u);
}

TEST(FaceNewEdges, RingHelpers) {
    Mesh m = squares_in_a_row(1);
    PointPool pool;
    pool.mesh = &m;
    const std::int32_t extra = pool.add({0.5f, -1, 0});
    EXPECT_LT(extra, 0);
    EXPECT_EQ(PointPool::new_index(extra), 0u);
    EXPECT_EQ(pool.position(extra).y, -1.0f);
    const std::vector<std::int32_t> ring{0, 2, 3, 1};
    const Vec3 n = ring_normal(pool, ring);
    EXPECT_FLOAT_EQ(n.z, 1.0f);
    EXPECT_EQ(ring_normal(pool, {}).z, 0.0f);
    EXPECT_EQ(ring_normal(pool, {0, 2}).z, 0.0f);
    const RingContainment in = ring_contains_point(pool, ring, {0.5f, 0.25f, 0});
    EXPECT_TRUE(in.inside);
    EXPECT_NEAR(in.distance, 0.25f, 1e-6f);
    EXPECT_FALSE(ring_contains_point(pool, ring, {1.5f, 0.5f, 0}).inside);
    EXPECT_FALSE(ring_contains_point(pool, {0, 2}, {0.5f, 0.5f, 0}).inside);
}

}  // namespace
}  // namespace zelkor
