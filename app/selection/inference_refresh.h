// Rebuilding the inference engine's candidates after edits: with the mesh's
// spatial index at once, or (a very large mesh after an edit that touched many
// faces) without it now and with it at idle time; and handing the engine the
// other visible meshes while a group is open, so tools snap to neighbouring
// groups too. UI thread only.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/math/vec.h"

namespace zelkor {

class Mesh;
struct AppState;

// What sync_inference_other_meshes last handed the engine for: the pick cache's
// scene hash, the edited mesh and the open frame's world matrix.
struct OtherMeshesKey {
    bool valid = false;
    std::uint64_t scene_hash = 0;
    const Mesh* mesh = nullptr;
    Mat4 world;
};

// Set when a rebuild ran without the spatial index; the idle preparation clears
// it and rebuilds with the index.
extern bool inference_index_pending;

// With the index when MESH has fewer than 50,000 face records (dead ones
// included) or WEIGHT (the faces the edit touched) is below 20,000; else without.
void refresh_inference_after_edit(AppState& state, Mesh& mesh, std::uint64_t weight);
// After Undo or Redo of the command labelled LABEL: weight 20,000 for "Make
// Group", "Explode" and "Paste", else 0, on the edited mesh.
void refresh_inference_after_label(AppState& state, std::string_view label);
// With the index on the edited mesh (the idle preparation calls it once a
// background index is ready).
void refresh_active_inference(AppState& state);
// Hands the engine every other visible mesh with its transform into the edited
// mesh's frame; nothing when the scene, the edited mesh and the open frame are
// those of the last call.
void sync_inference_other_meshes(AppState& state);

}  // namespace zelkor
