/*
 * Hides and shows faces and scene nodes through commands on the application's history, and
 * remembers what was hidden so that it can be brought back. hide_selection pushes a record of what
 * it really hid onto s.edit.hide_history, and do_unhide_last pops records until one still has
 * something to restore. unhide_selection ignores those records and goes by present visibility.
 * do_toggle_hide_around keeps a single record in s.edit.hide_around, whose content decides whether
 * a press shows or hides. Records hold plain pointers, so mesh and nodes are checked against the
 * document before they are followed.
 */
#include "app/actions/hide_actions.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/document/recorded_command.h"
#include "app/selection/inference_refresh.h"
#include "app/selection/window_selection.h"
#include "core/commands/history.h"
#include "core/commands/modelling_commands.h"
#include "core/commands/visibility.h"

namespace zelkor {

namespace {

// Indices past the end and dead faces count as not hidden, so stale indices from an old record
// drop out here.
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
        // Children are pushed in reverse so that the first one is popped first: a root with A and
        // B, where A holds A1, is visited as A, A1, B.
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
    // Only addresses are compared, so a pointer to a mesh that has since been destroyed can be
    // tested without being read.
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

}  // namespace

void hide_selection() {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    std::vector<SceneNode*> nodes;
    // Nodes that are already hidden are left out, otherwise Unhide Last would later show something
    // this Hide did not hide.
    for (SceneNode* n : selected_nodes(s))
        if (n->visible) nodes.push_back(n);
    if (faces.empty() && nodes.empty()) {
        s.status_text = "Hide: nothing selected (Select tool, then Ctrl+H)";
        return;
    }
    Mesh& mesh = active_mesh(s);
    HideRecord record{&mesh, {}, {}};
    {
        // The scope joins the face command and the node commands into one undo step; the inner
        // braces end it before the record and selection are updated.
        CommandGroupScope group(s.history, "Hide");
        if (!faces.empty()) {
            auto* c = run_recorded<HideFacesCommand, &HideFacesCommand::applied>(s, &mesh, faces);
            // The record takes the command's own face list and not the requested one, so it names
            // what the command acted on. Nodes are likewise recorded only when their command
            // reports done.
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
    // The counts are read before the record is moved into the history, since the status line needs
    // them afterwards.
    const std::size_t hid_faces = record.faces.size(), hid_nodes = record.nodes.size();
    s.edit.hide_history.push_back(std::move(record));
    clear_face_selection(s);
    remove_nodes(s.node_selection, nodes);
    refresh_active_inference(s);
    s.scene_dirty = true;
    s.status_text = printed("Hid %zu face(s) and %zu group(s) or component(s). Edit ▸ Unhide brings them back.",
                            hid_faces, hid_nodes);
}

void unhide_selection() {
    AppState& s = app();
    Mesh& mesh = active_mesh(s);
    std::vector<std::uint32_t> hidden;
    // Keeps the hidden ones among the targets. If 3 faces are targeted and 1 is hidden, only that
    // one is shown, and hidden groups stay hidden because this branch returns early.
    for (std::uint32_t f : target_faces())
        if (face_hidden(mesh, f)) hidden.push_back(f);
    if (!hidden.empty()) {
        auto* c = run_recorded<ShowFacesCommand, &ShowFacesCommand::applied>(s, &mesh, hidden);
        if (!c || !c->applied) {
            s.status_text = "Unhide: no hidden faces in selection";
            return;
        }
        refresh_active_inference(s);
        s.scene_dirty = true;
        s.status_text = printed("Unhid %zu selected face(s) (Ctrl+Z undoes)", c->faces.size());
        return;
    }
    // Nothing hidden among the targets: everything hidden comes back. Refused before any
    // command runs when nothing is hidden at all (a command run marks the document changed).
    const std::vector<SceneNode*> nodes = collect_hidden_nodes(s.document);
    bool any_face_hidden = false;
    // Stops at the first hidden face. Faces are searched in the active mesh only, while the nodes
    // come from the whole document tree.
    for (std::uint32_t f = 0; f < mesh.faces().size() && !any_face_hidden; ++f) any_face_hidden = face_hidden(mesh, f);
    if (!any_face_hidden && nodes.empty()) {
        s.status_text = "Unhide: nothing is hidden";
        return;
    }
    std::int32_t shown = 0;
    {
        CommandGroupScope group(s.history, "Unhide All");
        // The faces of the active mesh go through one command and each hidden node through its
        // own; the group makes a single undo step of them.
        auto* c = run_recorded<UnhideAllCommand, &UnhideAllCommand::faces_shown>(s, &mesh);
        if (c) shown = static_cast<std::int32_t>(c->faces_shown.size());
        for (SceneNode* n : nodes)
            run_recorded<SetNodeVisibleCommand, &SetNodeVisibleCommand::done>(s, &s.document, n);
    }
    if (shown == 0 && nodes.empty()) {
        s.status_text = "Unhide: nothing is hidden";
        return;
    }
    refresh_active_inference(s);
    s.scene_dirty = true;
    s.status_text = printed("Unhid %d face(s), %zu group(s)/component(s) (Ctrl+Z undoes)", shown, nodes.size());
}

void do_unhide_last() {
    AppState& s = app();
    std::vector<std::uint32_t> faces;
    std::vector<SceneNode*> nodes;
    Mesh* mesh = nullptr;
    // Goes back through the Hide records, newest first, dropping those with nothing left to
    // restore. If the newest holds faces 4 and 7 and both were shown again by Undo, its lists stay
    // empty and the next older record is tried.
    for (;;) {
        if (s.edit.hide_history.empty()) {
            s.status_text = "Unhide Last: nothing left to restore";
            return;
        }
        // The record is taken off before it is used and outside the command group, so each press
        // reaches one Hide further back.
        HideRecord record = std::move(s.edit.hide_history.back());
        s.edit.hide_history.pop_back();
        faces.clear();
        nodes.clear();
        // A record is followed only after its mesh and nodes were found alive.
        if (mesh_is_live(s, record.mesh)) {
            // Set only for a live mesh, and faces are gathered only here, so a non-empty face list
            // guarantees that mesh is not null below.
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
    refresh_active_inference(s);
    s.scene_dirty = true;
    s.status_text = printed("Unhid %zu face(s), %zu group(s)/component(s) from the last Hide (Ctrl+Z undoes)", shown,
                            nodes.size());
}

void do_toggle_hide_around() {
    AppState& s = app();
    // A reference into the application state: the pruning below and the later assignments change
    // the stored record itself.
    HiddenSurroundings& around = s.edit.hide_around;
    // The record is followed only where its mesh is still one of the document's live meshes
    // and its nodes are still in the tree; whatever has gone since is left out.
    if (!mesh_is_live(s, around.mesh)) {
        around.mesh = nullptr;
        around.faces.clear();
        around.edges.clear();
    }
    std::erase_if(around.nodes, [&](SceneNode* n) { return !s.document.contains_node(n); });
    // Whatever survived the pruning is shown again. If nothing did, the press falls through and
    // hides the surroundings of the present selection.
    if (!around.nodes.empty() || !around.faces.empty() || !around.edges.empty()) {
        run_command(s, std::make_unique<ShowIsolatedCommand>(around));
        // Emptied only after the command was built from it and run; the empty record is what makes
        // the next press hide again.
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
    // Without anything to keep, the command would have no selection to hide around, so the press
    // ends here with no edit.
    if (kept_nodes.empty() && kept_faces.empty() && kept_edges.empty()) {
        s.status_text = "Ẩn / Hiện xung quanh: chọn đối tượng cần giữ lại trước";
        return;
    }
    // The hiding is done relative to the opened group or component, or to the root when none is
    // open.
    SceneNode* context = s.open_node ? s.open_node : s.document.root();
    // The downcast is valid because the command handed in on this very call is a
    // HideOthersCommand.
    auto* c = static_cast<HideOthersCommand*>(
        run_command(s, std::make_unique<HideOthersCommand>(context, &active_mesh(s), std::move(kept_nodes),
                                                           std::move(kept_faces), std::move(kept_edges))));
    // Without a returned command the record stays empty, so the next press tries to hide again.
    if (c) around = c->hidden();
    s.status_text = "Ẩn / Hiện xung quanh: đã ẩn các đối tượng xung quanh • bấm lần nữa để hiện lại";
    s.scene_dirty = true;
    request_repaint(s);
}

}  // namespace zelkor
