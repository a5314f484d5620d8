// Parent links of the node tree: after every kind of tree edit (document operations, commands
// run, undone and redone, child-list changes, moving, clearing, adopting and loading a
// document) the parent and membership answers agree with a search from the root for every
// node, and nodes outside the tree (held by a command, of another document, destroyed) are
// refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/commands/history.h"
#include "core/commands/tree_edits.h"
#include "core/document/document.h"
#include "core/document/material.h"
#include "core/persist/native_file.h"
#include "core/persist/native_format.h"

namespace zelkor {
namespace {

// Every node below the root with its parent, found by a depth-first search from the root.
std::vector<std::pair<const SceneNode*, const SceneNode*>> searched_parents(const Document& doc) {
    std::vector<std::pair<const SceneNode*, const SceneNode*>> out;
    std::vector<const SceneNode*> stack{doc.root()};
    while (!stack.empty()) {
        const SceneNode* node = stack.back();
        stack.pop_back();
        for (const SceneNodePtr& child : node->children) {
            out.push_back({child.get(), node});
            stack.push_back(child.get());
        }
    }
    return out;
}

std::size_t searched_depth(const Document& doc, const SceneNode* node) {
    std::size_t depth = 0;
    const auto all = searched_parents(doc);
    for (const SceneNode* at = node; at != doc.root();) {
        const SceneNode* parent = nullptr;
        for (const auto& [n, p] : all)
            if (n == at) parent = p;
        if (!parent) return 0;
        at = parent;
        ++depth;
    }
    return depth;
}

// The world transform the search from the root finds (false when it finds none).
bool searched_world(const Document& doc, const SceneNode* node, Mat4& out) {
    return doc.root()->find_world_transform(Mat4{}, node, out);
}

// The links agree with the search for every node in the tree, and every node in OUTSIDE
// (held by a command, say) is refused.
void expect_links_right(const Document& doc, const std::vector<const SceneNode*>& outside = {}) {
    EXPECT_EQ(doc.parent_of(doc.root()), nullptr);
    EXPECT_TRUE(doc.contains_node(doc.root()));
    Mat4 world, searched;
    ASSERT_TRUE(doc.node_world_transform(doc.root(), world));
    ASSERT_TRUE(searched_world(doc, doc.root(), searched));
    EXPECT_EQ(world, searched);
    for (const auto& [node, parent] : searched_parents(doc)) {
        // The same floats as the search, which multiplies from the root down.
        ASSERT_TRUE(doc.node_world_transform(node, world)) << node->name;
        ASSERT_TRUE(searched_world(doc, node, searched)) << node->name;
        EXPECT_EQ(world, searched) << node->name;
        EXPECT_EQ(doc.parent_of(node), parent) << node->name;
        EXPECT_EQ(node->parent(), parent) << node->name;
        EXPECT_TRUE(doc.contains_node(node)) << node->name;
        EXPECT_EQ(find_parent(doc.root(), node), parent) << node->name;
        EXPECT_EQ(doc.node_depth(node), searched_depth(doc, node)) << node->name;
        // Below the parent's own parent too, and not below a sibling subtree.
        if (parent != doc.root()) {
            EXPECT_EQ(find_parent(parent->parent(), node), parent);
        }
    }
    for (const SceneNode* node : outside) {
        EXPECT_FALSE(doc.node_world_transform(node, world)) << node->name;
        EXPECT_EQ(doc.parent_of(node), nullptr) << node->name;
        EXPECT_FALSE(doc.contains_node(node)) << node->name;
        EXPECT_EQ(find_parent(doc.root(), node), nullptr) << node->name;
    }
}

SceneNode* named(const Document& doc, const char* name) {
    SceneNode* node = doc.find_node_by_name(name);
    EXPECT_NE(node, nullptr) << name;
    return node;
}

// A transform whose products round: a scale by thirds, a shear and a move.
Mat4 rounding_transform(float k) {
    Mat4 m = Mat4::translation({k / 3.0f, -k / 7.0f, 0.1f * k});
    m.m[0] = 1.0f / 3.0f + k;
    m.m[4] = 0.2f;
    m.m[5] = 0.7f;
    m.m[9] = -0.3f;
    return m;
}

// Model: root { a { a1 { a11 } a2 } b { b1 } c }, every node moved, scaled and sheared.
void build(Document& doc) {
    doc.root()->transform = rounding_transform(0.5f);
    SceneNode* a = doc.create_group(doc.root(), "a");
    SceneNode* a1 = doc.create_group(a, "a1");
    SceneNode* a11 = doc.create_group(a1, "a11");
    SceneNode* a2 = doc.create_group(a, "a2");
    SceneNode* b = doc.create_group(doc.root(), "b");
    SceneNode* b1 = doc.create_instance(b, "def", "b1", rounding_transform(6), false);
    SceneNode* c = doc.create_group(doc.root(), "c");
    float k = 1;
    for (SceneNode* n : {a, a1, a11, a2, b, c}) n->transform = rounding_transform(k++);
    ASSERT_NE(b1, nullptr);
}

TEST(NodeLinks, AgreeWithTheSearchAfterEveryKindOfEdit) {
    Document doc;
    build(doc);
    CommandHistory history;
    struct Edit {
        const char* name;
        std::function<std::vector<const SceneNode*>()> run;  // returns nodes now outside
    };
    SceneNode* deleted = nullptr;
    const std::vector<Edit> edits = {
        {"the built tree", [&] { return std::vector<const SceneNode*>{}; }},
        {"add below a nested node",
         [&] {
             doc.create_group(named(doc, "a11"), "a111");
             return std::vector<const SceneNode*>{};
         }},
        {"move a subtree to another parent",
         [&] {
             EXPECT_TRUE(doc.reparent_node(named(doc, "a1"), named(doc, "b1")));
             return std::vector<const SceneNode*>{};
         }},
        {"a refused move into its own subtree",
         [&] {
             EXPECT_FALSE(doc.reparent_node(named(doc, "b"), named(doc, "a111")));
             return std::vector<const SceneNode*>{};
         }},
        {"duplicate a subtree",
         [&] {
             EXPECT_NE(doc.duplicate_node(named(doc, "b1")), nullptr);
             return std::vector<const SceneNode*>{};
         }},
        {"delete a subtree through a command",
         [&] {
             deleted = named(doc, "a");
             history.execute(std::make_unique<DeleteNodeCommand>(&doc, deleted));
             return std::vector<const SceneNode*>{deleted, deleted->children[0].get()};
         }},
        {"undo the delete",
         [&] {
             history.undo();
             return std::vector<const SceneNode*>{};
         }},
        {"redo the delete",
         [&] {
             history.redo();
             return std::vector<const SceneNode*>{deleted};
         }},
        {"undo the delete again, then a move command and its undo and redo",
         [&] {
             history.undo();
             history.execute(
                 std::make_unique<ReparentNodeCommand>(&doc, named(doc, "c"), named(doc, "a2")));
             history.undo();
             history.redo();
             return std::vector<const SceneNode*>{};
         }},
        {"detach a child by hand and insert it elsewhere",
         [&] {
             SceneNode* b = named(doc, "b");
             SceneNodePtr held;
             EXPECT_TRUE(b->detach_child(named(doc, "b1"), held));
             const SceneNode* b1 = held.get();
             expect_links_right(doc, {b1});
             EXPECT_EQ(b1->parent(), nullptr);
             doc.root()->insert_child_at(held, 0);
             return std::vector<const SceneNode*>{};
         }},
        {"erase and clear child lists",
         [&] {
             SceneNode* b = named(doc, "b");
             b->children.erase(b->children.begin());
             named(doc, "a2")->children.clear();
             return std::vector<const SceneNode*>{};
         }},
        {"move a node's contents onto another node",
         [&] {
             SceneNode* source = doc.create_group(doc.root(), "source");
             doc.create_group(source, "s1");
             SceneNode* target = named(doc, "a2");
             doc.create_group(target, "t1");
             *target = std::move(*source);  // t1 destroyed; s1 moves under target
             return std::vector<const SceneNode*>{};
         }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        expect_links_right(doc, edit.run());
    }
}

// A node that takes over the contents of its own child (or any node below it) gets every field
// of that child, its children included, before the child it replaces is destroyed.
TEST(NodeLinks, ANodeTakesOverTheContentsOfItsOwnChild) {
    Document doc;
    SceneNode* parent = doc.create_group(doc.root(), "parent");
    SceneNode* child = doc.create_group(parent, "child");
    SceneNode* kept = doc.create_group(child, "kept");
    doc.create_group(parent, "sibling");
    child->tag = 3;
    child->visible = false;
    child->material = 7;
    child->cast_shadows = false;
    child->attributes = {{"key", std::string(100, 'v')}};
    child->mesh.add_vertex({1, 2, 3});
    *parent = std::move(*child);  // child and sibling are destroyed, kept moves up
    EXPECT_EQ(parent->name, "child");
    EXPECT_EQ(parent->tag, 3);
    EXPECT_FALSE(parent->visible);
    EXPECT_EQ(parent->material, 7);
    EXPECT_FALSE(parent->cast_shadows);
    ASSERT_EQ(parent->attributes.size(), 1u);
    EXPECT_EQ(parent->attributes[0].second, std::string(100, 'v'));
    EXPECT_EQ(parent->mesh.vertices().size(), 1u);
    ASSERT_EQ(parent->children.size(), 1u);
    EXPECT_EQ(parent->children[0].get(), kept);
    EXPECT_EQ(kept->parent(), parent);
    expect_links_right(doc);
    doc.clear();
}

TEST(NodeLinks, ClearingAdoptingMovingAndLoadingTheDocument) {
    Document doc;
    build(doc);
    // Adopting another document's tree: its nodes are now this document's and not the other's.
    Document other;
    build(other);
    SceneNode* theirs = named(other, "a11");
    doc.adopt(other);
    expect_links_right(doc);
    EXPECT_TRUE(doc.contains_node(theirs));
    EXPECT_FALSE(other.contains_node(theirs));
    EXPECT_EQ(doc.parent_of(theirs), named(doc, "a1"));

    // Moving the document: the tree goes with it.
    Document moved(std::move(doc));
    expect_links_right(moved);
    EXPECT_EQ(moved.parent_of(theirs), named(moved, "a1"));

    // Loading a saved model into it.
    std::string text;
    MaterialLibrary materials;
    write_native_sections(text, moved, materials);
    append_model_mesh_block(text, moved.model_mesh());
    Document loaded;
    Mesh mesh;
    ASSERT_TRUE(parse_native_model(std::move(text), std::uint64_t{1} << 30, loaded, materials, mesh,
                                   false));
    expect_links_right(loaded);
    EXPECT_NE(loaded.find_node_by_name("a11"), nullptr);
    EXPECT_FALSE(loaded.contains_node(theirs));

    // Clearing: the old nodes are gone and refused.
    moved.clear();
    expect_links_right(moved);
    EXPECT_FALSE(moved.contains_node(theirs));  // destroyed: refused without being read
    EXPECT_EQ(moved.parent_of(theirs), nullptr);
}

TEST(NodeLinks, NodesOutsideTheTreeAreRefused) {
    Document doc;
    build(doc);
    Document other;
    SceneNode* foreign = other.create_group(other.root(), "foreign");
    SceneNode stray;
    SceneNodePtr detached = make_scene_node();
    SceneNode* inner = detached->children.push_back(make_scene_node());
    expect_links_right(doc, {foreign, &stray, detached.get(), inner, other.root()});
    EXPECT_EQ(inner->parent(), detached.get());
    EXPECT_EQ(find_parent(detached.get(), inner), detached.get());

    // A node destroyed while its pointer is still held.
    SceneNode* gone = named(doc, "a11");
    SceneNodePtr slot;
    ASSERT_TRUE(named(doc, "a1")->detach_child(gone, slot));
    slot.reset();
    EXPECT_FALSE(doc.contains_node(gone));
    EXPECT_EQ(doc.parent_of(gone), nullptr);
    EXPECT_EQ(find_parent(doc.root(), gone), nullptr);
    expect_links_right(doc);
}

TEST(NodeLinks, DeepChainAnswersFromTheBottom) {
    Document doc;
    SceneNode* at = doc.root();
    std::vector<SceneNode*> chain;
    for (int i = 0; i < 20000; ++i) {
        at = doc.create_group(at, "n");
        chain.push_back(at);
    }
    EXPECT_EQ(doc.parent_of(chain.back()), chain[chain.size() - 2]);
    EXPECT_EQ(doc.node_depth(chain.back()), chain.size());
    EXPECT_EQ(doc.child_toward(chain[0], chain.back()), chain[1]);
    Mat4 world, searched;
    ASSERT_TRUE(doc.node_world_transform(chain.back(), world));
    ASSERT_TRUE(searched_world(doc, chain.back(), searched));
    EXPECT_EQ(world, searched);
    // Cut the chain in the middle: everything below the cut leaves the tree.
    SceneNodePtr held;
    ASSERT_TRUE(chain[9999]->detach_child(chain[10000], held));
    EXPECT_FALSE(doc.contains_node(chain.back()));
    EXPECT_TRUE(doc.contains_node(chain[9999]));
    EXPECT_EQ(find_parent(chain[10000], chain.back()), chain[chain.size() - 2]);
    chain[9999]->insert_child_at(held, 0);
    EXPECT_TRUE(doc.contains_node(chain.back()));
}

}  // namespace
}  // namespace zelkor
