// Replacing n-gon faces by triangles: attributes carried, faces too small or rings that can
// give no triangle left alone, and the count of the whole-mesh form.
#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh.h"
#include "edit_fixtures.h"

namespace zelkor {
namespace {

using testing::add_face;
using testing::square;

std::vector<Vec3> hexagon(float z = 0.0f) {
    std::vector<Vec3> out;
    for (int i = 0; i < 6; ++i) {
        const float a = static_cast<float>(i) * 3.14159265f / 3.0f;
        out.push_back({std::cos(a), std::sin(a), z});
    }
    return out;
}

float alive_area(const Mesh& mesh) {
    float sum = 0.0f;
    for (std::uint32_t f : mesh.alive_faces()) sum += mesh.face_area(f);
    return sum;
}

TEST(TriangulateFace, HexagonBecomesFourTrianglesWithItsAttributes) {
    Mesh mesh;
    const std::uint32_t f = add_face(mesh, hexagon());
    mesh.set_face_material(f, 7);
    mesh.set_face_layer(f, 3);
    FaceExtras extras;
    extras.back_material = 4;
    extras.casts_shadows = 0;
    mesh.set_face_extras(f, extras);
    mesh.hide_face(f);
    const float area = alive_area(mesh);

    EXPECT_TRUE(mesh.triangulate_face(f));
    EXPECT_FALSE(mesh.faces()[f].alive);
    const std::vector<std::uint32_t> made = mesh.alive_faces();
    ASSERT_EQ(made.size(), 4u);
    for (std::uint32_t t : made) {
        const Face& rec = mesh.faces()[t];
        EXPECT_EQ(mesh.face_vertices(t).size(), 3u);
        EXPECT_EQ(rec.material, 7);
        EXPECT_EQ(rec.layer, 3);
        EXPECT_EQ(rec.visible, 0);
        EXPECT_EQ(rec.extras, extras);
        EXPECT_NEAR(rec.normal.z, 1.0f, 1e-6f);
    }
    EXPECT_GE(mesh.layer_bits().size(), 4u);
    EXPECT_NEAR(alive_area(mesh), area, 1e-5f);
    EXPECT_EQ(mesh.count_alive_vertices(), 6u);  // the ring's own vertices, nothing added
}

TEST(TriangulateFace, ConcaveRingKeepsItsArea) {
    Mesh mesh;
    // An L shape: a fan from the first corner would leave the outline.
    const std::uint32_t f =
        add_face(mesh, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}});
    EXPECT_TRUE(mesh.triangulate_face(f));
    EXPECT_EQ(mesh.count_alive_faces(), 4u);
    EXPECT_NEAR(alive_area(mesh), 3.0f, 1e-5f);
    for (std::uint32_t t : mesh.alive_faces()) EXPECT_GT(mesh.faces()[t].normal.z, 0.99f);
}

TEST(TriangulateFace, RefusedFacesStayAsTheyWere) {
    Mesh mesh;
    const std::uint32_t tri = add_face(mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const std::uint32_t quad = add_face(mesh, square(3, 0, 1));
    mesh.erase_face(quad);
    const std::uint64_t revision = mesh.revision();
    EXPECT_FALSE(mesh.triangulate_face(tri));       // already a triangle
    EXPECT_FALSE(mesh.triangulate_face(quad));      // dead
    EXPECT_FALSE(mesh.triangulate_face(99));        // out of range
    EXPECT_FALSE(mesh.triangulate_face(kNoId));
    EXPECT_EQ(mesh.revision(), revision);
    EXPECT_TRUE(mesh.faces()[tri].alive);
}

TEST(TriangulateFace, RingThatRepeatsItsIdsKeepsTheFace) {
    // Every triangle over a ring a, b, a, b repeats an id and would be refused: the face must
    // not be erased and reported replaced.
    Mesh mesh;
    const std::uint32_t f = add_face(mesh, square(0, 0, 1));
    const std::vector<std::uint32_t> hs = mesh.face_half_edges(f);
    mesh.half_edges().write(hs[2]).vertex = mesh.half_edges()[hs[0]].vertex;
    mesh.half_edges().write(hs[3]).vertex = mesh.half_edges()[hs[1]].vertex;
    const std::uint64_t faces = mesh.faces().size();
    EXPECT_FALSE(mesh.triangulate_face(f));
    EXPECT_TRUE(mesh.faces()[f].alive);
    EXPECT_EQ(mesh.faces().size(), faces);
    EXPECT_EQ(mesh.triangulate_all(), 0u);
    EXPECT_TRUE(mesh.faces()[f].alive);
}

TEST(TriangulateFace, RingWithOneRepeatBuildsTheTrianglesItCan) {
    // a, b, c, b: triangles over distinct ids can be built, so the face is replaced.
    Mesh mesh;
    const std::uint32_t f = add_face(mesh, square(0, 0, 1));
    const std::vector<std::uint32_t> hs = mesh.face_half_edges(f);
    mesh.half_edges().write(hs[3]).vertex = mesh.half_edges()[hs[1]].vertex;
    EXPECT_TRUE(mesh.triangulate_face(f));
    EXPECT_FALSE(mesh.faces()[f].alive);
    EXPECT_GE(mesh.count_alive_faces(), 1u);
}

TEST(TriangulateFace, FaceOffEveryLayerStaysOff) {
    Mesh mesh;
    const std::uint32_t f = add_face(mesh, square(0, 0, 1));
    mesh.faces().write(f).layer = kInvalidLayer;
    EXPECT_TRUE(mesh.triangulate_face(f));
    for (std::uint32_t t : mesh.alive_faces()) EXPECT_EQ(mesh.faces()[t].layer, kInvalidLayer);
}

TEST(TriangulateAll, CountsTheFacesReplaced) {
    Mesh mesh;
    add_face(mesh, square(0, 0, 1));
    add_face(mesh, {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}});
    add_face(mesh, square(2, 0, 1));
    EXPECT_EQ(mesh.triangulate_all(), 2u);
    EXPECT_EQ(mesh.count_alive_faces(), 5u);
    for (std::uint32_t t : mesh.alive_faces()) EXPECT_EQ(mesh.face_vertices(t).size(), 3u);
    EXPECT_EQ(mesh.triangulate_all(), 0u);
}

TEST(TriangulateAll, EmptyMeshAndAllTriangles) {
    Mesh empty;
    EXPECT_EQ(empty.triangulate_all(), 0u);
    Mesh tris;
    add_face(tris, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_EQ(tris.triangulate_all(), 0u);
}

}  // namespace
}  // namespace zelkor
