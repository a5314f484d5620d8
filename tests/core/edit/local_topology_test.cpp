// Dissolve, collapse and turn of one edge: the edits themselves (ids kept or renumbered as
// promised), every refusal kind with the numbers behind it, and refusals writing nothing.
#include "core/edit/local_topology.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh.h"
#include "tests/core/edit/edit_fixtures.h"
#include "tests/core/mesh/mesh_compare.h"
#include "tests/core/mesh/mesh_fixtures.h"
#include "tests/core/mesh/query_fixtures.h"

namespace zelkor {
namespace {

using query_fixtures::edge_between;
using testing::add_cube;
using testing::expect_sides_consistent;
using testing_fixtures::add_points;
using testing_fixtures::same_elements;

// Unit square 0-1-2-3 (counter-clockwise about +z) split along 0-2, fourth corner lifted;
// corner 2 may be moved.
Mesh split_square(float lift = 0.0f, Vec3 corner2 = {1, 1, 0}) {
    Mesh m;
    // Face 0 is 0-1-2 and face 1 is 0-2-3. Corner 3 lies outside face 0, so a lift of 1e-3 puts it
    // 1e-3 off that face's plane, which is the deviation the refusal tests read back.
    const auto v = add_points(m, {{0, 0, 0}, {1, 0, 0}, corner2, {0, 1, lift}});
    m.add_triangle(v[0], v[1], v[2]);
    m.add_triangle(v[0], v[2], v[3]);
    // After this 0-2 is one edge with face 0 on one side and face 1 on the other, the state the
    // dissolve and turn tests start from.
    m.link_shared_edges();
    return m;
}

// A closed surface whose vertices 0 to 5 sit at +x, -x, +y, -y, +z and -z, with the triangles
// wound to face outward. Edge 0-2 lies on triangles 0 and 4, whose opposite corners are 4 and 5.
// These are also the only common neighbours of 0 and 2, so this edge can collapse without folding
// the surface onto itself.
Mesh octahedron() {
    Mesh m;
    const auto v =
        add_points(m, {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}});
    const std::uint32_t tris[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                                      {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
    for (const auto& t : tris) m.add_triangle(v[t[0]], v[t[1]], v[t[2]]);
    m.link_shared_edges();
    return m;
}

// The smallest closed solid. Each pair of its vertices is joined by an edge, so the corners
// opposite an edge are joined already and a turn would double that line. Collapsing 0-1 would
// leave two triangles lying on the same three vertices.
Mesh tetrahedron() {
    Mesh m;
    const auto v = add_points(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    m.add_triangle(v[0], v[2], v[1]);
    m.add_triangle(v[0], v[1], v[3]);
    m.add_triangle(v[1], v[2], v[3]);
    m.add_triangle(v[2], v[0], v[3]);
    m.link_shared_edges();
    return m;
}

// Three unit squares in a row (an open strip): every vertex lies on the border.
Mesh strip_of_three() {
    Mesh m;
    std::vector<std::uint32_t> v;
    for (int i = 0; i < 4; ++i) v.push_back(m.add_vertex({float(i), 0, 0}));
    for (int i = 0; i < 4; ++i) v.push_back(m.add_vertex({float(i), 1, 0}));
    // Vertex i + 4 sits directly above vertex i, so quad 0 is 0-1-5-4. The uprights 1-5 and 2-6
    // are inner edges although both of their ends are on the border.
    for (int i = 0; i < 3; ++i) m.add_quad(v[i], v[i + 1], v[i + 5], v[i + 4]);
    m.link_shared_edges();
    return m;
}

// ---------------- dissolve ----------------

TEST(DissolveEdge, DiagonalOfSplitQuadLeavesOneQuadKeepingEveryOtherId) {
    Mesh m = split_square();
    const std::uint32_t diagonal = edge_between(m, 0, 2);
    const std::uint64_t nv = m.vertices().size(), nh = m.half_edges().size();
    const std::uint64_t ne = m.edges().size(), nf = m.faces().size();
    // Both half-edges are noted while the edge is alive, because they are checked after the
    // dissolve has retired it.
    const std::uint32_t h = m.edges()[diagonal].half_edge;
    const std::uint32_t t = m.half_edges()[h].twin;

    std::vector<std::uint32_t> hs, fs;
    std::uint32_t e_out = kNoId;
    // The footprint is asked for first, since it describes an edit still to come. Three sides of
    // each triangle make six half-edges, the diagonal's own pair included.
    ASSERT_TRUE(dissolve_edge_footprint(m, diagonal, hs, fs, e_out, 1e-4f));
    EXPECT_EQ(fs, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(hs.size(), 6u);
    EXPECT_TRUE(std::is_sorted(hs.begin(), hs.end()));
    EXPECT_EQ(e_out, diagonal);

    const DissolveResult r = dissolve_edge(m, diagonal, 1e-4f);
    ASSERT_EQ(r.kind, DissolveFailure::kOk);
    EXPECT_EQ(r.kept_face, 0u);
    EXPECT_EQ(r.removed_face, 1u);
    EXPECT_EQ(r.merged_ring_size, 4u);
    EXPECT_FLOAT_EQ(r.area_before, 1.0f);
    EXPECT_FLOAT_EQ(r.area_after, 1.0f);
    // Nothing is compacted: the removed face, edge and half-edge pair stay in their arrays with
    // alive cleared. If the arrays shrank, ids held elsewhere would point at other elements.
    EXPECT_EQ(m.vertices().size(), nv);
    EXPECT_EQ(m.half_edges().size(), nh);
    EXPECT_EQ(m.edges().size(), ne);
    EXPECT_EQ(m.faces().size(), nf);
    EXPECT_TRUE(m.faces()[0].alive);
    EXPECT_FALSE(m.faces()[1].alive);
    EXPECT_FALSE(m.edges()[diagonal].alive);
    EXPECT_FALSE(m.half_edges()[h].alive);
    EXPECT_FALSE(m.half_edges()[t].alive);
    // The two triangles had five edges between them, and only the diagonal goes.
    EXPECT_EQ(m.count_alive_edges(), 4u);
    const std::vector<std::uint32_t> ring = m.face_vertices(0);
    ASSERT_EQ(ring.size(), 4u);
    // The corner at which the merged ring starts is left open, so membership is tested instead of
    // order. Four entries that include four different vertices also prove that none repeats.
    for (std::uint32_t v = 0; v < 4; ++v) {
        EXPECT_NE(std::find(ring.begin(), ring.end(), v), ring.end());
    }
    for (std::uint32_t h2 : m.face_half_edges(0)) EXPECT_EQ(m.half_edges()[h2].face, 0u);
    expect_sides_consistent(m, 0);
    EXPECT_NEAR(m.faces()[0].normal.z, 1.0f, 1e-6f);
}

// Each row pairs a mesh with the one refusal it must give. The loop compares the edit, the
// check-only query and the footprint query on that mesh, and compares the mesh with a copy taken
// beforehand.
TEST(DissolveEdge, RefusalsNameTheKindAndWriteNothing) {
    struct Case {
        const char* name;
        Mesh mesh;
        std::uint32_t edge;
        float tolerance;
        DissolveFailure kind;
        float deviation;
    };
    Mesh single;
    testing::add_face(single, testing::square(0, 0, 1));
    Mesh dead = split_square();
    // The id is looked up while the edge is still alive, then the flag alone is cleared. The id
    // stays within range, so this row tests the alive flag where the 99 row tests the range.
    const std::uint32_t dead_edge = edge_between(dead, 0, 2);
    dead.edges().write(dead_edge).alive = 0;
    // Face 1 runs along 0-1 backwards and comes back through corner 2 of face 0.
    Mesh touching;
    const auto v =
        add_points(touching, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, -1, 0}, {2, -1, 0}});
    touching.add_quad(v[0], v[1], v[2], v[3]);
    // Merging across 0-1 would give the ring 1, 2, 3, 0, 4, 5, 2, which passes vertex 2 twice. The
    // refusal has to come from that third common corner, as the edge itself has a face on each
    // side and the faces are coplanar.
    touching.add_ngon({v[1], v[0], v[4], v[5], v[2]});
    touching.link_shared_edges();
    Mesh lifted = split_square(1e-3f);
    std::vector<Case> cases;
    cases.push_back(
        {"lifted corner", split_square(1e-3f), 1, 1e-4f, DissolveFailure::kNotCoplanar, 0});
    cases.push_back(
        {"no such edge", split_square(), kNoId, 1e-4f, DissolveFailure::kInvalidEdge, 0});
    cases.push_back({"out of range", split_square(), 99, 1e-4f, DissolveFailure::kInvalidEdge, 0});
    cases.push_back({"dead edge", dead, dead_edge, 1e-4f, DissolveFailure::kInvalidEdge, 0});
    cases.push_back({"one face", single, 0, 1e-4f, DissolveFailure::kNakedEdge, 0});
    cases.push_back({"third corner shared", touching, edge_between(touching, 0, 1), 1e-4f,
                     DissolveFailure::kSharedTwice, 0});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The edge number written in the lifted row is only a placeholder. Its mesh is built
        // inside the row, so the diagonal is found here, on the case's own mesh.
        if (c.kind == DissolveFailure::kNotCoplanar) c.edge = edge_between(c.mesh, 0, 2);
        const Mesh before = c.mesh;
        const DissolveResult r = dissolve_edge(c.mesh, c.edge, c.tolerance);
        EXPECT_EQ(r.kind, c.kind);
        // This asks again on the mesh the edit was just tried on, so the answer can match only if
        // the refusal left the mesh as it was.
        EXPECT_EQ(c.mesh.check_dissolve_edge(c.edge, c.tolerance), c.kind);
        EXPECT_EQ(r.area_after, r.area_before);
        EXPECT_TRUE(same_elements(before, c.mesh));
        EXPECT_EQ(before.revision(), c.mesh.revision());
        // The outputs start with junk values, so a query that returns false without resetting them
        // is caught. Callers may then rely on empty lists and kNoId after a refusal.
        std::vector<std::uint32_t> hs{7}, fs{7};
        std::uint32_t e_out = 7;
        EXPECT_FALSE(dissolve_edge_footprint(c.mesh, c.edge, hs, fs, e_out, c.tolerance));
        EXPECT_TRUE(hs.empty() && fs.empty());
        EXPECT_EQ(e_out, kNoId);
    }
    // The lifted pair: the deviation is reported; a looser tolerance lets it through.
    const std::uint32_t diagonal = edge_between(lifted, 0, 2);
    const DissolveResult tight = dissolve_edge(lifted, diagonal, 1e-4f);
    EXPECT_EQ(tight.kind, DissolveFailure::kNotCoplanar);
    EXPECT_NEAR(tight.deviation, 1e-3f, 1e-6f);
    // The same mesh and edge id serve again because the tight attempt wrote nothing. The deviation
    // of 1e-3 is above 1e-4 but below 1e-2.
    EXPECT_EQ(dissolve_edge(lifted, diagonal, 1e-2f).kind, DissolveFailure::kOk);
    // A NaN tolerance refuses nothing.
    Mesh nan_tol = split_square(1e-3f);
    // Ordered comparisons with NaN are false, so "refuse if the deviation exceeds the tolerance"
    // lets the edge through. Rewriting the test as "accept if within the tolerance" would turn
    // this result into a refusal.
    EXPECT_EQ(nan_tol.check_dissolve_edge(edge_between(nan_tol, 0, 2), std::nanf("")),
              DissolveFailure::kOk);
}

TEST(LocalTopologyNames, KindsReadTheirTextsAndOthersUnknown) {
    EXPECT_STREQ(dissolve_failure_name(DissolveFailure::kSharedTwice), "shared-twice");
    EXPECT_STREQ(dissolve_failure_name(DissolveFailure::kDegenerate), "degenerate");
    EXPECT_STREQ(dissolve_failure_name(static_cast<DissolveFailure>(6)), "unknown");
    EXPECT_STREQ(collapse_failure_name(CollapseFailure::kTooFewVertices), "too-few-vertices");
    EXPECT_STREQ(collapse_failure_name(CollapseFailure::kBoundaryPinch), "boundary-pinch");
    // A named kind that is expected to read "unknown", just like the out-of-range casts. Giving it
    // a text of its own means changing this expectation.
    EXPECT_STREQ(collapse_failure_name(CollapseFailure::kBadTarget), "unknown");
    EXPECT_STREQ(turn_edge_failure_name(TurnEdgeFailure::kDuplicateEdge), "duplicate-edge");
    EXPECT_STREQ(turn_edge_failure_name(TurnEdgeFailure::kNotTriangles), "not-triangles");
    EXPECT_STREQ(turn_edge_failure_name(static_cast<TurnEdgeFailure>(8)), "unknown");
}

// In {1, 1, 2, 3, 3, 1} the neighbouring repeats go, and so does the last 1, because the ring
// closes onto its first corner. By the same rule {1, 2, 1} has only two corners left and is
// refused. In {1, 2, 3, 2, 4} the two 2s are not neighbours, so the ring touches itself and is
// refused.
TEST(CleanRing, DropsRepeatsAndRefusesRingsThatPassAVertexTwice) {
    struct Case {
        std::vector<std::uint32_t> ring;
        bool ok;
        std::vector<std::uint32_t> after;
    };
    const std::vector<Case> cases = {
        {{1, 2, 3}, true, {1, 2, 3}},  {{1, 1, 2, 3, 3, 1}, true, {1, 2, 3}},
        {{1, 2, 1}, false, {1, 2, 1}}, {{1, 2, 3, 2, 4}, false, {1, 2, 3, 2, 4}},
        {{5, 5, 5}, false, {5, 5, 5}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> ring = c.ring;
        EXPECT_EQ(clean_ring(ring), c.ok);
        // A refused ring must come back exactly as given, repeats included, so the cleaned form
        // may be stored only once the ring is known to be good.
        EXPECT_EQ(ring, c.after);
    }
}

// ---------------- collapse ----------------

TEST(CollapseEdge, OctahedronEdgeDropsTheTwoTrianglesOnIt) {
    Mesh m = octahedron();
    const std::uint32_t e = edge_between(m, 0, 2);
    const CollapseResult r = collapse_edge(m, e, CollapseTarget::kMidpoint);
    ASSERT_EQ(r.kind, CollapseFailure::kOk);
    EXPECT_EQ(r.kept_vertex, 0u);
    EXPECT_EQ(r.removed_vertex, 2u);
    EXPECT_EQ(r.faces_before, 8u);
    EXPECT_EQ(r.faces_after, 6u);
    EXPECT_EQ(r.faces_dropped, 2u);
    // The common neighbours of 0 and 2 are vertices 4 and 5, and both are opposite the edge in a
    // triangle on it. The collapse goes ahead because the two counts agree.
    EXPECT_EQ(r.shared, 2u);
    EXPECT_EQ(r.expected, 2u);
    EXPECT_EQ(m.count_alive_faces(), 6u);
    EXPECT_FALSE(m.vertices()[2].alive);
    EXPECT_EQ(m.vertices()[0].position(), (Vec3{0.5f, 0.5f, 0.0f}));
    EXPECT_EQ(r.new_position, (Vec3{0.5f, 0.5f, 0.0f}));
    // The surface was closed and has to stay closed: the sides left by the two dropped triangles
    // must be joined in pairs.
    EXPECT_EQ(m.naked_edge_count(), 0u);
    for (std::uint32_t f : m.alive_faces()) {
        const auto ring = m.face_vertices(f);
        EXPECT_EQ(std::find(ring.begin(), ring.end(), 2u), ring.end());
    }
}

// Whether an alive edge joins a and b (either way round).
bool joined_by_edge(const Mesh& m, std::uint32_t a, std::uint32_t b) {
    // There is no alive test here, so a retired edge is passed over only if edge_endpoints returns
    // false for it. Sorting both pairs makes 7-0 match 0-7.
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t x = kNoId, y = kNoId;
        if (m.edge_endpoints(e, x, y) && std::minmax(x, y) == std::minmax(a, b)) return true;
    }
    return false;
}

TEST(CollapseEdge, LooseEdgesAtTheRemovedVertexFollowItsFacesToTheKeptOne) {
    // Loose edges 2-6, 6-7 and 7-2 (their face erased), added after the index was built, so
    // the collapse must see the index refreshed.
    Mesh m = octahedron();
    // Called for its effect only: it builds the index and leaves it with the mesh, so the triangle
    // added next is newer than the index.
    m.spatial_index();
    const auto w = add_points(m, {{0, 3, 0}, {1, 3, 0}});
    m.add_triangle(2, w[0], w[1]);
    // The octahedron holds faces 0 to 7, so the new triangle is face 8. Clearing its flag directly
    // leaves its three edges alive with no face, and keeps it out of the count of 8 faces before
    // the collapse.
    m.faces().write(8).alive = 0;
    const CollapseResult r = collapse_edge(m, edge_between(m, 0, 2), CollapseTarget::kMidpoint);
    ASSERT_EQ(r.kind, CollapseFailure::kOk);
    EXPECT_EQ(r.faces_before, 8u);
    EXPECT_EQ(r.faces_after, 6u);
    EXPECT_EQ(r.faces_dropped, 2u);
    EXPECT_EQ(m.count_alive_faces(), 6u);
    EXPECT_TRUE(joined_by_edge(m, 0, w[0]));
    EXPECT_TRUE(joined_by_edge(m, 0, w[1]));
    EXPECT_TRUE(joined_by_edge(m, w[0], w[1]));
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t x = kNoId, y = kNoId;
        if (m.edge_endpoints(e, x, y)) {
            EXPECT_TRUE(x != 2u && y != 2u) << "edge " << e;
        }
    }
}

// The target chooses a position and not which vertex survives. Vertex 0 is kept in both runs; with
// kSecond it moves to (0, 1, 0), where vertex 2 stood.
TEST(CollapseEdge, TargetsPlaceTheKeptVertex) {
    for (const auto& [target, want] : {std::pair{CollapseTarget::kFirst, Vec3{1, 0, 0}},
                                       std::pair{CollapseTarget::kSecond, Vec3{0, 1, 0}}}) {
        Mesh m = octahedron();
        const CollapseResult r = collapse_edge(m, edge_between(m, 0, 2), target);
        ASSERT_EQ(r.kind, CollapseFailure::kOk);
        EXPECT_EQ(m.vertices()[0].position(), want);
    }
}

TEST(CollapseEdge, BorderEdgeCollapsesAndItsQuadBecomesATriangle) {
    Mesh m = strip_of_three();
    const CollapseResult r = collapse_edge(m, edge_between(m, 0, 1), CollapseTarget::kMidpoint);
    ASSERT_EQ(r.kind, CollapseFailure::kOk);
    EXPECT_EQ(r.faces_after, 3u);
    std::vector<std::size_t> sizes;
    for (std::uint32_t f : m.alive_faces()) sizes.push_back(m.face_vertices(f).size());
    // Vertex 0 takes the place of 1, so quad 0-1-5-4 becomes 0-5-4. The next quad, 1-2-6-5, only
    // swaps a corner and keeps four, and the third does not touch the edge.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 4, 4}));
}

TEST(CollapseEdge, RefusalsNameTheKindAndWriteNothing) {
    struct Case {
        const char* name;
        Mesh mesh;
        std::uint32_t a, b;  // endpoints of the edge (kNoId: the raw id in b)
        CollapseTarget target;
        CollapseFailure kind;
        std::uint64_t shared, expected;
    };
    // Common neighbour w of u and v that is not opposite the edge in any face on it.
    Mesh link;
    const auto v = add_points(link, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 1, 0}});
    link.add_quad(v[0], v[1], v[2], v[3]);
    // Vertex 3 is a neighbour of 0 through the quad and of 1 through this triangle, which gives
    // shared 1. The only face on 0-1 is a quad, so no triangle accounts for it and expected is 0.
    // A collapse would leave two sides running from 3 to 0.
    link.add_triangle(v[1], v[4], v[3]);
    link.link_shared_edges();
    Mesh loose;  // an edge with no face: the twin of a naked side, faces erased
    testing::add_face(loose, testing::square(0, 0, 1));
    loose.faces().write(0).alive = 0;
    std::vector<Case> cases;
    // The counts agree at 2 and 2, so the link condition holds and the refusal rests on the number
    // of vertices alone.
    cases.push_back({"tetrahedron", tetrahedron(), 0, 1, CollapseTarget::kMidpoint,
                     CollapseFailure::kTooFewVertices, 2, 2});
    // Merging 1 and 5 would leave the strip's two halves hanging together at a single vertex.
    cases.push_back({"interior edge between borders", strip_of_three(), 1, 5,
                     CollapseTarget::kMidpoint, CollapseFailure::kBoundaryPinch, 0, 0});
    cases.push_back({"common neighbour", link, 0, 1, CollapseTarget::kMidpoint,
                     CollapseFailure::kLinkCondition, 1, 0});
    cases.push_back(
        {"no face", loose, 0, 1, CollapseTarget::kMidpoint, CollapseFailure::kNoFace, 0, 0});
    cases.push_back({"no such edge", octahedron(), kNoId, 500, CollapseTarget::kMidpoint,
                     CollapseFailure::kInvalidEdge, 0, 0});
    // The same edge collapses in the tests above, so only the target can cause this refusal. Both
    // counts are expected to stay 0.
    cases.push_back({"target 3", octahedron(), 0, 2, static_cast<CollapseTarget>(3),
                     CollapseFailure::kBadTarget, 0, 0});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t e = c.a == kNoId ? c.b : edge_between(c.mesh, c.a, c.b);
        const Mesh before = c.mesh;
        const std::uint64_t revision = c.mesh.revision();
        const CollapseResult r = collapse_edge(c.mesh, e, c.target);
        EXPECT_EQ(r.kind, c.kind) << collapse_failure_name(r.kind);
        EXPECT_EQ(r.shared, c.shared);
        EXPECT_EQ(r.expected, c.expected);
        EXPECT_EQ(r.faces_after, r.faces_before);
        EXPECT_EQ(r.new_position, (Vec3{0, 0, 0}));
        EXPECT_TRUE(same_elements(before, c.mesh));
        EXPECT_EQ(c.mesh.revision(), revision);
        // check_collapse_edge is given only the edge, so it cannot report a bad target, and that
        // row is left out.
        if (c.kind != CollapseFailure::kBadTarget) {
            EXPECT_EQ(c.mesh.check_collapse_edge(e), c.kind);
        }
    }
}

// ---------------- turn ----------------

TEST(TurnEdge, UnitSquareDiagonalTurnsKeepingEveryId) {
    Mesh m = split_square();
    const std::uint32_t e = edge_between(m, 0, 2);
    const std::uint32_t h = m.edges()[e].half_edge;
    std::vector<std::uint32_t> hs, fs;
    ASSERT_TRUE(m.turn_edge_footprint(e, hs, fs, 1e-4f));
    EXPECT_EQ(hs.size(), 6u);
    EXPECT_EQ(fs, (std::vector<std::uint32_t>{0, 1}));
    const std::uint64_t nh = m.half_edges().size(), ne = m.edges().size();
    const Edge before_edge = m.edges()[e];

    const TurnEdgeResult r = turn_edge(m, e, 1e-4f);
    ASSERT_EQ(r.kind, TurnEdgeFailure::kOk);
    EXPECT_FLOAT_EQ(r.area_before, 1.0f);
    EXPECT_FLOAT_EQ(r.area_after, 1.0f);
    // std::minmax returns references to its arguments. Comparing within one statement is fine, but
    // storing the pair made from 1u and 3u would leave it dangling.
    EXPECT_EQ(std::minmax(r.a, r.b), std::minmax(1u, 3u));
    EXPECT_EQ(m.half_edges().size(), nh);
    EXPECT_EQ(m.edges().size(), ne);
    // The edge is turned in place: it keeps its id and its half-edge, and only its ends change
    // from 0-2 to 1-3.
    EXPECT_EQ(m.edges()[e].half_edge, before_edge.half_edge);
    EXPECT_EQ(m.edges()[e].half_edge, h);
    std::uint32_t x = kNoId, y = kNoId;
    ASSERT_TRUE(m.edge_endpoints(e, x, y));
    EXPECT_EQ(std::minmax(x, y), std::minmax(1u, 3u));
    for (std::uint32_t f : {0u, 1u}) {
        EXPECT_TRUE(m.faces()[f].alive);
        EXPECT_EQ(m.face_vertices(f).size(), 3u);
        EXPECT_NEAR(m.faces()[f].normal.z, 1.0f, 1e-6f);
        expect_sides_consistent(m, f);
        for (std::uint32_t h2 : m.face_half_edges(f)) EXPECT_EQ(m.half_edges()[h2].face, f);
    }
    EXPECT_EQ(m.naked_edge_count(), 4u);  // the square's outline only
}

TEST(TurnEdge, RefusalsNameTheKindAndWriteNothing) {
    struct Case {
        const char* name;
        Mesh mesh;
        std::uint32_t a, b;
        float tolerance;
        TurnEdgeFailure kind;
    };
    Mesh duplicate = split_square();
    // The new vertex gets id 4, so the island is 1-3-4 and shares no face with the square. A line
    // between 1 and 3 is enough to refuse the turn, wherever its face lies.
    duplicate.add_triangle(1, 3, duplicate.add_vertex({5, 5, 0}));  // an island joining 1 and 3
    Mesh loose_join = split_square();  // 1 and 3 joined by an edge whose face is gone
    loose_join.add_triangle(1, 3, loose_join.add_vertex({5, 5, 0}));
    loose_join.faces().write(2).alive = 0;
    Mesh indexed_first = split_square();  // the index built before the joining island came
    indexed_first.spatial_index();
    // This one runs from 3 to 1, so the search for a joining edge must work in either direction
    // and must also see elements newer than the index.
    indexed_first.add_triangle(3, 1, indexed_first.add_vertex({-5, 5, 0}));
    Mesh with_quad;
    const auto v =
        add_points(with_quad, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}});
    with_quad.add_quad(v[0], v[1], v[2], v[3]);
    with_quad.add_triangle(v[1], v[4], v[2]);
    with_quad.link_shared_edges();
    Mesh single;
    testing::add_face(single, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    std::vector<Case> cases;
    cases.push_back(
        {"lifted corner", split_square(1e-3f), 0, 2, 1e-4f, TurnEdgeFailure::kNonPlanar});
    // The new diagonal would lie on x + y = 1. Corner 2 sums to 0.6, the same side as corner 0, so
    // the outline is dented there and 1-3 would run outside it. In the next row the sum is exactly
    // 1, and triangle 1-2-3 would have no area.
    cases.push_back(
        {"dart", split_square(0, {0.3f, 0.3f, 0}), 0, 2, 1e-4f, TurnEdgeFailure::kNonConvex});
    cases.push_back({"corner on the new diagonal", split_square(0, {0.5f, 0.5f, 0}), 0, 2, 1e-4f,
                     TurnEdgeFailure::kNonConvex});
    cases.push_back(
        {"opposite corners joined", duplicate, 0, 2, 1e-4f, TurnEdgeFailure::kDuplicateEdge});
    cases.push_back({"opposite corners joined by a loose edge", loose_join, 0, 2, 1e-4f,
                     TurnEdgeFailure::kDuplicateEdge});
    cases.push_back({"joined after the index was built", indexed_first, 0, 2, 1e-4f,
                     TurnEdgeFailure::kDuplicateEdge});
    // The tolerance of 10 lets the solid through the planarity test, which exposes the existing
    // edge 2-3. The next row has the same edge at 1e-4 and expects kNonPlanar, so that kind takes
    // precedence when both apply.
    cases.push_back({"tetrahedron, loose tolerance", tetrahedron(), 0, 1, 10.0f,
                     TurnEdgeFailure::kDuplicateEdge});
    cases.push_back({"tetrahedron", tetrahedron(), 0, 1, 1e-4f, TurnEdgeFailure::kNonPlanar});
    cases.push_back({"quad beside", with_quad, 1, 2, 1e-4f, TurnEdgeFailure::kNotTriangles});
    cases.push_back({"one face", single, 0, 1, 1e-4f, TurnEdgeFailure::kNakedEdge});
    cases.push_back(
        {"no such edge", split_square(), kNoId, 99, 1e-4f, TurnEdgeFailure::kInvalidEdge});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t e = c.a == kNoId ? c.b : edge_between(c.mesh, c.a, c.b);
        const Mesh before = c.mesh;
        const std::uint64_t revision = c.mesh.revision();
        const TurnEdgeResult r = turn_edge(c.mesh, e, c.tolerance);
        EXPECT_EQ(r.kind, c.kind) << turn_edge_failure_name(r.kind);
        EXPECT_EQ(c.mesh.check_turn_edge(e, c.tolerance), c.kind);
        EXPECT_EQ(r.area_after, r.area_before);
        EXPECT_TRUE(same_elements(before, c.mesh));
        EXPECT_EQ(c.mesh.revision(), revision);
        std::vector<std::uint32_t> hs{1}, fs{1};
        EXPECT_FALSE(c.mesh.turn_edge_footprint(e, hs, fs, c.tolerance));
        EXPECT_TRUE(hs.empty() && fs.empty());
        // The tetrahedron row is refused as kNonPlanar too, but its corner 3 stands a full unit
        // off face 0, so the expected 1e-3 belongs to the lifted square alone.
        if (c.kind == TurnEdgeFailure::kNonPlanar && c.tolerance < 1e-3f &&
            std::string(c.name) == "lifted corner") {
            EXPECT_NEAR(r.deviation, 1e-3f, 1e-6f);
        }
    }
}

}  // namespace
}  // namespace zelkor
