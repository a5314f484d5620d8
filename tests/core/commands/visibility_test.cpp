/*
 * Exercises the commands that hide, isolate and show nodes, faces and edges, checking both what
 * ends up visible and what each command records for its undo. Most tests give run_document_case a
 * case name, a setup that builds the scene, a factory that makes the command and a check on the
 * changed document. Variables captured by reference carry nodes and the raw command from the setup
 * and factory to the check. An empty check stands for a case that must change nothing. Sequences
 * the harness does not cover run on a separate document or mesh, through a CommandHistory or
 * direct redo and undo calls.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/commands/visibility.h"
#include "core/document/node_fixtures.h"
#include "tests/core/commands/command_harness.h"

namespace zelkor {
namespace {

using testing::DocumentCommandCase;
using testing::run_document_case;
using testing_fixtures::add_cube_group;
using testing_fixtures::add_unit_cube;

// Returns slot indices in ascending order. The alive test matters because the edge array can hold
// dead slots, and a dead edge must not be counted as hidden.
std::vector<std::uint32_t> hidden_edges(const Mesh& m) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t e = 0; e < m.edges().size(); ++e)
        if (m.edges()[e].alive && !m.edges()[e].visible) out.push_back(e);
    return out;
}

TEST(HideOthersCommand, KeepingOneFaceOfABoxHidesTheRestAndUndoShowsExactlyThat) {
    // The lambdas below fill these and read them later, hence the capture by reference. The
    // command itself is handed over in a unique_ptr, so raw only borrows it and may be read only
    // while the command still exists.
    SceneNode *kept = nullptr, *other = nullptr, *by_hand = nullptr;
    HideOthersCommand* raw = nullptr;
    run_document_case(
        {"one face of a box",
         [&](Document& d) {
             add_unit_cube(d.model_mesh());
             d.model_mesh().link_shared_edges();
             d.model_mesh().hide_face(5);  // hidden before: not recorded, stays hidden
             kept = add_cube_group(d, d.root(), "Kept");
             other = add_cube_group(d, d.root(), "Other");
             by_hand = add_cube_group(d, d.root(), "Hand");
             // Hidden before the command runs, so it must not appear in nodes_hidden. If it were
             // recorded, undo would show a node that the command never hid.
             by_hand->visible = false;
         },
         [&](Document& d) {
             // Keeps the node Kept and face 2 and lists no edge to keep. The edges around face 2
             // must stay visible all the same, as the check confirms.
             auto c = std::make_unique<HideOthersCommand>(
                 d.root(), &d.model_mesh(), std::vector<SceneNode*>{kept},
                 std::vector<std::uint32_t>{2}, std::vector<std::uint32_t>{});
             raw = c.get();
             return c;
         },
         [&](Document& d) {
             const Mesh& m = d.model_mesh();
             // Here f == 2 is the expected visibility, so one loop covers the kept face, the four
             // newly hidden ones and face 5 from the setup.
             for (std::uint32_t f = 0; f < 6; ++f) EXPECT_EQ(m.faces()[f].visible, f == 2) << f;
             std::vector<std::uint32_t> face_edges = m.face_edges(2);
             ASSERT_EQ(face_edges.size(), 4u);
             EXPECT_EQ(m.count_alive_edges(), 12u);
             for (std::uint32_t e : face_edges) EXPECT_EQ(m.edges()[e].visible, 1) << e;
             // The cube has 12 edges and 4 of them border face 2, which leaves 12 - 4 = 8 hidden.
             // An edge that face 2 shares with a hidden neighbour counts as kept.
             EXPECT_EQ(hidden_edges(m).size(), 8u);
             EXPECT_EQ(raw->nodes_hidden, std::vector<SceneNode*>{other});
             // Of faces 0 to 5, face 2 is kept and face 5 was hidden already, so 0, 1, 3 and 4
             // remain. Undo needs this exact list to leave face 5 hidden.
             EXPECT_EQ(raw->faces_hidden, (std::vector<std::uint32_t>{0, 1, 3, 4}));
             EXPECT_TRUE(kept->visible);
         }});
}

TEST(HideOthersCommand, NothingLeftToHideIsANoOpAndTheShowPressUndoesOnlyTheFirst) {
    run_document_case({"all hidden already",
                       [&](Document& d) {
                           add_cube_group(d, d.root(), "A")->visible = false;
                           testing_fixtures::add_unit_square(d.model_mesh());
                           d.model_mesh().hide_face(0);
                           // The square's four edges have to be hidden as well as its face. A
                           // single visible edge would give the command something to hide, and the
                           // case would no longer be a no-op.
                           d.model_mesh().set_edge_visible(0, 0);
                           for (std::uint32_t e = 1; e < 4; ++e) d.model_mesh().set_edge_visible(e, 0);
                       },
                       [&](Document& d) {
                           return std::make_unique<HideOthersCommand>(
                               d.root(), &d.model_mesh(), std::vector<SceneNode*>{},
                               std::vector<std::uint32_t>{}, std::vector<std::uint32_t>{});
                       },
                       {}});

    Document d;
    add_unit_cube(d.model_mesh());
    d.model_mesh().link_shared_edges();
    CommandHistory history;
    auto hide = std::make_unique<HideOthersCommand>(d.root(), &d.model_mesh(),
                                                    std::vector<SceneNode*>{},
                                                    std::vector<std::uint32_t>{0, 1},
                                                    std::vector<std::uint32_t>{});
    // Taken before the move below, which leaves hide empty. The history owns the command from then
    // on, and the pointer is good only while the history keeps it.
    HideOthersCommand* first = hide.get();
    history.execute(std::move(hide));
    // This bypasses the history. Face 0 was on the keep list, so the first command's record does
    // not contain it.
    d.model_mesh().hide_face(0);  // hidden by hand between the presses
    // hidden() passes on what the first command hid, here faces 2 to 5 and their edges. Showing
    // just that record, and not everything hidden, is what leaves face 0 hidden.
    history.execute(std::make_unique<ShowIsolatedCommand>(first->hidden()));
    EXPECT_FALSE(d.model_mesh().faces()[0].visible);
    for (std::uint32_t f = 1; f < 6; ++f) EXPECT_TRUE(d.model_mesh().faces()[f].visible) << f;
    EXPECT_TRUE(hidden_edges(d.model_mesh()).empty());
    // Takes back only the show. Faces 2 to 5 are hidden again, and the loop below starts at 2
    // because the first command kept faces 0 and 1.
    history.undo();
    EXPECT_EQ(history.last_label(), "unhideOp");
    for (std::uint32_t f = 2; f < 6; ++f) EXPECT_FALSE(d.model_mesh().faces()[f].visible) << f;
}

TEST(ShowIsolatedCommand, ShowsTheRecordAndUndoHidesItAgain) {
    SceneNode* n = nullptr;
    run_document_case({"show what a hide recorded",
                       [&](Document& d) {
                           n = add_cube_group(d, d.root(), "N");
                           n->visible = false;
                           testing_fixtures::add_unit_square(d.model_mesh());
                           d.model_mesh().hide_face(0);
                           d.model_mesh().set_edge_visible(1, 0);
                       },
                       [&](Document& d) {
                           // The record lists the mesh, the nodes, the face indices and the edge
                           // indices, in that order. It is written by hand, which shows that the
                           // command needs only a record and no earlier hide command.
                           return std::make_unique<ShowIsolatedCommand>(
                               HiddenSurroundings{&d.model_mesh(), {n}, {0}, {1}});
                       },
                       [&](Document& d) {
                           EXPECT_TRUE(n->visible);
                           EXPECT_EQ(d.model_mesh().faces()[0].visible, 1);
                           EXPECT_EQ(d.model_mesh().edges()[1].visible, 1);
                       }});
}

TEST(IsolateSelectionCommand, IsolatesThenRestoresAndRedoIsolatesAfresh) {
    SceneNode *a = nullptr, *b = nullptr;
    IsolateSelectionCommand* raw = nullptr;
    run_document_case({"isolate",
                       [&](Document& d) {
                           a = add_cube_group(d, d.root(), "A");
                           b = add_cube_group(d, d.root(), "B");
                           // Already hidden, so it counts under already_hidden_nodes and not under
                           // hid_nodes, and the restore must not show it.
                           add_cube_group(d, d.root(), "Hand")->visible = false;
                           add_unit_cube(d.model_mesh());
                       },
                       [&](Document& d) {
                           IsolateOptions options;
                           // With this set, the cube's six faces, which lie directly in the model
                           // mesh and in no group, are hidden too. That gives hid_faces 6 and no
                           // shown face.
                           options.hide_loose_geometry = true;
                           auto c = std::make_unique<IsolateSelectionCommand>(
                               &d, std::vector<SceneNode*>{a}, options);
                           raw = c.get();
                           return c;
                       },
                       [&](Document& d) {
                           EXPECT_FALSE(b->visible);
                           EXPECT_TRUE(raw->result.ok);
                           // Of the three groups A is selected, B is hidden now and Hand was
                           // hidden before, so each of the two node counters stands at 1.
                           EXPECT_EQ(raw->result.hid_nodes, 1u);
                           EXPECT_EQ(raw->result.hid_faces, 6u);
                           EXPECT_EQ(raw->result.already_hidden_nodes, 1u);
                           EXPECT_EQ(d.model_mesh().count_shown_faces(), 0u);
                       },
                       testing::UndoCompare::Exact,
                       2,
                       nullptr,
                       [&](Document&) {
                           // The history still owns the command here.
                           EXPECT_EQ(raw->restore_result.nodes_shown, 1u);  // last undo restored
                           EXPECT_TRUE(raw->state.active);  // and the last redo isolated again
                       }});

    // A second redo while active does nothing; refusals are no-ops.
    Document d;
    SceneNode* n = add_cube_group(d, d.root(), "N");
    add_cube_group(d, d.root(), "M");
    // Driven without a history so that redo can be called twice with no undo between.
    IsolateSelectionCommand twice(&d, {n}, {});
    twice.redo();
    // A copy, because the second redo could overwrite result. If it isolated again, it would find
    // M hidden already and hid_nodes would drop from 1 to 0.
    const IsolateResult first = twice.result;
    twice.redo();
    EXPECT_EQ(twice.result.hid_nodes, first.hid_nodes);
    run_document_case({"refused", [](Document&) {},
                       [&](Document& doc) {
                           return std::make_unique<IsolateSelectionCommand>(
                               &doc, std::vector<SceneNode*>{}, IsolateOptions{});
                       },
                       {}});
}

TEST(UnhideAllCommand, ShowsOnlyFacesAndUndoHidesExactlyThose) {
    UnhideAllCommand* raw = nullptr;
    run_document_case({"unhide faces",
                       [&](Document& d) {
                           add_unit_cube(d.model_mesh());
                           d.model_mesh().hide_face(1);
                           d.model_mesh().hide_face(4);
                           // A hidden edge, an erased face and a hidden node are added as things
                           // the command must pass over. Only faces 1 and 4 belong in faces_shown.
                           d.model_mesh().set_edge_visible(0, 0);
                           d.model_mesh().erase_face(5);
                           add_cube_group(d, d.root(), "Hidden")->visible = false;
                       },
                       [&](Document& d) {
                           auto c = std::make_unique<UnhideAllCommand>(&d.model_mesh());
                           raw = c.get();
                           return c;
                       },
                       [&](Document& d) {
                           EXPECT_EQ(raw->faces_shown, (std::vector<std::uint32_t>{1, 4}));
                           EXPECT_EQ(d.model_mesh().edges()[0].visible, 0);
                           EXPECT_FALSE(d.root()->children[0]->visible);
                       }});
    // Nothing hidden: nothing changes and undo hides nothing.
    Mesh mesh;
    add_unit_cube(mesh);
    // A full copy, so the comparison would also catch an undo that hides faces which redo never
    // showed.
    const Mesh before = mesh;
    UnhideAllCommand none(&mesh);
    none.redo();
    none.undo();
    testing::expect_same_mesh(mesh, before);
}

TEST(DeepUnhideAllCommand, ShowsNestedHiddenNodesAndSharedDefinitionsOnce) {
    DeepUnhideAllCommand* raw = nullptr;
    SceneNode *outer = nullptr, *inner = nullptr;
    run_document_case({"deep unhide",
                       [&](Document& d) {
                           ComponentDefinition def;
                           def.id = "chair";
                           add_unit_cube(def.mesh);
                           def.mesh.link_shared_edges();
                           def.mesh.hide_face(3);
                           def.mesh.set_edge_visible(2, 0);
                           d.add_definition(std::move(def));
                           outer = add_cube_group(d, d.root(), "Outer");
                           outer->visible = false;
                           inner = add_cube_group(d, outer, "Inner");
                           inner->visible = false;
                           inner->mesh.hide_face(0);
                           // Two instances go under Inner and three under the root, and all five
                           // share one definition. Recording per instance would list its mesh five
                           // times.
                           for (int i = 0; i < 5; ++i)
                               d.create_instance(i < 2 ? inner : d.root(), "chair", "I", Mat4{}, false);
                           testing_fixtures::add_unit_square(d.model_mesh());
                           d.model_mesh().hide_face(0);
                       },
                       [&](Document& d) {
                           auto c = std::make_unique<DeepUnhideAllCommand>(&d, &d.model_mesh());
                           raw = c.get();
                           return c;
                       },
                       [&](Document& d) {
                           EXPECT_TRUE(outer->visible && inner->visible);
                           // The parent comes before its child. Inner is found although Outer is
                           // hidden, so the walk must not stop at a hidden node.
                           EXPECT_EQ(raw->hidden_nodes, (std::vector<SceneNode*>{outer, inner}));
                           ASSERT_EQ(raw->hidden.size(), 3u);  // model, inner, the definition once
                           // The records are compared by address: they point at the document's own
                           // meshes and not at copies.
                           EXPECT_EQ(raw->hidden[0].mesh, &d.model_mesh());
                           EXPECT_EQ(raw->hidden[1].mesh, &inner->mesh);
                           EXPECT_EQ(raw->hidden[2].mesh, &d.definitions[0].mesh);
                           EXPECT_EQ(raw->hidden[2].faces, std::vector<std::uint32_t>{3});
                           EXPECT_EQ(raw->hidden[2].edges, std::vector<std::uint32_t>{2});
                           EXPECT_EQ(d.definitions[0].mesh.count_shown_faces(), 6u);
                       }});
}

TEST(DeepUnhideAllCommand, AnOffTagStaysOffAndIsANoOp) {
    run_document_case({"tag off",
                       [](Document& d) {
                           d.tags.push_back({"Hidden tag", false});
                           SceneNode* g = add_cube_group(d, d.root(), "G");
                           g->tag = 0;
                       },
                       [](Document& d) {
                           return std::make_unique<DeepUnhideAllCommand>(&d, &d.model_mesh());
                       },
                       {}});
}

TEST(SetNodeVisibleCommand, TogglesAndUndoRestores) {
    SceneNode* n = nullptr;
    run_document_case({"show a hidden node",
                       [&](Document& d) {
                           n = add_cube_group(d, d.root(), "N");
                           n->visible = false;
                       },
                       [&](Document& d) { return std::make_unique<SetNodeVisibleCommand>(&d, n); },
                       [&](Document&) { EXPECT_TRUE(n->visible); }});
    // Two toggles as two commands; undoing the second gives the state after the first.
    Document d;
    SceneNode* m = add_cube_group(d, d.root(), "M");
    CommandHistory history;
    // The command takes no target value and flips the current state. M starts visible, the first
    // command hides it and the second shows it.
    history.execute(std::make_unique<SetNodeVisibleCommand>(&d, m));
    history.execute(std::make_unique<SetNodeVisibleCommand>(&d, m));
    EXPECT_TRUE(m->visible);
    history.undo();
    EXPECT_FALSE(m->visible);
    // The root is refused: nothing changes, undo does nothing.
    SetNodeVisibleCommand root(&d, d.root());
    root.redo();
    root.undo();
    EXPECT_TRUE(d.root()->visible);
    // done is still false after both calls, the sign that redo left the root alone and undo had
    // nothing to flip back.
    EXPECT_FALSE(root.done);
}

}  // namespace
}  // namespace zelkor
