/*
 * Checks the commands that create, delete, duplicate and reparent scene nodes. Most cases build a
 * small tree inside a harness document, make a command from the nodes just built and then look at
 * child order, names and node addresses. The node pointers come from a shared fixture that is
 * filled anew by each build, so a factory has to read them after the build has run. Further tests
 * drive commands by hand or through a CommandHistory to cover changed sibling counts, refused
 * edits and the ownership of a removed subtree.
 */
#include <gtest/gtest.h>

#include "core/commands/definition_commands.h"
#include "core/commands/tree_edits.h"
#include "core/document/node_fixtures.h"
#include "tests/core/commands/command_harness.h"

namespace zelkor {
namespace {

using testing::run_document_case;
using testing_fixtures::add_cube_group;

// Names of the direct children in their stored order; deeper nodes are not listed, so tests look
// at those separately.
std::vector<std::string> child_names(const SceneNode* n) {
    std::vector<std::string> out;
    for (const auto& c : n->children) out.push_back(c->name);
    return out;
}

// Builds the same tree in whichever document it is given and keeps pointers to three of its nodes.
// The document owns the nodes, so the pointers are good only while it lives, and a later build
// replaces them.
struct ThreeChildren {
    SceneNode *a = nullptr, *b = nullptr, *c = nullptr;
    void build(Document& d) {
        d.tags.push_back({"T", true});
        ComponentDefinition def;
        // The id is what CreateInstanceCommand uses to find this definition, and the cube gives
        // the instance six faces to count.
        def.id = "door";
        testing_fixtures::add_unit_cube(def.mesh);
        d.add_definition(std::move(def));
        a = add_cube_group(d, d.root(), "A");
        b = add_cube_group(d, d.root(), "B");
        c = add_cube_group(d, d.root(), "C");
        // B gets a child of its own, so deleting, copying and moving B involves a subtree and not
        // just a single node.
        add_cube_group(d, b, "B1");
    }
};

TEST(TreeEditCommands, EachEditUndoesToTheSameNodeObjects) {
    ThreeChildren t;
    CreateGroupCommand* group = nullptr;
    run_document_case({"create group",
                       [&](Document& d) { t.build(d); },
                       [&](Document& d) {
                           // The lambda holds the fixture by reference, so t.b is read when the
                           // factory runs, after the build. A copy taken earlier would hold a null
                           // pointer.
                           auto c = std::make_unique<CreateGroupCommand>(&d, t.b, "G", 0);
                           group = c.get();
                           return c;
                       },
                       [&](Document&) {
                           ASSERT_NE(group->created, nullptr);
                           EXPECT_EQ(group->created->tag, 0);
                           // The new group goes behind the existing child B1, not in front of it.
                           EXPECT_EQ(child_names(t.b), (std::vector<std::string>{"B1", "G"}));
                       }});
    CreateInstanceCommand* instance = nullptr;
    run_document_case({"create instance",
                       [&](Document& d) { t.build(d); },
                       [&](Document& d) {
                           auto c = std::make_unique<CreateInstanceCommand>(
                               &d, d.root(), "door", "D1", Mat4::translation({5, 0, 0}), -1);
                           instance = c.get();
                           return c;
                       },
                       [&](Document& d) {
                           ASSERT_NE(instance->created, nullptr);
                           EXPECT_EQ(instance->created->kind, SceneNode::ComponentInstance);
                           // The instance carries geometry in its own mesh: the six faces of the
                           // definition's cube.
                           EXPECT_EQ(instance->created->mesh.count_alive_faces(), 6u);
                           EXPECT_EQ(d.root()->children.back().get(), instance->created);
                       }});
    run_document_case({"delete the middle child",
                       [&](Document& d) { t.build(d); },
                       [&](Document& d) { return std::make_unique<DeleteNodeCommand>(&d, t.b); },
                       [&](Document& d) {
                           EXPECT_EQ(child_names(d.root()), (std::vector<std::string>{"A", "C"}));
                       }});
    run_document_case({"duplicate keeping the name",
                       [&](Document& d) { t.build(d); },
                       [&](Document& d) { return std::make_unique<DuplicateNodeCommand>(&d, t.b, true); },
                       [&](Document& d) {
                           // The copy goes to the end of the parent's children, not next to its
                           // source, and here it keeps the name B. The count below shows that the
                           // child B1 was copied along with it.
                           EXPECT_EQ(child_names(d.root()), (std::vector<std::string>{"A", "B", "C", "B"}));
                           EXPECT_EQ(d.root()->children[3]->children.size(), 1u);
                       }});
    run_document_case({"duplicate",
                       [&](Document& d) { t.build(d); },
                       [&](Document& d) { return std::make_unique<DuplicateNodeCommand>(&d, t.a, false); },
                       [&](Document& d) { EXPECT_EQ(d.root()->children.back()->name, "A copy"); }});
    run_document_case({"reparent",
                       [&](Document& d) { t.build(d); },
                       [&](Document& d) { return std::make_unique<ReparentNodeCommand>(&d, t.a, t.c); },
                       [&](Document& d) {
                           EXPECT_EQ(child_names(d.root()), (std::vector<std::string>{"B", "C"}));
                           // Comparing addresses shows that A itself was moved; a copy under C
                           // would have the same name and fail here.
                           EXPECT_EQ(t.c->children[0].get(), t.a);
                       }});
    // A already hangs below the root, so there is nothing to move. The empty check function marks
    // a case that changes nothing.
    run_document_case({"reparent to the same parent",
                       [&](Document& d) { t.build(d); },
                       [&](Document& d) { return std::make_unique<ReparentNodeCommand>(&d, t.a, d.root()); },
                       {}});
}

TEST(TreeEditCommands, PositionsClampToTheChildCount) {
    Document d;
    ThreeChildren t;
    t.build(d);
    CommandHistory history;
    history.execute(std::make_unique<DeleteNodeCommand>(&d, t.b));
    // D is added while B is out of the tree. The two undos run in reverse order: D leaves first,
    // then B returns between A and C.
    auto add = std::make_unique<CreateGroupCommand>(&d, d.root(), "D", -1);
    history.execute(std::move(add));
    history.undo();
    history.undo();
    EXPECT_EQ(child_names(d.root()), (std::vector<std::string>{"A", "B", "C"}));

    // Siblings removed outside the history: the node comes back at the end.
    DeleteNodeCommand remove(&d, t.c);
    remove.redo();
    // These take over the detached nodes and keep them alive, so A and B are out of the tree
    // without being destroyed.
    SceneNodePtr a_held, b_held;
    d.root()->detach_child(t.a, a_held);
    d.root()->detach_child(t.b, b_held);
    // C was removed from position 2, but the root now has no children, so the position is cut down
    // to 0.
    remove.undo();
    EXPECT_EQ(d.root()->children[0].get(), t.c);
}

TEST(TreeEditCommands, RefusalsLeaveTheTreeAsItWas) {
    ThreeChildren t;
    run_document_case({"delete the root",
                       [&](Document& d) { t.build(d); },
                       [&](Document& d) { return std::make_unique<DeleteNodeCommand>(&d, d.root()); },
                       {}});
    Document d;
    t.build(d);
    // Moving B below its own child would form a ring cut off from the root. The command refuses,
    // executed stays false, and the undo that follows must not move anything either.
    ReparentNodeCommand into_child(&d, t.b, t.b->children[0].get());
    into_child.redo();
    EXPECT_FALSE(into_child.executed);
    into_child.undo();
    EXPECT_EQ(child_names(d.root()), (std::vector<std::string>{"A", "B", "C"}));
    CreateGroupCommand bad_tag(&d, d.root(), "G", 7);
    bad_tag.redo();
    // An unusable tag does not stop the command: the group is made, with -1 in place of 7.
    EXPECT_EQ(bad_tag.created->tag, -1);
    DuplicateNodeCommand root_copy(&d, d.root(), false);
    // The copy of a node goes below the same parent, and the root has none, so this is refused.
    root_copy.redo();
    EXPECT_FALSE(root_copy.executed);
}

TEST(TreeEditCommands, ACommandDestroyedWhileHoldingANodeDestroysIt) {
    Document d;
    ThreeChildren t;
    t.build(d);
    {
        // The inner scope ends the history, and the command in it, while the document still lives.
        CommandHistory history;
        history.execute(std::make_unique<DeleteNodeCommand>(&d, t.b));
        EXPECT_EQ(d.root()->children.size(), 2u);
    }  // the held subtree goes with the history; the address sanitizer build sees leaks
    // Destroying the history does not undo its steps, so B stays out of the tree.
    EXPECT_EQ(child_names(d.root()), (std::vector<std::string>{"A", "C"}));
}

}  // namespace
}  // namespace zelkor
