// Duplicating faces into a subset mesh: shared fresh vertices, attributes and side flags,
// skipped faces, rings with repeated corners, and the parallel gather of long lists.
#include <gtest/gtest.h>

#include "core/mesh/mesh.h"
#include "mesh_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::add_points;
using testing_fixtures::add_unit_square;

// Copies faces from one mesh into another and checks which faces arrive, in what order and with
// which vertices. Vertex ids differ between the two meshes, so copies are compared through corner
// positions read in ring order, while sharing is checked through ids and vertex counts. Most tests
// build a source, damage or decorate some of its faces, call duplicate_faces and read the subset
// back through the returned ids. Those ids follow the order of the request, which the index
// arithmetic in several tests relies on.
std::vector<Vec3> positions_of(const Mesh& m, std::uint32_t face) {
    std::vector<Vec3> out;
    for (std::uint32_t v : m.face_vertices(face)) out.push_back(m.vertices()[v].position());
    return out;
}

// Equality is exact and by position in the list, so a copy that started its ring at another corner
// would fail too.
void expect_same_points(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].y, b[i].y);
        EXPECT_EQ(a[i].z, b[i].z);
    }
}

TEST(DuplicateFaces, RepeatedIdsShareTheirFreshVertices) {
    Mesh src;
    const auto v = add_points(src, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    for (int i = 0; i < 5; ++i) src.add_triangle(v[0], v[1], v[2]);
    Mesh subset;
    subset.add_vertex({9, 9, 9});  // the subset may hold geometry already
    // Id 4, the last of five faces over the same three vertices, is asked for twice and gives two
    // separate faces.
    const std::vector<std::uint32_t> made = src.duplicate_faces({5 - 1, 5 - 1}, subset);
    ASSERT_EQ(made.size(), 2u);
    // One vertex was there before and three are fresh, which makes 4; mapping each copy on its own
    // would make 7.
    EXPECT_EQ(subset.vertices().size(), 4u);
    EXPECT_EQ(subset.face_vertices(made[0]), subset.face_vertices(made[1]));
    EXPECT_EQ(subset.face_vertices(made[0]), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(src.count_alive_faces(), 5u);
}

TEST(DuplicateFaces, AttributesAndSideFlagsComeAlong) {
    Mesh src;
    const std::uint32_t f = add_unit_square(src);
    src.set_face_material(f, 6);
    src.set_face_layer(f, 2);
    src.hide_face(f);
    FaceExtras extras;
    extras.back_material = 1;
    extras.casts_shadows = 0;
    src.set_face_extras(f, extras);
    // Sides come in ring order, so side i of the source is compared with side i of the copy
    // although the edge ids may differ.
    const std::vector<std::uint32_t> sides = src.face_edges(f);
    src.set_edge_soft(sides[0], 1);
    src.set_edge_visible(sides[1], 0);
    src.set_edge_seam(sides[2], 1);
    Mesh subset;
    const std::vector<std::uint32_t> made = src.duplicate_faces({f}, subset);
    ASSERT_EQ(made.size(), 1u);
    const Face& copy = subset.faces()[made[0]];
    EXPECT_EQ(copy.material, 6);
    EXPECT_EQ(copy.layer, 2);
    EXPECT_EQ(copy.visible, 0);
    EXPECT_EQ(copy.extras, extras);
    const std::vector<std::uint32_t> copied_sides = subset.face_edges(made[0]);
    ASSERT_EQ(copied_sides.size(), 4u);
    EXPECT_EQ(subset.edges()[copied_sides[0]].soft, 1);
    EXPECT_EQ(subset.edges()[copied_sides[1]].visible, 0);
    EXPECT_EQ(subset.edges()[copied_sides[2]].seam, 1);
    // The fourth side was never changed; this catches a flag that spreads from its neighbours.
    EXPECT_EQ(subset.edges()[copied_sides[3]].soft, 0);
    expect_same_points(positions_of(subset, made[0]), positions_of(src, f));
}

TEST(DuplicateFaces, UnreadableFacesAreSkipped) {
    Mesh src;
    const std::uint32_t a = add_unit_square(src);
    const std::uint32_t dead = add_unit_square(src, 0, 2);
    const std::uint32_t dead_corner = add_unit_square(src, 0, 4);
    src.erase_face(dead);
    // Only the vertex dies here. The face record stays alive, so the copy has to look at the
    // corners to find out that the face is unreadable.
    src.vertices().write(src.face_vertices(dead_corner)[2]).alive = 0;
    Mesh subset;
    EXPECT_TRUE(src.duplicate_faces({}, subset).empty());
    // A dead face, an id past the three faces and the null id are all passed over without an
    // error.
    EXPECT_TRUE(src.duplicate_faces({dead, 99, kNoId}, subset).empty());
    // The damaged face goes first on purpose: corners 0 and 1 are mapped before corner 2 turns out
    // dead, which leaves two vertices in the subset ahead of the four of the good face.
    const std::vector<std::uint32_t> made = src.duplicate_faces({dead_corner, a}, subset);
    ASSERT_EQ(made.size(), 1u);
    expect_same_points(positions_of(subset, made[0]), positions_of(src, a));
    // The corners mapped before the dead one stay in the subset.
    EXPECT_EQ(subset.vertices().size(), 2u + 4u);
}

TEST(DuplicateFaces, NeighboursShareVerticesButNotEdges) {
    Mesh src;
    const auto v = add_points(src, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}});
    src.add_quad(v[0], v[1], v[2], v[3]);
    src.add_quad(v[1], v[4], v[5], v[2]);
    src.link_shared_edges();
    Mesh subset;
    const std::vector<std::uint32_t> made = src.duplicate_faces({0, 1}, subset);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(subset.vertices().size(), 6u);
    EXPECT_EQ(subset.count_alive_edges(), 8u);  // the shared side twice, unlinked
    // Linking joins the two copies of the shared side, so 8 edges become 7.
    subset.link_shared_edges();
    EXPECT_EQ(subset.count_alive_edges(), 7u);
}

// A face over the given ring built by writing half-edge vertices (rings the builders refuse).
std::uint32_t face_with_ring(Mesh& m, const std::vector<std::uint32_t>& ring) {
    // The face is first built over distinct vertices because the builder must succeed: its result
    // is dereferenced without a check. The positions are placeholders that the ring written below
    // replaces.
    std::vector<std::uint32_t> distinct;
    for (std::uint32_t i = 0; i < ring.size(); ++i) {
        distinct.push_back(m.add_vertex({float(i), float(i * i % 7), 0}));
    }
    const std::uint32_t f = *m.add_ngon(distinct);
    const std::vector<std::uint32_t> hs = m.face_half_edges(f);
    // Only the vertex of each half-edge changes. The placeholder vertices stay in the mesh, no
    // longer used by this ring.
    for (std::size_t i = 0; i < ring.size(); ++i) m.half_edges().write(hs[i]).vertex = ring[i];
    return f;
}

TEST(DuplicateFaces, RingsWithRepeatedNeighbours) {
    Mesh src;
    const auto v = add_points(src, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 3, 0}, {0, 2, 0}});
    const std::uint32_t plain = *src.add_quad(v[0], v[1], v[2], v[4]);
    const std::uint32_t six = face_with_ring(src, {v[0], v[1], v[1], v[2], v[3], v[4]});
    const std::uint32_t tri = face_with_ring(src, {v[0], v[0], v[1]});
    const std::uint32_t quad = face_with_ring(src, {v[0], v[0], v[1], v[2]});
    // Four corners but only two different vertices, so the ring encloses nothing.
    const std::uint32_t flat = face_with_ring(src, {v[0], v[1], v[0], v[1]});
    src.set_face_material(six, 3);
    src.set_face_layer(six, 4);
    src.hide_face(six);
    FaceExtras extras;
    extras.back_material = 7;
    src.set_face_extras(six, extras);
    Mesh subset;
    const std::vector<std::uint32_t> made =
        src.duplicate_faces({plain, six, tri, quad, flat, plain}, subset);
    // plain, then the six-corner ring as triangles, the three-corner ring skipped, the quad
    // with its repeat in place, the two-vertex quad skipped, plain again.
    ASSERT_GE(made.size(), 5u);
    EXPECT_EQ(subset.face_vertices(made.front()).size(), 4u);
    // Three entries are not triangles of the six-corner ring: plain at the front, then the quad
    // and plain again at the back. What remains sits at indices 1 to triangles.
    const std::size_t triangles = made.size() - 3;
    // The ring has five different corners, and a five-sided outline takes 5 - 2 = 3 triangles.
    EXPECT_GE(triangles, 3u);
    for (std::size_t i = 1; i <= triangles; ++i) {
        const Face& t = subset.faces()[made[i]];
        EXPECT_EQ(subset.face_vertices(made[i]).size(), 3u);
        EXPECT_EQ(t.material, 3);
        EXPECT_EQ(t.layer, 4);
        EXPECT_EQ(t.visible, 0);
        EXPECT_EQ(t.extras, extras);
    }
    // The quad is next to last because the two-vertex ring after it adds no entry.
    const std::vector<std::uint32_t> q = subset.face_vertices(made[made.size() - 2]);
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0], q[1]);
    EXPECT_EQ(subset.face_vertices(made.back()), subset.face_vertices(made.front()));
}

TEST(DuplicateFaces, LongListsGatherInParallelLikeOnePass) {
    // 20,000 listed ids (over the parallel threshold) with dead and repeated ids among them.
    Mesh src;
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 0; i < 5000; ++i) add_unit_square(src, float(i % 3), float(i));
    // 7919 and 5200 share no factor, so each run of 5200 steps visits every id below 5200 once.
    // The list therefore names each id three or four times, out of order, and ids 5000 to 5199 lie
    // past the last face.
    for (std::uint32_t i = 0; i < 20000; ++i) ids.push_back((i * 7919u) % 5200u);
    for (std::uint32_t f = 0; f < 5000; f += 97) src.erase_face(f);
    // The expected list is a plain serial filter that keeps order and repeats, which the parallel
    // gather has to reproduce.
    std::vector<std::uint32_t> expected;
    for (std::uint32_t id : ids) {
        if (id < 5000 && src.faces()[id].alive) expected.push_back(id);
    }
    Mesh subset;
    const std::vector<std::uint32_t> made = src.duplicate_faces(ids, subset);
    ASSERT_EQ(made.size(), expected.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
        // The subset started empty, so the new ids count up from zero without gaps.
        ASSERT_EQ(made[i], i);
        expect_same_points(positions_of(subset, made[i]), positions_of(src, expected[i]));
    }
    // Shared source vertices stay shared: one subset vertex per distinct source vertex used.
    std::vector<std::uint8_t> used(src.vertices().size(), 0);
    // Marking vertices in a flag array counts each one once, however often its face was listed.
    for (std::uint32_t f : expected) {
        for (std::uint32_t v : src.face_vertices(f)) used[v] = 1;
    }
    EXPECT_EQ(subset.vertices().size(), static_cast<std::uint64_t>(std::count(used.begin(), used.end(), 1)));
}

}  // namespace
}  // namespace zelkor

namespace zelkor {
namespace {

TEST(DuplicateFaces, AFewFacesOfALargeMeshMapLikeTheWholeArray) {
    // Two faces of a mesh with thousands of vertices (the hash-mapped form) copy exactly as
    // the same faces of a mesh holding only them (the dense form).
    Mesh large, small;
    for (std::uint32_t i = 0; i < 2000; ++i) add_unit_square(large, 0.0f, float(i));
    const std::vector<std::uint32_t> ids{1500, 7, 1500};
    // The small mesh is built in the order of the first request: its face 0 matches face 1500 and
    // its face 1 matches face 7. That is why {0, 1, 0} asks for the same faces as {1500, 7, 1500}.
    add_unit_square(small, 0.0f, 1500.0f);
    add_unit_square(small, 0.0f, 7.0f);
    Mesh from_large, from_small;
    const auto a = large.duplicate_faces(ids, from_large);
    const auto b = small.duplicate_faces({0, 1, 0}, from_small);
    ASSERT_EQ(a, b);
    // Two different squares with four corners each give 8; the repeated id adds none.
    ASSERT_EQ(from_large.vertices().size(), 8u);
    for (std::uint32_t v = 0; v < 8; ++v)
        EXPECT_EQ(from_large.vertices()[v].position(), from_small.vertices()[v].position());
    for (std::uint32_t f : a) EXPECT_EQ(from_large.face_vertices(f), from_small.face_vertices(f));
}

}  // namespace
}  // namespace zelkor
