// Face attribute commands: every write goes through the mesh's own setters, which skip dead
// faces and ids outside the face array, so a replay over a changed mesh never reads or
// writes outside it.
#include "core/commands/face_attribute_commands.h"

#include <algorithm>

#include "core/document/material.h"
#include "core/mesh/mesh.h"
#include "core/uv.h"

namespace zelkor {

namespace {

// Tests the range before indexing, so ids from an old list can be passed without a check; callers
// use it before they read a face's fields directly.
bool alive_in(const Mesh& mesh, std::uint32_t face) {
    return face < mesh.faces().size() && mesh.faces()[face].alive;
}

// Calls visit(id, face) for every alive face in ascending id order.
template <typename Visit>
void for_alive_faces(const Mesh& mesh, Visit visit) {
    // The face array is held by reference during the walk, so a visitor must not add faces; the
    // callers here only collect ids and change the mesh afterwards. The 64-bit counter cannot wrap
    // before it reaches the array size.
    const auto& faces = mesh.faces();
    for (std::uint64_t f = 0; f < faces.size(); ++f)
        if (faces[f].alive) visit(static_cast<std::uint32_t>(f), faces[f]);
}

// Every listed face still holds the value it held before.
bool ids_kept(const Mesh& mesh, const std::vector<std::pair<std::uint32_t, std::int32_t>>& before,
              std::int32_t Face::*field) {
    // Compares the current field with each recorded value through a member pointer, so one helper
    // serves both layers and materials. An id outside the face array counts as kept, and an empty
    // record gives true, which makes the calling command a no-op.
    for (const auto& [id, value] : before) {
        if (id < mesh.faces().size() && mesh.faces()[id].*field != value) return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- painting

PaintFaceCommand::PaintFaceCommand(Mesh* m, std::uint32_t f, std::int32_t mat)
    : mesh(m), face(f), material(mat) {}

void PaintFaceCommand::redo() {
    // Only the range is tested here. A dead face passes, but the setter skips it, so its material
    // stays equal to the recorded one and the command reports a no-op.
    if (!mesh || face >= mesh->faces().size()) return;
    // The old material must be read before the write below. Undo clears the flag, so a redo after
    // an undo records afresh, while a second redo in a row keeps the first record instead of
    // saving the new paint as the old one.
    if (!done) material_before = mesh->faces()[face].material;
    mesh->set_face_material(face, material);
    done = true;
}

bool PaintFaceCommand::is_noop() const {
    // Indexing without a range test relies on done, which redo sets only after the face was found
    // inside the array.
    return !mesh || !done || mesh->faces()[face].material == material_before;
}

void PaintFaceCommand::undo() {
    if (!mesh || !done) return;
    mesh->set_face_material(face, material_before);
    done = false;
}

PaintFacesCommand::PaintFacesCommand(Mesh* m, std::vector<std::uint32_t> f, std::int32_t mat)
    : mesh(m), faces(std::move(f)), material(mat) {}

void PaintFacesCommand::redo() {
    if (!mesh) return;
    // All old materials are read before the first write, so a face listed twice records its
    // original material both times. With faces {4, 9, 4} and face 9 dead, the list becomes {4, 4}
    // and undo restores the same value twice.
    if (!done) {
        std::vector<std::uint32_t> kept;
        materials_before.clear();
        for (std::uint32_t id : faces) {
            if (!alive_in(*mesh, id)) continue;
            kept.push_back(id);
            materials_before.push_back(mesh->faces()[id].material);
        }
        // The list is replaced by the filtered one so that faces[i] and materials_before[i]
        // describe the same face; undo and is_noop pair them by index.
        faces = std::move(kept);
    }
    for (std::uint32_t id : faces) mesh->set_face_material(id, material);
    // With no usable face the command stays not done, so is_noop gives true and undo returns
    // early.
    done = !faces.empty();
}

bool PaintFacesCommand::is_noop() const {
    if (!mesh || !done) return true;
    const std::size_t n = std::min(faces.size(), materials_before.size());
    // Compares the mesh as it is now with the record, so painting faces that already had the
    // material counts as no change.
    for (std::size_t i = 0; i < n; ++i) {
        if (mesh->faces()[faces[i]].material != materials_before[i]) return false;
    }
    return true;
}

void PaintFacesCommand::undo() {
    if (!mesh || !done) return;
    const std::size_t n = std::min(faces.size(), materials_before.size());
    for (std::size_t i = 0; i < n; ++i) mesh->set_face_material(faces[i], materials_before[i]);
    done = false;
}

// ---------------------------------------------------------------- layers

SetFacesLayerCommand::SetFacesLayerCommand(Mesh* m, std::vector<std::uint32_t> f, std::int32_t l)
    : mesh(m), faces(std::move(f)), layer(l) {}

void SetFacesLayerCommand::redo() {
    // Returning before done is set leaves the command a no-op whose undo does nothing.
    if (!mesh || layer < 0) return;
    if (!done) {
        layers_before.clear();
        // Ids are stored together with their old layers, so the given list is left unfiltered and
        // every recording run tests it again for alive faces.
        for (std::uint32_t id : faces)
            if (alive_in(*mesh, id)) layers_before.emplace_back(id, mesh->faces()[id].layer);
    }
    for (const auto& [id, before] : layers_before) mesh->set_face_layer(id, layer);
    done = true;
}

bool SetFacesLayerCommand::is_noop() const {
    return !mesh || !done || ids_kept(*mesh, layers_before, &Face::layer);
}

void SetFacesLayerCommand::undo() {
    if (!mesh || !done) return;
    for (const auto& [id, before] : layers_before) mesh->set_face_layer(id, before);
    done = false;
}

// A face layer id below 0 cannot be written back by the layer setter, so the layer
// commands leave negative layers alone in both directions.
ReplaceFaceIdCommand::ReplaceFaceIdCommand(Mesh* m, std::int32_t f, std::int32_t t, bool layers)
    : mesh(m), from(f), to(t), layers_(layers) {}

// Writes one id through the setter for the kind chosen at construction; both the replay in redo
// and undo go through here.
void ReplaceFaceIdCommand::write(std::uint32_t face, std::int32_t id) {
    if (layers_) {
        mesh->set_face_layer(face, id);
    } else {
        mesh->set_face_material(face, id);
    }
}

void ReplaceFaceIdCommand::redo() {
    if (!mesh || (layers_ && (from < 0 || to < 0))) return;
    if (done) {
        for (std::uint32_t id : faces_moved) write(id, to);
        return;
    }
    faces_moved.clear();
    // Equal ids leave the record empty but still mark the command done, and is_noop then reports
    // true because no face was moved.
    if (from != to) {
        for_alive_faces(*mesh, [&](std::uint32_t id, const Face& f) {
            // The ids must be collected before the bulk replace, since afterwards a moved face
            // looks like one that already had the target id. Replacing 2 by 5 over faces with 2,
            // 5, 2 records faces 0 and 2; undo gives 2, 5, 2 again, where replacing 5 by 2 would
            // also change face 1.
            if ((layers_ ? f.layer : f.material) == from) faces_moved.push_back(id);
        });
        if (layers_) {
            mesh->replace_layer_id(from, to);
        } else {
            mesh->replace_material_id(from, to);
        }
    }
    done = true;
}

void ReplaceFaceIdCommand::undo() {
    if (!mesh || !done) return;
    // Every recorded face held the same id, so the ids alone are enough to restore them.
    for (std::uint32_t id : faces_moved) write(id, from);
    done = false;
}

SetLayerMaterialCommand::SetLayerMaterialCommand(Mesh* m, std::int32_t l, std::int32_t mat)
    : mesh(m), layer(l), material(mat) {}

void SetLayerMaterialCommand::redo() {
    if (!mesh) return;
    // A redo that was not undone repaints the recorded faces instead of searching again, so the
    // old materials in the record are not overwritten by the new one.
    if (done) {
        for (const auto& [id, before] : materials_before) mesh->set_face_material(id, material);
        return;
    }
    materials_before.clear();
    for_alive_faces(*mesh, [&](std::uint32_t id, const Face& f) {
        // Faces of one layer can have different materials, so each old material is kept with its
        // face; this has to run before the bulk write below.
        if (f.layer == layer) materials_before.emplace_back(id, f.material);
    });
    mesh->set_layer_material(layer, material);
    done = true;
}

bool SetLayerMaterialCommand::is_noop() const {
    return !mesh || !done || ids_kept(*mesh, materials_before, &Face::material);
}

void SetLayerMaterialCommand::undo() {
    if (!mesh || !done) return;
    for (const auto& [id, before] : materials_before) mesh->set_face_material(id, before);
    done = false;
}

SetMaterialLayerCommand::SetMaterialLayerCommand(Mesh* m, std::int32_t mat, std::int32_t l)
    : mesh(m), material(mat), layer(l) {}

void SetMaterialLayerCommand::redo() {
    if (!mesh || layer < 0) return;
    // Replays the recorded faces and keeps their old layers; only a run after an undo, or the
    // first, searches by material.
    if (done) {
        for (const auto& [id, before] : layers_before) mesh->set_face_layer(id, layer);
        return;
    }
    layers_before.clear();
    for_alive_faces(*mesh, [&](std::uint32_t id, const Face& f) {
        // The search key is the material and the changed field is the layer, so the same faces
        // match again after an undo as long as their materials have not changed.
        if (f.material == material) layers_before.emplace_back(id, f.layer);
    });
    mesh->set_material_layer(material, layer);
    done = true;
}

bool SetMaterialLayerCommand::is_noop() const {
    return !mesh || !done || ids_kept(*mesh, layers_before, &Face::layer);
}

void SetMaterialLayerCommand::undo() {
    if (!mesh || !done) return;
    for (const auto& [id, before] : layers_before) mesh->set_face_layer(id, before);
    done = false;
}

// ---------------------------------------------------------------- visibility by key

SetFacesVisibleByKeyCommand::SetFacesVisibleByKeyCommand(Mesh* m, std::int32_t k, bool v,
                                                         bool by_layer)
    : mesh(m), key(k), visible(v), by_layer_(by_layer) {}

void SetFacesVisibleByKeyCommand::redo() {
    if (!mesh) return;
    const std::uint8_t flag = visible ? 1 : 0;
    if (done) {
        for (std::uint32_t id : faces_changed) mesh->set_face_visible(id, flag);
        return;
    }
    faces_changed.clear();
    for_alive_faces(*mesh, [&](std::uint32_t id, const Face& f) {
        // Faces that already have the wanted flag are left out, so undo does not touch them.
        // Hiding a key whose faces have flags 1, 0, 1 records the first and third; undo shows
        // those two and the second stays hidden.
        if ((by_layer_ ? f.layer : f.material) == key && f.visible != flag)
            faces_changed.push_back(id);
    });
    if (by_layer_) {
        mesh->set_faces_visible_by_layer(key, flag);
    } else {
        mesh->set_faces_visible_by_material(key, flag);
    }
    done = true;
}

void SetFacesVisibleByKeyCommand::undo() {
    if (!mesh || !done) return;
    // The opposite flag is the old value of each recorded face, because only faces whose flag
    // differed were recorded; no separate list of old flags is needed.
    const std::uint8_t flag = visible ? 0 : 1;
    for (std::uint32_t id : faces_changed) mesh->set_face_visible(id, flag);
    done = false;
}

// ---------------------------------------------------------------- face extras

SetFaceExtrasCommand::SetFaceExtrasCommand(Mesh* m, std::vector<std::uint32_t> f,
                                           FaceExtrasEdit e)
    : mesh(m), faces(std::move(f)), edit(e) {}

void SetFaceExtrasCommand::redo() {
    if (!mesh) return;
    // The extras are recorded once: undo leaves done set, so later redos keep the first record. An
    // id out of range gets a default entry to keep the list parallel to faces.
    if (!done) {
        extras_before.clear();
        for (std::uint32_t id : faces)
            extras_before.push_back(id < mesh->faces().size() ? mesh->faces()[id].extras
                                                              : FaceExtras{});
        done = true;
    }
    for (std::uint32_t id : faces) {
        if (!alive_in(*mesh, id)) continue;
        const FaceExtras current = mesh->faces()[id].extras;
        // Starting from the current extras keeps the fields whose apply flag is clear.
        FaceExtras next = current;
        if (edit.apply_back_material) next.back_material = edit.back_material;
        if (edit.apply_casts) next.casts_shadows = edit.casts_shadows;
        if (edit.apply_receives) next.receives_shadows = edit.receives_shadows;
        // One real difference on any face is enough to make the command count as a change; is_noop
        // reads this flag rather than comparing the mesh again.
        if (!(next == current)) changed = true;
        mesh->set_face_extras(id, next);
    }
}

void SetFaceExtrasCommand::undo() {
    if (!mesh || !done) return;
    // Every entry was read before the first write, so a face listed twice is restored to its
    // original extras both times.
    const std::size_t n = std::min(faces.size(), extras_before.size());
    for (std::size_t i = 0; i < n; ++i) mesh->set_face_extras(faces[i], extras_before[i]);
}

// ---------------------------------------------------------------- mesh layer visibility

SetLayerVisibleCommand::SetLayerVisibleCommand(Mesh* m, std::int32_t l, bool v)
    : mesh(m), layer(l), visible(v) {}

std::string SetLayerVisibleCommand::label() const {
    if (visible) return layer < 0 ? "Show All Layers" : "Show Layer";
    return layer < 0 ? "Hide All Layers" : "Hide Layer";
}

void SetLayerVisibleCommand::redo() {
    if (!mesh) return;
    const std::int32_t highest = static_cast<std::int32_t>(mesh->max_face_layer());
    if (!done) {
        // A layer above every face layer is recorded too, so hiding it is undone; layers past
        // the last bit the mesh can hold are never set.
        std::int32_t upper = highest;
        // With a highest face layer of 3, hiding layer 5 records layers 0 to 5, while hiding layer
        // 1 records 0 to 3. The index in visible_before is the layer number.
        if (layer >= 0 && layer <= kMaxLayerBit) upper = std::max(upper, layer);
        visible_before.clear();
        for (std::int32_t i = 0; i <= upper; ++i)
            visible_before.push_back(mesh->is_layer_visible(i) ? 1 : 0);
    }
    if (layer < 0) {
        for (std::int32_t i = 0; i <= highest; ++i) mesh->set_layer_visible(i, visible);
    } else {
        mesh->set_layer_visible(layer, visible);
    }
    done = true;
}

bool SetLayerVisibleCommand::is_noop() const {
    if (!mesh || !done) return true;
    // Compares every recorded bit with the current one, so hiding a layer that was already hidden
    // is a no-op.
    for (std::size_t i = 0; i < visible_before.size(); ++i) {
        if (mesh->is_layer_visible(static_cast<std::int32_t>(i)) != (visible_before[i] != 0))
            return false;
    }
    return true;
}

void SetLayerVisibleCommand::undo() {
    if (!mesh || !done) return;
    // Restores each layer's own earlier state, so after hiding all layers those that were hidden
    // before stay hidden.
    for (std::size_t i = 0; i < visible_before.size(); ++i)
        mesh->set_layer_visible(static_cast<std::int32_t>(i), visible_before[i] != 0);
}

// ---------------------------------------------------------------- baking projected UVs

BakeProjectedUvCommand::BakeProjectedUvCommand(Mesh* m, const MaterialLibrary* l,
                                               std::vector<std::uint32_t> f)
    : mesh(m), library(l), faces(std::move(f)) {}

void BakeProjectedUvCommand::redo() {
    if (!mesh || !library) return;
    corners_before.clear();
    corners_written = 0;
    faces_baked = 0;
    // A default material stands in when a face has a negative material id or the library has no
    // entry for it, so such faces are baked too.
    const Material fallback;
    std::vector<ProjectedUv> uvs;
    auto bake = [&](std::uint32_t face) {
        if (!alive_in(*mesh, face)) return;
        const std::vector<std::uint32_t> ring = mesh->face_half_edges(face);
        if (ring.size() < 3) return;
        const Face& record = mesh->faces()[face];
        const Material* material =
            record.material >= 0 ? library->get(static_cast<std::uint32_t>(record.material))
                                 : nullptr;
        if (!material) material = &fallback;
        uvs.clear();
        for (std::uint32_t h : ring) {
            const std::uint32_t v = mesh->half_edges()[h].vertex;
            // A corner with an unknown vertex ends the loop early, and the size test below then
            // skips the whole face. All coordinates are computed before any is written, so no face
            // is left half baked.
            if (v >= mesh->vertices().size()) break;
            uvs.push_back(projected_uv(mesh->vertices()[v].position(), record.normal, *material));
        }
        if (uvs.size() != ring.size()) return;
        for (std::uint32_t h : ring) {
            CornerUvBefore saved;
            saved.half_edge = static_cast<std::int32_t>(h);
            // The result tells whether the corner had coordinates at all, which undo needs to
            // choose between writing them back and clearing them. The whole ring is saved before
            // the first write to it.
            saved.valid = mesh->get_corner_uv(h, saved.u, saved.v);
            corners_before.push_back(saved);
        }
        for (std::size_t i = 0; i < ring.size(); ++i)
            if (mesh->set_corner_uv(ring[i], uvs[i].u, uvs[i].v)) ++corners_written;
        ++faces_baked;
    };
    if (faces.empty()) {
        const std::uint64_t count = mesh->faces().size();
        for (std::uint64_t f = 0; f < count; ++f) bake(static_cast<std::uint32_t>(f));
    } else {
        for (std::uint32_t f : faces) bake(f);
    }
}

bool BakeProjectedUvCommand::is_noop() const {
    if (!mesh) return true;
    for (const CornerUvBefore& saved : corners_before) {
        float u = 0.0f;
        float v = 0.0f;
        const bool valid = mesh->get_corner_uv(static_cast<std::uint32_t>(saved.half_edge), u, v);
        // Values are compared only when the corner has coordinates both then and now; gaining or
        // losing them counts as a change by itself.
        if (valid != saved.valid || (valid && (u != saved.u || v != saved.v))) return false;
    }
    return true;
}

void BakeProjectedUvCommand::undo() {
    if (!mesh) return;
    // Runs backwards because a face listed twice is saved twice, the second time with baked
    // values. If a corner had u 0.2 and was baked to 0.7, the record holds 0.2 then 0.7; the
    // reverse order writes 0.7 first and ends on 0.2.
    for (auto it = corners_before.rbegin(); it != corners_before.rend(); ++it) {
        const auto h = static_cast<std::uint32_t>(it->half_edge);
        if (it->valid) {
            mesh->set_corner_uv(h, it->u, it->v);
        } else {
            // A corner that had no coordinates is cleared rather than given zeros, which would
            // leave it with coordinates of its own.
            mesh->clear_corner_uv(h);
        }
    }
}

}  // namespace zelkor
