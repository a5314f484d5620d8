// The box around the selection that the Scale tool's grips sit on and the chrome
// draws: around the selected faces, vertices, edge ends and curve points and the
// selected groups and instances; one selected node alone gives its own box with
// its transform as the frame, so that the grips turn with it. While a rotated
// group is open the box is in that group's frame. The answer is cached until the
// selection, a selected node's transform, the open group or the model changes:
// a hit compares the lists and takes one fingerprint, never walks the geometry.
// UI thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "core/document/document.h"
#include "core/math/vec.h"

namespace zelkor {

// The cached box. FRAME and NODE are written whenever given (identity and null
// unless one node is measured in its own frame); BOX only when the result is true.
bool selection_bounds(Aabb& box, Mat4* frame = nullptr, SceneNode** node = nullptr);
// The same computed afresh.
bool compute_selection_bounds(Aabb& box, Mat4* frame = nullptr, SceneNode** node = nullptr);
// The box of the selected faces, vertices, edge ends and curve points alone.
bool element_selection_bounds(Aabb& box);
// Grows BOUNDS to hold BOX's minimum and then its maximum corner when HAS_BOX; always true,
// so that a walk over the selected nodes carries on.
bool merge_box_into_bounds(const Aabb& box, bool has_box, Aabb& bounds);
// The alive vertices of the vertex list and the ends of the selected edges,
// ascending, once each.
std::vector<std::uint32_t> selected_edge_and_vertex_ids();

// The box of NODE in its own frame: its mesh's box united with the boxes of its visible
// children's subtrees, each carried by the child's matrix. False when nothing is bounded.
// Walks the subtree once, without recursion.
bool node_subtree_bounds(const SceneNode* node, Aabb& out);

// How many times the cached box was computed (statistics and tests).
std::uint64_t selection_bounds_computations();
// Forgets the cached box (tests).
void reset_selection_bounds_cache();

}  // namespace zelkor
