// Relinking the naked edges round a set of vertices, and the naked-edge count of linked
// meshes; record padding stays zero on every build path.
#include <gtest/gtest.h>

#include "core/mesh/mesh.h"
#include "tests/core/mesh/mesh_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::add_points;
using testing_fixtures::add_unit_cube;

TEST(RelinkTest, EmptyListOrUnusedVerticesLinkNothing) {
    Mesh m;
    const auto v = add_points(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}});
    m.add_triangle(v[0], v[1], v[2]);
    m.add_triangle(v[0], v[2], v[3]);
    const std::uint64_t rev = m.revision();
    EXPECT_EQ(m.relink_edges_near_vertices({}), 0u);
    // Vertex 4 is a corner of neither triangle and 999 lies past the five vertices that exist;
    // both must be passed over without a link or a new revision.
    EXPECT_EQ(m.relink_edges_near_vertices({v[4], 999}), 0u);
    EXPECT_EQ(m.revision(), rev);
    // Unlinked triangles count their three sides separately, so the shared diagonal counts twice:
    // 3 + 3 = 6.
    EXPECT_EQ(m.naked_edge_count(), 6u);
}

TEST(RelinkTest, JoinsFacesAroundTheVertices) {
    Mesh m;
    const auto v = add_points(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    const std::uint32_t f1 = *m.add_triangle(v[0], v[1], v[2]);
    const std::uint32_t f2 = *m.add_triangle(v[0], v[2], v[3]);
    // The diagonal runs from v2 to v0 in f1 and from v0 to v2 in f2, so the two sides can pair.
    // Naming one end of it is enough. The join replaces two naked edges by one shared edge: 6 - 2
    // = 4.
    EXPECT_EQ(m.relink_edges_near_vertices({v[2]}), 1u);
    EXPECT_EQ(m.adjacent_faces(f1), std::vector<std::uint32_t>{f2});
    EXPECT_EQ(m.naked_edge_count(), 4u);
    EXPECT_EQ(m.count_naked_edges(), 4u);
}

TEST(RelinkTest, LinkedCubeHasNoNakedEdges) {
    Mesh m;
    add_unit_cube(m);
    // Six quads bring four sides each, and none is shared until link_shared_edges pairs them.
    EXPECT_EQ(m.naked_edge_count(), 24u);
    m.link_shared_edges();
    EXPECT_EQ(m.naked_edge_count(), 0u);
    EXPECT_TRUE(m.naked_edges().empty());
    EXPECT_NEAR(m.signed_volume(), 1.0f, 1e-5f);
}

template <class T>
void expect_zero_padding(const StampedArray<T>& arr) {
    for (std::uint64_t i = 0; i < arr.size(); ++i) {
        for (unsigned char b : arr[i].pad) ASSERT_EQ(b, 0) << i;
    }
}

TEST(RelinkTest, PaddingBytesStayZeroOnEveryBuildPath) {
    Mesh m;
    const auto v = add_points(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    m.add_quad(v[0], v[1], v[2], v[3]);
    std::vector<std::uint32_t> out;
    std::vector<FaceAttributes> attrs(1);
    attrs[0].extras = FaceExtras{5, 0, 1};
    m.add_faces_from_rings({0, 1, 2}, {0, 3}, out, &attrs);
    m.set_corner_uv(0, 0.5f, 0.5f);
    // Growing the array directly adds three half-edges that no builder has filled in, so the check
    // below covers plainly grown records too.
    m.half_edges().resize(m.half_edges().size() + 3);
    expect_zero_padding(m.vertices());
    expect_zero_padding(m.half_edges());
    expect_zero_padding(m.faces());
    expect_zero_padding(m.corner_uvs());
    // The template reads only the pad of the record itself; the extras nested in a face have their
    // own.
    for (std::uint64_t f = 0; f < m.faces().size(); ++f) {
        for (unsigned char b : m.faces()[f].extras.pad) EXPECT_EQ(b, 0);
    }
}

}  // namespace
}  // namespace zelkor
