// Lock, Unlock, Unlock All and Hide/Show of the selected group through the window's ids and
// keys: each an undoable step with its status line, refusals by name, a locked node kept.
#include "app/commands/node_commands.h"

#include <gtest/gtest.h>

#include <tuple>

#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

class NodeCommands : public testing::WindowInput {
  protected:
    NodeCommands() {
        kitchen_ = state_.document.create_group(state_.document.root(), "Kitchen");
        shelf_ = state_.document.create_group(kitchen_, "");
    }
    SceneNode* kitchen_ = nullptr;
    SceneNode* shelf_ = nullptr;
};

TEST_F(NodeCommands, LockAndUnlockTheFirstSelectedNode) {
    struct Case {
        CommandId id;
        SceneNode* selected;
        bool locked_after;
        const char* status;
    };
    const Case cases[] = {
        {1145, nullptr, false, "Lock: select a group or component first"},
        {1146, nullptr, false, "Unlock: select a group or component first"},
        {1145, kitchen_, true, "«Kitchen» locked"},
        {1145, kitchen_, true, "«Kitchen» was already locked"},
        {1146, kitchen_, false, "«Kitchen» unlocked"},
        {1145, shelf_, true, "«Group» locked"},
    };
    for (const Case& c : cases) {
        state_.node_selection.clear();
        if (c.selected) state_.node_selection = {c.selected};
        command(c.id);
        EXPECT_EQ(state_.status_text, c.status) << c.id;
        if (c.selected) {
            EXPECT_EQ(c.selected->locked, c.locked_after) << c.id;
        }
    }
    EXPECT_TRUE(state_.modified);
    // Unlock All: one undo step for every locked node; again, nothing is locked.
    kitchen_->locked = true;
    const std::size_t steps = state_.history.size();
    command(1147);
    EXPECT_EQ(state_.status_text, "Unlocked 2 object(s)");
    EXPECT_FALSE(kitchen_->locked);
    EXPECT_FALSE(shelf_->locked);
    EXPECT_EQ(state_.history.size(), steps + 1);
    command(1147);
    EXPECT_EQ(state_.status_text, "Unlock All: nothing is locked");
    state_.history.undo();
    EXPECT_TRUE(kitchen_->locked);
    EXPECT_TRUE(shelf_->locked);
}

TEST_F(NodeCommands, HideOrShowTheSelectedNode) {
    command(1721);
    EXPECT_EQ(state_.status_text, "Hide node: select a group/instance");
    state_.node_selection = {kitchen_};
    command(1721);
    EXPECT_EQ(state_.status_text, "Node «Kitchen» hidden");
    EXPECT_FALSE(kitchen_->visible);
    // Ctrl+Alt+H shows it again.
    key(VK_CONTROL);
    send(WM_SYSKEYDOWN, VK_MENU, 1 | (1 << 29));
    key('H');
    key(VK_CONTROL, false);
    send(WM_SYSKEYUP, VK_MENU, 0xC0000001);
    EXPECT_EQ(state_.status_text, "Node «Kitchen» shown");
    EXPECT_TRUE(kitchen_->visible);
    EXPECT_EQ(state_.node_selection, std::vector<SceneNode*>{kitchen_});
    // A locked node stays as it is.
    kitchen_->locked = true;
    const std::size_t steps = state_.history.size();
    command(1721);
    EXPECT_EQ(state_.status_text, "Hide: «Kitchen» is locked — Edit ▸ Unlock first");
    EXPECT_TRUE(kitchen_->visible);
    EXPECT_EQ(state_.history.size(), steps);
}

// Ctrl+Alt (and Ctrl+Alt+Shift) keys move the first selected node; each move is one undo step.
TEST_F(NodeCommands, CtrlAltKeysMoveTurnAndScaleTheSelectedNode) {
    auto ctrl_alt = [&](std::uint32_t vk, bool shift) {
        key(VK_CONTROL);
        send(WM_SYSKEYDOWN, VK_MENU, 1 | (1 << 29));
        if (shift) send(WM_KEYDOWN, VK_SHIFT, 1);
        key(vk);
        if (shift) key(VK_SHIFT, false);
        key(VK_CONTROL, false);
        send(WM_SYSKEYUP, VK_MENU, 0xC0000001);
    };
    ctrl_alt(VK_RIGHT, false);
    EXPECT_EQ(state_.status_text, "Nudge: select a group/instance");
    state_.node_selection = {kitchen_};
    struct Case {
        std::uint32_t vk;
        bool shift;
        const char* status;  // the start of the line
    };
    const Case cases[] = {
        {VK_RIGHT, false, "Nudge «Kitchen» → (0.1"},
        {VK_UP, false, "Nudge «Kitchen» → (0.1"},
        {VK_RIGHT, true, "Rotated «Kitchen» Z by +15°"},
        {VK_LEFT, true, "Rotated «Kitchen» Z by -15°"},
        {VK_PRIOR, false, "Scale «Kitchen» ×1.100 → (1.10, 1.10, 1.10)"},
        {VK_NEXT, true, "Reset scale «Kitchen» → (1.00, 1.00, 1.00)"},
        {VK_HOME, true, "Zero translation «Kitchen» → (0.00, 0.00, 0.00)"},
    };
    for (const Case& c : cases) {
        const std::size_t steps = state_.history.size();
        ctrl_alt(c.vk, c.shift);
        EXPECT_EQ(state_.status_text.rfind(c.status, 0), 0u) << state_.status_text;
        EXPECT_EQ(state_.history.size(), steps + 1) << c.status;
    }
    EXPECT_NEAR(kitchen_->transform.m[12], 0.0f, 1e-6f);
    EXPECT_NEAR(kitchen_->transform.m[13], 0.0f, 1e-6f);
    // Undo walks back through the zero translation to the nudged place.
    state_.history.undo();
    EXPECT_NEAR(kitchen_->transform.m[12], 0.1f, 1e-5f);
    EXPECT_NEAR(kitchen_->transform.m[13], 0.1f, 1e-5f);
    // A locked node is left where it is, by name.
    kitchen_->locked = true;
    for (const auto& [vk, shift, word] : {std::tuple{VK_RIGHT, false, "Move"}, std::tuple{VK_RIGHT, true, "Rotate"},
                                         std::tuple{VK_PRIOR, false, "Scale"}, std::tuple{VK_HOME, true, "Move"}}) {
        const std::size_t steps = state_.history.size();
        ctrl_alt(vk, shift);
        EXPECT_EQ(state_.status_text, std::string(word) + ": «Kitchen» is locked — Edit ▸ Unlock first");
        EXPECT_EQ(state_.history.size(), steps);
    }
}

}  // namespace
}  // namespace zelkor
