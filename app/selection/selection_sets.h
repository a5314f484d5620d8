// The readers of the window's one selection (the face, edge, vertex, curve and
// node lists of the application object): stale entries are filtered and the
// fixed fall-backs applied (every face of the edited mesh when none is selected,
// face corners when no vertex or edge is). Ids refer to the edited mesh (the
// open group's, else the root model's). Each is linear in the lists it reads
// (plus the vertex count for the vertex ids). UI thread only.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "core/document/document.h"

namespace zelkor {

struct AppState;

// The first selected node when it is neither null nor the open group; else null.
SceneNode* first_selected_node(const AppState& state);
// The selected nodes without null entries and without the open group, in order
// (duplicates kept).
std::vector<SceneNode*> selected_nodes(const AppState& state);
// The selected curve indices that the edited mesh accepts as curves, in order, each once.
std::vector<std::uint64_t> selected_curves(AppState& state);
// The selected vertices and the ends of the selected edges, or (with neither) the
// corners of the target faces; ascending and once each, ids past the vertex
// count sorted after the others.
std::vector<std::uint32_t> selected_vertex_ids(AppState& state);
// The segments of the selected edges whose two ends MESH gives (in selection order), then of
// the selected curves: consecutive points, and the closing segment of a closed curve of more
// than two points. Each is two points in MESH's coordinates.
std::vector<std::array<Vec3, 2>> selected_segments(AppState& state, const Mesh& mesh);
// The selected faces, or every alive face of the edited mesh, ascending.
std::vector<std::uint32_t> selected_or_all_faces(AppState& state);
// The one selected edge that is alive in the root model's mesh, or -1 with the
// status text "Select an edge first." (none) or "Select just one edge, then try
// again." (several).
std::int32_t single_selected_edge(AppState& state);
// The length of the selected curves; TWO_POINT_OPEN (when given) receives how many
// of them are open curves of exactly two points.
float selected_curves_length(AppState& state, std::uint64_t* two_point_open = nullptr);

}  // namespace zelkor
