// The edge commands that the typed prompt runs on Enter: chamfer or round the selected edges
// (a dry run of the bevel first, so a refusal never reaches the history) and divide them to a
// grid step; and the length of a set of edges that the Entity Info panel shows. They edit the
// mesh whose ids the selection holds. Cost: the bevel or the division over the listed edges.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/selection/edit_selection.h"
#include "app/app_state.h"
#include "app/commands/commands_internal.h"
#include "app/commands/mesh_edit_commands.h"
#include "app/commands/site_factory.h"
#include "app/input/input_internal.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "app/selection/window_selection.h"
#include "core/commands/modelling_commands.h"
#include "core/edit/roundcorner.h"
#include "core/mesh/caches.h"
#include "generators/edge_grid_commands.h"

namespace zelkor {

namespace {

using command_detail::finish_mesh_edit;
using command_detail::status_format;

// The counts are 64-bit while the status texts print them with %zu. A variadic call converts
// nothing to match its format, so a count has to become a size_t first, above all where size_t is
// narrower than 64 bits.
std::size_t z(std::uint64_t v) {
    return static_cast<std::size_t>(v);
}

}  // namespace

// Works in two passes: a check on the unchanged mesh, then the recorded command, whose own result
// is tested again before the selection and the picture are brought up to date. Each refusal
// returns early with its reason in the status line, so finish_mesh_edit is reached only after a
// bevel that reports kOk.
void do_bevel_selected_edges(bool round, float value) {
    AppState& s = app();
    const char* word = round ? "Round" : "Chamfer";
    if (s.selected_edges.empty()) {
        s.status_text = status_format(
            "%s: pick one or more edges first (Select tool, click an edge; Edit \xe2\x96\xb8 "
            "Select \xe2\x96\xb8 "
            "Edge Loop and Boundary Edges both hand back an edge set)",
            word);
        return;
    }
    // The clamp works on a local copy, so the prompt keeps its own number. The range is 1 to 64: 0
    // becomes 1 and 100 becomes 64. A chamfer makes no use of it.
    std::int32_t segments = s.typing.prompt.fillet_segments;
    if (segments < 1) segments = 1;
    if (segments > 64) segments = 64;
    Mesh& mesh = active_mesh(s);
    // One list serves the check, the command and the refusal text, so all three speak of the same
    // edges even if the selection changes meanwhile.
    const std::vector<std::uint32_t> edges = s.selected_edges;
    const BevelStatus check =
        round ? check_round_edges(mesh, edges, value, static_cast<std::uint32_t>(segments))
              : check_chamfer_edges(mesh, edges, value);
    if (check != BevelStatus::kOk) {
        s.status_text = status_format("%s %zu edge(s) at %.4f m refused: %s", word, edges.size(),
                                      static_cast<double>(value), bevel_error_text(check));
        return;
    }
    std::unique_ptr<BevelEdgesCommand> command;
    if (round)
        command = std::make_unique<RoundEdgesCommand>(&mesh, edges, value, segments);
    else
        command = std::make_unique<ChamferEdgesCommand>(&mesh, edges, value);
    // Ownership passes to run_command here, so the unique_ptr is empty from now on. The cast
    // reaches the result that both kinds of command share through their base class.
    auto* c = static_cast<BevelEdgesCommand*>(run_command(std::move(command)));
    if (!c) return;  // the failure is in the status line
    const BevelResult& r = c->result;
    if (r.status != BevelStatus::kOk) {
        s.status_text =
            status_format("%s refused on the second pass: %s (measured %.6g, limit %.6g)", word,
                          bevel_error_text(r.status), static_cast<double>(r.measured),
                          static_cast<double>(r.limit));
        return;
    }
    select_after_edit(s);
    // Vertices minus edges plus faces, a quick check of the topology: a closed box gives 8 - 12 +
    // 6 = 2. The counts are made signed first, because 8 - 12 would wrap round in unsigned
    // arithmetic.
    const long long euler = static_cast<long long>(r.vertices_after) -
                            static_cast<long long>(r.edges_after) +
                            static_cast<long long>(r.faces_after);
    if (round)
        finish_mesh_edit(
            s, status_format(
                   "Round %zu edge(s) at %.4f m \xc2\xb7 %d segment(s), radius "
                   "%.4f\xe2\x80\x93%.4f m | strips %zu, caps "
                   "%zu, retired %zu | F %zu\xe2\x86\x92%zu V %zu\xe2\x86\x92%zu E "
                   "%zu\xe2\x86\x92%zu, naked %zu, euler %lld "
                   "| volume %.6f\xe2\x86\x92%.6f m\xc2\xb3 \xc2\xb7 Ctrl+Z undoes",
                   z(r.edges_beveled), static_cast<double>(value), static_cast<int>(segments),
                   static_cast<double>(r.radius_min), static_cast<double>(r.radius_max),
                   z(r.strip_faces), z(r.corner_caps), z(r.vertices_retired), z(r.faces_before),
                   z(r.faces_after), z(r.vertices_before), z(r.vertices_after), z(r.edges_before),
                   z(r.edges_after), z(r.naked_after), euler, static_cast<double>(r.volume_before),
                   static_cast<double>(r.volume_after)));
    else
        finish_mesh_edit(
            s, status_format(
                   "Chamfer %zu edge(s) at %.4f m \xc2\xb7 strips %zu, caps %zu, retired %zu | "
                   "corner gap %.3g of %.3g | "
                   "F %zu\xe2\x86\x92%zu V %zu\xe2\x86\x92%zu E %zu\xe2\x86\x92%zu, naked %zu, "
                   "euler %lld | volume "
                   "%.6f\xe2\x86\x92%.6f m\xc2\xb3 \xc2\xb7 Ctrl+Z undoes",
                   z(r.edges_beveled), static_cast<double>(value), z(r.strip_faces),
                   z(r.corner_caps), z(r.vertices_retired), static_cast<double>(r.worst_corner_gap),
                   static_cast<double>(r.worst_corner_gap_limit), z(r.faces_before),
                   z(r.faces_after), z(r.vertices_before), z(r.vertices_after), z(r.edges_before),
                   z(r.edges_after), z(r.naked_after), euler, static_cast<double>(r.volume_before),
                   static_cast<double>(r.volume_after)));
}

void do_divide_edges(float step) {
    AppState& s = app();
    if (s.selected_edges.empty()) {
        s.status_text =
            "Divide edges: select the edges to subdivide first (Edit \xe2\x96\xb8 Select "
            "\xe2\x96\xb8 Edge Loop, or pick "
            "edges with the Select tool)";
        return;
    }
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // steps; a test for step <= 0 would let NaN through.
    if (!(step > 0.0f)) {
        s.status_text = "Divide edges: the grid step has to be positive";
        return;
    }
    const std::size_t picked = s.selected_edges.size();
    const auto run = run_site_factory<EdgeGridDivideCommand>(s, &active_mesh(s), s.selected_edges,
                                                             step, std::uint64_t{256});
    const EdgeGridDivideResult& r = run.result;
    // A result that is ok need not have changed the mesh: every edge may be shorter than the step,
    // say. Then only the status line is written, and it offers no undo.
    if (!r.ok) {
        s.status_text =
            status_format("Divide edges refused: %s (%zu edge(s) picked)", r.message, picked);
        return;
    }
    s.status_text = status_format(
        "Divide edges at %.3f m \xc2\xb7 %zu of %zu divided | %zu already shorter than the step, "
        "%zu "
        "vanished | %zu split(s), %zu vertex/vertices added | pieces %.3f\xe2\x80\x93%.3f m | "
        "naked edges %zu "
        "\xe2\x86\x92 %zu%s",
        static_cast<double>(step), z(r.divided), z(r.considered), z(r.shorter_than_grid),
        z(r.vanished), z(r.splits), z(r.vertices_added), static_cast<double>(r.piece_min),
        static_cast<double>(r.piece_max), z(r.naked_before), z(r.naked_after),
        run.changed ? " \xc2\xb7 Ctrl+Z undoes" : " \xc2\xb7 nothing to divide");
    if (run.changed) {
        select_after_edit(s);
        // The text is passed by value, so finish_mesh_edit has its own copy even though the
        // argument is the status line that it writes.
        finish_mesh_edit(s, s.status_text);
    }
}

// The mask runs parallel to the list, and edges with a zero entry are left out: for lengths 2, 2
// and 3 with a mask of 1, 0, 1 the total is 5. An empty list gives 0.
float selected_edges_length(Mesh& mesh, const std::vector<std::uint32_t>& edges) {
    const std::vector<std::uint8_t> once = unique_edge_mask(mesh, edges);
    float total = 0.0f;
    // An edge past the end of the mask is not added, so a mask shorter than the list never leads
    // to a read beyond it.
    for (std::size_t i = 0; i < edges.size(); ++i)
        if (i < once.size() && once[i]) total += mesh.edge_length(edges[i]);
    return total;
}

}  // namespace zelkor
