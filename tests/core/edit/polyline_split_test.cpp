// Splitting faces along a drawn polyline: what is split and how often, which neighbours take
// the new vertices, the tolerances that decide nothing happens, soft edges cut in two, the
// split cap, the containment and normal helpers, and the indexed search against trying every
// loop at every step.
#include "core/edit/polyline_split.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "core/mesh/mesh.h"
#include "tests/core/mesh/mesh_compare.h"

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

// A linked grid of unit quads [0, n] x [0, n]; the height of each corner from z.
Mesh quad_grid(int n, const std::function<float(int, int)>& z) {
    Mesh m;
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) m.add_vertex({float(i), float(j), z(i, j)});
    }
    const auto id = [n](int i, int j) { return std::uint32_t(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) m.add_ngon({id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
    }
    m.link_shared_edges();
    return m;
}

float flat(int, int) { return 0.0f; }

struct ScanCase {
    const char* name;
    std::function<Mesh()> mesh;
    std::vector<Vec3> polyline;
};

std::vector<Vec3> zigzag(int segments, Vec3 start, Vec3 step, Vec3 swing) {
    std::vector<Vec3> out;
    for (int i = 0; i <= segments; ++i) out.push_back(start + step * float(i) + swing * float(i % 2));
    return out;
}

// The loops near each segment and point come from a box index, and a split pass takes up at
// the loop it split: every result, vertex, half-edge, edge and face must be what trying every
// loop at every step and starting each pass again from the first loop gives.
TEST(FaceNewEdges, IndexedSearchGivesWhatTryingEveryLoopGives) {
    const std::vector<ScanCase> cases = {
        // More than 256 crossings: the cap keeps the same first 256 splits.
        {"long zigzag over a grid", [] { return quad_grid(60, flat); },
         zigzag(40, {0.25f, 1.25f, 0}, {1.4f, 0, 0}, {0, 7.0f, 0})},
        {"through corners and along grid lines", [] { return quad_grid(12, flat); },
         {{0, 0, 0}, {6, 6, 0}, {6, 9, 0}, {11, 9, 0}, {2.5f, 0.5f, 0}, {12, 12, 0}}},
        {"a drawing that crosses itself", [] { return quad_grid(10, flat); },
         {{-1, 2.5f, 0}, {8.5f, 2.5f, 0}, {8.5f, 7.5f, 0}, {4.5f, 7.5f, 0}, {4.5f, -1, 0}}},
        // Columns raised within the plane tolerance join in, columns raised beyond it and
        // the tilted faces between levels stay out; the drawing rides 0.00005 above z = 0.
        {"uneven levels", [] {
             return quad_grid(20, [](int i, int j) {
                 return i < 8 ? 0.0001f : i >= 14 ? 0.01f : (i + j) % 5 == 0 ? 0.0002f : 0.0f;
             });
         },
         zigzag(15, {0.3f, 0.6f, 0.00005f}, {1.2f, 0, 0}, {0, 18.3f, 0})},
        // A loose face 0.00065 above the floor: the drawing's crossings with its sides are
        // too far from them to join them, and become corners of the floor's split chords.
        {"a loose face hovering over the floor", [] {
             Mesh m = quad_grid(10, flat);
             const std::uint32_t a = m.add_vertex({2.3f, 2.3f, 0.0007f});
             const std::uint32_t b = m.add_vertex({7.7f, 2.3f, 0.0007f});
             const std::uint32_t c = m.add_vertex({7.7f, 7.7f, 0.0007f});
             const std::uint32_t d = m.add_vertex({2.3f, 7.7f, 0.0007f});
             m.add_ngon({a, b, c, d});
             return m;
         },
         zigzag(6, {0.5f, 0.5f, 0.00005f}, {1.5f, 0, 0}, {0.2f, 9.0f, 0})},
        {"soft edges", [] {
             Mesh m = quad_grid(15, flat);
             for (std::uint32_t e = 0; e < m.edges().size(); e += 2) m.set_edge_soft(e, 1);
             return m;
         },
         zigzag(9, {0.5f, 0.5f, 0}, {1.5f, 0, 0}, {0.1f, 13.7f, 0})},
        {"one wide face crossed back and forth", [] {
             Mesh m;
             const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({50, 0, 0});
             const std::uint32_t c = m.add_vertex({50, 10, 0}), d = m.add_vertex({0, 10, 0});
             m.add_ngon({a, b, c, d});
             return m;
         },
         zigzag(60, {0.5f, 0, 0}, {0.75f, 0, 0}, {0.2f, 10, 0})},
        {"a tilted grid", [] {
             Mesh m = quad_grid(16, flat);
             Mat4 tilt;
             tilt.m[5] = 0.8f;
             tilt.m[6] = 0.6f;
             tilt.m[9] = -0.6f;
             tilt.m[10] = 0.8f;
             m.apply_transform(tilt);
             return m;
         },
         [] {
             std::vector<Vec3> line = zigzag(12, {0.3f, 0.4f, 0}, {1.25f, 0, 0}, {0, 14.5f, 0});
             for (Vec3& p : line) p = {p.x, 0.8f * p.y, 0.6f * p.y};
             return line;
         }()},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh indexed = c.mesh();
        Mesh scanned = c.mesh();
        const PolylineSplitResult a = face_new_edges(indexed, c.polyline);
        const PolylineSplitResult b = face_new_edges_scanning(scanned, c.polyline);
        EXPECT_TRUE(a.ok);
        EXPECT_EQ(a.ok, b.ok);
        EXPECT_EQ(a.splits, b.splits);
        EXPECT_EQ(a.edge_points, b.edge_points);
        EXPECT_TRUE(testing_fixtures::same_elements(indexed, scanned));
    }
    Mesh capped = cases[0].mesh();
    EXPECT_EQ(face_new_edges(capped, cases[0].polyline).splits, 256u);
}

}  // namespace
}  // namespace zelkor
