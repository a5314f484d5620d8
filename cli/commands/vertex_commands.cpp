// The console's vertex edits and make-planar: split a shared corner (or unweld it), weld only
// the listed vertices, and project listed faces onto their own best-fit planes. Each loads with
// the counted load, runs the undoable command of the edit once on the working mesh, and
// either prints its refusal and writes nothing, or saves to --out and prints one line. Cost:
// one load, the edit (with the copies the command keeps for its undo), one save.
#include <iostream>

#include "cli/commands/counted_edit.h"
#include "cli/commands/edge_vertex_handlers.h"
#include "cli/console_text.h"
#include "core/commands/face_transform_commands.h"
#include "core/commands/local_topology_commands.h"
#include "core/commands/repair_commands.h"

namespace zelkor {
namespace {

// A target nearer than this to where a vertex is leaves the vertex alone.
constexpr float kPlanarMoveThreshold = 1e-6f;

}  // namespace

int cmd_split_vertex(const std::filesystem::path& in, const std::filesystem::path& out,
                     std::uint32_t vertex, const std::vector<std::uint32_t>& faces) {
    CountedEdit run;
    if (!run.load(in)) return 1;
    // No faces: every face at the vertex after the first gets its own copy.
    SplitVertexCommand command(&run.mesh, vertex, std::vector<std::uint32_t>(faces));
    command.redo();
    const SplitVertexResult& r = command.result;
    if (!r.ok) {
        std::cerr << "split-vertex refused vertex " << vertex << ": " << r.message << "\n";
        return 1;
    }
    if (!run.save(out)) return 1;
    std::cout << "linked=" << run.linked << " split vertex " << vertex
              << ": copies=" << r.copies.size() << " faces rewritten=" << r.faces_rewritten
              << ", naked " << r.naked_before << " -> " << r.naked_after << ", saved to "
              << quoted_path(out) << "\n";
    return 0;
}

int cmd_weld_verts(const std::filesystem::path& in, const std::filesystem::path& out,
                   const std::vector<std::uint32_t>& verts, float tolerance) {
    CountedEdit run;
    if (!run.load(in)) return 1;
    WeldSelectedVerticesCommand command(&run.mesh, std::vector<std::uint32_t>(verts), tolerance);
    command.redo();
    const WeldSelectedResult& r = command.result;
    if (!r.ok) {
        std::cerr << "weld-verts merged nothing: of " << r.considered
                  << " alive vertices in --verts, no two were within " << format_g(tolerance)
                  << " m\n";
        return 1;
    }
    if (!run.save(out)) return 1;
    std::cout << "linked=" << run.linked << " weld-verts: considered=" << r.considered
              << " clusters=" << r.clusters << " merged=" << r.merged << " faces " << r.faces_before
              << " -> " << r.faces_after << " (dropped " << r.dropped << "), naked "
              << r.naked_before << " -> " << r.naked_after << ", saved to " << quoted_path(out)
              << "\n";
    return 0;
}

int cmd_make_planar(const std::filesystem::path& in, const std::filesystem::path& out,
                    const std::vector<std::uint32_t>& faces) {
    CountedEdit run;
    if (!run.load(in)) return 1;
    MakePlanarCommand command(&run.mesh, faces, kPlanarMoveThreshold);
    command.redo();
    const MakePlanarResult& r = command.result;
    if (!r.ok) {
        std::cerr << "make-planar changed nothing (no alive face in --faces, or every one of "
                     "them has a collinear ring with no plane to fit)\n";
        return 1;
    }
    if (!run.save(out)) return 1;
    std::cout << "linked=" << run.linked << " make-planar: considered=" << r.considered
              << " projected=" << r.projected << " degenerate=" << r.degenerate
              << " moved=" << r.moved << " shared=" << r.shared << " deviation "
              << format_g(r.deviation_before) << " -> " << format_g(r.deviation_after)
              << " m, saved to " << quoted_path(out) << "\n";
    return 0;
}

}  // namespace zelkor
