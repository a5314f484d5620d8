// The private state of a RodorAd3 command and its document-level passes: locked meshes,
// hidden nodes, the plan of meshes with its two runners, materials, component names and the
// purge of unused definitions. Every node walk keeps its own stack.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/document/document.h"
#include "generators/mesh_repair_index.h"
#include "generators/rodorad3_command.h"
#include "generators/rodorad3_passes.h"

namespace zelkor {

// Offers every child below START (null entries and kind 1 skipped), parents before children
// and children in list order; VISIT returns whether to go below the child.
template <class Visit>
void rodorad3_walk_below(SceneNode* start, Visit visit) {
    std::vector<std::pair<SceneNode*, std::size_t>> stack{{start, 0}};
    while (!stack.empty()) {
        SceneNode* node = stack.back().first;
        const std::size_t i = stack.back().second;
        if (i >= node->children.size()) {
            stack.pop_back();
            continue;
        }
        ++stack.back().second;
        SceneNode* child = node->children[i].get();
        if (!child || child->kind == 1) continue;
        if (visit(child)) stack.push_back({child, 0});
    }
}

// Per-run totals of the mesh passes: 0 and 1 the first merge's merges and faces removed, 2
// and 3 the second merge's, 4 duplicate faces, 5 stray edges, 6 split edges.
using Rodorad3RunTotals = std::uint64_t[7];

// The per-mesh pass runner: which passes are on and where their counts go.
struct Rodorad3MeshPasses {
    const bool* merge_faces = nullptr;
    const Rodorad3Options* options = nullptr;
    const Rodorad3Context* context = nullptr;
    std::uint64_t* totals = nullptr;  // the seven run totals
    Rodorad3Command* command = nullptr;
    bool erase_duplicates = false;
    bool erase_stray = false;
    bool repair_split = false;
    bool to_layer0 = false;
    bool smooth = false;

    // Runs the passes that are on over one planned mesh; true when any changed it.
    bool run(Mesh& mesh, const RepairTarget& entry);
};

struct Rodorad3Command::Impl {
    Impl(Document* document, Mesh* model_mesh, MaterialLibrary* materials, Rodorad3Scope scope,
         const Rodorad3Options& options);

    Document* document;
    Mesh* model_mesh;
    MaterialLibrary* materials;
    Rodorad3Scope scope;
    Rodorad3Options options;
    std::vector<std::unique_ptr<Command>> steps;
    std::unordered_set<const Mesh*> locked_meshes;
    std::vector<RepairTarget> plan;
    bool plan_built = false;
    bool ran = false;

    // ---- locked meshes and hidden nodes (rodorad3_hidden.cpp) ----
    bool is_locked(const Mesh* mesh) const { return locked_meshes.count(mesh) != 0; }
    // The mesh a node shows (its definition's for an instance).
    Mesh* shown_mesh(SceneNode* node) const;
    void collect_locked_meshes(SceneNode* node);
    void lock_descendant_meshes(SceneNode* node);
    bool node_hidden(const SceneNode* node) const;
    void collect_hidden_nodes(SceneNode* node, std::vector<SceneNode*>& list);
    void erase_hidden_nodes(std::uint64_t& counter);

    // ---- the plan and its runners (rodorad3_plan.cpp) ----
    void ensure_plan();
    void add_plan_entry(RepairTarget entry);
    void plan_node_tree(SceneNode* node);
    void erase_hidden_in_meshes(const std::string& label, std::uint64_t& mesh_steps,
                                const Rodorad3Context& context, Rodorad3Command& command);
    void run_mesh_passes(const std::string& label, std::uint64_t& mesh_steps,
                         Rodorad3MeshPasses& passes);

    // ---- document passes (rodorad3_document_passes.cpp) ----
    std::uint64_t merge_materials();
    std::uint64_t fix_duplicate_component_names();
    void purge_unused_definitions(std::uint64_t& counter);

  private:
    // Runs WORK on every planned mesh and records a mesh step for each one it changed.
    template <class Work>
    void for_each_planned_mesh(const std::string& label, std::uint64_t& mesh_steps, Work work);
    std::unordered_set<const Mesh*> planned_;
};

}  // namespace zelkor
