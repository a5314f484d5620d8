// Face-set queries: flood fills, coplanar regions, faces by position (local and cached
// searches), grow, invert, boundary edges and loops, face sides and volume.
#include "core/mesh/face_sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "mesh_fixtures.h"
#include "query_fixtures.h"

namespace zelkor {
namespace {

using query_fixtures::add_quad_grid;
using query_fixtures::edge_between;
using testing_fixtures::add_unit_cube;
using testing_fixtures::add_unit_square;

// Ids from first up to but not including end, ascending, so range_ids(6, 12) is 6 to 11. The tests
// compare it with == against query results, which therefore have to come back sorted.
std::vector<std::uint32_t> range_ids(std::uint32_t first, std::uint32_t end) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = first; i < end; ++i) ids.push_back(i);
    return ids;
}

// Each cube adds six faces, so ids 0-5 are the first cube and 6-11 the second, four units away.
// The seeds 2 and 7 lie inside those ranges, which shows that the fill reaches lower ids as well
// as higher ones.
TEST(ConnectedFaces, FloodFillsOverLinkedSides) {
    Mesh m;
    add_unit_cube(m);
    add_unit_cube(m, {5, 0, 0});
    const std::uint32_t lone = add_unit_square(m, 0.0f, 20.0f);
    m.link_shared_edges();
    EXPECT_EQ(m.connected_faces(2), range_ids(0, 6));
    EXPECT_EQ(m.connected_faces(7), range_ids(6, 12));
    EXPECT_EQ(m.connected_faces(lone), std::vector<std::uint32_t>{lone});
    // An id past the end and a dead seed both give an empty list, not a list holding just the
    // seed.
    EXPECT_TRUE(m.connected_faces(500).empty());
    m.erase_face(lone);
    EXPECT_TRUE(m.connected_faces(lone).empty());
}

TEST(ConnectedFaces, RefusedFaceIsAskedOnceAndNeverListed) {
    Mesh m;
    const auto f = add_quad_grid(m, 2, 2);  // face 3 borders faces 1 and 2
    std::map<std::uint32_t, int> asked;
    // Face 3 can be reached from face 1 and from face 2. A fill that remembered accepted faces but
    // not refused ones would ask about it twice, which the counter would show.
    const auto got = m.faces_connected_where(f[0], [&](std::uint32_t g) {
        ++asked[g];
        return g != f[3];
    });
    EXPECT_EQ(got, (std::vector<std::uint32_t>{f[0], f[1], f[2]}));
    EXPECT_EQ(asked[f[3]], 1);
    EXPECT_EQ(asked.count(f[0]), 0u);  // the seed is not asked
}

TEST(CoplanarFaces, NeighbourNormalsAndTheSeedPlane) {
    // q0 flat, q1 folded up by 1 degree, q2 flat again but lifted off the seed's plane.
    Mesh m;
    // The cosine of 1 degree is about 0.99985, which lies between the two thresholds used below:
    // 0.999 lets the fold through and 0.99999 stops at it.
    const float s = std::sin(0.017453292f);
    const float c = std::cos(0.017453292f);
    std::vector<std::uint32_t> lo;
    std::vector<std::uint32_t> hi;
    // The second quad runs from (1, 0) to (1 + c, s) in x and z, so it is still one unit long. The
    // third is level again but at z = s, about 0.0175.
    const Vec3 xs[4] = {{0, 0, 0}, {1, 0, 0}, {1 + c, 0, s}, {2 + c, 0, s}};
    for (const Vec3& p : xs) {
        lo.push_back(m.add_vertex(p));
        hi.push_back(m.add_vertex({p.x, 1.0f, p.z}));
    }
    std::vector<std::uint32_t> q;
    for (int i = 0; i < 3; ++i) q.push_back(*m.add_quad(lo[i], lo[i + 1], hi[i + 1], hi[i]));
    m.link_shared_edges();
    // q2 has the same normal as the seed, and its angle to q1 passes the threshold too. It is left
    // out because it lies off the seed's plane, so matching normals along the chain are not
    // enough.
    EXPECT_EQ(m.coplanar_faces(q[0], 0.999f), (std::vector<std::uint32_t>{q[0], q[1]}));
    EXPECT_EQ(m.coplanar_faces(q[0], 0.99999f), std::vector<std::uint32_t>{q[0]});
    EXPECT_TRUE(m.coplanar_faces(99, 0.999f).empty());
}

// A unit square f, a reversed copy on top of it, a square beside it touching along x = 1, and
// a square on another plane.
struct WithinFixture {
    Mesh m;
    std::uint32_t f, on_top, beside, elsewhere;
    WithinFixture() {
        f = add_unit_square(m);
        // This ring runs clockwise seen from above, so its normal is opposite to that of f. It is
        // a half-size square with corners well inside f, so the overlap has a real area.
        const auto v = testing_fixtures::add_points(
            m, {{0.25f, 0.25f, 0}, {0.25f, 0.75f, 0}, {0.75f, 0.75f, 0}, {0.75f, 0.25f, 0}});
        on_top = *m.add_quad(v[0], v[1], v[2], v[3]);
        beside = add_unit_square(m, 0.0f, 1.0f);
        elsewhere = add_unit_square(m, 0.5f);
        m.link_shared_edges();
    }
};

TEST(CoplanarWithinFace, OverlapOnTheSamePlaneInEitherOrientation) {
    WithinFixture x;
    // The seed itself is not in the answer. The square beside it shares just the line x = 1, which
    // has no area, and the last one is parallel but half a unit higher.
    EXPECT_EQ(x.m.coplanar_faces_within_face(x.f), std::vector<std::uint32_t>{x.on_top});
    EXPECT_TRUE(x.m.coplanar_faces_within_face(12345).empty());
    // A tilted copy takes the full scan and gives the same answer.
    WithinFixture t;
    // Turning about a slanted axis leaves the squares facing no coordinate axis. The loop after it
    // recomputes the normals from the turned vertices, so planes are compared in the new position.
    t.m.apply_transform(rotation_about_axis({0, 0, 0}, {1, 2, 3}, 0.7f));
    for (std::uint32_t g = 0; g < t.m.faces().size(); ++g) t.m.update_face_normal(g);
    EXPECT_EQ(t.m.coplanar_faces_within_face(t.f), std::vector<std::uint32_t>{t.on_top});
}

// The second cube is shifted by the same offset along x, y and z, so the two can meet just at the
// corner (1, 1, 1). Twelve faces means the corner joined them, six means the seed's cube alone. A
// gap of 3e-5 is beyond the 1e-5 tolerance and one of 5e-6 is within it. Exact contact still joins
// with a zero or negative tolerance.
TEST(FacesByPosition, UnweldedCubesTouchingAtACorner) {
    const float t = 1e-5f;
    struct Case {
        float offset;
        float tolerance;
        std::size_t expected;
    } cases[] = {
        {1.0f, t, 12},     {1.0f + 3 * t, t, 6},     {1.0f, 0.0f, 12},
        {1.0f, -1.0f, 12}, {1.0f + 0.5f * t, t, 12},
    };
    for (const Case& c : cases) {
        Mesh m;
        add_unit_cube(m);
        add_unit_cube(m, {c.offset, c.offset, c.offset});
        m.link_shared_edges();
        EXPECT_EQ(m.connected_faces_by_position(0, c.tolerance).size(), c.expected) << c.offset;
        // Face 9 belongs to the second cube: the contact has to work from either side.
        EXPECT_EQ(m.connected_faces_by_position(9, c.tolerance).size(), c.expected) << c.offset;
    }
    Mesh m;
    add_unit_cube(m);
    // A single cube has ids 0 to 5, so 6 is the first unknown id.
    EXPECT_TRUE(m.connected_faces_by_position(6, t).empty());
}

TEST(FacesByPosition, LargeSetsUseThePositionSetsWithTheSameRule) {
    // 40 x 40 loose unit squares touching by position, plus a small separate cluster.
    Mesh grid;
    for (int j = 0; j < 40; ++j) {
        for (int i = 0; i < 40; ++i) {
            // Each square gets four vertices of its own, so neighbours share positions but no
            // vertex ids.
            const auto v = testing_fixtures::add_points(grid, {{float(i), float(j), 0},
                                                               {float(i + 1), float(j), 0},
                                                               {float(i + 1), float(j + 1), 0},
                                                               {float(i), float(j + 1), 0}});
            grid.add_quad(v[0], v[1], v[2], v[3]);
        }
    }
    std::vector<std::uint32_t> small;
    // Three squares in a row at height 5, with ids 1600 to 1602, too far from the grid to touch
    // it.
    for (int i = 0; i < 3; ++i) small.push_back(add_unit_square(grid, 5.0f, float(i)));
    const auto big = grid.connected_faces_by_position(777, 1e-4f);
    EXPECT_EQ(big, range_ids(0, 1600));
    // The large search leaves its position sets in the mesh's caches. The queries after it must
    // give right answers with those sets present, for the small cluster too.
    EXPECT_NE(grid.caches().position_sets, nullptr);
    EXPECT_EQ(grid.connected_faces_by_position(small[1], 1e-4f), small);
    EXPECT_EQ(grid.connected_faces_by_position(0, 1e-4f), big);  // cached sets reused
    // The local search answers the same faces for a cluster below the switch-over.
    Mesh few;
    for (int i = 0; i < 30; ++i) add_unit_square(few, 0.0f, float(i));
    // Thirty touching faces stay below the switch-over, so the answer comes from the local search
    // and no position sets are built.
    EXPECT_EQ(few.connected_faces_by_position(4, 1e-4f), range_ids(0, 30));
    EXPECT_EQ(few.caches().position_sets, nullptr);
}

TEST(GrowInvert, Basics) {
    Mesh m;
    const auto f = add_quad_grid(m, 3, 1);
    EXPECT_TRUE(m.grow_faces({}).empty());
    // In a strip of three, growing the middle face reaches both ends. The result includes the
    // faces passed in, and the unknown id 999 is ignored.
    EXPECT_EQ(m.grow_faces({f[1], 999}), f);
    EXPECT_EQ(m.grow_faces({f[0]}), (std::vector<std::uint32_t>{f[0], f[1]}));
    EXPECT_EQ(m.invert_face_selection({}), f);
    // Repeated and unknown ids do not disturb the inversion. Dead faces are left out of it, as the
    // check after the erase shows.
    EXPECT_EQ(m.invert_face_selection({f[1], f[1], 55}), (std::vector<std::uint32_t>{f[0], f[2]}));
    m.erase_face(f[2]);
    EXPECT_EQ(m.invert_face_selection({f[0]}), std::vector<std::uint32_t>{f[1]});
}

TEST(BoundaryEdges, OutlineOfAFaceSet) {
    Mesh lone;
    const std::uint32_t s = add_unit_square(lone);
    EXPECT_EQ(lone.boundary_edges_of_faces({s}).size(), 4u);
    Mesh m;
    const auto f = add_quad_grid(m, 2, 1);
    const auto outline = m.boundary_edges_of_faces({f[0], f[1]});
    EXPECT_EQ(outline.size(), 6u);
    // Two quads side by side have vertices 0 1 2 below and 3 4 5 above, so 1-4 is the side between
    // them. Of the seven edges, six are outline. With one face listed the same edge becomes
    // outline.
    const std::uint32_t shared = edge_between(m, 1, 4);
    // binary_search needs ascending ids, so these checks also rely on the query returning a sorted
    // list.
    EXPECT_FALSE(std::binary_search(outline.begin(), outline.end(), shared));
    const auto one = m.boundary_edges_of_faces({f[0]});
    EXPECT_EQ(one.size(), 4u);
    EXPECT_TRUE(std::binary_search(one.begin(), one.end(), shared));
}

TEST(BoundaryLoops, HolesOfClosedSurfaces) {
    Mesh open_box;
    add_unit_cube(open_box);
    open_box.link_shared_edges();
    EXPECT_TRUE(open_box.boundary_loops().empty());
    open_box.erase_face(1);  // the top (vertices 4, 5, 7, 6)
    const auto loops = open_box.boundary_loops();
    ASSERT_EQ(loops.size(), 1u);
    std::vector<std::uint32_t> ring = loops[0];
    // The hole runs against the removed face's winding: 4 6 7 5 up to rotation.
    const auto at = std::find(ring.begin(), ring.end(), 4u);
    // The loop may start at any of its vertices. It is rotated to begin at 4 before the
    // comparison, and rotating to end() would prove nothing, hence the hard stop here.
    ASSERT_NE(at, ring.end());
    std::rotate(ring.begin(), at, ring.end());
    EXPECT_EQ(ring, (std::vector<std::uint32_t>{4, 6, 7, 5}));

    Mesh torus;
    // The last argument wraps the grid round in both directions, so the surface is closed and has
    // no loops until a face is erased.
    const auto f = add_quad_grid(torus, 8, 8, true);
    EXPECT_TRUE(torus.boundary_loops().empty());
    torus.erase_face(f[5 * 8 + 5]);
    EXPECT_EQ(torus.boundary_loops().size(), 1u);
    // Two holes meeting at one vertex are left out; a separate hole still counts.
    torus.erase_face(f[1 * 8 + 1]);
    // Faces (1, 1) and (2, 2) are diagonal neighbours and share one vertex, where the outline
    // could continue in two ways. What remains is the four-sided hole at (5, 5).
    torus.erase_face(f[2 * 8 + 2]);
    const auto rest = torus.boundary_loops();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].size(), 4u);
}

TEST(MergeCoplanarRegions, SoftDiagonalMergesIntoOneFace) {
    Mesh m;
    const auto v = testing_fixtures::add_points(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    const std::uint32_t t0 = *m.add_triangle(v[0], v[1], v[2]);
    const std::uint32_t t1 = *m.add_triangle(v[0], v[2], v[3]);
    m.set_face_material(t0, 5);
    m.set_face_material(t1, 5);
    m.link_shared_edges();
    m.set_edge_soft(edge_between(m, v[0], v[2]), 1);
    // The return value counts the merged regions, here one. The result has the square's four sides
    // and the material both triangles had, and the diagonal does not stay behind as a naked edge.
    EXPECT_EQ(m.merge_coplanar_regions(), 1u);
    const auto alive = m.alive_faces();
    ASSERT_EQ(alive.size(), 1u);
    EXPECT_EQ(m.face_side_count(alive[0]), 4u);
    EXPECT_NEAR(m.face_area(alive[0]), 1.0f, 1e-6f);
    EXPECT_EQ(m.faces()[alive[0]].material, 5);
    EXPECT_EQ(m.naked_edge_count(), 4u);
    // A hard diagonal leaves the faces alone.
    Mesh hard;
    const auto w = testing_fixtures::add_points(hard, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    hard.add_triangle(w[0], w[1], w[2]);
    hard.add_triangle(w[0], w[2], w[3]);
    hard.link_shared_edges();
    EXPECT_EQ(hard.merge_coplanar_regions(), 0u);
    EXPECT_EQ(hard.count_alive_faces(), 2u);
}

TEST(MergeCoplanarRegions, MergeThatOpensTheSurfaceIsRolledBack) {
    // The square's bottom side passes through a vertex 5e-5 from its corner, shared with a
    // wall; the merged outline loses that vertex and could no longer join the wall.
    Mesh m;
    const auto v = testing_fixtures::add_points(
        m, {{0, 0, 0}, {5e-5f, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}});
    m.add_ngon({v[0], v[1], v[2], v[3]});
    m.add_triangle(v[0], v[3], v[4]);
    // The wall runs 2, 1, 0 along the bottom, against the first face's 0, 1, 2, so both short
    // sides can be linked.
    m.add_ngon({v[2], v[1], v[0], v[5], v[6]});
    m.link_shared_edges();
    m.set_edge_soft(edge_between(m, v[0], v[3]), 1);
    const std::uint64_t naked = m.naked_edge_count();
    // Taken after the soft flag is set, so the merge attempt is the one thing that could change
    // it. Equal naked counts alone would not show that the contents came back.
    const std::uint64_t fingerprint = m.content_fingerprint();
    EXPECT_EQ(m.merge_coplanar_regions(), 0u);
    EXPECT_EQ(m.naked_edge_count(), naked);
    EXPECT_EQ(m.content_fingerprint(), fingerprint);
    EXPECT_EQ(m.count_alive_faces(), 3u);
}

TEST(FaceSides, SegmentsInRingOrderWithEdgeFlags) {
    Mesh m;
    const auto v = testing_fixtures::add_points(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const std::uint32_t t = *m.add_triangle(v[0], v[1], v[2]);
    // Side 1 runs from v[1] to v[2], so the flags must appear on segs[1] and not on its
    // neighbours. The last segment ends at the first vertex, closing the ring.
    const std::uint32_t e = query_fixtures::face_side_edge(m, t, 1);
    m.set_edge_soft(e, 1);
    m.set_edge_seam(e, 1);
    auto segs = m.face_edge_segments(t);
    ASSERT_EQ(segs.size(), 3u);
    EXPECT_EQ(segs[0].start, (Vec3{0, 0, 0}));
    EXPECT_EQ(segs[0].end, (Vec3{1, 0, 0}));
    EXPECT_EQ(segs[2].end, (Vec3{0, 0, 0}));
    EXPECT_EQ(segs[1].soft, 1);
    EXPECT_EQ(segs[1].seam, 1);
    EXPECT_EQ(segs[0].soft, 0);
    // An unset edge id reads as soft 0, visible 1, seam 0.
    m.half_edges().write(m.face_half_edges(t)[1]).edge = kNoId;
    segs = m.face_edge_segments(t);
    EXPECT_EQ(segs[1].soft, 0);
    EXPECT_EQ(segs[1].visible, 1);
    EXPECT_EQ(segs[1].seam, 0);
    EXPECT_TRUE(m.face_edge_segments(9).empty());
}

// Reversed faces would turn a signed volume into -1, so both windings must give 1. The cube sits
// away from the origin to show that its position does not matter.
TEST(Volume, AbsoluteEnclosedVolume) {
    for (bool reversed : {false, true}) {
        Mesh m;
        add_unit_cube(m, {3, -2, 7}, reversed);
        EXPECT_NEAR(m.compute_volume(), 1.0f, 1e-5f);
    }
    EXPECT_EQ(Mesh().compute_volume(), 0.0f);
}

}  // namespace
}  // namespace zelkor
