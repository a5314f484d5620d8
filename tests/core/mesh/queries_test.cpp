// Topology and geometry queries: bounded ring walks on damaged rings, Newell normals,
// areas (out-of-range ids give 0), planarity, edge queries, naked edges serial and
// chunked, signed volume, ring measures, segment approach and the edge pick.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "core/foundation/background.h"
#include "core/mesh/mesh.h"
#include "core/mesh/pick_queries.h"
#include "tests/core/mesh/mesh_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::add_points;
using testing_fixtures::add_unit_cube;
using testing_fixtures::add_unit_square;
using testing_fixtures::join_sides;

TEST(QueriesTest, UnitSquareMeasures) {
    Mesh m;
    const std::uint32_t f = add_unit_square(m);
    EXPECT_EQ(m.faces()[f].normal, Vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(m.face_area(f), 1.0f);
    EXPECT_EQ(m.face_center(f), Vec3(0.5f, 0.5f, 0));
    const Plane p = m.face_normal(f);
    EXPECT_EQ(p.normal, Vec3(0, 0, 1));
    EXPECT_EQ(p.point, Vec3(0.5f, 0.5f, 0));
    EXPECT_EQ(m.face_side_count(f), 4u);
    EXPECT_EQ(m.face_vertices(f), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(m.face_half_edges(f), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    const auto r = m.add_ngon({3, 2, 1, 0});
    EXPECT_EQ(m.faces()[*r].normal, Vec3(0, 0, -1));
    EXPECT_FLOAT_EQ(m.face_area(*r), 1.0f);
}

TEST(QueriesTest, LoopingRingYieldsEmptyAnswers) {
    Mesh m;
    const std::uint32_t f = add_unit_square(m);
    // Half-edge 2 now leads back to 1: the walk never returns to 0.
    m.half_edges().write(2).next = 1;
    m.update_face_normal(f);
    EXPECT_TRUE(m.face_vertices(f).empty());
    EXPECT_TRUE(m.face_half_edges(f).empty());
    EXPECT_EQ(m.face_side_count(f), 0u);
    EXPECT_EQ(m.faces()[f].normal, Vec3());
    EXPECT_EQ(m.face_area(f), 0.0f);
    EXPECT_EQ(m.face_center(f), Vec3());
}

// The ring copies into a list a caller keeps from face to face: whatever the list held and
// however long the ring (short rings and rings past any small fixed room alike), the list is
// the ring in walk order, or empty when the walk fails.
TEST(QueriesTest, RingCopiesIntoAKeptListOfAnyLength) {
    for (const std::size_t sides : {3u, 4u, 15u, 16u, 17u, 33u, 200u}) {
        SCOPED_TRACE(sides);
        Mesh m;
        std::vector<Vec3> points;
        for (std::size_t i = 0; i < sides; ++i) {
            const double a = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(sides);
            points.push_back({static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0.0f});
        }
        const std::vector<std::uint32_t> ids = add_points(m, points);
        const std::uint32_t f = *m.add_ngon(ids);
        std::vector<std::uint32_t> walked;
        std::uint32_t h = m.faces()[f].first_half_edge;
        do {
            walked.push_back(h);
            h = m.half_edges()[h].next;
        } while (h != m.faces()[f].first_half_edge);
        for (const std::size_t stale : {0u, 5u, 16u, 300u}) {
            std::vector<std::uint32_t> ring(stale, 0xDEADu);
            m.face_vertices_into(f, ring);
            EXPECT_EQ(ring, ids);
            ring.assign(stale, 0xDEADu);
            m.face_half_edges_into(f, ring);
            EXPECT_EQ(ring, walked);
        }
        // A ring that loops back short of its first half-edge gives nothing, even after the
        // walk has passed the room it started in.
        m.half_edges().write(walked[sides - 1]).next = walked[sides - 2];
        std::vector<std::uint32_t> ring(7, 0xDEADu);
        m.face_vertices_into(f, ring);
        EXPECT_TRUE(ring.empty());
        ring.assign(40, 0xDEADu);
        m.face_half_edges_into(f, ring);
        EXPECT_TRUE(ring.empty());
    }
}

TEST(QueriesTest, DeadFaceAndDeadLaterHalfEdge) {
    Mesh m;
    const std::uint32_t f = add_unit_square(m);
    m.half_edges().write(2).alive = 0;  // only the first half-edge is tested
    EXPECT_EQ(m.face_vertices(f).size(), 4u);
    m.faces().write(f).alive = 0;
    EXPECT_TRUE(m.face_vertices(f).empty());
    EXPECT_TRUE(m.face_vertices(12345).empty());
    EXPECT_TRUE(m.is_face_planar(f, 0.0f));
}

TEST(QueriesTest, UpdateFaceNormalWritesOnlyOnChange) {
    Mesh m;
    const auto v = add_points(m, {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}});
    const std::uint32_t f = *m.add_triangle(v[0], v[1], v[2]);
    EXPECT_EQ(m.faces()[f].normal, Vec3());  // two equal positions
    m.vertices().write(v[1]).y = 1.0f;
    m.vertices().write(v[1]).x = 1.0f;
    m.vertices().write(v[2]).y = 0.0f;
    const std::uint32_t epoch = open_block_epoch();
    m.update_face_normal(f);
    EXPECT_EQ(m.faces().block_stamps()[0], epoch);
    const std::uint32_t epoch2 = open_block_epoch();
    m.update_face_normal(f);  // unchanged: no write, no stamp
    EXPECT_LT(m.faces().block_stamps()[0], epoch2);
}

TEST(QueriesTest, OutOfRangeRingIdGivesZeroNormalAndZeroArea) {
    Mesh m;
    const std::uint32_t f = add_unit_square(m);
    m.half_edges().write(1).vertex = 999;
    m.update_face_normal(f);
    EXPECT_EQ(m.faces()[f].normal, Vec3());
    EXPECT_EQ(m.face_area(f), 0.0f);
    // The centre and the plane use the ids that exist.
    EXPECT_EQ(m.face_center(f), Vec3(1.0f / 3, 2.0f / 3, 0));
    EXPECT_EQ(m.ring_normal(std::vector<std::uint32_t>{0, 999, 2}), Vec3());
}

TEST(QueriesTest, NewellNormalInDoublePrecision) {
    // Far from the origin, a float Newell sum loses the normal; the double sum keeps it.
    Mesh m;
    const float big = 1.0e6f;
    const auto v =
        add_points(m, {{big, big, 0}, {big + 0.5f, big, 0}, {big + 0.5f, big + 0.5f, 0.0f}});
    const std::uint32_t f = *m.add_triangle(v[0], v[1], v[2]);
    EXPECT_EQ(m.faces()[f].normal, Vec3(0, 0, 1));
}

TEST(QueriesTest, PlanarityTable) {
    struct Case {
        float lift;
        float tol;
        bool planar;
    };
    const Case cases[] = {
        {0.002f, 0.001f, false}, {0.002f, 0.01f, true}, {0.0f, -1.0f, true}, {0.002f, NAN, false}};
    for (const Case& c : cases) {
        Mesh m;
        const auto v = add_points(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, c.lift}});
        const std::uint32_t f = *m.add_quad(v[0], v[1], v[2], v[3]);
        EXPECT_EQ(m.is_face_planar(f, c.tol), c.planar) << c.lift << " " << c.tol;
    }
    Mesh m;
    const auto v = add_points(m, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 50}});
    EXPECT_TRUE(m.is_face_planar(*m.add_quad(v[0], v[1], v[2], v[3]), 0.0f));
    const auto t = add_points(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_TRUE(m.is_face_planar(*m.add_triangle(t[0], t[1], t[2]), 0.0f));
}

TEST(QueriesTest, CornerUvsAllOrNothing) {
    Mesh m;
    const std::uint32_t f = add_unit_square(m);
    std::vector<Uv> uvs;
    EXPECT_FALSE(m.face_corner_uvs(f, uvs));
    ASSERT_TRUE(m.set_face_uvs(f, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    ASSERT_TRUE(m.face_corner_uvs(f, uvs));
    ASSERT_EQ(uvs.size(), 4u);
    EXPECT_EQ(uvs[2].u, 1.0f);
    m.clear_corner_uv(1);
    EXPECT_FALSE(m.face_corner_uvs(f, uvs));
    EXPECT_TRUE(uvs.empty());
}

TEST(QueriesTest, EdgeQueries) {
    Mesh m;
    const std::uint32_t f = add_unit_square(m);
    std::uint32_t a = 9, b = 9;
    EXPECT_TRUE(m.edge_endpoints(0, a, b));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 1u);
    EXPECT_FLOAT_EQ(m.edge_length(1), 1.0f);
    Vec3 mid;
    EXPECT_TRUE(m.edge_midpoint(1, mid));
    EXPECT_EQ(mid, Vec3(1, 0.5f, 0));
    EXPECT_EQ(m.edge_faces(0), std::vector<std::uint32_t>{f});  // naked: one face
    // The twin names a vertex beyond the array: false, but both ids written.
    m.half_edges().write(4).vertex = 500;
    a = b = 9;
    EXPECT_FALSE(m.edge_endpoints(0, a, b));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 500u);
    EXPECT_EQ(m.edge_length(0), 0.0f);
    mid = {7, 7, 7};
    EXPECT_FALSE(m.edge_midpoint(0, mid));
    EXPECT_EQ(mid, Vec3(7, 7, 7));
    // An unusable edge leaves the outputs alone.
    a = b = 9;
    EXPECT_FALSE(m.edge_endpoints(77, a, b));
    EXPECT_EQ(a, 9u);
    // Both half-edges on the same face: listed once.
    m.half_edges().write(4).face = f;
    EXPECT_EQ(m.edge_faces(0), std::vector<std::uint32_t>{f});
}

TEST(QueriesTest, HalfEdgeFaceTests) {
    Mesh m;
    const std::uint32_t f = add_unit_square(m);
    EXPECT_TRUE(m.half_edge_has_face(0));
    EXPECT_FALSE(m.half_edge_has_face(4));  // outer ring
    m.half_edges().write(0).alive = 0;
    EXPECT_TRUE(m.half_edge_has_face(0));
    EXPECT_FALSE(m.live_half_edge_has_face(0));
    m.faces().write(f).alive = 0;
    EXPECT_FALSE(m.half_edge_has_face(1));
    EXPECT_FALSE(m.half_edge_has_face(999));
}

TEST(QueriesTest, NakedEdgesLoneLinkedAndDamaged) {
    Mesh m;
    EXPECT_TRUE(m.naked_edges().empty());
    EXPECT_EQ(m.count_naked_edges(), 0u);
    const auto v = add_points(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    m.add_triangle(v[0], v[1], v[2]);
    EXPECT_EQ(m.naked_edge_count(), 3u);
    m.add_triangle(v[0], v[2], v[3]);
    join_sides(m, 2, 3);
    EXPECT_EQ(m.naked_edge_count(), 4u);
    EXPECT_EQ(m.naked_edges(), (std::vector<std::uint32_t>{0, 1, 4, 5}));
    // An edge whose twin is unset is neither naked nor counted.
    m.half_edges().write(m.edges()[0].half_edge).twin = kNoId;
    EXPECT_EQ(m.naked_edges(), (std::vector<std::uint32_t>{1, 4, 5}));
    // An edge beside an erased face is naked.
    m.faces().write(1).alive = 0;
    EXPECT_EQ(m.naked_edges(), (std::vector<std::uint32_t>{1, 2, 4, 5}));
}

Mesh many_triangles(std::uint32_t edges) {
    Mesh m;
    const auto v = add_points(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    for (std::uint32_t i = 0; i < edges / 3; ++i) m.add_triangle(v[0], v[1], v[2]);
    // Make some of them covered on both sides so the list is not every edge.
    for (std::uint32_t e = 0; e + 3 < m.edges().size(); e += 97) {
        const std::uint32_t t = m.half_edges()[m.edges()[e].half_edge].twin;
        m.half_edges().write(t).face = 0;
    }
    return m;
}

TEST(QueriesTest, NakedEdgesSerialChunkedAndOnWorkerAgree) {
    for (std::uint32_t n : {65535u, 65536u * 2}) {
        const Mesh m = many_triangles(n);
        std::vector<std::uint32_t> expect;
        for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
            if (m.is_naked_edge(e)) expect.push_back(e);
        }
        EXPECT_EQ(m.naked_edges(), expect);
        std::vector<std::uint32_t> on_worker;
        std::thread t([&] {
            background::enter_worker(false, nullptr, nullptr);
            on_worker = m.naked_edges();
            background::leave_worker();
        });
        t.join();
        EXPECT_EQ(on_worker, expect);
        EXPECT_LT(expect.size(), m.edges().size());
    }
}

TEST(QueriesTest, SignedVolumeOfCubes) {
    for (Vec3 o : {Vec3(0, 0, 0), Vec3(100, -50, 7)}) {
        Mesh m;
        add_unit_cube(m, o);
        EXPECT_NEAR(m.signed_volume(), 1.0f, 1e-5f);
        Mesh r;
        add_unit_cube(r, o, true);
        EXPECT_NEAR(r.signed_volume(), -1.0f, 1e-5f);
    }
    EXPECT_EQ(Mesh().signed_volume(), 0.0f);
}

TEST(QueriesTest, PointOnFacePlaneAndFacesUsingVertices) {
    Mesh m;
    const std::uint32_t f = add_unit_square(m);
    const std::uint32_t g = add_unit_square(m, 0, 5);
    EXPECT_TRUE(m.point_on_face_plane(f, {3, 3, 0.00005f}, 1e-4f));
    EXPECT_FALSE(m.point_on_face_plane(f, {3, 3, 0.001f}, 1e-4f));
    EXPECT_FALSE(m.point_on_face_plane(77, {0, 0, 0}, 1));
    EXPECT_EQ(m.faces_using_vertices({2, 999}), std::vector<std::uint32_t>{f});
    EXPECT_EQ(m.faces_using_vertices({5, 0}), (std::vector<std::uint32_t>{f, g}));
    m.faces().write(f).alive = 0;
    EXPECT_EQ(m.faces_using_vertices({0, 1, 2}), std::vector<std::uint32_t>{});
}

// With a current spatial index the faces at a few vertices come from its point queries; the
// list must be the scan's, also for a ring the index cannot read (it loops without coming
// back to its first half-edge) and a ring naming a vertex past the end.
TEST(QueriesTest, FacesUsingVerticesReadTheIndexWithTheScansResult) {
    Mesh m;
    constexpr std::uint32_t n = 20;
    std::vector<std::uint32_t> v;
    for (std::uint32_t j = 0; j <= n; ++j) {
        for (std::uint32_t i = 0; i <= n; ++i) v.push_back(m.add_vertex({float(i), float(j), 0}));
    }
    const auto at = [&](std::uint32_t i, std::uint32_t j) { return v[j * (n + 1) + i]; };
    for (std::uint32_t j = 0; j < n; ++j) {
        for (std::uint32_t i = 0; i < n; ++i) m.add_quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    }
    m.link_shared_edges();
    // Face 45 loops h1 -> h2 -> h3 -> h1; face 300 names a vertex past the end.
    const std::vector<std::uint32_t> looped = m.face_half_edges(45);
    m.half_edges().write(looped[3]).next = looped[1];
    const std::vector<std::uint32_t> broken = m.face_half_edges(300);
    m.half_edges().write(broken[2]).vertex = 100000;
    const std::vector<std::vector<std::uint32_t>> cases = {
        {at(5, 2)},                        // the looped face's corner after its first
        {at(3, 3), at(3, 3), 100000, at(0, 0)},  // repeats, past the end, a grid corner
        {at(0, 15), at(1, 15), at(10, 10)},
        {at(20, 20)},
    };
    Mesh indexed = m;
    indexed.caches() = Mesh::CacheSlots{};
    ASSERT_NE(indexed.spatial_index(), nullptr);
    ASSERT_NE(current_spatial_index(indexed), nullptr);
    m.caches() = Mesh::CacheSlots{};
    for (const std::vector<std::uint32_t>& ids : cases) {
        SCOPED_TRACE(ids.front());
        EXPECT_EQ(indexed.faces_using_vertices(ids), m.faces_using_vertices(ids));
    }
    EXPECT_EQ(indexed.faces_using_vertices({at(5, 2)}), (std::vector<std::uint32_t>{24, 25, 44, 45}));
    EXPECT_EQ(indexed.faces_using_vertices({at(20, 20)}), std::vector<std::uint32_t>{399});
}

TEST(QueriesTest, RingMeasures) {
    Mesh m;
    add_points(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    EXPECT_FLOAT_EQ(m.ring_area({0, 1, 2, 3}), 1.0f);
    EXPECT_FLOAT_EQ(m.ring_area({3, 2, 1, 0}), 1.0f);
    EXPECT_EQ(m.ring_area({0, 1}), 0.0f);
    EXPECT_EQ(m.ring_normal(std::vector<std::uint32_t>{0, 1, 2, 3}), Vec3(0, 0, 1));
    EXPECT_EQ(m.ring_normal(std::vector<std::uint32_t>{3, 2, 1, 0}), Vec3(0, 0, -1));
    EXPECT_EQ(shoelace_sum({0, 1, 1, 0}, {0, 0, 1, 1}), 2.0f);
    EXPECT_EQ(shoelace_sum({0, 0, 1, 1}, {0, 1, 1, 0}), -2.0f);
    EXPECT_EQ(shoelace_sum({}, {}), 0.0f);
}

TEST(QueriesTest, SegmentsClosestApproach) {
    float s = -1, t = -1;
    EXPECT_TRUE(
        segments_closest_approach({-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, 1e-4f, s, t));
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    s = t = -1;
    EXPECT_FALSE(segments_closest_approach({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, 1, s, t));
    EXPECT_EQ(s, -1.0f);
    EXPECT_EQ(t, -1.0f);
    EXPECT_FALSE(
        segments_closest_approach({0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {2, -1, 0}, 0.5f, s, t));
    EXPECT_FLOAT_EQ(s, 1.0f);
    EXPECT_FLOAT_EQ(t, 0.5f);
}

TEST(QueriesTest, FindEdgeAt) {
    Mesh m;
    add_unit_square(m);
    EXPECT_EQ(m.find_edge_at({0.5f, 0, 0}, 0.0f), 0u);  // exactly on edge 0
    EXPECT_EQ(m.find_edge_at({0.5f, 0.01f, 0}, 0.001f), kNoId);
    EXPECT_EQ(m.find_edge_at({0.5f, 0.0005f, 0}, 0.001f), 0u);
    EXPECT_EQ(m.find_edge_at({0.5f, 0, 0}, -1.0f), kNoId);
    m.set_edge_seam(0, 1);
    EXPECT_EQ(m.find_edge_at({0.5f, 0, 0}, 0.001f), kNoId);
    // Equal distance to the corner's two edges: the later id wins.
    EXPECT_EQ(m.find_edge_at({1, 1, 0}, 0.001f), 2u);
}

}  // namespace
}  // namespace zelkor
