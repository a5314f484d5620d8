#include "app/actions/tag_actions.h"

#include <memory>

#include "app/app_state.h"
#include "app/chrome_mouse.h"
#include "app/gui_services.h"
#include "app/interactive_ops.h"
#include "app/node_commands.h"
#include "app/run_command.h"
#include "app/selection_sets.h"
#include "app/shell.h"
#include "core/commands/node_properties.h"
#include "core/commands/tag_commands.h"
#include "platform/gui/task_dialog.h"

namespace zelkor {

namespace {

constexpr int kMoveContentsButton = 100;

std::string entities_text(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " entity" : " entities"); }

// The note on the first selected node's tag that closes the tag summary.
std::string selected_node_tag_note(const AppState& s) {
    const SceneNode* node = first_selected_node(s);
    if (!node) return "";
    const auto& tags = s.document.tags;
    if (node->tag < 0 || static_cast<std::size_t>(node->tag) >= tags.size()) return " · selection: Untagged";
    const std::size_t t = static_cast<std::size_t>(node->tag);
    return " · selection: " + tag_display_name(node->tag, tags[t].name);
}

void after_tag_list_change(AppState& s) {
    ensure_current_tag();
    if (SceneNode* root = s.document.root()) sync_face_layers_to_tags(s.document, *root);
    s.scene_dirty = true;
    request_repaint(s);
}

}  // namespace

std::string tag_display_name(std::int32_t, const std::string& name) {
    return name.empty() || name == "Layer0" ? "Untagged" : name;
}

void ensure_default_tag(Document& document) {
    if (document.tags.empty()) document.tags.push_back({"Layer0", true});
}

std::string current_tag_display_name() {
    const auto& tags = app().document.tags;
    const std::int32_t i = chrome_input().current_tag;
    if (i < 0 || static_cast<std::size_t>(i) >= tags.size()) return "Untagged";
    return tag_display_name(i, tags[static_cast<std::size_t>(i)].name);
}

std::string developer_info_suffix(const std::string& text) { return app().developer_info ? "   " + text : ""; }

std::string tag_status_text() {
    const AppState& s = app();
    const auto& tags = s.document.tags;
    const std::string note = selected_node_tag_note(s);
    if (tags.empty()) return "Tag [—] (none)" + note;
    const std::int32_t current = chrome_input().current_tag;
    const std::size_t i = current >= 0 && static_cast<std::size_t>(current) < tags.size() ? current : 0;
    // One walk of the tree counts the nodes of every tag.
    std::vector<std::uint64_t> uses(tags.size(), 0);
    std::vector<const SceneNode*> pending;
    if (const SceneNode* root = s.document.root())
        for (const auto& c : root->children) pending.push_back(c.get());
    while (!pending.empty()) {
        const SceneNode* n = pending.back();
        pending.pop_back();
        if (n->tag >= 0 && static_cast<std::size_t>(n->tag) < uses.size()) ++uses[static_cast<std::size_t>(n->tag)];
        for (const auto& c : n->children) pending.push_back(c.get());
    }
    std::uint64_t unused = 0;
    for (std::uint64_t u : uses) unused += u == 0;
    return "Tag [" + std::to_string(i + 1) + "/" + std::to_string(tags.size()) + "] " +
           tag_display_name(static_cast<std::int32_t>(i), tags[i].name) + " vis=" + (tags[i].visible ? "ON" : "OFF") +
           " (" + std::to_string(uses[i]) + " nodes) unused " + std::to_string(unused) + note;
}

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
    s.status_text = "Tag “" + current_tag_display_name() + "” added." + developer_info_suffix(tag_status_text());
}

bool confirm_delete_tag(gui::WindowId window, const std::string& name, std::uint64_t count) {
    const std::string instruction = "The tag “" + name + "” is used by " + entities_text(count) + ".";
    gui::TaskDialogSpec spec;
    spec.title = "Delete Tag";
    spec.main_instruction = instruction;
    spec.content = "Deleting the tag moves its contents to Untagged. Ctrl+Z undoes it.";
    spec.buttons = {{kMoveContentsButton, "Move contents to Untagged"}};
    spec.default_button = kMoveContentsButton;
    int pressed = 0;
    if (gui::task_dialog(window, spec, pressed)) return pressed == kMoveContentsButton;
    return backend().message_box(window, instruction + "\n\nMove its contents to Untagged and delete the tag?",
                                 "Delete Tag", gui::MB_OKCANCEL | gui::MB_ICONWARNING) == gui::IDOK;
}

void do_delete_tag(gui::WindowId window) {
    AppState& s = app();
    if (s.document.tags.empty()) {
        ensure_default_tag(s.document);
        s.status_text = tag_status_text();
        return;
    }
    ensure_current_tag();
    const std::int32_t i = chrome_input().current_tag;
    const std::string name = current_tag_display_name();
    if (i == 0 && name == "Untagged") {
        s.status_text = "Untagged cannot be deleted. Select another tag to delete.";
        return;
    }
    // Layer 0 is where untagged faces live: only the nodes on a first tag count as its uses.
    std::uint64_t uses = s.document.count_nodes_with_tag(i);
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
    after_tag_list_change(s);
    const std::uint64_t moved = cmd->untagged_nodes.size() + cmd->faces_on_tag;
    s.status_text = "Tag “" + name + "” deleted.";
    if (moved > 0) s.status_text += " " + entities_text(moved) + " moved to Untagged.";
    s.status_text += developer_info_suffix(tag_status_text());
}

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
        s.status_text = "Assigned «" + node_display_name(s.document, *node) + "» → " + tag_status_text();
        return;
    }
    bool any_hidden = false;
    for (const Tag& t : s.document.tags) any_hidden = any_hidden || !t.visible;
    if (any_hidden) {
        run_command(std::make_unique<SetTagVisibleCommand>(&s.document, -1, true));
        if (SceneNode* root = s.document.root()) sync_face_layers_to_tags(s.document, *root);
    }
    s.scene_dirty = true;
    request_repaint(s);
    s.status_text = "All tags shown." + developer_info_suffix(tag_status_text());
}

void step_current_tag(std::int32_t delta) {
    AppState& s = app();
    if (s.document.tags.empty()) {
        s.status_text = "Tags empty — no active tag";
        return;
    }
    ensure_current_tag();
    const std::int64_t n = static_cast<std::int64_t>(s.document.tags.size());
    const std::int64_t next = ((chrome_input().current_tag + static_cast<std::int64_t>(delta)) % n + n) % n;
    chrome_input().current_tag = static_cast<std::int32_t>(next);
    ensure_current_tag();
    s.status_text = "Active tag: " + current_tag_display_name() + "." + developer_info_suffix(tag_status_text());
}

}  // namespace zelkor
