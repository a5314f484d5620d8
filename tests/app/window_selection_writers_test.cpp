#include "app/selection/window_selection.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/shell/chrome_services.h"
#include "app/document/open_container.h"
#include "shell_fixture.h"
#include "tools/ring_tools.h"
#include "tools/select_tool.h"

namespace zelkor {
namespace {

class SelectionOps : public testing::ShellTest {
  protected:
    SelectionOps() {
        state_.primary_face = 4;
        state_.selected_faces = {4, 5};
        state_.selected_edges = {7};
        state_.selected_vertices = {9, 2};
        state_.selected_curve_ids = {11};
    }
    // A hidden window, so that only a repaint request makes it invalid.
    gui::WindowId hidden_main_window() {
        const gui::WindowId w = backend_.create_window(
            {"ZelkorProbe", "probe", 200, 100, false},
            [this](gui::WindowId id, std::uint32_t m, gui::WPARAM wp, gui::LPARAM lp) {
                return backend_.def_window_proc(id, m, wp, lp);
            });
        state_.main_window = w;
        return w;
    }
};

TEST_F(SelectionOps, ClearingEmptiesTheElementSelectionAndTheSelectTool) {
    const gui::WindowId w = hidden_main_window();
    ASSERT_FALSE(backend_.is_invalid(w));
    auto select = std::make_unique<SelectTool>();
    select->set_selection({4, 5}, {7});
    select->vertices = {9};
    SelectTool* tool = select.get();
    state_.active_tool = std::move(select);
    state_.active_tool_kind = kToolSelect;

    clear_element_selection(state_);
    EXPECT_EQ(state_.primary_face, -1);
    EXPECT_TRUE(state_.selected_faces.empty());
    EXPECT_TRUE(state_.selected_edges.empty());
    EXPECT_TRUE(state_.selected_vertices.empty());
    // The tool's lists go too, or its next sync would copy them back.
    EXPECT_EQ(tool->primary_face, -1);
    EXPECT_TRUE(tool->faces.empty());
    EXPECT_TRUE(tool->edges.empty());
    EXPECT_TRUE(tool->vertices.empty());
    EXPECT_TRUE(backend_.is_invalid(w));
    // Curves are not elements of the mesh selection: they stay.
    EXPECT_EQ(state_.selected_curve_ids, (std::vector<std::uint64_t>{11}));
}

TEST_F(SelectionOps, AnotherActiveToolKeepsItsState) {
    auto circle = std::make_unique<CircleTool>();
    circle->has_centre = true;
    CircleTool* tool = circle.get();
    state_.active_tool = std::move(circle);
    state_.active_tool_kind = kToolCircle;
    clear_element_selection(state_);  // no window yet: no repaint to ask for
    EXPECT_TRUE(state_.selected_faces.empty());
    EXPECT_TRUE(tool->has_centre);
    state_.active_tool.reset();
    state_.selected_faces = {1};
    clear_element_selection(state_);  // and no tool at all
    EXPECT_TRUE(state_.selected_faces.empty());
}

TEST_F(SelectionOps, ThePrimaryNodeIsTheFirstSelected) {
    EXPECT_EQ(primary_selected_node(state_), nullptr);
    SceneNode* a = state_.document.create_group(state_.document.root(), "A");
    SceneNode* b = state_.document.create_group(state_.document.root(), "B");
    state_.node_selection = {b, a};
    EXPECT_EQ(primary_selected_node(state_), b);
    // The open container counts when it is in the selection.
    state_.open_node = a;
    state_.node_selection = {a, b};
    EXPECT_EQ(primary_selected_node(state_), a);
    // Opening a container empties the node selection with the element selection.
    open_container_node(state_, b);
    EXPECT_EQ(primary_selected_node(state_), nullptr);
    EXPECT_EQ(state_.primary_face, -1);
    EXPECT_TRUE(state_.selected_vertices.empty());
}

TEST_F(SelectionOps, AnOpenedModelLeavesNoSelectionOfTheOldOne) {
    SceneNode* a = state_.document.create_group(state_.document.root(), "A");
    state_.node_selection = {a};
    state_.ring_commit_stamp = 12;
    LoadedModel model;
    adopt_opened_document(model, true, (root_ / "other.zelk").string(), 0, 0);
    EXPECT_EQ(primary_selected_node(state_), nullptr);  // the old nodes are gone
    EXPECT_EQ(state_.primary_face, -1);
    EXPECT_TRUE(state_.selected_faces.empty());
    EXPECT_TRUE(state_.selected_vertices.empty());
    EXPECT_EQ(state_.ring_commit_stamp, 0u);
}

}  // namespace
}  // namespace zelkor
