// Vertex splitting, selective weld and the welded edge split: the rewritten rings, the
// counts in the results, the refusal sentences and the grid clustering matching the plain
// greedy scan.
#include "core/edit/vertex_split.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/mesh/mesh.h"
#include "tests/core/edit/edit_fixtures.h"
#include "tests/core/mesh/mesh_compare.h"
#include "tests/core/mesh/query_fixtures.h"

namespace zelkor {
namespace {

using query_fixtures::edge_between;
using testing::add_cube;
using testing_fixtures::same_elements;

TEST(UnweldVertex, BoxCornerGetsTwoCopiesAndOpensTheSolid) {
    Mesh m;
    add_cube(m, 1.0f);
    ASSERT_EQ(m.naked_edge_count(), 0u);
    const std::vector<std::uint32_t> fan = faces_around_vertex(m, 0);
    ASSERT_EQ(fan.size(), 3u);
    const SplitVertexResult r = unweld_vertex(m, 0);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.vertex, 0u);
    ASSERT_EQ(r.copies.size(), 2u);
    // The cube's own vertices hold ids 0 to 7, so the two copies are appended as 8 and 9. One of
    // the three faces keeps vertex 0, which is why only two are rewritten.
    EXPECT_EQ(r.copies[0], 8u);
    EXPECT_EQ(r.copies[1], 9u);
    EXPECT_EQ(r.faces_rewritten, 2u);
    EXPECT_EQ(r.naked_before, 0u);
    // The copies stand on the same point as vertex 0 but have other ids. Sides are matched by id,
    // not by position, so sides that still coincide count as naked.
    EXPECT_GT(r.naked_after, 0u);
    EXPECT_EQ(r.naked_after, m.naked_edge_count());
    for (std::uint32_t c : r.copies) EXPECT_EQ(m.vertices()[c].position(), (Vec3{0, 0, 0}));
    // Faces are renumbered in record order; the lowest of the fan still has vertex 0.
    EXPECT_EQ(faces_around_vertex(m, 0), std::vector<std::uint32_t>{fan[0]});
    // The copies are handed out along the fan in order: the second face gets the first copy, the
    // third face the second.
    EXPECT_EQ(faces_around_vertex(m, 8), std::vector<std::uint32_t>{fan[1]});
    EXPECT_EQ(faces_around_vertex(m, 9), std::vector<std::uint32_t>{fan[2]});
    EXPECT_EQ(m.count_alive_faces(), 6u);
}

TEST(SplitVertex, GroupSplitAndRefusals) {
    {
        Mesh m;
        add_cube(m, 1.0f);
        const std::vector<std::uint32_t> fan = faces_around_vertex(m, 0);
        // A repeated face counts once.
        const SplitVertexResult r = split_vertex(m, 0, {fan[2], fan[1], fan[2]});
        ASSERT_TRUE(r.ok) << r.message;
        ASSERT_EQ(r.copies.size(), 1u);
        EXPECT_EQ(r.faces_rewritten, 2u);
        // The expected list is in fan order, although the group named fan[2] first.
        EXPECT_EQ(faces_around_vertex(m, r.copies[0]),
                  (std::vector<std::uint32_t>{fan[1], fan[2]}));
    }
    struct Case {
        const char* name;
        std::uint32_t vertex;
        std::vector<std::uint32_t> group;
        const char* message;
    };
    Mesh base;
    add_cube(base, 1.0f);
    // Alive but used by no face, so it gets past the dead-id check and reaches the refusal for a
    // vertex without faces.
    const std::uint32_t loose = base.add_vertex({5, 5, 5});
    const std::vector<std::uint32_t> fan = faces_around_vertex(base, 0);
    // Finds the lowest face id outside the fan. The fan holds three of the cube's six faces, so
    // the search ends at 3 or sooner, on a live face.
    std::uint32_t away = 0;
    while (std::find(fan.begin(), fan.end(), away) != fan.end()) ++away;
    const std::vector<Case> cases = {
        {"dead id", 999, {0}, "vertex is out of range or dead"},
        {"no face", loose, {0}, "no alive face names this vertex"},
        {"empty group", 0, {}, "the group is empty"},
        {"face elsewhere", 0, {fan[0], away}, "a face in the group does not touch this vertex"},
        {"dead face id", 0, {fan[0], 77}, "a face in the group does not touch this vertex"},
        {"whole fan", 0, fan, "the group is the whole fan -- that is a rename, not a split"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs on its own copy, which leaves base untouched as the reference for
        // same_elements.
        Mesh m = base;
        const SplitVertexResult r = split_vertex(m, c.vertex, c.group);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_TRUE(r.copies.empty());
        EXPECT_EQ(r.naked_after, r.naked_before);
        EXPECT_TRUE(same_elements(base, m));
    }
    Mesh single;
    testing::add_face(single, testing::square(0, 0, 1));
    const SplitVertexResult lone = unweld_vertex(single, 0);
    EXPECT_EQ(lone.message, "fewer than two faces meet here -- nothing to separate");
    EXPECT_EQ(unweld_vertex(single, kNoId).message, "vertex is out of range or dead");
}

TEST(WeldSelectedVertices, GreedyClustersAgainstTheFirstMemberOnly) {
    Mesh m;
    // The points stand at x = 0, 0.8e-4 and 1.6e-4. Vertex 1 is within 1e-4 of vertex 0 and
    // merges. Vertex 2 is within reach of vertex 1 but 1.6e-4 from vertex 0, so it stays:
    // closeness is not passed along a chain.
    for (int i = 0; i < 3; ++i) m.add_vertex({0.8e-4f * float(i), 0, 0});
    const WeldSelectedResult r = weld_selected_vertices(m, {2, 1, 0, 1}, 1e-4f);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.considered, 3u);
    // A vertex that absorbs nothing, like vertex 2 here, is not counted as a cluster.
    EXPECT_EQ(r.clusters, 1u);
    EXPECT_EQ(r.merged, 1u);
    EXPECT_TRUE(m.vertices()[0].alive);
    EXPECT_FALSE(m.vertices()[1].alive);
    EXPECT_TRUE(m.vertices()[2].alive);
    // The survivor keeps its own position; averaging it with vertex 1 would put it at x = 0.4e-4.
    EXPECT_EQ(m.vertices()[0].position(), (Vec3{0, 0, 0}));
}

TEST(WeldSelectedVertices, DropsARingThatFallsBelowThreeCornersAndReportsNothingToDo) {
    Mesh m;
    const std::uint32_t f = testing::add_face(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    testing::add_face(m, testing::square(3, 0, 1));
    const std::uint32_t moved = m.face_vertices(f)[1];
    // Moved only after the face exists, to 5e-5 from vertex 0. Welding the two leaves the triangle
    // with two distinct corners, so the face is dropped.
    m.vertices().write(moved).set_position({0.00005f, 0, 0});
    const WeldSelectedResult r = weld_selected_vertices(m, {0, moved}, 1e-4f);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.dropped, 1u);
    EXPECT_EQ(r.faces_before, 2u);
    EXPECT_EQ(r.faces_after, 1u);

    // Nothing within the tolerance, too few vertices, and a NaN tolerance change nothing.
    for (const auto& [ids, tol] : {std::pair{std::vector<std::uint32_t>{4, 5}, 1e-4f},
                                   std::pair{std::vector<std::uint32_t>{4, 999}, 10.0f},
                                   std::pair{std::vector<std::uint32_t>{4, 5}, std::nanf("")},
                                   std::pair{std::vector<std::uint32_t>{4, 5}, -1.0f}}) {
        const Mesh before = m;
        // Vertex 999 does not exist, so that pair leaves a single vertex and even a tolerance of
        // 10 has nothing to join. No distance compares as within NaN or -1.
        const WeldSelectedResult none = weld_selected_vertices(m, ids, tol);
        EXPECT_FALSE(none.ok);
        EXPECT_EQ(none.merged, 0u);
        EXPECT_TRUE(same_elements(before, m));
    }
}

TEST(WeldSelectedVertices, GridClustersEqualTheGreedyScan) {
    // Points on a coarse lattice with jitter near the tolerance, so chains and ties are common.
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> cell(0, 20);
    // Two points of one cell can differ by up to 1.2e-3 on an axis, either side of the 1e-3
    // tolerance. Layers in z are 2e-3 apart, so jitter can bring neighbours to 0.8e-3 and let
    // clusters compete across layers; in x and y the gap stays at least 8.8e-3.
    std::uniform_real_distribution<float> jitter(-0.6e-3f, 0.6e-3f);
    Mesh m;
    std::vector<Vec3> points;
    for (int i = 0; i < 6000; ++i) {
        const Vec3 p{cell(rng) * 0.01f + jitter(rng), cell(rng) * 0.01f + jitter(rng),
                     cell(rng) * 0.002f + jitter(rng)};
        points.push_back(p);
        m.add_vertex(p);
    }
    const float tol = 1e-3f;
    // Holds, for each point, the index of the one that absorbed it; kNoId marks a survivor.
    // Indices equal vertex ids because the mesh started empty.
    std::vector<std::uint32_t> absorbed(points.size(), kNoId);
    std::uint64_t merged = 0, clusters = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (absorbed[i] != kNoId) continue;
        std::uint64_t k = 0;
        // Only later points need testing: any earlier survivor has already been compared with
        // point i and found too far away.
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            if (absorbed[j] == kNoId && distance(points[i], points[j]) <= tol) {
                absorbed[j] = static_cast<std::uint32_t>(i);
                ++k;
            }
        }
        merged += k;
        clusters += k > 0;
    }
    // The ids are passed from 5999 down to 0 while the scan above runs upwards, so the results
    // agree only if the weld does not depend on the order of the selection.
    std::vector<std::uint32_t> all(points.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<std::uint32_t>(all.size() - 1 - i);
    const WeldSelectedResult r = weld_selected_vertices(m, all, tol);
    // Guards against a point set with so few merges that the comparison would prove little.
    ASSERT_GT(merged, 300u);
    EXPECT_EQ(r.merged, merged);
    EXPECT_EQ(r.clusters, clusters);
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Equal totals could hide different survivors, so each vertex is checked.
        EXPECT_EQ(m.vertices()[i].alive != 0, absorbed[i] == kNoId) << i;
    }
}

TEST(SplitEdgeWelded, CubeEdgeStaysClosed) {
    Mesh m;
    add_cube(m, 1.0f);
    const std::uint32_t e = edge_between(m, 0, 1);
    const SplitEdgeWeldedResult r = split_edge_welded(m, e, 0.5f);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.new_vertex, 8u);
    // Both faces on the edge take the same vertex 8, so the two half sides still pair up and
    // nothing becomes naked.
    EXPECT_EQ(r.faces_rewritten, 2u);
    EXPECT_EQ(r.naked_before, 0u);
    EXPECT_EQ(r.naked_after, 0u);
    EXPECT_EQ(m.vertices()[8].position(), (Vec3{0.5f, 0, 0}));
    EXPECT_EQ(faces_around_vertex(m, 8).size(), 2u);
    EXPECT_EQ(m.count_alive_faces(), 6u);
    EXPECT_FLOAT_EQ(m.signed_volume(), 1.0f);
}

TEST(SplitEdgeWelded, RefusesBadParametersAndEdges) {
    Mesh base;
    add_cube(base, 1.0f);
    const std::uint32_t e = edge_between(base, 0, 1);
    Mesh faceless;
    testing::add_face(faceless, testing::square(0, 0, 1));
    // Clearing the flag directly leaves edge 0 in place, so the id is in range but no live face
    // uses it.
    faceless.faces().write(0).alive = 0;
    struct Case {
        const Mesh* mesh;
        std::uint32_t edge;
        float t;
    };
    // The parameter must lie strictly between 0 and 1. NaN has its own case because it fails every
    // ordered comparison, so a test for t <= 0 or t >= 1 would let it through.
    for (const Case& c : {Case{&base, e, 0.0f}, Case{&base, e, 1.0f}, Case{&base, e, -0.5f},
                          Case{&base, e, std::nanf("")}, Case{&base, kNoId, 0.5f},
                          Case{&base, 999, 0.5f}, Case{&faceless, 0, 0.5f}}) {
        Mesh m = *c.mesh;
        const SplitEdgeWeldedResult r = split_edge_welded(m, c.edge, c.t);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.new_vertex, kNoId);
        EXPECT_TRUE(same_elements(*c.mesh, m));
    }
}

}  // namespace
}  // namespace zelkor
