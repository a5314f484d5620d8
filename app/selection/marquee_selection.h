// The Select tool's box and lasso: what lies under the gesture (faces, shown edges and loose
// curves of the edited mesh, and the groups and components of the model) and how it joins
// the selection with the modifiers held at the release (none replaces, Ctrl adds, Shift
// toggles, Shift and Ctrl subtract). A box dragged right to left, or a lasso ending left of
// where it began, catches what it touches; otherwise only what lies wholly inside.
// UI thread only.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "app/selection/screen_hit_tests.h"

namespace zelkor {

struct AppState;
struct SceneNode;

// 0 a window test (what lies wholly inside), any other value a crossing test (what the
// rectangle's box touches).
using MarqueeMode = std::int32_t;

// The faces and edges of the edit context's mesh whose screen boxes (over their projected
// corners, with the active camera) pass the test against RECT (borders inclusive), ascending;
// an element none of whose corners project is never taken. Chunks of 32768 in parallel.
std::vector<std::uint32_t> faces_in_marquee(const MarqueeRect& rect, MarqueeMode mode);
std::vector<std::uint32_t> edges_in_marquee(const MarqueeRect& rect, MarqueeMode mode);
// The faces whose screen box meets the lasso POLYGON (closed from the last point to the
// first) by the mode's test, ascending; nothing for fewer than three points.
std::vector<std::uint32_t> faces_in_lasso(const std::vector<std::array<std::int32_t, 2>>& polygon, MarqueeMode mode);
// The shown groups and components directly inside the edit context whose world boxes, seen
// with the view camera, pass the test against RECT, in child order.
std::vector<SceneNode*> nodes_in_marquee(const MarqueeRect& rect, MarqueeMode mode);

struct MarqueeResult {
    std::vector<std::uint32_t> faces;
    std::vector<std::uint32_t> edges;
    std::vector<std::uint64_t> curves;
    std::vector<SceneNode*> nodes;
};

// Nodes join the node selection by the modifier rule.
void apply_marquee_nodes(AppState& state, const std::vector<SceneNode*>& nodes, bool shift, bool ctrl);
// Faces, edges and curves join the Select tool's lists and the selection (only while the
// Select tool is active); the status line then summarises the selection.
void apply_marquee_elements(AppState& state, MarqueeResult result, bool shift, bool ctrl);

// The box from START to END (viewport pixels).
void select_in_marquee(AppState& state, std::array<std::int32_t, 2> start, std::array<std::int32_t, 2> end,
                       bool shift, bool ctrl);
// The loop through POINTS (viewport pixels); fewer than three points select nothing.
void select_in_lasso(AppState& state, const std::vector<std::array<std::int32_t, 2>>& points, bool shift, bool ctrl);

}  // namespace zelkor

namespace zelkor {

// The end of a Zoom Window drag over the box from CORNER_A to CORNER_B (viewport pixels):
// under 8 pixels wide or high, or with no viewport height, only the hint in the status line;
// otherwise the view is kept in the view history and the camera moves so that the box fills
// the view (orthographic: the target slides under the picked point, the height shrinks to at
// least 0.001; perspective: the target goes to the box centre's ray at the picked depth, the
// orbit distance to at least 0.01), walking ends and the status reads "Zoom Window".
void finish_zoom_window(std::array<std::int32_t, 2> corner_a, std::array<std::int32_t, 2> corner_b);

}  // namespace zelkor
