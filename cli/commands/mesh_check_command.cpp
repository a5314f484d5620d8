// The console's mesh-check: the solid check over every mesh of the document (the root, the
// nodes below it, the component definitions), one defect block per mesh with faces and the
// total. A report, not a gate: it exits 0 whenever the model loads. Cost: one load and the
// inspection (linear in the meshes' elements).
#include <iostream>

#include "cli/commands/defect_report.h"
#include "cli/commands/edge_vertex_handlers.h"
#include "cli/commands/model_files.h"

namespace zelkor {

int cmd_mesh_check(const std::filesystem::path& in, bool all_ids) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    // The inspection reads the root's own mesh: it must be the loaded geometry.
    if (!in.empty()) doc.model_mesh() = mesh;
    const std::string label = in.empty() ? "shell-townhouse (built-in)" : in.string();
    std::cout << "mesh-check: " << label << "\n\n";
    SolidInspectionOptions options;
    options.area_tolerance = 1e-9f;
    options.planarity_tolerance = 1e-4f;
    const std::vector<InspectedMesh> rows = inspect_document(doc, options);
    for (const InspectedMesh& row : rows) {
        print_inspection_row(std::cout, row.path, row.report, all_ids);
        std::cout << "\n";
    }
    std::cout << "TOTAL: " << total_defects(rows) << " defect(s) over " << rows.size()
              << " mesh(es)\n";
    return 0;
}

}  // namespace zelkor
