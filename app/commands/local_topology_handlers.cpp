// The Mesh Edit commands that change the mesh around one picked edge, the picked points or
// the picked faces: flip, collapse and dissolve an edge (each asks its operator for a dry run
// first, so a refusal never reaches the history), add a point at an edge's middle, merge
// points, separate the faces at a point, and make faces planar. They edit the mesh whose ids
// the selection holds (the open group's, else the model's). Cost: the operator's, plus the
// element counts the status lines report.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/selection/edit_selection.h"
#include "app/app_state.h"
#include "app/commands/commands_internal.h"
#include "app/commands/handler_groups.h"
#include "app/input/input_internal.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "app/commands/selection_commands.h"
#include "app/selection/window_selection.h"
#include "app/dialogs/shell_messages.h"
#include "app/input/typed_value.h"
#include "core/commands/face_transform_commands.h"
#include "core/commands/local_topology_commands.h"
#include "core/commands/repair_commands.h"
#include "core/foundation/units.h"

namespace zelkor {

namespace {

using command_detail::finish_mesh_edit;
using command_detail::status_format;

// Widened to size_t because the status lines print the count with %zu.
std::size_t faces_of(const Mesh& m) {
    return static_cast<std::size_t>(m.count_alive_faces());
}
std::size_t vertices_of(const Mesh& m) {
    return static_cast<std::size_t>(m.count_alive_vertices());
}

// The refusal of a dry run; with Developer Info on, closed and followed by the edge's id and
// the operator's own name of the failure.
void refuse_edge(AppState& s, std::string sentence, std::uint32_t edge, const char* failure_name) {
    // With the option on, a refusal for edge 12 ends in "Edge 12, " and the failure's name; a null
    // name leaves just "Edge 12." With it off, the sentence is shown as it came.
    if (s.developer_info)
        sentence = end_sentence(std::move(sentence)) + " Edge " + std::to_string(edge) +
                   (failure_name ? std::string(", ") + failure_name : std::string()) + ".";
    s.status_text = std::move(sentence);
}

// Picks the sentence by the enum's underlying number, so these cases must be renumbered together
// with CollapseFailure. Values without a case get the general sentence. The texts are literals, so
// the caller has nothing to free.
const char* collapse_sentence(CollapseFailure kind) {
    switch (static_cast<int>(kind)) {
        case 2:
            return "That edge has no face beside it, so there is nothing to collapse.";
        case 3:
            return "Collapsing that edge would pinch the surface, so it was left as it is.";
        case 4:
            return "Both ends of that edge are on the border, so collapsing it would pinch the "
                   "surface.";
        case 5:
            return "That shape is too small to collapse an edge of.";
        case 6:
            return "That edge has no length to collapse.";
        default:
            return "That edge cannot be collapsed.";
    }
}

// Tied to the numbers of DissolveFailure in the same way as the collapse sentences: a value
// inserted in the enum shifts the meaning of the cases after it.
const char* dissolve_sentence(DissolveFailure kind) {
    switch (static_cast<int>(kind)) {
        case 2:
            return "Only an edge between two faces can be dissolved; that one borders a single "
                   "face.";
        case 3:
            return "The two faces on that edge are not flat with each other, so they cannot be "
                   "merged.";
        case 4:
            return "Those two faces touch along more than one edge, so they cannot be merged.";
        case 5:
            return "Merging those faces would leave no face.";
        default:
            return "That edge cannot be dissolved.";
    }
}

// Checks the turn, runs it, and reports the area and the naked edge count from both sides of the
// edit. The check and the command get the same 1e-4 tolerance, so that what the dry run accepts is
// judged alike when it runs.
void flip_edge() {
    AppState& s = app();
    const auto edge = the_one_selected_edge(s);
    // Without exactly one edge to work on, the handler ends here and writes no text of its own.
    if (!edge) return;
    Mesh& mesh = active_mesh(s);
    const TurnEdgeFailure failure = mesh.check_turn_edge(*edge, 1e-4f);
    if (failure != TurnEdgeFailure::kOk) {
        // The failure's name is an identifier; its hyphens and underscores become spaces so it
        // reads as words within the sentence.
        std::string name = turn_edge_failure_name(failure);
        for (char& c : name)
            if (c == '-' || c == '_') c = ' ';
        // The name already stands in the sentence, so null is passed to keep Developer Info from
        // printing it twice.
        refuse_edge(s, "Could not flip that edge (" + name + ").", *edge, nullptr);
        return;
    }
    // Must be read before the command, which changes this same mesh in place. Turning an edge
    // within a flat pair of faces redraws only the diagonal, so equal figures before and after are
    // the expected result.
    const float a0 = mesh.total_area();
    const std::size_t n0 = static_cast<std::size_t>(mesh.naked_edge_count());
    run_command(std::make_unique<TurnEdgeCommand>(&mesh, *edge, 1e-4f));
    const float a1 = mesh.total_area();
    const std::size_t n1 = static_cast<std::size_t>(mesh.naked_edge_count());
    finish_mesh_edit(
        s, s.developer_info
               ? status_format(
                     "Turn edge %u \xc2\xb7 area %s \xe2\x86\x92 %s | naked %zu \xe2\x86\x92 %zu",
                     *edge, format_area_m2(a0).c_str(), format_area_m2(a1).c_str(), n0, n1)
               : std::string("Edge flipped."));
}

// Refuses through the dry run or collapses the edge, then rebuilds the selection before the final
// status line. Unlike a flip, a collapse takes elements away, so selected ids may no longer be
// alive.
void collapse_edge() {
    AppState& s = app();
    const auto edge = the_one_selected_edge(s);
    if (!edge) return;
    Mesh& mesh = active_mesh(s);
    const CollapseFailure failure = mesh.check_collapse_edge(*edge);
    if (failure != CollapseFailure::kOk) {
        refuse_edge(s, collapse_sentence(failure), *edge, collapse_failure_name(failure));
        return;
    }
    // The counts before the edit are kept for the Developer Info line. In a triangle mesh, an
    // inner edge takes two triangles and one vertex with it, so 12 faces and 8 vertices read as 12
    // → 10 and 8 → 7.
    const std::size_t f0 = faces_of(mesh), v0 = vertices_of(mesh);
    run_command(std::make_unique<CollapseEdgeCommand>(&mesh, *edge, 0));
    select_after_edit(s);
    finish_mesh_edit(s, s.developer_info
                            ? status_format("Collapse edge %u \xc2\xb7 faces %zu \xe2\x86\x92 %zu "
                                            "| vertices %zu \xe2\x86\x92 %zu",
                                            *edge, f0, faces_of(mesh), v0, vertices_of(mesh))
                            : std::string("Edge collapsed to one point."));
}

// Joins the two faces beside the edge into one, so the face count in the Developer Info line drops
// by one, as in 6 → 5. The flatness tolerance of the check must stay equal to that of the command.
void dissolve_edge() {
    AppState& s = app();
    const auto edge = the_one_selected_edge(s);
    if (!edge) return;
    Mesh& mesh = active_mesh(s);
    const DissolveFailure failure = mesh.check_dissolve_edge(*edge, 1e-4f);
    if (failure != DissolveFailure::kOk) {
        refuse_edge(s, dissolve_sentence(failure), *edge, dissolve_failure_name(failure));
        return;
    }
    const std::size_t f0 = faces_of(mesh);
    run_command(std::make_unique<DissolveEdgeCommand>(&mesh, *edge, 1e-4f));
    select_after_edit(s);
    finish_mesh_edit(s, s.developer_info
                            ? status_format("Dissolve edge %u \xc2\xb7 faces %zu \xe2\x86\x92 %zu",
                                            *edge, f0, faces_of(mesh))
                            : std::string("Edge dissolved; its two faces are now one."));
}

// There is no dry run here: the command is run and the vertex count tells whether it did anything.
// The 0.5 is the position along the edge, halfway between its ends.
void add_point_at_edge_middle() {
    AppState& s = app();
    const auto edge = the_one_selected_edge(s);
    if (!edge) return;
    Mesh& mesh = active_mesh(s);
    const std::size_t v0 = vertices_of(mesh);
    run_command(std::make_unique<SplitEdgeWeldedCommand>(&mesh, *edge, 0.5f));
    // An unchanged count means that no point went in, so the selection is left alone and only the
    // reason is shown.
    if (vertices_of(mesh) == v0) {
        s.status_text = "No point added: pick an edge that has a face beside it.";
        return;
    }
    select_after_edit(s);
    finish_mesh_edit(s, "Point added at the middle of the edge.");
}

// Needs exactly one selected point. As with the added point, success is read from the vertex
// count: a split gives faces their own copy of the shared corner, so the count must rise.
void separate_faces_at_point() {
    AppState& s = app();
    if (s.selected_vertices.empty()) {
        s.status_text = "Select a point first.";
        return;
    }
    if (s.selected_vertices.size() > 1) {
        s.status_text = "Select just one point, then try again.";
        return;
    }
    const std::uint32_t vertex = s.selected_vertices.front();
    // An empty id slot in the selection names no vertex to split, so the call ends before the mesh
    // is touched.
    if (vertex == kNoId) return;
    Mesh& mesh = active_mesh(s);
    const std::size_t v0 = vertices_of(mesh);
    run_command(std::make_unique<SplitVertexCommand>(&mesh, vertex, std::vector<std::uint32_t>{}));
    const std::size_t v1 = vertices_of(mesh);
    if (v1 == v0) {
        s.status_text = "Nothing to separate: fewer than two faces meet at this point.";
        return;
    }
    select_after_edit(s);
    // The difference counts only the added corners, since the original vertex stays in use: 8
    // vertices that become 10 are reported as 2 new corners.
    finish_mesh_edit(
        s, status_format(
               "Faces separated at the point (%zu new corners). Use Move to pull them apart.",
               v1 - v0));
}

// Welds selected points that lie within 1e-4 of each other. Selected points further apart stay as
// they are, so a partial merge is a normal result and the status line gives both numbers.
void merge_points() {
    AppState& s = app();
    if (s.selected_vertices.size() < 2) {
        s.status_text =
            "Merge points: select two or more points that sit on top of each other first.";
        return;
    }
    Mesh& mesh = active_mesh(s);
    // Taken before the edit, because select_after_edit may change the selection that the last line
    // reports on.
    const std::size_t selected = s.selected_vertices.size();
    const std::size_t v0 = vertices_of(mesh);
    run_command(std::make_unique<WeldSelectedVerticesCommand>(
        &mesh, std::vector<std::uint32_t>(s.selected_vertices), 1e-4f));
    const std::size_t v1 = vertices_of(mesh);
    if (v1 == v0) {
        s.status_text = "Merge points: none of the selected points sit on top of each other.";
        return;
    }
    select_after_edit(s);
    // The first number is how many vertices vanished, not how many took part: three points at one
    // place become one, which reads "Merged 2 of the 3". The unsigned difference relies on a weld
    // not adding vertices.
    finish_mesh_edit(s, status_format("Merged %zu of the %zu selected points.", v0 - v1, selected));
}

// The target faces that are not flat within 1e-4; each target face is looked at once per call.
std::size_t warped_faces(const Mesh& mesh, const std::vector<std::uint32_t>& faces) {
    std::size_t n = 0;
    // The alive test matters for the second count, which uses ids collected before the command
    // ran.
    for (std::uint32_t f : faces)
        if (mesh.face_alive(f) && !mesh.is_face_planar(f, 1e-4f)) ++n;
    return n;
}

// Flattens the target faces and reports how many were warped before and after. The history's
// stamp, not the mesh, shows whether something happened.
void make_planar() {
    AppState& s = app();
    std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text = "Make planar: no faces selected";
        return;
    }
    Mesh& mesh = active_mesh(s);
    const std::size_t count = faces.size();
    const std::size_t w0 = warped_faces(mesh, faces);
    const std::uint64_t h0 = s.history.stamp();
    // The face list is copied into the command because the count after the edit needs it again.
    // The command gets 1e-6 while the count uses 1e-4, so a face 5e-5 out of flat can be moved
    // without counting as warped, and the line may read 0 → 0 after a real edit.
    run_command(std::make_unique<MakePlanarCommand>(&mesh, faces, 1e-6f));
    // The stamp is compared with the one taken just before the run; if it's the same, no step was
    // recorded and there is nothing to finish.
    if (s.history.stamp() == h0) {
        s.status_text = "Make planar: the selection was already flat (nothing moved)";
        return;
    }
    finish_mesh_edit(
        s, status_format("Make planar \xc2\xb7 %zu face(s) | warped %zu \xe2\x86\x92 %zu", count,
                         w0, warped_faces(mesh, faces)));
}

}  // namespace

// The handlers ignore the window and the argument text: what they work on comes from the selection
// in the application state.
void add_local_topology_handlers(HandlerTable& table) {
    table.emplace("do_flip_edge", [](gui::WindowId, const std::string&) { flip_edge(); });
    table.emplace("do_collapse_edge", [](gui::WindowId, const std::string&) { collapse_edge(); });
    table.emplace("do_dissolve_edge", [](gui::WindowId, const std::string&) { dissolve_edge(); });
    table.emplace("do_add_point_at_edge_middle",
                  [](gui::WindowId, const std::string&) { add_point_at_edge_middle(); });
    table.emplace("do_make_planar", [](gui::WindowId, const std::string&) { make_planar(); });
    table.emplace("do_merge_points", [](gui::WindowId, const std::string&) { merge_points(); });
    table.emplace("do_separate_faces_at_point",
                  [](gui::WindowId, const std::string&) { separate_faces_at_point(); });
}

}  // namespace zelkor
