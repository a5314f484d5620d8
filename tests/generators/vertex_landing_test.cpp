// Landing vertices on surfaces, levels and planes.
#include "generators/vertex_landing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "face_fixtures.h"

namespace zelkor {
namespace {

// A 100 x 100 ground face at height z.
void add_ground(Mesh& mesh, float z) {
    add_face(mesh, {{-50, -50, z}, {50, -50, z}, {50, 50, z}, {-50, 50, z}});
}

std::vector<std::uint32_t> add_points(Mesh& mesh, const std::vector<Vec3>& points) {
    std::vector<std::uint32_t> ids;
    for (const Vec3& p : points) ids.push_back(mesh.add_vertex(p));
    return ids;
}

TEST(LandOnTarget, DropsAndCountsVertices) {
    Mesh target;
    add_ground(target, 2.0f);
    Mesh mesh;
    const auto ids = add_points(mesh, {{0, 0, 10}, {1, 1, 2}, {3, 3, 2.0005f}, {60, 60, 10}});
    const DrapeResult r = land_on_target(mesh, {ids[3], ids[2], ids[1], ids[0], ids[0], 99u}, target, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.considered, 4u);
    EXPECT_EQ(r.moved, 2u);
    EXPECT_EQ(r.already_on_target, 1u);  // exactly on the surface
    EXPECT_EQ(r.missed, 1u);             // beyond the ground's edge
    EXPECT_FLOAT_EQ(r.max_move, 8.0f);
    EXPECT_FLOAT_EQ(r.hit_z_min, 2.0f);
    EXPECT_FLOAT_EQ(r.hit_z_max, 2.0f);
    EXPECT_FLOAT_EQ(mesh.vertices()[ids[0]].z, 2.0f);
    EXPECT_FLOAT_EQ(mesh.vertices()[ids[2]].z, 2.0f);
    EXPECT_EQ(mesh.vertices()[ids[3]].z, 10.0f);
}

// A vertex dropped onto a level plane takes the plane's height exactly, whatever height it
// falls from (the distance along the ray alone would leave it a rounding step above or below);
// on a sloped plane it lands on the plane as closely as a float can hold.
TEST(LandOnTarget, LevelPlanesAreReachedExactly) {
    for (float ground : {0.0f, 2.5f, -0.3f}) {
        Mesh target;
        add_ground(target, ground);
        Mesh mesh;
        std::vector<Vec3> points;
        for (int i = 0; i < 40; ++i) {
            points.push_back({-23.7f + 1.13f * float(i), 17.1f - 0.77f * float(i),
                              ground + 0.1f + 3.71f * float(i)});
        }
        const auto ids = add_points(mesh, points);
        const DrapeResult r = land_on_target(mesh, ids, target, {});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.moved, ids.size());
        for (std::uint32_t v : ids) EXPECT_EQ(mesh.vertices()[v].z, ground) << v;
        EXPECT_EQ(r.hit_z_min, ground);
        EXPECT_EQ(r.hit_z_max, ground);
    }
    // A face rising 1 in 10 along x: z = 0.1 x.
    Mesh slope;
    add_face(slope, {{-50, -50, -5}, {50, -50, 5}, {50, 50, 5}, {-50, 50, -5}});
    Mesh mesh;
    const auto ids = add_points(mesh, {{3.3f, 1.7f, 40.1f}, {-12.9f, -4.4f, 33.3f}});
    ASSERT_TRUE(land_on_target(mesh, ids, slope, {}).ok);
    for (std::uint32_t v : ids) {
        const Vec3 p = mesh.vertices()[v].position();
        EXPECT_NEAR(p.z, 0.1 * double(p.x), 1e-6) << v;
    }
}

// The same through a node of the document: a ground in a group moved up by 1.25.
TEST(LandOnVisibleGeometry, LevelPlanesInNodesAreReachedExactly) {
    Document doc;
    Mesh& model = doc.model_mesh();
    const auto ids = add_points(model, {{0.3f, 0.7f, 9.17f}, {-3.1f, 2.9f, 123.45f}});
    SceneNodePtr group = make_scene_node();
    group->transform = Mat4::translation({0, 0, 1.25f});
    add_ground(group->mesh, 0.0f);
    doc.root()->children.push_back(std::move(group));
    const DrapeResult r = land_on_visible_geometry(model, ids, doc, {});
    ASSERT_TRUE(r.ok) << r.message;
    for (std::uint32_t v : ids) EXPECT_EQ(model.vertices()[v].z, 1.25f) << v;
}

TEST(LandOnTarget, Refusals) {
    Mesh target;
    add_ground(target, 0.0f);
    Mesh mesh;
    const auto ids = add_points(mesh, {{0, 0, 1}});
    DrapeOptions up;
    up.up = true;
    DrapeResult r = land_on_target(mesh, ids, target, up);
    EXPECT_STREQ(r.message, "no selected vertex has any surface above it");
    EXPECT_EQ(r.missed, r.considered);
    EXPECT_STREQ(land_on_target(mesh, {}, mesh, {}).message, "target is the mesh being draped");
    Mesh empty;
    EXPECT_STREQ(land_on_target(mesh, ids, empty, {}).message, "target has no faces to land on");
    struct Case {
        const char* name;
        std::vector<std::uint32_t> ids;
        DrapeOptions o;
        const char* message;
    };
    auto with = [](auto edit) {
        DrapeOptions o;
        edit(o);
        return o;
    };
    const std::vector<Case> cases = {
        {"none", {}, {}, "no vertices selected"},
        {"nan offset", ids, with([](auto& o) { o.search_offset = NAN; }),
         "search offset is negative or not a number"},
        {"zero distance", ids, with([](auto& o) { o.search_distance = 0; }),
         "search distance is not a positive number"},
        {"negative epsilon", ids, with([](auto& o) { o.move_epsilon = -1; }),
         "move epsilon is negative or not a number"},
        {"dead only", {4294967295u}, {}, "every selected vertex is dead or out of range"},
    };
    for (const Case& c : cases) {
        r = land_on_target(mesh, c.ids, target, c.o);
        EXPECT_STREQ(r.message, c.message) << c.name;
    }
    EXPECT_EQ(mesh.vertices()[0].z, 1.0f);
}

TEST(LandOnVisibleGeometry, CastsThroughARotatedGroup) {
    Document doc;
    Mesh& model = doc.model_mesh();
    const auto ids = add_points(model, {{0, 0, 10}});
    EXPECT_STREQ(land_on_visible_geometry(model, ids, doc, {}).message,
                 "the document has no other visible geometry to land on");
    // A group turned 90 degrees about X: its face in local z = 0 (x, y) becomes world
    // (x, 0, y)... so a ground drawn in local x-z at local y = -3 lies at world z = -3.
    SceneNodePtr group = make_scene_node();
    Mat4 rot;  // rotation about X by +90 degrees: y -> z, z -> -y
    rot.m[5] = 0.0f;
    rot.m[6] = 1.0f;
    rot.m[9] = -1.0f;
    rot.m[10] = 0.0f;
    group->transform = rot;
    add_face(group->mesh, {{-5, -3, 5}, {5, -3, 5}, {5, -3, -5}, {-5, -3, -5}});
    doc.root()->children.push_back(std::move(group));
    const DrapeResult r = land_on_visible_geometry(model, ids, doc, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.moved, 1u);
    EXPECT_NEAR(model.vertices()[ids[0]].z, -3.0f, 1e-5f);
    EXPECT_EQ(model.vertices()[ids[0]].x, 0.0f);
}

// Landing through many nodes files them by plan cell; every vertex must land exactly where
// the plain scan over all nodes puts it: nodes turned, scaled, tilted, overlapping, nested
// wide under all the others, and points between and beyond them.
TEST(LandOnVisibleGeometry, ManyNodesLandWhereThePlainScanSays) {
    Document doc;
    std::vector<Vec3> points;
    std::uint32_t seed = 12345u;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (int i = 0; i < 300; ++i) {
        SceneNodePtr node = make_scene_node();
        const float a = i % 3 == 0 ? 0.0f : next() * 6.2831853f, k = 0.5f + next() * 2.0f;
        Mat4 m;
        m.m[0] = std::cos(a) * k;
        m.m[1] = std::sin(a) * k;
        m.m[4] = -std::sin(a) * k;
        m.m[5] = std::cos(a) * k;
        if (i % 17 == 0) m.m[6] = 0.4f;  // a tilted node
        m.m[12] = next() * 200.0f - 100.0f;
        m.m[13] = next() * 200.0f - 100.0f;
        m.m[14] = next() * 20.0f - 10.0f;
        node->transform = m;
        const float z = next() * 3.0f;
        if (i % 3 == 0) {  // just inside the corner of an unturned node: the edge of its box
            points.push_back({m.m[12] + 1.999f * k, m.m[13] + 1.999f * k, 30});
            points.push_back({m.m[12] - 1.999f * k, m.m[13] + 1.999f * k, 30});
        }
        add_face(node->mesh, {{-2, -2, z}, {2, -2, z + 0.5f}, {2, 2, z + 0.5f}, {-2, 2, z}});
        doc.root()->children.push_back(std::move(node));
    }
    SceneNodePtr wide = make_scene_node();  // under everything: filed as covering every cell
    add_ground(wide->mesh, -50.0f);
    wide->mesh.apply_transform(Mat4::scale({3, 3, 1}));
    doc.root()->children.push_back(std::move(wide));

    Mesh& model = doc.model_mesh();
    for (int i = 0; i < 10000; ++i) points.push_back({next() * 340 - 170, next() * 340 - 170, 30});
    const auto ids = add_points(model, points);
    std::vector<VisibleMesh> all, items;
    doc.collect_visible_meshes(all, &model);
    for (const VisibleMesh& item : all) {
        if (item.mesh != &model && item.mesh->count_alive_faces() > 0) items.push_back(item);
    }
    const DrapeOptions o;
    const DrapeResult r = land_on_visible_geometry(model, ids, doc, o);
    ASSERT_TRUE(r.ok) << r.message;
    std::uint64_t hits = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec3 start{points[i].x, points[i].y, points[i].z + o.search_offset};
        float height = 0.0f;
        const std::optional<float> t = cast_vertical_ray_through_nodes(
            items, start, {0, 0, -1}, o.search_distance + o.search_offset, &height);
        const float expected = t ? height : points[i].z;
        hits += t ? 1 : 0;
        ASSERT_EQ(model.vertices()[ids[i]].z, expected) << i;
    }
    EXPECT_EQ(r.moved, hits);
    EXPECT_EQ(r.missed, points.size() - hits);
}

TEST(SetVerticesZ, LevelsAndKeepsPlanPositions) {
    Mesh mesh;
    const auto ids = add_points(mesh, {{0.1f, 0.2f, 0}, {0.3f, 0.7f, 0.0000005f}, {1.7f, 2.9f, 2}});
    MoveResult r = set_vertices_z(mesh, ids, 0.0f, 1e-6f);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.already_there, 2u);
    EXPECT_EQ(r.moved, 1u);
    EXPECT_FLOAT_EQ(r.max_move, 2.0f);
    EXPECT_EQ(mesh.vertices()[ids[2]].x, 1.7f);
    EXPECT_EQ(mesh.vertices()[ids[2]].y, 2.9f);
    EXPECT_STREQ(set_vertices_z(mesh, ids, NAN, 1e-6f).message, "target Z is not a number");
    r = set_vertices_z(mesh, {4294967295u}, 1.0f, 1e-6f);
    EXPECT_STREQ(r.message, "every selected vertex is dead or out of range");
    EXPECT_EQ(r.considered, 0u);
    EXPECT_STREQ(set_vertices_z(mesh, {}, 1.0f, 1e-6f).message, "no vertices selected");
    EXPECT_STREQ(set_vertices_z(mesh, ids, 1.0f, NAN).message,
                 "move epsilon is negative or not a number");
}

TEST(ProjectOntoPlane, VerticalAndAlongTheNormal) {
    Mesh mesh;
    const auto ids = add_points(mesh, {{0.1f, 0.2f, 5}, {-3.3f, 7.7f, -2}});
    MoveResult r = project_vertices_onto_plane(mesh, ids, {{0, 0, 1}, {0, 0, 1}}, false, 1e-6f);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.moved, 2u);
    EXPECT_EQ(mesh.vertices()[ids[0]].z, 1.0f);
    EXPECT_EQ(mesh.vertices()[ids[1]].x, -3.3f);
    EXPECT_EQ(mesh.vertices()[ids[1]].y, 7.7f);

    const Vec3 steep = normalize(Vec3{1, 0, 0.0005f});
    r = project_vertices_onto_plane(mesh, ids, {{0, 0, 0}, steep}, false, 1e-6f);
    EXPECT_STREQ(r.message, "plane is within 0.06 degrees of vertical; use along-normal instead");
    r = project_vertices_onto_plane(mesh, ids, {{0, 0, 0}, steep}, true, 1e-6f);
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(dot(mesh.vertices()[ids[0]].position(), steep), 0.0f, 1e-5f);

    EXPECT_STREQ(project_vertices_onto_plane(mesh, ids, {{0, 0, 0}, {0, 0, 0.5f}}, true, 1e-6f).message,
                 "plane normal is degenerate");
    EXPECT_STREQ(project_vertices_onto_plane(mesh, ids, {{NAN, 0, 0}, {0, 0, 1}}, true, 1e-6f).message,
                 "plane has a coordinate that is not a number");
    // A vertex far out on a nearly vertical plane lands beyond float range.
    Mesh far;
    const auto big = add_points(far, {{3e38f, 0, 0}});
    r = project_vertices_onto_plane(far, big, {{0, 0, 0}, normalize(Vec3{1, 0, 0.002f})}, false, 1e-6f);
    EXPECT_STREQ(r.message, "a selected vertex does not land on this plane in finite coordinates");
    EXPECT_EQ(r.considered, 1u);
    EXPECT_EQ(far.vertices()[big[0]].z, 0.0f);
}

}  // namespace
}  // namespace zelkor
