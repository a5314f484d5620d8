// Scene tree edit commands: detach-and-keep for node identity.
#include "core/commands/tree_edits.h"

namespace zelkor {

void CreateGroupCommand::redo() {
    if (!document || !parent) return;
    if (executed) {
        // An empty slot means the group is already in the tree, so a repeated redo inserts
        // nothing.
        if (held) created = parent->insert_child_at(held, child_index);
        return;
    }
    SceneNode* group = document->create_group(parent, name);
    if (!group) return;
    // A negative tag means the group gets none; 0 is a real tag.
    if (tag >= 0) document->set_node_tag(group, tag);
    // Read once the group is in place, so that a replay puts it back among the same siblings.
    child_index = parent->child_index(group);
    created = group;
    executed = true;
}

void CreateGroupCommand::undo() {
    if (!executed || !parent || !created) return;
    parent->detach_child(created, held);
}

void CreateInstanceCommand::redo() {
    if (!document || !parent) return;
    if (executed) {
        if (held) {
            // The address is taken before the move empties the slot. Undo cleared it, and the next
            // undo needs it to find the node.
            created = held.get();
            parent->children.push_back(std::move(held));
        }
        return;
    }
    // An instance of a definition the document does not hold would dangle: nothing to place.
    if (!document->find_definition(definition_id)) return;
    SceneNode* node = document->create_instance(parent, definition_id, node_name, transform, true);
    if (!node) return;
    if (tag >= 0) document->set_node_tag(node, tag);
    created = node;
    executed = true;
}

void CreateInstanceCommand::undo() {
    if (!executed || !created || !parent) return;
    parent->detach_child(created, held);
    // With this null, a second undo stops at the guard above.
    created = nullptr;
}

void DeleteNodeCommand::redo() {
    if (!document || !node) return;
    if (executed) {
        if (parent) parent->detach_child(node, held);
        return;
    }
    // Parent and index are read while the node is still attached; undo needs both, and replays
    // reuse the parent without another search.
    parent = document->parent_of(node);
    if (!parent) return;
    child_index = parent->child_index(node);
    // A failed detach leaves the command unexecuted, so it counts as a no-op and the next redo
    // tries again.
    executed = parent->detach_child(node, held);
}

void DeleteNodeCommand::undo() {
    if (!executed || !parent || !held) return;
    parent->insert_child_at(held, child_index);
}

void DuplicateNodeCommand::redo() {
    if (!document || !source) return;
    if (executed) {
        if (held && parent) {
            copy = held.get();
            parent->children.push_back(std::move(held));
        }
        return;
    }
    copy = document->duplicate_node(source);
    if (!copy) return;
    if (keep_name) copy->name = source->name;
    // Looked up from the copy itself, so undo detaches it from wherever duplicate_node placed it.
    parent = document->parent_of(copy);
    executed = parent != nullptr;
}

void DuplicateNodeCommand::undo() {
    if (!executed || !parent || !copy) return;
    parent->detach_child(copy, held);
}

void ReparentNodeCommand::redo() {
    if (!document || !node || !new_parent) return;
    if (executed) {
        document->reparent_node(node, new_parent);
        return;
    }
    old_parent = document->parent_of(node);
    if (!old_parent) return;
    // The old place must be read before the move, which would otherwise lose it.
    old_index = old_parent->child_index(node);
    executed = document->reparent_node(node, new_parent);
    // The index only matters when the parent is unchanged: a child going from index 2 to 4 under
    // the same parent has moved, one that ends at 2 again has not.
    moved = executed &&
            (document->parent_of(node) != old_parent || old_parent->child_index(node) != old_index);
}

void ReparentNodeCommand::undo() {
    if (!executed || !old_parent) return;
    SceneNode* current = document->parent_of(node);
    if (!current) return;
    SceneNodePtr slot;
    // The local slot owns the node between the two parents; when the detach fails, nothing is
    // inserted.
    if (!current->detach_child(node, slot)) return;
    old_parent->insert_child_at(slot, old_index);
}

}  // namespace zelkor
