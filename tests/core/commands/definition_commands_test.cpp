#include <gtest/gtest.h>

#include "core/commands/definition_commands.h"
#include "core/document/node_fixtures.h"
#include "tests/core/commands/command_harness.h"

namespace zelkor {
namespace {

using testing::run_document_case;
using testing_fixtures::add_cube_group;
using testing_fixtures::add_unit_cube;

void add_definition(Document& d, const std::string& id, Vec3 size = {1, 1, 1}) {
    ComponentDefinition def;
    def.id = id;
    def.name = id;
    add_unit_cube(def.mesh);
    def.mesh.apply_transform(Mat4::scale(size));
    d.add_definition(std::move(def));
}

TEST(MakeComponentFromNodeCommand, MovesTheMeshIntoANewDefinitionAndBack) {
    SceneNode* g = nullptr;
    run_document_case({"make component",
                       [&](Document& d) {
                           add_definition(d, "other");
                           g = add_cube_group(d, d.root(), "G");
                       },
                       [&](Document& d) { return std::make_unique<MakeComponentFromNodeCommand>(&d, g, "Box"); },
                       [&](Document& d) {
                           EXPECT_EQ(g->kind, SceneNode::ComponentInstance);
                           EXPECT_EQ(g->definition_id, "comp_2_Box");
                           ASSERT_EQ(d.definitions.size(), 2u);
                           EXPECT_EQ(d.definitions[1].mesh.count_alive_faces(), 6u);
                           EXPECT_EQ(g->mesh.count_alive_faces(), 0u);
                       }});
}

TEST(MakeComponentFromNodeCommand, AnIdLeftInUseAfterADeletionIsSkipped) {
    Document d;
    add_definition(d, "a");
    add_definition(d, "comp_2_Box");  // made earlier, then "a"'s neighbour was deleted
    d.definitions.erase(d.definitions.begin());
    SceneNode* old_instance = d.create_instance(d.root(), "comp_2_Box", "Old", Mat4{}, false);
    SceneNode* g = add_cube_group(d, d.root(), "G");
    CommandHistory history;
    auto make = std::make_unique<MakeComponentFromNodeCommand>(&d, g, "Box");
    MakeComponentFromNodeCommand* raw = make.get();
    history.execute(std::move(make));
    EXPECT_EQ(raw->definition_id, "comp_3_Box");
    EXPECT_NE(&d.node_mesh(g), &d.node_mesh(old_instance));
    EXPECT_EQ(d.node_mesh(g).count_alive_faces(), 6u);
    // Undo removes exactly its own definition even with another added after it.
    add_definition(d, "later");
    history.undo();
    ASSERT_EQ(d.definitions.size(), 2u);
    EXPECT_EQ(d.definitions[0].id, "comp_2_Box");
    EXPECT_EQ(d.definitions[1].id, "later");
    EXPECT_EQ(g->kind, SceneNode::Group);
    EXPECT_EQ(g->mesh.count_alive_faces(), 6u);
    history.redo();
    EXPECT_EQ(g->definition_id, "comp_3_Box");
}

TEST(MakeComponentFromNodeCommand, InstancesAndEmptyGroupsAreLeftAlone) {
    Document d;
    add_definition(d, "door");
    SceneNode* inst = d.create_instance(d.root(), "door", "I", Mat4{}, true);
    SceneNode* empty = d.create_group(d.root(), "E");
    for (SceneNode* n : {inst, empty}) {
        MakeComponentFromNodeCommand c(&d, n, "X");
        c.redo();
        EXPECT_FALSE(c.executed);
    }
    EXPECT_EQ(d.definitions.size(), 1u);
}

TEST(MakeInstanceUniqueCommand, UndoKeepsTheCopiedDefinition) {
    SceneNode* inst = nullptr;
    MakeInstanceUniqueCommand* raw = nullptr;
    Document d;
    add_definition(d, "door");
    inst = d.create_instance(d.root(), "door", "I", Mat4{}, true);
    CommandHistory history;
    auto c = std::make_unique<MakeInstanceUniqueCommand>(&d, inst);
    raw = c.get();
    history.execute(std::move(c));
    EXPECT_EQ(raw->new_index, 1);
    EXPECT_EQ(inst->definition_id, "door_copy");
    history.undo();
    EXPECT_EQ(inst->definition_id, "door");
    EXPECT_EQ(d.definitions.size(), 2u);
    history.redo();
    EXPECT_EQ(inst->definition_id, "door_copy");
    EXPECT_EQ(d.definitions.size(), 2u);
}

TEST(ReplaceComponentCommand, PlacesTheReplacementOnTheFirstEligibleBox) {
    SceneNode *source = nullptr, *first = nullptr, *second = nullptr;
    ReplaceComponentCommand* raw = nullptr;
    run_document_case(
        {"replace",
         [&](Document& d) {
             d.tags.push_back({"T", true});
             add_definition(d, "small");
             add_definition(d, "flat", {2, 4, 0});  // flat in z: that scale stays 1
             source = d.create_instance(d.root(), "flat", "S", Mat4{}, false);
             SceneNode* turned = d.create_group(d.root(), "Turned");
             turned->transform = Mat4::translation({10, 0, 0});
             first = d.create_instance(turned, "small", "F", Mat4::translation({1, 1, 1}), false);
             first->tag = 0;
             first->material = 4;
             first->attributes = {{"k", "v"}};
             second = d.create_instance(d.root(), "small", "X", Mat4{}, false);
         },
         [&](Document& d) {
             auto c = std::make_unique<ReplaceComponentCommand>(
                 &d, std::vector<SceneNode*>{nullptr, source, d.root(), first, second}, source);
             raw = c.get();
             return c;
         },
         [&](Document& d) {
             ASSERT_NE(raw->new_instance, nullptr);
             SceneNode* made = raw->new_instance;
             EXPECT_EQ(d.parent_of(made)->name, "Turned");
             EXPECT_FALSE(d.contains_node(first));
             EXPECT_TRUE(d.contains_node(second));
             EXPECT_EQ(made->definition_id, "flat");
             EXPECT_EQ(made->tag, 0);
             EXPECT_EQ(made->material, 4);
             EXPECT_EQ(made->attributes, first->attributes);
             Aabb box;
             ASSERT_TRUE(d.node_world_bounds(made, box));
             EXPECT_NEAR(box.min.x, 11.0f, 1e-5f);
             EXPECT_NEAR(box.max.x, 12.0f, 1e-5f);
             EXPECT_NEAR(box.max.y, 2.0f, 1e-5f);
             EXPECT_NEAR(made->transform.m[10], 1.0f, 1e-6f);
         }});
    run_document_case({"nothing to replace",
                       [&](Document& d) {
                           add_definition(d, "small");
                           source = d.create_instance(d.root(), "small", "S", Mat4{}, false);
                       },
                       [&](Document& d) {
                           return std::make_unique<ReplaceComponentCommand>(
                               &d, std::vector<SceneNode*>{source, d.root()}, source);
                       },
                       {}});
}

TEST(DefinitionListCommands, DeleteAndDuplicateWithUndo) {
    run_document_case({"delete the last definition",
                       [](Document& d) {
                           add_definition(d, "a");
                           add_definition(d, "b");
                       },
                       [](Document& d) { return std::make_unique<DeleteDefinitionCommand>(&d, 1); },
                       [](Document& d) { EXPECT_EQ(d.definitions.size(), 1u); }});
    run_document_case({"duplicate",
                       [](Document& d) { add_definition(d, "a"); },
                       [](Document& d) { return std::make_unique<DuplicateDefinitionCommand>(&d, 0); },
                       [](Document& d) { EXPECT_EQ(d.definitions[1].id, "a_copy"); }});
    Document d;
    add_definition(d, "used");
    d.create_instance(d.root(), "used", "I", Mat4{}, false);
    DeleteDefinitionCommand in_use(&d, 0);
    in_use.redo();
    in_use.undo();
    EXPECT_FALSE(in_use.executed);
    EXPECT_EQ(d.definitions.size(), 1u);
}

}  // namespace
}  // namespace zelkor
