#include "app/document/open_container.h"

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/document/run_command.h"
#include "core/commands/tree_edits.h"

namespace zelkor {
namespace {

class OpenContainer : public ::testing::Test {
  protected:
    OpenContainer() {
        outer_ = s_.document.create_group(s_.document.root(), "Outer");
        inner_ = s_.document.create_group(outer_, "Inner");
        s_.selected_faces = {1, 2};
        s_.selected_edges = {3};
    }
    AppState s_;
    SceneNode* outer_ = nullptr;
    SceneNode* inner_ = nullptr;
};

TEST_F(OpenContainer, OpeningAndClosingAreUndoableSteps) {
    open_container_node(s_, outer_);
    EXPECT_EQ(s_.open_node, outer_);
    EXPECT_TRUE(s_.selected_faces.empty());
    EXPECT_TRUE(s_.selected_edges.empty());
    EXPECT_EQ(s_.status_text, "Editing «Outer» — Esc to close it");
    EXPECT_EQ(s_.history.size(), 1u);
    open_container_node(s_, inner_);
    EXPECT_EQ(s_.open_node, inner_);
    // Closing goes to the parent; closing a container below the root goes to the top level.
    close_open_container(s_);
    EXPECT_EQ(s_.open_node, outer_);
    close_open_container(s_);
    EXPECT_EQ(s_.open_node, nullptr);
    EXPECT_EQ(s_.status_text, "Closed — editing the model");
    EXPECT_EQ(s_.history.size(), 4u);
    ASSERT_NE(s_.history.command_at(3), nullptr);
    EXPECT_EQ(s_.history.command_at(3)->label(), "Close");
    EXPECT_EQ(s_.history.command_at(0)->label(), "Open");
    // Undo reopens in one step, redo closes again.
    s_.history.undo();
    EXPECT_EQ(s_.open_node, outer_);
    s_.history.undo();
    EXPECT_EQ(s_.open_node, inner_);
    s_.history.redo();
    EXPECT_EQ(s_.open_node, outer_);
    close_open_container(s_);  // nothing open after this; a further close does nothing
    const auto size = s_.history.size();
    close_open_container(s_);
    EXPECT_EQ(s_.history.size(), size);
}

TEST_F(OpenContainer, ReopeningTheOpenContainerRecordsNothing) {
    open_container_node(s_, outer_);
    open_container_node(s_, outer_);
    open_container_node(s_, nullptr);
    EXPECT_EQ(s_.history.size(), 1u);
    int calls = 0;
    OpenContainerCommand same(outer_, outer_, [&](SceneNode*) { ++calls; });
    EXPECT_TRUE(same.is_noop());
    EXPECT_EQ(OpenContainerCommand(outer_, nullptr, nullptr).label(), "Close");
    // With a tool other than Select active the hint names Space first.
    s_.active_tool_kind = kToolSelect + 1;
    open_container_node(s_, inner_);
    EXPECT_EQ(s_.status_text, "Editing «Inner» — Space then Esc to close it");
}

}  // namespace
}  // namespace zelkor

namespace zelkor {
namespace {

// Opening and closing go through the window's command road with the state they are given:
// the document counts them as edits, and the program's own state stays untouched.
TEST_F(OpenContainer, OpeningCountsAsAnEditOfTheGivenState) {
    const std::int32_t program_changes = app().change_count;
    const bool program_modified = app().modified;
    ASSERT_NE(&app(), &s_);
    open_container_node(s_, outer_);
    EXPECT_TRUE(s_.modified);
    EXPECT_TRUE(s_.modified_since_autosave);
    EXPECT_EQ(s_.change_count, 1);
    close_open_container(s_);
    EXPECT_EQ(s_.change_count, 2);
    // Nothing recorded, nothing counted.
    close_open_container(s_);
    open_container_node(s_, nullptr);
    EXPECT_EQ(s_.change_count, 2);
    EXPECT_EQ(app().change_count, program_changes);
    EXPECT_EQ(app().modified, program_modified);
}

TEST_F(OpenContainer, AnEditThatTakesTheOpenContainerAwayClosesIt) {
    open_container_node(s_, inner_);
    ASSERT_EQ(s_.open_node, inner_);
    ASSERT_NE(run_command(s_, std::make_unique<DeleteNodeCommand>(&s_.document, outer_)), nullptr);
    EXPECT_EQ(s_.open_node, nullptr);
    EXPECT_EQ(s_.change_count, 2);
    // Undo brings the group back; the edit context stays closed until the user opens it.
    const std::uint64_t stamp = s_.history.stamp();
    s_.history.undo();
    note_history_change(s_, stamp);
    EXPECT_TRUE(s_.document.contains_node(inner_));
    EXPECT_EQ(s_.open_node, nullptr);
    EXPECT_EQ(s_.change_count, 3);
}

}  // namespace
}  // namespace zelkor
