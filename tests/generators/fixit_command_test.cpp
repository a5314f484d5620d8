// The one-click repair command: the whole run on an open box (counts, text, undo to the old
// array sizes, redo), planning (one target per distinct mesh, first offer wins, the selection
// first, nodes skipped), undo and redo after the mesh grew, targets that no longer resolve,
// a very deep tree, and the two result texts.
#include "generators/fixit_command.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "tests/core/edit/edit_fixtures.h"
#include "tests/generators/repair_fixtures.h"
#include "tests/support/box_mesh.h"

namespace zelkor {
namespace {

struct Sizes {
    std::uint64_t vertices, half_edges, edges, faces, curves;
    bool operator==(const Sizes&) const = default;
};
Sizes sizes_of(const Mesh& m) {
    return {m.vertices().size(), m.half_edges().size(), m.edges().size(), m.faces().size(),
            m.curves().size()};
}

// A closed box with its top erased.
void open_box(Mesh& m) {
    const auto faces = test::add_box(m, {0, 0, 0}, {2, 3, 1.5f});
    m.link_shared_edges();
    m.erase_face(faces[1]);
}

TEST(FixIt101Command, ClosesAnOpenBoxAndUndoesAndRedoes) {
    Document doc;
    Mesh& root = doc.model_mesh();
    open_box(root);
    const Sizes before = sizes_of(root);
    FixItRequest request;
    request.whole_model = true;
    FixIt101Command command(&doc, &root, request);
    EXPECT_EQ(command.label(), "ZodOd 101");
    EXPECT_FALSE(command.is_noop());
    command.redo();
    FixItCounts expected;
    expected.facets_added = 1;
    EXPECT_EQ(command.counts, expected);
    EXPECT_FALSE(command.is_noop());
    EXPECT_TRUE(command.changed);
    ASSERT_EQ(command.records.size(), 1u);
    const std::string text = fixit101_results_text(command.counts);
    EXPECT_EQ(text.substr(text.size() - 17), "Total Changes : 1");
    EXPECT_EQ(root.count_naked_edges(), 0u);
    EXPECT_GT(root.compute_volume(), 0.0f);
    const Sizes after = sizes_of(root);
    EXPECT_EQ(after, (Sizes{command.records[0].vertices, command.records[0].half_edges,
                            command.records[0].edges, command.records[0].faces,
                            command.records[0].curves}));

    command.undo();
    EXPECT_EQ(sizes_of(root), before);
    EXPECT_EQ(root.count_naked_edges(), 4u);
    EXPECT_EQ(root.count_alive_faces(), 5u);
    command.redo();
    EXPECT_EQ(sizes_of(root), after);
    EXPECT_EQ(root.count_naked_edges(), 0u);
    EXPECT_EQ(command.counts, expected);  // never run again
    command.undo();
    command.redo();
    EXPECT_EQ(root.count_alive_faces(), 6u);
}

TEST(FixIt101Command, UndoAndRedoKeepIdsTheMeshHandedOutSince) {
    Document doc;
    Mesh& root = doc.model_mesh();
    open_box(root);
    const Sizes before = sizes_of(root);
    FixItRequest request;
    request.whole_model = true;
    FixIt101Command command(&doc, &root, request);
    command.redo();
    const Sizes after = sizes_of(root);
    // A later edit grows the mesh; undo keeps every id handed out, as dead records.
    testing::add_face(root, testing::square(5, 5, 1));
    const Sizes grown = sizes_of(root);
    command.undo();
    EXPECT_EQ(sizes_of(root), grown);
    EXPECT_EQ(root.count_alive_faces(), 5u);
    EXPECT_FALSE(root.face_alive(static_cast<std::uint32_t>(before.faces)));
    // Redo restores the after state and again keeps what the live mesh held beyond it.
    command.redo();
    EXPECT_EQ(sizes_of(root), grown);
    EXPECT_EQ(root.count_alive_faces(), 6u);
    EXPECT_EQ(command.records[0].faces, after.faces);
}

// Every pass called one by one in the documented order, each building its own index.
FixItCounts run_passes_one_by_one(Mesh& mesh, bool& changed) {
    FixItCounts counts;
    FixItScope scope;
    remove_duplicate_faces(mesh, scope, counts, changed);
    fill_planar_holes(mesh, scope, counts, changed);
    remove_internal_faces(mesh, scope, counts, changed);
    VertexPairSet merged, rejected;
    for (int round = 0; round < 2; ++round) {
        remove_stray_edges(mesh, scope, counts, changed, merged);
        remove_stray_curves(mesh, scope, counts, changed);
        merge_coplanar_face_pairs(mesh, scope, counts, changed, merged, rejected);
    }
    if (!merged.empty()) {
        mesh.link_shared_edges();
        FixItCounts scratch;
        bool scratch_changed = false;
        remove_stray_edges(mesh, scope, scratch, scratch_changed, merged);
    }
    std::unordered_set<std::uint32_t> vertices;
    for (const VertexPair& p : merged) vertices.insert({p.first, p.second});
    repair_split_edges(mesh, scope, counts, changed, vertices);
    repair_split_curves(mesh, scope, counts, changed);
    move_faces_to_layer0(mesh, scope, counts, changed);
    if (changed) mesh.touch(kDirtyAll);
    return counts;
}

TEST(FixItRepairMesh, EveryPassInOrderOnAMeshNeedingThemAll) {
    Mesh m;
    open_box(m);  // a missing face
    {
        test::VertexAt at(m);  // two coplanar squares sharing a side: a merge
        m.add_ngon({at({5, 0, 0}), at({6, 0, 0}), at({6, 1, 0}), at({5, 1, 0})});
        m.add_ngon({at({6, 0, 0}), at({7, 0, 0}), at({7, 1, 0}), at({6, 1, 0})});
    }
    m.link_shared_edges();
    m.add_ngon(m.face_vertices(0));  // a duplicate of the bottom
    m.set_face_layer(2, 4);          // a face off layer 0
    {
        // A triangle with a vertex in the middle of one side: a split edge.
        const std::uint32_t a = m.add_vertex({9, 9, 0});
        const std::uint32_t mid = m.add_vertex({9, 9.5f, 0});
        const std::uint32_t b = m.add_vertex({9, 10, 0});
        m.add_ngon({a, mid, b, m.add_vertex({10, 9, 0})});
    }
    m.add_curve({{20, 0, 0}, {21, 0, 0}, {22, 0, 0}}, false);  // a stray curve of 2 segments
    Mesh reference(m);
    bool changed = false;
    const FixItCounts counts = fixit_repair_mesh(m, FixItRestriction{}, &changed);
    bool reference_changed = false;
    const FixItCounts expected = run_passes_one_by_one(reference, reference_changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(changed, reference_changed);
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(counts.facets_added, 1u);
    EXPECT_EQ(counts.duplicate_faces_removed, 1u);
    EXPECT_EQ(counts.faces_merged, 1u);
    EXPECT_EQ(counts.entities_moved_to_layer0, 1u);
    EXPECT_EQ(counts.split_edges_repaired, 1u);  // the merge's two straight vertices uncounted
    EXPECT_EQ(counts.edges_removed, 3u);         // the merged pair and the curve's two segments
    EXPECT_EQ(sizes_of(m), sizes_of(reference));
    ASSERT_EQ(m.alive_faces(), reference.alive_faces());
    for (const std::uint32_t f : m.alive_faces()) {
        EXPECT_EQ(m.face_vertices(f), reference.face_vertices(f));
    }
    // A second run finds nothing left to do.
    bool again = true;
    EXPECT_EQ(fixit_repair_mesh(m, FixItRestriction{}, &again), FixItCounts{});
    EXPECT_FALSE(again);
}

TEST(FixItRepairMesh, DamagedInputIsLeftAloneWithoutHarm) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    Mesh m;
    test::add_box(m, {0, 0, 0}, {1, 1, 1});
    m.link_shared_edges();
    const std::uint32_t n0 = m.add_vertex({kNaN, 0, 0});
    const std::uint32_t n1 = m.add_vertex({5, kNaN, 0});
    const std::uint32_t n2 = m.add_vertex({5, 5, kNaN});
    test::raw_face(m, {n0, n1, n2});  // a face on NaN corners
    const std::uint32_t f0 = m.add_vertex({1e30f, 0, 0});
    const std::uint32_t f1 = m.add_vertex({1e30f, 1e30f, 0});
    const std::uint32_t f2 = m.add_vertex({0, 1e30f, 1e30f});
    test::raw_face(m, {f0, f1, f2});      // a face far away
    test::raw_face(m, {f0, f1});          // a two-vertex face
    test::raw_face(m, {n0, f0, n0, f1});  // a repeated vertex
    test::wire_edge(m, f2, f2);           // an edge whose ends coincide
    m.add_curve({}, false);               // curves of 0 and 1 points
    m.add_curve({{kNaN, 0, 0}}, false);
    m.add_curve({{kNaN, 0, 0}, {kNaN, 1, 0}}, false);
    m.add_curve({{1e30f, 0, 0}, {1e30f, 1, 0}}, false);
    bool changed = false;
    const FixItCounts counts = fixit_repair_mesh(m, FixItRestriction{}, &changed);
    // The loose curves go; the box and the damaged faces are left as they were.
    EXPECT_EQ(counts.edges_removed, 2u);
    EXPECT_EQ(counts.facets_added + counts.duplicate_faces_removed + counts.internal_faces_removed +
                  counts.faces_merged + counts.split_edges_repaired,
              0u);
    EXPECT_EQ(m.count_alive_faces(), 10u);
    EXPECT_EQ(m.count_alive_curves(), 0u);
}

TEST(FixIt101Command, NothingToRepairIsANoop) {
    Document doc;
    test::add_box(doc.model_mesh(), {0, 0, 0}, {1, 1, 1});
    doc.model_mesh().link_shared_edges();
    SceneNodePtr group = make_scene_node();
    test::add_box(group->mesh, {3, 0, 0}, {4, 1, 1});
    group->mesh.link_shared_edges();
    doc.root()->children.push_back(std::move(group));
    FixItRequest request;
    request.whole_model = true;
    FixIt101Command command(&doc, &doc.model_mesh(), request);
    command.redo();
    EXPECT_EQ(command.targets.size(), 2u);
    EXPECT_TRUE(command.records.empty());
    EXPECT_EQ(command.counts, FixItCounts{});
    EXPECT_TRUE(command.is_noop());
    const std::string text = fixit101_results_text(command.counts);
    EXPECT_EQ(text.substr(text.size() - 17), "Total Changes : 0");
    command.undo();
    command.redo();
    EXPECT_EQ(doc.model_mesh().count_alive_faces(), 6u);
}

// A document whose definition "door" holds an open box, with two instances of it below a group.
struct Components {
    Document doc;
    SceneNode* group = nullptr;
    SceneNode* first = nullptr;
    SceneNode* second = nullptr;
    Components() {
        ComponentDefinition door;
        door.id = "door";
        open_box(door.mesh);
        doc.add_definition(std::move(door));
        SceneNodePtr g = make_scene_node();
        group = g.get();
        doc.root()->children.push_back(std::move(g));
        first = doc.create_instance(group, "door", "a", Mat4{}, false);
        second = doc.create_instance(group, "door", "b", Mat4{}, false);
    }
    Mesh& door() { return doc.find_definition("door")->mesh; }
};

TEST(FixIt101Command, PlansEachMeshOnceFirstOfferWins) {
    {
        Components c;
        FixItRequest request;
        request.whole_model = true;
        FixIt101Command command(&c.doc, &c.doc.model_mesh(), request);
        command.redo();
        // Root, group, the definition (through the first instance); the second instance and
        // the definition's own offer resolve to a mesh already planned.
        ASSERT_EQ(command.targets.size(), 3u);
        EXPECT_EQ(command.targets[0].mesh, &c.doc.model_mesh());
        EXPECT_EQ(command.targets[1].node, c.group);
        EXPECT_EQ(command.targets[2].node, c.first);
        EXPECT_EQ(command.counts.facets_added, 1u);  // repaired and counted once
        EXPECT_EQ(c.door().count_naked_edges(), 0u);
    }
    {
        // Listed nodes: null and the root are skipped; a node's subtree follows it.
        Components c;
        FixItRequest request;
        request.nodes = {nullptr, c.doc.root(), c.second, c.group};
        FixIt101Command command(&c.doc, &c.doc.model_mesh(), request);
        EXPECT_TRUE(request.nodes.empty());
        command.redo();
        ASSERT_EQ(command.targets.size(), 2u);
        EXPECT_EQ(command.targets[0].node, c.second);
        EXPECT_EQ(command.targets[1].node, c.group);
    }
    {
        // A selection inside the definition plus another instance of it: the restricted
        // target comes first and wins, so only the selection is repaired.
        Components c;
        Mesh& door = c.door();
        testing::add_face(door, testing::square(5, 5, 1));  // a lone square, off the selection
        door.set_face_layer(6, 2);
        door.set_face_layer(2, 3);
        FixItRequest request;
        request.nodes = {c.first};
        request.selection_mesh = &door;
        request.faces = {2};  // a side: one of its steps borders the hole
        FixIt101Command command(&c.doc, &c.doc.model_mesh(), request);
        command.redo();
        ASSERT_EQ(command.targets.size(), 1u);
        EXPECT_TRUE(command.targets[0].restricted);
        EXPECT_EQ(command.counts.entities_moved_to_layer0, 1u);
        EXPECT_EQ(door.faces()[6].layer, 2);
        EXPECT_EQ(command.counts.facets_added, 1u);  // the hole touches the selected face
    }
}

TEST(FixIt101Command, TargetsThatNoLongerResolveAreSkipped) {
    // An unplaced definition is planned by its id; when the id is gone at undo or redo time
    // its record is skipped and nothing else is touched.
    Document doc;
    ComponentDefinition shelf;
    shelf.id = "shelf";
    open_box(shelf.mesh);
    doc.add_definition(std::move(shelf));
    FixItRequest request;
    request.whole_model = true;
    FixIt101Command command(&doc, &doc.model_mesh(), request);
    command.redo();
    ASSERT_EQ(command.records.size(), 1u);
    EXPECT_EQ(command.targets[command.records[0].target_index].definition_id, "shelf");
    doc.definitions[0].id = "gone";
    command.undo();
    EXPECT_EQ(doc.definitions[0].mesh.count_alive_faces(), 6u);
    EXPECT_EQ(doc.model_mesh().faces().size(), 0u);
    doc.definitions[0].id = "shelf";
    command.undo();
    EXPECT_EQ(doc.definitions[0].mesh.count_alive_faces(), 5u);

    // An element selection needs no document; unknown selected ids give nothing to the scope.
    Mesh loose;
    open_box(loose);
    FixItRequest selection;
    selection.selection_mesh = &loose;
    selection.faces = {2, 12345};
    selection.edges = {4000000000u};
    FixIt101Command no_document(nullptr, nullptr, selection);
    no_document.redo();
    EXPECT_EQ(no_document.counts.facets_added, 1u);
}

TEST(FixIt101Command, AVeryDeepTreeIsWalkedWithoutRecursion) {
    Document doc;
    SceneNode* parent = doc.root();
    for (int i = 0; i < 100000; ++i) {
        SceneNodePtr child = make_scene_node();
        SceneNode* next = child.get();
        parent->children.push_back(std::move(child));
        parent = next;
    }
    open_box(parent->mesh);
    FixItRequest request;
    request.whole_model = true;
    FixIt101Command command(&doc, &doc.model_mesh(), request);
    command.redo();
    EXPECT_EQ(command.targets.size(), 100001u);
    EXPECT_EQ(command.counts.facets_added, 1u);
    EXPECT_EQ(command.records.size(), 1u);
}

TEST(FixItTexts, ResultsQuestionAndPurgeReport) {
    FixItCounts c;
    c.facets_added = 1;
    c.duplicate_faces_removed = 22;
    c.internal_faces_removed = 333;
    c.faces_merged = 4444;
    c.edges_removed = 55555;
    c.split_edges_repaired = 666666;
    c.split_curves_repaired = 0;
    c.entities_moved_to_layer0 = 7;
    EXPECT_EQ(fixit101_results_text(c),
              "ZodOd 101 Results\n"
              "    1 facets added.\n"
              "   22 duplicate faces removed.\n"
              "  333 internal faces removed.\n"
              " 4444 faces merged.\n"
              "55555 edges removed.\n"
              "666666 split edges repaired.\n"
              "    0 split curves repaired.\n"
              "    7 entities moved to Layer0.\n"
              "Total Changes : 727028");
    EXPECT_EQ(fixit_purge_question(),
              "Would you like to purge unused definitions, materials, layers, and styles too?");
    EXPECT_EQ(format_purge_report(2, 0, 13, 0),
              "Purge Unused Entities Results\n"
              "    2 definitions removed.\n"
              "    0 materials removed.\n"
              "   13 layers removed.\n"
              "    0 styles removed.\n"
              "Total : 15");
}

}  // namespace
}  // namespace zelkor
