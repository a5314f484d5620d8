// The subtree mesh of a node: instances of one component placed by their own transforms,
// hidden nodes left out, faces outside the subtree left out, and nothing for a node of
// another document; the subtree set of a deep chain without recursion.
#include "core/document/node_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zelkor {
namespace {

// Adds one right triangle with legs of length 1 whose center is at + (1/3, 1/3, 0), so a test can
// tell faces apart by center x. The three add_vertex calls are arguments of one call, so C++
// leaves their order open and no test should rely on which corner gets which vertex index.
void add_triangle(Mesh& mesh, Vec3 at) {
    mesh.add_triangle(mesh.add_vertex(at), mesh.add_vertex(at + Vec3{1, 0, 0}),
                      mesh.add_vertex(at + Vec3{0, 1, 0}));
}

TEST(NodeWorldMesh, InstancesPlacedByTheirOwnTransforms) {
    Document doc;
    ComponentDefinition def;
    def.id = "tri";
    add_triangle(def.mesh, {0, 0, 0});
    const FaceExtras extras{5, 0, 1, {0, 0}};
    // Extras and material go on face 0, the definition's only face, before the definition is moved
    // into the document. The group's own triangle gets neither, so material 3 marks the faces that
    // came through an instance.
    def.mesh.set_face_extras(0, extras);
    def.mesh.set_face_material(0, 3);
    doc.add_definition(std::move(def));
    SceneNode* group = doc.create_group(doc.root(), "G");
    add_triangle(group->mesh, {0, 0, 9});
    doc.create_instance(group, "tri", "I1", Mat4::translation({10, 0, 0}), false);
    doc.create_instance(group, "tri", "I2", Mat4::translation({20, 0, 0}), false);
    SceneNode* hidden =
        doc.create_instance(group, "tri", "I3", Mat4::translation({30, 0, 0}), false);
    // If hidden nodes were gathered, this instance would add a fourth face with its center at x =
    // 30 + 1/3.
    doc.set_node_visible(hidden, false);
    // A sibling of the group: its face must be missing from the group's 3 and present in the
    // root's 4.
    SceneNode* outside = doc.create_group(doc.root(), "Other");
    add_triangle(outside->mesh, {50, 0, 0});

    const Mesh mesh = node_world_mesh(doc, *group);
    EXPECT_EQ(mesh.count_alive_faces(), 3u);
    std::vector<float> xs;
    for (std::uint32_t f : mesh.alive_faces()) xs.push_back(mesh.face_center(f).x);
    // Sorted so that the check does not depend on the order in which the walk reaches the group
    // and its instances.
    std::sort(xs.begin(), xs.end());
    ASSERT_EQ(xs.size(), 3u);
    EXPECT_NEAR(xs[0], 1.0f / 3.0f, 1e-5);
    EXPECT_NEAR(xs[1], 10.0f + 1.0f / 3.0f, 1e-5);
    EXPECT_NEAR(xs[2], 20.0f + 1.0f / 3.0f, 1e-5);
    std::uint32_t with_material = 0;
    for (std::uint32_t f : mesh.alive_faces()) {
        if (mesh.faces()[f].material == 3) {
            ++with_material;
            EXPECT_EQ(mesh.faces()[f].extras, extras);
        }
    }
    EXPECT_EQ(with_material, 2u);
    // The root gathers everything shown.
    EXPECT_EQ(node_world_mesh(doc, *doc.root()).count_alive_faces(), 4u);
}

// The same node is asked of both documents: its own yields the face, so the empty result from the
// other comes from membership and not from the node. That first check reads faces().size(), which
// also rules out dead face records.
TEST(NodeWorldMesh, NodeOfAnotherDocumentIsEmpty) {
    Document doc;
    Document other;
    SceneNode* node = other.create_group(other.root(), "G");
    add_triangle(node->mesh, {0, 0, 0});
    EXPECT_EQ(node_world_mesh(doc, *node).faces().size(), 0u);
    EXPECT_EQ(node_world_mesh(other, *node).count_alive_faces(), 1u);
}

TEST(NodeWorldMeshes, OneWalkGivesEachListedNodeItsOwnMesh) {
    Document doc;
    SceneNode* a = doc.create_group(doc.root(), "A");
    add_triangle(a->mesh, {0, 0, 0});
    SceneNode* inner = doc.create_group(a, "Inner");
    add_triangle(inner->mesh, {0, 0, 5});
    SceneNode* b = doc.create_group(doc.root(), "B");
    add_triangle(b->mesh, {7, 0, 0});
    SceneNode* hidden = doc.create_group(doc.root(), "Hidden");
    add_triangle(hidden->mesh, {9, 0, 0});
    doc.set_node_visible(hidden, false);
    Document other;
    SceneNode* stranger = other.create_group(other.root(), "S");
    add_triangle(stranger->mesh, {0, 0, 0});

    // Inner stands last although its ancestor A is listed first, and a null entry is allowed.
    // Results are matched to this list by position, so entries that yield nothing still hold a
    // place.
    const std::vector<const SceneNode*> nodes{a, b, hidden, nullptr, stranger, inner};
    const std::vector<Mesh> meshes = node_world_meshes(doc, nodes);
    ASSERT_EQ(meshes.size(), nodes.size());
    const std::vector<std::uint64_t> faces{2, 1, 0, 0, 0, 0};  // Inner's face went to A
    for (std::size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(meshes[i].count_alive_faces(), faces[i]) << i;
    // Each root child's mesh is the one node_world_mesh gives it.
    for (const SceneNode* n :
         {static_cast<const SceneNode*>(a), static_cast<const SceneNode*>(b)}) {
        const Mesh single = node_world_mesh(doc, *n);
        // The 0 and 1 are the places of A and B in the list above and must follow it if it is
        // reordered.
        const Mesh& batch = meshes[n == a ? 0 : 1];
        // Equal sizes are asserted first because the loop indexes both meshes. Positions are then
        // compared exactly and in order, so both functions must append vertices in the same
        // sequence.
        ASSERT_EQ(single.vertices().size(), batch.vertices().size());
        for (std::size_t v = 0; v < single.vertices().size(); ++v)
            EXPECT_EQ(single.vertices()[v].position(), batch.vertices()[v].position());
    }
}

TEST(CollectSubtreeNodes, DeepChainWithoutRecursion) {
    auto root = std::make_unique<SceneNode>();
    SceneNode* at = root.get();
    for (int i = 0; i < 100000; ++i) {
        at->children.push_back(std::make_unique<SceneNode>());
        at = at->children.back().get();
    }
    std::unordered_set<const SceneNode*> set;
    collect_subtree_nodes(*root, set);
    // 100,000 chained nodes plus the root, which the set includes.
    EXPECT_EQ(set.size(), 100001u);
    EXPECT_TRUE(set.count(at));
}

}  // namespace
}  // namespace zelkor
