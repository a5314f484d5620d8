// Edge grid division: each listed edge is cut into equal pieces no longer than a grid step,
// the new vertices inserted into every face around it so the mesh stays welded. Every edge is
// planned first; an unusable edge, too many pieces or pieces below the float resolution at the
// edge's coordinates refuse the whole call before the mesh changes.
#pragma once
#include <cstdint>
#include <vector>

namespace zelkor {

class Mesh;

struct EdgeGridDivideResult {
    bool ok = false;
    const char* message = "";
    std::uint64_t considered = 0;
    std::uint64_t divided = 0;
    std::uint64_t shorter_than_grid = 0;
    std::uint64_t vanished = 0;
    std::uint64_t vertices_added = 0;
    std::uint64_t splits = 0;
    float piece_min = 0.0f;
    float piece_max = 0.0f;
    std::uint64_t naked_before = 0;
    std::uint64_t naked_after = 0;
};

// The most splits one call may plan over all its edges: beyond it the call is refused before
// anything changes, so a long selection at a fine step cannot exhaust memory or vertex ids.
constexpr std::uint64_t kEdgeGridSplitBudget = 50000000;

EdgeGridDivideResult divide_edges_on_grid(Mesh& mesh, const std::vector<std::uint32_t>& edges,
                                          float grid, std::uint64_t max_pieces);

}  // namespace zelkor
