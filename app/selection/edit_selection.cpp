/*
 * Settles the selection around a command. One path replaces it with what an edit made, the other
 * strips out entries that no longer hold. A scope records the history stamp, the write counter,
 * the selection and the model's counts when it opens, and its destructor compares them with the
 * present to choose a path. Both paths filter against the active mesh, give an active Select tool
 * the same lists and raise the write counter, which is how a scope learns that a selection was
 * chosen inside it.
 */
#include "app/selection/edit_selection.h"

#include <algorithm>
#include <unordered_set>

#include "app/app_state.h"
#include "app/document/run_command.h"
#include "core/document/document.h"
#include "tools/select_tool.h"

namespace zelkor {

namespace {

// A scope compares its opening reading with the closing one, so a write that happens to leave
// identical lists still counts as a choice.
std::uint64_t g_selection_writes = 0;
// How many CommandSelectionScopes are open (only the outermost settles).
int g_open_scopes = 0;

// Null when there is no active tool or it is of another type; callers then update the state's
// lists alone.
SelectTool* select_tool_of(AppState& s) {
    return dynamic_cast<SelectTool*>(s.active_tool.get());
}

// The filter runs before the id is recorded as seen, and the first occurrence fixes the position:
// {7, 3, 7, 9} with 3 rejected gives {7, 9}.
template <class Id, class Keep>
std::vector<Id> kept_once(const std::vector<Id>& ids, Keep keep) {
    std::vector<Id> out;
    out.reserve(ids.size());
    std::unordered_set<Id> seen;
    for (Id id : ids)
        if (keep(id) && seen.insert(id).second) out.push_back(id);
    return out;
}

// The range test comes first, so an id past the end of the edge list reads as dead instead of
// indexing outside it.
bool edge_alive(const Mesh& mesh, std::uint32_t e) {
    return e < mesh.edges().size() && mesh.edges()[e].alive;
}

// A selected node stays while it is in the document, is not the open group and is shown by
// its tags.
bool node_keeps(const AppState& s, const SceneNode* node) {
    // The order matters: node_tags_shown reads the node and its parents, so a pointer that the
    // document no longer contains has to be turned down before that call.
    return node && node != s.open_node && s.document.contains_node(node) &&
           node_tags_shown(s.document, node);
}

// Counts the root and everything below it with an explicit stack, so a deep tree does not deepen
// the call stack. A null root gives 0.
std::uint64_t count_nodes(const SceneNode* root) {
    std::uint64_t n = 0;
    std::vector<const SceneNode*> stack;
    if (root) stack.push_back(root);
    while (!stack.empty()) {
        const SceneNode* node = stack.back();
        stack.pop_back();
        ++n;
        for (const SceneNodePtr& child : node->children) stack.push_back(child.get());
    }
    return n;
}

}  // namespace

EditSelection EditSelection::of_nodes(std::vector<SceneNode*> nodes) {
    EditSelection made;
    made.nodes = std::move(nodes);
    return made;
}

EditSelection EditSelection::of_faces(std::vector<std::uint32_t> faces,
                                      std::vector<std::uint32_t> edges) {
    EditSelection made;
    made.faces = std::move(faces);
    made.edges = std::move(edges);
    return made;
}

std::uint64_t selection_writes() {
    return g_selection_writes;
}

void count_selection_write() {
    ++g_selection_writes;
}

// Walks from the node up to the root. A negative tag, or one past the end of the tag list, hides
// nothing, so an untagged node is hidden only through an ancestor: tag -1 inside a group whose tag
// is invisible gives false. A null node gives true.
bool node_tags_shown(const Document& document, const SceneNode* node) {
    for (const SceneNode* n = node; n; n = n->parent())
        if (n->tag >= 0 && static_cast<std::size_t>(n->tag) < document.tags.size() &&
            !document.tags[static_cast<std::size_t>(n->tag)].visible)
            return false;
    return true;
}

void select_after_edit(AppState& s, EditSelection made) {
    Mesh& mesh = active_mesh(s);
    s.selected_faces = kept_once(made.faces, [&](std::uint32_t f) { return mesh.face_alive(f); });
    s.selected_edges = kept_once(made.edges, [&](std::uint32_t e) { return edge_alive(mesh, e); });
    s.selected_curve_ids =
        kept_once(made.curves, [&](std::uint64_t c) { return mesh.curve_selectable(c); });
    s.node_selection = kept_once(made.nodes, [&](SceneNode* n) { return node_keeps(s, n); });
    s.selected_vertices.clear();
    s.primary_face =
        s.selected_faces.empty() ? -1 : static_cast<std::int32_t>(s.selected_faces.front());
    s.hovered_face = s.primary_face;
    s.selected_guide = -1;
    s.picked_arc = -1;
    s.selected_section = -1;
    // The Select tool holds face and edge lists of its own; it gets the filtered ones, not the raw
    // ids in MADE.
    if (SelectTool* select = select_tool_of(s))
        select->set_selection(s.selected_faces, s.selected_edges);
    // Counted even when nothing ended up selected, so an enclosing scope takes an empty result as
    // deliberate.
    count_selection_write();
    s.scene_dirty = true;
    request_repaint(s);
}

bool keep_existing_selection(AppState& s) {
    Mesh& mesh = active_mesh(s);
    const auto face_dead = [&](std::uint32_t f) { return !mesh.face_alive(f); };
    const auto edge_dead = [&](std::uint32_t e) { return !edge_alive(mesh, e); };
    const auto vertex_dead = [&](std::uint32_t v) { return !mesh.vertex_alive(v); };
    const auto curve_dead = [&](std::uint64_t c) { return !mesh.curve_selectable(c); };
    const auto node_gone = [&](const SceneNode* n) { return n && !node_keeps(s, n); };
    // This pass only looks. An intact selection returns before the write counter, the dirty flag
    // and the repaint are touched.
    const bool stale =
        std::any_of(s.selected_faces.begin(), s.selected_faces.end(), face_dead) ||
        std::any_of(s.selected_edges.begin(), s.selected_edges.end(), edge_dead) ||
        std::any_of(s.selected_vertices.begin(), s.selected_vertices.end(), vertex_dead) ||
        std::any_of(s.selected_curve_ids.begin(), s.selected_curve_ids.end(), curve_dead) ||
        std::any_of(s.node_selection.begin(), s.node_selection.end(), node_gone) ||
        (s.primary_face >= 0 && face_dead(static_cast<std::uint32_t>(s.primary_face)));
    if (!stale) return false;
    std::erase_if(s.selected_faces, face_dead);
    std::erase_if(s.selected_edges, edge_dead);
    std::erase_if(s.selected_vertices, vertex_dead);
    std::erase_if(s.selected_curve_ids, curve_dead);
    std::erase_if(s.node_selection, node_gone);
    // Done after the dead faces are erased, so the replacement is alive: faces {4, 8, 9} with
    // primary 4 dead become {8, 9} with primary 8.
    if (s.primary_face >= 0 && face_dead(static_cast<std::uint32_t>(s.primary_face)))
        s.primary_face =
            s.selected_faces.empty() ? -1 : static_cast<std::int32_t>(s.selected_faces.front());
    if (s.hovered_face >= 0 && face_dead(static_cast<std::uint32_t>(s.hovered_face)))
        s.hovered_face = -1;
    if (SelectTool* select = select_tool_of(s)) {
        select->set_selection(s.selected_faces, s.selected_edges);
        // set_selection takes only faces and edges, so the vertices are copied across separately.
        select->vertices = s.selected_vertices;
    }
    count_selection_write();
    s.scene_dirty = true;
    request_repaint(s);
    return true;
}

// A cheap fingerprint: two equal shapes mean the same mesh object, serial and counts, not the same
// geometry. The root mesh is counted as well, so a command that changes its counts while a group
// is open still shows up.
CommandSelectionScope::Shape CommandSelectionScope::shape_of(AppState& s) {
    Shape out;
    const Mesh& mesh = active_mesh(s);
    out.mesh = &mesh;
    out.serial = mesh.serial();
    out.vertices = mesh.vertices().size();
    out.edges = mesh.edges().size();
    out.faces = mesh.faces().size();
    out.curves = mesh.curves().size();
    if (s.root_mesh) {
        out.root_faces = s.root_mesh->faces().size();
        out.root_edges = s.root_mesh->edges().size();
        out.root_curves = s.root_mesh->curves().size();
    }
    out.nodes = count_nodes(s.document.root());
    return out;
}

// The depth is raised in every scope, even one that then gives up its outer role, because the
// destructor lowers it unconditionally. Scopes nested in such a one see a depth above zero and do
// not settle either.
CommandSelectionScope::CommandSelectionScope(AppState& s)
    : state_(s), outer_(g_open_scopes++ == 0) {
    // Without a model there is no selection to settle.
    if (!s.root_mesh && !s.open_node) outer_ = false;
    if (!outer_) return;
    stamp_ = s.history.stamp();
    writes_ = selection_writes();
    shape_ = shape_of(s);
    faces_ = s.selected_faces;
    edges_ = s.selected_edges;
    vertices_ = s.selected_vertices;
    curves_ = s.selected_curve_ids;
    nodes_ = s.node_selection;
    primary_face_ = s.primary_face;
}

CommandSelectionScope::~CommandSelectionScope() {
    --g_open_scopes;
    if (!outer_) return;
    AppState& s = state_;
    // An unmoved stamp means the command recorded nothing, so the selection is left alone. The
    // model is tested again because the command may have taken it away, and both paths below need
    // an active mesh.
    if (s.history.stamp() == stamp_ || (!s.root_mesh && !s.open_node)) return;
    // The counter catches writers that report themselves; comparing the lists catches code that
    // assigned the state's selection directly.
    const bool untouched = selection_writes() == writes_ && s.selected_faces == faces_ &&
                           s.selected_edges == edges_ && s.selected_vertices == vertices_ &&
                           s.selected_curve_ids == curves_ && s.node_selection == nodes_ &&
                           s.primary_face == primary_face_;
    // A command that adds faces and ignores the selection ends with nothing selected. One that
    // leaves the shape equal, or that chose a selection, only loses its dead entries.
    if (untouched && !(shape_of(s) == shape_))
        select_after_edit(s);
    else
        keep_existing_selection(s);
}

}  // namespace zelkor
