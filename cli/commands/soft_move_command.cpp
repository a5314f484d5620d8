// The console's soft move: handle vertices (listed, or the corners of listed faces) dragged by
// a vector with a falloff over a radius. Linked load, the soft-move command run once on the
// working mesh, the field's counts and the fixed explanatory lines; --out is optional.
// Refusals (no handles, or the core's) and a move that moved nothing exit 2 and write
// nothing. Cost: one load, the move (the vertices near the handles plus one pass over the
// mesh), at most one save.
#include <iostream>

#include "cli/commands/edge_vertex_handlers.h"
#include "cli/commands/soft_move_words.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/commands/bend_commands.h"

namespace zelkor {

int cmd_soft_move(const std::filesystem::path& in, const std::filesystem::path& out,
                  bool verts_given, const std::vector<std::uint32_t>& verts, bool faces_given,
                  const std::vector<std::uint32_t>& faces, Vec3 delta,
                  const SoftMoveOptions& options) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_or_default(in, doc, materials, mesh)) return 1;
    std::vector<std::uint32_t> handles;
    if (verts_given) {
        handles = verts;
    } else if (faces_given) {
        handles = soft_move_handles_from_faces(mesh, faces);
    }
    if (handles.empty()) {
        std::cerr << "soft-move: no handles -- give --verts N0,N1,... or --faces N0,N1,... (a "
                     "soft move over EVERY vertex is a translate, not a drag)\n";
        return 2;
    }
    std::cout << "soft-move handles=" << handles.size() << " delta=" << format_g(delta.x) << ","
              << format_g(delta.y) << "," << format_g(delta.z)
              << " radius=" << format_g(options.radius)
              << " curve=" << soft_falloff_name(options.falloff)
              << " metric=" << soft_metric_name(options.metric) << "\n";
    SoftMoveVerticesCommand command(&mesh, handles, delta, options);
    command.redo();
    const SoftMoveResult& r = command.result;
    if (!r.ok) {
        std::cout.flush();
        std::cerr << "soft-move refused: " << r.message
                  << "\n  nothing moved; the mesh is as it was found\n";
        return 2;
    }
    // Nothing moved: there is no edit to save, so nothing is written (exit 2, as for every
    // command that finds nothing to do), after the field's report.
    const bool nothing_moved = command.moved.ids.empty();
    if (!nothing_moved && !out.empty() && !save_model(out, doc, materials, mesh)) return 1;
    std::cout << "  field: handles=" << r.handles << " considered=" << r.considered
              << " moved=" << r.moved << " space_only=" << r.space_only
              << " coincident_unreached=" << r.coincident_unreached << "\n";
    std::cout << "  move: max_move=" << format_g(r.max_move)
              << " total_move=" << format_g(r.total_move)
              << " farthest_moved=" << format_g(r.farthest_moved) << "\n";
    if (r.space_only != 0) {
        std::cout << "  " << r.space_only
                  << " vertex/vertices sat inside the radius in STRAIGHT LINE and were not "
                     "dragged: across the surface they are far away. That is the "
                     "dent-through-a-wall the Surface metric exists to prevent -- --soft-metric "
                     "space drags them\n";
    }
    if (r.coincident_unreached != 0) {
        std::cout << "  " << r.coincident_unreached
                  << " unreached vertex/vertices sit within the weld tolerance of one that "
                     "moved. This mesh wants a weld-vertices first, or the drag will open that "
                     "seam\n";
    }
    if (nothing_moved) {
        std::cout.flush();
        if (delta.x == 0.0f && delta.y == 0.0f && delta.z == 0.0f) {
            std::cerr << "soft-move: nothing moved: the delta is zero";
        } else {
            // A real delta whose every displacement, the handles' own included, fell within
            // the move epsilon.
            std::cerr << "soft-move: nothing moved: no displacement was longer than "
                         "--soft-move-eps "
                      << format_g(options.move_eps) << " (a shorter one does not count as a move)";
        }
        std::cerr << "; nothing was written\n";
        return 2;
    }
    std::cout << "  topology is invariant under a soft move; PLANARITY IS NOT -- a quad whose "
                 "corners moved by different weights is no longer flat, so anything downstream "
                 "that needs planar faces wants make-planar next\n";
    if (!out.empty()) std::cout << "  saved to " << quoted_path(out) << "\n";
    return 0;
}

}  // namespace zelkor
