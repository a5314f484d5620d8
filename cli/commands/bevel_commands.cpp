// The console's chamfer and round of a set of edges, and the read-only check of either. The
// edit loads with the counted load, runs the chamfer or round command once (the whole set in
// one pass) on the working mesh and
// either prints the refusal (the status text, the blamed elements that are set and the two
// numbers compared) and writes nothing, or saves and prints six lines. The check runs the
// same chain up to the build and prints the status it reached. Cost: one load, the bevel
// (linear in the rings and corners touched plus one face rebuild), one save.
#include <iostream>
#include <memory>

#include "cli/commands/counted_edit.h"
#include "cli/commands/edge_vertex_handlers.h"
#include "cli/console_text.h"
#include "core/commands/modelling_commands.h"
#include "core/edit/roundcorner.h"

namespace zelkor {
namespace {

// " KEY=id" for a blamed element; nothing when the id is unset (all bits set).
void print_blame(std::ostream& out, const char* key, std::int32_t id) {
    const auto value = static_cast<std::uint32_t>(id);
    if (value != kNoId) out << " " << key << "=" << value;
}

std::uint32_t segment_count(std::int32_t segments) {
    // A negative count stays out of range, so the round refuses it by status.
    return segments < 0 ? 0u : static_cast<std::uint32_t>(segments);
}

}  // namespace

int cmd_bevel_edges(const std::filesystem::path& in, const std::filesystem::path& out,
                    const std::vector<std::uint32_t>& edges, float setback, std::int32_t segments,
                    bool round) {
    const char* word = round ? "round-edges" : "chamfer-edges";
    CountedEdit run;
    if (!run.load(in)) return 1;
    std::unique_ptr<BevelEdgesCommand> command;
    if (round) {
        command = std::make_unique<RoundEdgesCommand>(&run.mesh, edges, setback, segments);
    } else {
        command = std::make_unique<ChamferEdgesCommand>(&run.mesh, edges, setback);
    }
    command->redo();
    const BevelResult& r = command->result;
    if (r.status != BevelStatus::kOk) {
        std::cerr << word << " refused: " << bevel_error_text(r.status);
        print_blame(std::cerr, "edge", r.edge);
        print_blame(std::cerr, "vertex", r.vertex);
        print_blame(std::cerr, "face", r.face);
        std::cerr << " measured=" << format_g(r.measured) << " limit=" << format_g(r.limit) << "\n";
        return 1;
    }
    if (!run.save(out)) return 1;
    const std::int64_t euler = static_cast<std::int64_t>(r.vertices_after) -
                               static_cast<std::int64_t>(r.edges_after) +
                               static_cast<std::int64_t>(r.faces_after);
    std::cout << "linked=" << run.linked << " " << word
              << ": status=" << bevel_status_name(r.status) << " edges_beveled=" << r.edges_beveled
              << " setback=" << format_g(setback);
    if (round) std::cout << " segments=" << segments;
    std::cout << "\n  strip_faces=" << r.strip_faces << " corner_caps=" << r.corner_caps
              << " vertices_retired=" << r.vertices_retired << "\n  faces " << r.faces_before
              << " -> " << r.faces_after << "  vertices " << r.vertices_before << " -> "
              << r.vertices_after << "  edges " << r.edges_before << " -> " << r.edges_after
              << "\n  naked_after=" << r.naked_after << " euler=" << euler << " volume "
              << format_g(r.volume_before) << " -> " << format_g(r.volume_after)
              << "\n  worst_corner_gap=" << format_g(r.worst_corner_gap)
              << " limit=" << format_g(r.worst_corner_gap_limit);
    if (round) {
        std::cout << "  radius " << format_g(r.radius_min) << " .. " << format_g(r.radius_max);
    }
    std::cout << "\n  saved to " << quoted_path(out) << "\n";
    return 0;
}

int cmd_chamfer_check(const std::filesystem::path& in, const std::vector<std::uint32_t>& edges,
                      float setback, std::int32_t segments, bool round) {
    const char* command = round ? "round-check" : "chamfer-check";
    CountedEdit run;
    if (!run.load(in)) return 1;
    const BevelStatus status =
        round ? check_round_edges(run.mesh, edges, setback, segment_count(segments))
              : check_chamfer_edges(run.mesh, edges, setback);
    const char* text = bevel_error_text(status);
    std::cout << "linked=" << run.linked << " " << command << ": edges=" << edges.size()
              << " setback=" << format_g(setback);
    if (round) std::cout << " segments=" << segments;
    std::cout << " status=" << text << "\n";
    if (status == BevelStatus::kOk) return 0;
    std::cout.flush();
    std::cerr << command << " would refuse: " << text
              << " (run the mutating verb for the blame ids and the two numbers it compared)\n";
    return 1;
}

}  // namespace zelkor
