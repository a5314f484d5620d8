#include "app/selection_ops.h"

#include "app/app_state.h"
#include "app/interactive_ops.h"
#include "tools/select_tool.h"

namespace zelkor {

void clear_element_selection(AppState& s) {
    s.primary_face = -1;
    s.selected_faces.clear();
    s.selected_edges.clear();
    s.selected_vertices.clear();
    if (auto* select = dynamic_cast<SelectTool*>(s.active_tool.get())) select->set_selection({}, {});
    request_repaint(s);
}

SceneNode* primary_selected_node(const AppState& s) {
    return s.node_selection.empty() ? nullptr : s.node_selection.front();
}

}  // namespace zelkor
