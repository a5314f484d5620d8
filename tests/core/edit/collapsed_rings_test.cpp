// The faces a weld collapses, settled into the simple rings they still hold: the rings a ring
// of vertex ids is cut into, the faces a weld leaves of slabs, short sides, pinched and folded
// faces (their edge flags and texture coordinates kept), and the model saved of each, which
// reads back as it was and saves again to the same text.
#include "core/edit/collapsed_rings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/mesh/mesh.h"
#include "tests/core/edit/edit_fixtures.h"
#include "tests/core/mesh/query_fixtures.h"
#include "tests/core/persist/persist_fixtures.h"
#include "tests/support/box_mesh.h"

namespace zelkor {
namespace {

using query_fixtures::edge_between;
using Ring = std::vector<std::uint32_t>;

TEST(SimpleRingsOf, TableOfRings) {
    const struct {
        const char* what;
        Ring ring;
        std::vector<Ring> positions;
    } cases[] = {
        {"a simple ring stays whole", {7, 8, 9, 10}, {{0, 1, 2, 3}}},
        {"a corner next to itself is taken at its first place", {7, 8, 8, 9}, {{0, 1, 3}}},
        {"a run round the ring's end is taken at its first place", {7, 8, 9, 7}, {{1, 2, 3}}},
        {"a ring of two vertices is a line", {7, 8, 8, 7}, {}},
        {"a ring of one vertex is a point", {7, 7, 7}, {}},
        {"a pinched ring is cut where it meets itself", {1, 2, 3, 4, 2, 5}, {{0, 4, 5}, {1, 2, 3}}},
        {"a spike leaves nothing", {1, 2, 3, 2}, {}},
        // The ring goes on from the place it came back to: that corner stands for the vertex.
        {"a spike off a quad leaves the quad", {1, 2, 3, 4, 3, 5}, {{0, 1, 4, 5}}},
        {"two spikes off a quad leave the quad", {1, 2, 3, 2, 4, 5, 4, 6}, {{0, 3, 6, 7}}},
        {"two pinches with loops of three give three rings", {1, 2, 3, 4, 2, 5, 6, 7, 5, 8},
         {{0, 4, 8, 9}, {1, 2, 3}, {5, 6, 7}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(simple_rings_of(c.ring), c.positions) << c.what;
    }
    // A long ring takes the table path: the same cut as a short one.
    Ring long_ring;
    for (std::uint32_t i = 0; i < 40; ++i) long_ring.push_back(i);
    long_ring.push_back(20);
    long_ring.push_back(50);
    const auto rings = simple_rings_of(long_ring);
    ASSERT_EQ(rings.size(), 2u);
    ASSERT_EQ(rings[0].size(), 22u);
    EXPECT_EQ(rings[0][19], 19u);
    EXPECT_EQ(rings[0][20], 40u);
    EXPECT_EQ(rings[0][21], 41u);
    ASSERT_EQ(rings[1].size(), 20u);
    EXPECT_EQ(rings[1][0], 20u);
    EXPECT_EQ(rings[1][19], 39u);
}

// A box of the sizes on eight shared corners, linked, its faces counter-clockwise from outside.
void box(Mesh& m, Vec3 size) {
    test::add_box(m, {0, 0, 0}, size);
    m.link_shared_edges();
}

std::vector<Ring> alive_rings(const Mesh& m) {
    std::vector<Ring> out;
    for (std::uint32_t f : m.alive_faces()) out.push_back(m.face_vertices(f));
    return out;
}

// The model saved of MESH reads back with every face, flag and texture coordinate, and with
// its edges as a load links them (open sides that run along each other joined, which the weld
// alone leaves apart: LINKS_ON_LOAD of them); saved again it writes the same text.
void expect_saved_as_it_is(const Mesh& mesh, std::uint64_t links_on_load = 0) {
    const std::string text = test::mesh_text(mesh);
    Mesh read;
    ASSERT_TRUE(test::read_block_text(text, read)) << read_failure_message();
    test::expect_meshes_equal(mesh, read);
    Mesh linked = mesh;
    EXPECT_EQ(linked.link_shared_edges(), links_on_load);
    EXPECT_EQ(read.count_alive_faces(), linked.count_alive_faces());
    EXPECT_EQ(read.count_alive_edges(), linked.count_alive_edges());
    EXPECT_EQ(read.count_naked_edges(), linked.count_naked_edges());
    EXPECT_EQ(test::mesh_text(read), text);
}

TEST(SettleCollapsedRings, TableOfWelds) {
    const struct {
        const char* what;
        std::function<void(Mesh&)> build;
        float tolerance;
        std::uint64_t welded, settled, removed, pinched, split;
        std::vector<Ring> rings;      // the alive faces' rings after, in id order
        std::uint64_t edges;          // alive edges after
        std::uint64_t links_on_load;  // open sides along each other that a load joins
    } cases[] = {
        {"a slab thinner than the weld keeps its two sides, joined along their edges",
         [](Mesh& m) { box(m, {2, 1, 0.01f}); }, 0.05f, 4, 4, 4, 0, 0,
         {{0, 2, 3, 1}, {0, 1, 3, 2}}, 4, 0},
        {"a short side is taken once, and the quad it shortened is a triangle",
         [](Mesh& m) {
             testing::add_face(m, {{0, 0, 0}, {1, 0, 0}, {1, 0.00002f, 0}, {0, 1, 0}});
         },
         1e-4f, 1, 1, 0, 0, 0, {{0, 1, 3}}, 3, 0},
        {"a face pinched where two corners met is split at them",
         [](Mesh& m) {
             testing::add_face(m, {{0, 0, 0}, {1, 0.5f, 0}, {2, 0, 0}, {2, 1, 0},
                                   {1, 0.50002f, 0}, {0, 1, 0}});
         },
         1e-4f, 1, 1, 0, 1, 1, {{0, 1, 5}, {1, 2, 3}}, 6, 0},
        {"a face folded to a line is removed with its sides",
         [](Mesh& m) {
             testing::add_face(m, {{0, 0, 0}, {1, 0, 0}, {1, 0.00002f, 0}, {0, 0.00002f, 0}});
         },
         1e-4f, 2, 1, 1, 0, 0, {}, 0, 0},
        {"a weld that collapses no face leaves the faces as the weld leaves them",
         [](Mesh& m) {
             testing::add_face(m, testing::square(0, 0, 1));
             testing::add_face(m, testing::square(1.00001f, 0, 1));
         },
         1e-4f, 2, 0, 0, 0, 0, {{0, 1, 2, 3}, {1, 5, 6, 2}}, 8, 1},
        {"a weld that joins nothing changes nothing",
         [](Mesh& m) { box(m, {2, 1, 0.01f}); }, 0.001f, 0, 0, 0, 0, 0,
         {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}},
         12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Mesh m;
        c.build(m);
        const SettledWeld weld = weld_vertices_settled(m, c.tolerance);
        EXPECT_EQ(weld.welded, c.welded);
        EXPECT_EQ(weld.rings.settled, c.settled);
        EXPECT_EQ(weld.rings.removed, c.removed);
        EXPECT_EQ(weld.rings.pinched, c.pinched);
        EXPECT_EQ(weld.rings.split, c.split);
        EXPECT_EQ(alive_rings(m), c.rings);
        EXPECT_EQ(m.count_alive_edges(), c.edges);
        for (std::uint32_t f : m.alive_faces()) EXPECT_FALSE(ring_repeats_a_vertex(m.face_vertices(f)));
        for (std::uint32_t f : m.alive_faces()) testing::expect_sides_consistent(m, f);
        expect_saved_as_it_is(m, c.links_on_load);
    }
}

// The flags of the edges that stay, and the texture coordinates of the corners that stay,
// are those the faces had; the edges of the sides the weld collapsed go with them.
TEST(SettleCollapsedRings, EdgeFlagsAndTextureCoordinatesStay) {
    Mesh m;
    box(m, {2, 1, 0.01f});
    m.set_edge_soft(edge_between(m, 0, 1), 1);
    m.set_edge_visible(edge_between(m, 2, 3), 0);
    m.set_edge_seam(edge_between(m, 5, 7), 1);
    m.set_edge_visible(edge_between(m, 0, 4), 0);  // a side's, drawn down to no length
    ASSERT_TRUE(m.set_face_uvs(0, {{0, 0}, {0, 1}, {2, 1}, {2, 0}}));
    m.set_face_material(1, 3);
    m.set_face_extras(1, FaceExtras{2, 0, 1});
    const SettledWeld weld = weld_vertices_settled(m, 0.05f);
    ASSERT_EQ(weld.rings.removed, 4u);
    ASSERT_EQ(alive_rings(m), (std::vector<Ring>{{0, 2, 3, 1}, {0, 1, 3, 2}}));
    EXPECT_EQ(m.edges()[edge_between(m, 0, 1)].soft, 1);
    EXPECT_EQ(m.edges()[edge_between(m, 2, 3)].visible, 0);
    EXPECT_EQ(m.edges()[edge_between(m, 1, 3)].seam, 1);
    EXPECT_EQ(m.edges()[edge_between(m, 0, 2)].visible, 1);
    EXPECT_EQ(m.count_naked_edges(), 0u);
    std::vector<Uv> uvs;
    ASSERT_TRUE(m.face_corner_uvs(0, uvs));
    ASSERT_EQ(uvs.size(), 4u);
    EXPECT_EQ(uvs[2].u, 2.0f);
    EXPECT_EQ(uvs[2].v, 1.0f);
    EXPECT_EQ(m.faces()[1].material, 3);
    EXPECT_TRUE(m.faces()[1].extras == (FaceExtras{2, 0, 1}));
    expect_saved_as_it_is(m);

    // A quad whose short side the weld took: the triangle keeps its corners' coordinates,
    // the first of the two corners that met standing for both.
    Mesh q;
    const std::uint32_t f =
        testing::add_face(q, {{0, 0, 0}, {1, 0, 0}, {1, 0.00002f, 0}, {0, 1, 0}});
    ASSERT_TRUE(q.set_face_uvs(f, {{0, 0}, {1, 0}, {1, 0.5f}, {0, 1}}));
    ASSERT_EQ(weld_vertices_settled(q, 1e-4f).rings.settled, 1u);
    ASSERT_TRUE(q.face_corner_uvs(f, uvs));
    ASSERT_EQ(uvs.size(), 3u);
    EXPECT_EQ(uvs[1].u, 1.0f);
    EXPECT_EQ(uvs[1].v, 0.0f);
    EXPECT_EQ(uvs[2].v, 1.0f);
    expect_saved_as_it_is(q);
}

// The weld alone leaves the collapsed faces as they are, for the callers that clean up on
// their own, and lists those it changed whose rings now repeat a vertex; settling them is what
// the weld commands add.
TEST(SettleCollapsedRings, TheWeldListsTheFacesItCollapsedAndLeavesThem) {
    Mesh m;
    box(m, {2, 1, 0.01f});
    std::vector<std::uint32_t> collapsed = {99};
    EXPECT_EQ(m.weld_vertices(0.05f, &collapsed), 4u);
    EXPECT_EQ(collapsed, (std::vector<std::uint32_t>{2, 3, 4, 5}));
    for (std::uint32_t f : collapsed) EXPECT_TRUE(ring_repeats_a_vertex(m.face_vertices(f)));
    EXPECT_FALSE(ring_repeats_a_vertex(m.face_vertices(0)));
    const CollapsedRings r = settle_collapsed_rings(m, collapsed);
    EXPECT_EQ(r.removed, 4u);
    EXPECT_EQ(m.count_alive_faces(), 2u);
    // A weld that joins nothing lists nothing; a long ring is checked as a short one is.
    EXPECT_EQ(m.weld_vertices(0.05f, &collapsed), 0u);
    EXPECT_TRUE(collapsed.empty());
    std::vector<std::uint32_t> ring(40);
    for (std::uint32_t i = 0; i < 40; ++i) ring[i] = 100 - i;
    EXPECT_FALSE(ring_repeats_a_vertex(ring));
    ring.push_back(61);
    EXPECT_TRUE(ring_repeats_a_vertex(ring));
}

TEST(SettleCollapsedRings, WeldSummary) {
    const struct {
        SettledWeld weld;
        const char* text;
    } cases[] = {
        {{0, {}}, "Welded 0 vertices (nothing within tolerance)"},
        {{1, {}}, "Welded 1 vertex"},
        {{52, {4, 0, 0, 0}}, "Welded 52 vertices"},
        {{52, {50, 50, 0, 0}}, "Welded 52 vertices, removed 50 faces the weld collapsed"},
        {{3, {2, 1, 1, 1}},
         "Welded 3 vertices, removed 1 face the weld collapsed, split 1 face the weld pinched "
         "into 2"},
        {{9, {3, 0, 2, 3}}, "Welded 9 vertices, split 2 faces the weld pinched into 5"},
    };
    for (const auto& c : cases) EXPECT_EQ(weld_summary(c.weld), c.text);
}

}  // namespace
}  // namespace zelkor
