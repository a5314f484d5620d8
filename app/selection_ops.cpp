/*
 * Keeps the element selection in AppState and the active Select tool in step, and words the
 * selection as one line of text. The writers store their lists first and then pass them to the
 * tool, while the sync function copies the tool's lists into the state. The summary counts what is
 * stored and asks the active mesh for surfaces, areas and lengths.
 */
#include "app/selection_ops.h"

#include <algorithm>
#include <iterator>

#include "app/app_state.h"
#include "app/interactive_ops.h"
#include "core/foundation/units.h"
#include "tools/select_tool.h"

namespace zelkor {

namespace {

// The cast of a missing tool or of another tool type is null, so one pointer test covers both
// cases.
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
    // The parameter is empty or unspecified after the move, so the first face is taken from the
    // stored list; an empty list gives -1.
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
    // A tool with faces but no primary face would leave the state without one, so the first face
    // steps in: -1 with {8, 3} becomes 8.
    s.primary_face = select->primary_face >= 0 || select->faces.empty()
                         ? select->primary_face
                         : static_cast<std::int32_t>(select->faces.front());
}

SceneNode* primary_selected_node(const AppState& s) {
    return s.node_selection.empty() ? nullptr : s.node_selection.front();
}

// Tests each direct child's own visible flag and kind; it neither descends into groups nor looks
// at tags.
std::vector<SceneNode*> context_parts(const AppState& s) {
    std::vector<SceneNode*> out;
    const SceneNode* parent = s.open_node ? s.open_node : s.document.root();
    if (!parent) return out;
    for (const SceneNodePtr& child : parent->children)
        if (child && child->visible && (child->kind == SceneNode::Group || child->kind == SceneNode::ComponentInstance))
            out.push_back(child.get());
    return out;
}

// Builds the text in two stages: count each kind, then choose between a mixed total and a sentence
// for the one kind present. Edges are copied, sorted and made unique first, so that a repeated
// edge is neither counted nor measured twice.
std::string selection_summary_text(AppState& s) {
    const Mesh& mesh = active_mesh(s);
    std::vector<std::uint32_t> edges = s.selected_edges;
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    const std::uint64_t faces = s.selected_faces.empty() ? 0 : mesh.count_surfaces(s.selected_faces);
    std::uint64_t groups = 0, components = 0;
    // Any node that is not a component instance counts as a group; null entries are ignored.
    for (const SceneNode* n : s.node_selection)
        if (n) ++(n->kind == SceneNode::ComponentInstance ? components : groups);
    struct Kind {
        std::uint64_t count;
        const char* singular;
        const char* plural;
    };
    // The order of the rows is fixed by the index tests further down: 0 adds the area, 1 and 5 the
    // length, 3 and 4 the name. A new row in the middle would shift them.
    const Kind kinds[] = {{faces, "face", "faces"},
                          {edges.size(), "edge", "edges"},
                          {s.selected_vertices.size(), "point", "points"},
                          {groups, "group", "groups"},
                          {components, "component", "components"},
                          {s.selected_curve_ids.size(), "curve", "curves"}};
    std::uint64_t total = 0, kinds_present = 0;
    for (const Kind& k : kinds) {
        total += k.count;
        if (k.count) ++kinds_present;
    }
    if (total == 0) return "Nothing selected";
    float length = 0.0f;
    for (std::uint32_t e : edges) length += mesh.edge_length(e);
    for (std::uint64_t c : s.selected_curve_ids) {
        // Such a curve adds no length, though the table above has counted its id.
        if (c >= mesh.curves().size() || !mesh.curves()[c].alive) continue;
        const std::vector<Vec3> p = mesh.curves()[c].polyline_points();
        for (std::size_t i = 1; i < p.size(); ++i) length += distance(p[i - 1], p[i]);
    }
    const std::string length_text = " · Length " + format_length_approx(length, s.document.length_unit);
    if (kinds_present > 1) {
        // The length is shown only when nothing but edges and curves is selected: two edges and a
        // curve give "3 entities selected" with a length, a face and two edges give the same words
        // without one.
        const bool lines_only = faces == 0 && s.selected_vertices.empty() && groups == 0 && components == 0;
        return std::to_string(total) + " entities selected" + (lines_only ? length_text : "");
    }
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        const Kind& k = kinds[i];
        if (!k.count) continue;
        std::string text = std::to_string(k.count) + " " + (k.count == 1 ? k.singular : k.plural) + " selected";
        if (i == 0) text += " · Area " + format_area(mesh.area_of_faces(s.selected_faces), s.document.length_unit);
        if (i == 1 || i == 5) text += length_text;
        // The front entry can be null although one node was counted, as with {null, A}; the text
        // then goes without a name.
        if ((i == 3 || i == 4) && k.count == 1 && !s.node_selection.empty() && s.node_selection.front())
            text += ": " + s.node_selection.front()->name;
        return text;
    }
    // Not reached, because a total above zero means that some row has a count; it gives every path
    // a return value.
    return "Nothing selected";
}

}  // namespace zelkor
