#include "app/commands/edit_commands.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "app/actions/definition_actions.h"
#include "app/app_state.h"
#include "app/chrome/chrome_mouse.h"
#include "app/actions/clear_annotations.h"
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

void rebuild_inference(AppState& s) { rebuild_inference_with_index(s.inference, active_mesh(s)); }

bool face_hidden(const Mesh& mesh, std::uint32_t f) {
    return f < mesh.faces().size() && mesh.faces()[f].alive && !mesh.faces()[f].visible;
}

// Every hidden node below the root, depth first, parents first; the nodes below a hidden
// node are looked at too.
std::vector<SceneNode*> collect_hidden_nodes(const Document& document) {
    std::vector<SceneNode*> out;
    if (!document.root()) return out;
    std::vector<SceneNode*> stack;
    const auto push_children = [&](SceneNode* n) {
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            if (*it) stack.push_back(it->get());
    };
    push_children(document.root());
    while (!stack.empty()) {
        SceneNode* n = stack.back();
        stack.pop_back();
        if (!n->visible) out.push_back(n);
        push_children(n);
    }
    return out;
}

// The mesh counts while it is the root model's or one the document shows.
bool mesh_is_live(AppState& s, const Mesh* mesh) {
    if (!mesh) return false;
    if (mesh == s.root_mesh) return true;
    std::vector<VisibleMesh> shown;
    s.document.collect_visible_meshes(shown, s.root_mesh);
    return std::any_of(shown.begin(), shown.end(), [&](const VisibleMesh& v) { return v.mesh == mesh; });
}

void remove_nodes(std::vector<SceneNode*>& list, const std::vector<SceneNode*>& gone) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](SceneNode* n) { return std::find(gone.begin(), gone.end(), n) != gone.end(); }),
               list.end());
}

// The common body of Copy and Cut: the target faces of the edited mesh into a new
// clipboard record. Returns the faces copied (empty when refused).
std::vector<std::uint32_t> copy_faces_to_clipboard(const char* verb) {
    AppState& s = app();
    std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text = "Nothing selected — pick faces with the Select tool first";
        return {};
    }
    FaceClipboard copied = build_face_clipboard(active_mesh(s), faces);
    if (copied.faces.empty()) {
        s.status_text = "Nothing to copy — the selection has no usable face";
        return {};
    }
    const std::size_t n = copied.faces.size();
    s.edit.face_clipboard = std::make_shared<const FaceClipboard>(std::move(copied));
    s.status_text = printed("%s %zu face(s) — Ctrl+V offsets, Ctrl+Shift+V pastes in place", verb, n);
    return faces;
}

// Most handlers of the group take no argument.
template <void (*Run)()>
CommandHandler plain() {
    return [](gui::WindowId, const std::string&) { Run(); };
}

}  // namespace

void do_copy() { copy_faces_to_clipboard("Copied"); }

void do_cut() {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = copy_faces_to_clipboard("Cut");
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
    const Vec3 offset = in_place ? Vec3{0.0f, 0.0f, 0.0f} : Vec3{1.0f, 0.0f, 0.0f};
    auto* c = run_recorded<PasteFacesCommand, &PasteFacesCommand::applied>(s, &mesh, clipboard, offset);
    if (!c || !c->applied || c->new_faces.empty()) {
        s.status_text = "Paste failed — nothing in the clipboard could be rebuilt";
        return;
    }
    const std::vector<std::uint32_t> created = c->new_faces;
    refresh_inference_after_edit(s, mesh, created.size());
    set_selection(s, created, s.selected_edges);
    s.status_text = in_place ? printed("Pasted %zu face(s) in place", created.size())
                             : printed("Pasted %zu face(s), +X %s", created.size(),
                                       format_length_approx(1.0f, s.document.length_unit).c_str());
}

bool erase_selected_faces(const std::vector<std::uint32_t>& faces, const std::string& verb) {
    AppState& s = app();
    auto* c = run_recorded<EraseFacesCommand, &EraseFacesCommand::applied>(s, &active_mesh(s),
                                                                            std::vector<std::uint32_t>(faces));
    if (!c || !c->applied) {
        s.status_text = printed("%s: no face selected (Select tool, then %s)", verb.c_str(),
                                verb == "Cut" ? "Ctrl+X" : "Delete");
        return false;
    }
    clear_face_selection(s);
    rebuild_inference(s);
    s.status_text = printed("%s %zu face(s) (Ctrl+Z undoes)", verb.c_str(), c->faces.size());
    return true;
}

bool do_delete_selection() {
    AppState& s = app();
    Document& doc = s.document;
    if (s.selected_section < 0 || static_cast<std::size_t>(s.selected_section) >= doc.sections.size())
        s.selected_section = -1;
    // A selected section plane wins over everything else.
    if (s.selected_section >= 0) {
        const std::int32_t index = s.selected_section;
        const bool was_active = doc.sections[static_cast<std::size_t>(index)].active;
        run_recorded<DeleteSectionCommand, &DeleteSectionCommand::executed>(s, &doc, index);
        s.selected_section = -1;
        if (was_active || doc.sections.empty())
            s.section_cut_on = std::any_of(doc.sections.begin(), doc.sections.end(),
                                              [](const SectionPlane& p) { return p.active; });
        s.status_text = "Section plane erased.";
        s.scene_dirty = true;
        return true;
    }
    Mesh& mesh = active_mesh(s);
    const std::vector<std::uint32_t> faces = target_faces();
    const std::vector<std::uint32_t> edges = s.selected_edges;
    const std::vector<std::uint64_t> curves = selected_curves(s);
    const std::vector<SceneNode*> nodes = selected_nodes(s);
    // The lone guide: only when nothing else is selected.
    if (s.selected_guide >= 0 && static_cast<std::size_t>(s.selected_guide) < mesh.guides().size() &&
        faces.empty() && edges.empty() && nodes.empty() && curves.empty()) {
        run_recorded<EraseGuideCommand, &EraseGuideCommand::erased>(s, &mesh,
                                                                    static_cast<std::uint64_t>(s.selected_guide));
        s.selected_guide = -1;
        rebuild_inference(s);
        s.scene_dirty = true;
        s.status_text = "Erased 1 guide. Ctrl+Z undoes.";
        return true;
    }
    std::vector<SceneNode*> parts;
    std::size_t locked = 0;
    for (SceneNode* n : nodes) {
        if (n->kind != SceneNode::Group && n->kind != SceneNode::ComponentInstance) continue;
        if (n->locked)
            ++locked;
        else
            parts.push_back(n);
    }
    if (faces.empty() && edges.empty() && parts.empty() && curves.empty()) {
        if (locked == 0) return false;
        s.status_text = "Delete — the selected group is locked; unlock it first (right-click ▸ Unlock)";
        return true;
    }
    {
        CommandGroupScope group(s.history, "Delete");
        if (!faces.empty()) erase_selected_faces(faces, "Deleted");
        if (!edges.empty()) {
            run_command(s, std::make_unique<DeleteEdgesCommand>(&mesh, std::vector<std::uint32_t>(edges),
                                                                !faces.empty(), "Delete Edges"));
            clear_element_selection(s);
        }
        for (SceneNode* part : parts)
            if (doc.contains_node(part))
                run_recorded<DeleteNodeCommand, &DeleteNodeCommand::executed>(s, &doc, part);
        for (std::uint64_t curve : curves)
            run_recorded<EraseCurveCommand, &EraseCurveCommand::erased>(s, &mesh, curve);
    }
    clear_selection();
    rebuild_inference(s);
    s.scene_dirty = true;
    if (faces.empty() && edges.empty() && parts.empty())
        s.status_text = printed("Erased %zu line(s) or curve(s). Ctrl+Z undoes.", curves.size());
    else if (curves.empty())
        s.status_text = printed("Erased %zu face(s), %zu edge(s) and %zu group(s) or component(s).", faces.size(),
                                edges.size(), parts.size());
    else
        s.status_text = printed("Erased %zu face(s), %zu edge(s), %zu line(s) or curve(s) and %zu group(s) or "
                                "component(s).",
                                faces.size(), edges.size(), curves.size(), parts.size());
    if (locked != 0) s.status_text += " Locked groups were kept.";
    return true;
}

void delete_key() {
    AppState& s = app();
    if (do_delete_selection()) return;
    if (!s.selected_vertices.empty()) {
        s.status_text = "A point cannot be erased on its own. Select an edge or a face.";
        return;
    }
    if (s.root_mesh && !s.root_mesh->guides().empty())
        do_clear_guides();
    else
        do_clear_dimensions();
}

void hide_selection() {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    std::vector<SceneNode*> nodes;
    for (SceneNode* n : selected_nodes(s))
        if (n->visible) nodes.push_back(n);
    if (faces.empty() && nodes.empty()) {
        s.status_text = "Hide: nothing selected (Select tool, then Ctrl+H)";
        return;
    }
    Mesh& mesh = active_mesh(s);
    HideRecord record{&mesh, {}, {}};
    {
        CommandGroupScope group(s.history, "Hide");
        if (!faces.empty()) {
            auto* c = run_recorded<HideFacesCommand, &HideFacesCommand::applied>(s, &mesh, faces);
            if (c && c->applied) record.faces = c->faces;
        }
        for (SceneNode* n : nodes) {
            auto* c = run_recorded<SetNodeVisibleCommand, &SetNodeVisibleCommand::done>(s, &s.document, n);
            if (c && c->done) record.nodes.push_back(n);
        }
    }
    if (record.faces.empty() && record.nodes.empty()) {
        s.status_text = "Hide: nothing visible selected (Select tool, then Ctrl+H)";
        return;
    }
    const std::size_t hid_faces = record.faces.size(), hid_nodes = record.nodes.size();
    s.edit.hide_history.push_back(std::move(record));
    clear_face_selection(s);
    remove_nodes(s.node_selection, nodes);
    rebuild_inference(s);
    s.scene_dirty = true;
    s.status_text = printed("Hid %zu face(s) and %zu group(s) or component(s). Edit ▸ Unhide brings them back.",
                            hid_faces, hid_nodes);
}

void unhide_selection() {
    AppState& s = app();
    Mesh& mesh = active_mesh(s);
    std::vector<std::uint32_t> hidden;
    for (std::uint32_t f : target_faces())
        if (face_hidden(mesh, f)) hidden.push_back(f);
    if (!hidden.empty()) {
        auto* c = run_recorded<ShowFacesCommand, &ShowFacesCommand::applied>(s, &mesh, hidden);
        if (!c || !c->applied) {
            s.status_text = "Unhide: no hidden faces in selection";
            return;
        }
        rebuild_inference(s);
        s.scene_dirty = true;
        s.status_text = printed("Unhid %zu selected face(s) (Ctrl+Z undoes)", c->faces.size());
        return;
    }
    // Nothing hidden among the targets: everything hidden comes back. Refused before any
    // command runs when nothing is hidden at all (a command run marks the document changed).
    const std::vector<SceneNode*> nodes = collect_hidden_nodes(s.document);
    bool any_face_hidden = false;
    for (std::uint32_t f = 0; f < mesh.faces().size() && !any_face_hidden; ++f) any_face_hidden = face_hidden(mesh, f);
    if (!any_face_hidden && nodes.empty()) {
        s.status_text = "Unhide: nothing is hidden";
        return;
    }
    std::int32_t shown = 0;
    {
        CommandGroupScope group(s.history, "Unhide All");
        auto* c = run_recorded<UnhideAllCommand, &UnhideAllCommand::faces_shown>(s, &mesh);
        if (c) shown = static_cast<std::int32_t>(c->faces_shown.size());
        for (SceneNode* n : nodes)
            run_recorded<SetNodeVisibleCommand, &SetNodeVisibleCommand::done>(s, &s.document, n);
    }
    if (shown == 0 && nodes.empty()) {
        s.status_text = "Unhide: nothing is hidden";
        return;
    }
    rebuild_inference(s);
    s.scene_dirty = true;
    s.status_text = printed("Unhid %d face(s), %zu group(s)/component(s) (Ctrl+Z undoes)", shown, nodes.size());
}

void do_unhide_last() {
    AppState& s = app();
    std::vector<std::uint32_t> faces;
    std::vector<SceneNode*> nodes;
    Mesh* mesh = nullptr;
    for (;;) {
        if (s.edit.hide_history.empty()) {
            s.status_text = "Unhide Last: nothing left to restore";
            return;
        }
        HideRecord record = std::move(s.edit.hide_history.back());
        s.edit.hide_history.pop_back();
        faces.clear();
        nodes.clear();
        // A record is followed only after its mesh and nodes were found alive.
        if (mesh_is_live(s, record.mesh)) {
            mesh = record.mesh;
            for (std::uint32_t f : record.faces)
                if (face_hidden(*mesh, f)) faces.push_back(f);
        }
        for (SceneNode* n : record.nodes)
            if (s.document.contains_node(n) && !n->visible) nodes.push_back(n);
        if (!faces.empty() || !nodes.empty()) break;
    }
    std::size_t shown = 0;
    {
        CommandGroupScope group(s.history, "Unhide");
        if (!faces.empty()) {
            auto* c = run_recorded<ShowFacesCommand, &ShowFacesCommand::applied>(s, mesh, faces);
            if (c && c->applied) shown = c->faces.size();
        }
        for (SceneNode* n : nodes)
            run_recorded<SetNodeVisibleCommand, &SetNodeVisibleCommand::done>(s, &s.document, n);
    }
    rebuild_inference(s);
    s.scene_dirty = true;
    s.status_text = printed("Unhid %zu face(s), %zu group(s)/component(s) from the last Hide (Ctrl+Z undoes)", shown,
                            nodes.size());
}

void do_toggle_hide_around() {
    AppState& s = app();
    HiddenSurroundings& around = s.edit.hide_around;
    // The record is followed only where its mesh is still one of the document's live meshes
    // and its nodes are still in the tree; whatever has gone since is left out.
    if (!mesh_is_live(s, around.mesh)) {
        around.mesh = nullptr;
        around.faces.clear();
        around.edges.clear();
    }
    std::erase_if(around.nodes, [&](SceneNode* n) { return !s.document.contains_node(n); });
    if (!around.nodes.empty() || !around.faces.empty() || !around.edges.empty()) {
        run_command(s, std::make_unique<ShowIsolatedCommand>(around));
        around = HiddenSurroundings{};
        s.status_text = "Ẩn / Hiện xung quanh: đã hiện lại các đối tượng xung quanh";
        s.scene_dirty = true;
        request_repaint(s);
        return;
    }
    std::vector<SceneNode*> kept_nodes;
    for (SceneNode* n : s.node_selection)
        if (n) kept_nodes.push_back(n);
    std::vector<std::uint32_t> kept_faces = target_faces();
    std::vector<std::uint32_t> kept_edges = s.selected_edges;
    if (kept_nodes.empty() && kept_faces.empty() && kept_edges.empty()) {
        s.status_text = "Ẩn / Hiện xung quanh: chọn đối tượng cần giữ lại trước";
        return;
    }
    SceneNode* context = s.open_node ? s.open_node : s.document.root();
    auto* c = static_cast<HideOthersCommand*>(
        run_command(s, std::make_unique<HideOthersCommand>(context, &active_mesh(s), std::move(kept_nodes),
                                                           std::move(kept_faces), std::move(kept_edges))));
    if (c) around = c->hidden();
    s.status_text = "Ẩn / Hiện xung quanh: đã ẩn các đối tượng xung quanh • bấm lần nữa để hiện lại";
    s.scene_dirty = true;
    request_repaint(s);
}

void do_isolate() {
    AppState& s = app();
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
    options.hide_loose_geometry = true;
    options.loose_mesh = s.root_mesh;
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
    if (run.changed) s.scene_dirty = true;
}

void do_deep_unhide_all() {
    AppState& s = app();
    auto command = std::make_unique<DeepUnhideAllCommand>(&s.document, s.root_mesh);
    // A dry run counts what would come back; only a command that shows something is kept.
    command->redo();
    std::size_t count = command->hidden_nodes.size();
    for (const HiddenElements& record : command->hidden) count += record.faces.size() + record.edges.size();
    command->undo();
    if (count > 0) {
        run_command(s, std::move(command));
        s.scene_dirty = true;
        request_repaint(s);
    }
    s.status_text = printed("Deep Unhide All: hiện lại %zu đối tượng bị ẩn", count);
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
    ensure_current_tag();
    const std::string id = definition->id;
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
    table.emplace("do_clean_group_names", [](gui::WindowId, const std::string& a) {
        do_rename_groups(a == "1" ? 1 : a == "2" ? 2 : 0);
    });
    table.emplace("do_quick_rotate", [](gui::WindowId, const std::string& a) { do_quick_rotate(a); });
}

}  // namespace zelkor
