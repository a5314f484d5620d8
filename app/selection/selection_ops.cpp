/*
 * Keeps the element lists in AppState and those of the active Select tool in step, and reads the
 * node selection. Changes made here go to the state first and then to the tool, while
 * sync_selection_from_select_tool copies the other way. The two single-kind setters go through
 * set_selection, which derives the primary face from the new list.
 */
#include "app/selection/selection_ops.h"

#include <algorithm>
#include <iterator>

#include "app/app_state.h"
#include "app/actions/interactive_ops.h"
#include "tools/select_tool.h"

namespace zelkor {

namespace {

// Null when no tool is active or the active one is of another type, so callers test the result.
SelectTool* active_select_tool(AppState& s) { return dynamic_cast<SelectTool*>(s.active_tool.get()); }

}  // namespace

void clear_element_selection(AppState& s) {
    s.primary_face = -1;
    s.selected_faces.clear();
    s.selected_edges.clear();
    s.selected_vertices.clear();
    if (SelectTool* select = active_select_tool(s)) select->set_selection({}, {});
    request_repaint(s);
}

void set_selection(AppState& s, std::vector<std::uint32_t> faces, std::vector<std::uint32_t> edges) {
    s.selected_faces = std::move(faces);
    s.selected_edges = std::move(edges);
    s.selected_vertices.clear();
    // Reads the state's list because the parameter has been moved from; faces 7, 9 give 7.
    s.primary_face = s.selected_faces.empty() ? -1 : static_cast<std::int32_t>(s.selected_faces.front());
    if (SelectTool* select = active_select_tool(s)) select->set_selection(s.selected_faces, s.selected_edges);
    s.scene_dirty = true;
}

void replace_face_selection(AppState& s, std::vector<std::uint32_t> faces) { set_selection(s, std::move(faces), {}); }

void select_edges(AppState& s, std::vector<std::uint32_t> edges) { set_selection(s, {}, std::move(edges)); }

void sync_selection_from_select_tool(AppState& s) {
    const SelectTool* select = active_select_tool(s);
    if (!select) return;
    s.selected_faces = select->faces;
    s.selected_edges = select->edges;
    s.selected_vertices = select->vertices;
    // A primary face of -1 with faces 7, 9 becomes 7; with no faces the tool's value is taken as
    // it is.
    s.primary_face = select->primary_face >= 0 || select->faces.empty()
                         ? select->primary_face
                         : static_cast<std::int32_t>(select->faces.front());
}

SceneNode* primary_selected_node(const AppState& s) {
    return s.node_selection.empty() ? nullptr : s.node_selection.front();
}

std::vector<SceneNode*> context_parts(const AppState& s) {
    std::vector<SceneNode*> out;
    const SceneNode* parent = s.open_node ? s.open_node : s.document.root();
    if (!parent) return out;
    // Tests direct children only, so a group nested in another is not listed; the pointers are
    // borrowed from the children's owners.
    for (const SceneNodePtr& child : parent->children)
        if (child && child->visible && (child->kind == SceneNode::Group || child->kind == SceneNode::ComponentInstance))
            out.push_back(child.get());
    return out;
}

}  // namespace zelkor
