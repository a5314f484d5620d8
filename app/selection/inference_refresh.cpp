/*
 * Decides how the inference engine's candidates are rebuilt after an edit, and gives the engine
 * the other visible meshes. The label route turns a command name into a weight and joins the edit
 * route. The handover of other meshes is separate and remembers its last key in the state, so
 * repeated calls cost little.
 */
#include "app/selection/inference_refresh.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/document/run_command.h"
#include "app/selection/screen_picking.h"
#include "app/view/view_frame.h"
#include "core/document/context_frame.h"
#include "core/view/scene_pick.h"
#include "tools/inference.h"

namespace zelkor {

bool inference_index_pending = false;

namespace {

constexpr std::uint64_t kLargeMeshFaces = 50000;
constexpr std::uint64_t kHeavyEdit = 20000;

}  // namespace

// Both limits must be reached to postpone the index: 60,000 faces with weight 20,000 postpones it,
// while weight 19,999 or a mesh of 49,999 faces builds it at once.
void refresh_inference_after_edit(AppState& s, Mesh& mesh, std::uint64_t weight) {
    if (mesh.faces().size() < kLargeMeshFaces || weight < kHeavyEdit) {
        rebuild_inference_with_index(s.inference, mesh);
        return;
    }
    rebuild_inference_without_index(s.inference, mesh);
    inference_index_pending = true;
}

void refresh_inference_after_label(AppState& s, std::string_view label) {
    const bool heavy = label == "Make Group" || label == "Explode" || label == "Paste";
    refresh_inference_after_edit(s, active_mesh(s), heavy ? kHeavyEdit : 0);
}

void refresh_active_inference(AppState& s) { rebuild_inference_with_index(s.inference, active_mesh(s)); }

void sync_inference_other_meshes(AppState& s) {
    // Every query of the engine follows it: the snaps pass over what the section cuts away.
    s.inference.cut = section_cut_in_edited_mesh(s);
    // The key below does not cover the section cut, which is why the cut is set before the early
    // return. The items call also has to precede the reading of state_hash.
    ScenePickCache& cache = scene_pick_cache();
    const std::vector<VisibleMesh>& items = cache.items(s.document, s.root_mesh);
    Mesh& edited = active_mesh(s);
    const ContextFrame frame = edit_context_frame(s);
    OtherMeshesKey& key = s.other_meshes_key;
    if (key.valid && key.scene_hash == cache.state_hash && key.mesh == &edited &&
        std::memcmp(key.world.m, frame.world.m, sizeof frame.world.m) == 0)
        return;
    key = {true, cache.state_hash, &edited, frame.world};
    std::vector<std::pair<std::shared_ptr<MeshSpatialIndex>, Mat4>> list;
    for (const VisibleMesh& item : items) {
        // Other instances of the edited mesh are skipped too, since they share its pointer.
        if (!item.mesh || item.mesh == &edited) continue;
        Mesh& mesh = const_cast<Mesh&>(*item.mesh);
        // The shared pointer in the list keeps each index alive for as long as the list holds it.
        list.emplace_back(mesh.spatial_index(), frame.to_local(item.world));
    }
    s.inference.set_other_meshes(list);
}

}  // namespace zelkor
