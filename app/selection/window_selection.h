// The window's one selection (the face, edge, vertex, curve and node lists of the
// application object). Its readers filter stale entries and apply the fixed fall-backs
// (every face of the edited mesh when none is selected, face corners when no vertex or edge
// is); each is linear in the lists it reads (plus the vertex count for the vertex ids). Its
// writers live beside the Select tool: emptying the element selection before a menu command
// builds a new one, replacing the faces or the edges (the active Select tool always gets the
// same lists, so that it does not copy its old ones back). Ids refer to the edited mesh (the
// open group's, else the root model's). UI thread only.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/document/document.h"

namespace zelkor {

struct AppState;

// Readers.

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
// The faces a command acts on (a new list): the selected faces; else the Select tool's own
// faces while it is active; else its primary face; else the selection's primary face; else
// none.
std::vector<std::uint32_t> target_faces();
// The selected faces, or every alive face of the edited mesh, ascending.
std::vector<std::uint32_t> selected_or_all_faces(AppState& state);
// The one selected edge that is alive in the root model's mesh, or -1 with the
// status text "Select an edge first." (none) or "Select just one edge, then try
// again." (several).
std::int32_t single_selected_edge(AppState& state);
// The length of the selected curves; TWO_POINT_OPEN (when given) receives how many
// of them are open curves of exactly two points.
float selected_curves_length(AppState& state, std::uint64_t* two_point_open = nullptr);

// Writers, and the nodes that the solid-tool commands act on.

// Empties the primary face and the face, edge and vertex selections; the active Select tool
// is handed the empty lists so that it does not copy its old ones back; asks for a repaint.
void clear_element_selection(AppState& state);

// Empties the face selection, the primary face and the selected section plane; the active
// Select tool keeps only the edges.
void clear_face_selection(AppState& state);

// FACES and EDGES become the selection (the primary face the first face or -1, the vertices
// emptied); the active Select tool gets copies of both; the picture is rebuilt.
void set_selection(AppState& state, std::vector<std::uint32_t> faces, std::vector<std::uint32_t> edges);
// The same for the application object, and the hovered face follows the primary face.
void set_selection(std::vector<std::uint32_t> faces, std::vector<std::uint32_t> edges);
// Empties every selection of the application object (faces, edges, vertices, curves, nodes,
// the guide and the picked arc), the hover and the active Select tool's lists; asks for a
// repaint.
void clear_selection();
// Select None (the Edit menu's item and Ctrl+T): the whole selection emptied as
// clear_selection does, and the status says so.
void select_none();
// FACES become the face selection (the primary face the first or -1) and the edges and
// vertices are emptied; curves, nodes and the rest stay. The picture is rebuilt.
void replace_face_selection(AppState& state, std::vector<std::uint32_t> faces);
// EDGES become the whole element selection: faces, primary face and vertices emptied.
void select_edges(AppState& state, std::vector<std::uint32_t> edges);

// The active Select tool's faces, edges, vertices and primary face become the selection
// (nothing without one).
void sync_selection_from_select_tool(AppState& state);

// The first entry of the node selection (the open container counts when it is selected), or
// null when no node is selected.
SceneNode* primary_selected_node(const AppState& state);

// A locked first selected node refuses the action WORD with a status line; true when it did.
bool refuse_if_selection_locked(AppState& state, const char* word);

// The groups and component instances directly inside the open container (the document root
// when none is open) that are shown (visible, and neither they nor a node above them on a
// hidden tag), in child order.
std::vector<SceneNode*> context_parts(const AppState& state);

}  // namespace zelkor
