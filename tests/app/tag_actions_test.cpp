// The tag commands: names of new tags, deleting with and without the confirmation (and its
// message-box fallback), renumbering after a delete and its undo, assigning a node or
// showing every tag, stepping the current tag, and the texts they write.
#include <gtest/gtest.h>

#include "app/actions/tag_actions.h"
#include "app/chrome_mouse.h"
#include "app/window_input.h"
#include "platform/gui/task_dialog.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor::testing {
namespace {

class Tags : public WindowInput {
  protected:
    Tags() {
        reset_chrome_input();
        state_.main_window = window_;
        state_.developer_info = false;
        state_.document.tags = {{"Layer0", true}};
        // The task dialog answers from the script (Cancel when it is empty).
        gui::set_task_dialog_runner([this](gui::WindowId, const gui::TaskDialogSpec& spec, int& pressed) {
            if (!task_dialogs_on_) return false;
            shown_.push_back(spec);
            pressed = gui::IDCANCEL;
            if (!answers_.empty()) {
                pressed = answers_.front();
                answers_.erase(answers_.begin());
            }
            return true;
        });
    }
    ~Tags() override { gui::set_task_dialog_runner({}); }
    std::vector<gui::TaskDialogSpec> shown_;
    std::vector<int> answers_;
    bool task_dialogs_on_ = true;
    SceneNode* add_node(const char* name, std::int32_t tag = -1) {
        auto node = std::make_unique<SceneNode>();
        node->name = name;
        node->tag = tag;
        SceneNode* raw = node.get();
        state_.document.root()->children.push_back(std::move(node));
        return raw;
    }
    std::vector<std::string> tag_names() const {
        std::vector<std::string> out;
        for (const Tag& t : state_.document.tags) out.push_back(t.name);
        return out;
    }
    void run(const char* handler, const std::string& argument = "") {
        const CommandHandler* h = find_handler(handler);
        ASSERT_NE(h, nullptr) << handler;
        (*h)(window_, argument);
    }
    std::int32_t& current() { return chrome_input().current_tag; }
};

TEST_F(Tags, AddTakesTheFirstFreeNameAndMakesItCurrent) {
    run("do_add_tag");
    EXPECT_EQ(state_.status_text, "Tag “Tag” added.");
    run("do_add_tag");
    EXPECT_EQ(tag_names(), (std::vector<std::string>{"Layer0", "Tag", "Tag1"}));
    EXPECT_EQ(current(), 2);
    EXPECT_EQ(state_.status_text, "Tag “Tag1” added.");
    state_.document.tags.push_back({"Tag3", true});
    run("do_add_tag");
    EXPECT_EQ(state_.document.tags.back().name, "Tag2");
    state_.history.undo();
    EXPECT_EQ(state_.document.tags.back().name, "Tag3");

    state_.developer_info = true;
    run("do_add_tag");
    EXPECT_EQ(state_.status_text, "Tag “Tag2” added.   Tag [5/5] Tag2 vis=ON (0 nodes) unused 5");
}

TEST_F(Tags, DeleteRefusesUntaggedAndAsksOnlyWhenUsed) {
    run("do_delete_tag");
    EXPECT_EQ(state_.status_text, "Untagged cannot be deleted. Select another tag to delete.");
    EXPECT_EQ(tag_names(), (std::vector<std::string>{"Layer0"}));

    // An empty list gains "Layer0" and nothing is deleted.
    state_.document.tags.clear();
    run("do_delete_tag");
    EXPECT_EQ(tag_names(), (std::vector<std::string>{"Layer0"}));
    EXPECT_EQ(state_.status_text, "Tag [1/1] Untagged vis=ON (0 nodes) unused 1");

    // Unused: no question, no moved count.
    state_.document.tags.push_back({"Spare", true});
    current() = 1;
    run("do_delete_tag");
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(state_.status_text, "Tag “Spare” deleted.");
    EXPECT_EQ(tag_names(), (std::vector<std::string>{"Layer0"}));
}

TEST_F(Tags, DeleteOfAUsedTagAsksAndMovesItsContents) {
    state_.document.tags.push_back({"Walls", true});
    SceneNode* group = add_node("G", 1);
    current() = 1;
    answers_.push_back(100);
    run("do_delete_tag");
    ASSERT_EQ(shown_.size(), 1u);
    const gui::TaskDialogSpec& d = shown_[0];
    EXPECT_EQ(d.title, "Delete Tag");
    EXPECT_EQ(d.main_instruction, "The tag “Walls” is used by 1 entity.");
    EXPECT_EQ(d.content, "Deleting the tag moves its contents to Untagged. Ctrl+Z undoes it.");
    ASSERT_EQ(d.buttons.size(), 1u);
    EXPECT_EQ(d.buttons[0], (std::pair<int, std::string>{100, "Move contents to Untagged"}));
    EXPECT_EQ(d.default_button, 100);
    EXPECT_EQ(state_.status_text, "Tag “Walls” deleted. 1 entity moved to Untagged.");
    EXPECT_EQ(group->tag, -1);
    EXPECT_EQ(current(), 0);

    run("do_undo");
    EXPECT_EQ(tag_names(), (std::vector<std::string>{"Layer0", "Walls"}));
    EXPECT_EQ(group->tag, 1);
}

TEST_F(Tags, CancelledOrRefusedConfirmationKeepsTheTag) {
    state_.document.tags.push_back({"Walls", true});
    Mesh& m = *state_.root_mesh;
    for (std::uint32_t f : test::add_box(m, {0, 0, 0}, {1, 1, 1})) m.set_face_layer(f, 1);
    current() = 1;
    const std::uint64_t stamp = state_.history.stamp();
    run("do_delete_tag");  // an empty script is Cancel (Esc, the close box)
    EXPECT_EQ(shown_.back().main_instruction, "The tag “Walls” is used by 6 entities.");
    EXPECT_EQ(state_.status_text, "Tag kept.");
    // Without task dialogs a message box asks instead.
    task_dialogs_on_ = false;
    backend_.script_message_box(gui::IDCANCEL);
    run("do_delete_tag");
    ASSERT_FALSE(backend_.message_boxes().empty());
    EXPECT_EQ(backend_.message_boxes().back(),
              "Delete Tag|The tag “Walls” is used by 6 entities.\n\nMove its contents to Untagged and delete the tag?");
    EXPECT_EQ(state_.status_text, "Tag kept.");
    EXPECT_EQ(state_.history.stamp(), stamp);
    EXPECT_EQ(tag_names().size(), 2u);

    backend_.script_message_box(gui::IDOK);
    run("do_delete_tag");
    EXPECT_EQ(state_.status_text, "Tag “Walls” deleted. 6 entities moved to Untagged.");
    EXPECT_EQ(m.max_face_layer(), 0u);
}

TEST_F(Tags, DeletingTagTwoOfFourRenumbersFacesAndNodes) {
    state_.document.tags = {{"Layer0", true}, {"A", true}, {"B", true}, {"C", true}};
    Mesh& m = *state_.root_mesh;
    const std::vector<std::uint32_t> faces = test::add_box(m, {0, 0, 0}, {1, 1, 1});
    m.set_face_layer(faces[0], 2);
    m.set_face_layer(faces[1], 3);
    SceneNode* on_c = add_node("c", 3);
    SceneNode* on_b = add_node("b", 2);
    current() = 2;
    answers_.push_back(100);
    run("do_delete_tag");
    EXPECT_EQ(state_.status_text, "Tag “B” deleted. 2 entities moved to Untagged.");
    EXPECT_EQ(m.faces()[faces[0]].layer, 0);
    EXPECT_EQ(m.faces()[faces[1]].layer, 2);
    EXPECT_EQ(on_c->tag, 2);
    EXPECT_EQ(on_b->tag, -1);
}

TEST_F(Tags, AssignPutsTheNodeOnTheCurrentTagElseShowsEveryTag) {
    state_.document.tags.push_back({"Walls", false});
    const std::uint64_t stamp = state_.history.stamp();
    run("do_assign_tag");
    EXPECT_TRUE(state_.document.tags[1].visible);
    EXPECT_EQ(state_.status_text, "All tags shown.");
    const std::uint64_t after_show = state_.history.stamp();
    EXPECT_NE(after_show, stamp);
    run("do_assign_tag");  // nothing hidden: nothing recorded, the same text
    EXPECT_EQ(state_.history.stamp(), after_show);
    EXPECT_EQ(state_.status_text, "All tags shown.");

    SceneNode* group = add_node("Porch");
    state_.node_selection = {group};
    current() = 1;
    run("do_assign_tag");
    EXPECT_EQ(group->tag, 1);
    EXPECT_EQ(state_.status_text, "Assigned «Porch» → Tag [2/2] Walls vis=ON (1 nodes) unused 1 · selection: Walls");

    group->locked = true;
    run("do_assign_tag");
    EXPECT_EQ(state_.status_text, "Tag: «Porch» is locked — Edit ▸ Unlock first");

    state_.document.tags.clear();
    group->locked = false;
    run("do_assign_tag");
    EXPECT_EQ(state_.status_text, "Tags empty — nothing to assign");
}

TEST_F(Tags, SteppingWrapsBothWays) {
    state_.document.tags = {{"Layer0", true}, {"A", true}, {"B", true}};
    const std::uint64_t stamp = state_.history.stamp();
    const struct {
        int delta;
        int current;
        const char* text;
    } rows[] = {
        {-1, 2, "Active tag: B."},
        {1, 0, "Active tag: Untagged."},
        {1, 1, "Active tag: A."},
    };
    for (const auto& r : rows) {
        run("step_current_tag", std::to_string(r.delta));
        EXPECT_EQ(current(), r.current);
        EXPECT_EQ(state_.status_text, r.text);
    }
    EXPECT_EQ(state_.history.stamp(), stamp);
    state_.document.tags.clear();
    step_current_tag(1);
    EXPECT_EQ(state_.status_text, "Tags empty — no active tag");
}

TEST_F(Tags, DisplayNames) {
    EXPECT_EQ(tag_display_name(0, "Layer0"), "Untagged");
    EXPECT_EQ(tag_display_name(3, ""), "Untagged");
    EXPECT_EQ(tag_display_name(1, "Walls"), "Walls");
    current() = 7;
    EXPECT_EQ(current_tag_display_name(), "Untagged");
    EXPECT_EQ(developer_info_suffix("x"), "");
    state_.developer_info = true;
    EXPECT_EQ(developer_info_suffix("x"), "   x");
    state_.document.tags.clear();
    EXPECT_EQ(tag_status_text(), "Tag [—] (none)");
}

// The keys reach the commands.
TEST_F(Tags, KeysOfTheTagCommands) {
    const auto ctrl_shift = [&](std::uint32_t vk) {
        key(VK_CONTROL);
        key(VK_SHIFT);
        tap(vk);
        key(VK_SHIFT, false);
        key(VK_CONTROL, false);
    };
    ctrl_shift('N');
    ctrl_shift('N');
    EXPECT_EQ(tag_names(), (std::vector<std::string>{"Layer0", "Tag", "Tag1"}));
    SceneNode* group = add_node("G");
    state_.node_selection = {group};
    ctrl_shift('K');
    EXPECT_EQ(group->tag, 2);
    ctrl_shift(VK_OEM_4);
    EXPECT_EQ(current(), 1);
    ctrl_shift(VK_OEM_6);
    EXPECT_EQ(current(), 2);
    answers_.push_back(100);
    ctrl_shift(VK_BACK);
    EXPECT_EQ(state_.status_text, "Tag “Tag1” deleted. 1 entity moved to Untagged.");
}

}  // namespace
}  // namespace zelkor::testing
