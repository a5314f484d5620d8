// The Tools menu's toolset commands through the window's ids: the one-click repair with its
// results and purge boxes and its one undo step, the Selection Kit's face and instance rules,
// Face Maker, the quad-face tools' menu and the cut-list nesting of the top-level parts. Each
// refusal writes its sentence and leaves the model and the history alone.
#include "app/commands/toolset_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/dialogs/dialogs.h"
#include "core/commands/history.h"
#include "generators/nesting.h"
#include "generators/quad_fixtures.h"
#include "generators/roridara_tools.h"
#include "platform/gui/headless_dialogs.h"
#include "support/box_mesh.h"
#include "tools/inference.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

// Undo goes through the window's command like the other commands, so the tests cover the same path
// as the menu.
constexpr CommandId kUndo = 1006;

// Runs the toolset commands by id on a headless window. Message boxes are answered by the backend
// and dialogs by the scripted host; both take their answers in advance, so a test queues them
// before it sends the command.
class ToolsetCommands : public testing::WindowInput {
  protected:
    ToolsetCommands() {
        auto host = std::make_unique<HeadlessDialogHost>();
        // The plain pointer is taken before ownership moves to the global host slot. It is for
        // scripting only and must not be used once the host has been replaced.
        dialogs_ = host.get();
        set_dialog_host(std::move(host));
        state_.main_window = window_;
    }
    // The host slot is global, so it is emptied here and the next test does not inherit this one's
    // scripts.
    ~ToolsetCommands() override { set_dialog_host(nullptr); }

    Mesh& root() { return *state_.root_mesh; }
    std::uint64_t stamp() const { return state_.history.stamp(); }
    SceneNode* group(const std::string& name, SceneNode* parent = nullptr) {
        return state_.document.create_group(parent ? parent : state_.document.root(), name);
    }
    // A box group from LO to HI, its faces linked.
    SceneNode* box_group(const std::string& name, Vec3 lo, Vec3 hi) {
        SceneNode* g = group(name);
        test::add_box(g->mesh, lo, hi);
        g->mesh.link_shared_edges();
        return g;
    }
    // Places an instance and creates its definition, a unit box, on first use of the name. Later
    // calls with the same name share that definition, which is what the selection rules compare.
    // The node's own mesh gets no geometry here.
    SceneNode* instance(const std::string& name, const std::string& definition,
                        SceneNode* parent = nullptr, std::int32_t tag = 0) {
        if (!state_.document.find_definition(definition)) {
            ComponentDefinition def;
            def.id = definition;
            def.name = definition;
            test::add_box(def.mesh, {0, 0, 0}, {1, 1, 1});
            state_.document.add_definition(std::move(def));
        }
        SceneNode* n = group(name, parent);
        n->kind = SceneNode::ComponentInstance;
        n->definition_id = definition;
        n->tag = tag;
        return n;
    }
    // Four loose lines closing the square (lo, lo)-(hi, hi) at height 0 in MESH.
    void loose_square(Mesh& mesh, float lo, float hi) {
        const Vec3 p[4] = {{lo, lo, 0}, {hi, lo, 0}, {hi, hi, 0}, {lo, hi, 0}};
        // The index wraps, so the fourth line runs from the last corner back to the first. Each
        // side is a curve of its own, and the sides meet only because their end points are equal.
        // In a mesh without curves they are the ids 0 to 3 that the tests select.
        for (int i = 0; i < 4; ++i) mesh.add_curve({p[i], p[(i + 1) % 4]}, false);
    }
    // Queues one answer for the next prompt: the text goes into control 101 and Enter confirms.
    // The text is captured by value because the script runs later, when the dialog opens.
    void answer_prompt(const std::string& text) {
        dialogs_->script([text](HeadlessDialog& d) {
            d.type(101, text);
            d.press_enter();
        });
    }

    HeadlessDialogHost* dialogs_ = nullptr;
};

// ---------------------------------------------------------------- the dispatch

TEST_F(ToolsetCommands, EveryHandlerJoinsTheDispatchUnderItsTableName) {
    // First the handlers are looked up by name, then a sample of command ids is followed through
    // the command table to its handler. A misspelt name on either side would leave a menu entry
    // without effect.
    for (const char* name : {"do_fixit101", "do_selection_toy", "do_face_maker",
                             "run_roridara_tool", "do_nest_cut_list"})
        EXPECT_NE(find_handler(name), nullptr) << name;
    for (CommandId id : {3490, 3950, 3959, 3960, 3982, 3992, 3308, 3800, 3844, 1932}) {
        const CommandEntry* e = find_command(id);
        ASSERT_NE(e, nullptr) << id;
        EXPECT_NE(find_handler(e->handler), nullptr) << id;
    }
}

// ---------------------------------------------------------------- ZodOd 101

TEST_F(ToolsetCommands, FixitOnTheWholeModelAsksToPurgeAndOneUndoRestoresBoth) {
    // The new window copied the built-in component library; this model holds its own only.
    state_.document.definitions.clear();
    const std::vector<std::uint32_t> box = test::add_box(root(), {0, 0, 0}, {1, 1, 1});
    root().link_shared_edges();
    root().add_ngon(root().face_vertices(box[0]));  // a duplicate of one side
    ComponentDefinition unused;
    unused.id = "unused";
    test::add_box(unused.mesh, {0, 0, 0}, {1, 1, 1});
    state_.document.add_definition(std::move(unused));
    const std::size_t faces_before = root().count_alive_faces();
    // The answers are taken in the order of the boxes: the repair's results, the purge question,
    // the purge's results. Saying yes is what brings the third box.
    backend_.script_message_box(IDOK);
    backend_.script_message_box(IDYES);
    backend_.script_message_box(IDOK);
    command(3490);
    EXPECT_EQ(state_.status_text, "Solidify and clean-up the model.");
    const std::vector<std::string> boxes = backend_.message_boxes();
    ASSERT_EQ(boxes.size(), 3u);
    // Each box is captioned "Zelkor" (the headless backend logs "caption|text").
    EXPECT_EQ(boxes[0].rfind("Zelkor|ZodOd 101 Results\n", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find("    1 duplicate faces removed."), std::string::npos) << boxes[0];
    EXPECT_EQ(
        boxes[1],
        "Zelkor|Would you like to purge unused definitions, materials, layers, and styles too?");
    EXPECT_EQ(boxes[2].rfind("Zelkor|Purge Unused Entities Results\n    1 definitions removed.", 0),
              0u)
        << boxes[2];
    EXPECT_EQ(root().count_alive_faces(), faces_before - 1);
    EXPECT_TRUE(state_.document.definitions.empty());
    // Repair and purge share one history entry. With two entries the single undo below would bring
    // back only the definition and leave the duplicate face removed.
    EXPECT_EQ(state_.history.size(), 1u);
    command(kUndo);
    EXPECT_EQ(root().count_alive_faces(), faces_before);
    EXPECT_EQ(state_.document.definitions.size(), 1u);
}

TEST_F(ToolsetCommands, FixitRebuildsTheSnapsFromTheRepairedModel) {
    test::add_box(root(), {0, 0, 0}, {1, 1, 1});
    root().link_shared_edges();
    root().add_ngon(root().face_vertices(0));  // a duplicate side for the repair to remove
    // A stale cache that still offers a point of geometry long gone.
    InferenceCandidate stale;
    stale.position = {99, 99, 99};
    state_.inference.candidates = {stale};
    backend_.script_message_box(IDOK);
    backend_.script_message_box(IDNO);
    command(3490);
    // The cache is the one the repaired model gives.
    InferenceEngine fresh;
    // The expected snaps come from a separate engine built on the mesh after the repair, so the
    // test does not depend on how many candidates a box has.
    rebuild_inference_with_index(fresh, root());
    // An empty list would make the comparison below pass without proving anything.
    ASSERT_FALSE(fresh.candidates.empty());
    ASSERT_EQ(state_.inference.candidates.size(), fresh.candidates.size());
    for (std::size_t i = 0; i < fresh.candidates.size(); ++i)
        EXPECT_EQ(state_.inference.candidates[i].position, fresh.candidates[i].position) << i;
}

TEST_F(ToolsetCommands, FixitAnsweredNoKeepsTheRepairAlone) {
    // The new window copied the built-in component library; this model holds its own only.
    state_.document.definitions.clear();
    const std::vector<std::uint32_t> box = test::add_box(root(), {0, 0, 0}, {1, 1, 1});
    root().link_shared_edges();
    root().add_ngon(root().face_vertices(box[0]));
    ComponentDefinition unused;
    unused.id = "unused";
    state_.document.add_definition(std::move(unused));
    backend_.script_message_box(IDOK);
    backend_.script_message_box(IDNO);
    command(3490);
    // Two boxes, not three: without a purge there are no purge results to show. The unused
    // definition stays, and the repair is still one undo step.
    EXPECT_EQ(backend_.message_boxes().size(), 2u);
    EXPECT_EQ(state_.document.definitions.size(), 1u);
    EXPECT_EQ(state_.history.size(), 1u);
}

TEST_F(ToolsetCommands, FixitOnASelectionNeverAsksAndClearsTheElementsItRepaired) {
    const std::vector<std::uint32_t> box = test::add_box(root(), {0, 0, 0}, {1, 1, 1});
    root().link_shared_edges();
    // The twin uses the same vertices as the first side, and both are selected, so the duplicate
    // lies inside the selection that is repaired.
    const std::uint32_t twin = *root().add_ngon(root().face_vertices(box[0]));
    state_.selected_faces = {box[0], twin};
    state_.selected_edges = {0};
    // Only one answer is queued, since a repair limited to a selection shows its results and asks
    // nothing about purging.
    backend_.script_message_box(IDOK);
    command(3490);
    EXPECT_EQ(backend_.message_boxes().size(), 1u);
    EXPECT_TRUE(state_.selected_faces.empty());
    EXPECT_TRUE(state_.selected_edges.empty());
    // The value -1 stands for no primary face. Face and edge ids are dropped because the repair
    // may have removed what they named.
    EXPECT_EQ(state_.primary_face, -1);
    // A selected group is repaired alone: the root model's duplicate stays.
    state_.selected_faces.clear();
    SceneNode* g = box_group("G", {3, 0, 0}, {4, 1, 1});
    g->mesh.add_ngon(g->mesh.face_vertices(0));
    // This duplicate lies in the root model, outside the selected group. It must survive, and the
    // unchanged root count below shows that it does.
    root().add_ngon(root().face_vertices(box[1]));
    const std::size_t root_faces = root().count_alive_faces();
    const std::size_t group_faces = g->mesh.count_alive_faces();
    state_.node_selection = {g};
    backend_.script_message_box(IDOK);
    command(3490);
    // The log keeps adding up over the whole test, so two boxes means one for each repair.
    EXPECT_EQ(backend_.message_boxes().size(), 2u);
    EXPECT_EQ(root().count_alive_faces(), root_faces);
    EXPECT_EQ(g->mesh.count_alive_faces(), group_faces - 1);
    EXPECT_EQ(state_.node_selection.size(), 1u);  // nodes stay selected
}

// ---------------------------------------------------------------- Selection Kit

TEST_F(ToolsetCommands, OppositeFaceOnAClosedBoxSelectsTwoFacesSorted) {
    const std::vector<std::uint32_t> box = test::add_box(root(), {0, 0, 0}, {1, 1, 1});
    root().link_shared_edges();
    // The first side is only a starting value; the loop replaces it with the one whose normal
    // points up.
    std::uint32_t top = box[0];
    for (std::uint32_t f : box)
        if (root().faces()[f].normal.z > 0.5f) top = f;
    state_.selected_faces = {top};
    state_.selected_edges = {1};
    command(3959);
    EXPECT_EQ(state_.status_text, "Select Opposite Face: 2 face(s) selected");
    ASSERT_EQ(state_.selected_faces.size(), 2u);
    EXPECT_LT(state_.selected_faces[0], state_.selected_faces[1]);
    // The ids are sorted, so the picked face may be either entry; the other one must face down.
    const std::uint32_t other =
        state_.selected_faces[0] == top ? state_.selected_faces[1] : state_.selected_faces[0];
    EXPECT_LT(root().faces()[other].normal.z, -0.5f);
    EXPECT_TRUE(state_.selected_edges.empty());
    // The primary face is the lowest id of the result, which need not be the face the user had
    // picked.
    EXPECT_EQ(state_.primary_face, static_cast<std::int32_t>(state_.selected_faces[0]));
}

TEST_F(ToolsetCommands, FaceToysNeedAFaceAndUseOnlyLiveIdsOfTheEditedMesh) {
    command(3955);
    EXPECT_EQ(state_.status_text, "Selection Kit: select a face first");
    // Ids that are not live faces of the mesh give an empty result, reported with 0.
    state_.selected_faces = {12345};
    command(3955);
    EXPECT_EQ(state_.status_text, "Select Parallel Faces: 0 face(s) selected");
    EXPECT_TRUE(state_.selected_faces.empty());
    // With a group open the ids are the group's: its box, not the root model's square.
    const std::vector<std::uint32_t> square = {
        *root().add_quad(root().add_vertex({0, 0, 5}), root().add_vertex({1, 0, 5}),
                         root().add_vertex({1, 1, 5}), root().add_vertex({0, 1, 5}))};
    SceneNode* g = box_group("G", {3, 0, 0}, {4, 1, 1});
    state_.open_node = g;
    // Face 0 exists in both meshes. The root model holds a lone square, so a search there would
    // find one parallel face; the group's box has an opposite side, so the second command below
    // must find two.
    state_.selected_faces = {0};
    command(3957);  // same direction as the group's face 0
    EXPECT_EQ(state_.status_text, "Select Faces in Same Direction: 1 face(s) selected");
    // It starts from the selection left by the command before, which is face 0 alone.
    command(3955);  // parallel: the face and its opposite side
    EXPECT_EQ(state_.status_text, "Select Parallel Faces: 2 face(s) selected");
    (void)square;
}

TEST_F(ToolsetCommands, ConnectedFacesByAngleReadsTheTypedAngle) {
    // Text that does not begin with a number reads as 0 and is accepted, as are leading blanks and
    // a trailing unit. Refused are numbers outside 0 to 180 and those that are not finite, so
    // 1e999, which overflows, is refused while abc is not.
    struct Case {
        const char* typed;
        bool ok;
        float degrees;
    };
    const Case cases[] = {{"15", true, 15},           {"0", true, 0},     {"180", true, 180},
                          {" +30.5deg", true, 30.5f}, {"abc", true, 0},   {"", true, 0},
                          {"200", false, 0},          {"-1", false, 0},   {"nan", false, 0},
                          {"inf", false, 0},          {"1e999", false, 0}};
    for (const Case& c : cases) {
        // The start value lies outside the allowed range, so an accepted text that wrote nothing
        // would be noticed. After a refusal the value is not checked.
        float degrees = -7;
        EXPECT_EQ(read_toy_angle(c.typed, degrees), c.ok) << c.typed;
        if (c.ok) {
            EXPECT_FLOAT_EQ(degrees, c.degrees) << c.typed;
        }
    }
    float degrees = 0;
    EXPECT_FALSE(read_toy_angle(std::string(1000, '9'), degrees));
    EXPECT_TRUE(read_toy_angle(std::string(1000, 'x'), degrees));

    // Two flat squares side by side: at 0 degrees the flood takes the exactly parallel one.
    test::QuadGrid g = test::make_grid(2, 1);
    // Only the mesh is moved out of the grid; the face ids the grid gives are those of the mesh
    // now held by the root.
    root() = std::move(g.mesh);
    const std::uint32_t a = g.face(0, 0);
    state_.selected_faces = {a};
    answer_prompt("200");
    command(3980);
    EXPECT_EQ(state_.status_text,
              "Connected Faces by Angle: the angle must be between 0 and 180 degrees");
    // A refused angle leaves the selection as it was, so the user can run the command again
    // without picking anew.
    EXPECT_EQ(state_.selected_faces, std::vector<std::uint32_t>{a});
    // The list of opened dialogs is checked before its last entry is read.
    ASSERT_FALSE(dialogs_->opened().empty());
    EXPECT_EQ(dialogs_->opened().back(), "Connected Faces by Angle");
    answer_prompt("0");
    command(3980);
    EXPECT_EQ(state_.status_text, "Connected Faces by Angle: 2 face(s) selected");
    // Cancel stops silently.
    state_.status_text = "before";
    state_.selected_faces = {a};
    dialogs_->script([](HeadlessDialog& d) { d.press_escape(); });
    command(3980);
    EXPECT_EQ(state_.status_text, "before");
    EXPECT_EQ(state_.selected_faces, std::vector<std::uint32_t>{a});
}

TEST_F(ToolsetCommands, InstanceToysSelectByDefinitionScopeAndTag) {
    command(3960);
    EXPECT_EQ(state_.status_text, "Select Instances: select a component instance first");
    SceneNode* g = box_group("G", {3, 0, 0}, {4, 1, 1});
    SceneNode* a1 = instance("a1", "A", nullptr, 1);
    SceneNode* a2 = instance("a2", "A", nullptr, 2);
    SceneNode* b1 = instance("b1", "B", nullptr, 1);
    // This instance sits inside the group and shares definition and tag with a1, so it tells the
    // searches that go into depth from those that stay at one level.
    SceneNode* deep = instance("deep", "A", g, 1);
    // Every instance of the selected instance's definition, at any depth.
    state_.node_selection = {a1};
    command(3960);
    EXPECT_EQ(state_.status_text, "Select Instances: 3 selected");
    // The instance that was selected already stays in front, and the ones found are added behind
    // it; deep, inside the group, comes before a2.
    EXPECT_EQ(state_.node_selection,
              (std::vector<SceneNode*>{a1, deep, a2}));  // the tree in pre-order
    // A group selected and nothing open: the group and every top-level instance.
    state_.node_selection = {g};
    command(3990);
    // The instance inside the group is not among them, since only the top level is taken.
    EXPECT_EQ(state_.node_selection, (std::vector<SceneNode*>{g, a1, a2, b1}));
    // Same definition and tag among the direct children, then at every depth.
    state_.node_selection = {a1};
    command(3991);
    // Of the direct children a2 has another tag and b1 another definition, so a1 remains alone.
    // The search at every depth then adds deep, which matches both.
    EXPECT_EQ(state_.node_selection, (std::vector<SceneNode*>{a1}));
    EXPECT_EQ(state_.status_text, "Select Instances: 1 selected");
    command(3992);
    EXPECT_EQ(state_.node_selection, (std::vector<SceneNode*>{a1, deep}));
    // Changing the selection is not an edit, so none of these commands leaves an undo step.
    EXPECT_EQ(state_.history.size(), 0u);
}

// ---------------------------------------------------------------- Face Maker

TEST_F(ToolsetCommands, FaceMakerCloseASquareOfLooseLinesAsOneUndoStep) {
    loose_square(root(), 0, 1);
    state_.selected_curve_ids = {0, 1, 2, 3};
    // New faces are appended, so the size before the command is the id of the first face it makes.
    const std::size_t first_new = root().faces().size();
    command(3308);
    EXPECT_EQ(state_.status_text, "Face Maker: tạo 1 mặt • Ctrl+Z để hoàn tác");
    EXPECT_EQ(state_.selected_faces,
              std::vector<std::uint32_t>{static_cast<std::uint32_t>(first_new)});
    // The lines are exchanged for the new face in the selection, which keeps a second run from
    // using them again.
    EXPECT_TRUE(state_.selected_curve_ids.empty());
    EXPECT_EQ(root().count_alive_faces(), 1u);
    EXPECT_EQ(state_.history.size(), 1u);
    command(kUndo);
    EXPECT_EQ(root().count_alive_faces(), 0u);
}

TEST_F(ToolsetCommands, FaceMakerMakesFacesInTheContextAndSelectedGroupsSelectingOnlyTheContexts) {
    loose_square(root(), 0, 1);
    SceneNode* g = group("G");
    loose_square(g->mesh, 5, 6);
    SceneNode* inst = instance("i", "A");
    state_.selected_curve_ids = {0, 1, 2, 3};
    state_.node_selection = {g, inst};
    command(3308);
    // One face comes from the root's square and one from the group's; the instance is selected as
    // well but adds nothing.
    EXPECT_EQ(state_.status_text, "Face Maker: tạo 2 mặt • Ctrl+Z để hoàn tác");
    EXPECT_EQ(g->mesh.count_alive_faces(), 1u);
    // A face id has meaning only within its own mesh, so the group's new face is counted in the
    // message but not put into the selection.
    EXPECT_EQ(state_.selected_faces.size(), 1u);
    // Two meshes were changed under one entry, and the single undo below must empty both.
    EXPECT_EQ(state_.history.size(), 1u);
    command(kUndo);
    EXPECT_EQ(g->mesh.count_alive_faces(), 0u);
    EXPECT_EQ(root().count_alive_faces(), 0u);
}

TEST_F(ToolsetCommands, FaceMakerRefusals) {
    // Only an instance: instances are not searched.
    state_.node_selection = {instance("i", "A")};
    command(3308);
    EXPECT_EQ(state_.status_text, "Face Maker: chọn các cạnh (đường rời) hoặc group chứa chúng");
    // An open run of lines makes nothing and leaves no step behind.
    root().add_curve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false);
    state_.selected_curve_ids = {0};
    const std::uint64_t before = stamp();
    command(3308);
    EXPECT_EQ(state_.status_text, "Face Maker: không có vòng cạnh kín và phẳng nào để tạo mặt");
    EXPECT_EQ(stamp(), before);
    EXPECT_EQ(state_.history.size(), 0u);
    // The lines stay selected after the refusal, so the user can add the missing one and try
    // again.
    EXPECT_EQ(state_.selected_curve_ids, std::vector<std::uint64_t>{0});
}

// ---------------------------------------------------------------- quad-face tools

TEST_F(ToolsetCommands, GreyedEntriesSayTheyAreNotAvailable) {
    command(3809);
    EXPECT_EQ(state_.status_text, "Offset Loop: not available in Zelkor yet.");
    command(3800);
    EXPECT_EQ(state_.status_text, "Select: not available in Zelkor yet.");
    // The tool is called directly with indexes outside the table; above and below the range both
    // fall back to entry 0 instead of reading past its ends.
    run_roridara_tool(45);  // past the table: entry 0
    EXPECT_EQ(state_.status_text, "Select: not available in Zelkor yet.");
    run_roridara_tool(-3);
    EXPECT_EQ(state_.status_text, "Select: not available in Zelkor yet.");
    // Menu ids run parallel to the table, id 3800 + k for entry k, so each entry not yet
    // implemented is checked with its own label.
    for (std::int32_t k = 0; k < kQftVerbCount; ++k) {
        if (qft_verb(k).implemented) continue;
        command(static_cast<CommandId>(3800 + k));
        EXPECT_EQ(state_.status_text,
                  std::string(qft_verb(k).label) + ": not available in Zelkor yet.")
            << k;
    }
    EXPECT_EQ(state_.history.size(), 0u);
}

TEST_F(ToolsetCommands, GrowLoopTwiceGrowsTwiceOnTheEditedMesh) {
    test::QuadGrid g = test::make_grid(7, 3);
    SceneNode* open = group("G");
    open->mesh = std::move(g.mesh);
    state_.open_node = open;
    // The root model holds other faces under the same ids: they must not be touched.
    test::add_box(root(), {10, 0, 0}, {11, 1, 1});
    // Two neighbours in the middle row of a grid seven wide. Each step adds one face at both ends:
    // columns 3 to 4, then 2 to 5, then 1 to 6, which gives the counts 4 and 6.
    state_.selected_faces = {g.face(3, 1), g.face(4, 1)};
    command(3807);
    EXPECT_EQ(state_.status_text, "Grow Loop \xc2\xb7 4 face(s), 0 edge(s) selected");
    command(3807);
    EXPECT_EQ(state_.status_text, "Grow Loop \xc2\xb7 6 face(s), 0 edge(s) selected");
    std::vector<std::uint32_t> row;
    for (std::uint32_t c = 1; c <= 6; ++c) row.push_back(g.face(c, 1));
    // The selection is kept in ascending order of ids, so the expected row is sorted the same way
    // before it is compared.
    std::sort(row.begin(), row.end());
    EXPECT_EQ(state_.selected_faces, row);
}

TEST_F(ToolsetCommands, MakePlanarAndCountPolygonsOfTheEditedMesh) {
    command(3833);
    EXPECT_EQ(state_.status_text, "Make Planar: no faces selected.");
    test::QuadGrid g = test::make_grid(2, 1);
    SceneNode* open = group("G");
    open->mesh = std::move(g.mesh);
    state_.open_node = open;
    test::add_box(root(), {10, 0, 0}, {11, 1, 1});
    // A full copy, so that each root vertex can be compared after the command has worked on the
    // group.
    const Mesh root_before = root();
    // Lift one corner: the two quads are no longer flat.
    const std::uint32_t v = g.vertex(2, 1);
    // Only the right quad contains this corner. Both quads are selected, and together they have 3
    // * 2 = 6 vertices, the total named in the message.
    open->mesh.vertices().write(v).set_position({2, 1, 0.2f});
    state_.selected_faces = {g.face(0, 0), g.face(1, 0)};
    command(3833);
    EXPECT_EQ(state_.status_text.rfind("Make Planar \xc2\xb7 ", 0), 0u) << state_.status_text;
    EXPECT_NE(state_.status_text.find(" of 6 vertices moved"), std::string::npos)
        << state_.status_text;
    EXPECT_EQ(root().vertices().size(), root_before.vertices().size());
    for (std::size_t i = 0; i < root().vertices().size(); ++i)
        EXPECT_EQ(root().vertices()[i].position(), root_before.vertices()[i].position());
    EXPECT_EQ(state_.history.size(), 1u);
    command(3833);  // now flat
    EXPECT_EQ(state_.status_text,
              "Make Planar \xc2\xb7 nothing to project (already planar, or in a line)");
    // The second run finds nothing to move and must not add an empty undo step.
    EXPECT_EQ(state_.history.size(), 1u);
    // Count Polygons counts the open group's two quads, not the root box.
    backend_.script_message_box(IDOK);
    command(3842);
    ASSERT_EQ(backend_.message_boxes().size(), 1u);
    EXPECT_EQ(backend_.message_boxes()[0], "Zelkor|" + qft_analyze({0, 2, 0}));
}

// ---------------------------------------------------------------- nesting

TEST_F(ToolsetCommands, NestThreeBoardsOnOneSheet) {
    std::vector<CutListPart> rows;
    for (int i = 0; i < 3; ++i) {
        box_group("Board " + std::to_string(i), {i * 1.0f, 0, 0}, {i * 1.0f + 0.6f, 0.4f, 0.018f});
        // The same part is also entered by hand as a cut-list row, so the nester can be asked
        // directly for the figure the command should report.
        rows.push_back({"Board", 0.6f, 0.4f, 0.018f, "", kNestGrainNone, 0, 1});
    }
    // Cleared first, so that a command which marked the scene as changed would be noticed.
    state_.scene_dirty = false;
    const std::uint64_t before = stamp();
    command(1932);
    // These figures must equal the settings the command itself uses, or the two results could
    // differ. Lengths are in metres: 2.44 by 1.22 is the 2440 x 1220 mm sheet of the messages.
    NestSheet sheet{2.44f, 1.22f, 0.018f, "", 0.005f, 0.0032f, true, 1};
    const NestResult r = nest_parts(rows, sheet);
    char expected[128];
    // The share is a fraction, so it is multiplied by 100 and printed without decimals; the
    // doubled sign prints one percent sign.
    std::snprintf(expected, sizeof expected,
                  "Nested 3 of 3 parts on 1 sheet(s), %.0f%% of the sheet used.",
                  static_cast<double>(r.utilisation) * 100.0);
    EXPECT_EQ(state_.status_text, expected);
    EXPECT_EQ(stamp(), before);
    EXPECT_FALSE(state_.scene_dirty);
    EXPECT_TRUE(state_.node_selection.empty());
}

TEST_F(ToolsetCommands, NestReportsEmptyModelsOtherBoardsAndPartsThatDoNotFit) {
    command(1932);
    EXPECT_EQ(state_.status_text,
              "Nothing to nest: the cut list is made of the model's groups and components, and it "
              "has none. "
              "Select a part and press Ctrl+G to make it a group.");
    // Groups without geometry count in the sentence but give no part, so this refusal differs from
    // that of a model with no groups.
    group("Empty 1");
    group("Empty 2");
    command(1932);
    EXPECT_EQ(state_.status_text,
              "Nothing to nest: none of the model's 2 groups and components has any visible "
              "geometry. Select a "
              "part and press Ctrl+G to make it a group.");
    // Two thicknesses: the pile of two is nested and the other is named.
    box_group("A", {0, 0, 0}, {0.6f, 0.4f, 0.018f});
    // The second and third boxes are 25 mm thick and the first is 18 mm. Boards are grouped by
    // thickness, and the pile with two parts is taken before the one with a single part.
    box_group("B", {1, 0, 0}, {1.6f, 0.4f, 0.025f});
    box_group("C", {2, 0, 0}, {2.5f, 0.3f, 0.025f});
    // Developer information switches the status to the long line with counts of placed, refused
    // and left-over parts.
    state_.developer_info = true;
    command(1932);
    EXPECT_EQ(
        state_.status_text.rfind(
            "Nest \xe2\x80\x9c" + board_key("", 0.025f) + "\xe2\x80\x9d \xc2\xb7 1 sheet(s), ", 0),
        0u)
        << state_.status_text;
    EXPECT_NE(state_.status_text.find("2 of 2 part(s) placed"), std::string::npos)
        << state_.status_text;
    EXPECT_NE(state_.status_text.find(
                  "| 0 row(s) refused | 1 other board group(s) in this model, not nested"),
              std::string::npos)
        << state_.status_text;
}

TEST_F(ToolsetCommands, NestNamesThePartTooLongForEverySheet) {
    // At 3.0 m the part is longer than both sides of the sheet, 2.44 and 1.22, so turning it does
    // not help.
    box_group("Beam", {0, 0, 0}, {3.0f, 0.4f, 0.018f});
    command(1932);
    EXPECT_EQ(state_.status_text,
              "Nothing was nested: no part fits a 2440 x 1220 mm sheet (first: \xe2\x80\x9c"
              "Beam\xe2\x80\x9d "
              "\xe2\x80\x94 part is larger than the usable sheet in every orientation its grain "
              "allows).");
    // The shelf has the beam's thickness and so joins the same pile. It fits, which turns the
    // refusal into a partial result: one part nested, with a closing sentence about the rest.
    box_group("Shelf", {0, 1, 0}, {0.6f, 1.4f, 0.018f});
    command(1932);
    EXPECT_EQ(state_.status_text.rfind("Nested 1 of ", 0), 0u) << state_.status_text;
    EXPECT_NE(state_.status_text.find("% of the sheet used. Some parts did not fit."),
              std::string::npos);
}

TEST_F(ToolsetCommands, NestOfTenThousandCopiesOfOnePartIsRefusedByTheNester) {
    // The groups are equal in name and size, yet each one becomes a row of its own, which is why
    // the message counts ten thousand rows and as many copies.
    for (int i = 0; i < 10000; ++i) {
        SceneNode* g = group("Leg");
        test::add_box(g->mesh, {0, 0, 0}, {0.05f, 0.04f, 0.018f});
    }
    const std::uint64_t before = stamp();
    command(1932);
    EXPECT_EQ(state_.status_text.rfind("Nest refused: ", 0), 0u) << state_.status_text;
    EXPECT_NE(state_.status_text.find("10000 row(s), 10000 copy/copies"), std::string::npos)
        << state_.status_text;
    // The refusal comes before anything is recorded, so the history is as it was.
    EXPECT_EQ(stamp(), before);
}

}  // namespace
}  // namespace zelkor
