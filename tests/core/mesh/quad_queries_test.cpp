// Quad readings of faces, ring edges, vertex valence and the quad loop.
#include "core/mesh/quad_queries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "query_fixtures.h"

namespace zelkor {
namespace {

using query_fixtures::add_quad_grid;
using query_fixtures::edge_between;

// A fan of three triangles around vertex 0 whose two inner edges are soft
// (faces 0..2), a triangle whose only soft edge is on the boundary (3), a
// quad (4) joined to a triangle (5) across a soft edge, and a dead quad (6).
struct QuadCases {
    Mesh m;
    QuadCases() {
        const Vec3 p[] = {{0, 0, 0},  {1, 0, 0},  {1, 1, 0},    {0, 1, 0},  {-1, 1, 0},
                          {5, 0, 0},  {6, 0, 0},  {5, 1, 0},    {10, 0, 0}, {11, 0, 0},
                          {11, 1, 0}, {10, 1, 0}, {12, 0.5f, 0}};
        for (const Vec3 v : p) m.add_vertex(v);
        m.add_triangle(0, 1, 2);
        m.add_triangle(0, 2, 3);
        m.add_triangle(0, 3, 4);
        m.add_triangle(5, 6, 7);
        m.add_quad(8, 9, 10, 11);
        m.add_triangle(9, 12, 10);
        m.link_shared_edges();
        m.set_edge_soft(edge_between(m, 0, 2), 1);
        m.set_edge_soft(edge_between(m, 0, 3), 1);
        m.set_edge_soft(edge_between(m, 5, 6), 1);
        m.set_edge_soft(edge_between(m, 9, 10), 1);
        m.erase_face(m.add_quad(m.add_vertex({20, 0, 0}), m.add_vertex({21, 0, 0}),
                                m.add_vertex({21, 1, 0}), m.add_vertex({20, 1, 0}))
                         .value());
    }
};

TEST(QuadQueries, FacesThatStandForNoQuad) {
    const QuadCases q;
    // 1: the fan's middle triangle, two soft edges; 3: soft boundary edge;
    // 5: soft edge to a quad; 6: dead; 99 and kNoId: unknown.
    for (const std::uint32_t face : {1u, 3u, 5u, 6u, 99u, kNoId}) {
        EXPECT_FALSE(quad_at(q.m, face).valid) << face;
        EXPECT_FALSE(is_quad(q.m, face)) << face;
        EXPECT_FALSE(quad_diagonal(q.m, face).valid) << face;
    }
    // The fan's outer triangles have one soft edge each, shared with the
    // middle triangle: each reads as a quad with it.
    const QuadInfo outer = quad_at(q.m, 0);
    ASSERT_TRUE(outer.valid);
    EXPECT_EQ(outer.face1, 1u);
    EXPECT_FALSE(outer.native);
}

TEST(QuadQueries, NativeQuadReadsInRingOrderWithItsDiagonals) {
    Mesh m;
    for (const Vec3 p : std::initializer_list<Vec3>{{3, 0, 0}, {4, 0, 0}, {4, 2, 0}, {3, 2, 0}}) {
        m.add_vertex(p);
    }
    const std::uint32_t face = *m.add_quad(0, 1, 2, 3);  // a 1 by 2 rectangle
    EXPECT_TRUE(is_quad(m, face));
    const QuadDiagonals d = quad_diagonal(m, face);
    ASSERT_TRUE(d.valid);
    const std::vector<std::uint32_t> ring = m.face_vertices(face);
    EXPECT_EQ(d.diagonal0_first, ring[0]);
    EXPECT_EQ(d.diagonal0_second, ring[2]);
    EXPECT_EQ(d.diagonal1_first, ring[1]);
    EXPECT_EQ(d.diagonal1_second, ring[3]);
    EXPECT_FLOAT_EQ(d.length0, std::sqrt(5.0f));
    EXPECT_FLOAT_EQ(d.length1, std::sqrt(5.0f));
    EXPECT_TRUE(d.first_not_longer);  // a tie counts for diagonal 0

    // Stretching corner 2 makes diagonal 0 the longer one.
    m.vertices().write(2).x = 9.0f;
    EXPECT_FALSE(quad_diagonal(m, face).first_not_longer);

    const QuadInfo q = quad_at(m, face);
    ASSERT_TRUE(q.valid);
    EXPECT_TRUE(q.native);
    EXPECT_EQ(q.face0, face);
    EXPECT_EQ(q.face1, kNoId);
    EXPECT_EQ(q.diagonal_edge, kNoId);
    EXPECT_TRUE(std::equal(ring.begin(), ring.end(), q.corners));
}

TEST(QuadQueries, TrianglePairReadsAsOneQuadFromEitherSide) {
    Mesh m;
    for (const Vec3 p : std::initializer_list<Vec3>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) {
        m.add_vertex(p);
    }
    const std::uint32_t a = *m.add_triangle(0, 1, 2);
    const std::uint32_t b = *m.add_triangle(0, 2, 3);
    m.link_shared_edges();
    const std::uint32_t diagonal = edge_between(m, 0, 2);
    EXPECT_FALSE(quad_at(m, a).valid) << "a hard diagonal declares no quad";
    m.set_edge_soft(diagonal, 1);

    struct Case {
        std::uint32_t face, other;
        std::uint32_t corners[4];
    };
    // Each list starts at the diagonal's first end and follows the asked
    // triangle's winding.
    for (const Case c : {Case{a, b, {2, 3, 0, 1}}, Case{b, a, {0, 1, 2, 3}}}) {
        EXPECT_FALSE(is_quad(m, c.face));
        EXPECT_FALSE(quad_diagonal(m, c.face).valid);
        const QuadInfo q = quad_at(m, c.face);
        ASSERT_TRUE(q.valid) << c.face;
        EXPECT_FALSE(q.native);
        EXPECT_EQ(q.face0, c.face);
        EXPECT_EQ(q.face1, c.other);
        EXPECT_EQ(q.diagonal_edge, diagonal);
        EXPECT_TRUE(std::equal(q.corners, q.corners + 4, c.corners)) << c.face;
    }
}

TEST(QuadQueries, PentagonStandsForNoQuad) {
    Mesh m;
    for (const Vec3 p : std::initializer_list<Vec3>{
             {10, 0, 0}, {11, 0, 0}, {11.5f, 1, 0}, {10.5f, 2, 0}, {9.5f, 1, 0}}) {
        m.add_vertex(p);
    }
    const std::uint32_t face = *m.add_ngon({0, 1, 2, 3, 4});
    EXPECT_FALSE(is_quad(m, face));
    EXPECT_FALSE(quad_diagonal(m, face).valid);
    EXPECT_FALSE(quad_at(m, face).valid);
}

TEST(MeshFaceEdges, RingOrderFromTheFirstHalfEdge) {
    Mesh m;
    const std::vector<std::uint32_t> faces = add_quad_grid(m, 2, 1);
    for (const std::uint32_t f : faces) {
        const std::vector<std::uint32_t> ring = m.face_vertices(f);
        const std::vector<std::uint32_t> edges = m.face_edges(f);
        ASSERT_EQ(edges.size(), ring.size());
        for (std::size_t i = 0; i < ring.size(); ++i) {
            EXPECT_EQ(edges[i], edge_between(m, ring[i], ring[(i + 1) % ring.size()])) << i;
        }
    }
    // The shared side is one edge, listed by both faces.
    const std::vector<std::uint32_t> left = m.face_edges(faces[0]);
    const std::vector<std::uint32_t> right = m.face_edges(faces[1]);
    EXPECT_EQ(left[1], right[3]);
    m.erase_face(faces[1]);
    for (const std::uint32_t f : {faces[1], 99u, kNoId}) EXPECT_TRUE(m.face_edges(f).empty()) << f;
}

TEST(MeshFaceEdges, ARingThatNeverClosesGivesNothing) {
    Mesh m;
    const std::uint32_t face =
        *m.add_triangle(m.add_vertex({0, 0, 0}), m.add_vertex({1, 0, 0}), m.add_vertex({0, 1, 0}));
    const std::vector<std::uint32_t> hs = m.face_half_edges(face);
    ASSERT_EQ(hs.size(), 3u);
    // The third half-edge leads back to the second: the walk circles without
    // returning to the first and is cut off at the half-edge count.
    m.half_edges().write(hs[2]).next = hs[1];
    EXPECT_TRUE(m.face_edges(face).empty());
    // A link out of the array ends the walk with what was gathered.
    m.half_edges().write(hs[2]).next = kNoId;
    EXPECT_EQ(m.face_edges(face).size(), 3u);
}

TEST(MeshVertexValence, CountsTheEdgesOfTheFan) {
    Mesh m;
    add_quad_grid(m, 2, 2);  // vertex (i, j) at id j * 3 + i
    struct Case {
        std::uint32_t vertex;
        std::size_t valence;
    };
    for (const Case c : {Case{4, 4}, Case{0, 2}, Case{1, 3}, Case{99, 0}, Case{kNoId, 0}}) {
        EXPECT_EQ(m.vertex_valence(c.vertex), c.valence) << c.vertex;
    }
    m.vertices().write(4).alive = 0;
    EXPECT_EQ(m.vertex_valence(4), 0u);
}

// A strip of three quads (faces 0..2) and a triangle (3) beyond its right end.
struct QuadStrip {
    Mesh m;
    std::uint32_t triangle = kNoId;
    QuadStrip() {
        add_quad_grid(m, 3, 1);  // vertex (i, j) at id j * 4 + i
        triangle = *m.add_triangle(3, m.add_vertex({4, 0.5f, 0}), 7);
        m.link_shared_edges();
    }
};

TEST(QuadLoop, KeepsTheQuadsOfTheLoopsThroughTheEdge) {
    const QuadStrip s;
    const std::vector<std::uint32_t> strip = {0, 1, 2};
    // Across a side between two quads, and across the side the triangle
    // shares with the last quad (the triangle seeds a loop too).
    EXPECT_EQ(quad_loop_faces(s.m, edge_between(s.m, 1, 5)), strip);
    EXPECT_EQ(quad_loop_faces(s.m, edge_between(s.m, 3, 7)), strip);
    // The face loop from the quad reaches the triangle; the quad loop leaves it out.
    const std::vector<std::uint32_t> loop = s.m.face_loop(1, edge_between(s.m, 1, 5));
    EXPECT_NE(std::find(loop.begin(), loop.end(), s.triangle), loop.end());
    // An edge of the triangle alone, an unknown edge and a dead edge.
    const std::uint32_t outer = edge_between(s.m, 3, 8);
    ASSERT_NE(outer, kNoId);
    EXPECT_TRUE(quad_loop_faces(s.m, outer).empty());
    EXPECT_TRUE(quad_loop_faces(s.m, 999).empty());
    EXPECT_TRUE(quad_loop_faces(s.m, kNoId).empty());
    Mesh dead = s.m;
    const std::uint32_t side = edge_between(dead, 1, 5);
    dead.edges().write(side).alive = 0;
    EXPECT_TRUE(quad_loop_faces(dead, side).empty());
}

}  // namespace
}  // namespace zelkor
