// Material library commands and the document-wide material replacement.
#include "core/commands/material_commands.h"

#include <limits>

#include "core/document/document.h"
#include "core/document/material_usage.h"
#include "core/document/tree_walk.h"

namespace zelkor {

namespace {

// With three materials, indices 0 to 2 pass, while -1 and 3 fail. Callers rely on this before they
// dereference what get returns.
bool in_library(const MaterialLibrary& library, std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < library.size();
}

// The all-ones value becomes -1, so the commands can test one signed index with `>= 0`; an index
// of 4 stays 4.
std::int32_t index_or_none(std::uint32_t index) {
    return index == 0xFFFFFFFFu ? -1 : static_cast<std::int32_t>(index);
}

}  // namespace

// ---------------------------------------------------------------- list commands

AddMaterialCommand::AddMaterialCommand(MaterialLibrary* l, Material m)
    : library(l), material(std::move(m)) {}

// The index is taken afresh from each append, so undo removes the slot the latest run filled and
// not the one from the first run. Once set, `executed` stays set; if a later append gives none,
// the index of -1 is what stops undo.
void AddMaterialCommand::redo() {
    if (!library) return;
    index = index_or_none(library->add(material));
    if (!executed) executed = index >= 0;
}

void AddMaterialCommand::undo() {
    if (!library || !executed) return;
    // The index is dropped only when the removal succeeds, so a second undo finds -1 and does
    // nothing.
    if (index >= 0 && library->remove(index)) index = -1;
}

DuplicateMaterialCommand::DuplicateMaterialCommand(MaterialLibrary* l, std::int32_t s)
    : library(l), source(s) {}

// Only the source's index is kept, so each run asks the library for a new duplicate instead of
// appending a stored material.
void DuplicateMaterialCommand::redo() {
    if (!library) return;
    copy_index = index_or_none(library->duplicate(source));
    if (!executed) executed = copy_index >= 0;
}

// Works on `copy_index` alone; the source material is not touched.
void DuplicateMaterialCommand::undo() {
    if (!library || !executed) return;
    if (copy_index >= 0 && library->remove(copy_index)) copy_index = -1;
}

RenameMaterialCommand::RenameMaterialCommand(MaterialLibrary* l, std::int32_t i, std::string n)
    : library(l), index(i), name(std::move(n)) {}

void RenameMaterialCommand::redo() {
    if (!library) return;
    // A replay must not read the old name again: `old_name` keeps the value found on the first
    // successful run, which is what undo writes back.
    if (applied) {
        library->rename(index, name);
        return;
    }
    if (!in_library(*library, index)) return;
    // Read before the rename overwrites it. The range test above makes the dereference valid.
    old_name = library->get(static_cast<std::uint32_t>(index))->name;
    applied = library->rename(index, name);
}

void RenameMaterialCommand::undo() {
    if (library && applied) library->rename(index, old_name);
}

DeleteMaterialCommand::DeleteMaterialCommand(MaterialLibrary* l, Document* d, Mesh* m,
                                             std::int32_t i)
    : library(l), document(d), mesh(m), index(i) {}

// With five materials only index 4 gets past the size test; index 3 is refused, because removing
// it would shift the one after it. A refusal leaves `executed` clear, so a later redo checks
// everything again.
void DeleteMaterialCommand::redo() {
    if (!library || !document) return;
    if (executed) {
        // Undo may have stored a new index, or -1 when its append failed; in that case there is
        // nothing to remove.
        if (index >= 0) library->remove(index);
        return;
    }
    // Faces and nodes anywhere in the document refer to materials by index: removing one
    // still in use would hand its index to the next material added.
    if (index < 0 || static_cast<std::size_t>(index) + 1 != library->size()) return;
    // The `unused` flag is tested first, so the document walk is skipped when the caller has
    // already done it.
    if (!unused && wex_material_used(*document, mesh, index)) return;
    // The whole material is copied before the removal, since undo has no other source for it.
    saved = *library->get(static_cast<std::uint32_t>(index));
    executed = library->remove(index);
}

void DeleteMaterialCommand::undo() {
    if (!library || !executed) return;
    // The material returns by append, so its index is stored again for the next redo to remove.
    index = index_or_none(library->add(saved));
}

// ---------------------------------------------------------------- factors and placement

SetMaterialPbrCommand::SetMaterialPbrCommand(MaterialLibrary* l, std::int32_t i,
                                             std::array<float, 3> colour)
    : library(l), index(i), kind(0), albedo(colour) {}

// The kind is not checked here; one outside 0 to 3 gets false from set, and the command stays a
// no-op.
SetMaterialPbrCommand::SetMaterialPbrCommand(MaterialLibrary* l, std::int32_t i, std::int32_t k,
                                             float v)
    : library(l), index(i), kind(k), value(v) {}

std::string SetMaterialPbrCommand::label() const {
    switch (kind) {
    case 0: return "Set Material Albedo";
    case 1: return "Set Material Roughness";
    case 2: return "Set Material Metallic";
    case 3: return "Set Material Opacity";
    default: return "Set Material PBR";
    }
}

// Redo and undo both write through here, one with the new values and the other with the saved
// ones. Kind 0 reads only the colour, kinds 1 to 3 only the factor.
bool SetMaterialPbrCommand::set(const std::array<float, 3>& colour, float factor) {
    switch (kind) {
    case 0: return library->set_albedo(index, colour[0], colour[1], colour[2]);
    case 1: return library->set_roughness(index, factor);
    case 2: return library->set_metallic(index, factor);
    case 3: return library->set_opacity(index, factor);
    default: return false;
    }
}

void SetMaterialPbrCommand::redo() {
    if (!library || !in_library(*library, index)) return;
    // Undo leaves `applied` set, so a redo after it skips this block and keeps the values from
    // before the first change. They must be read before set runs, because `m` refers to the
    // library's own material.
    if (!applied) {
        const Material& m = *library->get(static_cast<std::uint32_t>(index));
        albedo_before = m.albedo;
        if (kind == 1) value_before = m.roughness;
        if (kind == 2) value_before = m.metallic;
        if (kind == 3) value_before = m.opacity;
    }
    // A refused write clears the flag, which also turns undo into a no-op.
    applied = set(albedo, value);
}

void SetMaterialPbrCommand::undo() {
    if (library && applied) set(albedo_before, value_before);
}

SetMaterialUvCommand::SetMaterialUvCommand(MaterialLibrary* l, std::int32_t i,
                                           std::array<float, 2> tile, std::array<float, 2> off,
                                           float rot, std::uint8_t pat)
    : library(l), index(i), tile_size(tile), offset(off), rotation(rot), pattern(pat) {}

void SetMaterialUvCommand::redo() {
    if (!library || !in_library(*library, index)) return;
    // The four placement values are saved together because set_uv_transform writes them in one
    // call; undo has to pass them all back. As with the factors, a replay keeps the first saved
    // set.
    if (!applied) {
        const Material& m = *library->get(static_cast<std::uint32_t>(index));
        tile_size_before = m.uv_scale;
        offset_before = m.uv_offset;
        rotation_before = m.uv_rotation;
        pattern_before = m.pattern;
    }
    applied = library->set_uv_transform(index, tile_size, offset, rotation, pattern);
}

void SetMaterialUvCommand::undo() {
    if (library && applied)
        library->set_uv_transform(index, tile_size_before, offset_before, rotation_before,
                                  pattern_before);
}

ClearTexturesCommand::ClearTexturesCommand(MaterialLibrary* l) : library(l) {}

void ClearTexturesCommand::redo() {
    if (!library) return;
    // The list of maps is built once. A replay clears the same indices again and does not look for
    // maps assigned since.
    if (!executed) {
        executed = true;
        const auto& list = library->materials();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (!list[i].albedo_map.empty())
                cleared.emplace_back(static_cast<std::int32_t>(i), list[i].albedo_map);
    }
    // The writes start only after the scan is complete, so each path is saved before its material
    // loses it.
    for (const auto& [i, path] : cleared) library->set_albedo_map(i, std::string());
}

void ClearTexturesCommand::undo() {
    if (!library) return;
    // Before the first run the list is empty, so this loop does nothing.
    for (const auto& [i, path] : cleared) library->set_albedo_map(i, path);
}

// ---------------------------------------------------------------- replacing a material

namespace {

// The default material is -1 in the command and 0 on faces.
bool face_matches(const Face& face, std::int64_t from) {
    // Erased faces are left out, so they are neither painted nor recorded. For the rest, `from` -1
    // matches a face storing 0, and `from` 3 matches a face storing 3.
    if (!face.alive) return false;
    if (face.material == 0) return from == -1;
    return face.material > 0 && face.material == from;
}

// On nodes every negative value counts as the default material, so a node holding -5 matches
// `from` -1. Undo still restores the -5, since the node's own value is recorded.
bool node_matches(std::int32_t material, std::int64_t from) {
    return material == from || (material < 0 && from < 0);
}

}  // namespace

// Fills the command's lists and writes nothing to the mesh, so matching never sees a face that is
// already repainted.
void collect_faces_with_material(MaterialCollectContext& context, Mesh* mesh,
                                 RecordedMesh recorded) {
    // The null test comes first, so null never enters the set. The insert both tests and marks the
    // mesh, which keeps a shared mesh from being recorded twice.
    if (!mesh || !context.visited_set.insert(mesh).second) return;
    context.visited.push_back(mesh);
    ReplaceMaterialCommand& command = *context.command;
    // This is the position the mesh will take if it is pushed below. Nothing else is pushed in
    // between, so the face changes can use it already.
    const auto slot = static_cast<std::uint32_t>(command.meshes.size());
    bool any = false;
    const auto& faces = mesh->faces();
    for (std::uint64_t f = 0; f < faces.size(); ++f) {
        if (!face_matches(faces[f], command.from)) continue;
        command.face_changes.push_back({slot, static_cast<std::uint32_t>(f), faces[f].material});
        any = true;
    }
    // A mesh without a match takes no slot, and the next mesh gets the same number.
    if (any) command.meshes.push_back(std::move(recorded));
}

// The pointer into a definition is meant for immediate use; it is looked up by id on each call
// because the definitions can move.
Mesh* ReplaceMaterialCommand::resolve(const RecordedMesh& recorded) const {
    if (recorded.fixed != nullptr) return recorded.fixed;
    ComponentDefinition* def = document ? document->find_definition(recorded.definition_id) : nullptr;
    return def ? &def->mesh : nullptr;
}

ReplaceMaterialCommand::ReplaceMaterialCommand(Document* d, Mesh* m, std::int64_t f,
                                               std::int64_t t)
    : document(d), mesh(m), from(f), to(t) {}

void ReplaceMaterialCommand::redo() {
    if (!executed) {
        executed = true;
        // An id no 32-bit face or node field can hold is replaced by nothing.
        const bool to_fits = to <= std::numeric_limits<std::int32_t>::max();
        // Replacing a material by itself is skipped here, so both change lists stay empty and the
        // command reports a no-op.
        if (document && mesh && from != to && to_fits) {
            MaterialCollectContext context;
            context.command = this;
            // The model mesh goes in first; if a node shows it too, the visited set skips it
            // there.
            collect_faces_with_material(context, mesh, {mesh, {}});
            detail::for_each_below(document->root(), [&](const SceneNode* n) {
                auto* node = const_cast<SceneNode*>(n);
                // Nodes are only recorded during the walk and written after it. The raw pointer is
                // used again by every undo and redo, so the node must stay at its address while
                // this command lives.
                if (node_matches(node->material, from)) node_changes.push_back({node, node->material});
                Mesh& shown = document->mutable_node_mesh(node);
                RecordedMesh recorded{&shown, {}};
                // A node showing a mesh other than its own is recorded by definition id, as that
                // address may not last.
                if (&shown != &node->mesh) recorded = {nullptr, node->definition_id};
                collect_faces_with_material(context, &shown, std::move(recorded));
                return true;
            });
        }
    }
    // For `to` -1, faces get 0 and nodes get -1; for `to` 5, both get 5. A `to` too large for 32
    // bits is narrowed here as well, but the change lists are then empty and it is written
    // nowhere.
    const std::int32_t face_to = to >= 0 ? static_cast<std::int32_t>(to) : 0;
    const std::int32_t node_to = to >= 0 ? static_cast<std::int32_t>(to) : -1;
    set_face_materials(face_to, false);
    for (const NodeMaterialChange& c : node_changes) c.node->material = node_to;
}

void ReplaceMaterialCommand::undo() {
    // The 0 is ignored: with `before` true, each face gets its own recorded material.
    set_face_materials(0, true);
    for (const NodeMaterialChange& c : node_changes) c.node->material = c.before;
}

// Each recorded mesh is looked up once per run, as it is now.
void ReplaceMaterialCommand::set_face_materials(std::int32_t material, bool before) {
    // Resolving per mesh avoids a definition lookup for every face. The result is local to this
    // call, so no stale address survives to the next run.
    std::vector<Mesh*> now(meshes.size());
    for (std::size_t i = 0; i < meshes.size(); ++i) now[i] = resolve(meshes[i]);
    for (const FaceMaterialChange& c : face_changes) {
        // Faces of a definition that is gone resolve to null and are skipped; the other meshes are
        // still written.
        Mesh* m = c.mesh < now.size() ? now[c.mesh] : nullptr;
        if (m != nullptr) m->set_face_material(c.face, before ? c.before : material);
    }
}

}  // namespace zelkor
