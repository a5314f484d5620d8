// Component and definition commands.
#include "core/commands/definition_commands.h"

#include <cmath>
#include <string_view>
#include <unordered_set>

#include "core/commands/tree_edits.h"
#include "core/document/tree_walk.h"

namespace zelkor {

// The geometry is moved, never copied: the definition owns it while the command is in effect, and
// the node gets it back on undo.
void MakeComponentFromNodeCommand::redo() {
    if (!document || !node) return;
    if (!executed) {
        // Checked on the first run only. An existing instance or a node without live faces leaves
        // executed false, so undo does nothing.
        if (node->kind == SceneNode::ComponentInstance || node->mesh.count_alive_faces() == 0)
            return;
        kind_before = node->kind;
        definition_before = node->definition_id;
        // The count alone can name an id still in use after a deletion (the instance would
        // then show the old definition): the number rises until the id is free.
        for (std::uint64_t n = document->definition_count() + 1;; ++n) {
            // With 2 definitions and the name Door the first try is comp_3_Door; if that id
            // exists, comp_4_Door is next. The id is kept for later redos.
            definition_id = "comp_" + std::to_string(n) + "_" + name;
            if (document->find_definition_index(definition_id) < 0) break;
        }
    }
    // After an undo, taken holds the same definition object without its mesh. The mesh must go
    // back in before the object is handed over, because the move leaves taken null.
    if (taken) {
        taken->mesh = std::move(node->mesh);
        document->definitions.put_back(document->definition_count(), std::move(taken));
    } else {
        ComponentDefinition definition;
        definition.id = definition_id;
        definition.name = name;
        definition.mesh = std::move(node->mesh);
        document->add_definition(std::move(definition));
    }
    node->kind = SceneNode::ComponentInstance;
    node->definition_id = definition_id;
    executed = true;
}

void MakeComponentFromNodeCommand::undo() {
    if (!executed || !document || !node) return;
    auto& list = document->definitions;
    // The definition is looked up by id, not by a remembered position, because the list order may
    // have changed since the redo.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].id != definition_id) continue;
        taken = list.take(i);
        node->mesh = std::move(taken->mesh);
        break;
    }
    node->kind = kind_before;
    node->definition_id = definition_before;
}

void MakeInstanceUniqueCommand::redo() {
    if (!document || !node) return;
    if (executed) {
        // A later redo writes back the recorded id and mesh instead of calling
        // make_instance_unique again, so the node returns to the id it was first given.
        node->definition_id = definition_after;
        node->mesh = mesh_after;
        return;
    }
    // Both values must be read before make_instance_unique, which changes the node.
    definition_before = node->definition_id;
    mesh_before = node->mesh;
    const int index = document->make_instance_unique(node);
    if (index < 0) return;
    definition_after = node->definition_id;
    mesh_after = node->mesh;
    new_index = index;
    executed = true;
}

void MakeInstanceUniqueCommand::undo() {
    if (!executed || !node) return;
    // Just the node is reset; the document's definition list is not touched here.
    node->definition_id = definition_before;
    node->mesh = mesh_before;
}

void ReplaceComponentCommand::redo() {
    if (executed) {
        redo_children(children);
        return;
    }
    // Set before the checks, so a refused replacement leaves no children and its undo and redo do
    // nothing.
    executed = true;
    if (!document || !replacement || replacement->kind != SceneNode::ComponentInstance) return;
    SceneNode* target = nullptr;
    // The first candidate that qualifies is the one replaced; the rest are ignored. The
    // replacement itself and the root are passed over.
    for (SceneNode* c : candidates) {
        if (c && c != replacement && c != document->root() &&
            c->kind == SceneNode::ComponentInstance) {
            target = c;
            break;
        }
    }
    if (!target) return;
    SceneNode* parent = document->parent_of(target);
    if (!parent) return;
    Aabb target_box, source_box;
    if (!document->node_world_bounds(target, target_box) ||
        !document->node_local_bounds(replacement, source_box))
        return;
    const float target_min[3] = {target_box.min.x, target_box.min.y, target_box.min.z};
    const float target_max[3] = {target_box.max.x, target_box.max.y, target_box.max.z};
    const float source_min[3] = {source_box.min.x, source_box.min.y, source_box.min.z};
    const float source_max[3] = {source_box.max.x, source_box.max.y, source_box.max.z};
    float s[3], t[3];
    for (int a = 0; a < 3; ++a) {
        const float source_extent = source_max[a] - source_min[a];
        // Scale and shift map the source box onto the target box, one axis at a time. A source
        // from 1 to 3 and a target from 10 to 14 give s = 2 and t = 8, so 1 lands on 10 and 3 on
        // 14. An extent of 1e-6 or less keeps scale 1, which avoids dividing by almost nothing and
        // lines up the lower sides.
        s[a] = source_extent > 1e-6f ? (target_max[a] - target_min[a]) / source_extent : 1.0f;
        t[a] = target_min[a] - s[a] * source_min[a];
    }
    Mat4 parent_world;  // identity for the root
    if (parent != document->root() && !document->node_world_transform(parent, parent_world)) return;
    // The fit was worked out in world space, scale first and then shift; the parent's inverse
    // turns it into the local transform that the new instance needs.
    const Mat4 placement = parent_world.inverse() * Mat4::translation({t[0], t[1], t[2]}) *
                           Mat4::scale({s[0], s[1], s[2]});

    auto create = std::make_unique<CreateInstanceCommand>(document, parent, replacement->definition_id,
                                                          std::string(), placement, -1);
    create->redo();
    SceneNode* made = create->created;
    if (!made) return;
    // Tag, material and attributes are carried over while the target is still in the tree. A
    // negative tag is not passed on.
    if (target->tag >= 0) document->set_node_tag(made, target->tag);
    made->material = target->material;
    made->attributes = target->attributes;
    // Creation is listed before deletion, so undo first restores the target and then removes the
    // new instance.
    children.push_back(std::move(create));
    auto remove = std::make_unique<DeleteNodeCommand>(document, target);
    remove->redo();
    children.push_back(std::move(remove));
    new_instance = made;
}

void ReplaceComponentCommand::undo() {
    undo_children(children);
}

namespace {

// The definition at `index` taken out of the document (the object itself), as
// Document::delete_definition would remove it: null when the index is out of range or an
// instance still places it. A caller that vouches nothing places it skips the walk.
std::unique_ptr<ComponentDefinition> take_definition(Document& document, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= document.definition_count()) return nullptr;
    if (document.count_instances_of(document.definitions[index]) > 0) return nullptr;
    return document.definitions.take(static_cast<std::size_t>(index));
}

}  // namespace

void DeleteDefinitionCommand::redo() {
    // A non-null saved means the definition is out of the document already, so a repeated redo
    // takes nothing more.
    if (!document || saved) return;
    saved = take_definition(*document, index);
    if (saved) executed = true;
}

void DeleteDefinitionCommand::undo() {
    if (!executed || !document || !saved) return;
    // An index equal to the count is allowed, as it puts the definition back at the end.
    if (static_cast<std::size_t>(index) > document->definition_count()) return;
    // The move leaves saved null, which is what lets the next redo take the definition out again.
    document->definitions.put_back(static_cast<std::size_t>(index), std::move(saved));
}

void DeleteDefinitionsCommand::redo() {
    if (!document || !saved.empty()) return;
    DefinitionList& list = document->definitions;
    std::vector<std::uint8_t> marks(list.size(), 0);
    if (!executed) {
        // One walk gathers every placed id.
        std::unordered_set<std::string_view> placed;
        // The set holds views into the nodes' own id strings. They stay valid because nothing
        // changes a node before the lookups below are done.
        detail::for_each_below(document->root(), [&](const SceneNode* n) {
            if (n->kind == SceneNode::ComponentInstance) placed.insert(n->definition_id);
            return true;
        });
        // Marking by position removes repeats, bad indices and definitions still placed, and
        // leaves taken_at ascending. In a list of 6 with none placed, {4, 1, 4, 9} gives {1, 4}.
        for (std::int32_t p : positions)
            if (p >= 0 && static_cast<std::size_t>(p) < list.size() && !placed.count(list[p].id))
                marks[p] = 1;
        for (std::size_t i = 0; i < marks.size(); ++i)
            if (marks[i]) taken_at.push_back(i);
        if (taken_at.empty()) return;
        executed = true;
    } else {
        // taken_at is ascending, so checking its last entry covers the others.
        if (taken_at.empty() || taken_at.back() >= list.size()) return;
        for (std::size_t i : taken_at) marks[i] = 1;
    }
    saved = list.take_marked(marks);
}

void DeleteDefinitionsCommand::undo() {
    if (!executed || !document || saved.empty()) return;
    DefinitionList& list = document->definitions;
    // The entries of taken_at are positions in the full list, so the bound is the length after the
    // restore, not the present one.
    const std::size_t total = list.size() + saved.size();
    if (taken_at.back() >= total) return;
    // Everything out, then back in the old order: the same objects, each appended once.
    std::vector<std::unique_ptr<ComponentDefinition>> kept =
        list.take_marked(std::vector<std::uint8_t>(list.size(), 1));
    std::size_t next_kept = 0;
    std::size_t next_saved = 0;
    // A merge by position: with taken_at {1, 4}, kept A C D F and saved B E, the list becomes A B
    // C D E F.
    for (std::size_t i = 0; i < total; ++i) {
        if (next_saved < saved.size() && taken_at[next_saved] == i)
            list.put_back(list.size(), std::move(saved[next_saved++]));
        else
            list.put_back(list.size(), std::move(kept[next_kept++]));
    }
    // The entries are null after the moves, but redo tests whether the vector is empty, so it has
    // to be cleared.
    saved.clear();
}

void DuplicateDefinitionCommand::redo() {
    if (!document) return;
    if (taken) {
        // The count is read before the append, when it equals the position the copy is about to
        // take.
        copy_index = static_cast<std::int32_t>(document->definition_count());
        document->definitions.put_back(document->definition_count(), std::move(taken));
        return;
    }
    copy_index = document->duplicate_definition(index);
    if (!executed) executed = copy_index >= 0;
}

void DuplicateDefinitionCommand::undo() {
    if (!executed || !document) return;
    if (copy_index < 0 || static_cast<std::size_t>(copy_index) >= document->definition_count()) return;
    // A copy that an instance still places stays in the list, so no instance loses its definition.
    if (document->count_instances_of(document->definitions[copy_index]) > 0) return;
    taken = document->definitions.take(static_cast<std::size_t>(copy_index));
    copy_index = -1;
}

}  // namespace zelkor
