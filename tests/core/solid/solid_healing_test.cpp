/*
 * Checks the repair steps for solids: cutting polygons into triangles, joining a triangle soup,
 * erasing degenerate faces, snapping hairline gaps, merging flat neighbours and softening side
 * edges. The tests build a small flawed mesh, run one step and then look at counts, volume and
 * naked edges, as a step must mend the mesh without changing its shape. The merge is also run
 * beside a plain edge-by-edge version on the same meshes, and the two results must agree record by
 * record, ids and normal bits included.
 */
#include "core/solid/solid_healing.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "core/edit/local_topology.h"
#include "core/mesh/mesh.h"
#include "core/solid/face_probes.h"
#include "core/solid/solid_inspection.h"
#include "solid_fixtures.h"

namespace zelkor {
namespace {

using test::add_box;
using test::box_mesh;

// The cube's quads as loose triangles, each over vertices of its own.
Mesh cube_soup() {
    // Each quad is cut along the diagonal from its corner 0 to its corner 2, which keeps the
    // outward winding. Six quads give 12 triangles, and with three vertices each the soup holds
    // 36.
    const Mesh cube = box_mesh({0, 0, 0}, {1, 1, 1});
    Mesh soup;
    for (std::uint32_t f : cube.alive_faces()) {
        const std::vector<Vec3> p = face_positions(cube, f);
        add_polygon_triangles(soup, {p[0], p[1], p[2]});
        add_polygon_triangles(soup, {p[0], p[2], p[3]});
    }
    return soup;
}

// Shows which rings are dropped and that a ring of n corners otherwise yields n - 2 triangles over
// n shared vertices: 4 corners give 2, the L's 6 give 4. A dropped ring must leave no vertices
// behind either.
TEST(SolidHealing, AddPolygonTriangles) {
    struct Case {
        std::vector<Vec3> ring;
        std::uint64_t vertices, faces;
    };
    const Case cases[] = {
        {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0, 0},                  // collinear
        {{{0, 0, 0}, {1e-5f, 0, 0}, {0, 1e-4f, 0}}, 0, 0},           // area 5e-10
        {{{0, 0, 0}, {1, 0, 0}}, 0, 0},                               // two points
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 3, 1},
        {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 4, 2},
        {{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, 6, 4},  // L shape
    };
    for (const Case& c : cases) {
        Mesh m;
        add_polygon_triangles(m, c.ring);
        EXPECT_EQ(m.count_alive_vertices(), c.vertices);
        EXPECT_EQ(m.count_alive_faces(), c.faces);
        if (c.faces > 0) {
            // The L covers 2 x 1 plus 1 x 1, so 3. Triangles that overlapped or filled its notch
            // could have the right count but not this total.
            EXPECT_NEAR(m.total_area(), ring_area(c.ring), 1e-5f);
        }
    }
    // Two rings sharing corners add them twice.
    Mesh m;
    add_polygon_triangles(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    add_polygon_triangles(m, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    EXPECT_EQ(m.count_alive_vertices(), 6u);
}

TEST(SolidHealing, HealSolidClosesATriangleSoup) {
    Mesh soup = cube_soup();
    EXPECT_EQ(soup.count_alive_vertices(), 36u);
    // Makes sure that there is something to heal, so the zero after healing means something.
    EXPECT_GT(inspected_naked_edges(soup), 0u);
    heal_solid(soup);
    EXPECT_EQ(soup.count_alive_vertices(), 8u);
    EXPECT_EQ(inspected_naked_edges(soup), 0u);
    EXPECT_EQ(soup.naked_edge_count(), 0u);
    // The sign matters as well as the size: +1 shows that the triangles still face outward.
    EXPECT_NEAR(soup.signed_volume(), 1.0f, 1e-5f);
    const SolidInspectionReport r = inspect_solid(soup, {1e-9f, 1e-4f});
    EXPECT_EQ(r.total(), 0u);
}

TEST(SolidHealing, EraseDegenerateFaces) {
    Mesh m;
    const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({1, 0, 0}),
                        c = m.add_vertex({0, 1, 0});
    // Corner a appears twice, so this face is degenerate by its ids, whatever its area.
    m.add_ngon({a, b, a, c});
    m.add_triangle(m.add_vertex({0, 0, 0}), m.add_vertex({1e-5f, 0, 0}),
                   m.add_vertex({0, 2e-4f, 0}));  // area 1e-9
    m.add_triangle(a, b, c);
    // The two faces go for different reasons, a repeated corner and a tiny area. The remaining
    // triangle keeps its id 2, as erasing does not renumber, and a second run finds nothing more.
    EXPECT_EQ(erase_degenerate_faces(m), 2u);
    EXPECT_EQ(m.alive_faces(), (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(erase_degenerate_faces(m), 0u);
}

TEST(SolidHealing, CloseHairlineGaps) {
    // Two triangles whose shared side is split by a 0.0009 gap at one end.
    Mesh m;
    const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({1, 0, 0}),
                        c = m.add_vertex({0, 1, 0}), b2 = m.add_vertex({1.0009f, 0, 0}),
                        d = m.add_vertex({1, 1, 0});
    m.add_triangle(a, b, c);
    m.add_triangle(c, b2, d);
    // c-b and c-b2 have different end ids, so linking leaves them as two open sides, though they
    // almost coincide.
    m.link_shared_edges();
    // The gap of 0.0009 lies between the two tolerances: 0.0001 must leave it alone, and 0.001
    // must close it by moving one vertex.
    EXPECT_EQ(close_hairline_gaps(m, 0.0001f), 0u);
    EXPECT_EQ(close_hairline_gaps(m, 0.001f), 1u);
    // b2 was snapped onto b (the smaller id): the second face now runs c, b, d.
    bool found = false;
    // The second face is found by d, which it alone uses. Its ring must keep its starting corner
    // and direction, and b2 may not remain in either face.
    for (std::uint32_t f : m.alive_faces()) {
        const std::vector<std::uint32_t> ring = m.face_vertices(f);
        if (std::find(ring.begin(), ring.end(), d) != ring.end()) {
            EXPECT_EQ(ring, (std::vector<std::uint32_t>{c, b, d}));
            found = true;
        }
        EXPECT_EQ(std::find(ring.begin(), ring.end(), b2), ring.end());
    }
    EXPECT_TRUE(found);
    // A closed solid has nothing to snap and is left alone.
    Mesh cube = box_mesh({0, 0, 0}, {1, 1, 1});
    // An equal revision shows that the mesh was not written to at all, which is more than ending
    // up with the same shape.
    const std::uint64_t revision = cube.revision();
    EXPECT_EQ(close_hairline_gaps(cube, 0.001f), 0u);
    EXPECT_EQ(cube.revision(), revision);
}

TEST(SolidHealing, MergeResultFacesJoinsASplitTop) {
    // A box whose top is four triangles around a centre vertex.
    Mesh m;
    // Entries of kNoId make add_box create the corners and write their ids back, so the new top
    // can be built on the same vertices as the walls.
    std::vector<std::uint32_t> corners(8, kNoId);
    add_box(m, {0, 0, 0}, {1, 1, 1}, 0, 1u << 1, &corners);
    const std::uint32_t centre = m.add_vertex({0.5f, 0.5f, 1});
    // Corner ids are bit patterns, so 6 is (0, 1) and 7 is (1, 1) on the top. The order 4, 5, 7, 6
    // goes round it counter-clockwise; 4, 5, 6, 7 would cross over itself.
    const std::uint32_t top[4] = {corners[4], corners[5], corners[7], corners[6]};
    for (int k = 0; k < 4; ++k) m.add_triangle(top[k], top[(k + 1) % 4], centre);
    m.link_shared_edges();
    ASSERT_EQ(inspected_naked_edges(m), 0u);
    merge_result_faces(m);
    EXPECT_EQ(inspected_naked_edges(m), 0u);
    EXPECT_NEAR(m.signed_volume(), 1.0f, 1e-5f);
    // The four triangles became one face (or faces joined by soft seams).
    std::uint64_t top_faces = 0;
    // Adds 1 for each face that looks up. The walls have z near 0 and the bottom near -1, so 0.9
    // keeps just the top.
    for (std::uint32_t f : m.alive_faces()) top_faces += m.faces()[f].normal.z > 0.9f;
    std::uint64_t hard_top_edges = 0;
    for (std::uint64_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t p = 0, q = 0;
        // Skips records that have no end points to give, as edges dissolved by the merge stay in
        // the list.
        if (!m.edge_endpoints(std::uint32_t(e), p, q)) continue;
        const bool inner = p == centre || q == centre;
        if (inner && !m.edges()[e].soft) ++hard_top_edges;
    }
    EXPECT_EQ(hard_top_edges, 0u);
    EXPECT_GE(top_faces, 1u);
}

// The dissolves one edge at a time, as plain passes over the mesh: the result the merge must
// give, at a cost that grows with the square of the merged face.
void merge_edge_by_edge(Mesh& mesh) {
    // A dissolve changes the faces on both sides of later edges, so an edge that was refused may
    // pass next time. The passes go on until one changes nothing, with 64 as the upper bound.
    for (int pass = 0; pass < 64; ++pass) {
        bool any = false;
        const std::uint64_t ec = mesh.edges().size();
        for (std::uint64_t e = 0; e < ec; ++e) {
            // Asked again for each edge, since an earlier dissolve in the same pass may have
            // removed this one.
            if (!mesh.edges()[e].alive) continue;
            const std::uint32_t id = static_cast<std::uint32_t>(e);
            if (mesh.check_dissolve_edge(id, 0.0001f) != DissolveFailure::kOk) continue;
            if (dissolve_edge(mesh, id, 0.0001f).kind == DissolveFailure::kOk) any = true;
        }
        if (!any) break;
    }
    // Runs after the passes, on the edges still alive. Where one separates two coplanar faces with
    // the same facing it is hidden as a soft seam instead of removed. The count is tested first,
    // so faces[1] is read only when there are two faces.
    for (std::uint64_t e = 0; e < mesh.edges().size(); ++e) {
        const std::uint32_t id = static_cast<std::uint32_t>(e);
        if (!mesh.edges()[id].alive) continue;
        const std::vector<std::uint32_t> faces = mesh.edge_faces(id);
        if (faces.size() != 2 || !faces_coplanar_same_facing(mesh, faces[0], faces[1])) continue;
        mesh.set_edge_soft(id, 1);
        mesh.set_edge_seam(id, 1);
    }
}

// A flat grid of k x k squares, each cut into two triangles, with the squares of `hole`
// (i0, j0, i1, j1, half-open) left out and the part x > fold_at turned up by 30 degrees.
Mesh triangle_grid(int k, std::array<int, 4> hole, int fold_at) {
    // A hole of {0, 0, 0, 0} is empty, because no i is both >= 0 and < 0, and a fold_at of at
    // least k leaves the grid flat. Vertices inside a hole are still added, so vertex ids do not
    // depend on the hole.
    Mesh m;
    std::vector<std::uint32_t> id((k + 1) * (k + 1));
    for (int j = 0; j <= k; ++j) {
        for (int i = 0; i <= k; ++i) {
            float x = float(i), z = 0.0f;
            if (i > fold_at) {
                // 0.8660254 and 0.5 are the cosine and sine of 30 degrees, so the squares keep
                // their unit width on the slope: at fold_at 6, i = 8 gives x = 7.732 and z = 1.
                x = float(fold_at) + float(i - fold_at) * 0.8660254f;
                z = float(i - fold_at) * 0.5f;
            }
            id[j * (k + 1) + i] = m.add_vertex({x, float(j), z});
        }
    }
    auto at = [&](int i, int j) { return id[j * (k + 1) + i]; };
    for (int j = 0; j < k; ++j) {
        for (int i = 0; i < k; ++i) {
            if (i >= hole[0] && i < hole[2] && j >= hole[1] && j < hole[3]) continue;
            // Alternate diagonals so that vertices of every valence occur.
            if ((i + j) % 2 == 0) {
                m.add_triangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
                m.add_triangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
            } else {
                m.add_triangle(at(i, j), at(i + 1, j), at(i, j + 1));
                m.add_triangle(at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
            }
        }
    }
    m.link_shared_edges();
    return m;
}

// Narrow quads around an arc of radius 10: neighbours lie in one plane within the tolerance,
// longer runs do not, so how far faces grow depends on the merged face's own plane.
Mesh gentle_arc(int segments, float step) {
    Mesh m;
    std::vector<std::uint32_t> lo, hi;
    for (int s = 0; s <= segments; ++s) {
        // With a step of 0.0015 two neighbouring quads bulge about 0.00001 from their chord, well
        // within 0.0001, while all 60 together bulge about 0.01. A merge therefore has to stop
        // somewhere along the strip, and both versions must stop at the same quads.
        const float a = float(s) * step;
        const float x = 10.0f * std::sin(a), z = 10.0f - 10.0f * std::cos(a);
        lo.push_back(m.add_vertex({x, 0, z}));
        hi.push_back(m.add_vertex({x, 1, z}));
    }
    for (int s = 0; s < segments; ++s) m.add_quad(lo[s], lo[s + 1], hi[s + 1], hi[s]);
    m.link_shared_edges();
    return m;
}

TEST(SolidHealing, MergeResultFacesMatchesTheEdgeByEdgeDissolve) {
    Mesh split_top;
    {
        std::vector<std::uint32_t> corners(8, kNoId);
        add_box(split_top, {0, 0, 0}, {1, 1, 1}, 0, 1u << 1, &corners);
        const std::uint32_t centre = split_top.add_vertex({0.5f, 0.5f, 1});
        const std::uint32_t top[4] = {corners[4], corners[5], corners[7], corners[6]};
        for (int k = 0; k < 4; ++k) split_top.add_triangle(top[k], top[(k + 1) % 4], centre);
        split_top.link_shared_edges();
    }
    Mesh plate;
    test::grid_top_plate(plate);
    struct Case {
        const char* name;
        Mesh mesh;
    };
    const Case cases[] = {
        {"box with a split top", split_top},
        {"triangle grid", triangle_grid(12, {0, 0, 0, 0}, 99)},
        {"triangle grid with a hole", triangle_grid(12, {4, 3, 8, 7}, 99)},
        {"folded grid with a hole", triangle_grid(12, {2, 5, 5, 9}, 6)},
        {"gentle arc", gentle_arc(60, 0.0015f)},
        {"gentle arc, wider steps", gentle_arc(40, 0.002f)},
        {"grid-topped plate", plate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both runs start from copies of one mesh, so equal ids mean the same records, and the
        // comparison needs no matching of shapes.
        Mesh fast = c.mesh, slow = c.mesh;
        merge_result_faces(fast);
        merge_edge_by_edge(slow);
        // Has to hold before the loop, which reads both lists up to the length of the first.
        ASSERT_EQ(fast.faces().size(), slow.faces().size());
        std::uint64_t merged = 0;
        for (std::uint32_t f = 0; f < fast.faces().size(); ++f) {
            ASSERT_EQ(fast.faces()[f].alive, slow.faces()[f].alive) << "face " << f;
            if (!fast.faces()[f].alive) {
                // The meshes start with all faces alive, so a dead face here was absorbed by a
                // neighbour.
                ++merged;
                continue;
            }
            EXPECT_EQ(fast.face_vertices(f), slow.face_vertices(f)) << "face " << f;
            const Vec3 nf = fast.faces()[f].normal, ns = slow.faces()[f].normal;
            // Compares bits and not values: a normal summed in another order may differ in the
            // last digit, and that counts as a mismatch.
            EXPECT_EQ(std::memcmp(&nf, &ns, sizeof nf), 0) << "face " << f;
        }
        for (std::uint32_t h = 0; h < fast.half_edges().size(); ++h) {
            EXPECT_EQ(fast.half_edges()[h].alive, slow.half_edges()[h].alive) << "half-edge " << h;
            if (!fast.half_edges()[h].alive) continue;
            EXPECT_EQ(fast.half_edges()[h].face, slow.half_edges()[h].face) << "half-edge " << h;
            EXPECT_EQ(fast.half_edges()[h].next, slow.half_edges()[h].next) << "half-edge " << h;
        }
        for (std::uint32_t e = 0; e < fast.edges().size(); ++e) {
            const Edge& a = fast.edges()[e];
            const Edge& b = slow.edges()[e];
            EXPECT_EQ(a.alive, b.alive) << "edge " << e;
            EXPECT_EQ(a.soft, b.soft) << "edge " << e;
            EXPECT_EQ(a.seam, b.seam) << "edge " << e;
        }
        // Two versions that both did nothing would agree everywhere, so each case must lose at
        // least one face.
        EXPECT_GT(merged, 0u);
    }
}

TEST(SolidHealing, SoftenParallelSideEdges) {
    // Two vertical side faces meeting at a vertical edge at 15 or 30 degrees, with a
    // horizontal edge beside them.
    for (const auto& [degrees, soft] : {std::pair{15.0f, true}, std::pair{30.0f, false}}) {
        Mesh m;
        // The first face lies along the x axis and the second turns away from it by r, so r is
        // also the angle between their normals. The limit for softening lies somewhere between 15
        // and 30 degrees.
        const float r = degrees * 3.14159265f / 180.0f;
        const std::uint32_t o0 = m.add_vertex({0, 0, 0}), o1 = m.add_vertex({0, 0, 1});
        const std::uint32_t a0 = m.add_vertex({-1, 0, 0}), a1 = m.add_vertex({-1, 0, 1});
        const std::uint32_t b0 = m.add_vertex({std::cos(r), std::sin(r), 0}),
                            b1 = m.add_vertex({std::cos(r), std::sin(r), 1});
        // This quad runs the shared edge from o0 to o1 and the next one from o1 to o0, so the two
        // are wound alike and their normals can be compared.
        m.add_quad(a0, o0, o1, a1);
        m.add_quad(o0, b0, b1, o1);
        m.link_shared_edges();
        soften_parallel_side_edges(m, {0, 0, 1});
        for (std::uint64_t e = 0; e < m.edges().size(); ++e) {
            std::uint32_t p = 0, q = 0;
            if (!m.edge_endpoints(std::uint32_t(e), p, q)) continue;
            // o0-o1 is the one edge with two faces. The outer vertical edges are parallel to the
            // axis too, but they have one face and must stay hard at both angles, like the
            // horizontal ones.
            const bool vertical_shared = make_edge_key(p, q) == make_edge_key(o0, o1);
            EXPECT_EQ(m.edges()[e].soft != 0, vertical_shared && soft) << degrees << " " << e;
        }
    }
}

}  // namespace
}  // namespace zelkor
