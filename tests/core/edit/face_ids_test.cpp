// Coincident face pairs and layer / material id reassignment.
#include <gtest/gtest.h>

#include "core/mesh/mesh.h"
#include "edit_fixtures.h"

namespace zelkor {
namespace {

using testing::add_cube;

TEST(CoincidentPairs, AbuttingCubesLoseTheirSharedWall) {
    Mesh mesh;
    add_cube(mesh, 1.0f);
    // A second cube on shared vertex ids: x from 1 to 2, reusing the first cube's x = 1 side.
    std::vector<std::uint32_t> v;
    for (int i = 0; i < 8; ++i) {
        const bool right = i & 1;
        if (!right) {
            v.push_back(static_cast<std::uint32_t>(i | 1));  // the shared corners
        } else {
            v.push_back(mesh.add_vertex({2.0f, (i & 2) ? 1.0f : 0.0f, (i & 4) ? 1.0f : 0.0f}));
        }
    }
    const std::uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                       {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) mesh.add_quad(v[q[0]], v[q[1]], v[q[2]], v[q[3]]);
    const float volume = mesh.signed_volume();
    const std::uint64_t revision = mesh.revision();
    EXPECT_EQ(mesh.remove_coincident_face_pairs(), 2u);
    EXPECT_GT(mesh.revision(), revision);
    EXPECT_FALSE(mesh.faces()[5].alive);   // first cube's x = 1 side
    EXPECT_FALSE(mesh.faces()[10].alive);  // second cube's x = 1 side
    EXPECT_EQ(mesh.count_alive_faces(), 10u);
    EXPECT_NEAR(mesh.signed_volume(), volume, 1e-5f);
    EXPECT_NEAR(volume, 2.0f, 1e-5f);
}

TEST(CoincidentPairs, GreedyPairingAndSkippedRings) {
    Mesh mesh;
    const std::uint32_t a = mesh.add_vertex({0, 0, 0}), b = mesh.add_vertex({1, 0, 0});
    const std::uint32_t c = mesh.add_vertex({1, 1, 0}), d = mesh.add_vertex({0, 1, 0});
    mesh.add_quad(a, b, c, d);  // 0
    mesh.add_quad(a, d, c, b);  // 1, the other way round
    mesh.add_quad(b, c, d, a);  // 2, same winding as 0
    EXPECT_EQ(mesh.remove_coincident_face_pairs(), 2u);
    EXPECT_FALSE(mesh.faces()[0].alive);
    EXPECT_FALSE(mesh.faces()[1].alive);
    EXPECT_TRUE(mesh.faces()[2].alive);

    Mesh same;
    const std::uint32_t p = same.add_vertex({0, 0, 0}), q = same.add_vertex({1, 0, 0});
    const std::uint32_t r = same.add_vertex({0, 1, 0});
    same.add_triangle(p, q, r);
    same.add_triangle(q, r, p);
    const std::uint64_t revision = same.revision();
    EXPECT_EQ(same.remove_coincident_face_pairs(), 0u);
    EXPECT_EQ(same.revision(), revision);

    // A ring that visits a vertex twice is never paired.
    Mesh twice;
    std::vector<std::uint32_t> ids;
    for (const Vec3& pt : std::vector<Vec3>{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 1, 0}}) {
        ids.push_back(twice.add_vertex(pt));
    }
    twice.add_ngon({ids[0], ids[1], ids[3], ids[2], ids[3]});
    twice.add_ngon({ids[3], ids[2], ids[3], ids[1], ids[0]});
    EXPECT_EQ(twice.remove_coincident_face_pairs(), 0u);
}

TEST(ReplaceIds, MaterialAndLayer) {
    Mesh mesh;
    add_cube(mesh, 1.0f);
    mesh.set_face_material(0, 3);
    mesh.faces().write(0).alive = 0;
    EXPECT_EQ(mesh.replace_material_id(3, 3), 0u);
    const std::uint32_t epoch = open_block_epoch();
    std::uint64_t revision = mesh.revision();
    EXPECT_EQ(mesh.replace_material_id(3, 5), 0u);  // only a dead face holds 3
    EXPECT_EQ(mesh.faces()[0].material, 3);
    EXPECT_EQ(mesh.revision(), revision);
    // The face blocks were written all the same.
    EXPECT_GE(mesh.faces().array_stamp(), epoch);
    for (std::uint32_t stamp : mesh.faces().block_stamps()) EXPECT_GE(stamp, epoch);

    mesh.set_face_material(2, 4);
    EXPECT_EQ(mesh.replace_material_id(4, 9), 1u);
    EXPECT_EQ(mesh.faces()[2].material, 9);

    mesh.grow_layer_bits(2);
    mesh.set_layer_visible(1, false);
    revision = mesh.revision();
    EXPECT_EQ(mesh.replace_layer_id(0, 7), 5u);  // the five alive faces on layer 0
    EXPECT_EQ(mesh.layer_bits().size(), 8u);
    for (std::uint64_t l = 3; l < 8; ++l) EXPECT_TRUE(mesh.layer_bits().test(l));
    EXPECT_FALSE(mesh.layer_bits().test(1));
    EXPECT_EQ(mesh.faces()[1].layer, 7);
    EXPECT_EQ(mesh.faces()[0].layer, 0);  // dead
    EXPECT_EQ(mesh.revision(), revision);
}

}  // namespace
}  // namespace zelkor
