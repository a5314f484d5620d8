// Edge grid division as an undoable edit. The division rebuilds the rings of every face
// around the divided edges, so the command keeps whole copies of the mesh before and after
// its first successful run. A run that refuses, or that finds every edge already within the
// grid, puts the mesh back and stays ready to try again; it is then a no-op. Costs: the
// division, plus two copies of the mesh (replays copy only the blocks that differ).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/undo_state.h"
#include "generators/edge_grid.h"

namespace zelkor {

class EdgeGridDivideCommand : public Command {
  public:
    using ResultType = EdgeGridDivideResult;

    EdgeGridDivideCommand(Mesh* mesh, std::vector<std::uint32_t> edges, float grid,
                          std::uint64_t max_pieces);

    std::string label() const override { return "Divide Edges"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !divided_something(result); }

    // A division counts only when it was accepted and cut at least one edge.
    static bool divided_something(const EdgeGridDivideResult& r) { return r.ok && r.splits > 0; }

    Mesh* mesh;
    std::vector<std::uint32_t> edges;
    float grid;
    std::uint64_t max_pieces;
    EdgeGridDivideResult result;
    CopyAndKeepState state;
};

}  // namespace zelkor
