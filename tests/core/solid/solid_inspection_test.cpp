/*
 * Checks the solid inspection, which sorts a mesh's faces, edges and vertices into defect lists,
 * and the edge and vertex fan helpers. The inspection tests build boxes or a few faces with a
 * known flaw and compare the listed ids, and also that the flaw does not spill into other lists.
 * Many meshes share vertices between boxes on purpose, because contact is judged by vertex ids.
 * The fan tests feed hand-made rings to the helpers and check how the faces round one edge, or the
 * corners round one vertex, are joined up.
 */
#include "core/solid/solid_inspection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/solid/edge_fans.h"
#include "solid_fixtures.h"

namespace zelkor {
namespace {

using test::add_box;
using test::box_mesh;
using V = std::vector<std::uint32_t>;

// The tests below lie on both sides of these limits: a triangle of area 5e-13 is listed as
// degenerate, a planarity deviation of 5e-5 is accepted and one of 2.5e-4 is listed.
const SolidInspectionOptions kInspectionOptions{1e-9f, 1e-4f};

TEST(SolidInspection, EmptyMeshAndFreshReportAreAllZero) {
    const SolidInspectionReport fresh;
    EXPECT_EQ(fresh.total(), 0u);
    EXPECT_EQ(fresh.face_count, 0u);
    EXPECT_EQ(fresh.max_planarity_deviation, 0.0f);
    EXPECT_TRUE(fresh.solid_contact_vertices.empty());
    // Comparing whole reports also covers the fields that are not checked one by one above.
    const SolidInspectionReport r = inspect_solid(Mesh{}, kInspectionOptions);
    EXPECT_EQ(r, fresh);
}

TEST(SolidInspection, ClassTableNamesAndUnknownClass) {
    const char* names[] = {"Degenerate faces", "Non-planar faces",      "Duplicate faces",
                           "Internal faces",   "Stray edges",           "Naked edges",
                           "Non-manifold vertices", "Reversed faces"};
    const char* kinds[] = {"face", "face", "face", "face", "edge", "edge", "vertex", "face"};
    // Must hold before the loop, which indexes the table up to 7.
    ASSERT_EQ(all_defect_classes().size(), 8u);
    for (std::uint32_t k = 0; k < 8; ++k) {
        // The place in the table equals the value of the enumerator, so a class number can serve
        // directly as an index.
        EXPECT_EQ(static_cast<std::uint32_t>(all_defect_classes()[k]), k);
        EXPECT_EQ(defect_class_name(DefectClass(k)), names[k]);
        EXPECT_EQ(defect_element_kind(DefectClass(k)), kinds[k]);
    }
    SolidInspectionReport r;
    r.naked_edges = {1, 2};
    // 8 is one past the last class. The lookups must answer such a value with a fallback text, 0
    // or an empty list, and must not read beyond the tables.
    EXPECT_EQ(defect_class_name(DefectClass(8)), "Unknown");
    EXPECT_EQ(defect_element_kind(DefectClass(8)), "entity");
    EXPECT_EQ(r.count(DefectClass(8)), 0u);
    EXPECT_TRUE(r.ids(DefectClass(99)).empty());
    EXPECT_EQ(r.count(DefectClass::naked_edges), 2u);
    EXPECT_EQ(r.total(), 2u);
}

TEST(SolidInspection, CopiesAreIndependent) {
    // The bottom is wound inward so that the report has a filled list; copying an empty one would
    // prove little.
    const SolidInspectionReport src = inspect_solid(box_mesh({0, 0, 0}, {1, 1, 1}, 1), kInspectionOptions);
    SolidInspectionReport copy;
    copy = src;
    EXPECT_EQ(copy, src);
    SolidInspectionReport changed = src;
    changed.reversed_faces.push_back(77);
    EXPECT_EQ(copy.reversed_faces, src.reversed_faces);
    EXPECT_NE(changed, copy);
}

TEST(SolidInspection, ClosedOutwardCubeIsClean) {
    const Mesh m = box_mesh({0, 0, 0}, {1, 1, 1});
    const SolidInspectionReport r = inspect_solid(m, kInspectionOptions);
    EXPECT_EQ(r.total(), 0u);
    EXPECT_EQ(r.face_count, 6u);
    EXPECT_EQ(r.edge_count, 12u);
    EXPECT_EQ(r.vertex_count, 8u);
    // Twelve edges with two faces each leave nothing over: no contact between solids, no second
    // record for the same vertex pair, and no neighbours running an edge the same way.
    EXPECT_EQ(r.solid_contact_edges, 0u);
    EXPECT_EQ(r.redundant_edge_records, 0u);
    EXPECT_EQ(r.orientation_conflicts, 0u);
    EXPECT_NEAR(r.signed_volume, 1.0f, 1e-6f);
}

// Reversed faces of boxes: which faces are wound inward, which faces are left out, and
// which faces the inspection must name as reversed.
TEST(SolidInspection, ReversedFacesByComponentRule) {
    struct Case {
        std::uint32_t flip, skip;
        V reversed;
        std::uint64_t naked;
    };
    // In the closed cube the odd face out is listed. With all six flipped the faces agree with
    // each other, but the volume is negative, so all are listed. An open shell that agrees with
    // itself lists none, and otherwise the minority: one bottom against four walls. The missing
    // top leaves its four sides naked.
    const Case cases[] = {
        {1u << 3, 0, {3}, 0},                      // one flipped face of a closed cube
        {0x3F, 0, {0, 1, 2, 3, 4, 5}, 0},          // all flipped: negative closed sum
        {0, 1u << 1, {}, 4},                       // open box, consistent
        {1u << 0, 1u << 1, {0}, 4},                // open box, the bottom flipped
    };
    for (const Case& c : cases) {
        Mesh m;
        add_box(m, {0, 0, 0}, {1, 1, 1}, c.flip, c.skip);
        const SolidInspectionReport r = inspect_solid(m, kInspectionOptions);
        // The flip and skip masks name the failing row, as the rows have no names.
        EXPECT_EQ(r.reversed_faces, c.reversed) << c.flip << "/" << c.skip;
        EXPECT_EQ(r.naked_edges.size(), c.naked);
        EXPECT_TRUE(r.non_manifold_vertices.empty());
    }
}

// Neighbours wound alike run their shared edge in opposite directions. Here both run a to b, and
// with one face against one no majority decides: face 0, where the walk starts, is kept and face 1
// is listed.
TEST(SolidInspection, OpenTieReversesTheFaceReachedFromTheSeed) {
    Mesh m;
    const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({1, 0, 0}),
                        c = m.add_vertex({0, 1, 0}), d = m.add_vertex({0, -1, 0});
    m.add_triangle(a, b, c);
    m.add_triangle(a, b, d);  // runs a->b too: inconsistent
    const SolidInspectionReport r = inspect_solid(m, kInspectionOptions);
    EXPECT_EQ(r.reversed_faces, V{1});
}

TEST(SolidInspection, DuplicateDegenerateStrayAndRedundant) {
    Mesh m;
    const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({1, 0, 0}),
                        c = m.add_vertex({1, 1, 0}), d = m.add_vertex({0, 1, 0}),
                        e = m.add_vertex({5, 5, 5});
    m.add_ngon({a, b, c, d});     // 0
    // The higher id of the two is listed as the duplicate, even though its winding is reversed.
    m.add_ngon({d, c, b, a});     // 1: same ring reversed -> duplicate
    m.add_ngon({a, b, a, c});     // 2: repeated id -> degenerate only
    m.add_triangle(b, a, e);      // 3: runs b-a, consistent with face 0
    const SolidInspectionReport r = inspect_solid(m, kInspectionOptions);
    EXPECT_EQ(r.duplicate_faces, V{1});
    EXPECT_EQ(r.degenerate_faces, V{2});
    // Face 1 also runs b to a, like face 3, so the list can stay empty because a duplicate takes
    // no part in the winding check.
    EXPECT_TRUE(r.reversed_faces.empty());
    // Face 1's and face 2's own edges: 1 repeats 0's four pairs, 2 repeats a-b and a-c.
    // Edge a-c is used by no valid face: stray.
    std::uint64_t stray_ac = 0;
    for (std::uint32_t id : r.stray_edges) {
        std::uint32_t p = 0, q = 0;
        ASSERT_TRUE(m.edge_endpoints(id, p, q));
        // The keys are compared because the end points may come in either order.
        if (make_edge_key(p, q) == make_edge_key(a, c)) ++stray_ac;
    }
    EXPECT_EQ(stray_ac, 2u);  // face 2 runs a-c as two sides, both records stray
    EXPECT_GT(r.redundant_edge_records, 0u);
}

// The area of 5e-13 puts the face on the degenerate list, but its three sides are still counted as
// naked. A face with a repeated corner is treated differently: its sides count for nothing.
TEST(SolidInspection, TinyFaceIsDegenerateYetStillTakesPart) {
    Mesh m;
    const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({1e-6f, 0, 0}),
                        c = m.add_vertex({0, 1e-6f, 0});
    m.add_triangle(a, b, c);
    const SolidInspectionReport r = inspect_solid(m, kInspectionOptions);
    EXPECT_EQ(r.degenerate_faces, V{0});
    EXPECT_EQ(r.naked_edges.size(), 3u);
}

TEST(SolidInspection, PlanarityOfARaisedCorner) {
    struct Case {
        float h;
        bool listed;
    };
    for (const Case c : {Case{2e-4f, false}, Case{1e-3f, true}}) {
        Mesh m;
        m.add_ngon({m.add_vertex({0, 0, 0}), m.add_vertex({1, 0, 0}), m.add_vertex({1, 1, c.h}),
                    m.add_vertex({0, 1, 0})});
        const SolidInspectionReport r = inspect_solid(m, kInspectionOptions);
        EXPECT_EQ(!r.non_planar_faces.empty(), c.listed);
        // Raising one corner by h tilts the best plane to z = h(x/2 + y/2 - 1/4), which misses all
        // four corners by h/4 in turn above and below. So h = 2e-4 gives 5e-5 and h = 1e-3 gives
        // 2.5e-4. The largest deviation is reported even if no face is listed.
        EXPECT_NEAR(r.max_planarity_deviation, c.h / 4, c.h * 0.01f);
    }
}

TEST(SolidInspection, SharedEdgeIsSolidContactAndSharedVertexIsNonManifold) {
    {
        Mesh m;
        // add_box creates the corners that are kNoId and reuses the others, so filling single
        // entries of second joins the two boxes at exactly those vertices.
        std::vector<std::uint32_t> first(8, kNoId), second(8, kNoId);
        add_box(m, {0, 0, 0}, {1, 1, 1}, 0, 0, &first);
        // The second cube shares the first's edge x = 1, y = 1 (corners 3 and 7).
        second[0] = first[3];
        second[4] = first[7];
        add_box(m, {1, 1, 0}, {2, 2, 1}, 0, 0, &second);
        const SolidInspectionReport r = inspect_solid(m, kInspectionOptions);
        // Four faces meet at this edge, two from each box, and they can be paired off into two
        // solids. That makes it a contact, and its two ends contact vertices.
        EXPECT_EQ(r.solid_contact_edges, 1u);
        EXPECT_EQ(r.non_manifold_edges, 0u);
        EXPECT_EQ(r.solid_contact_vertices, (V{first[3], first[7]}));
        EXPECT_TRUE(r.non_manifold_vertices.empty());
        // Contacts are reported but are not defects, so they do not enter the total.
        EXPECT_EQ(r.total(), 0u);
    }
    {
        Mesh m;
        std::vector<std::uint32_t> first(8, kNoId), second(8, kNoId);
        add_box(m, {0, 0, 0}, {1, 1, 1}, 0, 0, &first);
        // Corner 7 of the first box is corner 0 of the second. With no common edge to connect the
        // two groups of faces, the vertex is non-manifold and not a contact.
        second[0] = first[7];
        add_box(m, {1, 1, 1}, {2, 2, 2}, 0, 0, &second);
        const SolidInspectionReport r = inspect_solid(m, kInspectionOptions);
        EXPECT_EQ(r.non_manifold_vertices, V{first[7]});
        EXPECT_TRUE(r.solid_contact_vertices.empty());
    }
}

// Unit boxes at x 0..1 and 1..2 on the same four corners at x = 1, each with its wall
// there; the faces of the second box set in `skip_mask` left out.
Mesh boxes_sharing_a_wall(std::uint32_t skip_mask) {
    Mesh m;
    std::vector<std::uint32_t> first(8, kNoId), second(8, kNoId);
    add_box(m, {0, 0, 0}, {1, 1, 1}, 0, 0, &first);
    // Corners with bit 0 clear lie on the low x side, so corners 0, 2, 4, 6 of the second box are
    // corners 1, 3, 5, 7 of the first. The two walls then use the same four ids in opposite order.
    second[0] = first[1];
    second[2] = first[3];
    second[4] = first[5];
    second[6] = first[7];
    add_box(m, {1, 0, 0}, {2, 1, 1}, 0, skip_mask, &second);
    return m;
}

TEST(SolidInspection, InternalFaceAndNonManifoldEdge) {
    // Two boxes sharing a whole face: the second box's wall is the first's reversed, so it
    // is the duplicate; the first's wall then has every side used three times: internal.
    {
        const Mesh m = boxes_sharing_a_wall(0);
        const SolidInspectionReport r = inspect_solid(m, kInspectionOptions);
        // The first box has faces 0..5 and the second 6..11, so its left wall is 6 + 4 = 10. The
        // first box's right wall is 5.
        EXPECT_EQ(r.duplicate_faces, V{10});
        EXPECT_EQ(r.internal_faces, V{5});
        // The sides of the wall have four faces on them, yet they are not reported as edges too:
        // the one flaw shows up in the face lists alone.
        EXPECT_EQ(r.non_manifold_edges + r.solid_contact_edges, 0u);
        EXPECT_TRUE(r.naked_edges.empty());
        EXPECT_TRUE(r.reversed_faces.empty());
        // The two walls are equal and opposite, so the outer shell alone gives the volume, 1 from
        // each box.
        EXPECT_NEAR(r.signed_volume, 2.0f, 1e-5f);
    }
    // Three triangles on one pair: an odd fan never resolves.
    {
        Mesh m;
        const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({0, 0, 1});
        m.add_triangle(a, b, m.add_vertex({1, 0, 0}));
        m.add_triangle(b, a, m.add_vertex({0, 1, 0}));
        m.add_triangle(a, b, m.add_vertex({-1, 0, 0}));
        const SolidInspectionReport r = inspect_solid(m, kInspectionOptions);
        EXPECT_EQ(r.non_manifold_edges, 1u);
        EXPECT_EQ(r.solid_contact_edges, 0u);
        EXPECT_EQ(r.non_manifold_vertices, (V{a, b}));
    }
}

// The naked edges alone come out as the full inspection lists them, whatever else the mesh
// holds: duplicate, internal, malformed and tiny faces, stray records, an open side.
TEST(SolidInspection, NakedEdgesAloneMatchTheFullInspection) {
    std::vector<std::pair<const char*, Mesh>> meshes;
    meshes.emplace_back("empty", Mesh{});
    meshes.emplace_back("closed box", box_mesh({0, 0, 0}, {1, 1, 1}));
    {
        Mesh m;
        add_box(m, {0, 0, 0}, {1, 2, 3}, 0, 1u << 4);
        meshes.emplace_back("box without its left side", std::move(m));
    }
    {
        Mesh m;
        const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({1, 0, 0}),
                            c = m.add_vertex({1, 1, 0}), d = m.add_vertex({0, 1, 0}),
                            e = m.add_vertex({5, 5, 5});
        m.add_ngon({a, b, c, d});
        m.add_ngon({d, c, b, a});
        m.add_ngon({a, b, a, c});
        m.add_triangle(b, a, e);
        m.add_triangle(c, d, m.add_vertex({1e-6f, 1 + 1e-6f, 0}));
        meshes.emplace_back("duplicate, malformed and tiny faces", std::move(m));
    }
    meshes.emplace_back("boxes sharing a wall, one open", boxes_sharing_a_wall(1u << 1));
    {
        Mesh m = box_mesh({0, 0, 0}, {1, 1, 1});
        // The box has 8 vertices, so 1000 names none. The rest of the mesh is left as it was, and
        // both ways of listing must cope with the broken ring.
        m.half_edges().write(m.faces()[2].first_half_edge).vertex = 1000;
        meshes.emplace_back("a ring naming a missing vertex", std::move(m));
    }
    bool some_naked = false;
    for (const auto& [name, m] : meshes) {
        const std::vector<std::uint32_t> naked = solid_naked_edges(m);
        EXPECT_EQ(naked, inspect_solid(m, kInspectionOptions).naked_edges) << name;
        // Much coarser limits must give the same list, since solid_naked_edges takes no limits at
        // all and small or uneven faces still take part in the edge count.
        EXPECT_EQ(naked, inspect_solid(m, {1.0f, 1.0f}).naked_edges) << name;
        some_naked = some_naked || !naked.empty();
    }
    // Two lists that are empty for each mesh would also be equal, so at least one mesh has to have
    // naked edges.
    EXPECT_TRUE(some_naked);
}

TEST(SolidInspection, BadGeometryNeverFails) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 3e38 is finite, but its square overflows a float, so infinities and then NaN can arise
    // inside the calculation and not just in the input. The check is that the inspection returns
    // and still counts all six faces.
    for (float bad : {nan, inf, -inf, 3e38f}) {
        Mesh m = box_mesh({0, 0, 0}, {1, 1, 1});
        m.vertices().write(7).x = bad;
        m.vertices().write(3).y = bad;
        const SolidInspectionReport r = inspect_solid(m, kInspectionOptions);
        EXPECT_EQ(r.face_count, 6u);
    }
    // Two cubes sharing an edge whose ends are not finite: the fan cannot be ordered.
    Mesh m;
    std::vector<std::uint32_t> first(8, kNoId), second(8, kNoId);
    add_box(m, {0, 0, 0}, {1, 1, 1}, 0, 0, &first);
    // The same shared edge is a contact when its coordinates are finite. With a NaN end it has no
    // direction to sort the faces around, so the edge falls back to non-manifold.
    second[0] = first[3];
    second[4] = first[7];
    add_box(m, {1, 1, 0}, {2, 2, 1}, 0, 0, &second);
    m.vertices().write(first[7]).z = nan;
    const SolidInspectionReport r = inspect_solid(m, kInspectionOptions);
    EXPECT_EQ(r.non_manifold_edges, 1u);
    // A half-edge naming a vertex the mesh does not have: that face is degenerate only.
    Mesh broken = box_mesh({0, 0, 0}, {1, 1, 1});
    broken.half_edges().write(broken.faces()[2].first_half_edge).vertex = 1000;
    const SolidInspectionReport rb = inspect_solid(broken, kInspectionOptions);
    EXPECT_EQ(rb.degenerate_faces, V{2});
}

TEST(EdgeFans, TableHelpers) {
    EXPECT_EQ(make_edge_key(5, 2), (EdgeKey{2, 5}));
    std::vector<std::uint32_t> out, scratch;
    struct Case {
        V ring, canonical;
    };
    // The canonical form starts at the smallest id and goes towards the smaller of its two
    // neighbours. For 5, 3, 9, 4 that is 3, then 5 and not 9, so 3, 5, 4, 9. Rings that differ in
    // start or winding come out the same, which is what finding duplicates needs.
    for (const Case& c : {Case{{5, 3, 9, 4}, {3, 5, 4, 9}}, Case{{3, 9, 4, 5}, {3, 5, 4, 9}},
                          Case{{2, 7, 1}, {1, 2, 7}}, Case{{1, 2, 7}, {1, 2, 7}}}) {
        canonical_ring(c.ring, out, scratch);
        EXPECT_EQ(out, c.canonical);
    }
    EXPECT_TRUE(rings_equal(V{1, 2}, V{1, 2}));
    EXPECT_FALSE(rings_equal(V{1, 2}, V{1, 2, 3}));
    PackedRings rings;
    rings.push(V{0, 1, 2});
    rings.push(V{2, 1, 3});
    rings.push(V{0, 2, 3});
    // The flags leave out the third ring. The pair 1-2 is used by the first two rings, while 0-3
    // occurs in the third alone and is therefore not found.
    const EdgeUseTable t = build_edge_use_table(rings, {1, 1, 0});
    EXPECT_EQ(t.use_count(t.find({1, 2})), 2u);
    EXPECT_EQ(t.use_count(t.find({0, 1})), 1u);
    EXPECT_EQ(t.find({0, 3}), -1);
    // A failed find gives -1, and use_count takes it as zero uses, so the two can be chained
    // without a check.
    EXPECT_EQ(t.use_count(-1), 0u);
    // starts has one entry more than keys, and the last one closes the final range: the uses of
    // key i lie from starts[i] up to starts[i + 1].
    EXPECT_EQ(t.starts.back(), t.entries.size());
    EXPECT_EQ(t.keys.size() + 1, t.starts.size());
}

// Four faces around the z axis edge (0,0,0)-(0,0,1), each a quad out to a given angle,
// running the edge forward or backward.
Mesh fan_mesh(const std::vector<std::pair<float, bool>>& blades, PackedRings& rings) {
    Mesh m;
    // Added first, so the edge is 0-1 in each fan, which the tests rely on when they pass these
    // ids.
    const std::uint32_t lo = m.add_vertex({0, 0, 0}), hi = m.add_vertex({0, 0, 1});
    for (auto [deg, forward] : blades) {
        const float r = deg * 3.14159265f / 180.0f;
        const std::uint32_t p = m.add_vertex({std::cos(r), std::sin(r), 0});
        const std::uint32_t q = m.add_vertex({std::cos(r), std::sin(r), 1});
        // Both orders go round the same quad. The forward one runs the edge from lo to hi, the
        // backward one from hi to lo. Rings are pushed in step with the faces, so a face id is
        // also its ring's index.
        V ring = forward ? V{lo, hi, q, p} : V{hi, lo, p, q};
        m.add_ngon(ring);
        rings.push(ring);
    }
    return m;
}

TEST(EdgeFans, ResolveCases) {
    struct Case {
        std::vector<std::pair<float, bool>> blades;
        bool resolves;
    };
    // Sorted by angle, the faces must alternate between backward and forward to be paired. Two
    // forward blades followed by two backward ones fail. In the tie at 90 degrees, forward first
    // gives backward, forward, backward, forward; the other order would put two backward blades
    // side by side.
    const Case cases[] = {
        {{{0, false}, {90, true}, {180, false}, {270, true}}, true},
        {{{0, true}, {90, true}, {180, false}, {270, false}}, false},
        {{{0, false}, {90, true}, {180, false}}, false},  // odd
        {{{0, false}, {90, true}, {90, false}, {180, true}}, true},  // tie: forward first
    };
    for (const Case& c : cases) {
        PackedRings rings;
        const Mesh m = fan_mesh(c.blades, rings);
        std::vector<std::uint64_t> faces;
        for (std::size_t i = 0; i < c.blades.size(); ++i) faces.push_back(i);
        std::vector<FacePair> pairs;
        EXPECT_EQ(resolve_edge_fan(m, 0, 1, faces, rings, pairs), c.resolves);
        if (c.resolves) {
            // Twice as many faces as pairs: none is left over.
            EXPECT_EQ(pairs.size() * 2, faces.size());
        }
    }
    // Zero-length edge.
    PackedRings rings;
    Mesh m = fan_mesh({{0, false}, {90, true}, {180, false}, {270, true}}, rings);
    // Moves hi onto lo. An edge without length has no direction to measure angles around, so the
    // fan that resolved above must now be refused.
    m.vertices().write(1).z = 0.0f;
    std::vector<FacePair> pairs;
    const std::vector<std::uint64_t> faces{0, 1, 2, 3};
    EXPECT_FALSE(resolve_edge_fan(m, 0, 1, faces, rings, pairs));
    EXPECT_FALSE(resolve_edge_fan(m, 0, 999, faces, rings, pairs));
}

TEST(EdgeFans, RingNormalAndVertexFan) {
    const Mesh m = box_mesh({0, 0, 0}, {1, 1, 1});
    const Vec3 n = ring_newell_normal(m, m.face_vertices(1));
    EXPECT_GT(n.z, 0.0f);
    // Two corners span no area, and 999 is not in the mesh; both give the zero vector and not an
    // error.
    EXPECT_EQ(ring_newell_normal(m, V{0, 1}), Vec3{});
    EXPECT_EQ(ring_newell_normal(m, V{0, 1, 999}), Vec3{});
    // Corner 0 of the cube: three corners forming one closed fan.
    std::vector<VertexCorner> corners;
    std::uint64_t fi = 0;
    for (std::uint32_t f : m.alive_faces()) {
        const V ring = m.face_vertices(f);
        for (std::size_t j = 0; j < ring.size(); ++j) {
            if (ring[j] != 0) continue;
            // Stores the edge by which the face's ring enters vertex 0 and the one by which it
            // leaves. In a quad, (j + 3) % 4 is the corner before j, which also works for j = 0.
            corners.push_back({0, fi, make_edge_key(ring[(j + 3) % 4], 0),
                               make_edge_key(0, ring[(j + 1) % 4])});
        }
        ++fi;
    }
    ASSERT_EQ(corners.size(), 3u);
    VertexFanScratch scratch;
    const SolidContactMap none;
    // The bottom uses edges 0-1 and 0-2, the front 0-4 and 0-1, the left 0-2 and 0-4. Each edge
    // occurs twice, so stepping from face to face returns to the start after all three.
    EXPECT_TRUE(vertex_fan_ok(corners.data(), corners.size(), false, none, scratch));
    EXPECT_TRUE(vertex_fan_ok(corners.data(), 0, false, none, scratch));
    // Two separate corners: not one fan.
    const VertexCorner apart[] = {{0, 0, {0, 1}, {0, 2}}, {0, 1, {0, 3}, {0, 4}}};
    // The two corners have no edge in common, so they cannot be linked into one fan; with the flag
    // set to true the same corners are accepted.
    EXPECT_FALSE(vertex_fan_ok(apart, 2, false, none, scratch));
    EXPECT_TRUE(vertex_fan_ok(apart, 2, true, none, scratch));
}

}  // namespace
}  // namespace zelkor
