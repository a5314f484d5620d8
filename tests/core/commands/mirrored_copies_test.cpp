// Faces keep facing out through every path that places a mesh: a whole-mesh transform
// refreshes the stored normals and, when it mirrors, reverses the rings (so a bake of a
// mirrored group stays outward); exploding a mirrored instance reverses each copied ring with
// its corner coordinates and side flags. Copies and splits keep a face on layer -1 there.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/commands/explode.h"
#include "core/document/node_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::add_cube_group;
using testing_fixtures::add_unit_cube;

Vec3 centroid_of(const Mesh& m, std::uint32_t f) {
    Vec3 c{0, 0, 0};
    const std::vector<std::uint32_t> ring = m.face_vertices(f);
    for (std::uint32_t v : ring) c = c + m.vertices()[v].position();
    return c * (1.0f / static_cast<float>(ring.size()));
}

// Every alive face of a closed convex solid around CENTRE faces away from it, by its ring
// and by its stored normal (which matches the ring).
void expect_outward(const Mesh& m, Vec3 centre, const std::string& what) {
    for (std::uint32_t f : m.alive_faces()) {
        const Vec3 out = centroid_of(m, f) - centre;
        const Vec3 ring = m.ring_normal(m.face_vertices(f));
        EXPECT_GT(dot(ring, out), 0.0f) << what << " face " << f;
        const Vec3 stored = m.faces()[f].normal;
        EXPECT_NEAR(stored.x, ring.x, 1e-6f) << what << " face " << f;
        EXPECT_NEAR(stored.y, ring.y, 1e-6f) << what << " face " << f;
        EXPECT_NEAR(stored.z, ring.z, 1e-6f) << what << " face " << f;
    }
}

Mat4 mirror_x() {
    return Mat4::translation({5, 0, 0}) * Mat4::scale({-1, 1, 1});
}

TEST(MirroredCopies, WholeMeshTransformRefreshesNormalsAndReversesWhenItMirrors) {
    Mesh floor;
    const auto f = *floor.add_triangle(floor.add_vertex({0, 0, 0}), floor.add_vertex({1, 0, 0}),
                                       floor.add_vertex({0, 1, 0}));
    Mat4 quarter_turn_about_x;  // y -> z, z -> -y
    quarter_turn_about_x.m[5] = 0;
    quarter_turn_about_x.m[6] = 1;
    quarter_turn_about_x.m[9] = -1;
    quarter_turn_about_x.m[10] = 0;
    floor.apply_transform(quarter_turn_about_x);
    EXPECT_NEAR(floor.faces()[f].normal.y, -1.0f, 1e-6f) << "the normal follows the turn";
    EXPECT_NEAR(floor.faces()[f].normal.z, 0.0f, 1e-6f);

    Mesh cube;
    add_unit_cube(cube);
    cube.link_shared_edges();
    const std::vector<std::uint32_t> faces = cube.alive_faces();
    std::vector<std::vector<std::uint32_t>> rings;
    for (std::uint32_t face : faces) rings.push_back(cube.face_vertices(face));
    cube.apply_transform(mirror_x());
    expect_outward(cube, {4.5f, 0.5f, 0.5f}, "mirrored cube");
    EXPECT_EQ(cube.count_naked_edges(), 0u) << "the reversed rings still pair";
    // Mirroring back gives the rings as they were, from the same first corner.
    cube.apply_transform(mirror_x().inverse());
    for (std::size_t i = 0; i < faces.size(); ++i) EXPECT_EQ(cube.face_vertices(faces[i]), rings[i]);
    expect_outward(cube, {0.5f, 0.5f, 0.5f}, "mirrored back");
}

TEST(MirroredCopies, BakingAMirroredGroupKeepsItOutward) {
    Document d;
    SceneNode* g = add_cube_group(d, d.root(), "G");
    g->transform = mirror_x();
    ASSERT_TRUE(d.bake_node_transform(g));
    expect_outward(g->mesh, {4.5f, 0.5f, 0.5f}, "baked");
}

TEST(MirroredCopies, ExplodingAMirroredInstanceReversesRingsUvsAndSideFlags) {
    Document d;
    SceneNode* g = add_cube_group(d, d.root(), "G");
    Mesh& m = g->mesh;
    // Face 0 (the bottom, corners 0 2 3 1) has a coordinate per corner; one of its sides is soft.
    const std::vector<Uv> uvs = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
    ASSERT_TRUE(m.set_face_uvs(0, uvs));
    const std::vector<std::uint32_t> bottom = m.face_vertices(0);
    std::uint32_t soft_a = 0, soft_b = 0;
    const std::uint32_t soft_edge = m.face_edges(0)[1];
    ASSERT_TRUE(m.edge_endpoints(soft_edge, soft_a, soft_b));
    m.set_edge_soft(soft_edge, 1);
    g->transform = mirror_x();

    auto c = make_explode_instance_command(d.root(), g, &d.model_mesh(), g->transform, &d);
    c->redo();
    const Mesh& out = d.model_mesh();
    ASSERT_EQ(out.count_alive_faces(), 6u);
    expect_outward(out, {4.5f, 0.5f, 0.5f}, "exploded");

    // Each corner coordinate stays at its own (mirrored) corner.
    std::vector<Uv> got;
    ASSERT_TRUE(out.face_corner_uvs(0, got));
    const std::vector<std::uint32_t> ring = out.face_vertices(0);
    ASSERT_EQ(ring.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        const Vec3 p = out.vertices()[ring[k]].position();
        std::size_t source = 4;
        for (std::size_t j = 0; j < 4; ++j) {
            if (mirror_x().transform_point(m.vertices()[bottom[j]].position()) == p) source = j;
        }
        ASSERT_LT(source, 4u);
        EXPECT_EQ(got[k].u, uvs[source].u) << "corner " << k;
        EXPECT_EQ(got[k].v, uvs[source].v) << "corner " << k;
    }
    // The soft sides are copies of the soft edge (one per face along it), between the same
    // (mirrored) corners.
    const Vec3 a = mirror_x().transform_point(m.vertices()[soft_a].position());
    const Vec3 b = mirror_x().transform_point(m.vertices()[soft_b].position());
    std::uint64_t soft = 0;
    for (std::uint32_t e = 0; e < out.edges().size(); ++e) {
        std::uint32_t p = 0, q = 0;
        if (!out.edges()[e].alive || !out.edges()[e].soft || !out.edge_endpoints(e, p, q)) continue;
        ++soft;
        const Vec3 pp = out.vertices()[p].position(), qq = out.vertices()[q].position();
        EXPECT_TRUE((pp == a && qq == b) || (pp == b && qq == a));
    }
    EXPECT_GE(soft, 1u);
}

// Faces on layer -1 (where a material's faces are moved to be hidden) stay there when a
// mesh is merged in, exploded, or has one of its edges split.
TEST(MirroredCopies, FacesOnLayerMinusOneStayThere) {
    Mesh source;
    add_unit_cube(source);
    source.link_shared_edges();
    source.faces().write(0).layer = kInvalidLayer;

    Mesh merged;
    std::vector<std::uint32_t> added;
    merged.merge_mesh(added, source, Mat4::translation({2, 0, 0}), true);
    ASSERT_EQ(added.size(), 6u);
    EXPECT_EQ(merged.faces()[added[0]].layer, kInvalidLayer);
    EXPECT_EQ(merged.faces()[added[1]].layer, 0);

    Mesh exploded;
    append_transformed_mesh(exploded, source, Mat4{}, -1);
    EXPECT_EQ(exploded.faces()[0].layer, kInvalidLayer);
    EXPECT_EQ(exploded.faces()[1].layer, 0);

    Mesh split = source;
    const std::uint32_t edge = split.face_edges(0)[0];
    const Mesh::SplitResult r = split.split_edge(edge, 0.5f);
    ASSERT_TRUE(r.ok);
    std::uint64_t on_minus_one = 0;
    for (std::uint32_t f : split.alive_faces()) on_minus_one += split.faces()[f].layer == kInvalidLayer;
    EXPECT_EQ(on_minus_one, 1u) << "the rebuilt bottom keeps layer -1";
}

}  // namespace
}  // namespace zelkor
