// Document lifetime: defaults, clear, adopt, move, the definition index and
// the destruction of very deep trees.
#include "core/document/document.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zelkor {
namespace {

// Checks a document's life through its public calls: what a new one holds, what clear(), adopt()
// and move assignment keep or reset, how find_definition() remembers positions in an index, and
// how a very deep tree is counted, cloned and destroyed. The first lookup builds the index, so the
// index tests look an id up before they read the map or upset its positions. The clear and adopt
// tests take the addresses of the root and the model mesh beforehand and compare them afterwards,
// since other code may hold those pointers.
ComponentDefinition definition(std::string id, std::string name = "") {
    ComponentDefinition d;
    d.id = std::move(id);
    d.name = std::move(name);
    return d;
}

TEST(Document, NewDocumentDefaults) {
    Document doc;
    // Stops the test here if there is no root, because the next lines dereference it.
    ASSERT_NE(doc.root(), nullptr);
    EXPECT_EQ(doc.root()->name, "Model");
    EXPECT_EQ(doc.root()->kind, SceneNode::Group);
    ASSERT_EQ(doc.tags.size(), 1u);
    EXPECT_EQ(doc.tags[0].name, "Layer0");
    EXPECT_TRUE(doc.tags[0].visible);
    EXPECT_EQ(doc.length_unit, 2);
    EXPECT_EQ(doc.length_precision, -1);
    EXPECT_FALSE(doc.length_snap_on);
    EXPECT_EQ(doc.length_snap, 0.01f);
    EXPECT_EQ(doc.angle_precision, 1);
    EXPECT_TRUE(doc.angle_snap_on);
    EXPECT_EQ(doc.angle_snap, 15.0f);
    EXPECT_EQ(doc.shadow_time, 810);
    EXPECT_EQ(doc.shadow_day, 312);
    EXPECT_FALSE(doc.view_saved);
    EXPECT_EQ(doc.view.eye, (Vec3{10, -14, 8}));
    EXPECT_EQ(doc.view.target, (Vec3{0, 0, 2.5f}));
    EXPECT_EQ(doc.view.ortho_height, 20.0f);
    EXPECT_TRUE(doc.is_empty());
    // These three are built directly, so their defaults come from the types and not from the
    // document. A scene's camera differs from the document's own view: eye {8, -12, 6} and height
    // 10 against {10, -14, 8} and 20.
    Light light;
    EXPECT_EQ(light.kind, kLightPoint);
    EXPECT_EQ(light.cone_outer, 35.0f);
    TextLabel label;
    EXPECT_EQ(label.height, 0.3f);
    EXPECT_EQ(label.tag_index, -1);
    Scene scene;
    EXPECT_EQ(scene.eye, (Vec3{8, -12, 6}));
    EXPECT_EQ(scene.props.active_section, -1);
    EXPECT_EQ(scene.props.ortho_height, 10.0f);
}

// clear() resets the content in place: the root and model mesh keep their addresses and the length
// unit survives, while names, tags, scenes, definitions and the view return to their defaults.
// Each of these is changed first, so an expectation cannot pass merely because nothing was
// touched.
TEST(Document, ClearKeepsUnitsAndModelMeshObject) {
    Document doc;
    for (int i = 0; i < 3; ++i) doc.add_definition(definition("d" + std::to_string(i)));
    doc.add_scene(Scene{});
    doc.add_scene(Scene{});
    doc.view_saved = true;
    doc.view.eye = {1, 2, 3};
    doc.length_unit = 4;  // feet
    doc.tags.push_back(Tag{"Walls", false});
    doc.create_group(doc.root(), "G");
    doc.model_mesh().add_vertex({1, 2, 3});
    Mesh* model = &doc.model_mesh();
    SceneNode* root = doc.root();
    doc.root()->name = "Renamed";
    doc.clear();
    EXPECT_EQ(doc.root(), root);
    EXPECT_EQ(&doc.model_mesh(), model);
    // Read through the pointer taken before clear(), which shows that the old mesh object itself
    // was emptied.
    EXPECT_EQ(model->vertices().size(), 0u);
    EXPECT_EQ(doc.root()->name, "Model");
    EXPECT_TRUE(doc.root()->children.empty());
    ASSERT_EQ(doc.tags.size(), 1u);
    EXPECT_EQ(doc.tags[0].name, "Layer0");
    EXPECT_TRUE(doc.definitions.empty());
    EXPECT_TRUE(doc.scenes.empty());
    EXPECT_FALSE(doc.view_saved);
    EXPECT_EQ(doc.view.eye, (Vec3{10, -14, 8}));
    // A new document has unit 2, so the 4 shows that clear() does not amount to assigning a fresh
    // Document.
    EXPECT_EQ(doc.length_unit, 4);
}

// adopt() brings the other document's content into the root and mesh objects this one already has,
// so pointers to them stay good across a load.
TEST(Document, AdoptKeepsRootObject) {
    Document window;
    SceneNode* root = window.root();
    Mesh* model = &window.model_mesh();
    Document loaded;
    loaded.create_group(loaded.root(), "Loaded group");
    loaded.model_mesh().add_vertex({5, 5, 5});
    loaded.add_definition(definition("door"));
    loaded.length_unit = 0;
    loaded.tags.push_back(Tag{"Extra", true});
    window.adopt(loaded);
    EXPECT_EQ(window.root(), root);
    EXPECT_EQ(&window.model_mesh(), model);
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0]->name, "Loaded group");
    EXPECT_EQ(model->vertices().size(), 1u);
    EXPECT_EQ(window.definitions.size(), 1u);
    EXPECT_EQ(window.length_unit, 0);
    // These are the loaded document's own two tags, Layer0 and Extra. Appending them to the
    // window's Layer0 would give three.
    EXPECT_EQ(window.tags.size(), 2u);
    // The source keeps an unnamed, empty group as its root.
    ASSERT_NE(loaded.root(), nullptr);
    EXPECT_EQ(loaded.root()->name, "");
    EXPECT_TRUE(loaded.root()->children.empty());
    EXPECT_TRUE(loaded.definitions.empty());
    window.adopt(window);  // nothing happens
    // The child survives because adopting itself must not take the content out of the root and
    // lose it.
    EXPECT_EQ(root->children.size(), 1u);
}

// Unlike adopt(), a move leaves the source with no root and no index, so root() must be checked
// for null before a moved-from document is used again.
TEST(Document, MoveAssignmentLeavesSourceWithoutRootAndIndex) {
    Document source;
    source.add_definition(definition("a"));
    source.length_unit = 3;
    Document target;
    target = std::move(source);
    EXPECT_EQ(target.definitions.size(), 1u);
    EXPECT_EQ(target.length_unit, 3);
    EXPECT_EQ(source.root(), nullptr);
    EXPECT_EQ(source.definition_index(), nullptr);
    EXPECT_TRUE(source.tags.empty());
    // A plain number has nothing to hand over, so the source still reads 3 although its lists are
    // empty.
    EXPECT_EQ(source.length_unit, 3);
    // A moved-from document still answers lookups by scanning.
    EXPECT_EQ(source.find_definition("a"), nullptr);
    EXPECT_NE(target.find_definition("a"), nullptr);
}

// The two lookups take different paths, and both must answer with position 0. If building the map
// let a later entry overwrite an earlier one, the second id "x" would win.
TEST(DefinitionIndex, DuplicateIdsReturnFirst) {
    Document doc;
    doc.add_definition(definition("x", "first"));
    doc.add_definition(definition("x", "second"));
    EXPECT_EQ(doc.find_definition("x")->name, "first");  // builds the index
    EXPECT_EQ(doc.find_definition("x")->name, "first");  // answers from it
}

// Deleting position 0 moves "c" from 2 to 1 while the index still remembers 2, now past the end of
// the list. A lookup therefore has to check a remembered position against the list before trusting
// it.
TEST(DefinitionIndex, StalePositionIsDetectedAndRebuilt) {
    Document doc;
    doc.add_definition(definition("a"));
    doc.add_definition(definition("b"));
    doc.add_definition(definition("c"));
    ASSERT_NE(doc.find_definition("c"), nullptr);
    ASSERT_TRUE(doc.delete_definition(0));
    ComponentDefinition* c = doc.find_definition("c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->id, "c");
    EXPECT_EQ(c, &doc.definitions[1]);
    // Read after the lookup, since it is the lookup that corrects the entry from 2 to 1.
    auto& index = *doc.definition_index();
    EXPECT_EQ(index.map.at("c"), 1u);
}

TEST(DefinitionIndex, MissingIdLeavesMapAndEmptyIdScans) {
    Document doc;
    doc.add_definition(definition("a"));
    ASSERT_NE(doc.find_definition("a"), nullptr);
    // Taken as a copy: a reference would compare the map with itself and always match.
    const auto before = doc.definition_index()->map;
    EXPECT_EQ(doc.find_definition("zzz"), nullptr);
    EXPECT_EQ(doc.definition_index()->map, before);
    doc.add_definition(definition(""));
    ComponentDefinition* empty = doc.find_definition("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->id, "");
}

// No lookup runs before the threads start, so their first calls compete to build the index. The
// definitions stay unchanged while the threads run, which keeps the returned pointers valid.
TEST(DefinitionIndex, ConcurrentLookupsRebuildUnderTheLock) {
    Document doc;
    for (int i = 0; i < 200; ++i) doc.add_definition(definition("def" + std::to_string(i)));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The
        // document and the counter are captured by reference and outlive the threads, which are
        // joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                // 7 shares no factor with 200, so 200 rounds take each thread through all 200 ids
                // once. The 13 staggers them: in round 0 they ask for 0, 13, 26 and 39, and thread
                // 1 in round 30 asks for 223 % 200 = 23.
                const int i = (round * 7 + t * 13) % 200;
                const ComponentDefinition* d = doc.find_definition("def" + std::to_string(i));
                if (!d || d->id != "def" + std::to_string(i)) ++wrong;
                if (doc.find_definition("missing") != nullptr) ++wrong;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(SceneNodeLifetime, DeepChainIsDestroyedAndClonedWithoutRecursion) {
    // Deep enough to overflow the stack of a recursive destructor or clone.
    constexpr int kDepth = 200'000;
    Document doc;
    SceneNode* node = doc.root();
    for (int i = 0; i < kDepth; ++i) node = doc.create_group(node, "n");
    EXPECT_EQ(doc.root()->descendant_count(), static_cast<std::size_t>(kDepth));
    // The clone starts at the root's only child, which is itself not counted, so kDepth - 1
    // descendants remain below it.
    SceneNodePtr copy = clone_node(*doc.root()->children[0]);
    EXPECT_EQ(copy->descendant_count(), static_cast<std::size_t>(kDepth - 1));
    // The root has depth 0, so the last node created lies at kDepth.
    EXPECT_EQ(doc.node_depth(node), static_cast<std::size_t>(kDepth));
    std::vector<VisibleMesh> items;
    doc.collect_visible_meshes(items);
    EXPECT_TRUE(items.empty());
    // The copy goes first and the original after it, so a deep chain is destroyed once through its
    // owning pointer and once through clear().
    copy.reset();
    doc.clear();
    EXPECT_TRUE(doc.root()->children.empty());
}

}  // namespace
}  // namespace zelkor
