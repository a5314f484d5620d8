// Node and definition property commands.
#include "core/commands/node_properties.h"

#include <algorithm>
#include <cstring>

namespace zelkor {

namespace {

// A field the command writes itself: the first run saves the old value and changes
// (and sets the flag) only when it differs; later runs write the wanted value.
template <class T>
void redo_direct_field(T& field, const T& wanted, T& before, bool& executed) {
    // The flag stays false while the field already equals the wanted value, so the next redo
    // compares and saves again. Once a change is recorded, `before` is frozen and undo can rely on
    // it.
    if (executed) {
        field = wanted;
        return;
    }
    before = field;
    if (before != wanted) {
        field = wanted;
        executed = true;
    }
}

// With 3 definitions, 0 to 2 pass while -1 and 3 are refused; a null document is refused too.
// Callers test this before indexing `definitions`.
bool definition_in_range(const Document* document, std::int32_t index) {
    return document && index >= 0 && static_cast<std::size_t>(index) < document->definition_count();
}

// A definition text changed through a document operation (display name or category).
template <class Field, class Set>
void redo_definition_text(Document* document, std::int32_t index, const std::string& wanted,
                          std::string& before, bool& executed, Field field, Set set) {
    if (!document) return;
    if (executed) {
        set(*document, index, wanted);
        // The result of a replayed set is ignored, so `executed` and the saved text stay as the
        // first success left them.
        return;
    }
    if (!definition_in_range(document, index)) return;
    // The old text has to be read here, since the set below overwrites it.
    before = field(document->definitions[index]);
    // A refused set leaves `executed` false: undo then does nothing, and the next redo reads the
    // old text and tries again.
    executed = set(*document, index, wanted);
}

// Compares bytes, not numbers: 0.0 and -0.0 count as different, while a NaN with identical bits
// counts as equal.
bool same_bits(const Mat4& a, const Mat4& b) {
    return std::memcmp(a.m, b.m, sizeof a.m) == 0;
}

// The definition's text is still the text before the run (or the run was refused).
bool definition_text_kept(const Document* document, std::int32_t index, bool executed,
                          const std::string& before, std::string ComponentDefinition::*field) {
    // The range test also guards the indexing below. The text is read live, so after an undo this
    // answers true as well.
    if (!executed || !definition_in_range(document, index)) return true;
    return document->definitions[index].*field == before;
}

}  // namespace

void SetNodeLockedCommand::redo() {
    if (!node || !document) return;
    redo_direct_field(node->locked, locked, locked_before, executed);
}

void SetNodeLockedCommand::undo() {
    // `executed` stays true after undo, which sends the next redo straight to the write without
    // saving the old value again.
    if (executed && node) node->locked = locked_before;
}

void SetNodeMaterialCommand::redo() {
    if (node) redo_direct_field(node->material, material, material_before, executed);
}

void SetNodeMaterialCommand::undo() {
    if (executed && node) node->material = material_before;
}

void SetNodeShadowsCommand::redo() {
    if (!node) return;
    if (!executed) {
        casts_before = node->cast_shadows;
        receives_before = node->receive_shadows;
        // Both flags form one change: if only `receives` differs, the command still runs, and both
        // old values are kept and written back.
        if (casts_before == casts && receives_before == receives) return;
        executed = true;
    }
    node->cast_shadows = casts;
    node->receive_shadows = receives;
}

void SetNodeShadowsCommand::undo() {
    if (!executed || !node) return;
    node->cast_shadows = casts_before;
    node->receive_shadows = receives_before;
}

void SetNodeAttributeCommand::redo() {
    if (!node || key.empty()) return;
    // Copies the whole list before any edit. Undo puts the copy back, so a removed pair returns to
    // its old place; with a=1, b=2, removing and restoring a leaves it ahead of b.
    if (!executed) attributes_before = node->attributes;
    auto& list = node->attributes;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.first == key; });
    if (value.empty()) {
        // Removing a key that isn't there returns before the flag is set, as does setting the
        // value a key already has.
        if (it == list.end()) return;
        list.erase(it);
    } else if (it != list.end()) {
        if (it->second == value) return;
        it->second = value;
    } else {
        list.emplace_back(key, value);
    }
    executed = true;
}

void SetNodeAttributeCommand::undo() {
    if (executed && node) node->attributes = attributes_before;
}

void SetNodeTagCommand::redo() {
    if (!document || !node) return;
    if (executed) {
        document->set_node_tag(node, tag);
        return;
    }
    tag_before = node->tag;
    // The document decides whether the tag was set; on refusal the flag stays false and undo
    // leaves the node alone.
    executed = document->set_node_tag(node, tag);
}

void SetNodeTagCommand::undo() {
    if (executed && document && node) document->set_node_tag(node, tag_before);
}

void SetNodeTransformCommand::redo() {
    if (!document || !node) return;
    // Needs its own flag because `executed` is rewritten by each redo: the matrix from before the
    // first attempt is kept even if that attempt was refused.
    if (!captured) {
        transform_before = node->transform;
        captured = true;
    }
    executed = document->set_node_transform(node, transform);
}

void SetNodeTransformCommand::undo() {
    if (executed && document && node) document->set_node_transform(node, transform_before);
}

bool SetNodeTransformCommand::is_noop() const {
    // Compares the wanted matrix with the saved one, not with the node's current one, so an undo
    // doesn't change the answer.
    return !executed || same_bits(transform, transform_before);
}

void RenameNodeCommand::redo() {
    if (!document || !node) return;
    if (executed) {
        document->rename_node(node, name);
        return;
    }
    // Saved ahead of the rename, as undo and `is_noop` both compare with or return to this name.
    name_before = node->name;
    executed = document->rename_node(node, name);
}

void RenameNodeCommand::undo() {
    if (executed && document && node) document->rename_node(node, name_before);
}

void RenameDefinitionCommand::redo() {
    redo_definition_text(
        document, index, name, name_before, executed,
        [](const ComponentDefinition& d) { return d.name; },
        [](Document& doc, int i, const std::string& text) { return doc.rename_definition(i, text); });
}

void RenameDefinitionCommand::undo() {
    if (executed && document) document->rename_definition(index, name_before);
}

bool RenameDefinitionCommand::is_noop() const {
    return definition_text_kept(document, index, executed, name_before, &ComponentDefinition::name);
}

void SetDefinitionCategoryCommand::redo() {
    redo_definition_text(
        document, index, category, category_before, executed,
        [](const ComponentDefinition& d) { return d.category; },
        [](Document& doc, int i, const std::string& text) {
            return doc.set_definition_category(i, text);
        });
}

void SetDefinitionCategoryCommand::undo() {
    if (executed && document) document->set_definition_category(index, category_before);
}

bool SetDefinitionCategoryCommand::is_noop() const {
    return definition_text_kept(document, index, executed, category_before,
                                &ComponentDefinition::category);
}

void BakeNodeTransformCommand::redo() {
    if (!document || !node) return;
    if (executed) {
        document->bake_node_transform(node);
        return;
    }
    // Undo needs this matrix twice, for the mesh and for the node, so it must be read before the
    // bake.
    transform_before = node->transform;
    executed = document->bake_node_transform(node);
}

void BakeNodeTransformCommand::undo() {
    if (!executed || !node) return;
    // No copy of the mesh is kept; the vertices are moved back by the inverse. For a translation
    // of 5 along X, that shifts them by -5 and the node then gets its translation of 5 back.
    node->mesh.apply_transform(transform_before.inverse());
    node->transform = transform_before;
}

bool BakeNodeTransformCommand::is_noop() const {
    return !executed || same_bits(transform_before, Mat4{});
}

// The case numbers must match those in `redo`; a kind outside 0 to 5 gets the default label and is
// not carried out.
std::string NodeTransformCommand::label() const {
    switch (kind) {
        case 0:
            return "Nudge";
        case 1:
            return "Set Translation";
        case 2:
            return "Scale Node";
        case 3:
            return "Set Scale";
        case 4:
            return "Rotate Node";
        case 5:
            return "Mirror Node";
        default:
            return "Transform";
    }
}

void NodeTransformCommand::redo() {
    if (!document || !node) return;
    if (kind == 5) {
        // For a mirror, `executed` means it is in effect now. Without this return, a second redo
        // in a row would mirror the node again.
        if (executed) return;
        transform_before = node->transform;
        if (document->mirror_node(node, vector)) {
            transform_after = node->transform;
            executed = true;
        }
        return;
    }
    if (executed) {
        // Writes the stored result instead of repeating the step. A nudge of 2 from x = 3 stores
        // 5, and each replay sets 5, so repeated redos don't add up.
        document->set_node_transform(node, transform_after);
        return;
    }
    transform_before = node->transform;
    bool ok = false;
    switch (kind) {
        case 0:
            ok = document->translate_node(node, vector);
            break;
        case 1:
            ok = document->set_node_translation(node, vector);
            break;
        case 2:
            ok = document->scale_node(node, factor);
            break;
        case 3:
            ok = document->set_node_scale(node, factor);
            break;
        case 4:
            ok = document->rotate_node(node, vector.x, vector.y, vector.z);
            break;
        default:
            // An unknown kind leaves before `executed` is set, so undo skips it and `is_noop`
            // reports true.
            return;
    }
    if (!ok) return;
    // Read back from the node after the operation, so replays use the matrix the document actually
    // produced.
    transform_after = node->transform;
    executed = true;
}

bool NodeTransformCommand::is_noop() const {
    // Also catches accepted operations that left the matrix bit for bit the same.
    return !executed || same_bits(transform_before, transform_after);
}

void NodeTransformCommand::undo() {
    if (!executed || !document || !node) return;
    if (kind == 5) {
        // A mirror is undone by mirroring across the same plane again, not by writing the saved
        // matrix.
        document->mirror_node(node, vector);
        // Clearing the flag lets the next redo get past its early return and mirror afresh; the
        // other kinds keep it set and replay `transform_after`.
        executed = false;
        return;
    }
    document->set_node_transform(node, transform_before);
}

}  // namespace zelkor
