// The console's edge-grid-divide: listed edges cut into equal welded pieces no longer than a
// grid step, through the undoable division command run once on the working mesh. Linked load;
// a refusal (the whole list is checked before anything changes) exits 2 and writes nothing;
// the write comes before the counts when --out is given. Cost: one load, the splits (each
// local), the command's copies of the mesh, at most one save.
#include <iostream>

#include "cli/commands/edge_vertex_handlers.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "generators/edge_grid_commands.h"

namespace zelkor {

int cmd_edge_grid_divide(const std::filesystem::path& in, const std::filesystem::path& out,
                         const std::vector<std::uint32_t>& edges, float grid,
                         std::uint64_t max_pieces) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_or_default(in, doc, materials, mesh)) return 1;
    const std::uint64_t faces_before = mesh.count_alive_faces();
    EdgeGridDivideCommand command(&mesh, edges, grid, max_pieces);
    command.redo();
    const EdgeGridDivideResult& r = command.result;
    if (!r.ok) {
        std::cerr << "edge-grid-divide: " << r.message << "\n";
        return 2;
    }
    if (!out.empty() && !save_model(out, doc, materials, mesh)) return 1;
    std::cout << "edge-grid-divide grid=" << format_g(grid) << " max_pieces=" << max_pieces
              << " considered=" << r.considered << " divided=" << r.divided
              << " splits=" << r.splits << " vertices_added=" << r.vertices_added << "\n";
    std::cout << "  shorter_than_grid=" << r.shorter_than_grid << " vanished=" << r.vanished
              << " piece_length=" << format_g(r.piece_min) << ".." << format_g(r.piece_max)
              << " naked=" << r.naked_before << "->" << r.naked_after
              << " faces=" << faces_before << "->" << mesh.count_alive_faces() << "\n";
    if (r.splits == 0) {
        std::cout << "  nothing divided: every edge was already at or under the grid\n";
    }
    if (!out.empty()) std::cout << "  saved to " << quoted_path(out) << "\n";
    return 0;
}

}  // namespace zelkor
