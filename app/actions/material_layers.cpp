/*
 * Adds and removes materials, steps through materials and layers, and moves, paints or selects
 * faces by layer. A layer is only an id stored on a face, so the known layers run from 0 to the
 * highest id the root mesh reports. The layer commands go through active_layer, which brings the
 * stored id into that range before it serves as an index or destination. Bulk edits by layer or
 * material id change the root mesh, while the selections and the move of chosen faces use the
 * edited mesh. The counts of changed faces are read from the command that run_command returns.
 */
#include "app/actions/material_layers.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "app/actions/chrome_queries.h"
#include "app/actions/material_actions.h"
#include "app/actions/tag_actions.h"
#include "app/actions/tool_switching.h"
#include "app/app_state.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "app/selection/window_selection.h"
#include "app/dialogs/shell_messages.h"
#include "core/commands/face_attribute_commands.h"
#include "core/commands/material_commands.h"
#include "tools/inference.h"
#include "tools/tool.h"

namespace zelkor {

namespace {

Mesh& layers_root_mesh(AppState& s) { return s.root_mesh ? *s.root_mesh : s.document.model_mesh(); }

// Faces on LAYER of MESH and their area, in one pass.
struct LayerFigures {
    std::size_t faces = 0;
    double area = 0.0;
};
std::vector<LayerFigures> layer_figures(const Mesh& mesh) {
    // One entry per id up to the highest, so a highest id of 3 gives four entries. Ids without
    // faces keep their zeros, which lets callers index by layer directly.
    std::vector<LayerFigures> out(static_cast<std::size_t>(mesh.max_face_layer()) + 1);
    const auto& faces = mesh.faces();
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        // Dead faces are left out of both figures; the range test keeps an odd id from writing
        // outside the vector.
        if (!faces[f].alive || faces[f].layer < 0 || static_cast<std::size_t>(faces[f].layer) >= out.size()) continue;
        LayerFigures& fig = out[static_cast<std::size_t>(faces[f].layer)];
        ++fig.faces;
        fig.area += mesh.face_area(f);
    }
    return out;
}

// The refresh of every edit of the root mesh's ids.
void after_id_edit(AppState& s) {
    // The inference data follows the edited mesh, which is not the root mesh while a group is
    // open.
    rebuild_inference_with_index(s.inference, active_mesh(s));
    s.scene_dirty = true;
    request_repaint(s);
}

void select_faces(AppState& s, std::vector<std::uint32_t> faces) {
    replace_face_selection(s, std::move(faces));
    request_repaint(s);
}

}  // namespace

// Returns the stored field itself, so a caller that keeps the reference can change the active
// layer through it.
std::int32_t& active_layer() {
    AppState& s = app();
    const std::int64_t highest = layers_root_mesh(s).max_face_layer();
    std::int32_t& layer = s.current_layer_id;
    // An id that no longer exists falls back to layer 0, not to the nearest one: with a highest id
    // of 2, a stored 5 becomes 0. This can happen after an undo or a move empties the top layer.
    if (layer < 0 || layer > highest) layer = 0;
    return layer;
}

std::string current_layer_text() {
    AppState& s = app();
    // This call must come before the figures are indexed, as it guarantees that the layer has an
    // entry.
    const std::int32_t layer = active_layer();
    const Mesh& mesh = layers_root_mesh(s);
    const bool visible = mesh.is_layer_visible(layer);
    char buf[160];
    if (s.developer_info) {
        const std::vector<LayerFigures> figures = layer_figures(mesh);
        const LayerFigures& fig = figures[static_cast<std::size_t>(layer)];
        // The bracket counts from 1 while the plain text shows the id: layer 2 of ids 0 to 4 reads
        // "[3/5]" here and "Layer 2" below.
        std::snprintf(buf, sizeof buf, "Layer [%u/%u] vis=%s faces=%zu area=%.2f", static_cast<unsigned>(layer) + 1,
                      static_cast<unsigned>(figures.size()), visible ? "ON" : "OFF", fig.faces, fig.area);
    } else {
        std::snprintf(buf, sizeof buf, "Layer %u (%s)", static_cast<unsigned>(layer), visible ? "visible" : "hidden");
    }
    return buf;
}

// The two arguments fill only the closing "active" part. The list itself reads each layer's
// visibility from the mesh.
std::string layer_list_text(std::uint32_t layer, bool visible) {
    AppState& s = app();
    const Mesh& mesh = layers_root_mesh(s);
    const std::vector<LayerFigures> figures = layer_figures(mesh);
    std::string text = "Layers: ";
    char buf[96];
    for (std::size_t l = 0; l < figures.size(); ++l) {
        std::snprintf(buf, sizeof buf, "L%u %s (%zu) area=%.2f", static_cast<unsigned>(l),
                      mesh.is_layer_visible(static_cast<std::int32_t>(l)) ? "ON" : "OFF", figures[l].faces,
                      figures[l].area);
        if (l > 0) text += " · ";
        text += buf;
    }
    std::snprintf(buf, sizeof buf, " · active L%u → %s", static_cast<unsigned>(layer), visible ? "ON" : "OFF");
    return text + buf;
}

void do_add_material() {
    AppState& s = app();
    // Taken before the addition, so with three materials present the new one gets id "mat_3" and
    // name "Mat 4".
    const std::size_t n = s.materials.size();
    Material m;
    m.id = "mat_" + std::to_string(n);
    m.name = "Mat " + std::to_string(n + 1);
    auto* c = static_cast<AddMaterialCommand*>(run_command(std::make_unique<AddMaterialCommand>(&s.materials, m)));
    if (!c || !c->executed || c->index < 0) {
        s.status_text = "Add material failed";
        return;
    }
    // Both copies of the index move together, so the Paint tool uses the new material at once.
    s.current_material_index = c->index;
    s.tool_context.material = c->index;
    s.scene_dirty = true;
    request_repaint(s);
    s.status_text = "Material " + material_display_name(c->index) + " added.";
}

void do_delete_last_material() {
    AppState& s = app();
    if (s.materials.empty()) {
        s.status_text = "Materials empty — nothing to delete";
        return;
    }
    const std::int32_t last = static_cast<std::int32_t>(s.materials.size()) - 1;
    // The library refuses while any face of the document (a group's or definition's
    // included) or any node still uses the slot.
    auto* c = static_cast<DeleteMaterialCommand*>(
        run_command(std::make_unique<DeleteMaterialCommand>(&s.materials, &s.document, s.root_mesh, last)));
    if (!c || !c->executed) {
        s.status_text = "Delete material: last slot is in use (only unused last mat)";
        return;
    }
    // Read again after the deletion. If the deleted slot was current, the new last one takes over;
    // once the library is empty, the index is left alone.
    const std::int32_t count = static_cast<std::int32_t>(s.materials.size());
    if (s.current_material_index >= count && count > 0) {
        s.current_material_index = count - 1;
        s.tool_context.material = count - 1;
    }
    s.scene_dirty = true;
    request_repaint(s);
    s.status_text = "Last unused material deleted.";
}

void step_current_material(std::int32_t delta) {
    AppState& s = app();
    const std::int64_t n = static_cast<std::int64_t>(s.materials.size());
    if (n == 0) return;
    // The remainder of a negative number is negative in C++, hence the second addition and modulo.
    // From index 0 of five, a step of -1 gives -1, then 4. The 64-bit sum cannot overflow.
    select_material_index(static_cast<std::uint32_t>(((s.current_material_index + static_cast<std::int64_t>(delta)) % n + n) % n));
}

void step_active_layer(std::int32_t delta) {
    AppState& s = app();
    const std::int64_t count = static_cast<std::int64_t>(layers_root_mesh(s).max_face_layer()) + 1;
    std::int32_t& layer = active_layer();
    // Wraps as for the materials, and the reference writes the result straight into the app state.
    // With three layers, a step of +1 from layer 2 leads to layer 0.
    layer = static_cast<std::int32_t>(((layer + static_cast<std::int64_t>(delta)) % count + count) % count);
    s.status_text = "Active " + current_layer_text();
}

void do_move_faces_to_active_layer() {
    AppState& s = app();
    Mesh& mesh = layers_root_mesh(s);
    // Selected ids belong to the edited mesh: with a group open, its faces move.
    Mesh& target = active_mesh(s);
    std::vector<std::uint32_t> faces = target_faces();
    const std::uint32_t highest = mesh.max_face_layer();
    // Without faces to move, the command turns into "show every layer".
    if (faces.empty()) {
        bool any_hidden = false;
        for (std::uint32_t l = 0; l <= highest && !any_hidden; ++l)
            any_hidden = !mesh.is_layer_visible(static_cast<std::int32_t>(l));
        // Run only when some layer is hidden, so a call with nothing to show adds no undo step.
        if (any_hidden) run_command(std::make_unique<SetLayerVisibleCommand>(&mesh, -1, true));
        s.scene_dirty = true;
        request_repaint(s);
        const std::int32_t layer = active_layer();
        s.status_text = layer_list_text(layer, mesh.is_layer_visible(layer)) + " · all layers ON";
        return;
    }
    std::int32_t& layer = active_layer();
    std::int32_t destination = layer;
    // While layer 0 is the only one, moving faces to it would change nothing, so the move opens
    // layer 1. With layers 0 to 2 present, an active layer 0 is a valid destination and stays.
    if (layer == 0 && highest == 0) {
        destination = 1;
        // The next call of active_layer keeps this 1 only if the root mesh then reports a layer
        // that high.
        layer = 1;  // stays active once faces are on it
    }
    // The face list is moved into the command and must not be read afterwards; the count comes
    // from the command's record.
    auto* c = static_cast<SetFacesLayerCommand*>(
        run_command(std::make_unique<SetFacesLayerCommand>(&target, std::move(faces), destination)));
    s.scene_dirty = true;
    request_repaint(s);
    char buf[96];
    std::snprintf(buf, sizeof buf, "Moved %zu face(s) to layer %u.", c ? c->layers_before.size() : std::size_t{0},
                  static_cast<unsigned>(destination));
    s.status_text = buf + developer_info_suffix(current_layer_text());
}

void do_reassign_layer0_faces() {
    AppState& s = app();
    const std::int32_t layer = active_layer();
    // Works through the whole root mesh rather than the selection, rewriting id 0 to the active
    // layer's id.
    auto* c = static_cast<ReplaceLayerIdCommand*>(
        run_command(std::make_unique<ReplaceLayerIdCommand>(&layers_root_mesh(s), 0, layer)));
    char buf[96];
    std::snprintf(buf, sizeof buf, "Reassigned %zu face(s) layer 0\u2192%u", c ? c->faces_moved.size() : std::size_t{0},
                  static_cast<unsigned>(layer));
    s.status_text = buf;
    after_id_edit(s);
}

void do_assign_material_faces_to_layer() {
    AppState& s = app();
    const std::int32_t layer = active_layer();
    // The material chooses the faces and the layer is what they receive; do_paint_layer_faces
    // works the other way round.
    auto* c = static_cast<SetMaterialLayerCommand*>(
        run_command(std::make_unique<SetMaterialLayerCommand>(&layers_root_mesh(s), s.current_material_index, layer)));
    char buf[96];
    std::snprintf(buf, sizeof buf, "Assigned %zu face(s) mat %u\u2192layer %u", c ? c->layers_before.size() : std::size_t{0},
                  static_cast<unsigned>(s.current_material_index), static_cast<unsigned>(layer));
    s.status_text = buf;
    after_id_edit(s);
}

void do_paint_layer_faces() {
    AppState& s = app();
    const std::int32_t layer = active_layer();
    // The layer chooses the faces and the current material is what they receive. Faces of an open
    // group are not included, as the command gets the root mesh.
    auto* c = static_cast<SetLayerMaterialCommand*>(
        run_command(std::make_unique<SetLayerMaterialCommand>(&layers_root_mesh(s), layer, s.current_material_index)));
    char buf[96];
    std::snprintf(buf, sizeof buf, "Painted %zu face(s) layer %u\u2192mat %u",
                  c ? c->materials_before.size() : std::size_t{0}, static_cast<unsigned>(layer),
                  static_cast<unsigned>(s.current_material_index));
    s.status_text = buf;
    after_id_edit(s);
}

// The selections read the edited mesh: with a group open its ids are the ones a later
// command acts on.
void do_select_faces_on_active_layer() {
    AppState& s = app();
    // The active id is checked against the root mesh's range but then looked up in the edited
    // mesh, so an open group without that layer gives an empty selection.
    const std::int32_t layer = active_layer();
    std::vector<std::uint32_t> faces = active_mesh(s).faces_with_layer(layer);
    // Counted before the move, which leaves the vector without a size to rely on.
    const std::size_t n = faces.size();
    select_faces(s, std::move(faces));
    char buf[96];
    std::snprintf(buf, sizeof buf, "Selected %zu face(s) on layer %u", n, static_cast<unsigned>(layer));
    s.status_text = buf;
}

void do_select_faces_with_current_material() {
    AppState& s = app();
    std::vector<std::uint32_t> faces = active_mesh(s).faces_with_material(s.current_material_index);
    const std::size_t n = faces.size();
    // Replaces the earlier selection even when no face matches, so an unused material leaves
    // nothing selected.
    select_faces(s, std::move(faces));
    char buf[64];
    std::snprintf(buf, sizeof buf, "Selected %zu face(s) painted ", n);
    s.status_text = buf + material_name(s.current_material_index);
}

}  // namespace zelkor
