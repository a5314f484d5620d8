// The RodorAd3 command over documents made here: which passes each mode runs, the counters,
// statistics and texts, the plan (shared definitions once, locked meshes, scopes), hidden
// nodes, identical materials, duplicate names, unused definitions, and undo and redo of it all.
#include "generators/rodorad3_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"
#include "generators/rodorad3_passes.h"
#include "generators/rodorad3_steps.h"
#include "tests/generators/repair_fixtures.h"

namespace zelkor {
namespace {

using test::edge_between;
using test::wire_edge;

// Two unit quads side by side in z = 0 at x offset OX, sharing a side.
void add_quad_pair(Mesh& m, float ox) {
    // b and c belong to both rings, so the pair has 6 vertices and 7 live edges, not 8. The edge
    // arithmetic in the tests below starts from that 7.
    const std::uint32_t a = m.add_vertex({ox, 0, 0}), b = m.add_vertex({ox + 1, 0, 0}),
                        c = m.add_vertex({ox + 1, 1, 0}), d = m.add_vertex({ox, 1, 0}),
                        e = m.add_vertex({ox + 2, 0, 0}), f = m.add_vertex({ox + 2, 1, 0});
    m.add_ngon({a, b, c, d});
    // This ring runs the shared side from c back to b while the first runs it from b to c. Both
    // quads therefore face the same way and lie in one plane, which makes them a pair that face
    // merging can join into one.
    m.add_ngon({b, e, f, c});
    m.link_shared_edges();
}

// Puts n separate wire edges at x = 0, 1, ... from y = 5 to y = 6, clear of the quads, which stay
// within y = 0 to 1. Each edge gets two vertices of its own, so no face or other edge touches it.
// A second call on the same mesh lays new edges over the old ones.
void add_stray_edges(Mesh& m, int n) {
    for (int i = 0; i < n; ++i) {
        wire_edge(m, m.add_vertex({float(i), 5, 0}), m.add_vertex({float(i), 6, 0}));
    }
}

// Leaves selected_only unset. A scope with neither flag set is the local kind, which works from
// the nodes it is given, as the hidden node tests show.
Rodorad3Scope whole_model() {
    Rodorad3Scope s;
    s.whole_model = true;
    return s;
}

// Every pass off: the tests switch on what they look at.
Rodorad3Options nothing_on() {
    // Four flags are cleared by hand and the rest stay at their defaults. A pass that becomes
    // active by default has to be cleared here too, or it will run in tests that mean to look at
    // one pass alone.
    Rodorad3Options o;
    o.purge = false;
    o.merge_faces = false;
    o.repair_split_edges = false;
    o.remove_lonely_edges = false;
    return o;
}

// Readings alternate between 0 and 1500 ms, so a run that reads the clock once at its start and
// once at its end shows 1.50s. The counter is static and shared by every test in the process: an
// odd number of readings in one run would make the next one start at 1500 and end at 0.
std::chrono::steady_clock::time_point fake_clock() {
    static int calls = 0;
    return std::chrono::steady_clock::time_point{} +
           std::chrono::milliseconds(1500 * (calls++ % 2));
}

// NaN compares unequal even to itself, so two of these materials must not be taken for copies of
// each other.
Material coloured_nan() {
    Material m;
    m.albedo = {std::nanf(""), 0, 0};
    return m;
}

// Owns what a command points at. The command keeps working on this document and library through
// its pointers, so a test declares its Model before the command, and it is then destroyed after
// it.
struct Model {
    Document doc;
    MaterialLibrary library = default_library();
    // Index 0 is taken by a plain material from the start, so the first one a test adds gets index
    // 1. Merging leaves index 0 out, and the tests count on that offset.
    static MaterialLibrary default_library() {
        MaterialLibrary l;
        l.add(Material{});
        return l;
    }
    // Builds the command without running it; the first redo() is the run. The whole model is the
    // default scope.
    std::unique_ptr<Rodorad3Command> command(const Rodorad3Options& o, Rodorad3Mode mode,
                                             Rodorad3Scope scope = whole_model()) {
        auto c = std::make_unique<Rodorad3Command>(&doc, &doc.model_mesh(), &library,
                                                   std::move(scope), o, mode);
        // The clock has to be replaced before the first redo(), or the elapsed time in the
        // statistics would vary from run to run.
        c->clock = &fake_clock;
        return c;
    }
    // An empty name falls back to the id, so a definition whose name is really empty has to be
    // renamed through the returned pointer, as the component name test does.
    ComponentDefinition* definition(const std::string& id, const std::string& name = {}) {
        ComponentDefinition d;
        d.id = id;
        d.name = name.empty() ? id : name;
        return doc.add_definition(std::move(d));
    }
    SceneNode* instance(SceneNode* parent, const std::string& id) {
        return doc.create_instance(parent, id, id, Mat4{}, false);
    }
};

// ---------------------------------------------------------------- texts

TEST(Rodorad3Texts, ModesLabelsAndStatusLines) {
    // Each counter gets a different value, so a status text that reads the wrong counter shows the
    // wrong number.
    Rodorad3Counters c;
    c.hidden_entities_erased = 1;
    c.stray_edges_erased = 2;
    c.entities_moved_to_layer0 = 3;
    c.face_merges = 4;
    c.materials_merged = 5;
    c.split_edges_repaired = 6;
    // The array index is the mode. Modes 1 to 6 are the single passes; 0 and 7 share the general
    // label and have an empty status text.
    const char* labels[] = {"Rodorad Model",      "Erase Hidden Geometry", "Remove stray edges",
                            "Geometry to Layer0", "Merge Faces",           "Merge Materials",
                            "Repair Split Edges", "Rodorad Model"};
    const char* status[] = {"",
                            "1 hidden entities erased",
                            "2 stray edges erased",
                            "3 entities moved to Layer0",
                            "4 faces merged",
                            "5 materials merged",
                            "6 edges repaired",
                            ""};
    for (int mode = 0; mode <= 7; ++mode) {
        EXPECT_STREQ(rodorad3_mode_label(mode), labels[mode]);
        EXPECT_EQ(rodorad3_status_text(mode, c), status[mode]);
    }
    // A negative mode takes the same fallback as 7 and must not index a label table.
    EXPECT_STREQ(rodorad3_mode_label(-1), "Rodorad Model");
}

TEST(Rodorad3Texts, StatisticsAreSortedByteWiseAndTheErrorTextIsFixed) {
    // In byte order upper case comes before lower case: A is 65, T is 84 and b is 98. The elapsed
    // time thus lands between the two and gets no special place at the end.
    EXPECT_EQ(rodorad3_statistics_text({{"b", "2"}, {"Total Elapsed Time", "0.00s"}, {"A", "1"}}),
              "Rodorad Statistics:\n> A: 1\n> Total Elapsed Time: 0.00s\n> b: 2");
    // With no entries the heading still ends in a line break, while a list with entries has none
    // after its last one.
    EXPECT_EQ(rodorad3_statistics_text({}), "Rodorad Statistics:\n");
    EXPECT_EQ(rodorad3_error_text(3, 3),
              "3 errors occurred.\n\n3 of these errors was face merging errors. This is "
              "typically due to small faces/edges.\n\nPlease undo and scale up the geometry 10 "
              "or 100 times and try RodorAd again.\n\nYou can also try to disable Ignore "
              "Normals.\n");
}

// ---------------------------------------------------------------- runs and statistics

TEST(Rodorad3Command, ARunThatChangesNothingIsANoopWithItsAlwaysPresentStatistics) {
    Model m;
    add_quad_pair(m.doc.model_mesh(), 0);
    m.doc.model_mesh().set_face_material(1, 0);
    Rodorad3Options o = nothing_on();
    // The library holds just material 0, so the pass runs and finds nothing to merge. Its
    // statistic must be listed all the same, with the value 0.
    o.merge_materials = true;
    auto c = m.command(o, 0);
    // Before the run it is not known whether anything will change, so the command does not call
    // itself a no-op. It can do so once redo() has run.
    EXPECT_FALSE(c->is_noop());  // not run yet
    c->redo();
    EXPECT_TRUE(c->is_noop());
    EXPECT_EQ(c->statistics_text(),
              "Rodorad Statistics:\n> Materials Merged: 0\n> Skipped Locked Definitions: 0\n> "
              "Total Elapsed Time: 1.50s");
    EXPECT_EQ(c->label(), "Rodorad Model");
}

TEST(Rodorad3Command, StrayEdgesModeErasesThemAndSaysHowMany) {
    Model m;
    add_quad_pair(m.doc.model_mesh(), 0);
    add_stray_edges(m.doc.model_mesh(), 3);
    // The default options include face merging, as the whole clean-up test shows. The mode must
    // override them, so the two mergeable quads have to come through untouched.
    auto c = m.command(Rodorad3Options{}, 2);
    c->redo();
    EXPECT_EQ(rodorad3_status_text(2, c->counters), "3 stray edges erased");
    EXPECT_EQ(c->counters.face_merges, 0u);  // merging is not part of this mode
    EXPECT_EQ(m.doc.model_mesh().count_alive_faces(), 2u);
    EXPECT_EQ(c->mesh_steps, 1u);
    EXPECT_EQ(c->statistics.at("Edges Reduced"), "3");
    // The entry is missing altogether, not listed as 0, because no pass that removes faces took
    // part.
    EXPECT_EQ(c->statistics.count("Faces Reduced"), 0u);
}

TEST(Rodorad3Command, EachSinglePassModeRunsOnlyItsPass) {
    // Expected live faces and stray edges after each mode. Only 2 and 4 find something to change
    // in this model; for the others the row says that both the quads and the stray edges survive.
    struct Case {
        Rodorad3Mode mode;
        std::uint64_t faces_after;
        std::uint64_t stray_after;
    };
    // The model: two mergeable quads and two stray edges.
    const Case cases[] = {{1, 2, 2}, {2, 2, 0}, {3, 2, 2}, {4, 1, 2}, {5, 2, 2}, {6, 2, 2}};
    for (const Case& k : cases) {
        Model m;
        Mesh& mesh = m.doc.model_mesh();
        add_quad_pair(mesh, 0);
        add_stray_edges(mesh, 2);
        auto c = m.command(Rodorad3Options{}, k.mode);
        c->redo();
        EXPECT_EQ(mesh.count_alive_faces(), k.faces_after) << k.mode;
        // Takes the quads' own edges off the total to leave the stray ones. Two quads have 7 edges
        // and the merged face 6, as the shared side goes. Mode 4 ends with 8 edges, 8 - 6 = 2
        // stray; mode 2 ends with 7, 7 - 7 = 0.
        EXPECT_EQ(mesh.count_alive_edges() - (k.faces_after == 1 ? 6u : 7u), k.stray_after)
            << k.mode;
        // Purging is on in the default options, so this shows that a single pass mode leaves it
        // out.
        EXPECT_EQ(c->statistics.count("Purged Components"), 0u) << k.mode;
        EXPECT_EQ(c->label(), rodorad3_mode_label(k.mode));
    }
}

TEST(Rodorad3Command, FacesReducedSumsBothMergesAndTheDuplicates) {
    Model m;
    Mesh& mesh = m.doc.model_mesh();
    add_quad_pair(mesh, 0);
    // A copy of the first quad, same ring from another start.
    const auto ring = mesh.face_vertices(0);
    // Starting at ring[2] keeps the cyclic order and the direction, so 0 1 2 3 becomes 2 3 0 1. A
    // duplicate check that compares rings position by position would miss this copy.
    test::raw_face(mesh, {ring[2], ring[3], ring[0], ring[1]});
    Rodorad3Options o = nothing_on();
    o.merge_faces = true;
    o.remove_duplicate_faces = true;
    auto c = m.command(o, 0);
    c->redo();
    EXPECT_EQ(c->counters.duplicate_faces_erased, 1u);
    EXPECT_EQ(mesh.count_alive_faces(), 1u);
    // Three faces become one: the copy is erased first-hand as a duplicate, and the remaining two
    // quads merge. That is 1 + 1 = 2, while the edge figure below counts the merge alone.
    EXPECT_EQ(c->statistics.at("Faces Reduced"), "2");
    EXPECT_EQ(c->statistics.at("Edges Reduced"), std::to_string(c->counters.face_merges));
}

TEST(Rodorad3Command, APurgeThatRemovesNothingStillListsItsFourStatistics) {
    Model m;
    add_quad_pair(m.doc.model_mesh(), 0);
    Rodorad3Options o = nothing_on();
    o.purge = true;
    auto c = m.command(o, 0);
    c->redo();
    EXPECT_TRUE(c->is_noop());
    // The purge reports by having run, not by having found something, so all four names appear
    // with 0 even though the command is a no-op.
    for (const char* name :
         {"Purged Components", "Purged Layers", "Purged Materials", "Purged Styles"}) {
        EXPECT_EQ(c->statistics.at(name), "0") << name;
    }
}

TEST(Rodorad3Command, AWholeCleanUpIsUndoneAndRedoneAsOneStep) {
    Model m;
    Mesh& mesh = m.doc.model_mesh();
    add_quad_pair(mesh, 0);
    add_stray_edges(mesh, 1);
    Material red;
    red.albedo = {1, 0, 0};
    m.library.add(red);
    m.library.add(red);  // identical to 1
    // Both faces wear the duplicate, index 2, so the merge has to repaint them to 1 before that
    // entry can leave the library.
    mesh.set_face_material(0, 2);
    mesh.set_face_material(1, 2);
    m.definition("door", "Door");
    m.definition("door2", "Door");
    m.instance(m.doc.root(), "door");
    m.instance(m.doc.root(), "door2");
    m.definition("unused");
    // The defaults bring the purge, face merging and stray edge removal; with material merging
    // added, one run touches the library, the mesh and the definitions. A single undo() then has
    // to restore all three.
    Rodorad3Options o;
    o.merge_materials = true;
    const Mesh before(mesh);
    auto c = m.command(o, 0);
    c->redo();
    EXPECT_EQ(c->counters.materials_merged, 1u);
    EXPECT_EQ(m.library.size(), 2u);
    EXPECT_EQ(c->counters.duplicate_component_names_fixed, 1u);
    // The first definition keeps the name and the second gets the number. Both have instances, so
    // the purge takes just the third and the count falls from 3 to 2.
    EXPECT_EQ(m.doc.definitions[1].name, "Door#1");
    EXPECT_EQ(m.doc.definition_count(), 2u);
    EXPECT_EQ(c->counters.purged_components, 1u);
    EXPECT_EQ(mesh.count_alive_faces(), 1u);
    const std::string text = c->statistics_text();
    // Looks at the order of the lines in the text, not at their values, because the edge figure
    // depends on several passes.
    EXPECT_LT(text.find("Duplicate Component Names Fixed"), text.find("Edges Reduced"));
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), "> Total Elapsed Time: 1.50s");

    // Undo has to bring back the library entry as well as the old index on the faces; a face
    // pointing at 2 in a library of 2 would be out of range.
    c->undo();
    EXPECT_EQ(m.library.size(), 3u);
    EXPECT_EQ(mesh.faces()[0].material, 2);
    EXPECT_EQ(mesh.count_alive_faces(), 2u);
    EXPECT_EQ(mesh.count_alive_edges(), before.count_alive_edges());
    EXPECT_EQ(m.doc.definition_count(), 3u);
    EXPECT_EQ(m.doc.definitions[1].name, "Door");
    EXPECT_EQ(m.doc.definitions[2].id, "unused");
    c->redo();
    EXPECT_EQ(m.library.size(), 2u);
    EXPECT_EQ(mesh.count_alive_faces(), 1u);
    EXPECT_EQ(m.doc.definitions[1].name, "Door#1");
    EXPECT_EQ(m.doc.definition_count(), 2u);
    EXPECT_EQ(c->counters.materials_merged, 1u);  // the replay keeps the first run's counts
}

TEST(Rodorad3Command, EveryPassTakesDegenerateFacesAndCoordinatesThatAreNotNumbers) {
    Model m;
    Mesh& mesh = m.doc.model_mesh();
    add_quad_pair(mesh, 0);
    const float nan = std::nanf("");
    // One NaN in a different coordinate of each vertex, so a check of x alone would not catch them
    // all. d is finite and is reused in the bad faces below.
    const std::uint32_t a = mesh.add_vertex({nan, 0, 0}), b = mesh.add_vertex({5, nan, 0}),
                        c = mesh.add_vertex({6, 1, nan}), d = mesh.add_vertex({7, 7, 7});
    // These faces go in through raw_face because they are shapes a well formed mesh would not
    // hold.
    test::raw_face(mesh, {a, b, c});
    test::raw_face(mesh, {d, d, a});  // a repeated vertex
    test::raw_face(mesh, {b, d});     // two vertices
    const std::uint32_t e = mesh.add_vertex({8, 8, 8}), f = mesh.add_vertex({9, 9, 9});
    test::raw_face(mesh, {d, e, f});  // no area: all on one line
    mesh.add_curve({{nan, 0, 0}, {1, nan, 0}, {2, 2, 2}}, false);
    m.library.add(coloured_nan());
    m.library.add(coloured_nan());
    // The defaults and the switches below put nearly all passes to work in one run. The main
    // demand is that the run, its undo and its replay all return; few counts are checked.
    Rodorad3Options o;
    o.erase_hidden = true;
    o.remove_duplicate_faces = true;
    o.geom_to_layer0 = true;
    o.merge_materials = true;
    o.smooth_angle = 30;
    auto command = m.command(o, 0);
    command->redo();
    EXPECT_EQ(command->counters.materials_merged, 0u);  // a colour that is no number matches none
    EXPECT_EQ(command->statistics.count("Total Elapsed Time"), 1u);
    command->undo();
    command->redo();
    EXPECT_GE(count_remaining_problems(m.doc), 1u);  // the flat triangle is left
}

// ---------------------------------------------------------------- plan

TEST(Rodorad3Plan, ADefinitionShownByTwoInstancesIsCleanedOnce) {
    Model m;
    add_stray_edges(m.definition("box")->mesh, 2);
    m.instance(m.doc.root(), "box");
    // The second instance sits one level down, inside a group, so the plan reaches the same
    // definition mesh along two paths. It must get one entry, hence one mesh step for the 2 edges.
    SceneNode* group = m.doc.create_group(m.doc.root(), "g");
    m.instance(group, "box");
    auto c = m.command(Rodorad3Options{}, 2);
    c->redo();
    EXPECT_EQ(c->counters.stray_edges_erased, 2u);
    EXPECT_EQ(c->mesh_steps, 1u);
}

TEST(Rodorad3Plan, LockedMeshesAreSkippedAndCountedOnce) {
    Model m;
    add_stray_edges(m.definition("box")->mesh, 2);
    SceneNode* first = m.instance(m.doc.root(), "box");
    SceneNode* second = m.instance(m.doc.root(), "box");
    first->locked = true;
    second->locked = true;
    // The lock is set on this group alone. inner and deeper carry no lock of their own and are
    // skipped because they lie below it.
    SceneNode* locked_group = m.doc.create_group(m.doc.root(), "locked");
    locked_group->locked = true;
    SceneNode* inner = m.doc.create_group(locked_group, "inner");
    add_stray_edges(inner->mesh, 1);
    // Its mesh is empty, yet it still counts as skipped: the count is of meshes passed over, not
    // of meshes that needed work. Together that makes 1 definition + 3 groups = 4.
    SceneNode* deeper = m.doc.create_group(inner, "deeper");
    SceneNode* free_group = m.doc.create_group(m.doc.root(), "free");
    add_stray_edges(free_group->mesh, 1);
    (void)deeper;
    auto c = m.command(Rodorad3Options{}, 2);
    c->redo();
    // The definition's mesh, the locked group's, the inner group's and the deeper group's.
    EXPECT_EQ(c->counters.skipped_locked_definitions, 4u);
    EXPECT_EQ(c->statistics.at("Skipped Locked Definitions"), "4");
    // The single edge comes from the free group, which shows that locked neighbours do not stop
    // the rest of the plan.
    EXPECT_EQ(c->counters.stray_edges_erased, 1u);
    EXPECT_EQ(inner->mesh.count_alive_edges(), 1u);
}

TEST(Rodorad3Plan, NodesOfKindOneAreNeitherPlannedNorWalked) {
    Model m;
    SceneNode* odd = m.doc.create_group(m.doc.root(), "odd");
    // The group below keeps the kind it was created with and has a stray edge too. It stays
    // untouched because the walk stops at its parent.
    odd->kind = 1;
    add_stray_edges(odd->mesh, 1);
    SceneNode* below = m.doc.create_group(odd, "below");
    add_stray_edges(below->mesh, 1);
    auto c = m.command(Rodorad3Options{}, 2);
    c->redo();
    EXPECT_EQ(c->counters.stray_edges_erased, 0u);
    EXPECT_TRUE(c->is_noop());
}

TEST(Rodorad3Plan, TheSelectedScopeCleansItsElementsAndItsNodesOnly) {
    Model m;
    SceneNode* open = m.doc.create_group(m.doc.root(), "open");
    add_stray_edges(open->mesh, 3);
    SceneNode* selected = m.doc.create_group(m.doc.root(), "selected");
    add_stray_edges(selected->mesh, 2);
    add_stray_edges(m.doc.model_mesh(), 2);
    // Two sources meet in this scope: whole nodes from the selection, and single elements of one
    // mesh. With restricted set, just the listed edges of that mesh are open to change.
    Rodorad3Scope scope;
    scope.selected_only = true;
    scope.nodes = {selected};
    scope.mesh = &open->mesh;
    scope.restricted = true;
    scope.edges = {0, 1};  // two of the open group's three
    auto c = m.command(Rodorad3Options{}, 2, std::move(scope));
    c->redo();
    // 2 of the open group's 3 edges plus both of the selected group's make 4. Two meshes change,
    // hence two mesh steps.
    EXPECT_EQ(c->counters.stray_edges_erased, 4u);
    EXPECT_EQ(open->mesh.count_alive_edges(), 1u);
    EXPECT_EQ(selected->mesh.count_alive_edges(), 0u);
    EXPECT_EQ(m.doc.model_mesh().count_alive_edges(), 2u);  // no whole-model entry
    EXPECT_EQ(c->mesh_steps, 2u);
    EXPECT_EQ(c->statistics.count("Duplicate Component Names Fixed"), 0u);
}

// ---------------------------------------------------------------- hidden nodes

TEST(Rodorad3HiddenNodes, WholeModelDeletesTheOutermostHiddenNodes) {
    Model m;
    SceneNode* outer = m.doc.create_group(m.doc.root(), "outer");
    outer->visible = false;
    SceneNode* inner = m.doc.create_group(outer, "inner");
    // Hidden inside a hidden parent: it goes along with outer and is not counted again.
    inner->visible = false;
    SceneNode* tagged = m.doc.create_group(m.doc.root(), "tagged");
    m.doc.tags.push_back(Tag{"hidden", false});
    // Takes the index from the list's size after the push, so it points at the new tag however
    // many there were before. The node's own visible flag stays on; it is the tag that hides it.
    tagged->tag = static_cast<std::int32_t>(m.doc.tags.size() - 1);
    SceneNode* beyond = m.doc.create_group(m.doc.root(), "beyond");
    beyond->tag = 7;
    SceneNode* locked = m.doc.create_group(m.doc.root(), "locked");
    locked->locked = true;
    m.doc.create_group(locked, "hidden in locked")->visible = false;
    auto c = m.command(Rodorad3Options{}, 1);
    c->redo();
    // outer and tagged make 2. inner went with its parent, and the hidden child of the locked
    // group is protected by the lock.
    EXPECT_EQ(c->counters.hidden_entities_erased, 2u);
    EXPECT_EQ(rodorad3_status_text(1, c->counters), "2 hidden entities erased");
    EXPECT_EQ(m.doc.root()->children.size(), 2u);  // beyond and locked
    EXPECT_EQ(locked->children.size(), 1u);
    c->undo();
    EXPECT_EQ(m.doc.root()->children.size(), 4u);
    // Compares pointers: undo puts back the same node object, at its old place among the children,
    // not a copy of it.
    EXPECT_EQ(m.doc.root()->children[0].get(), outer);
}

TEST(Rodorad3HiddenNodes, LocalAndSelectedScopes) {
    {
        // Local: the open group stays even when hidden; its hidden children go.
        Model m;
        SceneNode* open = m.doc.create_group(m.doc.root(), "open");
        open->visible = false;
        m.doc.create_group(open, "hidden child")->visible = false;
        m.doc.create_group(open, "shown child");
        // Neither flag is set, which makes this the local scope.
        Rodorad3Scope scope;
        scope.nodes = {open};
        auto c = m.command(Rodorad3Options{}, 1, std::move(scope));
        c->redo();
        EXPECT_EQ(c->counters.hidden_entities_erased, 1u);
        EXPECT_EQ(m.doc.root()->children.size(), 1u);
        EXPECT_EQ(open->children.size(), 1u);
    }
    {
        // Selected: a selected hidden group goes; a selected visible one loses hidden children.
        Model m;
        SceneNode* hidden = m.doc.create_group(m.doc.root(), "hidden");
        hidden->visible = false;
        SceneNode* shown = m.doc.create_group(m.doc.root(), "shown");
        m.doc.create_group(shown, "hidden child")->visible = false;
        Rodorad3Scope scope;
        scope.selected_only = true;
        // The root and a null entry are put in on purpose. The pass has to pass over both, and the
        // root must still be there afterwards.
        scope.nodes = {hidden, shown, m.doc.root(), nullptr};
        auto c = m.command(Rodorad3Options{}, 1, std::move(scope));
        c->redo();
        // One is the selected hidden group itself, the other the hidden child of the visible one.
        EXPECT_EQ(c->counters.hidden_entities_erased, 2u);
        EXPECT_EQ(m.doc.root()->children.size(), 1u);
        EXPECT_TRUE(shown->children.empty());
    }
}

TEST(Rodorad3HiddenNodes, AnEraseOfHiddenGeometryLeavesADefinitionToThePurge) {
    Model m;
    m.definition("lamp");
    m.instance(m.doc.root(), "lamp")->visible = false;
    Rodorad3Options o = nothing_on();
    o.erase_hidden = true;
    o.purge = true;
    // The order of the passes matters here. Erasing the hidden instance leaves lamp without a
    // user, and only a purge that runs afterwards can find it unused in the same run.
    auto c = m.command(o, 0);
    c->redo();
    EXPECT_EQ(c->counters.hidden_entities_erased, 1u);
    EXPECT_EQ(c->counters.purged_components, 1u);
    EXPECT_EQ(m.doc.definition_count(), 0u);
    c->undo();
    EXPECT_EQ(m.doc.definition_count(), 1u);
    EXPECT_EQ(m.doc.root()->children.size(), 1u);
}

// ---------------------------------------------------------------- materials

Material coloured(float r, float roughness = 0.6f) {
    // Green and blue are fixed, so two of these differ in red and roughness alone.
    Material m;
    m.albedo = {r, 0.2f, 0.3f};
    m.roughness = roughness;
    return m;
}

TEST(Rodorad3Materials, WhatCountsAsIdentical) {
    struct Case {
        const char* name;
        Material a, b;
        bool same;
    };
    // Name, id and collection say what a material is called and where it is kept, not how it
    // looks, so a difference there does not prevent a match.
    Material named = coloured(0.5f);
    named.name = "other";
    named.id = "x";
    named.collection = "y";
    Material mapped = coloured(0.5f);
    mapped.albedo_map = "a.png";
    Material tiled = coloured(0.5f);
    tiled.uv_scale = {2, 1};
    Material patterned = coloured(0.5f);
    patterned.pattern = 2;
    Material nan = coloured(std::nanf(""));
    // The pairs fix the tolerances from both sides. A red value 0.001 apart still matches and
    // 0.004 does not; roughness is held more tightly, with 0.00005 accepted and 0.0002 refused.
    const Case cases[] = {
        {"0.500 and 0.501", coloured(0.5f), coloured(0.501f), true},
        {"0.500 and 0.504", coloured(0.5f), coloured(0.504f), false},
        {"roughness 2e-4 apart", coloured(0.5f, 0.6f), coloured(0.5f, 0.6002f), false},
        {"roughness 5e-5 apart", coloured(0.5f, 0.6f), coloured(0.5f, 0.60005f), true},
        {"name, id, collection", coloured(0.5f), named, true},
        {"albedo map", coloured(0.5f), mapped, false},
        {"tile size", coloured(0.5f), tiled, false},
        {"pattern", coloured(0.5f), patterned, false},
        {"not a number", nan, nan, false},
    };
    for (const Case& c : cases) EXPECT_EQ(materials_identical(c.a, c.b), c.same) << c.name;
}

TEST(Rodorad3Materials, TheMergeTablePointsAtTheFirstOfEachGroupAndNeverAtZero) {
    struct Case {
        const char* name;
        std::vector<Material> materials;
        // One entry per material: -1 means it is kept, any other value is the index of the
        // material that replaces it.
        std::vector<std::int32_t> table;
    };
    // In the last case 2 is 0.00008 from 1 and joins it. 3 is just as close to 2 but 0.00016 from
    // 1, so it stays: comparing with the first of the group stops small differences from adding up
    // along a chain.
    const Case cases[] = {
        {"two copies of 1",
         {coloured(0.1f), coloured(0.5f), coloured(0.5f), coloured(0.5f)},
         {-1, -1, 1, 1}},
        {"0 takes no part", {coloured(0.5f), coloured(0.5f), coloured(0.5f)}, {-1, -1, 1}},
        {"interleaved",
         {coloured(0.1f), coloured(0.5f), coloured(0.9f), coloured(0.5f), coloured(0.9f)},
         {-1, -1, -1, 1, 2}},
        {"roughness chain compared with the first only",
         {coloured(0.1f), coloured(0.5f, 0.6f), coloured(0.5f, 0.60008f), coloured(0.5f, 0.60016f)},
         {-1, -1, 1, -1}},
    };
    for (const Case& c : cases) {
        MaterialLibrary library;
        for (const Material& m : c.materials) library.add(m);
        // Both values of the flag have to give the same table, so it must not affect the grouping.
        EXPECT_EQ(group_identical_materials(library, true), c.table) << c.name;
        EXPECT_EQ(group_identical_materials(library, false), c.table) << c.name;
    }
}

TEST(Rodorad3Materials, DuplicatesAreRepaintedAndDeletedFromTheEndOnly) {
    for (const bool last_kept : {false, true}) {
        Model m;
        m.library.add(coloured(0.5f));                 // 1
        m.library.add(coloured(0.5f));                 // 2, identical to 1
        if (last_kept) m.library.add(coloured(0.9f));  // 3, kept
        Mesh& mesh = m.doc.model_mesh();
        add_quad_pair(mesh, 0);
        mesh.set_face_material(0, 2);
        // The back of a face has its own material index inside the extras, so they are copied,
        // changed and written back. The front stays at 0, which shows that the two sides are
        // repainted independently.
        FaceExtras extras = mesh.faces()[1].extras;
        extras.back_material = 2;
        mesh.set_face_extras(1, extras);
        SceneNode* group = m.doc.create_group(m.doc.root(), "g");
        group->material = 2;
        add_quad_pair(group->mesh, 0);
        group->mesh.set_face_material(1, 2);
        // No instance shows this definition. Its faces must be repainted all the same, since they
        // would otherwise keep an index that is about to be deleted.
        add_quad_pair(m.definition("d")->mesh, 0);
        m.doc.definitions[0].mesh.set_face_material(0, 2);
        Rodorad3Options o = nothing_on();
        o.merge_materials = true;
        auto c = m.command(o, 0);
        c->redo();
        EXPECT_EQ(c->counters.materials_merged, 1u);
        EXPECT_EQ(c->statistics.at("Materials Merged"), "1");
        EXPECT_EQ(mesh.faces()[0].material, 1);
        EXPECT_EQ(mesh.faces()[1].material, 0);  // only its back was a duplicate
        EXPECT_EQ(mesh.faces()[1].extras.back_material, 1);
        EXPECT_EQ(group->material, 1);
        EXPECT_EQ(group->mesh.faces()[1].material, 1);
        EXPECT_EQ(m.doc.definitions[0].mesh.faces()[0].material, 1);
        // Library entries are addressed by position. Without the kept material, 2 is last and can
        // go, 3 - 1 = 2. With it, deleting 2 would move 3 down and change what its users show, so
        // 2 stays as an unused entry and the size remains 4.
        EXPECT_EQ(m.library.size(), last_kept ? 4u : 2u);
        c->undo();
        EXPECT_EQ(m.library.size(), last_kept ? 4u : 3u);
        EXPECT_EQ(mesh.faces()[0].material, 2);
        EXPECT_EQ(mesh.faces()[1].extras.back_material, 2);
        EXPECT_EQ(group->material, 2);
        EXPECT_EQ(m.doc.definitions[0].mesh.faces()[0].material, 2);
    }
}

// ---------------------------------------------------------------- component names

TEST(Rodorad3ComponentNames, RepeatedNamesGetTheFirstFreeNumbers) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> after;
        std::uint64_t fixed;
    };
    // In the first case #1 is already taken by the fourth definition, although it comes later in
    // the list, so the second gets #2 and the third #3. Names differing in case are not repeats,
    // and an empty name is numbered like any other.
    const Case cases[] = {
        {{"Door", "Door", "Door", "Door#1"}, {"Door", "Door#2", "Door#3", "Door#1"}, 2},
        {{"", ""}, {"", "#1"}, 1},
        {{"Door", "door"}, {"Door", "door"}, 0},
        {{"A", "B", "A", "B"}, {"A", "B", "A#1", "B#1"}, 2},
    };
    for (const Case& c : cases) {
        Model m;
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            // Created as "x" and then renamed, because the helper would turn an empty name into
            // the id.
            m.definition("d" + std::to_string(i), "x")->name = c.names[i];
        }
        for (std::size_t i = 0; i < c.names.size(); ++i)
            m.instance(m.doc.root(), "d" + std::to_string(i));
        // All options are off and the names are still repaired: in mode 0 this pass does not
        // depend on the flags cleared there.
        auto command = m.command(nothing_on(), 0);
        command->redo();
        std::vector<std::string> after;
        for (const ComponentDefinition& d : m.doc.definitions) after.push_back(d.name);
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(command->counters.duplicate_component_names_fixed, c.fixed);
        // Unlike the material and purge figures, this one is listed only when something was fixed.
        EXPECT_EQ(command->statistics.count("Duplicate Component Names Fixed"), c.fixed ? 1u : 0u);
        EXPECT_EQ(command->is_noop(), c.fixed == 0);
        command->undo();
        std::vector<std::string> back;
        for (const ComponentDefinition& d : m.doc.definitions) back.push_back(d.name);
        EXPECT_EQ(back, c.names);
    }
}

TEST(Rodorad3ComponentNames, UniqueNameSkipsTakenNumbers) {
    Model m;
    m.definition("a", "Door");
    m.definition("b", "Door#1");
    m.definition("c", "Door#3");
    // The lowest free number wins: 1 is taken, 2 is not, and the 3 further on does not matter.
    EXPECT_EQ(unique_component_name(m.doc, "Door"), "Door#2");
    // A number is added even though plain "Window" is free, so a caller should ask only when it
    // already knows the name is a repeat.
    EXPECT_EQ(unique_component_name(m.doc, "Window"), "Window#1");
}

// ---------------------------------------------------------------- unused definitions

TEST(Rodorad3Purge, UnusedDefinitionsGoFromTheLastIndex) {
    Model m;
    m.definition("A");
    m.definition("B");
    m.definition("C");
    // A is in use at index 0, so B and C go. Removing from the end keeps the lower indices valid
    // while the purge is still working through them.
    m.instance(m.doc.root(), "A");
    Rodorad3Options o = nothing_on();
    o.purge = true;
    auto c = m.command(o, 0);
    c->redo();
    EXPECT_EQ(c->counters.purged_components, 2u);
    EXPECT_EQ(c->statistics.at("Purged Components"), "2");
    ASSERT_EQ(m.doc.definition_count(), 1u);
    c->undo();
    // ASSERT ends the test here if the count is wrong, before the indexing below could read past
    // the end.
    ASSERT_EQ(m.doc.definition_count(), 3u);
    EXPECT_EQ(m.doc.definitions[1].id, "B");
    EXPECT_EQ(m.doc.definitions[2].id, "C");
}

// ---------------------------------------------------------------- steps

TEST(Rodorad3Steps, AMeshStepSwapsStatesAndKeepsRecordsBeyondThem) {
    Document doc;
    Mesh& live = doc.model_mesh();
    add_quad_pair(live, 0);
    const Mesh before(live);
    add_stray_edges(live, 1);
    const Mesh after(live);
    // The mesh is already in its after state when the step is made, so the first call is undo(),
    // not redo().
    MeshEditStep step(&doc, {&live, nullptr, {}}, before, after, "Rodorad Model");
    EXPECT_EQ(step.label(), "Rodorad Model");
    step.undo();
    EXPECT_EQ(live.count_alive_edges(), before.count_alive_edges());
    EXPECT_EQ(live.edges().size(), before.edges().size());  // nothing grew beyond the step
    step.redo();
    EXPECT_EQ(live.count_alive_edges(), after.count_alive_edges());
    // Records added after the step survive its undo, dead.
    add_stray_edges(live, 1);
    const std::uint64_t grown = live.edges().size();
    step.undo();
    EXPECT_EQ(live.edges().size(), grown);
    EXPECT_EQ(live.count_alive_edges(), before.count_alive_edges());
}

TEST(Rodorad3Steps, StepsWhoseTargetIsGoneDoNothing) {
    Document doc;
    ComponentDefinition d;
    d.id = "gone";
    doc.add_definition(std::move(d));
    add_quad_pair(doc.definitions[0].mesh, 0);
    Mesh empty;
    MeshEditStep step(&doc, {nullptr, nullptr, "gone"}, empty, Mesh(doc.definitions[0].mesh), "x");
    // The step names its target by id, and from here on the lookup finds nothing. Both directions
    // then have to return without touching the document.
    doc.delete_definition(0);
    step.undo();
    step.redo();
    // The first number of each entry picks a target from the list. 0 leads to the deleted
    // definition and 5 lies beyond a list of one, so neither entry has anything to paint.
    MaterialRepaintStep repaint(&doc, {{nullptr, nullptr, "gone"}},
                                {{0, nullptr, 0, 0, 1, 2}, {5, nullptr, 0, 0, 1, 2}},
                                "Merge Materials");
    repaint.redo();
    repaint.undo();
    EXPECT_EQ(doc.definition_count(), 0u);
}

TEST(Rodorad3Steps, RepaintsAndRenamesFlipBothWays) {
    Document doc;
    add_quad_pair(doc.model_mesh(), 0);
    SceneNode* node = doc.create_group(doc.root(), "g");
    node->material = 4;
    doc.model_mesh().set_face_material(0, 4);
    // The three entries cover a face, a node's own material and face 99 of a mesh that has 2
    // faces. The last has to be skipped without stopping the others. No library is passed in, so
    // the step just swaps 4 and 1.
    MaterialRepaintStep repaint(
        &doc, {{&doc.model_mesh(), nullptr, {}}},
        {{0, nullptr, 0, 0, 4, 1}, {0, node, 0, 0, 4, 1}, {0, nullptr, 99, 0, 4, 1}},
        "Merge Materials");
    repaint.redo();
    EXPECT_EQ(doc.model_mesh().faces()[0].material, 1);
    EXPECT_EQ(node->material, 1);
    repaint.undo();
    EXPECT_EQ(doc.model_mesh().faces()[0].material, 4);
    EXPECT_EQ(node->material, 4);
    // Two definitions with the same id: the rename looks for the id and must change every match,
    // not stop at the first.
    for (int i = 0; i < 2; ++i) {
        ComponentDefinition d;
        d.id = "twin";
        d.name = "Old";
        doc.add_definition(std::move(d));
    }
    RenameDefsStep rename(&doc, {{"twin", "Old", "New"}});
    EXPECT_EQ(rename.label(), "Rodorad Model");
    rename.redo();
    EXPECT_EQ(doc.definitions[0].name, "New");
    EXPECT_EQ(doc.definitions[1].name, "New");
    rename.undo();
    EXPECT_EQ(doc.definitions[1].name, "Old");
}

// ---------------------------------------------------------------- remaining problems

TEST(Rodorad3Validation, RemainingProblemsCountStrayEdgesAndDuplicates) {
    Document doc;
    add_quad_pair(doc.model_mesh(), 0);
    EXPECT_EQ(count_remaining_problems(doc), 0u);
    // Each stray edge counts as one problem, so the same mesh goes from 0 to 2.
    add_stray_edges(doc.model_mesh(), 2);
    EXPECT_EQ(count_remaining_problems(doc), 2u);
}

}  // namespace
}  // namespace zelkor
