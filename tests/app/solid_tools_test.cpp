// The Tools menu's Solid Tools in the window make the checks the console's boolean makes
// before they cut: a group that is open or whose faces pass through each other is refused with
// the console's sentence and the model stays byte for byte what it was; a cut that is made
// leaves the group it cut selected and nothing else.
#include <gtest/gtest.h>

#include <string>

#include "app/document/document_files.h"
#include "core/persist/native_file.h"
#include "core/solid/boolean_operands.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

class SolidTools : public testing::WindowInput {
  protected:
    // The saved text of the model as it stands.
    std::string model_text() {
        std::string text;
        EXPECT_TRUE(
            make_native_model_text(state_.document, state_.materials, state_.root_mesh, text));
        return text;
    }
    SceneNode* child_named(const std::string& name) {
        for (const SceneNodePtr& child : state_.document.root()->children)
            if (child->name == name) return child.get();
        ADD_FAILURE() << "no node " << name;
        return nullptr;
    }
    // The file of a stair flight turned through a wall ring: "Stairs" (its treads and
    // stringers overlap in one mesh) and "Group 1" (the walls with two doors and a window).
    void open_stairs_through_wall() {
        const std::string path =
            std::string(ZELKOR_TEST_DATA_DIR) + "/app/stairs-through-wall.zelk";
        LoadedModel model;
        ASSERT_TRUE(load_native_model(model, path, true)) << model.message;
        adopt_opened_document(model, true, path, 0.0, 0.0);
    }
};

TEST_F(SolidTools, SubtractOfTheStairsThroughTheWallIsRefusedEitherWayRoundAndChangesNothing) {
    open_stairs_through_wall();
    if (HasFatalFailure()) return;
    SceneNode* stairs = child_named("Stairs");
    SceneNode* walls = child_named("Group 1");
    ASSERT_TRUE(stairs && walls);
    const std::string before = model_text();
    const std::string sentence = std::string("Subtract refused: ") + kBooleanNeedsUncrossed;
    struct Order {
        const char* what;
        SceneNode* first;  // the cutter
        SceneNode* second;
    };
    for (const Order& o : {Order{"stairs cut the walls", stairs, walls},
                           Order{"walls cut the stairs", walls, stairs}}) {
        SCOPED_TRACE(o.what);
        app().node_selection = {o.first, o.second};
        command(1144);
        EXPECT_EQ(state_.status_text.rfind(sentence, 0), 0u) << state_.status_text;
        EXPECT_NE(state_.status_text.find("\xc2\xab"
                                          "Stairs\xc2\xbb crosses itself: "),
                  std::string::npos)
            << state_.status_text;
        EXPECT_EQ(state_.status_text.find("Group 1"), std::string::npos) << state_.status_text;
        EXPECT_EQ(state_.history.size(), 0u);
        EXPECT_EQ(model_text(), before);
        // The two stay selected, as they were.
        EXPECT_EQ(app().node_selection, (std::vector<SceneNode*>{o.first, o.second}));
    }
    // The other operations of the menu refuse the same pair the same way.
    for (const CommandId id :
         {CommandId{1627}, CommandId{1628}, CommandId{1629}, CommandId{1630}}) {
        app().node_selection = {stairs, walls};
        command(id);
        EXPECT_NE(state_.status_text.find(std::string(" refused: ") + kBooleanNeedsUncrossed),
                  std::string::npos)
            << id << ": " << state_.status_text;
    }
    // With one of them picked the cut is against the model, whose two loose faces are open;
    // Split makes the same check.
    for (const CommandId id : {CommandId{1144}, CommandId{1724}}) {
        app().node_selection = {stairs};
        command(id);
        EXPECT_NE(state_.status_text.find(std::string(" refused: ") + kBooleanNeedsClosed +
                                          " the model has "),
                  std::string::npos)
            << id << ": " << state_.status_text;
    }
    EXPECT_EQ(state_.history.size(), 0u);
    EXPECT_EQ(model_text(), before);
}

TEST_F(SolidTools, AnOpenGroupIsRefusedWithTheConsolesSentenceNamingItsNakedEdges) {
    SceneNode* solid = state_.document.create_group(state_.document.root(), "Solid");
    test::add_box(solid->mesh, {0, 0, 0}, {2, 2, 2});
    SceneNode* open = state_.document.create_group(state_.document.root(), "Lid off");
    test::add_box(open->mesh, {1, 1, 1}, {3, 3, 3});
    // Take the top off the second box: four naked edges round its rim.
    for (std::uint32_t f = 0; f < open->mesh.faces().size(); ++f)
        if (open->mesh.face_alive(f) && open->mesh.faces()[f].normal.z > 0.9f)
            open->mesh.erase_face(f);
    const std::string before = model_text();
    app().node_selection = {solid, open};
    command(1627);
    EXPECT_EQ(state_.status_text, std::string("Union refused: ") + kBooleanNeedsClosed +
                                      " \xc2\xab"
                                      "Lid off\xc2\xbb has 4 naked edge(s).");
    EXPECT_EQ(state_.history.size(), 0u);
    EXPECT_EQ(model_text(), before);
    // One group against an open model: the model is named.
    state_.document.root()->children.clear();
    app().node_selection.clear();
    test::add_box(*state_.root_mesh, {0, 0, 0}, {2, 2, 2});
    const std::uint32_t top = [&] {
        for (std::uint32_t f = 0; f < state_.root_mesh->faces().size(); ++f)
            if (state_.root_mesh->face_alive(f) && state_.root_mesh->faces()[f].normal.z > 0.9f)
                return f;
        return 0u;
    }();
    state_.root_mesh->erase_face(top);
    SceneNode* cutter = state_.document.create_group(state_.document.root(), "Cutter");
    test::add_box(cutter->mesh, {1, 1, 1}, {3, 3, 3});
    app().node_selection = {cutter};
    command(1144);
    EXPECT_EQ(state_.status_text.rfind(
                  std::string("Subtract refused: ") + kBooleanNeedsClosed + " the model has ", 0),
              0u)
        << state_.status_text;
    EXPECT_EQ(state_.history.size(), 0u);
}

TEST_F(SolidTools, ACutThatIsMadeLeavesOnlyTheGroupItCutSelected) {
    SceneNode* target = state_.document.create_group(state_.document.root(), "Block");
    test::add_box(target->mesh, {0, 0, 0}, {2, 2, 2});
    SceneNode* cutter = state_.document.create_group(state_.document.root(), "Cutter");
    test::add_box(cutter->mesh, {1, 1, 1}, {3, 3, 3});
    // Faces and edges of the model were selected too: ids of a mesh the cut does not touch,
    // which a Delete after the cut must not erase.
    test::add_box(*state_.root_mesh, {5, 0, 0}, {6, 1, 1});
    state_.selected_faces = {0, 1};
    state_.selected_edges = {0};
    app().node_selection = {cutter, target};
    command(1144);
    EXPECT_EQ(state_.status_text,
              "Solid: Subtract of the two selected groups — the first one picked cut the second "
              "(Ctrl+Z undoes)");
    EXPECT_EQ(app().node_selection, std::vector<SceneNode*>{target});
    EXPECT_TRUE(state_.selected_faces.empty());
    EXPECT_TRUE(state_.selected_edges.empty());
    EXPECT_EQ(boolean_naked_edges(target->mesh), 0u);
    EXPECT_EQ(state_.document.root()->children.size(), 1u);
}

}  // namespace
}  // namespace zelkor
