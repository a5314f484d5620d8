// Document walks and queries: visibility by node and tag, inherited
// materials, hidden geometry, world transforms, bounds, counts and the
// per-thread alive-face memo.
#include <gtest/gtest.h>

#include <bit>

#include "core/document/document.h"

namespace zelkor {
namespace {

// A unit triangle in the z = 0 plane; returns its face id.
std::uint32_t add_walk_triangle(Mesh& mesh, Vec3 origin = {}) {
    // Each call adds three new vertices, even where some already lie at the same position, so
    // triangles added to one mesh share no corners.
    const auto a = mesh.add_vertex(origin);
    const auto b = mesh.add_vertex(origin + Vec3{1, 0, 0});
    const auto c = mesh.add_vertex(origin + Vec3{0, 1, 0});
    return *mesh.add_triangle(a, b, c);
}

TEST(VisibleWalk, HiddenRootYieldsNothing) {
    Document doc;
    add_walk_triangle(doc.model_mesh());
    // The mesh has a face, so the empty result can only come from the root's flag, which switches
    // off the whole walk.
    doc.root()->visible = false;
    std::vector<VisibleMesh> items;
    doc.collect_visible_meshes(items);
    EXPECT_TRUE(items.empty());
    Aabb box;
    // Bounds follow what is shown: with nothing visible there is no box, and the call answers
    // false.
    EXPECT_FALSE(doc.world_bounds(box));
}

TEST(VisibleWalk, HiddenTagHidesSubtreeAndOutOfRangeTagShows) {
    Document doc;
    const int hidden = doc.ensure_tag("Hidden");
    doc.set_tag_visible(hidden, false);
    const int shown = doc.ensure_tag("Shown");
    SceneNode* parent = doc.create_group(doc.root(), "P");
    add_walk_triangle(parent->mesh);
    doc.set_node_tag(parent, hidden);
    SceneNode* child = doc.create_group(parent, "C");
    add_walk_triangle(child->mesh);
    // The child's own tag is visible, yet it stays hidden, because a hidden tag on an ancestor
    // cuts off the whole subtree.
    doc.set_node_tag(child, shown);
    SceneNode* odd = doc.create_group(doc.root(), "Odd");
    add_walk_triangle(odd->mesh);
    // Written straight to the field because set_node_tag refuses an index past the tag list. The
    // walk treats such a tag as visible.
    odd->tag = 42;
    std::vector<VisibleMesh> items;
    doc.collect_visible_meshes(items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].node, odd);
}

TEST(VisibleWalk, InheritedMaterialsAndOrder) {
    Document doc;
    add_walk_triangle(doc.model_mesh());
    SceneNode* group = doc.create_group(doc.root(), "G");
    // A node without a material takes the one of its nearest ancestor that has one: C inherits 5
    // from G, while GC sets its own 2. The root has none above it and reports -1.
    group->material = 5;
    add_walk_triangle(group->mesh);
    SceneNode* child = doc.create_group(group, "C");
    add_walk_triangle(child->mesh);
    SceneNode* grandchild = doc.create_group(child, "GC");
    grandchild->material = 2;
    add_walk_triangle(grandchild->mesh);
    doc.set_node_translation(group, {5, 0, 0});
    std::vector<VisibleMesh> items;
    doc.collect_visible_meshes(items);
    ASSERT_EQ(items.size(), 4u);
    // Parents come before their children, so the items are root, G, C, GC, and GC carries G's
    // offset in its world matrix.
    EXPECT_EQ(items[0].node, doc.root());
    EXPECT_EQ(items[0].material, -1);
    EXPECT_EQ(items[1].material, 5);
    EXPECT_EQ(items[2].material, 5);
    EXPECT_EQ(items[3].material, 2);
    EXPECT_EQ(items[3].world.m[12], 5.0f);
    std::vector<MeshPlacement> placements;
    // Placements list the same four meshes in the same order, pointing into the nodes instead of
    // holding copies.
    doc.collect_mesh_placements(placements);
    ASSERT_EQ(placements.size(), 4u);
    EXPECT_EQ(placements[3].mesh, &grandchild->mesh);
}

TEST(VisibleWalk, InstancesShowDefinitionOrOwnMeshAndGuidesCount) {
    Document doc;
    ComponentDefinition def;
    def.id = "box";
    add_walk_triangle(def.mesh);
    doc.add_definition(std::move(def));
    SceneNode* i1 = doc.create_instance(doc.root(), "box", "I1", Mat4{}, false);
    SceneNode* i2 =
        doc.create_instance(doc.root(), "box", "I2", Mat4::translation({3, 0, 0}), false);
    // With no definition to find, the walk falls back to the node's own mesh, which is why this
    // one gets a triangle.
    SceneNode* lost = doc.create_instance(doc.root(), "missing", "Lost", Mat4{}, false);
    add_walk_triangle(lost->mesh);
    SceneNode* guide_only = doc.create_group(doc.root(), "Guide");
    guide_only->mesh.add_guide({0, 0, 0}, {0, 0, 9}, 0);
    std::vector<VisibleMesh> items;
    // The override stands in for the root's mesh, which is empty here. The items keep a pointer to
    // it, so it must outlive them.
    Mesh override_mesh;
    add_walk_triangle(override_mesh);
    doc.collect_visible_meshes(items, &override_mesh);
    // The five are the override, the two instances, the lost instance and the guide. Both
    // instances point at the one definition mesh and differ only in their world matrix.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].mesh, &override_mesh);
    EXPECT_EQ(items[1].mesh, &doc.definitions[0].mesh);
    EXPECT_EQ(items[2].mesh, &doc.definitions[0].mesh);
    EXPECT_EQ(items[2].node, i2);
    EXPECT_EQ(items[3].mesh, &lost->mesh);
    EXPECT_EQ(items[4].node, guide_only);
    EXPECT_EQ(&doc.node_mesh(i1), &doc.definitions[0].mesh);
    // The guide adds an item but no box: the bounds are the triangles'.
    Aabb box;
    ASSERT_TRUE(doc.world_bounds(box));
    // The guide reaches z = 9, so a box that counted it would not stay flat. In x the second
    // instance ends at 3 + 1 = 4.
    EXPECT_EQ(box.max.z, 0.0f);
    EXPECT_EQ(box.max.x, 4.0f);
}

TEST(HiddenWalk, GeometryBelowHiddenNodesExceptHiddenTags) {
    Document doc;
    const int off = doc.ensure_tag("Off");
    doc.set_tag_visible(off, false);
    SceneNode* hidden = doc.create_group(doc.root(), "H");
    hidden->visible = false;
    add_walk_triangle(hidden->mesh);
    // This node's own flag is left on; it is listed because its parent is hidden.
    SceneNode* below = doc.create_group(hidden, "B");
    add_walk_triangle(below->mesh);
    SceneNode* tagged = doc.create_group(hidden, "T");
    add_walk_triangle(tagged->mesh);
    // A hidden tag keeps geometry out of this walk as well, even below a hidden node.
    doc.set_node_tag(tagged, off);
    SceneNode* shown = doc.create_group(doc.root(), "S");
    add_walk_triangle(shown->mesh);
    std::vector<VisibleMesh> items;
    doc.collect_hidden_meshes(items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].node, hidden);
    EXPECT_EQ(items[1].node, below);
    EXPECT_EQ(items[1].material, -1);
}

TEST(WorldTransform, ChainsFromTheRoot) {
    Document doc;
    // The root's own transform takes part in the chain: (0, 0, 1), (1, 0, 0) and (0, 2, 0) add up
    // to (1, 2, 1).
    doc.root()->transform = Mat4::translation({0, 0, 1});
    SceneNode* a = doc.create_group(doc.root(), "A");
    doc.set_node_translation(a, {1, 0, 0});
    SceneNode* b = doc.create_group(a, "B");
    doc.set_node_translation(b, {0, 2, 0});
    Mat4 world;
    ASSERT_TRUE(doc.node_world_transform(b, world));
    EXPECT_EQ(world.transform_point({}), (Vec3{1, 2, 1}));
    ASSERT_TRUE(doc.node_world_transform(doc.root(), world));
    EXPECT_EQ(world, doc.root()->transform);
    Document other;
    EXPECT_FALSE(doc.node_world_transform(other.root(), world));
    const Mat4 fallback = Mat4::translation({9, 9, 9});
    // The _or variant answers with the given matrix when the node has no place in the document,
    // here for null.
    EXPECT_EQ(doc.node_world_transform_or(nullptr, fallback), fallback);
}

TEST(Bounds, LocalCancelsOwnTransformWorldApplies) {
    Document doc;
    SceneNode* n = doc.create_group(doc.root(), "N");
    add_walk_triangle(n->mesh);
    // Measured while the transform is still identity, as the reference the box must match after
    // the move.
    Aabb local_at_origin;
    ASSERT_TRUE(doc.node_local_bounds(n, local_at_origin));
    doc.set_node_translation(n, {5, 0, 0});
    Aabb local, world;
    ASSERT_TRUE(doc.node_local_bounds(n, local));
    ASSERT_TRUE(doc.node_world_bounds(n, world));
    EXPECT_EQ(local, local_at_origin);
    EXPECT_EQ(world.min.x, 5.0f);
    EXPECT_EQ(world.max.x, 6.0f);
    // The root has no local bounds even with geometry below it, while its world bounds are
    // available.
    EXPECT_FALSE(doc.node_local_bounds(doc.root(), local));
    EXPECT_TRUE(doc.node_world_bounds(doc.root(), world));
    SceneNode* empty = doc.create_group(doc.root(), "E");
    EXPECT_FALSE(doc.node_world_bounds(empty, world));
    Aabb joined;
    // Empty and null entries are skipped, so the joined box is that of N alone.
    ASSERT_TRUE(doc.nodes_world_bounds({empty, nullptr, n}, joined));
    EXPECT_EQ(joined.min.x, 5.0f);
    n->visible = false;
    // Hiding a node takes away its world bounds although its mesh is unchanged.
    EXPECT_FALSE(doc.node_world_bounds(n, world));
}

TEST(Counts, GroupsInstancesAndEmptiness) {
    Document doc;
    EXPECT_TRUE(doc.is_empty());
    // One loose vertex, without any face, is enough to make the document non-empty; so is a group
    // with nothing in it.
    doc.model_mesh().add_vertex({0, 0, 0});
    EXPECT_FALSE(doc.is_empty());
    Document grouped;
    grouped.create_group(grouped.root(), "G");
    EXPECT_FALSE(grouped.is_empty());
    // The id matches no definition, but the node still counts as an instance and as explodable:
    // one group plus one instance makes two.
    grouped.create_instance(grouped.root(), "x", "I", Mat4{}, false);
    EXPECT_EQ(grouped.count_groups(), 1u);
    EXPECT_EQ(grouped.count_instances(), 1u);
    EXPECT_EQ(grouped.count_explodables(), 2u);
}

TEST(AliveFaceMemo, FreshScanAfterFaceArrayChanges) {
    Mesh mesh;
    EXPECT_FALSE(mesh_has_alive_faces(mesh));
    const std::uint32_t f = add_walk_triangle(mesh);
    EXPECT_TRUE(mesh_has_alive_faces(mesh));
    // Asked twice on purpose: the second call meets an unchanged face array and must repeat the
    // remembered answer.
    EXPECT_TRUE(mesh_has_alive_faces(mesh));
    mesh.faces().write(f).alive = 0;  // any write restamps the array
    EXPECT_FALSE(mesh_has_alive_faces(mesh));
    // Many meshes through the eight slots still answer correctly.
    std::vector<Mesh> meshes(20);
    // Only meshes at even positions get a face, so an answer remembered for a neighbour would be
    // wrong.
    for (std::size_t i = 0; i < meshes.size(); i += 2) add_walk_triangle(meshes[i]);
    // Twenty meshes cannot all stay in eight slots. The second round returns to meshes whose
    // entries were replaced in the first.
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < meshes.size(); ++i)
            EXPECT_EQ(mesh_has_alive_faces(meshes[i]), i % 2 == 0);
}

// The box of a model with a definition placed many times (moved, turned, scaled
// evenly and unevenly, inside groups) equals, bit for bit, the plain walk that
// measures every placement afresh; its area is that of every placement's faces
// carried into the world, as the plain walk measures them.
TEST(InstancedSums, BoundsAndAreaMatchThePlainWalk) {
    Document doc;
    ComponentDefinition def;
    def.id = "panel";
    for (int i = 0; i < 5; ++i) {
        const float x = 0.37f * static_cast<float>(i);
        def.mesh.add_quad(def.mesh.add_vertex({x, 0, 0}), def.mesh.add_vertex({x + 0.3f, 0, 0}),
                          def.mesh.add_vertex({x + 0.3f, 0.7f, 0.1f}),
                          def.mesh.add_vertex({x, 0.7f, 0.1f}));
    }
    doc.add_definition(std::move(def));
    doc.root()->mesh.add_triangle(doc.root()->mesh.add_vertex({-1, -1, 0}),
                                  doc.root()->mesh.add_vertex({-2, -1, 0}),
                                  doc.root()->mesh.add_vertex({-1, -3, 0}));
    SceneNode* group = doc.create_group(doc.root(), "g");
    doc.set_node_translation(group, {0, 5, 1});
    for (int i = 0; i < 40; ++i) {
        // The angle repeats every 5 placements and the stretch every 4, so the 40 instances cover
        // 20 combinations, each twice.
        Mat4 place = Mat4::translation({1.5f * static_cast<float>(i), 0.25f, -0.5f}) *
                     rotation_about_axis({}, {0, 1, 1}, 0.3f * static_cast<float>(i % 5));
        const float stretch = 1.0f + 0.5f * static_cast<float>(i % 4);
        // Elements 0 to 2 are the first column, so only the panel's local x direction is
        // stretched.
        for (int k = 0; k < 3; ++k) place.m[k] *= stretch;  // uneven when stretch != 1
        doc.create_instance(i % 2 == 0 ? doc.root() : group, "panel", "p", place, false);
    }

    std::vector<MeshPlacement> placements;
    doc.collect_mesh_placements(placements);
    // Forty instances and the root's own triangle make 41; the group has no geometry of its own
    // and adds no placement.
    ASSERT_EQ(placements.size(), 41u);
    Aabb plain_box;
    double plain_area = 0.0;
    for (const MeshPlacement& p : placements) {
        Aabb box;
        // The mesh's box is transformed, not its vertices one by one. The exact comparison below
        // depends on both routes doing this, since a turned box is generally larger than the box
        // of the turned points.
        if (p.mesh->compute_aabb(box)) plain_box.expand(box.transformed(p.world));
        Mesh placed;
        std::vector<std::uint32_t> added;
        // The faces are carried into the world before measuring, because an uneven scale changes a
        // face's area according to its direction; one factor per placement would be wrong.
        placed.merge_mesh(added, *p.mesh, p.world, true);
        plain_area += placed.total_area();
    }
    Aabb box;
    ASSERT_TRUE(doc.world_bounds(box));
    EXPECT_EQ(box, plain_box);
    // The area gets a relative tolerance, unlike the box, because sums formed in different ways
    // round differently.
    EXPECT_NEAR(doc.shown_face_area(), plain_area, 1e-5 * plain_area);
}

// A group scaled by 10 shows 100 times the area of its faces, mirrored or not; an uneven
// scale stretches only the faces it stretches.
TEST(InstancedSums, PlacementsScaleTheirAreas) {
    Document doc;
    SceneNode* group = doc.create_group(doc.root(), "g");
    Mesh& mesh = group->mesh;
    mesh.add_quad(mesh.add_vertex({0, 0, 0}), mesh.add_vertex({1, 0, 0}),
                  mesh.add_vertex({1, 1, 0}), mesh.add_vertex({0, 1, 0}));  // in XY
    mesh.add_quad(mesh.add_vertex({0, 0, 0}), mesh.add_vertex({0, 1, 0}),
                  mesh.add_vertex({0, 1, 1}), mesh.add_vertex({0, 0, 1}));  // in YZ
    struct Case {
        Mat4 transform;
        float area;
    };
    const Case cases[] = {
        {Mat4{}, 2.0f},
        {Mat4::scale({10, 10, 10}), 200.0f},
        {Mat4::scale({-10, 10, 10}), 200.0f},
        {Mat4::scale({3, 1, 1}), 4.0f},  // the XY quad is three times wider, the YZ one is not
        {Mat4::translation({5, 6, 7}) * rotation_about_axis({}, {1, 2, 3}, 0.7f), 2.0f},
    };
    // Only the transform changes between cases, never the mesh, so an area remembered for the mesh
    // alone would give a stale answer from the second case on.
    for (const Case& c : cases) {
        group->transform = c.transform;
        EXPECT_NEAR(doc.shown_face_area(), c.area, 1e-4f * c.area);
    }
}

// A million faces of 0.01 square metres cover 10,000 of them: the sums are kept in double.
TEST(InstancedSums, AMillionSmallFacesAddUp) {
    Document doc;
    Mesh& mesh = doc.root()->mesh;
    constexpr int kSide = 1000;
    // The grid has 1001 * 1001 = 1,002,001 vertices and 1,000,000 quads, so room is made once
    // before filling.
    mesh.reserve_more((kSide + 1) * (kSide + 1), 8 * kSide * kSide, 4 * kSide * kSide,
                      kSide * kSide);
    for (int j = 0; j <= kSide; ++j) {
        for (int i = 0; i <= kSide; ++i) {
            // Each coordinate is computed from its index; adding 0.1 over and over would let the
            // rounding error grow along the row.
            mesh.add_vertex({0.1f * static_cast<float>(i), 0.1f * static_cast<float>(j), 0});
        }
    }
    for (std::uint32_t j = 0; j < kSide; ++j) {
        for (std::uint32_t i = 0; i < kSide; ++i) {
            // A row holds kSide + 1 vertices, and the ids follow the order of adding in a mesh
            // that started empty. For j = 1 and i = 0 the corners are 1001, 1002, 2003 and 2002.
            const std::uint32_t a = j * (kSide + 1) + i;
            mesh.add_quad(a, a + 1, a + kSide + 2, a + kSide + 1);
        }
    }
    // Near 10,000 neighbouring floats are about 0.001 apart, so a float running sum would round
    // each step of 0.01 to about 0.0098 and end far outside this tolerance.
    EXPECT_NEAR(mesh.total_area(), 10000.0f, 0.05f);
    EXPECT_NEAR(doc.shown_face_area(), 10000.0f, 0.05f);
    // No face was given a layer, so all of them are on layer 0 and its area equals the total.
    EXPECT_NEAR(mesh.layer_area(0), 10000.0f, 0.05f);
}

}  // namespace
}  // namespace zelkor
