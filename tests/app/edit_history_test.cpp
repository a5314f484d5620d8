// Undo and Redo through the window's Ctrl+Z and Ctrl+Y: nothing to step says so and keeps the
// selection; a step says what it did by the command's label, clears the face selection and,
// after a tag deletion, brings the layers' visibility back in line with the tags; the faces
// the menu commands act on.
#include "app/input/edit_history.h"

#include <gtest/gtest.h>

#include <new>

#include "app/actions/tool_switching.h"
#include "app/document/run_command.h"
#include "app/dialogs/shell_messages.h"
#include "core/commands/face_transform_commands.h"
#include "core/commands/tag_commands.h"
#include "core/commands/undo_state.h"
#include "support/box_mesh.h"
#include "tools/select_tool.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

class EditHistory : public testing::WindowInput {
  protected:
    EditHistory() { faces_ = test::add_box(*state_.root_mesh, {0, 0, 0}, {2, 3, 1}); }
    void ctrl_key(std::uint32_t vk) {
        key(VK_CONTROL);
        tap(vk);
        key(VK_CONTROL, false);
    }
    void translate() {
        run_command(std::make_unique<TranslateFacesCommand>(
            state_.root_mesh, std::vector<std::uint32_t>{faces_[0]}, Vec3{0, 0, 1}, "Push/Pull"));
    }
    std::vector<std::uint32_t> faces_;
};

// An edit that runs out of memory part way rolls back through its journal; the window
// says so in a message and keeps the model it had, with nothing to undo.
class StarvedEdit : public Command {
  public:
    explicit StarvedEdit(Mesh* m) : mesh(m) {}
    std::string label() const override { return "Push/Pull"; }
    void redo() override {
        journal_first_run(journal, *mesh, [&]() -> bool {
            mesh->add_vertex({9, 9, 9});
            throw std::bad_alloc();
        });
    }
    void undo() override { journal.undo(*mesh); }
    Mesh* mesh;
    MeshEditJournal journal;
};

TEST_F(EditHistory, AnEditOutOfMemoryKeepsTheModelAndSaysSo) {
    const std::uint64_t vertices = state_.root_mesh->count_alive_vertices();
    const std::uint64_t stamp = state_.history.stamp();
    EXPECT_EQ(run_command(std::make_unique<StarvedEdit>(state_.root_mesh)), nullptr);
    EXPECT_EQ(state_.status_text,
              "Out of memory while running Push/Pull; the model was left as it was.");
    EXPECT_EQ(state_.root_mesh->count_alive_vertices(), vertices);
    EXPECT_EQ(state_.history.stamp(), stamp);
    const std::vector<std::string> boxes = backend_.message_boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("Out of memory while running Push/Pull"), std::string::npos)
        << boxes.back();
}

TEST_F(EditHistory, NothingToStepSaysSoAndKeepsTheSelection) {
    state_.selected_faces = {faces_[1]};
    ctrl_key('Z');
    EXPECT_EQ(state_.status_text, "Nothing to undo");
    EXPECT_EQ(state_.selected_faces, (std::vector<std::uint32_t>{faces_[1]}));
    ctrl_key('Y');
    EXPECT_EQ(state_.status_text, "Nothing to redo");
    EXPECT_EQ(state_.selected_faces, (std::vector<std::uint32_t>{faces_[1]}));
}

TEST_F(EditHistory, AStepNamesTheCommandAndClearsTheFaceSelection) {
    translate();
    const Vec3 moved = state_.root_mesh->face_center(faces_[0]);
    state_.selected_faces = {faces_[1]};
    state_.primary_face = static_cast<std::int32_t>(faces_[1]);
    ctrl_key('Z');
    EXPECT_EQ(state_.status_text, "Undo: Push/Pull");
    EXPECT_TRUE(state_.selected_faces.empty());
    EXPECT_EQ(state_.primary_face, -1);
    EXPECT_LT(state_.root_mesh->face_center(faces_[0]).z, moved.z);
    ctrl_key('Y');
    EXPECT_EQ(state_.status_text, "Redo: Push/Pull");
    EXPECT_EQ(state_.root_mesh->face_center(faces_[0]), moved);
    do_redo();
    EXPECT_EQ(state_.status_text, "Nothing to redo");
    do_undo();
    do_undo();
    EXPECT_EQ(state_.status_text, "Nothing to undo");
}

TEST_F(EditHistory, UndoingATagDeletionShowsTheLayersAsTheTagsAgain) {
    state_.document.tags = {Tag{"Untagged", true}, Tag{"Walls", false}};
    state_.root_mesh->set_face_layer(faces_[0], 1);
    state_.root_mesh->set_layer_visible(1, true);  // out of step with the hidden tag
    run_command(std::make_unique<DeleteTagCommand>(&state_.document, 1, true));
    do_undo();
    EXPECT_EQ(state_.status_text, "Undo: Delete Tag");
    ASSERT_EQ(state_.document.tags.size(), 2u);
    EXPECT_FALSE(state_.root_mesh->is_layer_visible(1));
    // Another label leaves the layers alone.
    state_.root_mesh->set_layer_visible(1, true);
    translate();
    do_undo();
    EXPECT_EQ(state_.status_text, "Undo: Push/Pull");
    EXPECT_TRUE(state_.root_mesh->is_layer_visible(1));
}

// The faces a face command acts on: the selection, else the Select tool's own faces, else its
// primary face, else the selection's primary face, else none.
TEST_F(EditHistory, TheTargetFacesFollowTheSelectionThenTheSelectTool) {
    activate_tool(kToolSelect);
    auto& select = static_cast<SelectTool&>(*state_.active_tool);
    EXPECT_TRUE(target_faces().empty());
    state_.primary_face = static_cast<std::int32_t>(faces_[4]);
    EXPECT_EQ(target_faces(), (std::vector<std::uint32_t>{faces_[4]}));
    select.primary_face = static_cast<std::int32_t>(faces_[3]);
    EXPECT_EQ(target_faces(), (std::vector<std::uint32_t>{faces_[3]}));
    select.faces = {faces_[2], faces_[0]};
    EXPECT_EQ(target_faces(), (std::vector<std::uint32_t>{faces_[2], faces_[0]}));
    state_.selected_faces = {faces_[5], faces_[1], faces_[0]};
    EXPECT_EQ(target_faces(), (std::vector<std::uint32_t>{faces_[5], faces_[1], faces_[0]}));
    // With another tool the Select tool's lists are not there to ask.
    state_.selected_faces.clear();
    activate_tool(kToolLine);
    EXPECT_EQ(target_faces(), (std::vector<std::uint32_t>{faces_[4]}));
}

}  // namespace
}  // namespace zelkor
