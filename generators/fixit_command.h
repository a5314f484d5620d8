// The one-click repair as one undoable command: it plans one target per distinct mesh (the
// selection's mesh, the whole model or listed nodes), runs the repair passes on each once and
// keeps the before and after states of every mesh it changed; undo and redo swap those states
// (block-compared copies) and never run the passes again. Also the two result texts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/mesh/mesh.h"
#include "generators/fixit_repair.h"

namespace zelkor {

class Document;
struct SceneNode;

// What to repair; the command takes the lists over.
struct FixItRequest {
    bool whole_model = false;           // the root mesh, every node below it, every definition
    std::vector<SceneNode*> nodes;      // each listed node and everything below it
    Mesh* selection_mesh = nullptr;     // the mesh the three lists refer to; null: none
    std::vector<std::uint32_t> faces;   // selected faces of selection_mesh
    std::vector<std::uint32_t> edges;   // selected edges of selection_mesh
    std::vector<std::uint64_t> curves;  // selected curve indices of selection_mesh
};

// One mesh the first run changed: its target, both states and the array sizes of the after
// state (dead elements included), refreshed at each later redo.
struct FixItMeshRecord {
    std::uint64_t target_index = 0;
    Mesh before;
    Mesh after;
    std::uint64_t vertices = 0;
    std::uint64_t half_edges = 0;
    std::uint64_t edges = 0;
    std::uint64_t faces = 0;
    std::uint64_t curves = 0;

    FixItMeshRecord() = default;
    FixItMeshRecord(FixItMeshRecord&&) noexcept = default;
    FixItMeshRecord& operator=(FixItMeshRecord&&) noexcept = default;
};

class FixIt101Command : public Command {
  public:
    FixIt101Command(Document* document, Mesh* root_mesh, FixItRequest& request);

    std::string label() const override { return "ZodOd 101"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return planned && !changed; }

    // The mesh a target stands for with this command's document; null when none.
    Mesh* resolve_mesh(const RepairTarget& target) const;
    // Appends the target unless it resolves to nothing or to a mesh already planned.
    void add_target(RepairTarget target);

    Document* document = nullptr;
    Mesh* root_mesh = nullptr;
    bool whole_model = false;
    std::vector<SceneNode*> nodes;
    Mesh* selection_mesh = nullptr;
    std::vector<std::uint32_t> faces;
    std::vector<std::uint32_t> edges;
    std::vector<std::uint64_t> curves;
    std::vector<RepairTarget> targets;
    std::vector<FixItMeshRecord> records;
    FixItCounts counts;
    bool planned = false;
    bool changed = false;

  private:
    void plan();
    // Offers the node and everything below it, each node before its children (iterative).
    void plan_node_walker(SceneNode* node);

    std::unordered_set<const Mesh*> planned_meshes_;
};

// "ZodOd 101 Results" and the eight counts, each right-aligned in five columns, then
// "Total Changes : N".
std::string fixit101_results_text(const FixItCounts& counts);
// The question asked after a whole-model run.
std::string fixit_purge_question();
// "Purge Unused Entities Results" with the four numbers and their total.
std::string format_purge_report(std::uint64_t definitions, std::uint64_t materials,
                                std::uint64_t layers, std::uint64_t styles);

}  // namespace zelkor
