// The console's thicken: a face selection (every alive face when none is listed) given
// thickness as one welded shell. Linked load, one thicken on the working mesh, required
// output. Cost: one load, the thicken (linear in the selection's rings), one save.
#include <iostream>

#include "cli/commands/edge_vertex_handlers.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/edit/thicken.h"

namespace zelkor {

int cmd_thicken(const std::filesystem::path& in, const std::filesystem::path& out,
                const std::vector<std::uint32_t>& faces, float distance, bool both_sides,
                bool keep_source, bool no_miter) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_or_default(in, doc, materials, mesh)) return 1;
    const std::vector<std::uint32_t> selection = faces.empty() ? mesh.alive_faces() : faces;
    const std::uint64_t naked_before = mesh.naked_edge_count();
    ThickenOptions options;
    options.distance = distance;
    options.both_sides = both_sides;
    options.keep_source = keep_source;
    // Mitred unless --no-miter says otherwise, as the interactive thicken always is.
    options.miter = !no_miter;
    options.max_miter_scale = 4.0f;
    const ThickenResult r = thicken_faces(mesh, selection, options);
    if (!r.ok) {
        std::cerr << r.message << "\n";
        return 1;
    }
    if (!save_model(out, doc, materials, mesh)) return 1;
    std::cout << "Thickened " << selection.size() << (selection.size() == 1 ? " face" : " faces")
              << " by " << format_g(distance) << " m: outer=" << r.outer << " inner=" << r.inner
              << " sides=" << r.sides << " boundary_edges=" << r.boundary_edges
              << " nonmanifold_edges=" << r.nonmanifold_edges
              << " watertight=" << (r.watertight ? "yes" : "no")
              << " shell_naked=" << r.shell_naked_before << "->" << r.shell_naked_after
              << " linked=" << r.linked << " mesh_naked=" << naked_before << "->"
              << mesh.naked_edge_count() << ", saved to " << quoted_path(out) << "\n";
    return 0;
}

}  // namespace zelkor
