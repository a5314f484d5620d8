// Removing redundant lines: in the meshes a node selection shows, the edges between
// coplanar faces of one material are healed one at a time (the scan starting again at edge 0
// after each), then the loose curves erased. All heals of one mesh are one kept child with
// one journal: undo and redo write back the blocks the whole run changed, once each, so
// the history holds about one copy of what changed rather than a record per heal.
// The restarts are not re-scanned: after a heal only the edges around the faces it
// rebuilt can change their answer, so those are asked again and the scan goes on where
// it stopped; the heals and their order are those of the plain restarting scan, at a
// cost near linear in the edges for local heals.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/wex_commands.h"
#include "core/mesh/journal.h"

namespace zelkor {

// The coplanar heals of one mesh in one remove-lines run: the edges healed, in order, and
// the journal of the whole run.
class CoplanarHealRun : public Command {
  public:
    explicit CoplanarHealRun(Mesh* mesh) : mesh(mesh) {}
    std::string label() const override { return "Erase"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return healed.empty(); }

    Mesh* mesh;
    std::vector<std::uint32_t> healed;
    MeshEditJournal journal;
};

class RemoveRedundantLinesCommand : public Command {
  public:
    RemoveRedundantLinesCommand(Document* document, std::vector<SceneNode*> nodes)
        : document(document), nodes(std::move(nodes)) {}
    std::string label() const override;
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && children.empty(); }

    Document* document;
    // Cleaned first when set (a caller that cleans one mesh sets it before running).
    Mesh* mesh = nullptr;
    std::vector<SceneNode*> nodes;
    CommandList children;
    std::uint64_t edges_healed = 0;
    std::uint64_t curves_erased = 0;
    bool executed = false;

  private:
    void heal_coplanar_edges(Mesh& target);
    void scan_and_heal(Mesh& target, MeshEditJournal& attempt,
                       std::vector<std::uint32_t>& healed_edges);
    void erase_loose_curves(Mesh& target);
};

// Whether remove-lines heals the edge: it lies between coplanar faces, every face on its
// end pair has the first one's material, and those faces are not already one smooth
// surface (joined across soft edges).
bool redundant_edge_candidate(Mesh& mesh, std::uint32_t edge);

}  // namespace zelkor
