// Splicing vertices into the faces along a segment: both faces of a shared side, the order of
// the ids on each, flags carried by geometry, faces left alone, and when the old side retires.
#include "core/edit/vertex_splice.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/mesh/mesh.h"
#include "edit_fixtures.h"

namespace zelkor {
namespace {

std::uint32_t edge_between(const Mesh& m, std::uint32_t a, std::uint32_t b) {
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t x = kNoId, y = kNoId;
        if (m.edge_endpoints(e, x, y) && std::min(x, y) == std::min(a, b) &&
            std::max(x, y) == std::max(a, b)) {
            return e;
        }
    }
    return kNoId;
}

// The ring rotated to start at `from`.
std::vector<std::uint32_t> ring_from(const Mesh& m, std::uint32_t face, std::uint32_t from) {
    std::vector<std::uint32_t> ring = m.face_vertices(face);
    const auto it = std::find(ring.begin(), ring.end(), from);
    if (it != ring.end()) std::rotate(ring.begin(), it, ring.end());
    return ring;
}

// Two unit squares side by side sharing the side from (1, 0) to (1, 1), plus two loose
// vertices on that side.
struct SideBySide {
    Mesh mesh;
    std::uint32_t v[6];  // (0,0) (1,0) (2,0) (2,1) (1,1) (0,1)
    std::uint32_t left, right;
    std::uint32_t p, q;  // (1, 0.25) and (1, 0.75)

    SideBySide() {
        const Vec3 at[6] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {0, 1, 0}};
        for (int i = 0; i < 6; ++i) v[i] = mesh.add_vertex(at[i]);
        left = *mesh.add_quad(v[0], v[1], v[4], v[5]);
        right = *mesh.add_quad(v[1], v[2], v[3], v[4]);
        mesh.link_shared_edges();
        mesh.set_face_material(left, 2);
        mesh.set_face_material(right, 6);
        p = mesh.add_vertex({1, 0.25f, 0});
        q = mesh.add_vertex({1, 0.75f, 0});
    }
    SegmentSplice shared_side() const { return {{1, 0, 0}, {1, 1, 0}, {p, q}}; }
};

TEST(VertexSplice, BothFacesOfASharedSideTakeTheVerticesInTheirOwnOrder) {
    SideBySide s;
    const std::uint32_t side = edge_between(s.mesh, s.v[1], s.v[4]);
    s.mesh.set_edge_seam(side, 1);
    s.mesh.set_edge_soft(edge_between(s.mesh, s.v[0], s.v[1]), 1);
    EXPECT_EQ(s.mesh.splice_vertices_into_faces(s.shared_side()), 2u);
    EXPECT_FALSE(s.mesh.faces()[s.left].alive);
    EXPECT_FALSE(s.mesh.faces()[s.right].alive);
    std::uint32_t new_left = kNoId, new_right = kNoId;
    for (std::uint32_t f : s.mesh.alive_faces()) {
        (s.mesh.faces()[f].material == 2 ? new_left : new_right) = f;
    }
    ASSERT_NE(new_left, kNoId);
    ASSERT_NE(new_right, kNoId);
    // The left square runs up its right side, the right square runs down its left side.
    EXPECT_EQ(ring_from(s.mesh, new_left, s.v[0]),
              (std::vector<std::uint32_t>{s.v[0], s.v[1], s.p, s.q, s.v[4], s.v[5]}));
    EXPECT_EQ(ring_from(s.mesh, new_right, s.v[1]),
              (std::vector<std::uint32_t>{s.v[1], s.v[2], s.v[3], s.v[4], s.q, s.p}));
    EXPECT_EQ(s.mesh.faces()[new_right].material, 6);
    // Flags follow the sides by position: the pieces of the seam side are seams, the soft
    // bottom side stays soft, the others stay plain.
    for (std::uint32_t h : s.mesh.face_half_edges(new_left)) {
        const HalfEdge& he = s.mesh.half_edges()[h];
        const Edge& e = s.mesh.edges()[he.edge];
        const Vec3 a = s.mesh.vertices()[he.vertex].position();
        const Vec3 b = s.mesh.vertices()[s.mesh.half_edges()[he.next].vertex].position();
        const bool on_shared = a.x == 1.0f && b.x == 1.0f;
        const bool bottom = a.y == 0.0f && b.y == 0.0f;
        EXPECT_EQ(e.seam, on_shared ? 1 : 0);
        EXPECT_EQ(e.soft, bottom ? 1 : 0);
    }
    // No face runs straight from (1, 0) to (1, 1) any more: the old side is retired.
    EXPECT_FALSE(s.mesh.edges()[side].alive);
    EXPECT_EQ(s.mesh.face_area(new_left), 1.0f);
}

TEST(VertexSplice, FacesHoldingAVertexAreLeftAloneAndKeepTheOldSide) {
    SideBySide s;
    // A third face runs along the side and already holds one of the spliced ids: it is
    // skipped, so a face still runs straight along the old side.
    const std::uint32_t r = s.mesh.add_vertex({1.5f, 0.5f, 1});
    SegmentSplice splice = s.shared_side();
    splice.vertices = {s.p, r};
    const std::uint32_t side = edge_between(s.mesh, s.v[1], s.v[4]);
    const std::uint32_t holder = *s.mesh.add_triangle(s.v[4], s.v[1], r);
    EXPECT_EQ(s.mesh.splice_vertices_into_faces(splice), 2u);
    EXPECT_TRUE(s.mesh.faces()[holder].alive);
    EXPECT_EQ(s.mesh.face_vertices(holder), (std::vector<std::uint32_t>{s.v[4], s.v[1], r}));
    EXPECT_TRUE(s.mesh.edges()[side].alive) << "a face still runs between the two ends";
}

TEST(VertexSplice, NothingToSpliceOrNoFaceAlongTheSegment) {
    SideBySide s;
    const std::uint64_t faces = s.mesh.faces().size();
    EXPECT_EQ(s.mesh.splice_vertices_into_faces({{1, 0, 0}, {1, 1, 0}, {}}), 0u);
    EXPECT_EQ(s.mesh.splice_vertices_into_faces({{5, 0, 0}, {5, 1, 0}, {s.p}}), 0u);
    // Ends must both match, closer than 1e-4.
    EXPECT_EQ(s.mesh.splice_vertices_into_faces({{1, 0, 0}, {1, 1.0002f, 0}, {s.p}}), 0u);
    EXPECT_EQ(s.mesh.faces().size(), faces);
    EXPECT_TRUE(s.mesh.faces()[s.left].alive);
    EXPECT_TRUE(s.mesh.faces()[s.right].alive);
}

}  // namespace
}  // namespace zelkor
