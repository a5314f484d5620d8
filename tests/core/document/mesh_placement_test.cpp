// Whole-mesh placement services: transforming alive vertices (and curves),
// the box of alive vertices and curves, and the total face area.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/document/document.h"
#include "core/foundation/parallel.h"

namespace zelkor {
namespace {

TEST(MeshPlacement, ApplyTransformMovesOnlyAliveVertices) {
    Mesh mesh;
    const auto a = mesh.add_vertex({0, 0, 0});
    const auto b = mesh.add_vertex({1, 0, 0});
    const auto c = mesh.add_vertex({0, 1, 0});
    const auto f = *mesh.add_triangle(a, b, c);
    const auto dead = mesh.add_vertex({5, 5, 5});
    mesh.vertices().write(dead).alive = 0;
    mesh.add_curve({{1, 1, 1}}, false);
    const Vec3 normal = mesh.faces()[f].normal;
    mesh.apply_transform(Mat4::translation({1, 2, 3}));
    EXPECT_EQ(mesh.vertices()[b].position(), (Vec3{2, 2, 3}));
    EXPECT_EQ(mesh.vertices()[dead].position(), (Vec3{5, 5, 5}));
    EXPECT_EQ(mesh.curves()[0].points[0], (Vec3{1, 1, 1}));
    EXPECT_EQ(mesh.faces()[f].normal, normal);  // stored normals are left as they were
    mesh.transform_with_curves(Mat4::translation({1, 0, 0}));
    EXPECT_EQ(mesh.curves()[0].points[0], (Vec3{2, 1, 1}));
    EXPECT_EQ(mesh.vertices()[b].position(), (Vec3{3, 2, 3}));
}

// A mesh of more faces than one pass of the normal refresh takes: its normals are measured
// side by side and stored after, which must leave what one face at a time would.
TEST(MeshPlacement, ATurnRefreshesEveryNormalOfALargeMeshOnAnyThreadCount) {
    Mesh grid;
    const std::uint32_t w = 120, h = 90;
    for (std::uint32_t j = 0; j <= h; ++j) {
        for (std::uint32_t i = 0; i <= w; ++i) {
            const float x = static_cast<float>(i), y = static_cast<float>(j);
            grid.add_vertex({x, y, 0.1f * static_cast<float>((i * 7 + j * 3) % 5)});
        }
    }
    for (std::uint32_t j = 0; j < h; ++j) {
        for (std::uint32_t i = 0; i < w; ++i) {
            const std::uint32_t a = j * (w + 1) + i;
            ASSERT_TRUE(grid.add_quad(a, a + 1, a + w + 2, a + w + 1).has_value());
        }
    }
    grid.link_shared_edges();
    // Dead faces keep whatever they hold.
    const Vec3 kept{7, 8, 9};
    for (std::uint32_t f : {0u, 8191u, 8192u, 10799u}) {
        grid.faces().write(f).alive = 0;
        grid.faces().write(f).normal = kept;
    }
    const Mat4 turn = rotation_about_axis({1, 2, 3}, {1, 1, 0}, 0.7f);
    std::vector<Face> faces_after[2];
    for (int run = 0; run < 2; ++run) {
        Mesh mesh = grid;
        {
            ParallelThreadLimit limit(run == 0 ? 1 : 8);
            mesh.apply_transform(turn);
        }
        for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
            const Vec3 stored = mesh.faces()[f].normal;
            const Vec3 expected =
                mesh.faces()[f].alive ? mesh.ring_normal(mesh.face_vertices(f)) : kept;
            ASSERT_EQ(std::memcmp(&stored, &expected, sizeof(Vec3)), 0) << "face " << f;
        }
        faces_after[run].assign(mesh.faces().begin(), mesh.faces().end());
    }
    ASSERT_EQ(faces_after[0].size(), faces_after[1].size());
    EXPECT_EQ(std::memcmp(faces_after[0].data(), faces_after[1].data(),
                          faces_after[0].size() * sizeof(Face)),
              0);
}

TEST(MeshPlacement, BoxOfAliveVerticesAndCurves) {
    Mesh mesh;
    Aabb box;
    EXPECT_FALSE(mesh.compute_aabb(box));
    EXPECT_TRUE(box.is_empty());  // left as given
    mesh.add_curve({{1, 2, 3}, {4, 5, 6}}, false);
    ASSERT_TRUE(mesh.compute_aabb(box));
    EXPECT_EQ(box.min, (Vec3{1, 2, 3}));
    EXPECT_EQ(box.max, (Vec3{4, 5, 6}));
    const auto v = mesh.add_vertex({-1, 0, 0});
    mesh.add_vertex({9, 9, 9});
    mesh.vertices().write(v + 1).alive = 0;
    ASSERT_TRUE(mesh.compute_aabb(box));
    EXPECT_EQ(box.min.x, -1.0f);
    EXPECT_EQ(box.max.x, 4.0f);
}

TEST(MeshPlacement, TotalAreaAndShownFaceArea) {
    Document doc;
    ComponentDefinition def;
    def.id = "tri";
    const auto a = def.mesh.add_vertex({0, 0, 0});
    const auto b = def.mesh.add_vertex({2, 0, 0});
    const auto c = def.mesh.add_vertex({0, 2, 0});
    def.mesh.add_triangle(a, b, c);
    EXPECT_FLOAT_EQ(def.mesh.total_area(), 2.0f);
    doc.add_definition(std::move(def));
    // A definition placed twice counts twice, each time at the size it is placed at.
    doc.create_instance(doc.root(), "tri", "I1", Mat4{}, false);
    SceneNode* scaled = doc.create_instance(doc.root(), "tri", "I2", Mat4{}, false);
    doc.scale_node(scaled, 3.0f);
    EXPECT_FLOAT_EQ(doc.shown_face_area(), 2.0f + 2.0f * 9.0f);
}

}  // namespace
}  // namespace zelkor
