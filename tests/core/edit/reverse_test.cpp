// Face winding reversal: ring order, normals, edges and twins, corner UVs, refusals.
#include <gtest/gtest.h>

#include "core/mesh/mesh.h"
#include "edit_fixtures.h"

namespace zelkor {
namespace {

using testing::add_cube;
using testing::add_face;
using testing::expect_sides_consistent;
using testing::square;

// The square starts with its normal on +z. Reversal keeps the ring's first vertex and reverses the
// other three, so 0, 1, 2, 3 becomes 0, 3, 2, 1. A second reversal must therefore give back the
// exact starting list, not a rotation of it.
TEST(ReverseFace, ReversesRingAndNormalAndBack) {
    Mesh mesh;
    const std::uint32_t f = add_face(mesh, square(0, 0, 1));
    const std::vector<std::uint32_t> before = mesh.face_vertices(f);
    const std::uint64_t revision = mesh.revision();
    ASSERT_TRUE(mesh.reverse_face(f));
    EXPECT_GT(mesh.revision(), revision);
    EXPECT_EQ(mesh.face_vertices(f),
              (std::vector<std::uint32_t>{before[0], before[3], before[2], before[1]}));
    EXPECT_EQ(mesh.faces()[f].normal, (Vec3{0, 0, -1}));
    expect_sides_consistent(mesh, f);
    ASSERT_TRUE(mesh.reverse_face(f));
    EXPECT_EQ(mesh.face_vertices(f), before);
    EXPECT_EQ(mesh.faces()[f].normal, (Vec3{0, 0, 1}));
    expect_sides_consistent(mesh, f);
}

TEST(ReverseFace, CornerUvsStayWithTheirVertex) {
    Mesh mesh;
    const std::uint32_t f = add_face(mesh, square(0, 0, 1));
    // Each corner's u is the id of its own vertex, so a UV that ends up on another vertex shows at
    // once. After the reversal the vertex is read afresh from each half-edge, because a half-edge
    // may then belong to a different one.
    for (std::uint32_t h : mesh.face_half_edges(f)) {
        mesh.set_corner_uv(h, static_cast<float>(mesh.half_edges()[h].vertex), 0.5f);
    }
    ASSERT_TRUE(mesh.reverse_face(f));
    for (std::uint32_t h : mesh.face_half_edges(f)) {
        float u = -1, v = -1;
        ASSERT_TRUE(mesh.get_corner_uv(h, u, v));
        EXPECT_EQ(u, static_cast<float>(mesh.half_edges()[h].vertex));
    }
}

TEST(ReverseFace, WholeClosedSolidStaysConsistent) {
    Mesh mesh;
    add_cube(mesh, 2.0f);
    ASSERT_EQ(mesh.naked_edge_count(), 0u);
    // The cube's side is 2, so its volume is 2 * 2 * 2 = 8. Turning all six windings changes only
    // the sign, and a naked edge count still at 0 shows that the twins stayed paired.
    EXPECT_NEAR(mesh.signed_volume(), 8.0f, 1e-4f);
    EXPECT_EQ(mesh.reverse_all_faces(), 6u);
    EXPECT_NEAR(mesh.signed_volume(), -8.0f, 1e-4f);
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
    for (std::uint32_t f = 0; f < 6; ++f) expect_sides_consistent(mesh, f);
}

TEST(ReverseFace, Refusals) {
    Mesh mesh;
    const std::uint32_t f = add_face(mesh, square(0, 0, 1));
    const std::uint32_t g = add_face(mesh, square(2, 0, 1));
    const std::uint32_t h = add_face(mesh, square(4, 0, 1));
    mesh.faces().write(f).alive = 0;
    mesh.faces().write(g).first_half_edge = kNoId;
    // A ring whose next links run into another loop never returns to its first half-edge.
    const std::vector<std::uint32_t> hs = mesh.face_half_edges(h);
    const std::uint32_t stray = mesh.half_edges()[hs[1]].twin;
    mesh.half_edges().write(hs[1]).next = stray;
    const std::vector<std::uint32_t> ring_before = {mesh.half_edges()[hs[0]].vertex};
    // Read after the damaging writes above, so only the four refused calls could change it.
    const std::uint64_t revision = mesh.revision();
    EXPECT_FALSE(mesh.reverse_face(f));
    EXPECT_FALSE(mesh.reverse_face(g));
    EXPECT_FALSE(mesh.reverse_face(h));
    EXPECT_FALSE(mesh.reverse_face(99));
    EXPECT_EQ(mesh.revision(), revision);
    EXPECT_EQ(mesh.half_edges()[hs[0]].vertex, ring_before[0]);
}

TEST(ReverseFaces, CountsRepeatsAndSkipsBadIds) {
    Mesh mesh;
    for (int i = 0; i < 6; ++i) add_face(mesh, square(2.0f * i, 0, 1));
    const std::vector<std::uint32_t> before = mesh.face_vertices(5);
    // A face listed twice is reversed twice: both count, and the ring ends as it began.
    EXPECT_EQ(mesh.reverse_faces({5, 5}), 2u);
    EXPECT_EQ(mesh.face_vertices(5), before);
    // An id out of range is skipped without being counted, and the rest of the list still runs.
    EXPECT_EQ(mesh.reverse_faces({5, 99999}), 1u);
    mesh.faces().write(1).alive = 0;
    mesh.faces().write(3).alive = 0;
    mesh.faces().write(4).alive = 0;
    // Of six faces, 1, 3 and 4 are dead, which leaves 0, 2 and 5.
    EXPECT_EQ(mesh.reverse_all_faces(), 3u);
}

}  // namespace
}  // namespace zelkor
