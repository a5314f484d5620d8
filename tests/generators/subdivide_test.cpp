// Subdividing terrain triangles.
#include "generators/terrain/subdivide.h"

#include <gtest/gtest.h>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Two triangles sharing the diagonal of a unit square, linked; a quad beside them.
struct Fixture {
    Mesh mesh;
    std::uint32_t left = 0, right = 0, quad = 0;
    Fixture() {
        const std::uint32_t a = mesh.add_vertex({0, 0, 0}), b = mesh.add_vertex({1, 0, 0}),
                            c = mesh.add_vertex({1, 1, 1}), d = mesh.add_vertex({0, 1, 0});
        left = *mesh.add_triangle(a, b, c);
        right = *mesh.add_triangle(a, c, d);
        const std::uint32_t e = mesh.add_vertex({2, 0, 0}), f = mesh.add_vertex({2, 1, 0});
        quad = *mesh.add_quad(b, e, f, c);
        mesh.link_shared_edges();
    }
};

TEST(SubdivideTriangles, NeighboursShareMidpointsAndStayJoined) {
    Fixture fx;
    const std::uint64_t naked = fx.mesh.naked_edge_count();
    std::uint64_t skipped = 99;
    const std::vector<std::uint32_t> made =
        subdivide_triangles(fx.mesh, {fx.left, fx.quad, fx.right, 12345u}, &skipped);
    EXPECT_EQ(made.size(), 8u);
    EXPECT_EQ(skipped, 2u);
    EXPECT_EQ(fx.mesh.count_alive_faces(), 9u);
    EXPECT_EQ(fx.mesh.count_alive_vertices(), 6u + 5u);  // the diagonal's midpoint is shared
    // The diagonal stays closed: the three outer sides become six, and the side against the
    // untouched quad opens into the quad's own side and two halves. Erasing a face leaves its
    // edges, so the four outer sides of the erased triangles stay as lines.
    EXPECT_EQ(fx.mesh.naked_edge_count(), naked + 6u + 4u);
    std::uint64_t joined = 0;
    for (std::uint32_t e = 0; e < fx.mesh.edges().size(); ++e) {
        if (fx.mesh.edges()[e].alive && fx.mesh.edge_faces(e).size() == 2) ++joined;
    }
    EXPECT_EQ(joined, 2u * 3u + 2u);  // three inner edges per pair of splits, two diagonal halves
    EXPECT_FALSE(fx.mesh.faces()[fx.left].alive);
    EXPECT_EQ(fx.mesh.face_vertices(fx.quad).size(), 4u);
    // The midpoint of the raised corner's diagonal sits halfway up.
    bool found = false;
    for (std::uint32_t v = 6; v < fx.mesh.vertices().size(); ++v) {
        const Vec3 p = fx.mesh.vertices()[v].position();
        if (p.x == 0.5f && p.y == 0.5f) {
            found = true;
            EXPECT_EQ(p.z, 0.5f);
        }
    }
    EXPECT_TRUE(found);
}

// A ring through a dead vertex, or one whose half-edge names a vertex past the array, gives
// no positions to split: the face is skipped and left as it was.
TEST(SubdivideTriangles, RingsThroughUnusableVerticesAreSkipped) {
    for (bool past_the_array : {false, true}) {
        Fixture fx;
        const std::uint32_t h = fx.mesh.faces()[fx.left].first_half_edge;
        if (past_the_array) {
            fx.mesh.half_edges().write(h).vertex = 999999;
        } else {
            fx.mesh.vertices().write(fx.mesh.half_edges()[h].vertex).alive = 0;
        }
        std::uint64_t skipped = 0;
        const std::vector<std::uint32_t> made =
            subdivide_triangles(fx.mesh, {fx.left}, &skipped);
        EXPECT_TRUE(made.empty()) << past_the_array;
        EXPECT_EQ(skipped, 1u) << past_the_array;
        EXPECT_TRUE(fx.mesh.faces()[fx.left].alive) << past_the_array;
    }
}

TEST(SubdivideTriangles, UnlistedNeighbourIsUntouched) {
    Fixture fx;
    const float area = fx.mesh.face_area(fx.left);
    const std::vector<std::uint32_t> made = subdivide_triangles(fx.mesh, {fx.left});
    EXPECT_EQ(made.size(), 4u);
    EXPECT_EQ(fx.mesh.face_vertices(fx.right).size(), 3u);
    EXPECT_EQ(fx.mesh.count_alive_vertices(), 6u + 3u);
    EXPECT_NEAR(fx.mesh.area_of_faces(made), area, 1e-5f);
    for (const std::uint32_t f : made) EXPECT_NEAR(fx.mesh.face_area(f), area / 4.0f, 1e-5f);
}

}  // namespace
}  // namespace zelkor
