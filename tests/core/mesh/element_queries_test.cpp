// Vertex fans (closed at a box corner, open at a square corner, backward part in front),
// edges and faces around a vertex, the drawn-edge listing and the total area.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/mesh/mesh.h"
#include "tests/core/mesh/mesh_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::add_points;
using testing_fixtures::add_unit_cube;
using testing_fixtures::add_unit_square;

TEST(VertexFans, ClosedAtABoxCorner) {
    Mesh m;
    add_unit_cube(m);
    m.link_shared_edges();
    for (std::uint32_t v = 0; v < 8; ++v) {
        const auto fan = m.vertex_half_edges(v);
        ASSERT_EQ(fan.size(), 3u) << v;
        bool closed = false;
        m.walk_vertex_fan(fan[0], &closed);
        EXPECT_TRUE(closed);
        for (std::uint32_t h : fan) EXPECT_EQ(m.half_edges()[h].vertex, v);
        EXPECT_EQ(m.vertex_edges(v).size(), 3u);
        EXPECT_EQ(m.vertex_faces(v).size(), 3u);
        // Consecutive members turn one way: next(twin(h_i)) = h_{i+1}.
        for (std::size_t i = 0; i + 1 < fan.size(); ++i) {
            EXPECT_EQ(m.half_edges()[m.half_edges()[fan[i]].twin].next, fan[i + 1]);
        }
    }
}

TEST(VertexFans, OpenAtASquareCornerAndAcrossAStrip) {
    Mesh m;
    add_unit_square(m);
    const auto fan = m.vertex_half_edges(0);
    ASSERT_EQ(fan.size(), 1u);
    EXPECT_EQ(m.vertex_edges(0).size(), 2u);  // its own edge and the incoming boundary edge
    EXPECT_EQ(m.vertex_faces(0), (std::vector<std::uint32_t>{0}));
    bool closed = true;
    EXPECT_EQ(m.edges_around_origin(fan[0], &closed).size(), 2u);
    EXPECT_FALSE(closed);

    // Three squares around a shared corner at (1, 1), linked: the walk from the middle
    // square reaches both neighbours, the backward find first in the list.
    Mesh s;
    const auto v = add_points(
        s,
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {1, 2, 0}, {2, 2, 0}});
    const std::uint32_t a = *s.add_quad(v[0], v[1], v[4], v[3]);
    const std::uint32_t b = *s.add_quad(v[1], v[2], v[5], v[4]);
    const std::uint32_t c = *s.add_quad(v[4], v[5], v[7], v[6]);
    s.link_shared_edges();
    const auto around = s.vertex_half_edges(v[4]);
    ASSERT_EQ(around.size(), 3u);
    std::vector<std::uint32_t> faces;
    for (std::uint32_t h : around) faces.push_back(s.half_edges()[h].face);
    EXPECT_TRUE(faces == (std::vector<std::uint32_t>{a, b, c}) ||
                faces == (std::vector<std::uint32_t>{c, b, a}));
    EXPECT_EQ(s.vertex_faces(v[4]), (std::vector<std::uint32_t>{a, b, c}));
    EXPECT_EQ(s.vertex_edges(v[4]).size(), 4u);
    // The same fan from any member, in the same rotational order.
    for (std::uint32_t h : around) EXPECT_EQ(s.walk_vertex_fan(h), around);
    EXPECT_EQ(s.edges_around_origin(around[0]).size(), 4u);
}

TEST(VertexFans, DeadOrUnusedVertexGivesNothing) {
    Mesh m;
    add_unit_square(m);
    const std::uint32_t lone = m.add_vertex({5, 5, 5});
    m.vertices().write(1).alive = 0;
    EXPECT_TRUE(m.vertex_half_edges(lone).empty());
    EXPECT_TRUE(m.vertex_half_edges(1).empty());
    EXPECT_TRUE(m.vertex_edges(1).empty());
    EXPECT_TRUE(m.vertex_faces(99).empty());
    EXPECT_TRUE(m.walk_vertex_fan(kNoId).empty());
}

TEST(ElementListings, VisibleEdgesAndTotalArea) {
    Mesh m;
    add_unit_cube(m);
    m.set_edge_seam(2, 1);
    m.set_edge_visible(5, 0);
    m.edges().write(7).alive = 0;
    const auto shown = m.visible_edges();
    EXPECT_EQ(shown.size(), m.edges().size() - 3);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 2u), 0);
    EXPECT_FLOAT_EQ(m.total_area(), 6.0f);
    m.erase_face(0);
    EXPECT_FLOAT_EQ(m.total_area(), 5.0f);
}

}  // namespace
}  // namespace zelkor
