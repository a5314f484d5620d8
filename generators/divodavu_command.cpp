// DivoDavu's command and the node mesh records.
#include "generators/divodavu_command.h"

namespace zelkor {

// Bends reach the document through NodeMeshChange records, and each record itself says how it is
// applied and taken back. With is_instance false the node's shown mesh is swapped; with it true
// the node is pointed at a definition of its own, and an empty unique_definition.id means that
// definition has yet to be made. The first redo fills the records and applies them here, later
// ones only apply them again, and undo must come between two applications.
void apply_node_mesh_change(Document& document, NodeMeshChange& change) {
    if (change.node == nullptr) return;
    SceneNode* node = change.node;
    if (change.is_instance && !change.unique_definition.id.empty()) {
        const ComponentDefinition* added = document.add_definition(change.unique_definition);
        node->definition_id = added->id;
        node->mesh = change.unique_mesh;
        return;
    }
    if (change.is_instance) {
        const int made = document.make_instance_unique(node);
        if (made >= 0) {
            ComponentDefinition& def = document.definitions[static_cast<std::size_t>(made)];
            def.mesh = change.after;
            node->mesh = change.after;
            // Copied only after the definition has its bent mesh, so that a redo after an undo
            // adds the definition back already bent.
            change.unique_definition = def;
            change.unique_mesh = change.after;
            return;
        }
        // No definition of its own: bend what the node shows.
        change.is_instance = false;
    }
    document.mutable_node_mesh(node) = change.after;
}

DivoDavuCommand::DivoDavuCommand(Document* doc, SceneNode* target, DivoDavuOptions bend_options)
    : document(doc), node(target), options(bend_options) {}

void DivoDavuCommand::redo() {
    if (has_run) {
        if (effective) {
            for (NodeMeshChange& c : changes) apply_node_mesh_change(*document, c);
        }
        return;
    }
    // Set before the checks, so a run that finds nothing to bend is not tried again and is_noop
    // reports it.
    has_run = true;
    if (document == nullptr || node == nullptr || !(options.angle > 1e-9)) return;
    BendFrame prepared;
    if (!document->prepare_bend_frame(node, options.segments, prepared)) return;
    frame = prepared.geometry();
    // Every record is computed before the first is applied, so no part is read from a document
    // that is already half bent.
    for (const BendPart& part : prepared.parts) {
        NodeMeshChange c;
        c.node = part.node;
        c.is_instance = part.is_instance;
        c.before = document->node_mesh(part.node);
        c.after = bend_part_mesh(prepared, options, part);
        if (part.is_instance) {
            c.old_definition_name = part.node->definition_id;
            c.old_own_mesh = part.node->mesh;
        }
        changes.push_back(std::move(c));
    }
    effective = !changes.empty();
    for (NodeMeshChange& c : changes) apply_node_mesh_change(*document, c);
}

void revert_node_mesh_changes(Document& document, std::vector<NodeMeshChange>& changes) {
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        NodeMeshChange& c = *it;
        if (c.node == nullptr) continue;
        if (!c.is_instance) {
            document.mutable_node_mesh(c.node) = c.before;
            continue;
        }
        // The node goes back to its old definition before the made one is deleted, so it does not
        // point at a deleted definition.
        c.node->definition_id = c.old_definition_name;
        c.node->mesh = c.old_own_mesh;
        const int position = document.find_definition_index(c.unique_definition.id);
        if (position >= 0) document.delete_definition(position);
    }
}

void DivoDavuCommand::undo() {
    if (!effective || document == nullptr) return;
    revert_node_mesh_changes(*document, changes);
}

}  // namespace zelkor
