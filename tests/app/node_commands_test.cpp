// Lock, Unlock, Unlock All and Hide/Show of the selected group through the window's ids and
// keys: each an undoable step with its status line, refusals by name, a locked node kept.
#include "app/node_commands.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zelkor
