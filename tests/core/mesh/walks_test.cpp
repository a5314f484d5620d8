// Loops, rings, strips, surface walks, shrink and face-list edges on small linked meshes.
#include "core/mesh/walks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "mesh_fixtures.h"
#include "query_fixtures.h"

namespace zelkor {
namespace {

using query_fixtures::add_quad_grid;
using query_fixtures::edge_between;
using query_fixtures::face_side_edge;

// Looks for the first neighbouring pair whose left id is greater than or equal to the right one,
// so a repeat fails as well as a step down: {2, 5, 5} stops at 5, 5. Empty and one-element lists
// pass.
bool ascending_unique(const std::vector<std::uint32_t>& ids) {
    return std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<>()) == ids.end();
}

// Vertex id of grid point (i, j) of a flat grid with nx quads per row.
std::uint32_t grid_vertex(int nx, int i, int j) {
    // Each row holds nx + 1 vertices, one more than its quads: with nx = 3, point (1, 1) is 1 * 4
    // + 1 = 5. This holds only when the grid was the first thing added to the mesh.
    return std::uint32_t(j * (nx + 1) + i);
}

// The wrapped grid has no border, so nothing ends a walk early and each one must come back to its
// start after the 8 quads of its direction. Edge ids are sampled in steps of 7, passing over dead
// records.
TEST(EdgeLoops, TorusLoopsAndRingsCloseAfterEightEdges) {
    Mesh m;
    add_quad_grid(m, 8, 8, true);
    ASSERT_EQ(m.naked_edge_count(), 0u);
    for (std::uint32_t e = 0; e < m.edges().size(); e += 7) {
        if (!m.edges()[e].alive) continue;
        const auto loop = m.edge_loop(e);
        const auto ring = m.edge_ring(e);
        EXPECT_EQ(loop.size(), 8u) << e;
        EXPECT_EQ(ring.size(), 8u) << e;
        EXPECT_TRUE(std::binary_search(loop.begin(), loop.end(), e));
        EXPECT_TRUE(ascending_unique(loop));
        EXPECT_TRUE(ascending_unique(ring));
        // A loop and a ring through the same edge share only that edge.
        std::vector<std::uint32_t> common;
        // Needs both lists in ascending order, which the two checks above establish.
        std::set_intersection(loop.begin(), loop.end(), ring.begin(), ring.end(),
                              std::back_inserter(common));
        EXPECT_EQ(common, std::vector<std::uint32_t>{e});
    }
}

TEST(EdgeLoops, FlatGridStopsAtBoundaryVertices) {
    Mesh m;
    add_quad_grid(m, 3, 3);
    // The edge from vertex 5 to 6. Its loop runs straight on to 4 and to 7, which lie on the
    // border and end it, giving three edges.
    const std::uint32_t inner = edge_between(m, grid_vertex(3, 1, 1), grid_vertex(3, 2, 1));
    const auto loop = m.edge_loop(inner);
    const std::vector<std::uint32_t> expected_ids = {
        edge_between(m, grid_vertex(3, 0, 1), grid_vertex(3, 1, 1)), inner,
        edge_between(m, grid_vertex(3, 2, 1), grid_vertex(3, 3, 1))};
    // The loop comes back ordered by edge id, not in walking order, so the expected edges are
    // sorted before comparing.
    std::vector<std::uint32_t> expected = expected_ids;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(loop, expected);
    const std::uint32_t border = edge_between(m, grid_vertex(3, 0, 0), grid_vertex(3, 1, 0));
    EXPECT_EQ(m.edge_loop(border), std::vector<std::uint32_t>{border});
}

// Three edges meet at a cube corner, so none continues straight through it and each loop is its
// starting edge alone.
TEST(EdgeLoops, CubeCornersArePolesAndBadIdsAreEmpty) {
    Mesh m;
    testing_fixtures::add_unit_cube(m);
    m.link_shared_edges();
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        if (m.edges()[e].alive) {
            EXPECT_EQ(m.edge_loop(e), std::vector<std::uint32_t>{e});
        }
    }
    EXPECT_TRUE(m.edge_loop(999999).empty());
    EXPECT_TRUE(m.edge_ring(999999).empty());
    // With all six faces erased, edge 0 yields an empty loop, no longer itself alone.
    m.erase_face(0);
    m.erase_face(1);
    m.erase_face(2);
    m.erase_face(3);
    m.erase_face(4);
    m.erase_face(5);
    EXPECT_TRUE(m.edge_loop(0).empty());
}

// Three unit quads along x followed by a triangle; returns the faces.
std::vector<std::uint32_t> strip_with_triangle(Mesh& m) {
    // Bottom and top points are added in turns, and the tests work out vertex ids from that order,
    // so the mesh must be empty on entry. Linking at the end lets neighbouring faces share one
    // edge record.
    std::vector<std::uint32_t> bottom;
    std::vector<std::uint32_t> top;
    for (int i = 0; i <= 3; ++i) {
        bottom.push_back(m.add_vertex({float(i), 0.0f, 0.0f}));
        top.push_back(m.add_vertex({float(i), 1.0f, 0.0f}));
    }
    const std::uint32_t tip = m.add_vertex({4.0f, 0.5f, 0.0f});
    std::vector<std::uint32_t> faces;
    for (int i = 0; i < 3; ++i) {
        faces.push_back(*m.add_quad(bottom[i], bottom[i + 1], top[i + 1], top[i]));
    }
    faces.push_back(*m.add_triangle(bottom[3], tip, top[3]));
    m.link_shared_edges();
    return faces;
}

TEST(EdgeRings, StripStopsAtTheTriangle) {
    Mesh m;
    strip_with_triangle(m);
    // Vertices: bottom i is 2i, top i is 2i + 1.
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 0; i <= 3; ++i) expected.push_back(edge_between(m, 2 * i, 2 * i + 1));
    std::sort(expected.begin(), expected.end());
    // After sorting, expected[0] is the upright with the lowest id, not necessarily the one at x =
    // 0. The second query starts inside the strip and so has to walk both ways.
    EXPECT_EQ(m.edge_ring(expected[0]), expected);
    EXPECT_EQ(m.edge_ring(edge_between(m, 2, 3)), expected);
}

// The edge picks the direction of the strip and must be a side of the given face. The triangle has
// no opposite side to leave by, yet it is still listed as the last face.
TEST(FaceLoops, StripIncludesTheEndFaceAndRefusesForeignEdges) {
    Mesh m;
    const auto faces = strip_with_triangle(m);
    const std::uint32_t shared = edge_between(m, 2, 3);  // between quads 0 and 1
    std::vector<std::uint32_t> all = faces;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(m.face_loop(faces[0], shared), all);
    EXPECT_EQ(m.face_loop(faces[1], shared), all);
    // The long sides lead nowhere: the strip across them is the face alone.
    EXPECT_EQ(m.face_loop(faces[1], edge_between(m, 2, 4)), std::vector<std::uint32_t>{faces[1]});
    EXPECT_TRUE(m.face_loop(faces[0], edge_between(m, 4, 5)).empty());  // not on face 0
    EXPECT_TRUE(m.face_loop(99, shared).empty());
}

TEST(SurfaceWalks, SoftSeamAndCoplanarRules) {
    // A square split by its diagonal, then a third triangle folded up along a side.
    Mesh m;
    const std::uint32_t a = m.add_vertex({0, 0, 0});
    const std::uint32_t b = m.add_vertex({1, 0, 0});
    const std::uint32_t c = m.add_vertex({1, 1, 0});
    const std::uint32_t d = m.add_vertex({0, 1, 0});
    const std::uint32_t up = m.add_vertex({0.5f, 2.0f, 1.0f});
    const std::uint32_t f0 = *m.add_triangle(a, b, c);
    const std::uint32_t f1 = *m.add_triangle(a, c, d);
    const std::uint32_t f2 = *m.add_triangle(d, c, up);
    m.link_shared_edges();
    // Edges are looked up after linking, since linking can merge two records and leave an id taken
    // earlier dead.
    const std::uint32_t diagonal = edge_between(m, a, c);
    const std::uint32_t fold = edge_between(m, c, d);
    EXPECT_EQ(m.surface_faces(f0, false, 0.999f), std::vector<std::uint32_t>{f0});  // hard
    m.set_edge_soft(diagonal, 1);
    EXPECT_EQ(m.surface_faces(f0, false, 0.999f), (std::vector<std::uint32_t>{f0, f1}));
    // The fold is not soft, so the seam flag alone opens it. The third triangle's unit normal has
    // a dot product of about 0.71 with the flat ones, below the 0.999 passed, so the walk with
    // true stops there.
    m.set_edge_seam(fold, 1);
    EXPECT_EQ(m.surface_faces(f0, false, 0.999f), (std::vector<std::uint32_t>{f0, f1, f2}));
    EXPECT_EQ(m.surface_faces(f0, true, 0.999f), (std::vector<std::uint32_t>{f0, f1}));
    EXPECT_TRUE(m.surface_faces(77, false, 0.999f).empty());
    // The folded triangle is reached only through f1, so erasing f1 cuts off both.
    m.erase_face(f1);
    EXPECT_EQ(m.surface_faces(f0, false, 0.999f), std::vector<std::uint32_t>{f0});
}

TEST(SurfaceWalks, AnyHardRecordOnAVertexPairBlocksTheCrossing) {
    // Two triangles on the same vertex pair but never linked: each keeps its own edge record.
    Mesh m;
    const auto v = testing_fixtures::add_points(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    const std::uint32_t f0 = *m.add_triangle(v[0], v[1], v[2]);
    const std::uint32_t f1 = *m.add_triangle(v[0], v[2], v[3]);
    const std::uint32_t e0 = face_side_edge(m, f0, 2);  // c -> a on f0
    const std::uint32_t e1 = face_side_edge(m, f1, 0);  // a -> c on f1
    // Were the records one and the same, the flags set below would land on a single edge and the
    // case would prove nothing.
    ASSERT_NE(e0, e1);
    m.set_edge_soft(e0, 1);
    // The record on f1 is still hard. Once each record is soft or a seam, the walk crosses,
    // although the faces share only vertices.
    EXPECT_EQ(m.surface_faces(f0, false, 0.999f), std::vector<std::uint32_t>{f0});
    m.set_edge_seam(e1, 1);
    EXPECT_EQ(m.surface_faces(f0, false, 0.999f), (std::vector<std::uint32_t>{f0, f1}));
}

TEST(SurfaceWalks, LargeMeshUsesTheIndexWithTheSameAnswer) {
    Mesh m;
    add_quad_grid(m, 6, 6);
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) m.set_edge_soft(e, 1);
    const auto all = m.surface_faces(0, true, 0.999f);
    EXPECT_EQ(all.size(), 36u);
    // One hard side in the middle does not cut the connected grid.
    m.set_edge_soft(face_side_edge(m, 14, 1), 0);
    EXPECT_EQ(m.surface_faces(14, false, 0.999f).size(), 36u);
}

TEST(ShrinkFaces, KeepsFacesWhoseNeighboursAreAllListed) {
    Mesh m;
    const auto f = add_quad_grid(m, 5, 5);
    // The middle 3 x 3 block of a 5 x 5 grid. Only its centre, 2 * 5 + 2 = 12, has no neighbour
    // outside the block.
    std::vector<std::uint32_t> block;
    for (int j = 1; j <= 3; ++j) {
        for (int i = 1; i <= 3; ++i) block.push_back(f[std::size_t(j * 5 + i)]);
    }
    EXPECT_EQ(m.shrink_faces(block), std::vector<std::uint32_t>{f[12]});
    Mesh lone;
    const std::uint32_t s = testing_fixtures::add_unit_square(lone);
    // A face without neighbours has none missing from the list, so it stays. The repeat is folded
    // into one and the unknown id 42 is dropped.
    EXPECT_EQ(lone.shrink_faces({s, s, 42}), std::vector<std::uint32_t>{s});
    EXPECT_TRUE(m.shrink_faces({}).empty());
}

TEST(EdgesOfFaces, SharedEdgesOnceSeamsSkippable) {
    Mesh m;
    const auto f = add_quad_grid(m, 2, 1);
    const auto both = m.edges_of_faces({f[1], f[0], f[1]}, false);
    // Two quads have 8 sides and share one, which leaves 7 edges; listing f[1] twice adds nothing.
    EXPECT_EQ(both.size(), 7u);
    EXPECT_TRUE(ascending_unique(both));
    const std::uint32_t shared = edge_between(m, grid_vertex(2, 1, 0), grid_vertex(2, 1, 1));
    m.set_edge_seam(shared, 1);
    const auto no_seams = m.edges_of_faces({f[0], f[1]}, true);
    EXPECT_EQ(no_seams.size(), 6u);
    EXPECT_FALSE(std::binary_search(no_seams.begin(), no_seams.end(), shared));
    EXPECT_TRUE(m.edges_of_faces({1000}, false).empty());
}

TEST(EdgesOfFaces, ManyChunksGiveEveryEdgeAscending) {
    Mesh m;
    const auto f = add_quad_grid(m, 150, 150);
    // The list covers the whole grid, so the answer must be every live edge. Collecting them by
    // rising id makes the comparison check order and repeats too.
    std::vector<std::uint32_t> expected;
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        if (m.edges()[e].alive) expected.push_back(e);
    }
    EXPECT_EQ(m.edges_of_faces(f, false), expected);
}

}  // namespace
}  // namespace zelkor
