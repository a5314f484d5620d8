// The transform ghost: while a large selection is moved, rotated or scaled, the pieces of
// the moving nodes (and optionally the selected faces of the open node) are drawn again
// through the pending transform, translucent and lit by a fixed light, with their edges and
// the selection lines, into the overlay target over the held model frame. The parts behind
// the model are drawn first, dimmed; then the visible parts.
#pragma once
#include <cstdint>
#include <vector>

#include "render/chunks/scene_chunks.h"
#include "render/gl/gpu_viewport.h"

namespace zelkor {

struct GhostLineStyle {
    float colour[3] = {0, 0, 0};
    float alpha = 1.0f;
    float width = 1.0f;
    std::uint8_t on_top = 0;
};

struct TransformGhost {
    Mat4 transform;
    std::uint8_t include_active_selection = 0;
    std::vector<std::uint64_t> nodes;  // identities of the moving nodes, any order
    float alpha = 0.5f;
    float hidden_factor = 0.35f;
    std::uint8_t show_selection_lines = 0;
    GhostLineStyle selection_style;
    GhostLineStyle edge_style;
};

// One byte per placement: 2 for a placement of a moving node, 1 for the active node's
// placement when the active selection is ghosted, else 0 (the node list searched by
// bisection of a sorted copy).
std::vector<std::uint8_t> ghost_marks(const std::vector<gpu::ChunkPlacement>& placements,
                                      const std::vector<std::uint64_t>& nodes, bool include_active_selection);

// Draws the ghost into the bound overlay target; true when something was drawn.
bool draw_transform_ghost(GpuViewport& viewport, const Camera& camera, int width, int height,
                          const TransformGhost& ghost);

}  // namespace zelkor
