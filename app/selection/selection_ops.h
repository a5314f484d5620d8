// The window's selection operations that live beside the Select tool: emptying the element
// selection before a menu command builds a new one, replacing the faces or the edges (the
// active Select tool always gets the same lists, so that it does not copy its old ones
// back) and the first selected node that the solid-tool commands act on. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/document/document.h"

namespace zelkor {

struct AppState;

// Empties the primary face and the face, edge and vertex selections; the active Select tool
// is handed the empty lists so that it does not copy its old ones back; asks for a repaint.
void clear_element_selection(AppState& state);

// FACES and EDGES become the selection (the primary face the first face or -1, the vertices
// emptied); the active Select tool gets copies of both; the picture is rebuilt.
void set_selection(AppState& state, std::vector<std::uint32_t> faces, std::vector<std::uint32_t> edges);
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

// The groups and component instances directly inside the open container (the document root
// when none is open) that are shown, in child order.
std::vector<SceneNode*> context_parts(const AppState& state);

}  // namespace zelkor
