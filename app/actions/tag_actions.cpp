/*
 * Carries out the tag commands and words the status line that reports them. Typically a function
 * brings the current tag index into range, refuses cases that do not apply, hands a command object
 * to run_command and reads the outcome from the object that comes back. The current index lives in
 * chrome_input(); ensure_current_tag copies it to the tool context, which is how a changed index
 * reaches the tools. Deleting a tag or changing tag visibility is followed by a sync of the face
 * layers. Names and indices needed for the report are saved beforehand where the command may
 * change them.
 */
#include "app/actions/tag_actions.h"

#include <memory>

#include "app/actions/material_layers.h"
#include "app/app_state.h"
#include "app/services/status_texts.h"
#include "app/services/chrome_input_state.h"
#include "app/dialogs/dialogs.h"
#include "app/services/gui_services.h"
#include "app/actions/interactive_ops.h"
#include "app/selection/node_names.h"
#include "app/document/run_command.h"
#include "app/selection/window_selection.h"
#include "app/services/shell_state.h"
#include "core/commands/face_attribute_commands.h"
#include "core/commands/node_properties.h"
#include "core/commands/tag_commands.h"
#include "core/foundation/utf16_text.h"
#include "core/foundation/utf8.h"
#include "platform/gui/task_dialog.h"

namespace zelkor {

namespace {

constexpr int kMoveContentsButton = 100;

std::string entities_text(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " entity" : " entities"); }

// The index is repaired first, since a deletion can leave it past the end of the list; the face
// layers are then synced to the new list.
void after_tag_list_change() {
    ensure_current_tag();
    sync_face_layers_to_tags();
}

// A tag's raw name for the tag lines: "?" when empty, else cut to N-1 UTF-16 units and "…"
// when longer than N.
std::string tag_line_name(const std::string& name, int n) {
    if (name.empty()) return "?";
    std::u16string wide = utf8_to_utf16(name);
    truncate_with_ellipsis(wide, n);
    return utf16_to_utf8(wide);
}

// The tag suffix of the success sentences: the tag line, with Developer Info only.
std::string tag_suffix() { return developer_info_suffix(current_tag_text()); }

}  // namespace

// The tag is pushed straight into the list and not through run_command, unlike the tags that
// do_add_tag makes.
void ensure_default_tag(Document& document) {
    if (!document.tags.empty()) return;
    document.tags.push_back({"Layer0", true});
    chrome_input().current_tag = 0;
}

// After this call the list has at least one tag and the current index is valid, so callers index
// the list without a check of their own. With three tags left and a current index of 3, the index
// falls back to 0.
void ensure_current_tag() {
    AppState& s = app();
    Document& d = s.document;
    ensure_default_tag(d);
    if (chrome_input().current_tag < 0 || static_cast<std::size_t>(chrome_input().current_tag) >= d.tags.size())
        chrome_input().current_tag = 0;
    // New geometry of the tools goes on the current tag.
    s.tool_context.tag = chrome_input().current_tag;
}

std::string current_tag_display_name() {
    const auto& tags = app().document.tags;
    const std::int32_t i = chrome_input().current_tag;
    // Tested here because this function does not call ensure_current_tag and may meet an empty
    // list or an old index.
    if (i < 0 || static_cast<std::size_t>(i) >= tags.size()) return "Untagged";
    return tag_display_name(i, tags[static_cast<std::size_t>(i)].name);
}

std::string developer_info_suffix(const std::string& text) { return app().developer_info ? "   " + text : ""; }

// The tag number here is the zero-based index: a node on index 2 named Walls gives " · sel
// tag=2:Walls". An index past the list is shown without a name instead of being used to read one.
std::string selected_node_tag_suffix() {
    const AppState& s = app();
    const SceneNode* node = first_selected_node(s);
    if (!node) return "";
    const std::int32_t t = node->tag;
    if (t < 0) return " · sel tag=-1";
    const auto& tags = s.document.tags;
    if (static_cast<std::size_t>(t) >= tags.size()) return " · sel tag=" + std::to_string(t);
    return " · sel tag=" + std::to_string(t) + ":" + tag_line_name(tags[static_cast<std::size_t>(t)].name, 16);
}

std::string current_tag_text() {
    const AppState& s = app();
    // Returns before ensure_current_tag, which would add a tag to the empty list and so hide the
    // state being reported.
    if (s.document.tags.empty()) return "Tag [—] (none)" + selected_node_tag_suffix();
    ensure_current_tag();
    const auto& tags = s.document.tags;
    const std::int32_t i = chrome_input().current_tag;
    const Tag& tag = tags[static_cast<std::size_t>(i)];
    // The position is one-based, unlike the selected node's index in the suffix: index 0 of three
    // tags reads "Tag [1/3]".
    return "Tag [" + std::to_string(i + 1) + "/" + std::to_string(tags.size()) + "] " + tag_line_name(tag.name, 24) +
           " vis=" + (tag.visible ? "ON" : "OFF") + " (" + std::to_string(s.document.count_nodes_with_tag(i)) +
           " nodes) unused " + std::to_string(s.document.count_unused_tags()) + selected_node_tag_suffix();
}

// A command that ran but created nothing counts as a failure, just like a null one, and the
// current tag then stays as it was.
void do_add_tag(gui::WindowId) {
    AppState& s = app();
    auto* cmd = static_cast<EnsureTagCommand*>(
        run_command(std::make_unique<EnsureTagCommand>(&s.document, next_free_tag_name(s.document))));
    if (!cmd || !cmd->created || cmd->index < 0) {
        s.status_text = "Add tag failed";
        return;
    }
    chrome_input().current_tag = cmd->index;
    s.scene_dirty = true;
    request_repaint(s);
    s.status_text = "Tag “" + current_tag_display_name() + "” added." + tag_suffix();
}

bool confirm_delete_tag(gui::WindowId window, const std::string& name, std::uint64_t count) {
    const std::string instruction = "The tag “" + name + "” is used by " + entities_text(count) + ".";
    gui::TaskDialogSpec spec;
    spec.title = "Delete Tag";
    spec.main_instruction = instruction;
    spec.content = "Deleting the tag moves its contents to Untagged. Ctrl+Z undoes it.";
    spec.buttons = {{kMoveContentsButton, "Move contents to Untagged"}};
    spec.default_button = kMoveContentsButton;
    // Starts at 0, which differs from the button's id, so a dialog that reports no button counts
    // as a refusal.
    int pressed = 0;
    // A false return from task_dialog means it gave no answer, and the plain message box below
    // asks the same question instead.
    if (gui::task_dialog(window, spec, pressed)) return pressed == kMoveContentsButton;
    return backend().message_box(window, instruction + "\n\nMove its contents to Untagged and delete the tag?",
                                 "Delete Tag", gui::MB_OKCANCEL | gui::MB_ICONWARNING) == gui::IDOK;
}

// Without tags this only creates the default one and reports it. Otherwise the uses are counted,
// confirmed when there are any, and the deletion runs as a command.
void do_delete_tag(gui::WindowId window) {
    AppState& s = app();
    if (s.document.tags.empty()) {
        ensure_default_tag(s.document);
        s.status_text = current_tag_text();
        return;
    }
    ensure_current_tag();
    const std::int32_t i = chrome_input().current_tag;
    // Kept as a copy because after the deletion the index may name another tag or none.
    const std::string name = current_tag_display_name();
    // The test looks at the display name as well as the index, so a first tag displayed under
    // another name passes on to the deletion.
    if (i == 0 && name == "Untagged") {
        s.status_text = "Untagged cannot be deleted. Select another tag to delete.";
        return;
    }
    // Layer 0 is where untagged faces live: only the nodes on a first tag count as its uses.
    std::uint64_t uses = s.document.count_nodes_with_tag(i);
    // Faces count only from index 1 on: a first tag with 40 faces and no nodes has 0 uses and is
    // deleted without a question, while tag 1 with the same faces asks about 40 entities.
    if (i > 0) uses += s.document.count_faces_with_tag(i, s.root_mesh);
    if (uses > 0 && !confirm_delete_tag(window, name, uses)) {
        s.status_text = "Tag kept.";
        return;
    }
    auto* cmd = static_cast<DeleteTagCommand*>(
        run_command(std::make_unique<DeleteTagCommand>(&s.document, i, uses > 0, s.root_mesh)));
    if (!cmd || !cmd->deleted) {
        s.status_text = "The tag could not be deleted.";
        return;
    }
    after_tag_list_change();
    // Taken from the finished command rather than from uses, so the sentence tells what was
    // recorded as moved.
    const std::uint64_t moved = cmd->untagged_nodes.size() + cmd->faces_on_tag;
    s.status_text = "Tag “" + name + "” deleted.";
    if (moved > 0) s.status_text += " " + entities_text(moved) + " moved to Untagged.";
    s.status_text += tag_suffix();
}

// Has two outcomes: with a selected node, that node goes on the current tag; without one, hidden
// tags are shown again. A locked selection or an empty tag list stops both.
void do_assign_tag() {
    AppState& s = app();
    if (refuse_if_selection_locked(s, "Tag")) return;
    if (s.document.tags.empty()) {
        s.status_text = "Tags empty — nothing to assign";
        return;
    }
    if (SceneNode* node = first_selected_node(s)) {
        ensure_current_tag();
        auto* cmd = static_cast<SetNodeTagCommand*>(
            run_command(std::make_unique<SetNodeTagCommand>(&s.document, node, chrome_input().current_tag)));
        if (!cmd || !cmd->executed) {
            s.status_text = "Assign tag failed (node not in tree or bad tag)";
            return;
        }
        s.scene_dirty = true;
        request_repaint(s);
        s.status_text = "Assigned «" + node_display_name(s.document, *node) + "» → " + current_tag_text();
        return;
    }
    bool any_hidden = false;
    for (const Tag& t : s.document.tags) any_hidden = any_hidden || !t.visible;
    // The command runs only when some tag is hidden, so nothing is executed when there is nothing
    // to show; the status text is the same either way. Index -1 addresses all tags at once.
    if (any_hidden) {
        run_command(std::make_unique<SetTagVisibleCommand>(&s.document, -1, true));
        sync_face_layers_to_tags();
    }
    s.scene_dirty = true;
    request_repaint(s);
    s.status_text = "All tags shown." + tag_suffix();
}

void step_current_tag(std::int32_t delta) {
    AppState& s = app();
    if (s.document.tags.empty()) {
        s.status_text = "Tags empty — no active tag";
        return;
    }
    ensure_current_tag();
    const std::int64_t n = static_cast<std::int64_t>(s.document.tags.size());
    // The remainder in C++ keeps the sign of the dividend, hence the added n and second remainder:
    // from index 0 of three tags, delta -1 gives -1, then 2. The sum is taken in 64 bits so that a
    // large delta cannot overflow.
    const std::int64_t next = ((chrome_input().current_tag + static_cast<std::int64_t>(delta)) % n + n) % n;
    chrome_input().current_tag = static_cast<std::int32_t>(next);
    // The index is already in range; this call passes it to the tool context.
    ensure_current_tag();
    s.status_text = "Active tag: " + current_tag_display_name() + "." + tag_suffix();
}

// The copy becomes current only when the command reports a valid index for it; on failure the
// current tag does not change.
void do_duplicate_tag() {
    AppState& s = app();
    if (s.document.tags.empty()) {
        s.status_text = "Tags empty — nothing to duplicate";
        return;
    }
    ensure_current_tag();
    auto* cmd = static_cast<DuplicateTagCommand*>(
        run_command(std::make_unique<DuplicateTagCommand>(&s.document, chrome_input().current_tag)));
    if (!cmd || !cmd->executed || cmd->copy_index < 0) {
        s.status_text = "Duplicate tag failed";
        return;
    }
    chrome_input().current_tag = cmd->copy_index;
    ensure_current_tag();  // new geometry of the tools goes on the copy
    request_repaint(s);
    s.status_text = "Tag duplicated as “" + current_tag_display_name() + "”." + tag_suffix();
}

// The flag as_new changes only the wording of the prompt. The tag already exists by then, so
// cancelling leaves it in the list under the name it has.
void do_rename_tag(gui::WindowId, bool as_new) {
    AppState& s = app();
    ensure_current_tag();
    const std::int32_t i = chrome_input().current_tag;
    // A copy, not a reference: it is compared with the new name after the prompt has closed.
    const std::string old_name = s.document.tags[static_cast<std::size_t>(i)].name;
    std::string typed = old_name;
    if (!prompt_text(as_new ? "New Tag" : "Rename Tag", "Tag name:", typed, as_new ? "Add" : "Rename")) {
        s.status_text = "Rename tag cancelled";
        return;
    }
    // Index i tells which tag is being renamed, so that its own present name is not taken for a
    // clash.
    std::string name = unique_tag_name(utf8_to_utf16(typed), s.document.tags, i);
    // An empty or unchanged name runs no command and just shows the current tag line.
    if (name.empty() || name == old_name) {
        s.status_text = current_tag_text();
        return;
    }
    auto* cmd = static_cast<RenameTagCommand*>(
        run_command(std::make_unique<RenameTagCommand>(&s.document, i, std::move(name))));
    if (!cmd || !cmd->applied) {
        s.status_text = "Rename tag failed";
        return;
    }
    request_repaint(s);
    s.status_text = "Tag renamed to “" + current_tag_display_name() + "”." + tag_suffix();
}

void do_toggle_tag_visibility() {
    AppState& s = app();
    if (s.document.tags.empty()) {
        s.status_text = "Tags empty — nothing to toggle";
        return;
    }
    ensure_current_tag();
    const std::int32_t i = chrome_input().current_tag;
    // Read before the command changes it; it supplies the new state and later picks between hidden
    // and shown in the report.
    const bool was_visible = s.document.tags[static_cast<std::size_t>(i)].visible;
    // Only hiding is refused: a first tag that is already hidden can still be shown.
    if (i == 0 && was_visible) {
        s.status_text =
            "Layer0 (Untagged) is always visible, whatever else is hidden: it holds everything that has no "
            "other tag. Put geometry on another tag to hide it.";
        return;
    }
    auto* cmd = static_cast<SetTagVisibleCommand*>(
        run_command(std::make_unique<SetTagVisibleCommand>(&s.document, i, !was_visible)));
    sync_face_layers_to_tags();
    if (!cmd || !cmd->applied) {
        s.status_text = "Toggle tag vis failed";
        return;
    }
    s.status_text = "Tag “" + tag_display_name(static_cast<std::uint64_t>(i), s.document.tags[static_cast<std::size_t>(i)].name) +
                    (was_visible ? "” hidden." : "” shown.") + tag_suffix();
}

void do_toggle_layer_visibility() {
    AppState& s = app();
    const std::int32_t layer = active_layer();
    Mesh& mesh = s.root_mesh ? *s.root_mesh : s.document.model_mesh();
    // As with tags, only hiding is refused, so a hidden layer 0 can be shown again.
    if (layer == 0 && mesh.is_layer_visible(0)) {
        s.status_text =
            "Layer 0 is the default layer and is always visible: every face starts on it. Assign faces to "
            "another layer to hide them.";
        return;
    }
    auto* cmd = static_cast<SetLayerVisibleCommand*>(
        run_command(std::make_unique<SetLayerVisibleCommand>(&mesh, layer, !mesh.is_layer_visible(layer))));
    if (!cmd || !cmd->done) {
        s.status_text = "Toggle layer vis failed";
        return;
    }
    request_repaint(s);
    // Worded after the command, so that the text can reflect the new visibility.
    s.status_text = current_layer_text() + ".";
}

void do_untag() {
    AppState& s = app();
    if (refuse_if_selection_locked(s, "Untag")) return;
    SceneNode* node = first_selected_node(s);
    if (!node) {
        s.status_text = "No selection to untag";
        return;
    }
    // Only the first selected node, even when more are selected.
    auto* cmd = static_cast<SetNodeTagCommand*>(run_command(std::make_unique<SetNodeTagCommand>(&s.document, node, -1)));
    if (!cmd || !cmd->executed) {
        s.status_text = "Untag failed (node not in tree)";
        return;
    }
    s.scene_dirty = true;
    request_repaint(s);
    s.status_text = node_display_name(s.document, *node) + " untagged." + tag_suffix();
}

}  // namespace zelkor
