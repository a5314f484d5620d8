/*
 * Carries out the clipboard, visibility and instance edits on the application state, running model
 * changes as commands and reporting in the status line. Copy and Cut share one helper that stores
 * a clipboard record, and Paste rebuilds that record in the edited mesh. Isolate and Deep Unhide
 * All count what they hide or show, and redraw only when something changed. Pasted faces and a
 * placed instance become the new selection. The table at the end ties handler names to these
 * functions and to related actions on groups, components and definitions.
 */
#include "app/commands/edit_commands.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "app/actions/definition_actions.h"
#include "app/app_state.h"
#include "app/chrome/chrome_mouse.h"
#include "app/commands/group_commands.h"
#include "app/actions/wex_commands.h"
#include "app/commands/handler_groups.h"
#include "app/actions/interactive_ops.h"
#include "app/selection/window_selection.h"
#include "app/services/shell_state.h"
#include "app/dialogs/shell_messages.h"
#include "app/input/window_input.h"
#include "core/commands/annotation_commands.h"
#include "core/commands/curve_commands.h"
#include "core/commands/erase_commands.h"
#include "core/commands/face_clipboard.h"
#include "core/commands/history.h"
#include "core/commands/modelling_commands.h"
#include "core/commands/paste_faces.h"
#include "core/commands/scene_commands.h"
#include "core/commands/site_command.h"
#include "core/commands/tree_edits.h"
#include "core/commands/visibility.h"
#include "core/foundation/units.h"
#include "tools/inference.h"
#include "tools/select_tool.h"

namespace zelkor {

namespace {

// The common body of Copy and Cut: the target faces of the edited mesh into a new
// clipboard record. Returns the faces copied (empty when refused).
std::vector<std::uint32_t> copy_faces_to_clipboard(const char* verb, const char* command) {
    // The clipboard is assigned only after both checks have passed, so a refused Copy or Cut keeps
    // the earlier record for pasting.
    AppState& s = app();
    std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text = clipboard_refusal(s, command);
        return {};
    }
    FaceClipboard copied = build_face_clipboard(active_mesh(s), faces);
    if (copied.faces.empty()) {
        s.status_text = "Nothing to copy — the selection has no usable face";
        return {};
    }
    // Counted before the move on the next line, after which copied.faces can no longer be relied
    // on.
    const std::size_t n = copied.faces.size();
    // Each copy makes a new record instead of altering the old one, so a paste that still holds
    // the earlier record is not disturbed.
    s.edit.face_clipboard = std::make_shared<const FaceClipboard>(std::move(copied));
    s.status_text = printed("%s %zu face(s) — Ctrl+V offsets, Ctrl+Shift+V pastes in place", verb, n);
    return faces;
}

// Most handlers of the group take no argument.
template <void (*Run)()>
CommandHandler plain() {
    // Run is a template argument, so the lambda captures nothing; the window id and the argument
    // text are dropped.
    return [](gui::WindowId, const std::string&) { Run(); };
}

}  // namespace

std::string clipboard_refusal(const AppState& s, const char* command) {
    bool nodes = false;
    // Null entries and the open node do not count as a selected group, so a selection of just the
    // open node falls through to the tests below.
    for (const SceneNode* n : s.node_selection) nodes = nodes || (n != nullptr && n != s.open_node);
    // Guide index 0 is a real guide; a negative index means that none is selected.
    const bool linework = !s.selected_edges.empty() || !s.selected_vertices.empty() ||
                          !s.selected_curve_ids.empty() || s.selected_guide >= 0;
    const std::string what = command;
    // Copy and Cut take faces: a selection of something else is told so, not that it is empty.
    if (nodes) {
        // Nodes are tested before linework, so with both selected the message names groups and
        // components.
        return what + " takes faces, not groups or components — pick faces with the Select tool" +
               (what == "Copy" ? " (Move with Ctrl copies a group)" : "");
    }
    if (linework)
        return what + " takes faces, not edges or lines — pick faces with the Select tool";
    return "Nothing selected — pick faces with the Select tool first";
}

void do_copy() {
    copy_faces_to_clipboard("Copied", "Copy");
}

// The copy comes first and decides: when it returns no faces, nothing is erased. The face
// selection is cleared last, as its ids name the faces just erased.
void do_cut() {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = copy_faces_to_clipboard("Cut", "Cut");
    if (faces.empty()) return;
    erase_selected_faces(faces, "Cut");
    clear_face_selection(s);
}

void do_paste(bool in_place) {
    AppState& s = app();
    const std::shared_ptr<const FaceClipboard> clipboard = s.edit.face_clipboard;
    if (!clipboard || clipboard->faces.empty()) {
        s.status_text = "Clipboard empty — select faces and press Ctrl+C";
        return;
    }
    // The pasted faces become the selection, whose ids are the edited mesh's: the paste goes
    // there too.
    Mesh& mesh = active_mesh(s);
    // The offset is counted from the copied position, not from the last paste: a corner copied at
    // x = 2 lands at x = 3 however often it is pasted. The status text below repeats the 1.0f, so
    // the two must change together.
    const Vec3 offset = in_place ? Vec3{0.0f, 0.0f, 0.0f} : Vec3{1.0f, 0.0f, 0.0f};
    auto* c = run_recorded<PasteFacesCommand, &PasteFacesCommand::applied>(s, &mesh, clipboard, offset);
    if (!c || !c->applied || c->new_faces.empty()) {
        s.status_text = "Paste failed — nothing in the clipboard could be rebuilt";
        return;
    }
    // Copied out of the command, so the steps below do not depend on how long it lives.
    const std::vector<std::uint32_t> created = c->new_faces;
    refresh_inference_after_edit(s, mesh, created.size());
    set_selection(s, created, s.selected_edges);
    s.status_text = in_place ? printed("Pasted %zu face(s) in place", created.size())
                             : printed("Pasted %zu face(s), +X %s", created.size(),
                                       format_length_approx(1.0f, s.document.length_unit).c_str());
}

void do_isolate() {
    AppState& s = app();
    // Only the primary node is isolated, even when several are selected.
    SceneNode* node = primary_selected_node(s);
    if (!node) {
        s.status_text = "Isolate: pick a group or component first (an Outliner row, or click one in the viewport)";
        return;
    }
    if (node == s.document.root()) {
        s.status_text = "Isolate: the document root is everything, so isolating it hides nothing";
        return;
    }
    IsolateOptions options;
    // Loose faces are hidden as well, and they are taken from the root mesh, not from the mesh
    // being edited.
    options.hide_loose_geometry = true;
    options.loose_mesh = s.root_mesh;
    // Read before the run, since note_history_change is given the earlier stamp to compare the
    // history with.
    const std::uint64_t before = s.history.stamp();
    const auto run = run_site_command<IsolateSelectionCommand>(s.history, &s.document, std::vector<SceneNode*>{node},
                                                               options);
    note_history_change(s, before);
    const IsolateResult& r = run.result;
    if (!r.ok) {
        s.status_text = "Isolate “" + node->name + "” refused: " + r.message;
        return;
    }
    s.status_text = "Isolate “" + node->name + "”" +
                    printed(" · %llu node(s) and %llu loose face(s) hidden | %llu kept, %llu ancestor(s) left visible, "
                            "%llu kept under something already hidden | %llu node(s) and %llu face(s) were already "
                            "hidden and stay that way",
                            static_cast<unsigned long long>(r.hid_nodes), static_cast<unsigned long long>(r.hid_faces),
                            static_cast<unsigned long long>(r.reached),
                            static_cast<unsigned long long>(r.ancestors_kept),
                            static_cast<unsigned long long>(r.kept_under_hidden),
                            static_cast<unsigned long long>(r.already_hidden_nodes),
                            static_cast<unsigned long long>(r.already_hidden_faces)) +
                    (run.changed ? " · Ctrl+Z restores exactly these" : " · nothing to hide");
    // A run can be ok and still change nothing; the picture is then not marked for redrawing.
    if (run.changed) s.scene_dirty = true;
}

void do_deep_unhide_all() {
    AppState& s = app();
    auto command = std::make_unique<DeepUnhideAllCommand>(&s.document, s.root_mesh);
    // A dry run counts what would come back; only a command that shows something is kept.
    command->redo();
    // Read between redo and undo. With 2 nodes and one record of 3 faces and 1 edge, the count is
    // 2 + 3 + 1 = 6.
    std::size_t count = command->hidden_nodes.size();
    for (const HiddenElements& record : command->hidden) count += record.faces.size() + record.edges.size();
    // Takes the trial back, so that run_command starts from the model as it was and a count of 0
    // leaves it unchanged.
    command->undo();
    if (count > 0) {
        run_command(s, std::move(command));
        s.scene_dirty = true;
        request_repaint(s);
    }
    s.status_text = printed("Deep Unhide All: hiện lại %zu đối tượng bị ẩn", count);
    // The box needs both a backend and a main window; without them the status line alone carries
    // the count. It also opens when the count is 0.
    if (shell().backend && s.main_window)
        backend().message_box(s.main_window, printed("\nĐã tìm thấy %zu Group bị ẩn sâu\n\n", count), "Zelkor",
                              gui::MB_OK | gui::MB_ICONINFORMATION);
}

void do_place_instance() {
    AppState& s = app();
    const ComponentDefinition* definition = current_definition(s);
    if (!definition || definition->id.empty()) {
        s.status_text = "Create instance: no Place definition";
        return;
    }
    // Must come before chrome_input().current_tag is read for the command below.
    ensure_current_tag();
    const std::string id = definition->id;
    // An empty name falls back to the id: a definition with id "door_1" and no name reports
    // "Placed door_1."
    const std::string name = definition->name.empty() ? id : definition->name;
    auto* c = run_recorded<CreateInstanceCommand, &CreateInstanceCommand::executed>(
        s, &s.document, s.document.root(), id, name, Mat4{}, chrome_input().current_tag);
    if (!c || !c->executed || !c->created) {
        s.status_text = "Create instance failed";
        return;
    }
    s.node_selection = {c->created};
    s.scene_dirty = true;
    s.status_text = "Placed " + name + "." + (s.developer_info ? "   [" + id + "]" : std::string());
}

// The handlers of this group: clipboard, groups and components, delete.
void add_edit_handlers(HandlerTable& table) {
    table.emplace("do_copy", plain<do_copy>());
    table.emplace("do_cut", plain<do_cut>());
    // Exactly "1" pastes in place; any other argument, an empty one included, pastes with the
    // offset.
    table.emplace("do_paste", [](gui::WindowId, const std::string& a) { do_paste(a == "1"); });
    table.emplace("do_delete_selection", [](gui::WindowId, const std::string&) { do_delete_selection(); });
    table.emplace("hide_selection", plain<hide_selection>());
    table.emplace("unhide_selection", plain<unhide_selection>());
    table.emplace("do_unhide_last", plain<do_unhide_last>());
    table.emplace("do_isolate", plain<do_isolate>());
    table.emplace("do_toggle_hide_around", plain<do_toggle_hide_around>());
    table.emplace("do_deep_unhide_all", plain<do_deep_unhide_all>());
    table.emplace("do_place_instance", plain<do_place_instance>());
    table.emplace("do_delete_node", plain<do_delete_node>());
    // The key and the function differ in name here, as they do for do_batch_group and
    // do_clean_group_names, so a rename has to look for both.
    table.emplace("step_place_definition_category", plain<do_cycle_definition_category>());
    table.emplace("do_delete_place_definition", plain<do_delete_place_definition>());
    table.emplace("do_duplicate_definition", plain<do_duplicate_definition>());
    table.emplace("do_rename_definition", plain<do_rename_definition>());
    table.emplace("do_make_group", plain<do_make_group>());
    table.emplace("do_make_component", plain<do_make_component>());
    table.emplace("do_explode", plain<do_explode>());
    table.emplace("do_explode_nested", plain<do_explode_nested>());
    table.emplace("do_merge_node", plain<do_merge_node>());
    table.emplace("do_duplicate_node", plain<do_duplicate_node>());
    table.emplace("do_reparent_to_root", plain<do_reparent_to_root>());
    table.emplace("do_rename_node", plain<do_rename_node>());
    table.emplace("do_make_unique", plain<do_make_unique>());
    table.emplace("do_bake_transform", plain<do_bake_transform>());
    table.emplace("do_wex_replace_components", plain<do_wex_replace_components>());
    table.emplace("do_batch_group", plain<do_group_loose_pieces>());
    table.emplace("do_wex_explode", plain<do_wex_explode>());
    table.emplace("do_reset_group_axis", plain<do_reset_group_axis>());
    // The texts "1" and "2" are passed on as the numbers 1 and 2; all other text becomes 0.
    table.emplace("do_clean_group_names", [](gui::WindowId, const std::string& a) {
        do_rename_groups(a == "1" ? 1 : a == "2" ? 2 : 0);
    });
    table.emplace("do_quick_rotate", [](gui::WindowId, const std::string& a) { do_quick_rotate(a); });
}

}  // namespace zelkor
