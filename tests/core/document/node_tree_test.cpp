// Scene-node tree and definitions: the membership rule, node changes and
// their refusals, reparenting, duplication naming and definition operations.
#include <gtest/gtest.h>

#include <cmath>

#include "core/document/document.h"

namespace zelkor {
namespace {

// Builds small documents in memory and checks how node and definition operations change them.
// Nodes come from create_group or create_instance and are held as raw pointers, while the parent's
// children list owns them. An operation that refuses its input answers false, nullptr or -1, so
// the tests read that answer first and then the tree or the definitions list. Steps inside a test
// build on each other, so their order matters.
ComponentDefinition tree_definition(std::string id, std::string name = "") {
    ComponentDefinition d;
    d.id = std::move(id);
    d.name = std::move(name);
    return d;
}

// The tolerance is absolute, which suits matrices whose elements are near one. A failure names the
// element; translation sits in elements 12 to 14.
void expect_mat_near(const Mat4& a, const Mat4& b) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << "element " << i;
}

// Membership alone does not allow a change: the root belongs to the document, yet it is refused
// just like a node of another document or null.
TEST(NodeTree, RootAndForeignNodesAreRefusedEverywhere) {
    Document doc;
    Document other;
    SceneNode* foreign = other.create_group(other.root(), "F");
    SceneNode* root = doc.root();
    EXPECT_TRUE(doc.contains_node(root));
    EXPECT_FALSE(doc.contains_node(foreign));
    EXPECT_FALSE(doc.contains_node(nullptr));
    // The cast gives the three entries one type; with a bare nullptr the list's element type could
    // not be deduced.
    for (SceneNode* node : {root, foreign, static_cast<SceneNode*>(nullptr)}) {
        EXPECT_FALSE(doc.rename_node(node, "x"));
        // Tag index 0 is valid in a new document, so this refusal can only come from the node.
        EXPECT_FALSE(doc.set_node_tag(node, 0));
        EXPECT_FALSE(doc.set_node_visible(node, false));
        EXPECT_FALSE(doc.toggle_node_visible(node));
        EXPECT_FALSE(doc.set_node_transform(node, Mat4::translation({1, 0, 0})));
        EXPECT_FALSE(doc.set_node_translation(node, {1, 0, 0}));
        EXPECT_FALSE(doc.translate_node(node, {1, 0, 0}));
        EXPECT_FALSE(doc.rotate_node(node, 1, 0, 0));
        EXPECT_FALSE(doc.scale_node(node, 2));
        EXPECT_FALSE(doc.set_node_scale(node, 2));
        EXPECT_FALSE(doc.mirror_node(node, {1, 0, 0}));
        EXPECT_FALSE(doc.bake_node_transform(node));
        EXPECT_FALSE(doc.reparent_node(node, root));
        EXPECT_EQ(doc.duplicate_node(node), nullptr);
        EXPECT_EQ(doc.make_instance_unique(node), -1);
    }
    // The names and the flag still hold their first values, so a refused call leaves no partial
    // change behind.
    EXPECT_EQ(root->name, "Model");
    EXPECT_TRUE(root->visible);
    EXPECT_EQ(foreign->name, "F");
}

// The tree is root > A > B > C, with a second node named B directly under the root after A.
TEST(NodeTree, LocatingNodes) {
    Document doc;
    SceneNode* a = doc.create_group(doc.root(), "A");
    SceneNode* b = doc.create_group(a, "B");
    SceneNode* c = doc.create_group(b, "C");
    SceneNode* d = doc.create_group(doc.root(), "B");
    EXPECT_EQ(doc.parent_of(c), b);
    EXPECT_EQ(doc.parent_of(a), doc.root());
    EXPECT_EQ(doc.parent_of(doc.root()), nullptr);
    // child_toward gives the child of its first argument on the path down to the second. From the
    // root to C that is A, and from B it is C itself.
    EXPECT_EQ(doc.child_toward(doc.root(), c), a);
    EXPECT_EQ(doc.child_toward(a, c), b);
    EXPECT_EQ(doc.child_toward(b, c), c);
    // The first argument must be a strict ancestor, so a node towards itself, or a node from
    // another branch, yields null.
    EXPECT_EQ(doc.child_toward(c, c), nullptr);
    EXPECT_EQ(doc.child_toward(d, c), nullptr);
    EXPECT_EQ(doc.node_depth(c), 3u);
    EXPECT_EQ(doc.node_depth(doc.root()), 0u);
    // Depth first, parents before children: the nested B wins over the later one.
    EXPECT_EQ(doc.find_node_by_name("B"), b);
    // The root is named "Model", but the search by name covers only the nodes below it.
    EXPECT_EQ(doc.find_node_by_name("Model"), nullptr);
    EXPECT_EQ(doc.root()->descendant_count(), 4u);
    // Positions follow the same depth-first order and leave out the root: A is 0, the nested B 1,
    // C 2 and the later B 3. Position 4 is past the end and gives null.
    EXPECT_EQ(doc.explodable_at(2), c);
    EXPECT_EQ(doc.explodable_at(3), d);
    EXPECT_EQ(doc.explodable_at(4), nullptr);
    EXPECT_EQ(doc.count_explodables(), 4u);
}

// A new document has one tag, so the accepted indexes run from -1, which is stored as given, up to
// 0.
TEST(NodeTree, TagIndexRange) {
    Document doc;
    SceneNode* n = doc.create_group(doc.root(), "N");
    EXPECT_TRUE(doc.set_node_tag(n, 0));
    EXPECT_TRUE(doc.set_node_tag(n, -1));
    EXPECT_EQ(n->tag, -1);
    EXPECT_FALSE(doc.set_node_tag(n, 1));  // the number of tags
    EXPECT_FALSE(doc.set_node_tag(n, -2));
}

TEST(NodeTree, TransformsOfNodes) {
    Document doc;
    SceneNode* n = doc.create_group(doc.root(), "N");
    ASSERT_TRUE(doc.set_node_translation(n, {1, 2, 3}));
    ASSERT_TRUE(doc.translate_node(n, {1, 0, 0}));
    // translate_node adds to the present offset: x is 1 from the line above, plus 1.
    EXPECT_EQ(n->transform.m[12], 2.0f);
    // Scaling refuses a bad factor before looking the node up.
    EXPECT_FALSE(doc.scale_node(nullptr, 0));
    EXPECT_FALSE(doc.scale_node(n, -1));
    ASSERT_TRUE(doc.scale_node(n, 4));
    // set_node_scale replaces the scale instead of multiplying it: after the factor 4 the diagonal
    // reads 2, not 8, and the translation stays where it was.
    ASSERT_TRUE(doc.set_node_scale(n, 2));
    EXPECT_FLOAT_EQ(n->transform.m[0], 2.0f);
    EXPECT_FLOAT_EQ(n->transform.m[10], 2.0f);
    EXPECT_EQ(n->transform.m[12], 2.0f);
    EXPECT_EQ(n->transform.m[13], 2.0f);
    EXPECT_FALSE(doc.set_node_scale(n, 0));
    // Taken after the refused scale and before the mirrors, since two mirrors in the same plane
    // must lead back to exactly this matrix.
    const Mat4 before = n->transform;
    // A zero normal describes no plane, so the mirror is refused.
    EXPECT_FALSE(doc.mirror_node(n, {0, 0, 0}));
    ASSERT_TRUE(doc.mirror_node(n, {1, 0, 0}));
    EXPECT_FLOAT_EQ(n->transform.m[0], -2.0f);
    ASSERT_TRUE(doc.mirror_node(n, {1, 0, 0}));
    EXPECT_EQ(n->transform, before);
    SceneNode* r = doc.create_group(doc.root(), "R");
    // Angles are radians in x, y, z order. A quarter turn about z carries (1, 0, 0) to (0, 1, 0),
    // up to float rounding.
    ASSERT_TRUE(doc.rotate_node(r, 0, 0, static_cast<float>(M_PI / 2)));
    const Vec3 p = r->transform.transform_point({1, 0, 0});
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
}

// Baking moves the offset from the transform into the mesh: (1, 1, 1) plus (1, 2, 3) gives (2, 3,
// 4). With the transform back at identity, the vertex keeps its place in the parent.
TEST(NodeTree, BakeMovesAliveVerticesAndResetsTransform) {
    Document doc;
    SceneNode* n = doc.create_group(doc.root(), "N");
    n->mesh.add_vertex({1, 1, 1});
    doc.set_node_translation(n, {1, 2, 3});
    ASSERT_TRUE(doc.bake_node_transform(n));
    EXPECT_EQ(n->mesh.vertices()[0].position(), (Vec3{2, 3, 4}));
    EXPECT_EQ(n->transform, Mat4{});
}

TEST(NodeTree, ReflectionMatrices) {
    // Here a zero normal yields the identity, whereas mirror_node refuses it.
    EXPECT_EQ(reflection_matrix({0, 0, 0}), Mat4{});
    // The point on the plane comes first, then the normal, which need not have unit length. The
    // plane is x = 1, so x = 3 lands on 2 * 1 - 3 = -1 and y is kept.
    const Mat4 r = reflection_about_plane({1, 0, 0}, {2, 0, 0});
    const Vec3 p = r.transform_point({3, 5, 0});
    EXPECT_FLOAT_EQ(p.x, -1.0f);
    EXPECT_FLOAT_EQ(p.y, 5.0f);
}

TEST(NodeTree, ScaleProposals) {
    Document doc;
    SceneNode* n = doc.create_group(doc.root(), "N");
    Mat4 out;
    EXPECT_FALSE(doc.scale_transform_in_parent(doc.root(), {2, 2, 2}, {}, out));
    // A factor can be refused for being too small even though it is positive.
    EXPECT_FALSE(doc.scale_transform_in_parent(n, {2, 0.001f, 2}, {}, out));
    // The pivot (1, 0, 0) stays fixed: x = 2 becomes 1 + (2 - 1) * 2 = 3, while y and z are simply
    // multiplied by 3 and 4.
    ASSERT_TRUE(doc.scale_transform_in_parent(n, {2, 3, 4}, {1, 0, 0}, out));
    const Vec3 p = out.transform_point({2, 1, 1});
    EXPECT_FLOAT_EQ(p.x, 3.0f);
    EXPECT_FLOAT_EQ(p.y, 3.0f);
    EXPECT_FLOAT_EQ(p.z, 4.0f);
    // A rotated node would shear under different factors; a uniform scale is fine.
    doc.rotate_node(n, 0, 0, 0.5f);
    EXPECT_FALSE(doc.scale_transform_in_parent(n, {2, 3, 4}, {}, out));
    EXPECT_TRUE(doc.scale_transform_in_parent(n, {2, 2, 2}, {}, out));
    // Scaling along the node's own axes happens before its rotation, so different factors cause no
    // shear and the rotated node is accepted.
    EXPECT_TRUE(doc.scale_transform_along_own_axes(n, {2, 3, 4}, {}, out));
    // The scale stands on the right of the node's transform, so it acts on local points first.
    // Swapping the two would give the sheared matrix refused above.
    expect_mat_near(
        out, n->transform * Mat4{} * [] {
            Mat4 s;
            s.m[0] = 2;
            s.m[5] = 3;
            s.m[10] = 4;
            return s;
        }());
}

TEST(NodeTree, Reparenting) {
    Document doc;
    SceneNode* g = doc.create_group(doc.root(), "G");
    SceneNode* child = doc.create_group(g, "Child");
    SceneNode* grandchild = doc.create_group(child, "Grandchild");
    SceneNode* other = doc.create_group(doc.root(), "Other");
    // Accepting this move would cut G and its subtree off from the root and close them into a
    // loop.
    EXPECT_FALSE(doc.reparent_node(g, grandchild));  // into its own subtree
    EXPECT_FALSE(doc.reparent_node(g, g));
    Document foreign;
    EXPECT_FALSE(doc.reparent_node(g, foreign.root()));
    // Moving a node to the parent it already has counts as success, but must not list it twice.
    EXPECT_TRUE(doc.reparent_node(child, g));  // current parent: no change
    EXPECT_EQ(g->children.size(), 1u);
    EXPECT_TRUE(doc.reparent_node(child, doc.root()));
    // A moved node is appended after its new siblings, so the root now holds G, Other, Child in
    // that order.
    ASSERT_EQ(doc.root()->children.size(), 3u);
    EXPECT_EQ(doc.root()->children[2].get(), child);
    EXPECT_TRUE(g->children.empty());
    EXPECT_EQ(doc.root()->children[1].get(), other);
    // The subtree travels with the moved node, still the same object.
    EXPECT_EQ(child->children[0].get(), grandchild);
}

TEST(NodeTree, DuplicateNamesAndUnlocks) {
    Document doc;
    SceneNode* door = doc.create_group(doc.root(), "Door");
    SceneNode* holder = doc.create_group(doc.root(), "Holder");
    // This name is taken in another branch, so the copy of Door must skip it: names are compared
    // across the tree, not only among siblings.
    doc.create_group(holder, "Door copy");
    door->locked = true;
    door->open = true;
    door->material = 4;
    door->attributes.push_back({"k", "v"});
    doc.create_group(door, "Leaf");
    SceneNode* copy = doc.duplicate_node(door);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Door copy2");
    // The copy starts unlocked and closed although its source is neither; the material, attributes
    // and children are carried over.
    EXPECT_FALSE(copy->locked);
    EXPECT_FALSE(copy->open);
    EXPECT_EQ(copy->material, 4);
    EXPECT_EQ(copy->attributes.size(), 1u);
    ASSERT_EQ(copy->children.size(), 1u);
    // Only the top of the copied subtree gets a new name; nodes below keep theirs.
    EXPECT_EQ(copy->children[0]->name, "Leaf");
    EXPECT_EQ(doc.root()->children.back().get(), copy);
    // "Door copy" and "Door copy2" are both in use by now, so the number moves on to 3.
    EXPECT_EQ(doc.duplicate_node(door)->name, "Door copy3");
}

TEST(Definitions, DuplicateNamesIdsAndNames) {
    Document doc;
    ComponentDefinition chair = tree_definition("chair", "Chair");
    chair.category = "furniture";
    chair.interact_axis = 0;
    chair.interact_angle = 90;
    chair.default_material = "mat_wood_oak";
    doc.add_definition(std::move(chair));
    // The first copy has no number and the next one starts at 2. Ids join the suffix with an
    // underscore, names with a space.
    const int first = doc.duplicate_definition(0);
    const int second = doc.duplicate_definition(0);
    EXPECT_EQ(doc.definitions[first].id, "chair_copy");
    EXPECT_EQ(doc.definitions[first].name, "Chair copy");
    EXPECT_EQ(doc.definitions[second].id, "chair_copy2");
    EXPECT_EQ(doc.definitions[second].name, "Chair copy2");
    EXPECT_EQ(doc.definitions[first].category, "furniture");
    // The copy keeps how its instances swing and the material they are painted with.
    for (const int copy : {first, second}) {
        EXPECT_EQ(doc.definitions[copy].interact_axis, 0);
        EXPECT_EQ(doc.definitions[copy].interact_angle, 90.0f);
        EXPECT_EQ(doc.definitions[copy].default_material, "mat_wood_oak");
    }
    // The original and two copies fill indexes 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(doc.duplicate_definition(3), -1);
}

TEST(Definitions, RenameAndCategory) {
    Document doc;
    doc.add_definition(tree_definition("a", "A"));
    doc.add_definition(tree_definition("b", "B"));
    EXPECT_FALSE(doc.rename_definition(0, ""));
    // Two definitions may share a name. The id stays "a", which matters because instances refer to
    // their definition by id.
    EXPECT_TRUE(doc.rename_definition(0, "B"));
    EXPECT_EQ(doc.definitions[0].id, "a");
    EXPECT_FALSE(doc.rename_definition(2, "x"));
    // An empty category is accepted, unlike an empty name.
    EXPECT_TRUE(doc.set_definition_category(1, ""));
    EXPECT_FALSE(doc.set_definition_category(-1, "x"));
}

TEST(Definitions, DeleteRefusedWhileAnInstanceUsesIt) {
    Document doc;
    doc.add_definition(tree_definition("door"));
    doc.add_definition(tree_definition("spare"));
    SceneNode* hidden = doc.create_group(doc.root(), "Hidden");
    // An instance below a hidden node still counts as a use, so visibility must not let its
    // definition be deleted.
    hidden->visible = false;
    SceneNode* instance = doc.create_instance(hidden, "door", "Door", Mat4{}, false);
    EXPECT_EQ(doc.count_instances_of(doc.definitions[0]), 1u);
    EXPECT_EQ(doc.count_unused_definitions(), 1u);
    EXPECT_FALSE(doc.delete_definition(0));
    SceneNodePtr slot;
    // Detaching hands the instance to slot. It still exists there, but it is outside the tree and
    // no longer counts as a use.
    ASSERT_TRUE(hidden->detach_child(instance, slot));
    EXPECT_TRUE(doc.delete_definition(0));
    // Deletion closes the gap: "spare" moves from index 1 to 0, so stored indexes past the deleted
    // one shift and index 1 is now out of range.
    EXPECT_EQ(doc.definitions[0].id, "spare");
    EXPECT_FALSE(doc.delete_definition(1));
}

TEST(Definitions, CreateInstanceAndMakeUnique) {
    Document doc;
    ComponentDefinition door = tree_definition("door", "Door");
    door.mesh.add_vertex({0, 0, 0});
    door.mesh.add_vertex({1, 0, 0});
    doc.add_definition(std::move(door));
    // The last argument decides whether the definition's mesh is copied into the new node: two
    // vertices with true, none with false.
    SceneNode* copied = doc.create_instance(doc.root(), "door", "D1", Mat4{}, true);
    SceneNode* plain = doc.create_instance(doc.root(), "door", "D2", Mat4{}, false);
    // An id that matches no definition still produces an instance node, but it cannot be made
    // unique later, having nothing to copy.
    SceneNode* unknown = doc.create_instance(doc.root(), "nothing", "D3", Mat4{}, true);
    EXPECT_EQ(copied->mesh.vertices().size(), 2u);
    EXPECT_EQ(plain->mesh.vertices().size(), 0u);
    EXPECT_EQ(unknown->kind, SceneNode::ComponentInstance);
    SceneNode* group = doc.create_group(doc.root(), "G");
    EXPECT_EQ(doc.make_instance_unique(group), -1);
    EXPECT_EQ(doc.make_instance_unique(unknown), -1);
    // The result is the index of the new definition, appended after "door". The instance is
    // pointed at the new id and also receives the mesh it lacked.
    const int position = doc.make_instance_unique(plain);
    ASSERT_EQ(position, 1);
    EXPECT_EQ(doc.definitions.size(), 2u);
    EXPECT_EQ(plain->definition_id, "door_copy");
    EXPECT_EQ(plain->mesh.vertices().size(), 2u);
}

TEST(SceneNodeChildren, DetachAndInsert) {
    Document doc;
    SceneNode* a = doc.create_group(doc.root(), "A");
    SceneNode* b = doc.create_group(doc.root(), "B");
    SceneNode* c = doc.create_group(doc.root(), "C");
    SceneNodePtr slot;
    EXPECT_FALSE(doc.root()->detach_child(doc.root(), slot));
    ASSERT_TRUE(doc.root()->detach_child(b, slot));
    EXPECT_EQ(doc.root()->child_index(c), 1u);
    EXPECT_EQ(doc.root()->child_index(b), 2u);  // not a child: the count
    // A position past the end is clamped to it, so 99 puts B back as the last child, at index 2.
    // Ownership returns to the tree and slot is left null.
    EXPECT_EQ(doc.root()->insert_child_at(slot, 99), b);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(doc.root()->children[2].get(), b);
    EXPECT_EQ(doc.root()->children[0].get(), a);
}

}  // namespace
}  // namespace zelkor
