// The window's selection operations that live beside the Select tool: emptying the element
// selection before a menu command builds a new one, and the first selected node that the
// solid-tool commands act on. UI thread only.
#pragma once
#include "core/document/document.h"

namespace zelkor {

struct AppState;

// Empties the primary face and the face, edge and vertex selections; the active Select tool
// is handed the empty lists so that it does not copy its old ones back; asks for a repaint.
void clear_element_selection(AppState& state);

// The first entry of the node selection (the open container counts when it is selected), or
// null when no node is selected.
SceneNode* primary_selected_node(const AppState& state);

}  // namespace zelkor
