// Flattening nodes to a level in world space.
#include "generators/flatten_nodes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "face_fixtures.h"

namespace zelkor {
namespace {

// Places small meshes in scene trees, flattens selected nodes to a world height and reads back the
// local coordinates. This helper hangs a node under a parent, which takes ownership; the returned
// raw pointer is valid only while the tree holds the node. Tests then pass such pointers with
// FlattenOptions to flatten_nodes_to_z and check the counters in FlattenResult as well as the
// vertices. Expected local values come from going to world space, changing z there and coming
// back, so transforms of parents count too.
SceneNode* add_group(SceneNode& parent, const Mat4& transform) {
    SceneNodePtr node = make_scene_node();
    node->transform = transform;
    SceneNode* raw = node.get();
    parent.children.push_back(std::move(node));
    return raw;
}

// Gives a node four vertices at one local height, which is where the counts of 4 in the tests come
// from.
void add_square(Mesh& mesh, float z) {
    add_face(mesh, {{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}});
}

TEST(FlattenNodes, TranslatedGroupMovesInWorldSpace) {
    Document doc;
    // Local z 1 under a lift of 2 is world z 3. The default target is world 0, so the drop is 3
    // and the local z ends at 0 - 2 = -2.
    SceneNode* group = add_group(*doc.root(), Mat4::translation({0, 0, 2}));
    add_square(group->mesh, 1.0f);
    FlattenOptions o;
    const FlattenResult r = flatten_nodes_to_z(doc, {group}, o);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.moved, 4u);
    EXPECT_EQ(r.considered, 4u);
    EXPECT_EQ(r.meshes_touched, 1u);
    EXPECT_FLOAT_EQ(r.max_drop, 3.0f);
    for (std::uint32_t v = 0; v < 4; ++v) EXPECT_FLOAT_EQ(group->mesh.vertices()[v].z, -2.0f);
}

TEST(FlattenNodes, RotatedGroupMovesAlongWorldZ) {
    Document doc;
    // The matrix is stored by columns, so entries 4 to 6 say where local y goes and 8 to 10 where
    // local z goes, here to minus world y.
    Mat4 rot;  // +90 degrees about X: local y becomes world z
    rot.m[5] = 0.0f;
    rot.m[6] = 1.0f;
    rot.m[9] = -1.0f;
    rot.m[10] = 0.0f;
    SceneNode* outer = add_group(*doc.root(), Mat4::translation({5, 0, 0}));
    SceneNode* group = add_group(*outer, rot);
    // With the outer shift of 5 this point is at world (6, -2, 4). Flattening makes it (6, -2, 0),
    // which is (1, 0, 2) back in local space, so only local y changes.
    group->mesh.add_vertex({1, 4, 2});
    Mat4 parent;
    ASSERT_TRUE(parent_world_transform(*doc.root(), group, doc.root()->transform, parent));
    // The result covers the ancestors and leaves out the group's own rotation; the 5 is the outer
    // group's shift in x.
    EXPECT_EQ(parent.m[12], 5.0f);
    Document other;
    // A node that is not under the given root makes the lookup return false.
    EXPECT_FALSE(parent_world_transform(*other.root(), group, other.root()->transform, parent));
    const FlattenResult r = flatten_nodes_to_z(doc, {group, outer}, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.moved, 1u);  // the group is met twice but flattened once
    EXPECT_EQ(r.nodes_visited, 2u);
    EXPECT_EQ(r.max_depth, 0u);  // first met as a selected node
    const Vec3 local = group->mesh.vertices()[0].position();
    EXPECT_NEAR(local.x, 1.0f, 1e-6f);
    EXPECT_NEAR(local.y, 0.0f, 1e-6f);  // world z 0
    EXPECT_NEAR(local.z, 2.0f, 1e-6f);  // world y unchanged
}

TEST(FlattenNodes, HiddenNodesAndTags) {
    Document doc;
    SceneNode* group = add_group(*doc.root(), Mat4{});
    add_square(group->mesh, 1.0f);
    SceneNode* hidden = add_group(*group, Mat4{});
    hidden->visible = false;
    add_square(hidden->mesh, 1.0f);
    SceneNode* tagged = add_group(*group, Mat4{});
    // The size before the push is the index the new entry will get, so this line has to come
    // before it.
    tagged->tag = static_cast<std::int32_t>(doc.tags.size());
    doc.tags.push_back({"off", false});
    add_square(tagged->mesh, 1.0f);
    FlattenOptions skip;
    skip.include_hidden = false;
    FlattenResult r = flatten_nodes_to_z(doc, {group}, skip);
    ASSERT_TRUE(r.ok);
    // Leaving hidden nodes out skips the invisible child and the one whose tag is off, yet the
    // group itself is flattened.
    EXPECT_EQ(r.nodes_visited, 1u);
    EXPECT_EQ(hidden->mesh.vertices()[0].z, 1.0f);
    r = flatten_nodes_to_z(doc, {group}, {});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.nodes_visited, 3u);
    EXPECT_EQ(r.hidden_nodes, 2u);
    // These four are the group's own vertices, brought to zero by the first run; the order of the
    // two runs matters for this count.
    EXPECT_EQ(r.already_there, 4u);
    EXPECT_EQ(hidden->mesh.vertices()[0].z, 0.0f);
}

TEST(FlattenNodes, Refusals) {
    Document doc;
    // A z scale of zero has no inverse, so a world position could not be taken back to local
    // space. The NaN and epsilon cases use this same group and still get their own message, which
    // shows that the options are checked before the transform.
    SceneNode* group = add_group(*doc.root(), Mat4::scale({1, 1, 0}));
    add_square(group->mesh, 1.0f);
    SceneNode* empty = add_group(*doc.root(), Mat4{});
    Document other;
    // Belongs to a different document, which must stay alive while the table uses the pointer.
    SceneNode* stranger = add_group(*other.root(), Mat4{});
    FlattenOptions nan_z;
    nan_z.target_z = NAN;
    FlattenOptions bad_eps;
    bad_eps.move_epsilon = -1.0f;
    FlattenOptions skip;
    skip.include_hidden = false;
    empty->visible = true;
    struct Case {
        const char* name;
        std::vector<SceneNode*> nodes;
        FlattenOptions o;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"none", {}, {}, "no nodes selected"},
        {"nan z", {group}, nan_z, "target Z is not a number"},
        {"bad epsilon", {group}, bad_eps, "move epsilon is negative or not a number"},
        {"null", {nullptr}, {}, "a selected node is null"},
        {"stranger", {stranger}, {}, "a selected node is not in this document"},
        {"singular", {group}, {}, "a selected node's world transform is singular"},
        {"empty group", {empty}, {}, "the selection contains no geometry"},
    };
    for (const Case& c : cases) {
        const FlattenResult r = flatten_nodes_to_z(doc, c.nodes, c.o);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_STREQ(r.message, c.message) << c.name;
        EXPECT_EQ(r.nodes_visited, 0u) << c.name;
    }
    // The group was selected in several refused calls, and its vertices must still have their
    // starting height.
    EXPECT_EQ(group->mesh.vertices()[0].z, 1.0f);
    // Once hidden, the same empty node gives another reason: with hidden nodes left out nothing
    // remains to visit, which is reported instead of missing geometry.
    empty->visible = false;
    EXPECT_STREQ(flatten_nodes_to_z(doc, {empty}, skip).message,
                 "the selection contains no visible nodes");
}

}  // namespace
}  // namespace zelkor
