// The quad reading of a mesh and the loop, ring and strip walks over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "generators/roridara_tools.h"
#include "quad_fixtures.h"

namespace zelkor {
namespace {

using test::edge_joining;
using test::make_grid;
using test::sorted;

std::vector<std::uint32_t> as_vector(QftIds ids) {
    return {ids.begin(), ids.end()};
}

// Two triangles (0,1,2) and (0,2,3) over the unit square, the shared edge soft unless told.
struct Pair {
    Mesh mesh;
    std::uint32_t first = kNoId, second = kNoId, shared = kNoId;
};

Pair make_pair_of_triangles(bool soft = true) {
    Pair p;
    for (const Vec3 v : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}})
        p.mesh.add_vertex(v);
    const auto faces = test::add_linked_rings(p.mesh, {{0, 1, 2}, {0, 2, 3}});
    p.first = faces[0];
    p.second = faces[1];
    p.shared = edge_joining(p.mesh, 0, 2);
    if (soft) p.mesh.set_edge_soft(p.shared, 1);
    return p;
}

TEST(QuadTopology, NativeFaceIsOneQuadWithItsRingAsSides) {
    auto g = make_grid(2, 1);
    QftTopology t(g.mesh);
    const QftQuad* q = t.quad_of_face(g.face(0, 0));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->faces, std::vector<std::uint32_t>{g.face(0, 0)});
    EXPECT_EQ(std::vector<std::uint32_t>(q->sides.begin(), q->sides.end()),
              g.mesh.face_edges(g.face(0, 0)));
    EXPECT_EQ(q->diagonal, kNoId);
    EXPECT_EQ(t.quad_of_face(g.face(0, 0)), q);  // remembered
    EXPECT_EQ(t.face_vertex_count(g.face(0, 0)), 4u);
    EXPECT_EQ(qft_opposite_side(*q, q->sides[1]), q->sides[3]);
    EXPECT_EQ(qft_next_side(*q, q->sides[3]), q->sides[0]);
}

TEST(QuadTopology, SoftPairIsOneQuadOutlinedFromThePartner) {
    Pair p = make_pair_of_triangles();
    QftTopology t(p.mesh);
    const QftQuad* q = t.quad_of_face(p.second);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(t.quad_of_face(p.first), q);
    EXPECT_EQ(q->faces, (std::vector<std::uint32_t>{std::min(p.first, p.second),
                                                    std::max(p.first, p.second)}));
    EXPECT_EQ(q->diagonal, p.shared);
    // Found from the second triangle: the diagonal's ends a = V[c], b = V[c + 1], the partner's
    // far vertex 1; the outline runs a, 1, b and the third vertex, the partner's edges first.
    const auto v = p.mesh.face_vertices(p.second);
    const auto e = p.mesh.face_edges(p.second);
    const std::size_t c =
        static_cast<std::size_t>(std::find(e.begin(), e.end(), p.shared) - e.begin());
    const std::uint32_t a = v[c], b = v[(c + 1) % 3];
    EXPECT_EQ(q->sides[0], edge_joining(p.mesh, a, 1));
    EXPECT_EQ(q->sides[1], edge_joining(p.mesh, 1, b));
    EXPECT_EQ(q->sides[2], e[(c + 1) % 3]);
    EXPECT_EQ(q->sides[3], e[(c + 2) % 3]);
    EXPECT_EQ(qft_opposite_side(*q, q->sides[0]), q->sides[2]);
    EXPECT_TRUE(t.is_triangulation_diagonal(p.shared));
    EXPECT_EQ(t.quad_across(*q, p.shared), nullptr);     // its own diagonal
    EXPECT_EQ(t.quad_across(*q, q->sides[0]), nullptr);  // a border side
    EXPECT_EQ(qft_next_side(*q, p.shared), kNoId);
    EXPECT_EQ(qft_opposite_side(*q, p.shared), kNoId);
}

TEST(QuadTopology, FacesThatFormNoQuad) {
    struct Case {
        const char* name;
        void (*edit)(Pair&);
    };
    const Case cases[] = {
        {"hard shared edge", [](Pair& p) { p.mesh.set_edge_soft(p.shared, 0); }},
        {"second soft edge on the first",
         [](Pair& p) { p.mesh.set_edge_soft(edge_joining(p.mesh, 0, 1), 1); }},
        {"second soft edge on the partner",
         [](Pair& p) { p.mesh.set_edge_soft(edge_joining(p.mesh, 2, 3), 1); }},
        {"three soft edges",
         [](Pair& p) {
             p.mesh.set_edge_soft(edge_joining(p.mesh, 0, 1), 1);
             p.mesh.set_edge_soft(edge_joining(p.mesh, 1, 2), 1);
         }},
        {"partner erased", [](Pair& p) { p.mesh.erase_face(p.second); }},
    };
    for (const Case& c : cases) {
        Pair p = make_pair_of_triangles();
        c.edit(p);
        QftTopology t(p.mesh);
        EXPECT_EQ(t.quad_of_face(p.first), nullptr) << c.name;
        EXPECT_FALSE(t.is_triangulation_diagonal(p.shared)) << c.name;
    }
}

TEST(QuadTopology, OtherShapesAndBrokenRingsFormNoQuad) {
    Mesh m;
    for (int i = 0; i < 5; ++i)
        m.add_vertex({float(std::cos(i * 1.2566)), float(std::sin(i * 1.2566)), 0});
    const std::uint32_t pentagon = *m.add_ngon({0, 1, 2, 3, 4});
    const std::uint32_t lone = *m.add_triangle(0, 1, 2);
    m.set_edge_soft(m.face_edges(lone)[0], 1);  // a soft edge on the border
    const std::uint32_t quad = *m.add_quad(0, 1, 2, 3);
    m.half_edges().write(m.faces()[quad].first_half_edge).edge = kNoId;  // a ring naming edge -1
    QftTopology t(m);
    EXPECT_EQ(t.quad_of_face(pentagon), nullptr);
    EXPECT_EQ(t.quad_of_face(lone), nullptr);
    EXPECT_EQ(t.quad_of_face(quad), nullptr);
    for (const std::uint32_t bad : {kNoId, 99u, 0x7FFFFFFFu}) {
        EXPECT_EQ(t.quad_of_face(bad), nullptr);
        EXPECT_TRUE(t.face_edges(bad).empty());
        EXPECT_EQ(t.face_vertex_count(bad), 0u);
        EXPECT_TRUE(t.edge_faces(bad).empty());
        EXPECT_TRUE(t.vertex_edges(bad).empty());
        EXPECT_FALSE(t.is_triangulation_diagonal(bad));
        EXPECT_FALSE(t.is_face_alive(bad));
    }
}

TEST(QuadTopology, DiagonalsOnlyBetweenPartneredTriangles) {
    // Left cell native, right cell split: the soft edge between the two cells is no diagonal,
    // nor a soft edge between a triangle and a four-sided face.
    Mesh m;
    for (const Vec3 v : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{2, 0, 0}, Vec3{0, 1, 0}, Vec3{1, 1, 0},
                         Vec3{2, 1, 0}}) {
        m.add_vertex(v);
    }
    test::add_linked_rings(m, {{0, 1, 4, 3}, {1, 2, 5}, {1, 5, 4}});
    const std::uint32_t middle = edge_joining(m, 1, 4);
    const std::uint32_t diagonal = edge_joining(m, 1, 5);
    m.set_edge_soft(diagonal, 1);
    QftTopology t(m);
    EXPECT_TRUE(t.is_triangulation_diagonal(diagonal));
    EXPECT_FALSE(t.is_triangulation_diagonal(middle));  // hard
    m.set_edge_soft(middle, 1);                         // now the triangle has two soft edges
    QftTopology t2(m);
    EXPECT_FALSE(t2.is_triangulation_diagonal(middle));
    EXPECT_FALSE(t2.is_triangulation_diagonal(diagonal));

    auto g = make_grid(2, 1);
    g.mesh.set_edge_soft(g.up(1, 0), 1);  // soft between two four-sided faces
    QftTopology t3(g.mesh);
    EXPECT_FALSE(t3.is_triangulation_diagonal(g.up(1, 0)));
}

TEST(QuadTopology, VertexIndexListsAliveEdgesOnce) {
    auto g = make_grid(2, 2);
    const std::uint32_t lonely = g.mesh.add_vertex({9, 9, 9});
    // Make the right border edge of the top row a loop edge: both ends at one vertex.
    const std::uint32_t loop_edge = g.up(2, 1);
    const std::uint32_t h = g.mesh.edges()[loop_edge].half_edge;
    const std::uint32_t twin = g.mesh.half_edges()[h].twin;
    const std::uint32_t keep = g.mesh.half_edges()[h].vertex;
    g.mesh.half_edges().write(twin).vertex = keep;
    g.mesh.erase_edge(g.across(0, 0));
    QftTopology t(g.mesh);
    EXPECT_TRUE(t.vertex_edges(lonely).empty());
    const auto at_keep = as_vector(t.vertex_edges(keep));
    EXPECT_EQ(std::count(at_keep.begin(), at_keep.end(), loop_edge), 1);
    EXPECT_TRUE(std::is_sorted(at_keep.begin(), at_keep.end()));
    const auto centre = as_vector(t.vertex_edges(g.vertex(1, 1)));
    EXPECT_EQ(sorted(centre), sorted({g.across(0, 1), g.across(1, 1), g.up(1, 0), g.up(1, 1)}));
    for (std::uint32_t v = 0; v < g.mesh.vertices().size(); ++v) {
        for (const std::uint32_t e : t.vertex_edges(v)) EXPECT_TRUE(g.mesh.edges()[e].alive);
    }
}

TEST(QuadTopology, NeighboursAcrossSidesAndFaceSetFilter) {
    auto g = make_grid(3, 3, true);
    QftTopology t(g.mesh);
    const QftQuad* centre = t.quad_of_face(g.face(1, 1));
    ASSERT_NE(centre, nullptr);
    const auto all = qft_neighbour_quads(t, *centre, nullptr);
    ASSERT_EQ(all.size(), 4u);
    std::set<const QftQuad*> distinct(all.begin(), all.end());
    EXPECT_EQ(distinct.size(), 4u);
    EXPECT_TRUE(distinct.count(t.quad_of_face(g.face(0, 1))));
    // Only one triangle of the right neighbour selected: the filter drops it.
    QftIdSet faces{g.cell(0, 1)[0], g.cell(0, 1)[1], g.cell(2, 1)[0]};
    const auto filtered = qft_neighbour_quads(t, *centre, &faces);
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_EQ(filtered[0], t.quad_of_face(g.face(0, 1)));
    EXPECT_EQ(qft_shared_side(*centre, *filtered[0]), g.up(1, 1));
    EXPECT_EQ(qft_shared_side(*centre, *t.quad_of_face(g.face(2, 2))), kNoId);  // corner only
    QftEntity edge_entity;
    edge_entity.edge = g.up(1, 1);
    EXPECT_TRUE(qft_entity_faces(edge_entity).empty());
}

// ---------------- walks ----------------

TEST(QuadWalks, LoopAndRingOnTenByTenGridNativeAndTriangulated) {
    for (const bool triangulated : {false, true}) {
        auto g = make_grid(10, 10, triangulated);
        QftTopology t(g.mesh);
        const std::uint32_t start = g.across(4, 5);  // an inner edge of the line y = 5
        std::vector<std::uint32_t> line, across;
        for (std::uint32_t c = 0; c < 10; ++c) line.push_back(g.across(c, 5));
        for (std::uint32_t c = 0; c <= 10; ++c) across.push_back(g.up(c, 5));
        const auto loop = qft_edge_loop(t, start, false);
        EXPECT_EQ(loop.front(), start);
        EXPECT_EQ(sorted(loop), sorted(line)) << triangulated;
        // Breadth first: the two directions alternate.
        ASSERT_GE(loop.size(), 3u);
        EXPECT_EQ(sorted({loop[1], loop[2]}), sorted({g.across(3, 5), g.across(5, 5)}));
        auto ring = qft_edge_ring(t, g.up(4, 5), false);
        EXPECT_EQ(ring.front(), g.up(4, 5));
        EXPECT_EQ(sorted(ring), sorted(across)) << triangulated;
        EXPECT_EQ(qft_edge_loop(t, start, true).size(), 3u);
        EXPECT_EQ(sorted(qft_edge_ring(t, g.up(4, 5), true)),
                  sorted({g.up(3, 5), g.up(4, 5), g.up(5, 5)}));
    }
}

TEST(QuadWalks, BorderLoopKeepsToTheBorder) {
    auto g = make_grid(4, 3);
    QftTopology t(g.mesh);
    const auto loop = qft_edge_loop(t, g.across(1, 0), false);
    // Border edges only, up to the corners (the next border edge at a corner is a side of
    // the corner quad, so the loop stops there).
    EXPECT_EQ(sorted(loop),
              sorted({g.across(0, 0), g.across(1, 0), g.across(2, 0), g.across(3, 0)}));
    for (const std::uint32_t e : loop) EXPECT_EQ(g.mesh.edge_faces(e).size(), 1u);
}

TEST(QuadWalks, LoopStopsAtIrregularVertices) {
    struct Case {
        std::uint32_t quads;
        std::size_t loop;
    };
    // Spoke 0 through the centre: with four quads it continues to the opposite spoke; with three
    // or five (or more) edges at the centre it stops there.
    for (const Case c : {Case{4, 2}, Case{3, 1}, Case{5, 1}, Case{6, 1}}) {
        Mesh fan = test::make_fan(c.quads);
        QftTopology t(fan);
        const auto loop = qft_edge_loop(t, edge_joining(fan, 0, 1), false);
        EXPECT_EQ(loop.size(), c.loop) << c.quads;
    }
}

TEST(QuadWalks, TubeLoopCloses) {
    auto tube = test::make_tube(8, 3);
    QftTopology t(tube.mesh);
    const std::uint32_t around = edge_joining(tube.mesh, tube.vertex(0, 1), tube.vertex(1, 1));
    const auto loop = qft_edge_loop(t, around, false);
    std::vector<std::uint32_t> circle;
    for (std::uint32_t i = 0; i < 8; ++i)
        circle.push_back(edge_joining(tube.mesh, tube.vertex(i, 1), tube.vertex(i + 1, 1)));
    EXPECT_EQ(sorted(loop), sorted(circle));
    EXPECT_EQ(loop.size(), 8u);  // each edge once
    // The ring of an edge along the tube goes round and stops at its start.
    const std::uint32_t along = edge_joining(tube.mesh, tube.vertex(0, 1), tube.vertex(0, 2));
    auto ring = qft_edge_ring(t, along, false);
    std::set<std::uint32_t> distinct(ring.begin(), ring.end());
    EXPECT_EQ(distinct.size(), 8u);
    EXPECT_LE(ring.size(), 9u);
    // The strip around the tube closes on itself.
    const QftQuad* a = t.quad_of_face(tube.faces[8]);
    const QftQuad* b = t.quad_of_face(tube.faces[9]);
    const auto strip = qft_face_loop(t, *a, *b, false);
    EXPECT_EQ(sorted(strip),
              sorted(std::vector<std::uint32_t>(tube.faces.begin() + 8, tube.faces.begin() + 16)));
}

TEST(QuadWalks, TwistedBandEndsEveryWalk) {
    // A band of eight quads whose last quad joins the first with a half twist (bottom to top):
    // however the builder links the twisted seam, every walk ends and lists nothing twice.
    const std::uint32_t n = 8;
    Mesh m;
    for (std::uint32_t i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        m.add_vertex({float(std::cos(a)), float(std::sin(a)), -0.2f});  // bottom i = 2i
        m.add_vertex({float(std::cos(a)), float(std::sin(a)), 0.2f});   // top i = 2i + 1
    }
    std::vector<std::vector<std::uint32_t>> rings;
    for (std::uint32_t i = 0; i + 1 < n; ++i)
        rings.push_back({2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
    rings.push_back({2 * (n - 1), 1, 0, 2 * (n - 1) + 1});
    const auto faces = test::add_linked_rings(m, rings);
    QftTopology t(m);
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        for (const bool grow : {false, true}) {
            const auto loop = qft_edge_loop(t, e, grow);
            EXPECT_EQ(sorted(loop).size(), loop.size()) << e;
            EXPECT_LE(qft_edge_ring(t, e, grow).size(), n + 1) << e;
        }
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const QftQuad* a = t.quad_of_face(faces[i]);
        const QftQuad* b = t.quad_of_face(faces[(i + 1) % n]);
        if (a == nullptr || b == nullptr) continue;
        const auto strip = qft_face_loop(t, *a, *b, false);
        EXPECT_EQ(sorted(strip).size(), strip.size());
        EXPECT_LE(strip.size(), n);
    }
}

TEST(QuadWalks, FaceLoopAlongARowAndOneStepInGrowMode) {
    auto g = make_grid(6, 3, true);
    QftTopology t(g.mesh);
    const QftQuad* a = t.quad_of_face(g.face(2, 1));
    const QftQuad* b = t.quad_of_face(g.face(3, 1));
    std::vector<std::uint32_t> row;
    for (std::uint32_t c = 0; c < 6; ++c) {
        for (const std::uint32_t f : g.cell(c, 1)) row.push_back(f);
    }
    const auto strip = qft_face_loop(t, *a, *b, false);
    EXPECT_EQ(sorted(strip), sorted(row));
    std::vector<std::uint32_t> first_four = a->faces;
    first_four.insert(first_four.end(), b->faces.begin(), b->faces.end());
    EXPECT_EQ(std::vector<std::uint32_t>(strip.begin(), strip.begin() + 4), first_four);
    std::vector<std::uint32_t> near;
    for (const std::uint32_t c : {1u, 2u, 3u, 4u}) {
        for (const std::uint32_t f : g.cell(c, 1)) near.push_back(f);
    }
    EXPECT_EQ(sorted(qft_face_loop(t, *a, *b, true)), sorted(near));
    // Quads that share no side give nothing.
    EXPECT_TRUE(qft_face_loop(t, *a, *t.quad_of_face(g.face(5, 2)), false).empty());
}

TEST(QuadWalks, RingStopsAtFacesOutsideQuadsAndBadStarts) {
    // A strip of pentagons: the ring of an edge between two of them is that edge alone.
    Mesh m;
    for (int i = 0; i < 3; ++i) {
        m.add_vertex({float(i), 0, 0});
        m.add_vertex({float(i), 1, 0});
    }
    m.add_vertex({0.5f, 1.5f, 0});
    m.add_vertex({1.5f, 1.5f, 0});
    test::add_linked_rings(m, {{0, 2, 3, 6, 1}, {2, 4, 5, 7, 3}});
    QftTopology t(m);
    const std::uint32_t middle = edge_joining(m, 2, 3);
    EXPECT_EQ(qft_edge_ring(t, middle, false), std::vector<std::uint32_t>{middle});
    for (const std::uint32_t bad : {kNoId, 1000u}) {
        EXPECT_TRUE(qft_edge_ring(t, bad, false).empty());
        EXPECT_TRUE(qft_edge_loop(t, bad, false).empty());
    }
    Mesh loose;
    loose.add_vertex({0, 0, 0});
    loose.add_vertex({1, 0, 0});
    loose.add_vertex({0, 1, 0});
    const std::uint32_t tri = *loose.add_triangle(0, 1, 2);
    const std::uint32_t e = loose.face_edges(tri)[0];
    loose.erase_face(tri);  // an edge with no face left
    QftTopology tl(loose);
    if (loose.edges()[e].alive) {
        EXPECT_TRUE(qft_edge_loop(tl, e, false).empty());
        EXPECT_TRUE(qft_edge_ring(tl, e, false).empty());
    }
}

TEST(QuadWalks, MarkRingSidesTakesQuadSidesOrLoneRings) {
    Pair p = make_pair_of_triangles(false);  // two lone triangles
    QftTopology t(p.mesh);
    QftIdSet set;
    mark_ring_sides(t, p.shared, set);
    EXPECT_EQ(set.size(), 5u);  // every edge of both triangles
    auto g = make_grid(2, 1, true);
    QftTopology tg(g.mesh);
    QftIdSet sides;
    mark_ring_sides(tg, g.up(1, 0), sides);
    EXPECT_EQ(sides.size(), 7u);  // two quads' sides, one shared; no diagonal
    EXPECT_EQ(sides.count(g.diagonal(0, 0)), 0u);
}

}  // namespace
}  // namespace zelkor
