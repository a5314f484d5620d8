/*
 * Turns the current selection into a new one, or into a measurement on the status line. A command
 * first finds its starting point: the target faces, a single seed face or the one selected edge.
 * Without a usable start, most commands write a refusal and return with the selection untouched.
 * Otherwise the mesh computes a list of ids, which is moved into the shared AppState, usually
 * through finish_with_faces. Counts for the status text are taken before that move, because the
 * moved list can no longer be relied on.
 */
#include "app/selection/selection_summary.h"
#include "app/commands/selection_commands.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "app/app_state.h"
#include "app/actions/interactive_ops.h"
#include "app/selection/screen_hit_tests.h"
#include "app/selection/screen_picking.h"
#include "app/selection/window_selection.h"
#include "app/dialogs/shell_messages.h"
#include "core/edit/thicken.h"
#include "core/foundation/units.h"
#include "core/mesh/quad_queries.h"
#include "tools/select_tool.h"

namespace zelkor {

namespace {

// "%zu" texts of one count (or two).
std::string counted(const char* format, std::size_t a, std::size_t b = 0) {
    // snprintf cuts a longer text at 255 characters plus the terminator. A format with a single
    // %zu simply ignores B, which is why B can default to 0.
    char buf[256];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

// The commands' common ending: FACES become the face selection (edges and vertices go),
// the status line says TEXT, the picture is rebuilt.
void finish_with_faces(AppState& s, std::vector<std::uint32_t> faces, std::string text) {
    // Callers keep their count in a variable first: the arguments of one call have no fixed order,
    // so faces.size() beside std::move(faces) could read an emptied list.
    replace_face_selection(s, std::move(faces));
    s.status_text = std::move(text);
    s.scene_dirty = true;
}

// The one face that single-face commands start from: the Select tool's primary face, then
// the window's, then (WITH_FIRST) the first selected face.
std::optional<std::uint32_t> seed_face(const AppState& s, bool with_first) {
    // The cast gives null when another tool, or none, is active, and the search then falls through
    // to the window's face. A negative primary_face means there is none, so the sign is tested
    // before the conversion to unsigned.
    if (const auto* select = dynamic_cast<const SelectTool*>(s.active_tool.get()); select && select->primary_face >= 0)
        return static_cast<std::uint32_t>(select->primary_face);
    if (s.primary_face >= 0) return static_cast<std::uint32_t>(s.primary_face);
    if (with_first && !s.selected_faces.empty()) return s.selected_faces.front();
    return std::nullopt;
}

// The range test must come first, since a selected id can lie past the end of the face array.
// Deleted faces keep their slot and are told apart by the alive flag.
bool alive_face(const Mesh& mesh, std::uint32_t face) { return face < mesh.faces().size() && mesh.faces()[face].alive; }

}  // namespace

std::optional<std::uint32_t> the_one_selected_edge(AppState& s) {
    const Mesh& root = active_mesh(s);
    std::vector<std::uint32_t> edges;
    for (std::uint32_t e : s.selected_edges)
        if (e < root.edges().size() && root.edges()[e].alive) edges.push_back(e);
    // unique only merges neighbours, so the ids are sorted first. Selected ids 7, 3, 7 become 3, 7
    // and are refused as several, while 7, 7 becomes 7 and is accepted.
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    if (edges.size() == 1) return edges.front();
    // Dead and out-of-range ids were dropped above, so a selection made up only of those also
    // reads as no edge.
    s.status_text = edges.empty() ? "Select an edge first." : "Select just one edge, then try again.";
    return std::nullopt;
}

namespace {

// Shared body of the loop and ring commands; RING picks both the walk and the wording. When there
// isn't exactly one edge, the_one_selected_edge has already written the reason, so it returns
// silently.
void select_edge_walk(bool ring) {
    AppState& s = app();
    const auto edge = the_one_selected_edge(s);
    if (!edge) return;
    // The one edge is an id of the edited mesh (the open group's inside a group).
    Mesh& mesh = active_mesh(s);
    std::vector<std::uint32_t> walk = ring ? mesh.edge_ring(*edge) : mesh.edge_loop(*edge);
    const std::size_t n = walk.size();
    select_edges(s, std::move(walk));
    // A walk of one edge found nothing beyond its start and gets the explanation instead of a
    // count. The selection has been replaced by the walk's result in either case.
    if (n >= 2)
        s.status_text = counted(ring ? "Edge ring selected: %zu edge(s)." : "Edge loop selected: %zu edge(s).", n);
    else
        s.status_text = ring ? "No edge ring runs through this edge (it is not between four-sided faces)."
                             : "No edge loop runs through this edge (a pole, a border, or unwelded geometry).";
}

}  // namespace

void do_select_all() {
    AppState& s = app();
    Mesh& mesh = active_mesh(s);
    std::vector<std::uint32_t> faces = mesh.visible_faces(), edges = mesh.visible_edges();
    std::vector<SceneNode*> nodes = context_parts(s);
    // What the active section cuts away whole is passed over, as hidden geometry is.
    const std::optional<CutAwayPlane> cut = section_cut_in_edited_mesh(s);
    // Faces, edges and curves are tested against the plane in the edited mesh's own space. The
    // nodes below need the world-space plane, because their boxes are world bounds.
    if (cut) {
        std::erase_if(faces, [&](std::uint32_t f) { return face_cut_away(mesh, f, *cut); });
        std::erase_if(edges, [&](std::uint32_t e) { return edge_cut_away(mesh, e, *cut); });
    }
    if (const std::optional<CutAwayPlane> world = section_cut_away(s)) {
        // A node for which no bounds can be computed is kept, since only a known box can be judged
        // cut away.
        std::erase_if(nodes, [&](SceneNode* node) {
            Aabb box;
            return s.document.node_world_bounds(node, box) && box_cut_away(box, *world);
        });
    }
    set_selection(s, std::move(faces), std::move(edges));
    // Curves are selected by their index in the mesh's curve array. Dead curves, bound ones and
    // those with fewer than two points are passed over, as are those the section cuts away.
    s.selected_curve_ids.clear();
    const std::vector<Curve>& curves = mesh.curves();
    for (std::size_t i = 0; i < curves.size(); ++i)
        if (curves[i].alive && !curves[i].bound && curves[i].points.size() >= 2 &&
            !(cut && curve_cut_away(curves[i], *cut)))
            s.selected_curve_ids.push_back(i);
    s.node_selection = std::move(nodes);
    // Runs last, once the faces, edges, curves and nodes are all in place.
    update_selection_summary(s);
    s.scene_dirty = true;
}

void do_invert_selection() {
    AppState& s = app();
    // An empty target is passed on here, not refused as in Grow and Shrink.
    std::vector<std::uint32_t> faces = s.root_mesh->invert_face_selection(target_faces());
    const std::size_t n = faces.size();
    finish_with_faces(s, std::move(faces), counted("Selection inverted: %zu face(s).", n));
}

void do_grow_selection() {
    AppState& s = app();
    const std::vector<std::uint32_t> target = target_faces();
    if (target.empty()) {
        s.status_text = "Grow: no faces selected";
        return;
    }
    std::vector<std::uint32_t> faces = s.root_mesh->grow_faces(target);
    const std::size_t n = faces.size();
    finish_with_faces(s, std::move(faces), counted("Selection grown to %zu face(s).", n));
}

void do_shrink_selection() {
    AppState& s = app();
    const std::vector<std::uint32_t> target = target_faces();
    if (target.empty()) {
        s.status_text = "Shrink: no faces selected";
        return;
    }
    std::vector<std::uint32_t> kept = s.root_mesh->shrink_faces(target);
    const std::size_t n = target.size(), k = kept.size();
    // The first case also keeps the unsigned n - k from wrapping round. With 10 faces of which 4
    // are kept, the text says shrunk by 6, 4 remain; if none is kept, the face selection ends up
    // empty.
    finish_with_faces(s, std::move(kept),
                      k >= n ? counted("Nothing to shrink: %zu face(s) still selected.", k)
                             : counted("Selection shrunk by %zu face(s); %zu remain.", n - k, k));
}

void do_select_connected() {
    AppState& s = app();
    Mesh& mesh = active_mesh(s);
    const auto seed = seed_face(s, true);
    // The seed may be a remembered id whose face has since gone, so it is checked before the walk
    // starts from it.
    if (!seed || !alive_face(mesh, *seed)) {
        s.status_text = "Select connected: no face selected";
        return;
    }
    std::vector<std::uint32_t> faces = mesh.connected_faces_by_position(*seed, 1e-5f);
    std::vector<std::uint32_t> edges = face_set_edges(mesh, faces);
    // Both sizes are read here, before the lists are moved into the selection on the next line.
    s.status_text = counted("Selected %zu connected face(s), %zu edge(s)", faces.size(), edges.size());
    set_selection(s, std::move(faces), std::move(edges));
}

void do_select_coplanar() {
    AppState& s = app();
    const auto seed = seed_face(s, true);
    if (!seed) {
        s.status_text = "Select coplanar: no face selected";
        return;
    }
    std::vector<std::uint32_t> faces = s.root_mesh->coplanar_faces(*seed, 0.999f);
    const std::size_t n = faces.size();
    finish_with_faces(s, std::move(faces), counted("Selected %zu coplanar face(s)", n));
}

void do_select_up_facing() {
    AppState& s = app();
    std::vector<std::uint32_t> faces = s.root_mesh->faces_facing({0.0f, 0.0f, 1.0f}, 5.0f);
    const std::size_t n = faces.size();
    // Finding no match still goes through finish_with_faces, so the earlier selection is replaced
    // by an empty one.
    finish_with_faces(s, std::move(faces),
                      n == 0 ? "Select up-facing: no matching faces" : counted("Selected %zu up-facing face(s)", n));
}

void do_select_edge_loop() { select_edge_walk(false); }

void do_select_edge_ring() { select_edge_walk(true); }

void do_select_face_loop() {
    AppState& s = app();
    const auto edge = the_one_selected_edge(s);
    if (!edge) return;
    Mesh& mesh = active_mesh(s);
    const std::vector<std::uint32_t> sides = mesh.edge_faces(*edge);
    if (sides.empty()) {
        s.status_text = "Face loop: that edge borders no face";
        return;
    }
    // The walk starts from the first face listed at the edge, and the edge tells it which way to
    // cross that face.
    std::vector<std::uint32_t> faces = mesh.face_loop(sides.front(), *edge);
    const std::size_t n = faces.size();
    finish_with_faces(s, std::move(faces), counted("Face loop selected: %zu face(s).", n));
}

void do_select_quad_loop() {
    AppState& s = app();
    const auto edge = the_one_selected_edge(s);
    if (!edge) return;
    std::vector<std::uint32_t> quads = quad_loop_faces(active_mesh(s), *edge);
    // Returning here leaves the selected edge in place, so the user can try another command on it.
    if (quads.empty()) {
        s.status_text = "No quad loop runs through that edge (it touches only triangles, or the mesh is not welded).";
        return;
    }
    const std::size_t n = quads.size();
    finish_with_faces(s, std::move(quads), counted("Quad loop · %zu quad(s)", n));
}

void do_select_boundary_edges() {
    AppState& s = app();
    const std::vector<std::uint32_t> target = target_faces();
    if (target.empty()) {
        s.status_text = "Boundary edges: no faces selected";
        return;
    }
    std::vector<std::uint32_t> edges = s.root_mesh->boundary_edges_of_faces(target);
    const std::size_t n = edges.size();
    // The result is edges, so it goes through select_edges instead of finish_with_faces. The text
    // is written afterwards so that this command's message is the one left standing.
    select_edges(s, std::move(edges));
    s.status_text = counted("Outline selected: %zu edge(s).", n);
}

void do_select_in_region() {
    AppState& s = app();
    const std::vector<std::uint32_t> target = target_faces();
    Aabb box;
    if (target.empty() || !s.root_mesh->compute_aabb_of_faces(target, box)) {
        s.status_text = "Select in region: no faces selected";
        return;
    }
    // The box grows by 0.5 on every side: faces spanning x from 2 to 3 search from 1.5 to 3.5.
    box.min = box.min - Vec3{0.5f, 0.5f, 0.5f};
    box.max = box.max + Vec3{0.5f, 0.5f, 0.5f};
    std::vector<std::uint32_t> faces = s.root_mesh->faces_within_aabb(box);
    const std::size_t n = faces.size();
    finish_with_faces(s, std::move(faces), counted("Selected %zu face(s) in expanded region", n));
}

void do_select_similar_area() {
    AppState& s = app();
    // Passing false means the first selected face won't stand in: a primary face of the tool or
    // the window is required.
    const auto reference = seed_face(s, false);
    if (!reference) {
        s.status_text = "Select similar area: no reference face";
        return;
    }
    const float a = s.root_mesh->face_area(*reference);
    // The band is 20 percent either way, so a reference area of 2.0 accepts about 1.6 to 2.4.
    std::vector<std::uint32_t> faces = s.root_mesh->faces_with_area_between(0.8f * a, 1.2f * a);
    const std::size_t n = faces.size();
    finish_with_faces(s, std::move(faces), counted("Selected %zu face(s) with similar area", n));
}

void do_report_selection_centroid() {
    AppState& s = app();
    const std::vector<std::uint32_t> target = target_faces();
    if (target.empty()) {
        s.status_text = "Selection centroid: no faces selected";
        return;
    }
    Vec3 c;
    // Faces whose total area is zero have no area-weighted centre, so c is used only after a true
    // result.
    if (!s.root_mesh->centroid_of_faces(target, c)) {
        s.status_text = "Selection centroid: undefined (zero total area)";
        return;
    }
    const float xyz[3] = {c.x, c.y, c.z};
    s.status_text = "Selection centroid: (" + format_length_list(xyz, s.document.length_unit) + ")";
}

void do_report_selection_perimeter() {
    AppState& s = app();
    const std::vector<std::uint32_t> target = target_faces();
    if (target.empty()) {
        s.status_text = "Selection perimeter: no faces selected";
        return;
    }
    // Like the centroid report, this writes only the status line and leaves the selection as it
    // was; the document's length unit shapes the text.
    s.status_text =
        "Selection perimeter: " + format_length(s.root_mesh->perimeter_of_faces(target), s.document.length_unit);
}

}  // namespace zelkor
