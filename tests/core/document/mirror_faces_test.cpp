// Mirror copies: a cube mirrored about a plane lands on the far side with outward faces and
// vertices of its own, attributes and hidden faces carry over, n-gons become triangles, a
// degenerate normal or bad ids copy nothing; and a mirroring merge keeps each corner's UV on
// its own corner.
#include <gtest/gtest.h>

#include "core/document/mesh_merge.h"
#include "tests/core/edit/edit_fixtures.h"
#include "tests/core/mesh/mesh_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::add_unit_cube;

TEST(MirrorFaces, CubeAboutPlaneIntoSameMesh) {
    struct Case {
        const char* what;
        Vec3 normal;
    };
    // The normal need not be of unit length, and either sense mirrors the same way.
    const Case cases[] = {{"unit", {1, 0, 0}}, {"long", {5, 0, 0}}, {"reversed", {-0.5f, 0, 0}}};
    for (const Case& c : cases) {
        Mesh m;
        add_unit_cube(m);
        const float volume = m.signed_volume();
        std::vector<std::uint32_t> out{99};
        m.mirror_faces(out, {0, 1, 2, 3, 4, 5}, {2, 0, 0}, c.normal, m);
        ASSERT_EQ(out.size(), 7u) << c.what;
        EXPECT_EQ(out.front(), 99u);  // appends
        EXPECT_EQ(m.vertices().size(), 8u + 24u) << c.what;
        Mesh copy;
        for (std::size_t i = 1; i < out.size(); ++i) {
            for (std::uint32_t v : m.face_vertices(out[i])) {
                EXPECT_GE(m.vertices()[v].x, 3.0f);
                EXPECT_LE(m.vertices()[v].x, 4.0f);
            }
            // Outward: the normal points away from the mirrored cube's centre.
            const Vec3 n = m.face_normal(out[i]).normal;
            const Vec3 from_centre = m.face_center(out[i]) - Vec3{3.5f, 0.5f, 0.5f};
            EXPECT_GT(dot(n, from_centre), 0.0f) << c.what;
        }
        // The source faces are untouched and the whole mesh holds twice the volume.
        EXPECT_NEAR(m.signed_volume(), 2.0f * volume, 1e-5f) << c.what;
    }
}

TEST(MirrorFaces, AttributesHiddenFacesAndNgonsIntoAnotherMesh) {
    Mesh m;
    const std::uint32_t pent =
        testing::add_face(m, {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 2, 0}, {-1, 1, 0}});
    const std::uint32_t tri = testing::add_face(m, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
    m.set_face_material(pent, 4);
    m.set_face_layer(pent, 2);
    m.set_face_visible(pent, 0);
    FaceExtras extras;
    extras.back_material = 7;
    extras.casts_shadows = 0;
    m.set_face_extras(pent, extras);
    const std::uint64_t revision = m.revision();
    Mesh dest;
    std::vector<std::uint32_t> out;
    m.mirror_faces(out, {pent, 42, tri, tri}, {0, 0, 0}, {0, 0, 1}, dest);
    EXPECT_EQ(m.revision(), revision);  // the source is not changed
    ASSERT_EQ(out.size(), 3u + 1u + 1u);  // three triangles, then the triangle twice
    for (std::size_t i = 0; i < 3; ++i) {
        const Face& f = dest.faces()[out[i]];
        EXPECT_EQ(f.material, 4);
        EXPECT_EQ(f.layer, 2);
        EXPECT_EQ(f.visible, 0);
        EXPECT_EQ(f.extras, extras);
        EXPECT_LT(dest.face_normal(out[i]).normal.z, -0.99f);  // faced down below the plane
    }
    EXPECT_EQ(dest.vertices().size(), 5u + 3u + 3u);  // every copy its own vertices
    EXPECT_EQ(dest.vertices()[dest.face_vertices(out[3])[0]].z, -1.0f);
    EXPECT_TRUE(dest.faces()[out[3]].visible);
}

TEST(MirrorFaces, NothingForDegenerateNormalOrNoFaces) {
    Mesh m;
    add_unit_cube(m);
    const std::uint32_t dead = testing::add_face(m, testing::square(5, 5, 1));
    m.erase_face(dead);
    struct Case {
        const char* what;
        std::vector<std::uint32_t> faces;
        Vec3 normal;
    };
    const Case cases[] = {{"zero normal", {0, 1}, {0, 0, 0}},
                          {"tiny normal", {0}, {1e-13f, 0, 0}},
                          {"no faces", {}, {1, 0, 0}},
                          {"bad and dead ids", {dead, 1000}, {1, 0, 0}}};
    for (const Case& c : cases) {
        const std::uint64_t vertices = m.vertices().size();
        const std::uint64_t faces = m.faces().size();
        std::vector<std::uint32_t> out;
        m.mirror_faces(out, c.faces, {0, 0, 0}, c.normal, m);
        EXPECT_TRUE(out.empty()) << c.what;
        EXPECT_EQ(m.vertices().size(), vertices) << c.what;
        EXPECT_EQ(m.faces().size(), faces) << c.what;
    }
    std::vector<std::uint32_t> out;
    m.mirror_faces_about_plane(out, {0}, Plane{{0, 0, 0}, {0.6f, 0, 0}}, m);  // not unit
    EXPECT_TRUE(out.empty());
}

TEST(MergeMesh, MirroringMergeKeepsCornerUvs) {
    Mesh source;
    const std::uint32_t f = testing::add_face(source, testing::square(0, 0, 1));
    const std::vector<Uv> uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    ASSERT_TRUE(source.set_face_uvs(f, uvs));
    Mat4 mirror;
    mirror.m[0] = -1.0f;
    Mesh out;
    std::vector<std::uint32_t> added;
    out.merge_mesh(added, source, mirror, false);
    ASSERT_EQ(added.size(), 1u);
    out.update_face_normal(added[0]);
    EXPECT_GT(out.faces()[added[0]].normal.z, 0.99f);  // still facing up
    std::vector<Uv> copied;
    ASSERT_TRUE(out.face_corner_uvs(added[0], copied));
    const std::vector<std::uint32_t> ring = out.face_vertices(added[0]);
    for (std::size_t k = 0; k < 4; ++k) {
        const Vec3 p = out.vertices()[ring[k]].position();
        // Source corner k sat at (-p.x, p.y) before the mirror.
        for (std::size_t s = 0; s < 4; ++s) {
            if (source.vertices()[s].position() == Vec3{-p.x, p.y, p.z}) {
                EXPECT_EQ(copied[k].u, uvs[s].u);
                EXPECT_EQ(copied[k].v, uvs[s].v);
            }
        }
    }
}

}  // namespace
}  // namespace zelkor
