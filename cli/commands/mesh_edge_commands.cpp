// The console's plain mesh commands at edges: harden every edge, soften by dihedral angle,
// count naked edges, measure the enclosed volume, split one edge (opening a seam) and erase
// one edge. Each is the plain load, one mesh operation on the working mesh and its line.
// Cost: one load, one pass or one local edit, at most one save.
#include <algorithm>
#include <iostream>

#include "cli/commands/edge_vertex_handlers.h"
#include "cli/commands/model_files.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/commands/erase_commands.h"

namespace zelkor {
namespace {

struct PlainModel {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;

    bool load(const std::filesystem::path& in) {
        return load_model_unlinked(in, doc, materials, mesh);
    }
    // The optional-output write: nothing without --out.
    int finish(const std::filesystem::path& out, bool out_given) {
        if (!out_given) return 0;
        return write_model_reported(out, doc, materials, mesh) ? 0 : 1;
    }
};

}  // namespace

int cmd_harden(const std::filesystem::path& in, const std::filesystem::path& out, bool out_given) {
    PlainModel run;
    if (!run.load(in)) return 1;
    std::cout << "hardened=" << run.mesh.harden_all_edges() << "\n";
    return run.finish(out, out_given);
}

int cmd_soften(const std::filesystem::path& in, const std::filesystem::path& out, bool out_given,
               float angle_degrees) {
    PlainModel run;
    if (!run.load(in)) return 1;
    run.mesh.soften_edges_by_angle(std::clamp(angle_degrees, 1.0f, 180.0f));
    std::cout << "soft_edges=" << run.mesh.soft_edge_count() << "\n";
    return run.finish(out, out_given);
}

int cmd_mesh_naked_edges(const std::filesystem::path& in) {
    PlainModel run;
    if (!run.load(in)) return 1;
    std::cout << "Naked edges: " << run.mesh.naked_edge_count() << "\n";
    return 0;
}

int cmd_mesh_volume(const std::filesystem::path& in) {
    PlainModel run;
    if (!run.load(in)) return 1;
    std::cout << "volume=" << format_g(run.mesh.compute_volume()) << "\n";
    return 0;
}

int cmd_edge_split(const std::filesystem::path& in, const std::filesystem::path& out,
                   std::uint32_t edge, float t) {
    PlainModel run;
    if (!run.load(in)) return 1;
    const Mesh::SplitResult r = run.mesh.split_edge(edge, t);
    if (r.ok == 0) {
        std::cerr << "Failed to split edge " << edge << "\n";
        return 1;
    }
    if (!save_model(out, run.doc, run.materials, run.mesh)) return 1;
    std::cout << "Split edge " << edge << " at t=" << format_g(t) << ", new vertex=" << r.id
              << ", saved to " << quoted_path(out) << "\n";
    return 0;
}

int cmd_erase_edge(const std::filesystem::path& in, const std::filesystem::path& out,
                   std::uint32_t edge) {
    PlainModel run;
    if (!run.load(in)) return 1;
    EraseEdgeCommand command(&run.mesh, edge);
    command.redo();
    if (!command.applied) {
        std::cerr << "Failed to erase edge " << edge << " (invalid/dead edge)\n";
        return 1;
    }
    if (!save_model(out, run.doc, run.materials, run.mesh)) return 1;
    std::cout << "Erased edge " << edge << ", saved to " << quoted_path(out) << "\n";
    return 0;
}

}  // namespace zelkor
