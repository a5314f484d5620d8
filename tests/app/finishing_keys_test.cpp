// Enter finishes the clicked paths of the Knife (a cut) and of Follow Me (a sweep), as their
// prompts say; a path of one point passes Enter on; Esc ends Place component, as its status
// says. A new model or a tool change leaves no marker, anchor or gesture of the old one
// behind.
#include <gtest/gtest.h>

#include <cmath>

#include "app/actions/tool_switching.h"
#include "app/document/document_files.h"
#include "app/update/update_restore.h"
#include "core/persist/native_file.h"
#include "support/box_mesh.h"
#include "tools/cut_tools.h"
#include "tools/follow_me_tool.h"
#include "tools/inference.h"
#include "tools/line_tool.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

class FinishingKeys : public testing::WindowInput {
  protected:
    FinishingKeys() {
        state_.main_window = window_;
        state_.view_camera.eye = {1, -9, 7};
        state_.view_camera.target = {1, 0.5f, 0};
        state_.view_camera.up = {0, 0, 1};
        test::add_box(*state_.root_mesh, {0, 0, 0}, {2, 3, 1});
        state_.root_mesh->link_shared_edges();
        rebuild_inference_with_index(state_.inference, *state_.root_mesh);
    }
    void click(Vec3 at, WPARAM modifiers = 0) {
        const auto p = pixel_of(at);
        move(p[0], p[1]);
        press(p[0], p[1], modifiers);
        release(p[0], p[1], modifiers);
    }
};

TEST_F(FinishingKeys, EnterCutsTheKnifePathDrawnSoFar) {
    activate_tool(kToolKnife);
    auto& knife = static_cast<KnifeTool&>(*state_.active_tool);
    click({0.0f, 1.5f, 1.0f}, MK_CONTROL);
    tap(VK_RETURN);  // one point: nothing to cut yet
    EXPECT_EQ(knife.points.size(), 1u);
    click({2.0f, 1.5f, 1.0f}, MK_CONTROL);
    ASSERT_EQ(knife.points.size(), 2u);
    const std::uint64_t stamp = state_.history.stamp();
    tap(VK_RETURN);
    EXPECT_TRUE(knife.points.empty());
    EXPECT_NE(state_.history.stamp(), stamp);
    EXPECT_EQ(state_.status_text, knife.prompt());
}

TEST_F(FinishingKeys, EnterSweepsTheFollowMeProfileAlongTheClickedPath) {
    activate_tool(kToolFollowMe);
    auto& follow = static_cast<FollowMeTool&>(*state_.active_tool);
    click({1.0f, 0.0f, 0.5f});  // the front face is the profile
    ASSERT_NE(follow.profile, -1);
    click({1.0f, -1.0f, 0.0f}, MK_CONTROL);
    const std::uint64_t before = state_.history.stamp();
    tap(VK_RETURN);  // one point: no path yet
    EXPECT_EQ(follow.clicked_path.size(), 1u);
    EXPECT_EQ(state_.history.stamp(), before);
    // Out along the face's normal, then a turn: a sweep, not a push.
    click({1.0f, -2.0f, 0.0f}, MK_CONTROL);
    click({2.0f, -3.0f, 0.0f}, MK_CONTROL);
    ASSERT_EQ(follow.clicked_path.size(), 3u);
    const std::uint64_t faces = state_.root_mesh->count_alive_faces();
    tap(VK_RETURN);
    EXPECT_NE(state_.history.stamp(), before);
    EXPECT_TRUE(follow.swept);
    EXPECT_NEAR(follow.swept_length, 1.0f + std::sqrt(2.0f), 0.05f);
    EXPECT_GT(state_.root_mesh->count_alive_faces(), faces);
    EXPECT_TRUE(follow.clicked_path.empty());
    EXPECT_EQ(follow.profile, -1);
    EXPECT_EQ(state_.status_text, follow.prompt());
}

// "Click to place another; Esc or Space ends": either key leaves Place component for the
// Select tool; typed text goes first, as with every tool.
TEST_F(FinishingKeys, EscOrSpaceEndsPlaceComponent) {
    for (const std::uint32_t key : {VK_ESCAPE, VK_SPACE}) {
        SCOPED_TRACE(key);
        activate_tool(kToolPlaceComponent);
        ASSERT_EQ(state_.active_tool_kind, kToolPlaceComponent);
        tap(key);
        EXPECT_EQ(state_.active_tool_kind, kToolSelect);
    }
    // In an open group the first Esc ends the tool, and only the next closes the group.
    auto group = std::make_unique<SceneNode>();
    group->name = "G";
    SceneNode* open = group.get();
    state_.document.root()->children.push_back(std::move(group));
    state_.open_node = open;
    activate_tool(kToolPlaceComponent);
    tap(VK_ESCAPE);
    EXPECT_EQ(state_.active_tool_kind, kToolSelect);
    EXPECT_EQ(state_.open_node, open);
}

TEST_F(FinishingKeys, ANewOrOpenedModelLeavesNoMarkerOrGestureOfTheOldOne) {
    const std::string path = (root_ / "other.zelk").string();
    {
        Document other;
        test::add_box(other.model_mesh(), {0, 0, 0}, {1, 1, 1});
        ASSERT_TRUE(save_native_model(path, other, MaterialLibrary{}, nullptr));
    }
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "Open" : "New");
        activate_tool(kToolLine);
        state_.modified = false;
        click({-3.0f, -1.0f, 0.0f});
        const auto mid = pixel_of({1.0f, 0.0f, 1.0f});
        move(mid[0] + 2, mid[1] + 2);
        ASSERT_EQ(state_.hover_snap.kind, 2);
        ASSERT_TRUE(static_cast<LineTool&>(*state_.active_tool).drawing);
        if (open)
            ASSERT_TRUE(open_and_check_current(path));
        else
            do_new_document();
        EXPECT_EQ(state_.hover_snap.kind, 0);
        EXPECT_FALSE(state_.inference.anchor.has_value());
        EXPECT_FALSE(static_cast<LineTool&>(*state_.active_tool).drawing);
        // The next model for the Open round: the box again.
        test::add_box(*state_.root_mesh, {0, 0, 0}, {2, 3, 1});
        state_.root_mesh->link_shared_edges();
        rebuild_inference_with_index(state_.inference, *state_.root_mesh);
    }
}

TEST_F(FinishingKeys, AToolChangeLeavesNoMarkerOfTheOldTool) {
    for (const ToolKind next : {kToolSelect, kToolRectangle}) {
        activate_tool(kToolLine);
        click({-3.0f, -1.0f, 0.0f});
        const auto mid = pixel_of({1.0f, 0.0f, 1.0f});
        move(mid[0] + 2, mid[1] + 2);
        ASSERT_EQ(state_.hover_snap.kind, 2);
        activate_tool(next);
        EXPECT_EQ(state_.hover_snap.kind, 0) << next;
        EXPECT_FALSE(state_.inference.anchor.has_value()) << next;
    }
}

}  // namespace
}  // namespace zelkor
