// The console's edits at one edge that report a result record: the welded split, collapse,
// dissolve and turn. Each loads with the counted load, runs the undoable command of the edit
// once on the working mesh (no history: nothing can be undone by a later run), and either
// prints the refusal by name and writes nothing, or saves to --out and prints one line. Cost:
// one load, the edit (with the few records its undo keeps), one save.
#include <iostream>

#include "cli/commands/counted_edit.h"
#include "cli/commands/edge_vertex_handlers.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/commands/local_topology_commands.h"

namespace zelkor {

int cmd_edge_split_welded(const std::filesystem::path& in, const std::filesystem::path& out,
                          std::uint32_t edge, float t) {
    CountedEdit run;
    if (!run.load(in)) return 1;
    SplitEdgeWeldedCommand command(&run.mesh, edge, t);
    command.redo();
    const SplitEdgeWeldedResult& r = command.result;
    if (!r.ok) {
        std::cerr << "edge-split-welded failed on edge " << edge
                  << " (invalid/dead edge, t outside (0,1), zero-length edge, or no face on "
                     "either side)\n";
        return 1;
    }
    if (!run.save(out)) return 1;
    std::cout << "linked=" << run.linked << " split edge " << edge << " at t=" << format_g(t)
              << ", new vertex=" << r.new_vertex << ", faces rewritten=" << r.faces_rewritten
              << ", naked " << r.naked_before << " -> " << r.naked_after << ", saved to "
              << quoted_path(out) << "\n";
    return 0;
}

int cmd_edge_collapse(const std::filesystem::path& in, const std::filesystem::path& out,
                      std::uint32_t edge, std::int32_t target) {
    CountedEdit run;
    if (!run.load(in)) return 1;
    // A target outside 0..2 stays outside: the collapse refuses it by name.
    CollapseEdgeCommand command(&run.mesh, edge, target);
    command.redo();
    const CollapseResult& r = command.result;
    if (r.kind != CollapseFailure::kOk) {
        std::cerr << "edge-collapse refused edge " << edge << ": " << collapse_failure_name(r.kind)
                  << " (shared=" << r.shared << " expected=" << r.expected << ")\n";
        return 1;
    }
    if (!run.save(out)) return 1;
    std::cout << "linked=" << run.linked << " collapsed edge " << edge << ": kept " << r.kept_vertex
              << ", removed " << r.removed_vertex << ", faces " << r.faces_before << " -> "
              << r.faces_after << " (dropped " << r.faces_dropped
              << "), naked=" << run.mesh.naked_edge_count() << ", saved to " << quoted_path(out)
              << "\n";
    return 0;
}

int cmd_edge_dissolve(const std::filesystem::path& in, const std::filesystem::path& out,
                      std::uint32_t edge, float tolerance) {
    CountedEdit run;
    if (!run.load(in)) return 1;
    DissolveEdgeCommand command(&run.mesh, edge, tolerance);
    command.redo();
    const DissolveResult& r = command.result;
    if (r.kind != DissolveFailure::kOk) {
        std::cerr << "edge-dissolve refused edge " << edge << ": " << dissolve_failure_name(r.kind)
                  << " (deviation=" << format_g(r.deviation) << " m)\n";
        return 1;
    }
    if (!run.save(out)) return 1;
    // The two faces as they were given, the merged one under its id in the file written.
    std::cout << "linked=" << run.linked << " dissolved edge " << edge << ": faces " << r.kept_face
              << " + " << r.removed_face << " -> " << saved_face_id(run.mesh, r.kept_face) << " (" << r.merged_ring_size
              << "-gon), area " << format_g(r.area_before) << " -> " << format_g(r.area_after)
              << ", saved to " << quoted_path(out) << "\n";
    return 0;
}

int cmd_turn_edge(const std::filesystem::path& in, const std::filesystem::path& out,
                  std::uint32_t edge, float tolerance) {
    CountedEdit run;
    if (!run.load(in)) return 1;
    TurnEdgeCommand command(&run.mesh, edge, tolerance);
    command.redo();
    const TurnEdgeResult& r = command.result;
    if (r.kind != TurnEdgeFailure::kOk) {
        std::cerr << "turn-edge refused edge " << edge << ": " << turn_edge_failure_name(r.kind)
                  << " (deviation=" << format_g(r.deviation) << " m)\n";
        return 1;
    }
    if (!run.save(out)) return 1;
    std::cout << "linked=" << run.linked << " turned edge " << edge << ": " << r.u << "-" << r.v
              << " -> " << r.a << "-" << r.b << " area " << format_g(r.area_before) << " -> "
              << format_g(r.area_after) << " naked=" << run.mesh.naked_edge_count() << ", saved to "
              << quoted_path(out) << "\n";
    return 0;
}

}  // namespace zelkor
