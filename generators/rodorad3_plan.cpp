// The plan of a RodorAd3 run (one entry per distinct mesh, first entry wins, locked meshes and
// nodes of kind 1 left out, walks with their own stack), the two runners that record one mesh
// step per changed mesh, and the per-mesh pass runner in its fixed order. Cost: one walk of the
// scope's nodes, one copy of each planned mesh, the passes that are on.
#include <utility>

#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "generators/rodorad3_impl.h"
#include "generators/rodorad3_steps.h"

namespace zelkor {

// Decides which meshes a run touches, then drives work over them and records an undo step for each
// mesh that the work reports as changed. Every candidate, whether the restricted mesh, the model
// mesh or a node, goes through add_plan_entry, whose pointer set refuses a mesh already planned.
// for_each_planned_mesh builds the plan on first use and reuses it later, so both runners see the
// same meshes in the same order. Rodorad3MeshPasses::run is the work of run_mesh_passes, and its
// return value decides whether a step is kept.
void Rodorad3Command::Impl::add_plan_entry(RepairTarget entry) {
    Mesh* mesh = resolve_rodorad3_target(document, entry);
    if (!mesh || is_locked(mesh)) return;
    if (!planned_.insert(mesh).second) return;
    plan.push_back(std::move(entry));
}

// Offers the start node itself, then the nodes below it. The callback answers false for a child
// whose shown mesh is locked, before making an entry for it. A child whose mesh is already planned
// still answers true, because sharing a mesh is no reason to treat it as locked.
void Rodorad3Command::Impl::plan_node_tree(SceneNode* start) {
    RepairTarget first;
    first.node = start;
    add_plan_entry(std::move(first));
    rodorad3_walk_below(start, [&](SceneNode* child) {
        if (is_locked(shown_mesh(child))) return false;
        RepairTarget entry;
        entry.node = child;
        add_plan_entry(std::move(entry));
        return true;
    });
}

void Rodorad3Command::Impl::ensure_plan() {
    if (plan_built) return;
    // The plan is built once, so a change to the scope after this point has no effect unless the
    // flag is reset.
    plan_built = true;
    plan.clear();
    planned_.clear();
    // The restricted mesh must be offered first. If a listed node shows the same mesh, its later
    // entry is refused as a duplicate, and the mesh is still cleaned only in the listed elements.
    if (scope.mesh) {
        RepairTarget entry;
        entry.mesh = scope.mesh;
        entry.restricted = true;
        entry.faces = scope.faces;
        entry.edges = scope.edges;
        entry.curves = scope.curves;
        add_plan_entry(std::move(entry));
    }
    SceneNode* root = document ? document->root() : nullptr;
    if (scope.whole_model) {
        RepairTarget entry;
        entry.mesh = model_mesh;
        add_plan_entry(std::move(entry));
        if (root) {
            for (const auto& child : root->children) {
                if (!child || child->kind == 1 || is_locked(shown_mesh(child.get()))) continue;
                plan_node_tree(child.get());
            }
        }
    }
    for (SceneNode* node : scope.nodes) {
        // A listed root is skipped, so naming it does not pull in the whole tree; that is the job
        // of whole_model.
        if (!node || node == root || is_locked(shown_mesh(node))) continue;
        plan_node_tree(node);
    }
    // The set only serves to find duplicates while planning, so no mesh pointers are kept in it
    // afterwards.
    planned_.clear();
}

// The work edits the mesh in place and must return true whenever it changed something: on false
// the copy is dropped and no step exists to undo the edit.
template <class Work>
void Rodorad3Command::Impl::for_each_planned_mesh(const std::string& label,
                                                  std::uint64_t& mesh_steps, Work work) {
    ensure_plan();
    for (const RepairTarget& entry : plan) {
        // Entries are resolved again on each call, and one that no longer leads to a mesh is
        // passed over.
        Mesh* mesh = resolve_rodorad3_target(document, entry);
        if (!mesh) continue;
        Mesh before(*mesh);
        if (!work(*mesh, entry)) continue;
        // Touched before the second copy is taken, so the step's after state comes from the
        // touched mesh.
        mesh->touch(kDirtyAll);
        Rodorad3Target target{entry.mesh, entry.node, entry.definition_id};
        // The step is only stored, not run, since the live mesh already holds the after state.
        steps.push_back(std::make_unique<MeshEditStep>(document, std::move(target),
                                                       std::move(before), Mesh(*mesh), label));
        ++mesh_steps;
    }
}

void Rodorad3Command::Impl::erase_hidden_in_meshes(const std::string& label,
                                                   std::uint64_t& mesh_steps,
                                                   const Rodorad3Context& context,
                                                   Rodorad3Command& command) {
    for_each_planned_mesh(label, mesh_steps, [&](Mesh& mesh, const RepairTarget& entry) {
        const Rodorad3MeshScope scope = make_rodorad3_mesh_scope(
            mesh, entry.restricted, entry.faces, entry.edges, entry.curves);
        const std::uint64_t count = rodorad3_erase_hidden_geometry(mesh, scope, context);
        command.counters.hidden_entities_erased += count;
        return count != 0;
    });
}

void Rodorad3Command::Impl::run_mesh_passes(const std::string& label, std::uint64_t& mesh_steps,
                                            Rodorad3MeshPasses& passes) {
    for_each_planned_mesh(label, mesh_steps, [&](Mesh& mesh, const RepairTarget& entry) {
        return passes.run(mesh, entry);
    });
}

bool Rodorad3MeshPasses::run(Mesh& mesh, const RepairTarget& entry) {
    // One scope is made before the first pass and shared by all the passes below.
    const Rodorad3MeshScope scope =
        make_rodorad3_mesh_scope(mesh, entry.restricted, entry.faces, entry.edges, entry.curves);
    Rodorad3Counters& c = command->counters;
    bool changed = false;
    // Faces lost are measured as the drop in alive faces, not derived from the merge count: 10
    // alive before and 7 after adds 3 to faces_total, whatever number of merges was reported.
    const auto merge = [&](std::uint64_t& merges_total, std::uint64_t& faces_total) {
        const std::uint64_t faces_before = mesh.count_alive_faces();
        const auto [merges, empty] = rodorad3_merge_faces(mesh, *options, scope, *context);
        merges_total += merges;
        faces_total += faces_before - mesh.count_alive_faces();
        c.face_merges += merges;
        c.face_merging_errors += empty;
        changed = changed || merges != 0;
    };
    if (*merge_faces) merge(totals[0], totals[1]);
    if (erase_duplicates) {
        const std::uint64_t erased = rodorad3_erase_duplicate_faces(mesh, scope);
        totals[4] += erased;
        c.duplicate_faces_erased += erased;
        changed = changed || erased != 0;
        // The second merge runs whenever the duplicate pass is on, even if that pass erased
        // nothing. It has its own slots, totals[2] and totals[3], so the two merge rounds can be
        // told apart.
        if (*merge_faces) merge(totals[2], totals[3]);
    }
    if (erase_stray) {
        const std::uint64_t erased = rodorad3_erase_stray_edges(mesh, scope);
        totals[5] += erased;
        c.stray_edges_erased += erased;
        changed = changed || erased != 0;
    }
    if (repair_split) {
        const std::uint64_t repaired = rodorad3_repair_split_edges(mesh, scope);
        totals[6] += repaired;
        c.split_edges_repaired += repaired;
        changed = changed || repaired != 0;
    }
    if (to_layer0 || smooth) {
        // One call serves both options; with smoothing off it gets an angle of 0.0.
        const auto [moved, softened] = rodorad3_layer0_and_smooth(
            mesh, to_layer0, smooth ? options->smooth_angle : 0.0, scope, *context);
        c.entities_moved_to_layer0 += moved;
        c.edges_smoothed += softened;
        changed = changed || moved != 0 || softened != 0;
    }
    return changed;
}

}  // namespace zelkor
