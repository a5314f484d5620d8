/*
 * Exercises ImportDocumentCommand, which hangs an imported node tree under the document root and
 * adds the definitions and materials that came with it. The helpers build small inputs with known
 * ids, so each test can state exactly which ids come out after clashes are renamed. One test goes
 * through the shared document harness, one through a CommandHistory, and two call redo() directly,
 * which is also how a command runs the first time. The number passed before the materials has to
 * equal the library's size when the command runs; with a mismatch nothing is imported.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/commands/import_document.h"
#include "core/document/node_fixtures.h"
#include "tests/core/commands/command_harness.h"

namespace zelkor {
namespace {

using testing::run_document_case;

// The id doubles as the name, and the cube gives each definition real geometry rather than an
// empty mesh.
ComponentDefinition definition(const std::string& id) {
    ComponentDefinition d;
    d.id = id;
    d.name = id;
    testing_fixtures::add_unit_cube(d.mesh);
    return d;
}

// An imported tree: a root holding instances of "D" and "E".
SceneNodePtr imported_tree() {
    SceneNodePtr root = make_scene_node();
    root->kind = SceneNode::ComponentInstance;  // the command makes it a group
    root->name = "Imported";
    for (const char* id : {"D", "E"}) {
        SceneNodePtr inst = make_scene_node();
        inst->kind = SceneNode::ComponentInstance;
        inst->definition_id = id;
        // The wrapper puts each instance two levels below the root, so renaming ids has to walk
        // the whole tree and not just the root's children. Tests reach an instance as
        // children[i]->children[0].
        SceneNodePtr wrapper = make_scene_node();
        wrapper->children.push_back(std::move(inst));
        root->children.push_back(std::move(wrapper));
    }
    return root;
}

TEST(ImportDocumentCommand, CollidingIdsGetTheFirstFreeSuffixAndInstancesFollow) {
    MaterialLibrary library;
    // One material is already present, which matches the 1 handed to the command below; two more
    // arrive with the import, giving the 3 checked at the end.
    library.add(Material{});
    ImportDocumentCommand* raw = nullptr;
    SceneNode* own = nullptr;
    run_document_case({"import",
                       [&](Document& d) {
                           // "D" and "D#2" are both taken, so the imported "D" moves on to "D#3".
                           // "E" has no suffixed rival and becomes "E#2".
                           d.add_definition(definition("D"));
                           d.add_definition(definition("D#2"));
                           d.add_definition(definition("E"));
                           own = d.create_instance(d.root(), "D", "Own", Mat4{}, false);
                       },
                       [&](Document& d) {
                           std::vector<Material> materials(2);
                           auto c = std::make_unique<ImportDocumentCommand>(
                               &d, &library, imported_tree(),
                               std::vector<ComponentDefinition>{definition("D"), definition("E")},
                               1, std::move(materials));
                           // Ownership leaves with the return value, so a plain pointer is kept
                           // for reading the command's results in the checks.
                           raw = c.get();
                           return c;
                       },
                       [&](Document& d) {
                           EXPECT_EQ(raw->added_ids, (std::vector<std::string>{"D#3", "E#2"}));
                           // Three definitions of the document plus two imported ones; the
                           // imported ones are appended, so the first sits at index 3.
                           ASSERT_EQ(d.definitions.size(), 5u);
                           EXPECT_EQ(d.definitions[3].id, "D#3");
                           SceneNode* placed = d.root()->children.back().get();
                           EXPECT_EQ(placed, raw->placed);
                           EXPECT_EQ(placed->kind, SceneNode::Group);
                           EXPECT_EQ(placed->children[0]->children[0]->definition_id, "D#3");
                           EXPECT_EQ(placed->children[1]->children[0]->definition_id, "E#2");
                           // The document's own instance still names "D": renaming touches the
                           // instances of the imported tree, not those already placed.
                           EXPECT_EQ(own->definition_id, "D");
                           EXPECT_EQ(library.size(), 3u);
                       },
                       testing::UndoCompare::Exact, 2, &library});
}

// Two imported definitions with one id would leave the document with two definitions of
// that id: the second is renamed like a clash with the document (its instances keep naming
// the first, which keeps the id).
TEST(ImportDocumentCommand, ImportedDefinitionsThatShareAnIdAreRenamedApart) {
    // The last row shows that a free suffix must also avoid ids further down the import. The
    // second "D" cannot become "D#2", because the third definition already carries that id, so it
    // gets "D#3" and the third keeps its own.
    const struct {
        std::vector<std::string> own;        // the document's definitions
        std::vector<std::string> imported;   // the imported definitions, in order
        std::vector<std::string> added;      // the ids they get
    } cases[] = {
        {{}, {"D", "D", "E"}, {"D", "D#2", "E"}},
        {{}, {"D", "D#2", "D"}, {"D", "D#2", "D#3"}},
        {{"D"}, {"D", "D"}, {"D#2", "D#3"}},
        {{"E"}, {"D", "D", "D#2"}, {"D", "D#3", "D#2"}},
    };
    for (const auto& c : cases) {
        Document d;
        for (const std::string& id : c.own) d.add_definition(definition(id));
        MaterialLibrary library;
        std::vector<ComponentDefinition> defs;
        for (const std::string& id : c.imported) defs.push_back(definition(id));
        ImportDocumentCommand command(&d, &library, imported_tree(), std::move(defs), 0, {});
        command.redo();
        EXPECT_EQ(command.added_ids, c.added) << c.imported.size();
        // Sorting brings equal ids next to each other, so adjacent_find reaches the end exactly
        // when the document's old and new ids are all distinct.
        std::vector<std::string> ids;
        for (const ComponentDefinition& def : d.definitions) ids.push_back(def.id);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "no id twice";
    }
}

TEST(ImportDocumentCommand, UndoRemovesItsDefinitionsByIdEvenWithLaterOnes) {
    Document d;
    MaterialLibrary library;
    d.add_definition(definition("D"));
    CommandHistory history;
    auto c = std::make_unique<ImportDocumentCommand>(
        &d, &library, imported_tree(),
        std::vector<ComponentDefinition>{definition("D"), definition("D")}, 0,
        std::vector<Material>(1));
    ImportDocumentCommand* raw = c.get();
    history.execute(std::move(c));
    EXPECT_EQ(raw->added_ids, (std::vector<std::string>{"D#2", "D#3"}));
    // Added behind the history's back, this definition lands after "D#2" and "D#3". An undo that
    // simply dropped the last two entries would remove "later" and leave "D#2" behind.
    d.add_definition(definition("later"));
    history.undo();
    ASSERT_EQ(d.definitions.size(), 2u);
    EXPECT_EQ(d.definitions[0].id, "D");
    EXPECT_EQ(d.definitions[1].id, "later");
    EXPECT_EQ(library.size(), 0u);
    EXPECT_TRUE(raw->undone);
    // The pointer stays valid after undo, and redo must put this same node back instead of
    // building a new one, so that pointers to it still hold.
    SceneNode* node = raw->placed;
    history.redo();
    EXPECT_EQ(d.root()->children.back().get(), node);
    // Redo appends again, so the imported definitions now follow "later" and "D#3" is last.
    EXPECT_EQ(d.definitions.back().id, "D#3");
}

TEST(ImportDocumentCommand, AChangedLibraryAddsNothing) {
    Document d;
    MaterialLibrary library;
    // The library holds one material while the command is told 0, so the sizes disagree and redo()
    // must leave tree, definitions and library alone.
    library.add(Material{});
    ImportDocumentCommand c(&d, &library, imported_tree(), {definition("D")}, 0,
                            std::vector<Material>(1));
    c.redo();
    EXPECT_FALSE(c.executed);
    EXPECT_TRUE(d.root()->children.empty());
    EXPECT_TRUE(d.definitions.empty());
    EXPECT_EQ(library.size(), 1u);
}

}  // namespace
}  // namespace zelkor
