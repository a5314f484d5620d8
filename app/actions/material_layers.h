// Keyboard commands on the material library and on the root mesh's per-face material and
// layer ids: add and delete material slots, step the current material and the active
// layer, move faces between layers, repaint or hide faces by id and select faces by id.
// Each edit is one undo step; the selections change no document. UI thread only; each is
// one pass over the faces of the mesh it works on.
#pragma once
#include <cstdint>
#include <string>

namespace zelkor {

// The active layer, first brought back to 0 when it is -1 or above the root mesh's highest
// face layer.
std::int32_t& active_layer();
// "Layer %u (visible|hidden)" for the active layer; with Developer Info
// "Layer [%u/%u] vis=ON|OFF faces=%zu area=%.2f".
std::string current_layer_text();
// "Layers: " and "L%u ON|OFF (%zu) area=%.2f" for every layer id of the root mesh joined by
// " · ", then " · active L%u → ON|OFF" for LAYER and VISIBLE.
std::string layer_list_text(std::uint32_t layer, bool visible);

void do_add_material();
void do_delete_last_material();
void step_current_material(std::int32_t delta);
void step_active_layer(std::int32_t delta);
void do_move_faces_to_active_layer();
void do_reassign_layer0_faces();
void do_assign_material_faces_to_layer();
void do_paint_layer_faces();
void do_select_faces_on_active_layer();
void do_select_faces_with_current_material();

}  // namespace zelkor
