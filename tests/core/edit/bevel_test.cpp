// The chamfer and round engine: one edge, every edge and the four vertical edges of a box,
// each refusal with its blame and numbers and the mesh left bit for bit, and the 2-D ring
// checks of the build step.
#include <gtest/gtest.h>

#include <cmath>

#include "core/edit/roundcorner.h"
#include "core/mesh/mesh.h"
#include "tests/core/edit/edit_fixtures.h"
#include "tests/core/mesh/mesh_compare.h"
#include "tests/core/mesh/query_fixtures.h"

namespace zelkor {
namespace {

using query_fixtures::edge_between;
using testing::add_cube;
using testing_fixtures::same_elements;

// Dead slots stay in the edge array, so the loop walks every slot and keeps the ids whose edge is
// alive, in ascending order.
std::vector<std::uint32_t> all_edges(const Mesh& m) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        if (m.edges()[e].alive) out.push_back(e);
    }
    return out;
}

Mesh unit_cube() {
    Mesh m;
    add_cube(m, 1.0f);
    return m;
}

// Cube corners: bit 0 x, bit 1 y, bit 2 z.
TEST(ChamferEdges, OneCubeEdge) {
    // Edge 0-1 runs along x from (0,0,0) to (1,0,0). Its two end vertices retire and each leaves
    // two cut points, so 8 - 2 + 4 = 10 vertices, and the strip is the one new face.
    Mesh m = unit_cube();
    const BevelResult r = chamfer_edges(m, {edge_between(m, 0, 1)}, 0.1f);
    ASSERT_EQ(r.status, BevelStatus::kOk) << bevel_error_text(r.status);
    EXPECT_EQ(r.edges_beveled, 1u);
    EXPECT_EQ(r.strip_faces, 1u);
    EXPECT_EQ(r.corner_caps, 0u);
    EXPECT_EQ(r.vertices_retired, 2u);
    EXPECT_EQ(r.vertices_before, 8u);
    EXPECT_EQ(r.vertices_after, 10u);
    EXPECT_EQ(r.faces_before, 6u);
    EXPECT_EQ(r.faces_after, 7u);
    EXPECT_EQ(r.edges_before, 12u);
    EXPECT_EQ(r.edges_after, 15u);
    EXPECT_EQ(r.naked_after, 0u);
    // Euler's formula for a closed solid without holes: 10 - 15 + 7 = 2. The casts let the
    // intermediate 10 - 15 be a plain -5.
    EXPECT_EQ(
        std::int64_t(r.vertices_after) - std::int64_t(r.edges_after) + std::int64_t(r.faces_after),
        2);
    EXPECT_NEAR(r.volume_before, 1.0f, 1e-6f);
    // The cut removes a triangular prism of 0.1 x 0.1 / 2 x 1 = 0.005.
    EXPECT_NEAR(r.volume_after, 0.995f, 1e-5f);
    // A chamfer has no arc, so the radius stays at zero; only the round tests expect a value here.
    EXPECT_EQ(r.radius_min, 0.0f);
    EXPECT_EQ(r.worst_corner_gap, 0.0f);
    EXPECT_EQ(r.edge, -1);
    // A retired vertex keeps its slot and is only marked dead, which is why the old ids 0 and 1
    // can still be indexed after the edit.
    EXPECT_FALSE(m.vertices()[0].alive);
    EXPECT_FALSE(m.vertices()[1].alive);
    // Faces beside the edge keep four corners, the end faces gain one; the strip is a quad.
    std::vector<std::size_t> sizes;
    for (std::uint32_t f : m.alive_faces()) sizes.push_back(m.face_vertices(f).size());
    // Sorting makes the check independent of the order in which the faces come back.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{4, 4, 4, 4, 4, 5, 5}));
}

// Each corner splits into three points, one per face, and those three form its cap: 8 x 3 = 24
// vertices, 6 + 12 + 8 = 26 faces. The 48 edges are 24 around the shrunken faces and 24 around the
// caps, and 24 - 48 + 26 = 2 again.
TEST(ChamferEdges, AllTwelveEdgesGetCornerCaps) {
    Mesh m = unit_cube();
    const BevelResult r = chamfer_edges(m, all_edges(m), 0.1f);
    ASSERT_EQ(r.status, BevelStatus::kOk) << bevel_error_text(r.status);
    EXPECT_EQ(r.strip_faces, 12u);
    EXPECT_EQ(r.corner_caps, 8u);
    EXPECT_EQ(r.vertices_retired, 8u);
    EXPECT_EQ(r.vertices_after, 24u);
    EXPECT_EQ(r.faces_after, 26u);
    EXPECT_EQ(r.edges_after, 48u);
    EXPECT_EQ(r.naked_after, 0u);
    EXPECT_EQ(r.worst_corner_gap, 0.0f);
    // Twelve prisms of 0.005 x 0.8 go, and something more at the eight corners.
    EXPECT_GT(r.volume_after, 0.9f);
    // The prisms take 12 x 0.005 x 0.8 = 0.048. Each 0.1 corner cube also loses 5/6 of its volume,
    // about 0.0067 over the eight, so the solid ends near 0.945. The upper bound therefore fails
    // if the cut is too small.
    EXPECT_LT(r.volume_after, 0.955f);
    for (std::uint32_t f : m.alive_faces()) {
        // Every face keeps its outward normal: no cap or strip is wound backwards.
        const Vec3 c = m.face_center(f) - Vec3{0.5f, 0.5f, 0.5f};
        // The solid is convex and still centred on (0.5, 0.5, 0.5), so an outward normal has a
        // positive dot product with the vector from that centre to the face centre.
        EXPECT_GT(dot(m.faces()[f].normal, c), 0.0f) << f;
    }
}

// Each row holds its own mesh and the expected blame. The loop below runs the dry check and the
// real call on it, and both must give the same status.
TEST(ChamferEdges, RefusalsBlameTheElementAndLeaveTheMesh) {
    struct Case {
        const char* name;
        Mesh mesh;
        std::vector<std::uint32_t> edges;
        float setback;
        BevelStatus status;
        // -1 means that no element of that kind is blamed.
        std::int32_t edge, vertex;
        float measured, limit;
    };
    std::vector<Case> cases;
    {
        Mesh m = unit_cube();
        // Edges 4-5 and 6-7 both eat into the side edge 4-6, which has length 1. Together they
        // need 0.6 + 0.6 = 1.2, so the refusal names vertex 4 with 1.2 measured against 1.0.
        cases.push_back({"setback 0.6 front and back of the top",
                         m,
                         {edge_between(m, 4, 5), edge_between(m, 6, 7)},
                         0.6f,
                         BevelStatus::kSetbackTooLarge,
                         -1,
                         4,
                         1.2f,
                         1.0f});
    }
    {
        Mesh m = unit_cube();
        const std::uint32_t e = edge_between(m, 0, 1);
        cases.push_back({"same edge twice",
                         m,
                         {e, e},
                         0.1f,
                         BevelStatus::kDuplicateEdge,
                         std::int32_t(e),
                         -1,
                         0,
                         0});
        // Here the limit is a lower bound: 1e-6 of the unit cube's diagonal, sqrt(3). A zero or
        // negative setback falls under it and is itself returned as the measured value.
        cases.push_back({"setback 0",
                         m,
                         {e},
                         0.0f,
                         BevelStatus::kSetbackTooLarge,
                         -1,
                         -1,
                         0.0f,
                         1e-6f * std::sqrt(3.0f)});
        cases.push_back({"negative setback",
                         m,
                         {e},
                         -0.5f,
                         BevelStatus::kSetbackTooLarge,
                         -1,
                         -1,
                         -0.5f,
                         1e-6f * std::sqrt(3.0f)});
        cases.push_back({"no edges", m, {}, 0.1f, BevelStatus::kNoEdges, -1, -1, 0, 0});
        // The cube has 12 edges, so 99 is past the end of the array. The valid edge in front of it
        // shows that one bad id refuses the whole selection, and the bad id is the one reported.
        cases.push_back({"dead id", m, {e, 99}, 0.1f, BevelStatus::kBadEdge, 99, -1, 0, 0});
    }
    {
        // A box whose top is two coplanar quads: the edge between them has no corner.
        Mesh m;
        std::vector<std::uint32_t> v;
        for (int i = 0; i < 8; ++i) {
            v.push_back(m.add_vertex(
                {(i & 1) ? 2.0f : 0.0f, (i & 2) ? 1.0f : 0.0f, (i & 4) ? 1.0f : 0.0f}));
        }
        // The points a and b sit in the middle of the long top sides. The front and back faces
        // below must list them as fifth corners, or the half sides of the top would find no
        // partner and stay naked.
        const std::uint32_t a = m.add_vertex({1, 0, 1}), b = m.add_vertex({1, 1, 1});
        m.add_quad(v[0], v[2], v[3], v[1]);
        m.add_quad(v[4], a, b, v[6]);
        m.add_quad(a, v[5], v[7], b);
        m.add_ngon({v[0], v[1], v[5], a, v[4]});
        m.add_ngon({v[2], v[6], b, v[7], v[3]});
        m.add_quad(v[0], v[4], v[6], v[2]);
        m.add_quad(v[1], v[3], v[7], v[5]);
        m.link_shared_edges();
        // A hand-built box with an open edge could be refused for another reason, so the mesh must
        // be closed before the row counts. Both a and b meet exactly three edges, which keeps the
        // valence rule out of the way too.
        ASSERT_EQ(m.naked_edge_count(), 0u);
        const std::uint32_t e = edge_between(m, a, b);
        cases.push_back({"coplanar faces",
                         m,
                         {e},
                         0.1f,
                         BevelStatus::kCoplanarFaces,
                         std::int32_t(e),
                         -1,
                         0.0f,
                         0.5f});
    }
    {
        // A square pyramid: the apex (highest id) has four edges.
        Mesh m;
        const std::uint32_t b0 = m.add_vertex({0, 0, 0}), b1 = m.add_vertex({1, 0, 0});
        const std::uint32_t b2 = m.add_vertex({1, 1, 0}), b3 = m.add_vertex({0, 1, 0});
        const std::uint32_t apex = m.add_vertex({0.5f, 0.5f, 1});
        m.add_quad(b0, b3, b2, b1);
        m.add_triangle(b0, b1, apex);
        m.add_triangle(b1, b2, apex);
        m.add_triangle(b2, b3, apex);
        m.add_triangle(b3, b0, apex);
        m.link_shared_edges();
        // The base vertex b0 meets three edges (to b1, b3 and the apex) and is acceptable, so the
        // blame can only fall on the apex, with 4 edges measured against 3.
        cases.push_back({"apex of four edges",
                         m,
                         {edge_between(m, b0, apex)},
                         0.1f,
                         BevelStatus::kEndpointNotValence3,
                         -1,
                         std::int32_t(apex),
                         4.0f,
                         3.0f});
    }
    // The reference is not const because chamfer_edges takes the mesh to modify it; the copy in
    // `before` is what the refused mesh is compared with.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh before = c.mesh;
        const std::uint64_t revision = c.mesh.revision();
        EXPECT_EQ(check_chamfer_edges(c.mesh, c.edges, c.setback), c.status);
        const BevelResult r = chamfer_edges(c.mesh, c.edges, c.setback);
        EXPECT_EQ(r.status, c.status) << bevel_error_text(r.status);
        EXPECT_EQ(r.edge, c.edge);
        EXPECT_EQ(r.vertex, c.vertex);
        EXPECT_NEAR(r.measured, c.measured, 1e-4f);
        EXPECT_NEAR(r.limit, c.limit, 1e-6f);
        // A refusal leaves the "after" counts and the radius at zero, so they must not be read
        // unless the status is kOk.
        EXPECT_EQ(r.faces_after, 0u);
        EXPECT_EQ(r.radius_max, 0.0f);
        EXPECT_TRUE(same_elements(before, c.mesh));
        // The revision must stand still as well: equal elements alone would not show an edit that
        // was made and then undone.
        EXPECT_EQ(c.mesh.revision(), revision);
    }
    // One of those edges alone takes the large setback.
    Mesh one = unit_cube();
    // With a single edge, each side edge of the top gives up 0.6 of its length 1 at one end only,
    // so the setback fits.
    EXPECT_EQ(chamfer_edges(one, {edge_between(one, 4, 5)}, 0.6f).status, BevelStatus::kOk);
}

// An L-shaped prism: footprint (0,0) (2,0) (2,1) (1,1) (1,2) (0,2), height 1; bottom ids 0..5,
// top 6..11. The vertical edge 3-9 at the inner corner is concave.
Mesh l_prism() {
    Mesh m;
    // The footprint runs counterclockwise seen from above. The bottom ring is therefore listed
    // backwards to face down, the top ring forwards to face up, and each side quad goes along the
    // bottom and back along the top.
    const float xy[6][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    for (float z : {0.0f, 1.0f}) {
        for (const auto& p : xy) m.add_vertex({p[0], p[1], z});
    }
    m.add_ngon({5, 4, 3, 2, 1, 0});
    m.add_ngon({6, 7, 8, 9, 10, 11});
    for (std::uint32_t i = 0; i < 6; ++i) {
        // The modulo closes the ring: side 5 joins corner 5 to corner 0.
        const std::uint32_t j = (i + 1) % 6;
        m.add_quad(i, j, j + 6, i + 6);
    }
    m.link_shared_edges();
    return m;
}

TEST(ChamferEdges, ConcaveEdgeAddsMaterialAndReflexOrSkewedCornersAreRefused) {
    Mesh concave = l_prism();
    // The footprint is a 2 x 2 square less a 1 x 1 corner, so the volume is 3 at height 1.
    ASSERT_NEAR(concave.signed_volume(), 3.0f, 1e-5f);
    const BevelResult added = chamfer_edges(concave, {edge_between(concave, 3, 9)}, 0.1f);
    ASSERT_EQ(added.status, BevelStatus::kOk) << bevel_error_text(added.status);
    // At a concave edge the strip fills the notch, adding 0.1 x 0.1 / 2 x 1 = 0.005 instead of
    // removing it.
    EXPECT_NEAR(added.volume_after, 3.005f, 1e-5f);
    EXPECT_EQ(added.naked_after, 0u);

    // The bottom face turns back at the inner corner 3: a setback there has nowhere to land.
    Mesh reflex = l_prism();
    const Mesh before = reflex;
    const BevelResult turned = chamfer_edges(reflex, {edge_between(reflex, 3, 4)}, 0.1f);
    EXPECT_EQ(turned.status, BevelStatus::kReflexCorner);
    EXPECT_EQ(turned.vertex, 3);
    // Walking the footprint 2, 3, 4 goes along (-1, 0) and then (0, 1). The cross product of those
    // directions is -1, a full right-angle turn the wrong way.
    EXPECT_NEAR(turned.measured, -1.0f, 1e-6f);
    EXPECT_TRUE(same_elements(before, reflex));

    // A sheared box: the faces beside corner 0 slide along the slanted edge 0-4 by different
    // distances when the two edges 0-1 and 0-2 are chamfered together.
    Mesh sheared = unit_cube();
    // Moving the top by 0.5 in x makes edge 0-4 the vector (0.5, 0, 1), of length sqrt(1.25).
    for (std::uint32_t v = 4; v < 8; ++v) sheared.vertices().write(v).x += 0.5f;
    // The vertices were written directly, so the stored face normals are stale until they are
    // recomputed.
    for (std::uint32_t f = 0; f < 6; ++f) sheared.update_face_normal(f);
    const Mesh sheared_before = sheared;
    const BevelResult skew =
        chamfer_edges(sheared, {edge_between(sheared, 0, 1), edge_between(sheared, 0, 2)}, 0.1f);
    EXPECT_EQ(skew.status, BevelStatus::kCornerPairMismatch);
    EXPECT_EQ(skew.vertex, 0);
    // In the front face, a 0.1 setback from edge 0-1 meets the slanted edge at 0.1 x sqrt(1.25) =
    // 0.1118. In the left face, edges 0-2 and 0-4 are perpendicular, so the cut lands at 0.1. The
    // gap of 0.0118 is far above the limit of 1e-4 of the setback.
    EXPECT_NEAR(skew.measured, 0.1f * (std::sqrt(1.25f) - 1.0f), 1e-5f);
    EXPECT_FLOAT_EQ(skew.limit, 0.1f * 1e-4f);
    EXPECT_FLOAT_EQ(skew.worst_corner_gap, skew.measured);
    EXPECT_TRUE(same_elements(sheared_before, sheared));
}

// All six edges of a right-angled tetrahedron are cut at three setbacks: one that fits, one that
// folds the strips and one that pushes cut points out of their faces. The last two share a status
// and differ in whether an edge or a face is blamed.
TEST(ChamferEdges, SetbackBeyondTheFacesInradiusFoldsOrLeavesAFace) {
    Mesh m;
    m.add_vertex({0, 0, 0});
    m.add_vertex({1, 0, 0});
    m.add_vertex({0, 1, 0});
    m.add_vertex({0, 0, 1});
    m.add_triangle(0, 2, 1);
    m.add_triangle(0, 1, 3);
    m.add_triangle(1, 2, 3);
    m.add_triangle(2, 0, 3);
    m.link_shared_edges();
    const Mesh before = m;
    // The successful chamfer runs on a copy, so that m stays whole for the two refusals.
    Mesh small = before;
    EXPECT_EQ(chamfer_edges(small, all_edges(small), 0.1f).status, BevelStatus::kOk);
    EXPECT_EQ(small.naked_edge_count(), 0u);
    // Past the right-angled faces' inradius (0.293) their cut triangles turn through their
    // centres (still wound the same way) and the strips between them fold.
    const BevelResult folded = chamfer_edges(m, all_edges(m), 0.3f);
    EXPECT_EQ(folded.status, BevelStatus::kRingCollapsed);
    EXPECT_GE(folded.edge, 0);
    EXPECT_EQ(folded.face, -1);
    EXPECT_TRUE(same_elements(before, m));
    // Further, the cut points leave their faces: the first face is blamed with the distance.
    const BevelResult out = chamfer_edges(m, all_edges(m), 0.45f);
    EXPECT_EQ(out.status, BevelStatus::kRingCollapsed);
    EXPECT_EQ(out.face, 0);
    EXPECT_EQ(out.edge, -1);
    EXPECT_NEAR(out.limit, std::sqrt(2.0f) * 1e-6f, 1e-9f);
    // In face 0 the line offset from the long side is x + y = 1 - 0.45 x sqrt(2) = 0.3636. It
    // meets y = 0.45 at x = -0.0864, which is that far outside the triangle.
    EXPECT_NEAR(out.measured, 0.0864f, 1e-3f);
    EXPECT_TRUE(same_elements(before, m));
}

// At a right angle the tangent length equals the radius, so a setback of 0.2 gives a radius of
// 0.2. The four edges share no vertex, as rounding requires.
TEST(RoundEdges, FourVerticalBoxEdgesGetOneRadius) {
    Mesh m = unit_cube();
    const float s = 0.2f;
    const std::vector<std::uint32_t> verticals = {edge_between(m, 0, 4), edge_between(m, 1, 5),
                                                  edge_between(m, 2, 6), edge_between(m, 3, 7)};
    EXPECT_EQ(check_round_edges(m, verticals, s, 8), BevelStatus::kOk);
    const BevelResult r = round_edges(m, verticals, s, 8);
    ASSERT_EQ(r.status, BevelStatus::kOk) << bevel_error_text(r.status);
    EXPECT_NEAR(r.radius_min, s, 1e-5f);
    EXPECT_NEAR(r.radius_max, s, 1e-5f);
    EXPECT_EQ(r.edges_beveled, 4u);
    EXPECT_EQ(r.strip_faces, 32u);
    EXPECT_EQ(r.corner_caps, 0u);
    EXPECT_EQ(r.vertices_after, 72u);  // eight profiles of nine points
    EXPECT_EQ(r.faces_after, 38u);
    EXPECT_EQ(r.naked_after, 0u);
    // Each edge loses the corner square less the eight-segment quarter circle inside it.
    const float area_cut = 4.0f * s * s * (1.0f - 4.0f * std::sin(3.14159265f / 16.0f));
    EXPECT_NEAR(r.volume_after, 1.0f - area_cut, 1e-4f);
    // The top face became a rounded square of 4 x 9 corners.
    std::size_t biggest = 0;
    for (std::uint32_t f : m.alive_faces()) biggest = std::max(biggest, m.face_vertices(f).size());
    EXPECT_EQ(biggest, 36u);
}

// Edges are given as vertex pairs because the ids are looked up on a new cube for each row. The
// rows bracket the accepted segment range, 1 to 64, from both sides.
TEST(RoundEdges, SegmentsAndSharedCorners) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
        std::uint32_t segments;
        BevelStatus status;
        std::int32_t vertex;
        float measured;
    };
    const std::vector<Case> cases = {
        {"segments 0", {{0, 4}}, 0, BevelStatus::kRoundSegmentsOutOfRange, -1, 0},
        {"segments 65", {{0, 4}}, 65, BevelStatus::kRoundSegmentsOutOfRange, -1, 0},
        {"segments 1", {{0, 4}}, 1, BevelStatus::kOk, -1, 0},
        {"segments 64", {{0, 4}}, 64, BevelStatus::kOk, -1, 0},
        {"two edges at vertex 4", {{0, 4}, {4, 5}}, 8, BevelStatus::kRoundNeedsSeparateEdges, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m = unit_cube();
        std::vector<std::uint32_t> edges;
        for (auto [a, b] : c.edges) edges.push_back(edge_between(m, a, b));
        const Mesh before = m;
        EXPECT_EQ(check_round_edges(m, edges, 0.1f, c.segments), c.status);
        EXPECT_TRUE(same_elements(before, m));
        const BevelResult r = round_edges(m, edges, 0.1f, c.segments);
        EXPECT_EQ(r.status, c.status);
        if (c.status != BevelStatus::kOk) {
            EXPECT_TRUE(same_elements(before, m));
            EXPECT_EQ(r.vertex, c.vertex);
            // Exact comparison is fine here: the value is a small whole number, the count of
            // selected edges at the blamed vertex, or 0 for the segment rows.
            EXPECT_EQ(r.measured, c.measured);
        } else {
            EXPECT_EQ(r.strip_faces, c.segments);
            EXPECT_EQ(r.naked_after, 0u);
        }
    }
    // Rounding every edge: the lowest corner has three selected edges. Chamfering is fine.
    Mesh m = unit_cube();
    // The refused round leaves the cube as it was, so the chamfer check below can use the same
    // mesh.
    const BevelResult all = round_edges(m, all_edges(m), 0.1f, 8);
    EXPECT_EQ(all.status, BevelStatus::kRoundNeedsSeparateEdges);
    EXPECT_EQ(all.vertex, 0);
    EXPECT_EQ(all.measured, 3.0f);
    EXPECT_EQ(all.limit, 1.0f);
    EXPECT_EQ(check_chamfer_edges(m, all_edges(m), 0.1f), BevelStatus::kOk);
}

// The checks take the new ring, the old ring, one flag per new point and the wanted orientation.
// An empty old ring, empty flags or an orientation of 0 is accepted, which lets each case isolate
// one rule.
TEST(BevelRing, DistanceInsideAndTheRingChecks) {
    const std::vector<Vec2> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    bool inside = false;
    EXPECT_FLOAT_EQ(ring_distance_and_inside(square, {0.5f, 0.5f}, inside), 0.5f);
    EXPECT_TRUE(inside);
    EXPECT_FLOAT_EQ(ring_distance_and_inside(square, {2.0f, 0.5f}, inside), 1.0f);
    EXPECT_FALSE(inside);
    EXPECT_EQ(ring_distance_and_inside({}, {2.0f, 0.5f}, inside), 0.0f);

    float measured = -1, limit = -1;
    EXPECT_TRUE(check_bevel_ring(square, square, {}, 1.0f, measured, limit));
    // Turned over against the orientation.
    const std::vector<Vec2> clockwise = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    EXPECT_FALSE(check_bevel_ring(clockwise, square, {}, 1.0f, measured, limit));
    EXPECT_FLOAT_EQ(measured, 1.0f);
    EXPECT_FLOAT_EQ(limit, 1.0f);
    // The same clockwise ring passes once the orientation is 0, so winding is tested only when a
    // direction is asked for.
    EXPECT_TRUE(check_bevel_ring(clockwise, {}, {}, 0.0f, measured, limit));
    // A bow-tie crosses itself.
    const std::vector<Vec2> bow = {{0, 0}, {1, 1}, {1, 0}, {0, 1}, {-0.5f, 0.5f}};
    EXPECT_FALSE(check_bevel_ring(bow, {}, {}, 0.0f, measured, limit));
    // A flagged point outside the old ring by more than 1e-6 of its size.
    const std::vector<Vec2> pushed = {{0, 0}, {1, 0}, {1.01f, 0.5f}, {1, 1}, {0, 1}};
    EXPECT_FALSE(check_bevel_ring(pushed, square, {0, 0, 1, 0, 0}, 1.0f, measured, limit));
    EXPECT_NEAR(measured, 0.01f, 1e-5f);
    EXPECT_NEAR(limit, std::sqrt(2.0f) * 1e-6f, 1e-9f);
    // With the flag cleared, the same point 0.01 outside is accepted: containment is tested for
    // flagged points alone.
    EXPECT_TRUE(check_bevel_ring(pushed, square, {0, 0, 0, 0, 0}, 1.0f, measured, limit));
    // A side shorter than 1e-6 of the size.
    const std::vector<Vec2> short_side = {{0, 0}, {1, 0}, {1, 1e-8f}, {1, 1}, {0, 1}};
    EXPECT_FALSE(check_bevel_ring(short_side, square, {}, 1.0f, measured, limit));
    // Two points cannot enclose anything, whatever the other arguments are.
    EXPECT_FALSE(check_bevel_ring({{0, 0}, {1, 0}}, {}, {}, 0.0f, measured, limit));
}

TEST(BevelErrorText, TextsAndUnknown) {
    EXPECT_STREQ(bevel_error_text(BevelStatus::kOk), "ok");
    EXPECT_STREQ(bevel_error_text(BevelStatus::kSetbackTooLarge),
                 "the setback runs off the end of an edge");
    EXPECT_STREQ(
        bevel_error_text(BevelStatus::kRoundNeedsSeparateEdges),
        "round: two selected edges share a corner; chamfer that corner or round them apart");
    // 15 is the first value past the last enumerator and -1 lies below the first; both must give a
    // text and not read outside the list.
    EXPECT_STREQ(bevel_error_text(static_cast<BevelStatus>(15)), "unknown");
    EXPECT_STREQ(bevel_error_text(static_cast<BevelStatus>(-1)), "unknown");
    const BevelResult fresh;
    // A result that was never filled in starts as kNoEdges, so it cannot be mistaken for success.
    EXPECT_EQ(fresh.status, BevelStatus::kNoEdges);
    EXPECT_EQ(fresh.edge, -1);
    EXPECT_EQ(fresh.vertex, -1);
    EXPECT_EQ(fresh.face, -1);
}

// The table fixes the number of each status as well as its name, so inserting or reordering
// enumerators makes this test fail. A new status at the end must also move the "unknown" row at
// 15.
TEST(BevelStatusName, EveryEnumeratorAndUnknown) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "kOk"},
        {1, "kNoEdges"},
        {2, "kBadEdge"},
        {3, "kDuplicateEdge"},
        {4, "kEdgeNotTwoFaces"},
        {5, "kEndpointNotValence3"},
        {6, "kCoplanarFaces"},
        {7, "kSetbackTooLarge"},
        {8, "kCornerPairMismatch"},
        {9, "kReflexCorner"},
        {10, "kParallelCornerEdges"},
        {11, "kRingCollapsed"},
        {12, "kRoundNeedsSeparateEdges"},
        {13, "kRoundTangentMismatch"},
        {14, "kRoundSegmentsOutOfRange"},
        {15, "unknown"},
        {-1, "unknown"},
    };
    for (const auto& [value, name] : cases) {
        EXPECT_STREQ(bevel_status_name(static_cast<BevelStatus>(value)), name) << value;
    }
}

}  // namespace
}  // namespace zelkor
