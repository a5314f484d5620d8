/*
 * Builds small documents and runs the commands that create, copy, swap, import and delete
 * component definitions, then compares the document before, after and across undo and redo. Short
 * scenarios pass build, make and check callables to run_document_case; the longer ones call redo
 * and undo directly or go through a CommandHistory, because they look at the states in between.
 * Instances refer to a definition by its id string, while commands and edit records hold list
 * positions or plain pointers. Undo and redo are therefore held to bring back the same ids and
 * order and, in the later tests, the very same object addresses.
 */
#include <gtest/gtest.h>

#include "core/commands/definition_commands.h"
#include "core/commands/erase_commands.h"
#include "core/commands/history.h"
#include "core/commands/import_document.h"
#include "core/document/node_fixtures.h"
#include "tests/core/commands/command_harness.h"

namespace zelkor {
namespace {

using testing::run_document_case;
using testing_fixtures::add_cube_group;
using testing_fixtures::add_unit_cube;

// The id doubles as the name, and the unit cube is scaled by size before the definition is handed
// over, so {2, 4, 0} gives a sheet without depth in z. The id is passed on as given: one test adds
// fifty definitions called "grow", so a caller that needs distinct ids has to choose them itself.
void add_definition(Document& d, const std::string& id, Vec3 size = {1, 1, 1}) {
    ComponentDefinition def;
    def.id = id;
    def.name = id;
    add_unit_cube(def.mesh);
    def.mesh.apply_transform(Mat4::scale(size));
    d.add_definition(std::move(def));
}

TEST(MakeComponentFromNodeCommand, MovesTheMeshIntoANewDefinitionAndBack) {
    // Lives outside the case because the build callable sets it and the make and check callables
    // read it by reference; the make callable must therefore run after the build.
    SceneNode* g = nullptr;
    run_document_case({"make component",
                       [&](Document& d) {
                           add_definition(d, "other");
                           g = add_cube_group(d, d.root(), "G");
                       },
                       [&](Document& d) { return std::make_unique<MakeComponentFromNodeCommand>(&d, g, "Box"); },
                       [&](Document& d) {
                           EXPECT_EQ(g->kind, SceneNode::ComponentInstance);
                           // The number in the id starts at the definition count plus one: "other"
                           // is already there, so 1 + 1 = 2.
                           EXPECT_EQ(g->definition_id, "comp_2_Box");
                           ASSERT_EQ(d.definitions.size(), 2u);
                           EXPECT_EQ(d.definitions[1].mesh.count_alive_faces(), 6u);
                           // The six faces have to be moved, not copied. The node's own mesh ends
                           // up empty and its geometry is reached through the definition from here
                           // on.
                           EXPECT_EQ(g->mesh.count_alive_faces(), 0u);
                       }});
}

TEST(MakeComponentFromNodeCommand, AnIdLeftInUseAfterADeletionIsSkipped) {
    Document d;
    add_definition(d, "a");
    add_definition(d, "comp_2_Box");  // made earlier, then "a"'s neighbour was deleted
    // One definition is left and it is called "comp_2_Box", so count plus one gives 2 again and
    // runs into an id still in use. The command has to go on to 3.
    d.definitions.erase(d.definitions.begin());
    SceneNode* old_instance = d.create_instance(d.root(), "comp_2_Box", "Old", Mat4{}, false);
    SceneNode* g = add_cube_group(d, d.root(), "G");
    CommandHistory history;
    auto make = std::make_unique<MakeComponentFromNodeCommand>(&d, g, "Box");
    // The history takes ownership of the command, so the test keeps a plain pointer to read its
    // fields afterwards. It stays usable while the history holds the command.
    MakeComponentFromNodeCommand* raw = make.get();
    history.execute(std::move(make));
    EXPECT_EQ(raw->definition_id, "comp_3_Box");
    // Compares addresses, not contents. Had the id been reused, both nodes would resolve to one
    // mesh, and an edit to the new component would also change the old instance.
    EXPECT_NE(&d.node_mesh(g), &d.node_mesh(old_instance));
    EXPECT_EQ(d.node_mesh(g).count_alive_faces(), 6u);
    // Undo removes exactly its own definition even with another added after it.
    add_definition(d, "later");
    history.undo();
    // Before the undo the list was comp_2_Box, comp_3_Box, later. Dropping the last entry would
    // also leave two definitions, so the ids are checked as well as the count.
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
        // Run directly instead of through a history, so that the executed flag can be read after a
        // refused run. The first node is already an instance and the second has no faces to move.
        MakeComponentFromNodeCommand c(&d, n, "X");
        c.redo();
        EXPECT_FALSE(c.executed);
    }
    // A refused run must not leave an empty definition behind in the list.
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
    // "door" sits at position 0, so the copy lands at position 1.
    EXPECT_EQ(raw->new_index, 1);
    EXPECT_EQ(inst->definition_id, "door_copy");
    history.undo();
    EXPECT_EQ(inst->definition_id, "door");
    // Undo just points the instance back at "door"; the copy remains in the list without an
    // instance using it.
    EXPECT_EQ(d.definitions.size(), 2u);
    history.redo();
    EXPECT_EQ(inst->definition_id, "door_copy");
    // Still two, not three: redo has to pick up the copy kept by the undo. Copying again would add
    // a definition with each undo and redo.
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
             // The parent is moved by 10 in x so that the check can tell a placement in the
             // parent's space from one in world space.
             turned->transform = Mat4::translation({10, 0, 0});
             first = d.create_instance(turned, "small", "F", Mat4::translation({1, 1, 1}), false);
             first->tag = 0;
             first->material = 4;
             first->attributes = {{"k", "v"}};
             second = d.create_instance(d.root(), "small", "X", Mat4{}, false);
         },
         [&](Document& d) {
             // The list opens with entries that cannot be replaced: a null, the source itself and
             // the root. That makes first the first eligible one, and second shows that the
             // command stops after a single replacement.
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
             // first has left the document by now, yet its attributes are read here. This relies
             // on the removed node being kept alive for a later undo.
             EXPECT_EQ(made->attributes, first->attributes);
             Aabb box;
             ASSERT_TRUE(d.node_world_bounds(made, box));
             // The group's 10 plus the instance's 1 puts the old box at x from 11 to 12 and y from
             // 1 to 2. The flat sheet is 2 by 4, so it has to be scaled by 1/2 and 1/4 to fill the
             // same space.
             EXPECT_NEAR(box.min.x, 11.0f, 1e-5f);
             EXPECT_NEAR(box.max.x, 12.0f, 1e-5f);
             EXPECT_NEAR(box.max.y, 2.0f, 1e-5f);
             // Element 10 is the z scale. The sheet has depth 0, so no ratio can be formed for it
             // and the factor stays 1.
             EXPECT_NEAR(made->transform.m[10], 1.0f, 1e-6f);
         }});
    // With just the source and the root listed, no eligible node remains and the command has
    // nothing to make.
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
    // An instance still names this definition, so the delete is refused. The undo that follows
    // must not put back something that was not taken out, which would leave two definitions.
    DeleteDefinitionCommand in_use(&d, 0);
    in_use.redo();
    in_use.undo();
    EXPECT_FALSE(in_use.executed);
    EXPECT_EQ(d.definitions.size(), 1u);
}

// The mesh of an open component is edited through a plain pointer, and the undo record keeps
// it. Definitions added, deleted and restored later must leave that mesh where it is, so the
// undo finds it (with a growing array it wrote into freed memory).
TEST(DefinitionMeshes, AnEditUndoesInPlaceAfterTheDefinitionListChanged) {
    Document d;
    add_definition(d, "before");
    add_definition(d, "open");
    // Points into the definition list itself. It stays good only as long as definitions do not
    // move in memory when the list grows, shrinks or shifts.
    Mesh* edited = &d.definitions[1].mesh;
    CommandHistory history;
    history.execute(std::make_unique<EraseFacesCommand>(edited, std::vector<std::uint32_t>{0, 1}));
    ASSERT_EQ(edited->count_alive_faces(), 4u);
    for (int i = 0; i < 300; ++i) add_definition(d, "more_" + std::to_string(i));
    // Removing "before" shifts "open" from position 1 to position 0. Its position changes while
    // its address must not, so positions and pointers are checked separately.
    history.execute(std::make_unique<DeleteDefinitionCommand>(&d, 0));  // the one before it
    history.execute(std::make_unique<DuplicateDefinitionCommand>(&d, 0));
    ASSERT_EQ(d.find_definition("open"), &d.definitions[0]);
    EXPECT_EQ(&d.definitions[0].mesh, edited);
    // The three undos run in reverse order: the duplicate goes, "before" returns at position 0,
    // and then the face erase is undone through the pointer it has held since the start. That
    // takes the mesh from 4 faces back to 6.
    history.undo();
    history.undo();
    history.undo();
    ASSERT_EQ(d.definitions[1].id, "open");
    EXPECT_EQ(&d.definitions[1].mesh, edited);
    EXPECT_EQ(d.definitions[1].mesh.count_alive_faces(), 6u);
    history.redo();
    EXPECT_EQ(d.definitions[1].mesh.count_alive_faces(), 4u);
}

// Undo and redo of the commands that add or remove a definition bring back the very same
// definition object, so records made around them keep naming a live mesh.
TEST(DefinitionMeshes, UndoAndRedoBringBackTheSameDefinitionObject) {
    struct Case {
        std::string name;
        // Takes the material library as well because the import needs one; the other makers ignore
        // it.
        std::function<std::unique_ptr<Command>(Document&, MaterialLibrary&)> make;
        std::string id;      // the definition to follow
        bool removes;        // the command takes it out (else it adds it)
    };
    const std::vector<Case> cases = {
        {"make component",
         [](Document& d, MaterialLibrary&) {
             return std::make_unique<MakeComponentFromNodeCommand>(
                 &d, add_cube_group(d, d.root(), "G"), "Box");
         },
         "comp_2_Box", false},
        {"duplicate", [](Document& d, MaterialLibrary&) {
             return std::make_unique<DuplicateDefinitionCommand>(&d, 0);
         },
         "door_copy", false},
        {"delete", [](Document& d, MaterialLibrary&) {
             return std::make_unique<DeleteDefinitionCommand>(&d, 0);
         },
         "door", true},
        {"import", [](Document& d, MaterialLibrary& library) {
             ComponentDefinition def;
             def.id = "door";  // taken: renamed "door#2"
             add_unit_cube(def.mesh);
             SceneNodePtr tree = make_scene_node();
             return std::make_unique<ImportDocumentCommand>(
                 &d, &library, std::move(tree), std::vector<ComponentDefinition>{def},
                 library.size(), std::vector<Material>{});
         },
         "door#2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d;
        MaterialLibrary library;
        add_definition(d, "door");
        CommandHistory history;
        // Stays null for the commands that add a definition, where there is nothing to follow
        // before the first run. It is read again only in the branch for commands that remove one.
        const ComponentDefinition* before = c.removes ? d.find_definition(c.id) : nullptr;
        history.execute(c.make(d, library));
        // A command that made nothing would not be recorded, and the undo below would then have
        // nothing to reverse.
        ASSERT_EQ(history.size(), 1u);
        const ComponentDefinition* after = d.find_definition(c.id);
        ASSERT_EQ(after == nullptr, c.removes);
        for (int cycle = 0; cycle < 2; ++cycle) {
            // These additions bypass the history, so the command's own definition is no longer the
            // last in the list. The undo has to find it in spite of the fifty entries added in
            // each cycle.
            for (int i = 0; i < 50; ++i) add_definition(d, "grow");  // the list regrows
            history.undo();
            if (c.removes) {
                EXPECT_EQ(d.find_definition(c.id), before);
            } else {
                EXPECT_EQ(d.find_definition(c.id), nullptr);
            }
            history.redo();
            // For an added definition this demands the address seen after the first run, so the
            // object must be kept while undone and not rebuilt. For a removed one both sides are
            // null.
            EXPECT_EQ(d.find_definition(c.id), after);
        }
    }
}

// Five definitions, b placed at the top and d below a hidden group.
void five_definitions(Document& d) {
    for (const char* id : {"a", "b", "c", "d", "e"}) add_definition(d, id);
    d.create_instance(d.root(), "b", "I", Mat4{}, false);
    SceneNode* hidden = d.create_group(d.root(), "H");
    // Being hidden does not make an instance count as absent: "d" is still placed and must survive
    // the deletes below.
    hidden->visible = false;
    d.create_instance(hidden, "d", "J", Mat4{}, false);
}

// Keeps the list order, so comparing two results checks the positions as well as which definitions
// are left.
std::vector<std::string> definition_ids(const Document& d) {
    std::vector<std::string> ids;
    for (const ComponentDefinition& def : d.definitions) ids.push_back(def.id);
    return ids;
}

TEST(DeleteDefinitionsCommand, EndsAsDeletingOneByOneAndPutsTheSameObjectsBack) {
    // Unsorted on purpose, with 0 given twice and 9 and -1 outside the list. Position 1 is "b",
    // which is placed, and position 3 is not asked for, so "b" and "d" remain.
    const std::vector<std::int32_t> asked = {4, 0, 2, 1, 9, -1, 0};
    // One at a time, last position first, as a purge of the listed ones would.
    Document single;
    five_definitions(single);
    // The same request without the repeat and the bad positions, in falling order. Deleting from
    // the back leaves the lower positions pointing at the same definitions: after 4 has gone, 2 is
    // still "c". The delete at 1 is refused.
    for (std::int32_t p : {4, 2, 1, 0}) {
        DeleteDefinitionCommand one(&single, p);
        one.redo();
    }
    const std::vector<std::string> expected = definition_ids(single);
    // Checks the reference itself, so that the bulk command is not compared against a wrong
    // result.
    ASSERT_EQ(expected, (std::vector<std::string>{"b", "d"}));

    run_document_case(
        {"unplaced among the listed", five_definitions,
         [&](Document& doc) { return std::make_unique<DeleteDefinitionsCommand>(&doc, asked); },
         [&](Document& doc) { EXPECT_EQ(definition_ids(doc), expected); }});
    // The definitions that come back are the very objects that left.
    Document d;
    five_definitions(d);
    std::vector<const ComponentDefinition*> objects;
    for (const ComponentDefinition& def : d.definitions) objects.push_back(&def);
    CommandHistory history;
    history.execute(std::make_unique<DeleteDefinitionsCommand>(&d, asked));
    EXPECT_EQ(definition_ids(d), expected);
    for (int cycle = 0; cycle < 2; ++cycle) {
        history.undo();
        ASSERT_EQ(d.definitions.size(), objects.size());
        // Undo must restore the original order too: a, c and e go back between and around the two
        // that stayed.
        for (std::size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(&d.definitions[i], objects[i]);
        history.redo();
        // What remains is "b" and "d", which were objects 1 and 3 of the original five.
        EXPECT_EQ(&d.definitions[0], objects[1]);
        EXPECT_EQ(&d.definitions[1], objects[3]);
    }

    run_document_case({"every listed one placed",
                       five_definitions,
                       [](Document& doc) {
                           return std::make_unique<DeleteDefinitionsCommand>(
                               &doc, std::vector<std::int32_t>{1, 3});
                       },
                       {}});
}

}  // namespace
}  // namespace zelkor
