// Visibility commands: first runs collect, every later run replays the recorded lists.
#include "core/commands/visibility.h"

#include <unordered_set>

#include "core/document/tree_walk.h"

namespace zelkor {

// Changes the visible flags of nodes, faces and edges and remembers what it changed, so that undo
// touches nothing else. Most of the commands first collect the elements whose flag will change,
// then apply the flag from those lists, and undo walks the same lists with the opposite value. The
// record of a hide-others command can be passed to a show command, which applies it the other way
// round. Isolation differs: it hands the work to the document's engine, and a shared state object
// links its redo to its undo.
HideOthersCommand::HideOthersCommand(SceneNode* node_in, Mesh* mesh_in,
                                     std::vector<SceneNode*> kept_nodes_in,
                                     std::vector<std::uint32_t> kept_faces_in,
                                     std::vector<std::uint32_t> kept_edges_in)
    : node(node_in),
      mesh(mesh_in),
      kept_nodes(std::move(kept_nodes_in)),
      kept_faces(std::move(kept_faces_in)),
      kept_edges(std::move(kept_edges_in)) {}

void HideOthersCommand::redo() {
    if (!done) {
        // Set before the null check, so a command without a node or mesh counts as run with empty
        // lists, and is_noop reports it as such.
        done = true;
        if (!node || !mesh) return;
        const std::unordered_set<const SceneNode*> keep_nodes(kept_nodes.begin(), kept_nodes.end());
        for (const SceneNodePtr& child : node->children) {
            // Children that are already hidden are not recorded; otherwise undo would show nodes
            // that were hidden before the command.
            if (child->visible && !keep_nodes.count(child.get())) nodes_hidden.push_back(child.get());
        }
        const std::unordered_set<std::uint32_t> keep_faces(kept_faces.begin(), kept_faces.end());
        std::unordered_set<std::uint32_t> keep_edges(kept_edges.begin(), kept_edges.end());
        // A kept face keeps its boundary edges too, even when they are not in kept_edges. If face
        // 3 has edges 5, 6 and 7, those three join the set and stay visible.
        for (std::uint32_t face : kept_faces) {
            if (face >= mesh->faces().size()) continue;
            for (std::uint32_t e : mesh->face_edges(face)) keep_edges.insert(e);
        }
        const auto& faces = mesh->faces();
        for (std::uint32_t f = 0; f < faces.size(); ++f) {
            if (faces[f].alive && faces[f].visible && !keep_faces.count(f)) faces_hidden.push_back(f);
        }
        const auto& edges = mesh->edges();
        for (std::uint32_t e = 0; e < edges.size(); ++e) {
            if (edges[e].alive && edges[e].visible && !keep_edges.count(e)) edges_hidden.push_back(e);
        }
    }
    // Runs on the first redo and on later ones. Nothing is hidden before this point, so the lists
    // above were built from flags the command had not yet changed.
    for (SceneNode* n : nodes_hidden) n->visible = false;
    if (!mesh) return;
    for (std::uint32_t f : faces_hidden) mesh->hide_face(f);
    for (std::uint32_t e : edges_hidden) mesh->set_edge_visible(e, 0);
}

void HideOthersCommand::undo() {
    for (SceneNode* n : nodes_hidden) n->visible = true;
    if (!mesh) return;
    for (std::uint32_t f : faces_hidden) mesh->show_face(f);
    for (std::uint32_t e : edges_hidden) mesh->set_edge_visible(e, 1);
}

ShowIsolatedCommand::ShowIsolatedCommand(HiddenSurroundings record)
    : mesh(record.mesh),
      nodes(std::move(record.nodes)),
      faces(std::move(record.faces)),
      edges(std::move(record.edges)) {}

// Needs no flag of its own: the record is fixed at construction, and setting an element visible
// twice gives the same result as once.
void ShowIsolatedCommand::redo() {
    for (SceneNode* n : nodes) n->visible = true;
    if (!mesh) return;
    for (std::uint32_t f : faces) mesh->show_face(f);
    for (std::uint32_t e : edges) mesh->set_edge_visible(e, 1);
}

void ShowIsolatedCommand::undo() {
    for (SceneNode* n : nodes) n->visible = false;
    if (!mesh) return;
    for (std::uint32_t f : faces) mesh->hide_face(f);
    for (std::uint32_t e : edges) mesh->set_edge_visible(e, 0);
}

IsolateSelectionCommand::IsolateSelectionCommand(Document* document_in,
                                                 std::vector<SceneNode*> kept_in,
                                                 IsolateOptions options_in)
    : document(document_in), kept(std::move(kept_in)), options(options_in) {}

void IsolateSelectionCommand::redo() {
    // An isolation that is already active is left as it is, because running again would overwrite
    // the state that undo needs to restore it.
    if (!document || state.active) return;
    done = true;
    // A redo after an undo isolates afresh from the kept list, so result describes the latest run.
    result = isolate_nodes(*document, kept, state, options);
}

void IsolateSelectionCommand::undo() {
    // The state's own active flag decides here, not done, which stays true once the command has
    // run.
    if (!document || !state.active) return;
    restore_result = restore_isolation(*document, state, options.loose_mesh);
}

void UnhideAllCommand::redo() {
    if (!mesh) return;
    // The list is rebuilt whenever the command is not applied, so a redo after an undo scans the
    // mesh again. It is cleared first, or the second scan would append the same faces a second
    // time.
    if (!applied) {
        faces_shown.clear();
        const auto& faces = mesh->faces();
        for (std::uint32_t f = 0; f < faces.size(); ++f) {
            if (faces[f].alive && !faces[f].visible) faces_shown.push_back(f);
        }
    }
    for (std::uint32_t f : faces_shown) mesh->show_face(f);
    applied = true;
}

void UnhideAllCommand::undo() {
    if (!mesh || !applied) return;
    for (std::uint32_t f : faces_shown) mesh->hide_face(f);
    applied = false;
}

void collect_hidden_elements(HiddenElementsContext& context, Mesh* mesh) {
    // The insert both tests and marks the mesh. A mesh reached through several nodes is therefore
    // recorded once, with its flags as they were before anything is shown.
    if (!mesh || !context.command || !context.visited.insert(mesh).second) return;
    HiddenElements record;
    record.mesh = mesh;
    const auto& faces = mesh->faces();
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        if (faces[f].alive && !faces[f].visible) record.faces.push_back(f);
    }
    const auto& edges = mesh->edges();
    for (std::uint32_t e = 0; e < edges.size(); ++e) {
        if (edges[e].alive && !edges[e].visible) record.edges.push_back(e);
    }
    // A mesh with nothing hidden leaves no record, which lets is_noop rely on the list being
    // empty.
    if (!record.faces.empty() || !record.edges.empty())
        context.command->hidden.push_back(std::move(record));
}

void DeepUnhideAllCommand::redo() {
    if (!done) {
        done = true;
        if (!document || !model_mesh) return;
        HiddenElementsContext context;
        context.command = this;
        // The model mesh is examined separately, because the walk below covers the nodes under the
        // root and not the root itself.
        collect_hidden_elements(context, model_mesh);
        // Pre-order in child order: a node is recorded and its shown mesh examined before
        // its children; hidden subtrees are walked like any other.
        detail::for_each_below(document->root(), [&](const SceneNode* child) {
            SceneNode* node = const_cast<SceneNode*>(child);
            if (!node->visible) hidden_nodes.push_back(node);
            collect_hidden_elements(context, &document->mutable_node_mesh(node));
            return true;
        });
    }
    // Showing starts once the whole walk is over, and later redos enter here directly with the
    // lists from the first run.
    for (const HiddenElements& record : hidden) {
        for (std::uint32_t f : record.faces) record.mesh->show_face(f);
        for (std::uint32_t e : record.edges) record.mesh->set_edge_visible(e, 1);
    }
    for (SceneNode* node : hidden_nodes) node->visible = true;
}

void DeepUnhideAllCommand::undo() {
    for (const HiddenElements& record : hidden) {
        for (std::uint32_t f : record.faces) record.mesh->hide_face(f);
        for (std::uint32_t e : record.edges) record.mesh->set_edge_visible(e, 0);
    }
    for (SceneNode* node : hidden_nodes) node->visible = false;
}

void SetNodeVisibleCommand::redo() {
    if (!document || !node) return;
    // Later runs set the recorded value instead of toggling, so the outcome does not depend on
    // what the flag holds by then.
    if (done) {
        document->set_node_visible(node, visible_after);
        return;
    }
    // Read before the toggle, which changes the flag. If the toggle reports failure, done stays
    // false: undo then does nothing, and another redo starts again from the current flag.
    visible_before = node->visible;
    visible_after = !visible_before;
    done = document->toggle_node_visible(node);
}

void SetNodeVisibleCommand::undo() {
    if (!done || !document || !node) return;
    document->set_node_visible(node, visible_before);
}

}  // namespace zelkor
