// The tag commands: names of new tags, deleting with and without the confirmation (and its
// message-box fallback), renumbering after a delete and its undo, assigning a node or
// showing every tag, stepping the current tag, duplicating, renaming, showing and hiding a
// tag or a face layer, untagging, the tag sync of every mesh, and the texts they write.
#include <gtest/gtest.h>

#include "app/actions/material_layers.h"
#include "app/actions/tag_actions.h"
#include "app/document/run_command.h"
#include "app/services/status_texts.h"
#include "app/dialogs/dialogs.h"
#include "app/chrome/chrome_mouse.h"
#include "app/input/window_input.h"
#include "core/foundation/utf16_text.h"
#include "core/foundation/utf8.h"
#include "platform/gui/headless_dialogs.h"
#include "platform/gui/task_dialog.h"
#include "app/document/document_import.h"
#include "support/box_mesh.h"
#include "support/skp_writer.h"
#include "window_input_fixture.h"

namespace zelkor::testing {
namespace {

// Runs tag commands by handler name on a model whose list starts with "Layer0" alone. Questions
// asked by task dialog are recorded in shown_ and answered from answers_, so a test queues its
// answer before it runs the command.
class Tags : public WindowInput {
  protected:
    Tags() {
        // The current tag lives in the chrome input and not in state_, so without this reset it
        // would carry over from the test before.
        reset_chrome_input();
        state_.main_window = window_;
        state_.developer_info = false;
        state_.document.tags = {{"Layer0", true}};
        // The task dialog answers from the script (Cancel when it is empty).
        gui::set_task_dialog_runner([this](gui::WindowId, const gui::TaskDialogSpec& spec, int& pressed) {
            // Returning false tells the caller that no task dialog could be shown, which sends it
            // to the message box.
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
    // The runner holds a pointer to this fixture and must not outlive it.
    ~Tags() override { gui::set_task_dialog_runner({}); }
    std::vector<gui::TaskDialogSpec> shown_;
    std::vector<int> answers_;
    bool task_dialogs_on_ = true;
    // Adds the node straight to the tree, so no undo step is recorded and history stamps stay
    // comparable. The returned pointer stays good while the list grows, because the list moves the
    // owning pointers and not the nodes. A tag of -1 means untagged.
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
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_NE(h, nullptr) << handler;
        (*h)(window_, argument);
    }
    // Gives a reference, so a test can also set the current tag directly, even to an index past
    // the list.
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
    // The lowest free number is used, not the next after the highest: with Tag, Tag1 and Tag3
    // present the gap at 2 is filled. The new tag still goes to the end of the list.
    EXPECT_EQ(state_.document.tags.back().name, "Tag2");
    state_.history.undo();
    EXPECT_EQ(state_.document.tags.back().name, "Tag3");

    state_.developer_info = true;
    run("do_add_tag");
    // Positions in the tag line count from 1. Four tags are unused, because Layer0 is left out of
    // that figure.
    EXPECT_EQ(state_.status_text, "Tag “Tag2” added.   Tag [5/5] Tag2 vis=ON (0 nodes) unused 4");
}

TEST_F(Tags, DeleteRefusesUntaggedAndAsksOnlyWhenUsed) {
    run("do_delete_tag");
    EXPECT_EQ(state_.status_text, "Untagged cannot be deleted. Select another tag to delete.");
    EXPECT_EQ(tag_names(), (std::vector<std::string>{"Layer0"}));

    // An empty list gains "Layer0" and nothing is deleted.
    state_.document.tags.clear();
    run("do_delete_tag");
    EXPECT_EQ(tag_names(), (std::vector<std::string>{"Layer0"}));
    // Nothing was deleted, so the status shows the line of the current tag instead of a deletion
    // message.
    EXPECT_EQ(state_.status_text, "Tag [1/1] Layer0 vis=ON (0 nodes) unused 0");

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
    // 100 is the id of the button that moves the contents, checked against the recorded dialog
    // below.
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
    // The current index pointed at the deleted tag, so it falls back to tag 0.
    EXPECT_EQ(current(), 0);

    run("do_undo");
    EXPECT_EQ(tag_names(), (std::vector<std::string>{"Layer0", "Walls"}));
    // Undo has to restore the node's tag as well as the list entry; the list alone would leave the
    // group untagged.
    EXPECT_EQ(group->tag, 1);
}

TEST_F(Tags, CancelledOrRefusedConfirmationKeepsTheTag) {
    state_.document.tags.push_back({"Walls", true});
    Mesh& m = *state_.root_mesh;
    // Faces count as entities too: the six faces of the box on layer 1 give the 6 in the question,
    // with no node on the tag.
    for (std::uint32_t f : test::add_box(m, {0, 0, 0}, {1, 1, 1})) m.set_face_layer(f, 1);
    current() = 1;
    // The stamp changes with each recorded step, so an equal stamp at the end proves that neither
    // cancelled attempt reached the history.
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
    // All six faces are back on layer 0, which is how a face is untagged; a node gets -1 instead.
    EXPECT_EQ(m.max_face_layer(), 0u);
}

// Tags are referred to by index, so removing one must shift the references above it. With B at
// index 2 deleted, whatever was on 2 becomes untagged and whatever was on 3 moves to 2, where C
// now stands. One face and one node were on B, which makes the two entities of the message.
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
    // With no node selected the same command shows every tag instead of assigning one.
    run("do_assign_tag");
    EXPECT_TRUE(state_.document.tags[1].visible);
    EXPECT_EQ(state_.status_text, "All tags shown.");
    const std::uint64_t after_show = state_.history.stamp();
    EXPECT_NE(after_show, stamp);
    run("do_assign_tag");  // nothing hidden: nothing recorded, the same text
    // An unchanged stamp shows that a command with nothing to do leaves no empty undo step behind.
    EXPECT_EQ(state_.history.stamp(), after_show);
    EXPECT_EQ(state_.status_text, "All tags shown.");

    SceneNode* group = add_node("Porch");
    state_.node_selection = {group};
    current() = 1;
    run("do_assign_tag");
    EXPECT_EQ(group->tag, 1);
    // The line is written after the assignment, so it already counts the node on Walls. The last
    // part gives the index and name of the selected node's tag.
    EXPECT_EQ(state_.status_text, "Assigned «Porch» → Tag [2/2] Walls vis=ON (1 nodes) unused 0 · sel tag=1:Walls");

    // A locked node refuses the change, and the status names the node so that the user can unlock
    // it.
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
    // The rows run in order, each from the tag the one before left current: from 0 back to 2,
    // forward past the end to 0, then on to 1.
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
        // The handler takes its step as text, the form in which a command argument arrives; the
        // call on the empty list below passes a number directly.
        run("step_current_tag", std::to_string(r.delta));
        EXPECT_EQ(current(), r.current);
        EXPECT_EQ(state_.status_text, r.text);
    }
    // Stepping only changes what is current, not the model, so it must not be something that
    // Ctrl+Z takes back.
    EXPECT_EQ(state_.history.stamp(), stamp);
    state_.document.tags.clear();
    step_current_tag(1);
    EXPECT_EQ(state_.status_text, "Tags empty — no active tag");
}

TEST_F(Tags, DisplayNames) {
    EXPECT_EQ(tag_display_name(0, "Layer0"), "Untagged");
    EXPECT_EQ(tag_display_name(3, ""), "");  // only tag 0 is the default tag
    // The name alone does not make a tag the default one: "Layer0" at index 3 is shown as it is,
    // and only index 0 reads "Untagged".
    EXPECT_EQ(tag_display_name(3, "Layer0"), "Layer0");
    EXPECT_EQ(tag_display_name(1, "Walls"), "Walls");
    // The list has one tag, so index 7 is out of range and is read as tag 0.
    current() = 7;
    EXPECT_EQ(current_tag_display_name(), "Untagged");
    // The suffix is empty unless Developer Info is on, so callers can append it to a status text
    // without a test of their own.
    EXPECT_EQ(developer_info_suffix("x"), "");
    state_.developer_info = true;
    EXPECT_EQ(developer_info_suffix("x"), "   x");
    state_.document.tags.clear();
    EXPECT_EQ(current_tag_text(), "Tag [—] (none)");
}

// The keys reach the commands.
TEST_F(Tags, KeysOfTheTagCommands) {
    // The modifiers are held down around the tap, because the command is looked up from the key
    // together with the modifier state.
    const auto ctrl_shift = [&](std::uint32_t vk) {
        key(VK_CONTROL);
        key(VK_SHIFT);
        tap(vk);
        key(VK_SHIFT, false);
        key(VK_CONTROL, false);
    };
    // Two new tags leave index 2 current, which the rest of the test relies on: the group is
    // assigned to 2, the bracket keys step to 1 and back to 2, and Backspace then deletes that
    // used tag.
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
    // The answer has to be queued before the key, since the question is asked while the key is
    // being handled.
    answers_.push_back(100);
    ctrl_shift(VK_BACK);
    EXPECT_EQ(state_.status_text, "Tag “Tag1” deleted. 1 entity moved to Untagged.");
}

// A mesh with one triangle on each of the given face layers.
void add_layered_faces(Mesh& mesh, std::initializer_list<std::int32_t> layers) {
    // Each triangle starts two units after the last and is one unit wide, so no two touch. Each
    // has legs of 1 and an area of 0.50, the figure that the layer texts below add up.
    float x = 0;
    for (std::int32_t layer : layers) {
        const std::uint32_t a = mesh.add_vertex({x, 0, 0});
        const std::uint32_t b = mesh.add_vertex({x + 1, 0, 0});
        const std::uint32_t c = mesh.add_vertex({x, 1, 0});
        mesh.set_face_layer(*mesh.add_triangle(a, b, c), layer);
        x += 2;
    }
}

// The tag actions that ask for a name, with the headless dialog host answering.
class TagActions : public Tags {
  protected:
    TagActions() {
        auto host = std::make_unique<gui::HeadlessDialogHost>();
        // The dialog host is owned by the registration below; this pointer is for scripting only
        // and is good until the destructor takes the host away.
        dialogs_ = host.get();
        set_dialog_host(std::move(host));
    }
    ~TagActions() override { set_dialog_host(nullptr); }
    // The next name prompt checks its caption and OK text and then types TEXT, or cancels
    // with a null TEXT.
    void answer(const char* caption, const char* ok, const char* text, const char* initial = nullptr) {
        // The texts are copied because the script runs later, when the prompt opens, and must not
        // depend on the caller's pointers.
        const std::string typed = text ? text : "";
        const bool cancel = text == nullptr;
        const std::string cap = caption, okay = ok, first = initial ? initial : "";
        // A null initial text skips the check, so tests that do not care about the offered name
        // need not state it.
        const bool check_initial = initial != nullptr;
        dialogs_->script([=](gui::HeadlessDialog& d) {
            EXPECT_EQ(d.layout().title, cap);
            // Control 1 is the OK button and control 101 the name field.
            EXPECT_EQ(d.control(1).text, utf8_to_utf16(okay));
            if (check_initial) {
                EXPECT_EQ(d.control(101).text, utf8_to_utf16(first));
            }
            // Leaves before typing, so a cancelled prompt closes with its offered name untouched.
            if (cancel) return d.press_escape();
            d.type(101, typed);
            d.press_enter();
        });
    }
    void alt(std::uint32_t vk) {
        // Bit 29 marks Alt as held, which makes these system keys. The key-up values also set the
        // two top bits, as Windows does for a release; the last one lacks bit 29 because Alt
        // itself is then up.
        send(WM_SYSKEYDOWN, VK_MENU, 1 | (1 << 29));
        send(WM_SYSKEYDOWN, vk, 1 | (1 << 29));
        send(WM_SYSKEYUP, vk, 0xC0000001 | (1 << 29));
        send(WM_SYSKEYUP, VK_MENU, 0xC0000001);
    }
    void ctrl_shift(std::uint32_t vk) {
        key(VK_CONTROL);
        key(VK_SHIFT);
        tap(vk);
        key(VK_SHIFT, false);
        key(VK_CONTROL, false);
    }
    // The label of the step Ctrl+Z would take back.
    std::string undo_label() const {
        // The history index counts the steps in force, so the step to be undone next is the one
        // just below it.
        const Command* c = state_.history.command_at(state_.history.index() - 1);
        return c ? c->label() : "";
    }
    gui::HeadlessDialogHost* dialogs_ = nullptr;
};

TEST_F(TagActions, DuplicateAppendsACopyAndMakesItCurrent) {
    state_.document.tags = {{"Layer0", true}, {"Walls", false}};
    current() = 1;
    run("do_duplicate_tag");
    EXPECT_EQ(tag_names(), (std::vector<std::string>{"Layer0", "Walls", "Walls copy"}));
    EXPECT_FALSE(state_.document.tags[2].visible);  // the copy keeps the visibility
    EXPECT_EQ(current(), 2);
    // The drawing tools keep their own copy of the current tag, which must follow when the command
    // changes it.
    EXPECT_EQ(state_.tool_context.tag, 2);
    EXPECT_EQ(state_.status_text, "Tag duplicated as “Walls copy”.");
    // Going back to the original and copying it again meets the taken name "Walls copy", so a
    // number is added, starting at 2 and without a space.
    current() = 1;
    state_.developer_info = true;
    run("do_duplicate_tag");
    EXPECT_EQ(state_.document.tags.back().name, "Walls copy2");
    EXPECT_EQ(state_.status_text, "Tag duplicated as “Walls copy2”.   Tag [4/4] Walls copy2 vis=OFF (0 nodes) unused 3");
    run("do_undo");
    EXPECT_EQ(tag_names().size(), 3u);

    // The default tag's copy is an ordinary tag under the raw name; an index past the list
    // copies tag 0.
    current() = 9;
    state_.developer_info = false;
    run("do_duplicate_tag");
    // The copy is built from the stored name and not the shown one; otherwise it would be called
    // "Untagged copy".
    EXPECT_EQ(state_.document.tags.back().name, "Layer0 copy");
    EXPECT_EQ(state_.status_text, "Tag duplicated as “Layer0 copy”.");

    state_.document.tags.clear();
    const std::uint64_t stamp = state_.history.stamp();
    run("do_duplicate_tag");
    EXPECT_EQ(state_.status_text, "Tags empty — nothing to duplicate");
    // Deleting or renaming on an empty list first adds "Layer0"; duplicating leaves the list
    // empty.
    EXPECT_TRUE(state_.document.tags.empty());
    EXPECT_EQ(state_.history.stamp(), stamp);
}

TEST_F(TagActions, RenameTakesAFreeTrimmedNameOrShowsTheTagLine) {
    state_.document.tags = {{"Layer0", true}, {"Walls", true}, {"Roof", true}, {"Roof (2)", true}};
    // The last row keeps only a pointer into this string, so it has to live as long as the table.
    const std::string long_name(10000, 'n');
    // The rows run in order on the same tag, so each starts from the name the row before left:
    // Walls, then Facade, Roof (3), Layer0 (2) and last the long name.
    const struct {
        const char* typed;  // null: cancelled
        const char* name;   // the current tag's name afterwards
        const char* status;
        bool recorded;
    } rows[] = {
        {nullptr, "Walls", "Rename tag cancelled", false},
        {"Walls", "Walls", "Tag [2/4] Walls vis=ON (0 nodes) unused 3", false},
        {"  \t ", "Walls", "Tag [2/4] Walls vis=ON (0 nodes) unused 3", false},
        {"  Facade ", "Facade", "Tag renamed to “Facade”.", true},
        {"Roof", "Roof (3)", "Tag renamed to “Roof (3)”.", true},  // (2) is taken too
        {"Layer0", "Layer0 (2)", "Tag renamed to “Layer0 (2)”.", true},  // tag 0 holds the name
        {long_name.c_str(), nullptr, nullptr, true},               // the dialog takes 255 units
    };
    current() = 1;
    for (const auto& r : rows) {
        const std::uint64_t stamp = state_.history.stamp();
        answer("Rename Tag", "Rename", r.typed);
        run("do_rename_tag", "0");
        // No script may be left over; one that was not used would mean that the prompt never
        // opened.
        EXPECT_EQ(dialogs_->scripts_left(), 0u);
        const std::string& now = state_.document.tags[1].name;
        if (r.name) {
            EXPECT_EQ(now, r.name) << (r.typed ? r.typed : "(cancel)");
            EXPECT_EQ(state_.status_text, r.status) << now;
        } else {
            // The 10000 letters typed end as 255, cut by the dialog's field before the rename sees
            // them.
            EXPECT_EQ(now, std::string(255, 'n'));
        }
        // A cancelled, unchanged or blank name must leave no undo step, and a real change must
        // leave one.
        EXPECT_EQ(state_.history.stamp() != stamp, r.recorded) << now.substr(0, 20);
    }
    run("do_undo");
    // A single undo takes back the long name only and lands on the name of the row before it.
    EXPECT_EQ(state_.document.tags[1].name, "Layer0 (2)");
}

TEST_F(TagActions, RenameAsNewAndOnAnEmptyListPromptsForLayer0) {
    // An empty list first gains "Layer0", which the prompt offers.
    state_.document.tags.clear();
    answer("Rename Tag", "Rename", "Base", "Layer0");
    run("do_rename_tag", "0");
    // The added "Layer0" is itself renamed, so tag 0 can carry another name.
    EXPECT_EQ(tag_names(), (std::vector<std::string>{"Base"}));
    EXPECT_EQ(state_.status_text, "Tag renamed to “Base”.");

    // New Tag: the added tag is current and the prompt says so.
    run("do_add_tag");
    answer("New Tag", "Add", "Trees", "Tag");
    // The flag marks the prompt as part of adding a tag: caption and OK text differ, while the tag
    // already exists and is simply renamed.
    do_rename_tag(window_, true);
    EXPECT_EQ(tag_names(), (std::vector<std::string>{"Base", "Trees"}));

    // A name read from a damaged file (a broken UTF-8 sequence) is offered and replaced.
    state_.document.tags[1].name = "ab\xff\xfe";
    answer("Rename Tag", "Rename", "Fixed");
    run("do_rename_tag", "0");
    EXPECT_EQ(state_.document.tags[1].name, "Fixed");

    // No dialog (it could not be shown) is a cancel.
    run("do_rename_tag", "0");
    // No script is queued, so the host shows no dialog and the command has to end as if the user
    // had cancelled.
    EXPECT_EQ(state_.status_text, "Rename tag cancelled");
}

TEST_F(TagActions, ToggleTagHidesItsLayersEverywhereAndRefusesAVisibleTagZero) {
    state_.document.tags = {{"Layer0", true}, {"Walls", true}};
    add_layered_faces(*state_.root_mesh, {0, 1});
    SceneNode* group = add_node("G");
    add_layered_faces(group->mesh, {1});
    current() = 1;
    run("do_toggle_tag_visibility");
    EXPECT_FALSE(state_.document.tags[1].visible);
    // Faces are hidden through the layer with the tag's index, and each mesh keeps its own layer
    // visibility. Hiding the tag therefore has to reach the model's mesh and the group's mesh
    // alike.
    EXPECT_FALSE(state_.root_mesh->is_layer_visible(1));
    EXPECT_FALSE(group->mesh.is_layer_visible(1));
    EXPECT_EQ(state_.status_text, "Tag “Walls” hidden.");
    EXPECT_EQ(undo_label(), "Hide Tag");

    // Undo brings the tag and its face layers back.
    run("do_undo");
    EXPECT_TRUE(state_.document.tags[1].visible);
    EXPECT_TRUE(group->mesh.is_layer_visible(1));
    run("do_redo");
    // Redo must repeat the layer changes too, not only flip the flag of the tag.
    EXPECT_FALSE(group->mesh.is_layer_visible(1));
    state_.developer_info = true;
    run("do_toggle_tag_visibility");
    EXPECT_EQ(state_.status_text, "Tag “Walls” shown.   Tag [2/2] Walls vis=ON (0 nodes) unused 0");
    EXPECT_TRUE(group->mesh.is_layer_visible(1));

    // Tag 0 while visible: refused, nothing recorded; a hidden tag 0 can be shown.
    current() = 0;
    const std::uint64_t stamp = state_.history.stamp();
    run("do_toggle_tag_visibility");
    // The start and the end of the message are checked separately, which leaves the words between
    // them free.
    EXPECT_EQ(state_.status_text.rfind("Layer0 (Untagged) is always visible, ", 0), 0u) << state_.status_text;
    EXPECT_NE(state_.status_text.find(
                  ": it holds everything that has no other tag. Put geometry on another tag to hide it."),
              std::string::npos);
    EXPECT_EQ(state_.history.stamp(), stamp);
    EXPECT_TRUE(state_.document.tags[0].visible);
    // Set directly, because the command refuses to hide tag 0; this is the only way here to reach
    // the case where it shows it again.
    state_.document.tags[0].visible = false;
    state_.developer_info = false;
    run("do_toggle_tag_visibility");
    EXPECT_TRUE(state_.document.tags[0].visible);
    EXPECT_EQ(state_.status_text, "Tag “Untagged” shown.");

    state_.document.tags.clear();
    run("do_toggle_tag_visibility");
    EXPECT_EQ(state_.status_text, "Tags empty — nothing to toggle");
    EXPECT_TRUE(state_.document.tags.empty());
}

TEST_F(TagActions, ToggleLayerHidesTheActiveLayerAndRefusesAVisibleLayerZero) {
    // With the highest face layer at 3 there are four layers, 0 to 3, which is what the 4 in the
    // line further down counts.
    add_layered_faces(*state_.root_mesh, {0, 1, 2, 3});
    Mesh& m = *state_.root_mesh;
    const char* refusal =
        "Layer 0 is the default layer and is always visible: every face starts on it. Assign faces to another "
        "layer to hide them.";
    // The first two rows work on the same layer, hiding it and then showing it again. The others
    // are read as layer 0, which is visible and therefore refused.
    const struct {
        std::int32_t active;  // set before the action
        const char* status;
        std::int32_t layer;  // the layer whose visibility is then checked
        bool visible;
    } rows[] = {
        {2, "Layer 2 (hidden).", 2, false},
        {2, "Layer 2 (visible).", 2, true},
        {0, refusal, 0, true},
        {7, refusal, 0, true},   // above the highest face layer (3): layer 0
        {-1, refusal, 0, true},  // all bits set: layer 0
    };
    for (const auto& r : rows) {
        active_layer() = r.active;
        run("do_toggle_layer_visibility");
        EXPECT_EQ(state_.status_text, r.status) << r.active;
        EXPECT_EQ(m.is_layer_visible(r.layer), r.visible) << r.active;
    }
    // The three refusals recorded nothing, so the last step is still the one from the second row.
    EXPECT_EQ(undo_label(), "Show Layer");
    // A hidden layer 0 can be shown; Developer Info gives the figures.
    m.set_layer_visible(0, false);
    state_.developer_info = true;
    active_layer() = 0;
    run("do_toggle_layer_visibility");
    EXPECT_TRUE(m.is_layer_visible(0));
    // Only one of the four triangles lies on layer 0, hence one face and an area of 0.50.
    EXPECT_EQ(state_.status_text, "Layer [1/4] vis=ON faces=1 area=0.50.");
    run("do_undo");
    EXPECT_FALSE(m.is_layer_visible(0));
}

TEST_F(TagActions, UntagTakesOnlyTheFirstSelectedNode) {
    state_.document.tags = {{"Layer0", true}, {"Walls", true}};
    SceneNode* a = add_node("Porch", 1);
    SceneNode* b = add_node("Shed", 1);
    SceneNode* c = add_node("Barn", 1);
    run("do_untag");
    EXPECT_EQ(state_.status_text, "No selection to untag");
    state_.node_selection = {a, b, c};
    // Only the first entry counts, even when it is locked: the command stops there and does not go
    // on to the unlocked nodes behind it.
    a->locked = true;
    run("do_untag");
    EXPECT_EQ(state_.status_text, "Untag: «Porch» is locked — Edit ▸ Unlock first");
    EXPECT_EQ(a->tag, 1);
    a->locked = false;
    run("do_untag");
    EXPECT_EQ(a->tag, -1);
    EXPECT_EQ(b->tag, 1);
    EXPECT_EQ(c->tag, 1);
    EXPECT_EQ(state_.status_text, "Porch untagged.");
    EXPECT_EQ(undo_label(), "Untag");
    state_.developer_info = true;
    state_.node_selection = {b};
    run("do_untag");
    // Barn is still on Walls, so no tag is unused even though Shed has just left it. The current
    // tag is still 0, and the suffix shows -1 for the untagged node.
    EXPECT_EQ(state_.status_text, "Shed untagged.   Tag [1/2] Layer0 vis=ON (0 nodes) unused 0 · sel tag=-1");
    run("do_undo");
    EXPECT_EQ(b->tag, 1);
}

// The tag line allows 24 UTF-16 units and the selected-node suffix 16. A longer name keeps one
// unit less than the limit and gets an ellipsis: 30 letters become 23 and 15, while exactly 24 or
// 16 stay whole.
TEST_F(TagActions, TagLinesCutLongNamesInUtf16Units) {
    const std::string thirty(30, 'w');
    std::string accented;  // 30 two-byte characters, one UTF-16 unit each
    for (int i = 0; i < 30; ++i) accented += "\xC3\xA9";
    std::string faces;  // 20 emoji, two UTF-16 units each
    for (int i = 0; i < 20; ++i) faces += "\xF0\x9F\x98\x80";
    // Cuts by UTF-16 units to build the expected text. The counts passed must not fall inside a
    // surrogate pair, which is why the emoji row uses 22 and 14.
    const auto first_units = [](const std::string& s, std::size_t units) {
        std::u16string w = utf8_to_utf16(s);
        w.resize(units);
        return utf16_to_utf8(w);
    };
    // Byte counts would cut the accented row too early, since its 30 letters take 60 bytes. In the
    // emoji row a cut at 23 would fall in the middle of the twelfth face, so it moves back to 22.
    const struct {
        std::string name;
        std::string line;  // the name in the tag line
        std::string sel;   // the name in the selected-node suffix
    } rows[] = {
        {thirty, std::string(23, 'w') + "…", std::string(15, 'w') + "…"},
        {std::string(24, 'x'), std::string(24, 'x'), std::string(15, 'x') + "…"},
        {std::string(16, 'y'), std::string(16, 'y'), std::string(16, 'y')},
        {std::string(17, 'z'), std::string(17, 'z'), std::string(15, 'z') + "…"},
        {accented, first_units(accented, 23) + "…", first_units(accented, 15) + "…"},
        // A pair is never split: 22 units (11 faces) before the ellipsis, and 14 (7).
        {faces, first_units(faces, 22) + "…", first_units(faces, 14) + "…"},
        {"", "?", "?"},
    };
    for (const auto& r : rows) {
        state_.document.tags = {{"Layer0", true}, {r.name, false}};
        SceneNode* node = add_node("N", 1);
        state_.node_selection = {node};
        current() = 1;
        EXPECT_EQ(current_tag_text(), "Tag [2/2] " + r.line + " vis=OFF (1 nodes) unused 0 · sel tag=1:" + r.sel);
        // This frees the node, so the selection, which still holds its address, is emptied as well
        // before the next row.
        state_.document.root()->children.clear();
        state_.node_selection.clear();
    }
}

TEST_F(TagActions, TagLineCountsAndTheSelectedNodeSuffix) {
    state_.document.tags = {{"Layer0", true}, {"Walls", true}, {"Roof", false}};
    SceneNode* a = add_node("a", 1);
    add_node("b", 1);
    SceneNode* deep = state_.document.create_group(a, "c");
    deep->tag = 1;
    current() = 1;
    // Nested nodes are counted: a, b and the group c inside a make three. Only Roof is unused, as
    // Layer0 is not counted.
    EXPECT_EQ(current_tag_text(), "Tag [2/3] Walls vis=ON (3 nodes) unused 1");
    // Every negative tag reads as -1. Index 3 lies just past the three tags, so it is printed
    // without a name.
    const struct {
        std::int32_t tag;
        const char* suffix;
    } rows[] = {{-1, " · sel tag=-1"}, {-7, " · sel tag=-1"}, {3, " · sel tag=3"}, {0, " · sel tag=0:Layer0"}};
    state_.node_selection = {a};
    for (const auto& r : rows) {
        a->tag = r.tag;
        EXPECT_EQ(selected_node_tag_suffix(), r.suffix) << r.tag;
    }
    // A null first entry is no selection; an index past the list reads tag 0.
    state_.node_selection = {nullptr, a};
    EXPECT_EQ(selected_node_tag_suffix(), "");
    current() = 40;
    state_.node_selection.clear();
    // The last row left node a on tag 0, which gives Layer0 its one node, while b and c keep Walls
    // in use.
    EXPECT_EQ(current_tag_text(), "Tag [1/3] Layer0 vis=ON (1 nodes) unused 1");
    // Reading the text also repairs the index: 40 is not merely treated as 0 but written back as
    // 0.
    EXPECT_EQ(current(), 0);
    state_.document.tags.clear();
    state_.node_selection = {a};
    EXPECT_EQ(current_tag_text(), "Tag [—] (none) · sel tag=0");
    EXPECT_TRUE(state_.document.tags.empty());  // this text adds no tag
}

TEST_F(TagActions, LayerLines) {
    // Layer 1 has no face and still appears in the list, because the list runs through to the
    // highest face layer.
    add_layered_faces(*state_.root_mesh, {0, 2, 2});
    state_.root_mesh->set_layer_visible(1, false);
    EXPECT_EQ(layer_list_text(2, true),
              "Layers: L0 ON (1) area=0.50 · L1 OFF (0) area=0.00 · L2 ON (2) area=1.00 · active L2 → ON");
    const std::string hidden = layer_list_text(1, false);
    EXPECT_EQ(hidden.substr(hidden.rfind(" · active")), " · active L1 → OFF");
    active_layer() = 1;
    EXPECT_EQ(current_layer_text(), "Layer 1 (hidden)");
    state_.developer_info = true;
    EXPECT_EQ(current_layer_text(), "Layer [2/3] vis=OFF faces=0 area=0.00");
    // Layer 5 is above the highest face layer, 2, so the text falls back to layer 0.
    active_layer() = 5;
    EXPECT_EQ(current_layer_text(), "Layer [1/3] vis=ON faces=1 area=0.50");
}

TEST_F(TagActions, SyncShowsEveryMeshsLayersAsTheTagsAreShown) {
    Document& doc = state_.document;
    // The default tag is hidden here on purpose: the sync must leave layer 0 visible all the same,
    // as the first House case checks.
    doc.tags = {{"Layer0", false}, {"Walls", false}, {"Roof", true}, {"Trees", false}};
    add_layered_faces(*state_.root_mesh, {1, 3});
    SceneNode* house = doc.create_group(doc.root(), "House");
    add_layered_faces(house->mesh, {0, 2});
    SceneNode* roof = doc.create_group(house, "Roof");
    add_layered_faces(roof->mesh, {1, 5});  // layer 5 has no tag
    SceneNode* empty = doc.create_group(doc.root(), "Empty");
    // The new window copied the built-in component library; this model holds its door only.
    doc.definitions.clear();
    ComponentDefinition door;
    door.id = "door";
    add_layered_faces(door.mesh, {2, 3});
    doc.definitions.push_back(std::move(door));
    // Cleared first so that the check after the call can only be met by the sync itself.
    state_.scene_dirty = false;
    sync_face_layers_to_tags();
    EXPECT_TRUE(state_.scene_dirty);

    struct Case {
        const Mesh* mesh;
        std::int32_t layer;
        bool visible;
    };
    // The table points into the definition list, so it is built after the door has been added; a
    // later push could move the meshes.
    const Case cases[] = {
        // The model's own faces and a definition's follow their tags.
        {state_.root_mesh, 1, false},
        {state_.root_mesh, 3, false},
        {&doc.definitions[0].mesh, 2, true},
        {&doc.definitions[0].mesh, 3, false},
        // Up to the highest face layer (2): layer 1 follows Walls, 2 follows Roof, 3 is beyond.
        {&house->mesh, 0, true},
        {&house->mesh, 1, false},
        {&house->mesh, 2, true},
        {&house->mesh, 3, true},
        // Up to the last tagged layer (3); layer 5 has no tag and keeps its visibility.
        {&roof->mesh, 1, false},
        {&roof->mesh, 3, false},
        {&roof->mesh, 5, true},
        {&empty->mesh, 0, true},
    };
    // The House case for layer 3 shows the bound: Trees is hidden, but the mesh has no face above
    // layer 2, so layer 3 is not touched.
    for (const Case& c : cases) EXPECT_EQ(c.mesh->is_layer_visible(c.layer), c.visible) << c.layer;

    // Shown again everywhere when the tag is shown.
    doc.tags[1].visible = true;
    sync_face_layers_to_tags();
    EXPECT_TRUE(roof->mesh.is_layer_visible(1));
    EXPECT_TRUE(state_.root_mesh->is_layer_visible(1));
}

TEST_F(TagActions, SyncStopsAtTheFirstLayerWithoutATag) {
    // Three tags, highest face layer 5: only layers 1 and 2 change.
    state_.document.tags = {{"Layer0", false}, {"A", false}, {"B", false}};
    Mesh& m = *state_.root_mesh;
    add_layered_faces(m, {5});
    // All layers start visible, so a false afterwards can come only from the sync.
    for (std::int32_t layer = 0; layer <= 5; ++layer) m.set_layer_visible(layer, true);
    sync_face_layers_to_tags();
    // Layer 0 stays visible although its tag is hidden, layers 1 and 2 follow A and B, and 3 to 5
    // have no tag to follow.
    const bool expected[] = {true, false, false, true, true, true};
    for (std::int32_t layer = 0; layer <= 5; ++layer) EXPECT_EQ(m.is_layer_visible(layer), expected[layer]) << layer;

    // An instance's own mesh is synced, not the definition mesh it shows (that one once,
    // from the definition list).
    ComponentDefinition def;
    def.id = "d";
    add_layered_faces(def.mesh, {1});
    state_.document.definitions.push_back(std::move(def));
    SceneNode* inst = add_node("i");
    inst->kind = SceneNode::ComponentInstance;
    inst->definition_id = "d";
    // The instance's mesh uses layer 2 and the definition's layer 1, so with A shown and B hidden
    // the two results differ and show that each mesh was reached.
    add_layered_faces(inst->mesh, {2});
    state_.document.tags[1].visible = true;
    sync_face_layers_to_tags();
    EXPECT_TRUE(state_.document.definitions[0].mesh.is_layer_visible(1));
    EXPECT_FALSE(inst->mesh.is_layer_visible(2));
}

TEST_F(TagActions, SyncWalksADeepTreeWithoutRecursion) {
    state_.document.tags = {{"Layer0", true}, {"Hidden", false}};
    SceneNode* node = state_.document.root();
    // Each new group becomes the parent of the next, which makes a chain 100000 levels deep. A
    // walk that called itself once per level could run out of stack.
    for (int i = 0; i < 100000; ++i) node = state_.document.create_group(node, "");
    // Only the deepest mesh has faces to hide, so the check fails if the walk stops anywhere on
    // the way down.
    add_layered_faces(node->mesh, {1});
    sync_face_layers_to_tags();
    EXPECT_FALSE(node->mesh.is_layer_visible(1));
}

TEST_F(TagActions, KeysReachTheTagAndLayerActions) {
    state_.document.tags = {{"Layer0", true}, {"Walls", true}};
    add_layered_faces(*state_.root_mesh, {0, 1});
    current() = 1;
    // The copy lands at index 2 and becomes current, so the visibility key below and the rename at
    // the end act on it and not on Walls.
    ctrl_shift('Q');
    EXPECT_EQ(tag_names(), (std::vector<std::string>{"Layer0", "Walls", "Walls copy"}));
    alt('G');
    EXPECT_FALSE(state_.document.tags[2].visible);
    active_layer() = 1;
    alt('L');
    EXPECT_FALSE(state_.root_mesh->is_layer_visible(1));
    SceneNode* node = add_node("N", 2);
    state_.node_selection = {node};
    ctrl_shift('U');
    EXPECT_EQ(node->tag, -1);
    answer("Rename Tag", "Rename", "Glass");
    ctrl_shift('R');
    EXPECT_EQ(state_.document.tags[2].name, "Glass");
}

TEST_F(TagActions, AnSkpModelImportedIntoTheCurrentOneHidesTheFacesOfItsHiddenTags) {
    // One face on the file's hidden layer "Hidden", imported into a model whose tag list
    // already holds "Walls": the face's layer becomes 2, the index "Hidden" takes here.
    namespace skp = test::skp;
    state_.document.tags = {{"Layer0", true}, {"Walls", true}};
    skp::Entities top(9000000);
    skp::Attr on_hidden;
    // This is the id of the "Hidden" layer record in the file, not an index into the tags of the
    // open model.
    on_hidden.layer = 2;
    skp::face_with_hole(top, on_hidden);
    const skp::Bytes model = skp::model_data(
        top.record(1), skp::layers_section(skp::layer_record(1, "Layer0") + skp::layer_record(2, "Hidden", true)));
    const std::filesystem::path dir = make_private_temp("zelkor-tags");
    const auto path = dir / "hidden.skp";
    ASSERT_TRUE(skp::write_skp(path, model, {}, "21.0.339"));
    // The result is kept and asserted only after the folder has been removed, because a failed
    // assertion returns at once and would leave the files behind.
    const bool imported = import_skp_into_current(window_, path.string());
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    ASSERT_TRUE(imported);
    // Layer0 is in both lists and is not added twice; only "Hidden" is new and goes to the end, at
    // index 2.
    ASSERT_EQ(tag_names(), (std::vector<std::string>{"Layer0", "Walls", "Hidden"}));
    EXPECT_FALSE(state_.document.tags[2].visible);
    ASSERT_EQ(state_.document.root()->children.size(), 1u);
    const Mesh& group = state_.document.root()->children[0]->mesh;
    ASSERT_EQ(group.max_face_layer(), 2u);
    // Walls holds index 1 here and must stay visible: the hiding has to follow the tag's place in
    // the merged list, not its place in the file.
    EXPECT_TRUE(group.is_layer_visible(1));
    EXPECT_FALSE(group.is_layer_visible(2));
}

}  // namespace
}  // namespace zelkor::testing
