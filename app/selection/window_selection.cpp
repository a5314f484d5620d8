/*
 * Reads and rewrites the selection that AppState holds, for commands that need clean ids or a new
 * selection. Element ids stay stored after the mesh changes, so several readers test them against
 * a mesh before use. The face and edge writers fill the state first and then hand its lists to the
 * active Select tool; sync_selection_from_select_tool carries the tool's lists the other way.
 * replace_face_selection, select_edges and the overload without a state all end in the
 * three-argument set_selection, so a rule added there reaches them too.
 */
#include "app/selection/window_selection.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "app/app_state.h"
#include "app/selection/edit_selection.h"
#include "app/selection/node_names.h"
#include "app/document/run_command.h"
#include "core/mesh/curve_measure.h"
#include "tools/select_tool.h"

namespace zelkor {

// Looks at the front entry alone. With group G open and the selection {G, A} it returns null,
// while selected_nodes gives {A}.
SceneNode* first_selected_node(const AppState& s) {
    if (s.node_selection.empty()) return nullptr;
    SceneNode* first = s.node_selection.front();
    return first && first != s.open_node ? first : nullptr;
}

std::vector<SceneNode*> selected_nodes(const AppState& s) {
    std::vector<SceneNode*> out;
    for (SceneNode* n : s.node_selection)
        if (n && n != s.open_node) out.push_back(n);
    return out;
}

std::vector<std::uint64_t> selected_curves(AppState& s) {
    Mesh& mesh = active_mesh(s);
    std::vector<std::uint64_t> out;
    std::unordered_set<std::uint64_t> seen;
    // The vector keeps the selection order and the set only remembers what was taken: {5, 2, 5}
    // gives {5, 2}.
    for (std::uint64_t id : s.selected_curve_ids) {
        if (!mesh.curve_selectable(id)) continue;
        if (seen.insert(id).second) out.push_back(id);
    }
    return out;
}

std::vector<std::array<Vec3, 2>> selected_segments(AppState& s, const Mesh& mesh) {
    std::vector<std::array<Vec3, 2>> out;
    for (std::uint32_t e : s.selected_edges) {
        std::uint32_t a = 0, b = 0;
        // An edge whose ends MESH cannot give is skipped, so a and b are used as vertex indices
        // only after the call succeeds.
        if (mesh.edge_endpoints(e, a, b)) out.push_back({mesh.vertices()[a].position(), mesh.vertices()[b].position()});
    }
    for (std::uint64_t id : selected_curves(s)) {
        // selected_curves filters against the active mesh, but the points come from MESH, which
        // may be another one, so the index is tested again here.
        if (id >= mesh.curves().size()) continue;
        const std::vector<Vec3>& p = mesh.curves()[id].points;
        for (std::size_t i = 1; i < p.size(); ++i) out.push_back({p[i - 1], p[i]});
        // A closed curve of four points gives three segments above and a fourth here. With two
        // points the closing segment would only retrace the first one.
        if (mesh.curves()[id].closed && p.size() > 2) out.push_back({p.back(), p.front()});
    }
    return out;
}

// Marks vertices in a byte array as long as the vertex list, which gives ascending, unique ids
// without sorting them. With 8 vertices, selected vertices {5, 2} and an edge from 2 to 9, bytes 2
// and 5 are set, 9 goes to the stale list, and the result is {2, 5, 9}.
std::vector<std::uint32_t> selected_vertex_ids(AppState& s) {
    const Mesh& mesh = active_mesh(s);
    const std::size_t count = mesh.vertices().size();
    std::vector<std::uint8_t> marked;
    std::vector<std::uint32_t> stale;
    const auto take = [&](std::uint32_t v) {
        if (v < count) {
            // The array is made at the first valid id, so an empty selection costs no allocation
            // and the collecting loop below has nothing to read.
            if (marked.empty()) marked.assign(count, 0);
            marked[v] = 1;
        } else {
            stale.push_back(v);
        }
    };
    // The choice depends on the lists being non-empty, not on what they yield: a selection of
    // edges without usable ends gives an empty result and does not fall back to faces.
    if (!s.selected_vertices.empty() || !s.selected_edges.empty()) {
        for (std::uint32_t v : s.selected_vertices) take(v);
        for (std::uint32_t e : s.selected_edges) {
            std::uint32_t a = 0, b = 0;
            if (!mesh.edge_endpoints(e, a, b)) continue;
            take(a);
            take(b);
        }
    } else {
        std::vector<std::uint32_t> corners;
        for (std::uint32_t f : target_faces()) {
            if (f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
            corners.clear();
            mesh.face_vertices_into(f, corners);
            // A corner of all one bits stands for no vertex. Without the test it would pass as an
            // id beyond the count and end up in the result.
            for (std::uint32_t v : corners)
                if (v != static_cast<std::uint32_t>(-1)) take(v);
        }
    }
    std::vector<std::uint32_t> out;
    for (std::size_t v = 0; v < marked.size(); ++v)
        if (marked[v]) out.push_back(static_cast<std::uint32_t>(v));
    // Every stale id is at least the vertex count, so appending the sorted ones keeps the whole
    // result ascending.
    std::sort(stale.begin(), stale.end());
    stale.erase(std::unique(stale.begin(), stale.end()), stale.end());
    out.insert(out.end(), stale.begin(), stale.end());
    return out;
}

std::vector<std::uint32_t> target_faces() {
    const AppState& s = app();
    if (!s.selected_faces.empty()) return s.selected_faces;
    // The tool kind is compared before the static_cast, which itself checks nothing; a kind that
    // did not match the object would make the reads below undefined.
    const SelectTool* select =
        s.active_tool_kind == kToolSelect && s.active_tool ? static_cast<const SelectTool*>(s.active_tool.get()) : nullptr;
    if (select && !select->faces.empty()) return select->faces;
    if (select && select->primary_face != -1) return {static_cast<std::uint32_t>(select->primary_face)};
    if (s.primary_face != -1) return {static_cast<std::uint32_t>(s.primary_face)};
    return {};
}

// A non-empty face selection is returned as stored, in its own order and without a test for dead
// faces; only the fall-back asks the mesh which faces are alive.
std::vector<std::uint32_t> selected_or_all_faces(AppState& s) {
    if (!s.selected_faces.empty()) return s.selected_faces;
    return active_mesh(s).alive_faces();
}

// Works on the root model's mesh, which must exist, even while a group is open. Dead and
// out-of-range edges are passed over and repeats of one edge count once: {7, 7} returns 7, {7, 9}
// returns -1. The status text changes only on failure.
std::int32_t single_selected_edge(AppState& s) {
    const Mesh& mesh = *s.root_mesh;
    std::int32_t found = -1;
    for (std::uint32_t e : s.selected_edges) {
        if (e >= mesh.edges().size() || !mesh.edges()[e].alive) continue;
        if (found < 0) {
            found = static_cast<std::int32_t>(e);
        } else if (static_cast<std::uint32_t>(found) != e) {
            s.status_text = "Select just one edge, then try again.";
            return -1;
        }
    }
    if (found < 0) s.status_text = "Select an edge first.";
    return found;
}

float selected_curves_length(AppState& s, std::uint64_t* two_point_open) {
    const Mesh& mesh = active_mesh(s);
    float total = 0.0f;
    std::uint64_t straight = 0;
    for (std::uint64_t id : selected_curves(s)) {
        // No range test is needed as in selected_segments, because the ids were filtered against
        // this same active mesh.
        const Curve& c = mesh.curves()[id];
        total += c.length();
        if (!c.closed && c.points.size() == 2) ++straight;
    }
    if (two_point_open) *two_point_open = straight;
    return total;
}

namespace {

// Gives null both without a tool and with a tool of another type, so the writers can call it at
// any time.
SelectTool* active_select_tool(AppState& s) { return dynamic_cast<SelectTool*>(s.active_tool.get()); }

}  // namespace

// Curves, nodes and the hovered face stay as they are.
void clear_element_selection(AppState& s) {
    count_selection_write();
    s.primary_face = -1;
    s.selected_faces.clear();
    s.selected_edges.clear();
    s.selected_vertices.clear();
    if (SelectTool* select = active_select_tool(s)) select->set_selection({}, {});
    request_repaint(s);
}

void clear_face_selection(AppState& s) {
    count_selection_write();
    s.selected_faces.clear();
    s.primary_face = -1;
    s.selected_section = -1;
    // The tool takes both lists in one call, so the current edges are passed again; an empty list
    // would leave the tool and the state with different edges.
    if (auto* select = dynamic_cast<SelectTool*>(s.active_tool.get())) select->set_selection({}, s.selected_edges);
    s.scene_dirty = true;
}

void set_selection(AppState& s, std::vector<std::uint32_t> faces, std::vector<std::uint32_t> edges) {
    count_selection_write();
    s.selected_faces = std::move(faces);
    s.selected_edges = std::move(edges);
    s.selected_vertices.clear();
    // Read from the stored list, since the parameter has been moved from: {12, 4} makes 12 the
    // primary face.
    s.primary_face = s.selected_faces.empty() ? -1 : static_cast<std::int32_t>(s.selected_faces.front());
    if (SelectTool* select = active_select_tool(s)) select->set_selection(s.selected_faces, s.selected_edges);
    s.scene_dirty = true;
}

void set_selection(std::vector<std::uint32_t> faces, std::vector<std::uint32_t> edges) {
    AppState& s = app();
    set_selection(s, std::move(faces), std::move(edges));
    s.hovered_face = s.primary_face;
}

void clear_selection() {
    count_selection_write();
    AppState& s = app();
    s.selected_faces.clear();
    s.selected_edges.clear();
    s.selected_vertices.clear();
    s.primary_face = -1;
    s.hovered_face = -1;
    s.selected_curve_ids.clear();
    s.node_selection.clear();
    s.selected_guide = -1;
    s.picked_arc = -1;
    if (s.active_tool && s.active_tool_kind == kToolSelect) static_cast<SelectTool*>(s.active_tool.get())->clear();
    s.scene_dirty = true;
}

void select_none() {
    clear_selection();
    app().status_text = "Selection cleared";
}

void replace_face_selection(AppState& s, std::vector<std::uint32_t> faces) { set_selection(s, std::move(faces), {}); }

void select_edges(AppState& s, std::vector<std::uint32_t> edges) { set_selection(s, {}, std::move(edges)); }

// Must run while the tool's lists are the newer ones, as it overwrites the state without
// comparing.
void sync_selection_from_select_tool(AppState& s) {
    const SelectTool* select = active_select_tool(s);
    if (!select) return;
    s.selected_faces = select->faces;
    s.selected_edges = select->edges;
    s.selected_vertices = select->vertices;
    // The tool's own primary face wins when it has one. With -1 and the faces {8, 3} the result is
    // 8; with no faces the tool's negative value is kept.
    s.primary_face = select->primary_face >= 0 || select->faces.empty()
                         ? select->primary_face
                         : static_cast<std::int32_t>(select->faces.front());
}

SceneNode* primary_selected_node(const AppState& s) {
    return s.node_selection.empty() ? nullptr : s.node_selection.front();
}

// Only the first selected node is tested, so a locked node further down the list does not refuse.
// The caller has to stop when this returns true.
bool refuse_if_selection_locked(AppState& s, const char* word) {
    const SceneNode* node = primary_selected_node(s);
    if (!node || !node->locked) return false;
    s.status_text = std::string(word) + ": «" + node_display_name(s.document, *node) + "» is locked — Edit ▸ Unlock first";
    return true;
}

// Looks one level deep. The returned pointers are borrowed from the parent's child list, which
// still owns the nodes.
std::vector<SceneNode*> context_parts(const AppState& s) {
    std::vector<SceneNode*> out;
    const SceneNode* parent = s.open_node ? s.open_node : s.document.root();
    if (!parent) return out;
    for (const SceneNodePtr& child : parent->children)
        if (child && child->visible && (child->kind == SceneNode::Group || child->kind == SceneNode::ComponentInstance) &&
            node_tags_shown(s.document, child.get()))
            out.push_back(child.get());
    return out;
}

}  // namespace zelkor
