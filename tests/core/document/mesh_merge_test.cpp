// Merging meshes and flattening the document: shared vertices stay shared,
// self merges copy only the originals, mirroring keeps faces outward, n-gons
// whole or as triangles with their attributes and UVs, dead vertices drop a
// face, and node materials fill default-material faces.
#include "core/document/mesh_merge.h"

#include <gtest/gtest.h>

#include "core/document/document.h"

namespace zelkor {
namespace {

// Corner i takes its coordinates from the bits of i: bit 0 is x, bit 1 is y, bit 2 is z, so v[5]
// sits at (1, 0, 1). Each quad runs counter-clockwise seen from outside. That winding gives the
// outward normals and positive volume which the mirror test relies on.
void unit_cube(Mesh& mesh) {
    std::uint32_t v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = mesh.add_vertex({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    mesh.add_quad(v[0], v[2], v[3], v[1]);  // bottom, -z
    mesh.add_quad(v[4], v[5], v[7], v[6]);  // top, +z
    mesh.add_quad(v[0], v[1], v[5], v[4]);  // -y
    mesh.add_quad(v[2], v[6], v[7], v[3]);  // +y
    mesh.add_quad(v[0], v[4], v[6], v[2]);  // -x
    mesh.add_quad(v[1], v[3], v[7], v[5]);  // +x
}

// Adds a convex, counter-clockwise ring in the z = 0 plane and returns its face id. The five
// positions are all different, so a corner can be recognised later by position alone.
std::uint32_t pentagon(Mesh& mesh) {
    std::vector<std::uint32_t> ring;
    const Vec3 pts[5] = {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 2, 0}, {-1, 1, 0}};
    for (const Vec3& p : pts) ring.push_back(mesh.add_vertex(p));
    return *mesh.add_ngon(ring);
}

TEST(MergeMesh, CubeKeepsSharedVertices) {
    Mesh cube;
    unit_cube(cube);
    Mesh out;
    std::vector<std::uint32_t> added;
    out.merge_mesh(added, cube, Mat4::translation({5, 0, 0}), false);
    EXPECT_EQ(added.size(), 6u);
    // Six quads name 24 corners. Eight vertices in the result mean each source vertex was copied
    // once and shared by its three faces.
    EXPECT_EQ(out.vertices().size(), 8u);
    Aabb box;
    ASSERT_TRUE(out.compute_aabb(box));
    EXPECT_EQ(box.min.x, 5.0f);
    // Into itself: the faces double, the copies are not copied again.
    std::vector<std::uint32_t> self;
    // Source and destination are one mesh here, so the face list grows while it is being copied.
    // Only the six faces present at the start may count: 6 + 6 = 12.
    cube.merge_mesh(self, cube, Mat4{}, false);
    EXPECT_EQ(self.size(), 6u);
    EXPECT_EQ(cube.count_alive_faces(), 12u);
}

TEST(MergeMesh, MirroringTransformKeepsFacesOutward) {
    Mesh cube;
    unit_cube(cube);
    const float volume = cube.signed_volume();
    Mat4 mirror;
    // Negating x gives the transform a determinant of -1, which turns every ring inside out.
    // Unless the merge reverses the rings, the volume below comes out negative.
    mirror.m[0] = -1.0f;
    Mesh out;
    std::vector<std::uint32_t> added;
    out.merge_mesh(added, cube, mirror, false);
    for (std::uint32_t f : added) out.update_face_normal(f);
    EXPECT_NEAR(out.signed_volume(), volume, 1e-5f);
}

TEST(MergeMesh, NgonWholeOrTrianglesWithAttributes) {
    Mesh source;
    const std::uint32_t f = pentagon(source);
    source.set_face_material(f, 4);
    source.set_face_layer(f, 2);
    source.set_face_visible(f, 0);
    // One UV per ring corner, in ring order. The last, (0.5, 0.5), belongs to the corner at (-1,
    // 1, 0) and exists only because the face has a fifth corner.
    std::vector<Uv> uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}};
    ASSERT_TRUE(source.set_face_uvs(f, uvs));
    Mesh whole;
    std::vector<std::uint32_t> added;
    whole.merge_mesh(added, source, Mat4{}, true);
    ASSERT_EQ(added.size(), 1u);
    std::vector<Uv> copied;
    ASSERT_TRUE(whole.face_corner_uvs(added[0], copied));
    ASSERT_EQ(copied.size(), 5u);
    EXPECT_EQ(copied[4].u, 0.5f);
    Mesh split;
    added.clear();
    // With the last argument false the five-corner ring is split into 5 - 2 = 3 triangles; with
    // true, above, it stayed one face.
    split.merge_mesh(added, source, Mat4{}, false);
    ASSERT_EQ(added.size(), 3u);
    for (std::uint32_t t : added) {
        const Face& face = split.faces()[t];
        EXPECT_EQ(face.material, 4);
        EXPECT_EQ(face.layer, 2);
        EXPECT_EQ(face.visible, 0);
        // Each triangle corner keeps the UV of its own ring corner.
        const auto ring = split.face_vertices(t);
        std::vector<Uv> tri;
        ASSERT_TRUE(split.face_corner_uvs(t, tri));
        for (std::size_t k = 0; k < 3; ++k) {
            const Vec3 p = split.vertices()[ring[k]].position();
            // Finds the source UV from the corner's position. Exact comparison works because the
            // identity transform leaves coordinates unchanged; the final branch stands for the
            // remaining corner, (1, 2, 0).
            const Uv expected = p == Vec3{3, 1, 0}    ? Uv{1, 1}
                                : p == Vec3{-1, 1, 0} ? Uv{0.5f, 0.5f}
                                : p == Vec3{0, 0, 0}  ? Uv{0, 0}
                                : p == Vec3{2, 0, 0}  ? Uv{1, 0}
                                                      : Uv{0, 1};
            EXPECT_EQ(tri[k].u, expected.u);
            EXPECT_EQ(tri[k].v, expected.v);
        }
    }
}

TEST(MergeMesh, FaceOnDeadVertexIsDropped) {
    Mesh source;
    const auto a = source.add_vertex({0, 0, 0});
    const auto b = source.add_vertex({1, 0, 0});
    const auto c = source.add_vertex({0, 1, 0});
    const auto d = source.add_vertex({5, 5, 0});
    source.add_triangle(d, a, b);
    source.add_triangle(a, b, c);
    // Only the vertex is marked dead; the first triangle still names it. The merge has to look at
    // the corners of a face to drop it, and the second triangle must survive.
    source.vertices().write(d).alive = 0;
    Mesh out;
    std::vector<std::uint32_t> added;
    out.merge_mesh(added, source, Mat4{}, false);
    EXPECT_EQ(added.size(), 1u);
}

TEST(AddRingAsTriangles, FanWhenTriangulationFails) {
    Mesh mesh;
    std::vector<std::uint32_t> ring;
    // Four points on one line enclose no area, so there may be nothing to triangulate. A fan over
    // four corners gives at most 4 - 2 = 2 faces, hence an upper bound and not an exact count.
    for (int i = 0; i < 4; ++i) ring.push_back(mesh.add_vertex({float(i), 0, 0}));  // collinear
    std::vector<std::uint32_t> faces;
    add_ring_as_triangles(mesh, ring, [&](std::uint32_t f) { faces.push_back(f); });
    EXPECT_LE(faces.size(), 2u);
    // A ring of two corners cannot form a triangle. The list still holds the faces of the first
    // call, so the same bound covers both calls together.
    add_ring_as_triangles(mesh, {ring[0], ring[1]}, [&](std::uint32_t f) { faces.push_back(f); });
    EXPECT_LE(faces.size(), 2u);
}

TEST(FlattenWorld, NodeMaterialFillsDefaultMaterialFaces) {
    Document doc;
    SceneNode* group = doc.create_group(doc.root(), "G");
    group->material = 3;
    const auto a = group->mesh.add_vertex({0, 0, 0});
    const auto b = group->mesh.add_vertex({1, 0, 0});
    const auto c = group->mesh.add_vertex({0, 1, 0});
    const auto d = group->mesh.add_vertex({1, 1, 0});
    group->mesh.add_triangle(a, b, c);
    const auto own = *group->mesh.add_triangle(b, d, c);
    // This face has its own material, 7, and keeps it when flattened. The other one was never
    // given a material and takes 3 from the group.
    group->mesh.set_face_material(own, 7);
    doc.set_node_translation(group, {0, 0, 4});
    Mesh flat;
    doc.flatten_world(flat);
    ASSERT_EQ(flat.count_alive_faces(), 2u);
    EXPECT_EQ(flat.faces()[0].material, 3);
    EXPECT_EQ(flat.faces()[1].material, 7);
    // The group's translation is baked into the flattened vertices: local z = 0 becomes 0 + 4.
    EXPECT_EQ(flat.vertices()[0].z, 4.0f);
}

}  // namespace
}  // namespace zelkor
