// Edge grid division under the copy-and-keep scheme.
#include "generators/edge_grid_commands.h"

#include <utility>

namespace zelkor {

// Runs divide_edges_on_grid inside CopyAndKeepState, which learns from the lambda's return value
// whether anything was cut; the stored result also answers is_noop, and a null mesh makes redo and
// undo do nothing.
EdgeGridDivideCommand::EdgeGridDivideCommand(Mesh* m, std::vector<std::uint32_t> e, float g,
                                             std::uint64_t n)
    : mesh(m), edges(std::move(e)), grid(g), max_pieces(n) {}

void EdgeGridDivideCommand::redo() {
    if (!mesh) return;
    state.run(*mesh, [&] {
        result = divide_edges_on_grid(*mesh, edges, grid, max_pieces);
        return divided_something(result);
    });
}

void EdgeGridDivideCommand::undo() {
    if (mesh) state.undo(*mesh);
}

}  // namespace zelkor
