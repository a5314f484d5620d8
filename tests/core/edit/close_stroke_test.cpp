// Closing a freehand stroke into faces, and the stroke graph under it: the faces made across
// an opening, the refusals in their order, curves used up, node merging, edge splits at the
// stroke's ends, what never enters the graph, and the covered-segment walk.
#include "core/edit/close_stroke.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/edit/stroke_graph.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

std::uint32_t ngon(Mesh& m, const std::vector<Vec3>& pts) {
    std::vector<std::uint32_t> ring;
    for (Vec3 p : pts) ring.push_back(m.find_or_add_vertex(p, 1e-5f));
    return m.add_ngon(ring).value_or(kNoId);
}

// Four faces around the empty rectangle [1, 2] x [1, 2] inside [0, 3] x [0, 3], linked.
Mesh frame_around_opening() {
    Mesh m;
    ngon(m, {{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}, {1, 1, 0}, {0, 1, 0}});
    ngon(m, {{0, 2, 0}, {1, 2, 0}, {2, 2, 0}, {3, 2, 0}, {3, 3, 0}, {0, 3, 0}});
    ngon(m, {{0, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}});
    ngon(m, {{2, 1, 0}, {3, 1, 0}, {3, 2, 0}, {2, 2, 0}});
    for (std::uint32_t f = 0; f < 4; ++f) {
        m.set_face_material(f, 5);
        m.set_face_layer(f, 2);
    }
    m.link_shared_edges();
    return m;
}

TEST(CloseStroke, AStrokeAcrossAnOpeningMakesAFaceOnEachSide) {
    Mesh m = frame_around_opening();
    const CloseStrokeResult r = close_stroke_into_face(m, {{1.5f, 1, 0}, {1.5f, 2, 0}});
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.faces.size(), 2u);
    EXPECT_EQ(r.split_faces, 2);
    for (std::int32_t f : r.faces) {
        EXPECT_NEAR(m.face_area(std::uint32_t(f)), 0.5f, 1e-5f);
        EXPECT_EQ(m.faces()[f].material, 5);
        EXPECT_EQ(m.faces()[f].layer, 2);
        // Turned like the frame's faces, so the shared sides run against each other.
        EXPECT_GT(m.faces()[f].normal.z, 0.99f);
    }
    EXPECT_NEAR(m.total_area(), 9.0f, 1e-4f);
    // Only the outline stays naked: the opening's sides are shared by the new faces.
    EXPECT_EQ(m.count_naked_edges(), 8u);
}

struct StrokeRefusal {
    const char* name;
    std::vector<Vec3> stroke;
    const char* message;
};

TEST(CloseStroke, RefusalsInTheirOrder) {
    const float inf = INFINITY;
    const StrokeRefusal cases[] = {
        {"too short", {{1.5f, 1, 0}, {1.5f, 1.0001f, 0}}, "the stroke is too short to close anything"},
        {"closed", {{1.5f, 1, 0}, {1.5f, 2, 0}, {1.2f, 1.5f, 0}, {1.5f, 1.0001f, 0}},
         "a closed stroke is made into a face by the loop rule"},
        {"end in the open", {{1.5f, 1, 0}, {1.5f, 1.6f, 0}},
         "an end of the stroke meets no edge"},
        {"not a number", {{1.5f, 1, 0}, {inf, 2, 0}}, "a point of the stroke is not a number"},
        {"along an existing edge", {{0, 0, 0}, {3, 0, 0}},
         "no empty ring of edges closes there"},
    };
    for (const StrokeRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m = frame_around_opening();
        const std::uint64_t faces = m.faces().size();
        const CloseStrokeResult r = close_stroke_into_face(m, c.stroke);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(m.faces().size(), faces);
    }
}

TEST(CloseStroke, ADanglingEndMeetsNoEdge) {
    Mesh m = frame_around_opening();
    // A loose curve into the opening: its free end has a single graph edge.
    m.add_curve({{1.5f, 2, 0}, {1.5f, 1.5f, 0}}, false);
    const CloseStrokeResult r = close_stroke_into_face(m, {{1.5f, 1.5f, 0}, {1.5f, 1, 0}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "an end of the stroke meets no edge");
}

TEST(CloseStroke, CurvesUsedUpByTheFaceAreErased) {
    Mesh m;
    // A U of three segments closed by the stroke, and two curves leading away from its ends
    // (so that each end meets two pieces of linework).
    m.add_curve({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, false);
    m.add_curve({{-1, 0, 0}, {0, 0, 0}}, false);
    m.add_curve({{1, 0, 0}, {1, -1, 0}, {2, -1, 0}}, false);
    const CloseStrokeResult r = close_stroke_into_face(m, {{0, 0, 0}, {1, 0, 0}});
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.faces.size(), 1u);
    EXPECT_NEAR(m.face_area(std::uint32_t(r.faces[0])), 1.0f, 1e-6f);
    EXPECT_FALSE(m.curves()[0].alive);
    EXPECT_TRUE(m.curves()[1].alive);
    EXPECT_TRUE(m.curves()[2].alive);
}

TEST(StrokePlanes, CandidatesAreNormalisedDeduplicatedAndCapped) {
    std::vector<StrokePlane> planes;
    add_candidate_plane(planes, {0, 0, -2}, {0, 0, 1});
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_EQ(planes[0].n.z, 1.0f);
    add_candidate_plane(planes, {0, 0, 1}, {5, 5, 1.0004f});
    add_candidate_plane(planes, {0, 0, 1e-7f}, {0, 0, 0});
    EXPECT_EQ(planes.size(), 1u);
    for (int i = 0; i < 10; ++i) add_candidate_plane(planes, {0, 0, 1}, {0, 0, float(i + 2)});
    EXPECT_EQ(planes.size(), 6u);
    EXPECT_FLOAT_EQ(polygon_signed_area({{0, 0}, {2, 0}, {2, 1}, {0, 1}}), 2.0f);
    EXPECT_FLOAT_EQ(polygon_signed_area({{0, 0}, {0, 1}, {2, 1}, {2, 0}}), -2.0f);
    EXPECT_EQ(polygon_signed_area({}), 0.0f);
}

// ---------------------------------------------------------------- stroke graph

TEST(StrokeGraph, NodesMergeWithinTheToleranceAcrossCells) {
    Mesh m;
    StrokeGraph g(m, false);
    const std::int32_t a = g.find_or_add_node({0.0005f, 0, 0});
    EXPECT_EQ(g.find_or_add_node({0.00065f, 0, 0}), a);
    EXPECT_NE(g.find_or_add_node({0.0008f, 0, 0}), a);
    // On either side of a cell boundary.
    const std::int32_t b = g.find_or_add_node({0.99999f, 5, 0});
    EXPECT_EQ(g.find_node({1.0001f, 5, 0}), b);
    EXPECT_EQ(g.find_node({2, 2, 2}), -1);
    EXPECT_NE(StrokeGraph::cell_key({0.0005f, 0, 0}), StrokeGraph::cell_key({0.0015f, 0, 0}));
    // Huge coordinates saturate rather than overflow.
    EXPECT_EQ(StrokeGraph::cell_key({3e38f, 0, 0}), StrokeGraph::cell_key({2e38f, 0, 0}));
}

TEST(StrokeGraph, AnEndInsideAnEdgeSplitsItIntoTwoGraphEdges) {
    Mesh m;
    ngon(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    m.link_shared_edges();
    const std::uint32_t bottom = m.find_edge_at({0.5f, 0, 0}, 1e-3f);
    {
        StrokeGraph g(m, false);
        g.mark_end_on_edge({0.3f, 0, 0});
        ASSERT_EQ(g.ends_on_edges().size(), 1u);
        const std::int32_t end = g.ends_on_edges()[0].node;
        const std::vector<std::int32_t> edges = g.adjacent_edges(end);
        ASSERT_EQ(edges.size(), 2u);
        float total = 0.0f;
        for (std::int32_t e : edges) {
            EXPECT_EQ(g.edge(e).mesh_edges, std::vector<std::uint32_t>{bottom});
            total += distance(g.node_position(g.edge(e).a), g.node_position(g.edge(e).b));
        }
        EXPECT_NEAR(total, 1.0f, 1e-6f);
    }
    {
        StrokeGraph g(m, false);
        g.mark_end_on_edge({0.3f, 0, 0});
        const std::int32_t corner = g.find_or_add_node({0, 0, 0});
        const std::vector<std::int32_t> edges = g.adjacent_edges(corner);
        ASSERT_EQ(edges.size(), 2u);  // the 0.3 m piece of the bottom and the left side
        bool short_piece = false;
        for (std::int32_t e : edges) {
            const float len = distance(g.node_position(g.edge(e).a), g.node_position(g.edge(e).b));
            short_piece = short_piece || std::fabs(len - 0.3f) < 1e-6f;
        }
        EXPECT_TRUE(short_piece);
    }
}

TEST(StrokeGraph, SeamDeadAndBoundLineworkStaysOut) {
    Mesh m;
    ngon(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    m.link_shared_edges();
    m.set_edge_seam(m.find_edge_at({0.5f, 0, 0}, 1e-3f), 1);
    const std::uint32_t left = m.find_edge_at({0, 0.5f, 0}, 1e-3f);
    m.edges().write(left).alive = 0;
    const std::uint32_t dead_curve = m.add_curve({{0, 0, 0}, {-1, 0, 0}}, false);
    m.erase_curve(dead_curve);
    const std::uint32_t bound = m.add_curve({{0, 0, 0}, {0, -1, 0}}, false);
    m.curves()[bound].bound = 1;
    m.add_curve({{0, 0, 0}, {0.0001f, 0.0001f, 0}}, false);  // too short to index
    StrokeGraph g(m, true);
    const std::int32_t corner = g.find_or_add_node({0, 0, 0});
    EXPECT_TRUE(g.adjacent_edges(corner).empty());
}

struct CoverCase {
    const char* name;
    Vec3 a;
    Vec3 b;
    bool covered;
};

TEST(StrokeGraph, SegmentsCoveredByEdges) {
    Mesh m;
    // A straight chain of two collinear edges (0,0)-(1,0)-(2,0) and a bent one to (3, 0.01).
    ngon(m, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0.01f, 0}, {3, 1, 0}, {0, 1, 0}});
    const CoverCase cases[] = {
        {"one edge", {0, 0, 0}, {1, 0, 0}, true},
        {"two collinear edges end to end", {0, 0, 0}, {2, 0, 0}, true},
        {"reverse direction", {2, 0, 0}, {0, 0, 0}, true},
        {"end inside an edge", {0, 0, 0}, {1.5f, 0, 0}, false},
        {"bends on the way", {0, 0, 0}, {3, 0.01f, 0}, false},
        {"no edge there", {0, 0, 0}, {3, 1, 0}, false},
        {"both ends together", {0, 0, 0}, {0.0001f, 0, 0}, false},
    };
    for (const CoverCase& c : cases) {
        EXPECT_EQ(segment_covered_by_edges(m, c.a, c.b), c.covered) << c.name;
    }
}

}  // namespace
}  // namespace zelkor
