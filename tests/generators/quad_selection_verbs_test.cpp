// The selection verbs of the quad-face tools over grids of native and triangulated quads.
#include <gtest/gtest.h>

#include <algorithm>

#include "generators/roridara_tools.h"
#include "quad_fixtures.h"

namespace zelkor {
namespace {

using test::make_grid;
using test::QuadGrid;
using test::sorted;

ElementSelection edges_of(std::vector<std::uint32_t> edges) {
    ElementSelection s;
    s.edges = std::move(edges);
    return s;
}

ElementSelection faces_of(std::vector<std::uint32_t> faces) {
    ElementSelection s;
    s.faces = std::move(faces);
    return s;
}

// The faces of the listed cells.
std::vector<std::uint32_t> cells(
    const QuadGrid& g, std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> at) {
    std::vector<std::uint32_t> out;
    for (const auto& [c, r] : at) {
        for (const std::uint32_t f : g.cell(c, r)) out.push_back(f);
    }
    return out;
}

std::vector<std::uint32_t> row_faces(const QuadGrid& g, std::uint32_t r) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t c = 0; c < g.cols; ++c) {
        for (const std::uint32_t f : g.cell(c, r)) out.push_back(f);
    }
    return out;
}

std::vector<std::uint32_t> column_faces(const QuadGrid& g, std::uint32_t c) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t r = 0; r < g.rows; ++r) {
        for (const std::uint32_t f : g.cell(c, r)) out.push_back(f);
    }
    return out;
}

std::vector<std::uint32_t> joined(std::vector<std::uint32_t> a,
                                  const std::vector<std::uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(QuadSelectionFrame, EntitiesSkipBadIdsAndMergeTrianglePairs) {
    auto g = make_grid(3, 3, true);
    const std::uint32_t dead = g.face(2, 2);
    g.mesh.erase_face(dead);
    QftTopology t(g.mesh);
    ElementSelection s;
    s.edges = {g.up(1, 1), kNoId, 4000000u, g.up(1, 1)};
    s.faces = {g.cell(0, 0)[1], g.cell(0, 0)[0], kNoId, dead, 4294967295u, g.cell(1, 0)[0]};
    const auto list = qft_entities(t, s);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].kind, kQftEntityEdge);
    EXPECT_EQ(list[1].edge, g.up(1, 1));  // repeated edges stay repeated
    EXPECT_EQ(list[2].kind, kQftEntityQuad);
    EXPECT_EQ(list[2].face, g.cell(0, 0)[1]);
    EXPECT_EQ(list[2].quad, t.quad_of_face(g.cell(0, 0)[0]));
    EXPECT_EQ(list[3].quad, t.quad_of_face(g.cell(1, 0)[0]));
    // The partner of the erased cell's triangle is a lone face.
    const std::uint32_t partner = g.cell(2, 2)[1];
    const auto lone = qft_entities(t, faces_of({partner, partner}));
    ASSERT_EQ(lone.size(), 2u);
    EXPECT_EQ(lone[0].kind, kQftEntityLoneFace);
    EXPECT_EQ(qft_entity_faces(lone[0]), std::vector<std::uint32_t>{partner});
}

TEST(QuadSelectionFrame, SubtractKeepsOrderAndOtherLists) {
    ElementSelection s;
    s.edges = {9, 3, 7, 3};
    s.faces = {5, 1, 8};
    s.vertices = {4, 2};
    s.curves = {7, 1};
    const auto out = qft_subtract_selection(s, QftIdSet{7}, QftIdSet{1, 99});
    EXPECT_EQ(out.edges, (std::vector<std::uint32_t>{9, 3, 3}));
    EXPECT_EQ(out.faces, (std::vector<std::uint32_t>{5, 8}));
    EXPECT_EQ(out.vertices, s.vertices);
    EXPECT_EQ(out.curves, s.curves);
}

TEST(QuadGrowShrink, GrowAnEdgeByItsNeighboursAtBothEnds) {
    for (const bool triangulated : {false, true}) {
        auto g = make_grid(4, 4, triangulated);
        const auto out = qft_grow_selection(g.mesh, edges_of({g.across(1, 2)}));
        EXPECT_TRUE(out.faces.empty());
        EXPECT_EQ(out.edges, sorted({g.across(0, 2), g.across(1, 2), g.across(2, 2), g.up(1, 1),
                                     g.up(1, 2), g.up(2, 1), g.up(2, 2)}))
            << triangulated;
    }
}

TEST(QuadGrowShrink, GrowOneTriangleTakesItsQuadAndTheQuadsAcross) {
    auto g = make_grid(3, 3, true);
    ElementSelection in = faces_of({g.cell(1, 1)[1]});
    in.vertices = {3, 1, 3};
    const auto out = qft_grow_selection(g.mesh, in);
    EXPECT_EQ(out.faces, sorted(cells(g, {{1, 1}, {0, 1}, {2, 1}, {1, 0}, {1, 2}})));
    EXPECT_TRUE(out.edges.empty());
    EXPECT_EQ(out.vertices, (std::vector<std::uint32_t>{1, 3}));  // normalised with the rest
    // No diagonal among grown edges either.
    const auto grown_edges = qft_grow_selection(g.mesh, edges_of({g.up(1, 1)}));
    for (std::uint32_t c = 0; c < 3; ++c) {
        for (std::uint32_t r = 0; r < 3; ++r) {
            EXPECT_FALSE(std::binary_search(grown_edges.edges.begin(), grown_edges.edges.end(),
                                            g.diagonal(c, r)));
        }
    }
}

TEST(QuadGrowShrink, ShrinkBlockKeepsCentreInInputOrder) {
    for (const bool triangulated : {false, true}) {
        auto g = make_grid(5, 5, triangulated);
        std::vector<std::uint32_t> block;
        for (std::uint32_t r = 3; r >= 1; --r) {
            for (std::uint32_t c = 3; c >= 1; --c) {
                const auto f = g.cell(c, r);
                block.insert(block.end(), f.rbegin(), f.rend());
            }
        }
        const auto out = qft_shrink_selection(g.mesh, faces_of(block));
        const auto centre = g.cell(2, 2);
        EXPECT_EQ(out.faces, std::vector<std::uint32_t>(centre.rbegin(), centre.rend()))
            << triangulated;
    }
    // One triangle of a quad selected: the quad goes whole.
    auto g = make_grid(3, 3, true);
    std::vector<std::uint32_t> all;
    for (const std::uint32_t f : g.cell_faces) all.push_back(f);
    all.erase(std::find(all.begin(), all.end(), g.cell(1, 1)[0]));
    const auto out = qft_shrink_selection(g.mesh, faces_of(all));
    EXPECT_EQ(std::count(out.faces.begin(), out.faces.end(), g.cell(1, 1)[1]), 0);
}

TEST(QuadGrowShrink, ShrinkEdgeKeptOnlyWhenEveryEdgeAtItsEndsIsSelected) {
    auto g = make_grid(4, 4, true);
    std::vector<std::uint32_t> star = {g.across(0, 2), g.across(1, 2), g.across(2, 2), g.up(1, 1),
                                       g.up(1, 2),     g.up(2, 1),     g.up(2, 2)};
    const auto kept = qft_shrink_selection(g.mesh, edges_of(star));
    EXPECT_EQ(std::count(kept.edges.begin(), kept.edges.end(), g.across(1, 2)),
              1);  // diagonals ignored
    EXPECT_EQ(kept.edges, std::vector<std::uint32_t>{g.across(1, 2)});
    const auto lone = qft_shrink_selection(g.mesh, edges_of({g.across(1, 2)}));
    EXPECT_TRUE(lone.edges.empty());
}

TEST(QuadRegionVerbs, RegionToLoop) {
    auto g = make_grid(4, 4, true);
    // One quad at the border: its four sides, nothing else.
    const QftQuad* corner = nullptr;
    QftTopology t(g.mesh);
    corner = t.quad_of_face(g.face(0, 0));
    ElementSelection in = faces_of({g.cell(0, 0)[0]});
    in.vertices = {1};
    const auto out = qft_region_to_loop(g.mesh, in);
    EXPECT_EQ(out.edges, sorted({corner->sides.begin(), corner->sides.end()}));
    EXPECT_TRUE(out.faces.empty());
    EXPECT_TRUE(out.vertices.empty());
    // An edge brings the faces on both its sides.
    const auto two = qft_region_to_loop(g.mesh, edges_of({g.up(1, 1)}));
    EXPECT_EQ(two.edges, sorted({g.across(0, 1), g.across(1, 1), g.across(0, 2), g.across(1, 2),
                                 g.up(0, 1), g.up(2, 1)}));
    // The whole grid: its outer border.
    std::vector<std::uint32_t> all(g.cell_faces.begin(), g.cell_faces.end());
    EXPECT_EQ(qft_region_to_loop(g.mesh, faces_of(all)).edges.size(), 16u);
    EXPECT_TRUE(qft_region_to_loop(g.mesh, faces_of({kNoId, 77777u})).edges.empty());
}

TEST(QuadRegionVerbs, RegionToLoopOfAClosedBoxIsEmpty) {
    Mesh box;
    for (int i = 0; i < 8; ++i)
        box.add_vertex({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    const auto faces = test::add_linked_rings(
        box, {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}});
    EXPECT_EQ(box.naked_edge_count(), 0u);
    EXPECT_TRUE(qft_region_to_loop(box, faces_of(faces)).edges.empty());
}

TEST(QuadRegionVerbs, BoundingEdgesAndQuadsFromEdges) {
    auto g = make_grid(3, 3, true);
    const auto bound = qft_select_bounding_edges(g.mesh, faces_of({g.cell(1, 1)[0]}));
    EXPECT_EQ(bound.faces, sorted(g.cell(1, 1)));
    EXPECT_EQ(bound.edges,
              sorted({g.across(1, 1), g.across(1, 2), g.up(1, 1), g.up(2, 1)}));  // no diagonal

    // A lone triangle: its three edges, faces as they were.
    g.mesh.set_edge_soft(g.diagonal(2, 2), 0);
    const std::uint32_t tri = g.cell(2, 2)[0];
    const auto lone = qft_select_bounding_edges(g.mesh, faces_of({tri}));
    EXPECT_EQ(lone.faces, std::vector<std::uint32_t>{tri});
    EXPECT_EQ(lone.edges, sorted(g.mesh.face_edges(tri)));

    struct Case {
        const char* name;
        std::vector<std::uint32_t> edges;
        bool picks;
    };
    const Case cases[] = {
        {"opposite sides", {g.up(1, 0), g.up(2, 0)}, true},
        {"adjacent sides", {g.across(1, 0), g.up(2, 0)}, true},
        {"one side", {g.up(2, 0)}, false},
        {"one side and the diagonal", {g.up(2, 0), g.diagonal(1, 0)}, false},
    };
    for (const Case& c : cases) {
        const auto out = qft_select_quads_from_edges(g.mesh, edges_of(c.edges));
        const auto quad = sorted(g.cell(1, 0));
        const bool has =
            std::includes(out.faces.begin(), out.faces.end(), quad.begin(), quad.end());
        EXPECT_EQ(has, c.picks) << c.name;
        EXPECT_EQ(out.edges, sorted(c.edges)) << c.name;
    }
}

TEST(QuadLoopVerbs, SelectLoopAndGrowLoopOnEdges) {
    for (const bool triangulated : {false, true}) {
        auto g = make_grid(10, 10, triangulated);
        std::vector<std::uint32_t> line;
        for (std::uint32_t c = 0; c < 10; ++c) line.push_back(g.across(c, 5));
        EXPECT_EQ(qft_select_loop(g.mesh, edges_of({g.across(4, 5)})).edges, sorted(line))
            << triangulated;
        std::vector<std::uint32_t> column;
        for (std::uint32_t c = 0; c <= 10; ++c) column.push_back(g.up(c, 5));
        EXPECT_EQ(qft_select_ring(g.mesh, edges_of({g.up(3, 5)})).edges, sorted(column))
            << triangulated;
        // Grow Loop on a run adds one edge at each open end.
        const auto grown = qft_select_loop(
            g.mesh, edges_of({g.across(3, 5), g.across(4, 5), g.across(5, 5)}), true);
        EXPECT_EQ(grown.edges, sorted({g.across(2, 5), g.across(3, 5), g.across(4, 5),
                                       g.across(5, 5), g.across(6, 5)}));
    }
    auto g = make_grid(3, 3, true);
    EXPECT_EQ(qft_select_loop(g.mesh, edges_of({g.diagonal(1, 1)})).edges,
              std::vector<std::uint32_t>{g.diagonal(1, 1)});
    EXPECT_EQ(qft_select_ring(g.mesh, edges_of({g.diagonal(1, 1)})).edges,
              std::vector<std::uint32_t>{g.diagonal(1, 1)});
}

TEST(QuadLoopVerbs, SelectLoopOnQuads) {
    auto g = make_grid(5, 5, true);
    // A lone quad: both strips through it.
    const auto lone = qft_select_loop(g.mesh, faces_of({g.cell(2, 1)[1]}));
    EXPECT_EQ(lone.faces, sorted(joined(row_faces(g, 1), column_faces(g, 2))));
    // Two adjacent quads: their common strip only.
    const auto pair = qft_select_loop(g.mesh, faces_of(cells(g, {{2, 1}, {3, 1}})));
    EXPECT_EQ(pair.faces, sorted(row_faces(g, 1)));
    // Grow Loop on a lone quad: its neighbours and nothing else.
    const auto grown = qft_select_loop(g.mesh, faces_of(g.cell(2, 2)), true);
    EXPECT_EQ(grown.faces, sorted(cells(g, {{2, 2}, {1, 2}, {3, 2}, {2, 1}, {2, 3}})));
    // Grow Loop on a pair: one more quad at each end of their strip.
    const auto grown_pair = qft_select_loop(g.mesh, faces_of(cells(g, {{2, 2}, {3, 2}})), true);
    EXPECT_EQ(grown_pair.faces, sorted(cells(g, {{1, 2}, {2, 2}, {3, 2}, {4, 2}})));
}

TEST(QuadLoopVerbs, SelectRingOnQuads) {
    auto g = make_grid(5, 5, true);
    // Two adjacent quads in a row: the two column strips through them.
    const auto pair = qft_select_ring(g.mesh, faces_of(cells(g, {{2, 1}, {3, 1}})));
    EXPECT_EQ(pair.faces, sorted(joined(column_faces(g, 2), column_faces(g, 3))));
    // A quad with no selected neighbour, or with selected neighbours on adjacent sides or on
    // all four, starts no strip; a neighbour whose one selected partner is that quad does.
    const auto lone = qft_select_ring(g.mesh, faces_of(g.cell(2, 2)));
    EXPECT_EQ(lone.faces, sorted(g.cell(2, 2)));
    const auto corner = qft_select_ring(g.mesh, faces_of(cells(g, {{2, 2}, {3, 2}, {2, 3}})));
    EXPECT_EQ(corner.faces,
              sorted(joined(joined(g.cell(2, 2), column_faces(g, 3)), row_faces(g, 3))));
    const auto cross =
        qft_select_ring(g.mesh, faces_of(cells(g, {{2, 2}, {1, 2}, {3, 2}, {2, 1}, {2, 3}})));
    EXPECT_EQ(cross.faces,
              sorted(joined(joined(column_faces(g, 1), column_faces(g, 3)),
                            joined(joined(row_faces(g, 1), row_faces(g, 3)), g.cell(2, 2)))));
    // A run of three: the middle quad's two partners lie on opposite sides, so it starts its
    // column too.
    const auto run = qft_select_ring(g.mesh, faces_of(cells(g, {{1, 1}, {2, 1}, {3, 1}})));
    EXPECT_EQ(run.faces,
              sorted(joined(joined(column_faces(g, 1), column_faces(g, 2)), column_faces(g, 3))));
    // One row only: no quad lies across the cross sides, so nothing is added.
    auto strip = make_grid(5, 1, true);
    const auto flat = qft_select_ring(strip.mesh, faces_of(cells(strip, {{2, 0}, {3, 0}})));
    EXPECT_EQ(flat.faces, sorted(cells(strip, {{2, 0}, {3, 0}})));
    // Grow Ring leaves faces alone and grows each edge by the opposite sides beside it.
    ElementSelection in = edges_of({g.up(2, 2)});
    in.faces = g.cell(0, 0);
    const auto grown = qft_select_ring(g.mesh, in, true);
    EXPECT_EQ(grown.faces, sorted(g.cell(0, 0)));
    EXPECT_EQ(grown.edges, sorted({g.up(1, 2), g.up(2, 2), g.up(3, 2)}));
}

TEST(QuadLoopVerbs, ShrinkLoopAndShrinkRing) {
    auto g = make_grid(8, 4, true);
    // A run of five edges along an inner row: the middle three stay, in input order.
    std::vector<std::uint32_t> run = {g.across(5, 2), g.across(1, 2), g.across(3, 2),
                                      g.across(2, 2), g.across(4, 2)};
    const auto loop = qft_shrink_loop(g.mesh, edges_of(run));
    EXPECT_EQ(loop.edges,
              (std::vector<std::uint32_t>{g.across(3, 2), g.across(2, 2), g.across(4, 2)}));
    // A run of five ring edges across the row: the middle three stay.
    std::vector<std::uint32_t> rung = {g.up(1, 2), g.up(2, 2), g.up(3, 2), g.up(4, 2), g.up(5, 2)};
    EXPECT_EQ(qft_shrink_ring(g.mesh, edges_of(rung)).edges,
              (std::vector<std::uint32_t>{g.up(2, 2), g.up(3, 2), g.up(4, 2)}));
    // Border edges are never removed, nor the face list changed.
    ElementSelection border = edges_of({g.across(3, 0), g.up(0, 1)});
    border.faces = {g.cell(5, 3)[0]};
    EXPECT_EQ(qft_shrink_loop(g.mesh, border).edges, border.edges);
    EXPECT_EQ(qft_shrink_ring(g.mesh, border).edges, border.edges);
    EXPECT_EQ(qft_shrink_ring(g.mesh, border).faces, border.faces);
    // An edge beside a face in no quad goes from a ring (cell (2, 1) becomes two triangles).
    g.mesh.set_edge_soft(g.diagonal(2, 1), 0);
    const auto shrunk = qft_shrink_ring(
        g.mesh, edges_of({g.up(0, 1), g.up(1, 1), g.up(2, 1), g.up(3, 1), g.up(4, 1), g.up(5, 1)}));
    EXPECT_EQ(shrunk.edges, (std::vector<std::uint32_t>{g.up(0, 1), g.up(1, 1), g.up(4, 1)}));
}

TEST(QuadLoopVerbs, DeselectTriangulationDropsOnlyDiagonals) {
    auto g = make_grid(3, 1, true);
    // A second soft edge between cells 0 and 1 leaves their triangles in no quad; cell 2 stays
    // a triangulated quad.
    g.mesh.set_edge_soft(g.up(1, 0), 1);
    ElementSelection in;
    in.edges = {g.across(0, 0), g.diagonal(2, 0), g.up(1, 0), g.diagonal(0, 0), g.diagonal(1, 0)};
    in.faces = {5, 2};
    in.vertices = {9, 1};
    const auto out = qft_deselect_triangulation(g.mesh, in);
    EXPECT_EQ(out.edges, (std::vector<std::uint32_t>{g.across(0, 0), g.up(1, 0), g.diagonal(0, 0),
                                                     g.diagonal(1, 0)}));
    EXPECT_EQ(out.faces, in.faces);
    EXPECT_EQ(out.vertices, in.vertices);
    auto quads = make_grid(2, 1);
    quads.mesh.set_edge_soft(quads.up(1, 0), 1);
    const auto kept =
        qft_deselect_triangulation(quads.mesh, edges_of({quads.up(1, 0), quads.up(0, 0)}));
    EXPECT_EQ(kept.edges, (std::vector<std::uint32_t>{quads.up(1, 0), quads.up(0, 0)}));
}

TEST(QuadVerbsBadInput, HostileIdsGiveEmptyOrUnchangedResults) {
    auto g = make_grid(3, 3, true);
    g.mesh.erase_face(g.face(1, 1));
    ElementSelection in;
    in.edges = {kNoId, 4294967294u, 123456u, kNoId};
    in.faces = {kNoId, g.face(1, 1), 999999u, g.face(1, 1)};
    in.vertices = {2, 1};
    using Verb = ElementSelection (*)(const Mesh&, const ElementSelection&);
    const Verb growing[] = {
        qft_grow_selection,
        qft_select_bounding_edges,
        qft_select_quads_from_edges,
        [](const Mesh& m, const ElementSelection& s) { return qft_select_loop(m, s); },
        [](const Mesh& m, const ElementSelection& s) { return qft_select_loop(m, s, true); },
        [](const Mesh& m, const ElementSelection& s) { return qft_select_ring(m, s); },
        [](const Mesh& m, const ElementSelection& s) { return qft_select_ring(m, s, true); }};
    ElementSelection normal = in;
    normal.normalize();
    for (const Verb v : growing) {
        const auto out = v(g.mesh, in);
        EXPECT_EQ(out.edges, normal.edges);
        EXPECT_EQ(out.faces, normal.faces);
        EXPECT_EQ(out.vertices, normal.vertices);
    }
    const Verb shrinking[] = {qft_shrink_selection, qft_shrink_loop, qft_shrink_ring,
                              qft_deselect_triangulation};
    for (const Verb v : shrinking) {
        const auto out = v(g.mesh, in);
        EXPECT_EQ(out.edges, in.edges);
        EXPECT_EQ(out.faces, in.faces);
    }
    const auto region = qft_region_to_loop(g.mesh, in);
    EXPECT_TRUE(region.edges.empty() && region.faces.empty() && region.vertices.empty());
    // A million ids, most of them repeats or out of range.
    ElementSelection many;
    for (std::uint32_t i = 0; i < 1000000; ++i) {
        many.faces.push_back(i % 3 == 0 ? g.cell_faces[(i / 3) % g.cell_faces.size()]
                                        : 0x80000000u + i);
        many.edges.push_back(i % 5 == 0 ? i % 40 : kNoId - i);
    }
    std::vector<std::uint32_t> all_faces(g.cell_faces.begin(), g.cell_faces.end());
    all_faces.erase(std::find(all_faces.begin(), all_faces.end(), g.face(1, 1)));
    const auto alive = sorted(all_faces);
    const auto grown_many = qft_grow_selection(g.mesh, many);
    EXPECT_TRUE(std::includes(grown_many.faces.begin(), grown_many.faces.end(), alive.begin(),
                              alive.end()));
    // Every alive face is selected, so nothing borders the region: the input comes back whole.
    EXPECT_EQ(qft_shrink_selection(g.mesh, many).faces, many.faces);
    Mesh empty;
    EXPECT_EQ(qft_select_loop(empty, in).faces, normal.faces);
    EXPECT_EQ(qft_shrink_selection(empty, in).faces, in.faces);
}

}  // namespace
}  // namespace zelkor
