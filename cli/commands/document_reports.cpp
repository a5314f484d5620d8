// Guides of the root mesh (add, list, clear), emptying the whole document and
// the purge report. Cost: one load, one pass over the guides or one purge
// inventory, and at most one safe write.
#include <iostream>
#include <string>

#include "cli/commands/command_output.h"
#include "cli/commands/document_handlers.h"
#include "cli/commands/model_files.h"
#include "cli/model_io.h"
#include "core/document/purge_report.h"

namespace zelkor {

// Exit code 1 stands for a failed load or a failed save. The guide is added in memory, so a failed
// load ends the run before there is anything to write.
int cmd_add_guide(const std::filesystem::path& in, const std::filesystem::path& out, Vec3 a,
                  Vec3 b) {
    Document doc;
    // The library and the document are loaded even though just the mesh changes, because the save
    // takes all three and writes a whole model.
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    const std::uint32_t index = mesh.add_guide(a, b, 0);
    if (!save_model(out, doc, materials, mesh)) return 1;
    // Printed after the save has succeeded, so the message cannot announce a guide that was not
    // stored.
    std::cout << "Added guide " << index << ", saved to " << quoted_path(out) << "\n";
    return 0;
}

int cmd_guides(const std::filesystem::path& in) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    const std::vector<Guide>& guides = mesh.guides();
    // The count comes first, so a model without guides still prints guides=0 and exits with 0.
    std::cout << "guides=" << guides.size() << "\n";
    for (std::size_t i = 0; i < guides.size(); ++i) {
        const Guide& g = guides[i];
        // The length is measured between the two stored points for an infinite guide as well: (0,
        // 0, 0) and (3, 4, 0) give 5 in both cases.
        std::cout << i << "  " << (g.infinite ? "infinite" : "finite") << "  (" << xyz_text(g.a)
                  << ")-(" << xyz_text(g.b) << ")  len=" << format_g(length(g.b - g.a)) << "\n";
    }
    return 0;
}

int cmd_clear_guides(const std::filesystem::path& in, const std::filesystem::path& out,
                     bool out_given) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    // The count is printed before --out is looked at, so it appears in a run that writes nothing
    // and also when the write then fails.
    std::cout << "cleared=" << mesh.clear_guides() << "\n";
    if (!out_given) return 0;
    return write_model_reported(out, doc, materials, mesh) ? 0 : 1;
}

int cmd_clear_doc(const std::filesystem::path& in, const std::filesystem::path& out,
                  bool out_given) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    // The document has to be cleared before its mesh is taken on the next step; the other way
    // round, mesh would receive the old geometry.
    doc.clear();
    // mesh was filled by the load as a separate object, so clearing doc leaves it alone. Without
    // this assignment the write below would be handed the loaded faces.
    mesh = doc.model_mesh();
    // Looks at alive faces and vertices and at nothing else in the mesh; the state of the document
    // is reported apart, as doc_empty.
    const bool empty = mesh.count_alive_faces() == 0 && mesh.count_alive_vertices() == 0;
    std::cout << "doc_empty=" << (doc.is_empty() ? 1 : 0) << " empty=" << (empty ? 1 : 0) << "\n";
    std::filesystem::path target;
    // Runs after the report line, so the result is shown even when no target can be settled and
    // the run ends with 1.
    if (!write_back_target(in, out, out_given, target)) return 1;
    return write_model_reported(target, doc, materials, mesh) ? 0 : 1;
}

int cmd_purge_report(const std::filesystem::path& in, bool out_given) {
    // Refused before the load, so the answer does not depend on whether the input can be read.
    if (out_given) {
        std::cerr << "purge-report is read-only; it is an INVENTORY, not a purge -- the verbs that "
                     "remove things are the delete ones, and each refuses while anything still "
                     "references what it was asked to drop\n";
        return 1;
    }
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    // The loader fills mesh too, but the report is built from doc and materials alone.
    if (!load_model_or_default(in, doc, materials, mesh)) return 1;
    const PurgeReport r = build_purge_report(doc, materials);
    std::cout << "purge-report meshes_scanned=" << r.meshes_scanned
              << " (the root mesh, every node mesh visible or not, and every definition mesh -- a "
                 "material used only inside a ComponentDefinition IS used)\n";
    // Each pair reads unused/total: tags=2/5 means that two of five tags are unused.
    std::cout << "  tags=" << r.unused_tags << "/" << r.tag_count
              << " definitions=" << r.unused_definitions << "/" << r.definition_count
              << " materials=" << r.unused_materials << "/" << r.material_count << "\n";
    std::cout << "  would free: definition_faces=" << r.definition_faces
              << " definition_vertices=" << r.definition_vertices
              << "  empty_nodes=" << r.empty_nodes
              << " (an empty group is not \"unused\" -- it can be a deliberate folder)\n";
    for (const PurgeItem& item : r.items) {
        std::cout << "  unused " << purge_item_kind_name(item.kind) << " " << item.index << " \""
                  << item.name << "\"";
        // The id is left out when empty, so a reader of these lines cannot rely on a fixed number
        // of columns.
        if (!item.id.empty()) std::cout << " id=" << item.id;
        std::cout << " faces=" << item.faces << " vertices=" << item.vertices << "\n";
    }
    // Material ids count from 0, so with a library of 3 the ids 0 to 2 are in range and 3 is
    // already past it. The warning does not change the exit code.
    if (r.faces_past_library != 0) {
        std::cout << "  WARNING: " << r.faces_past_library
                  << " alive face(s) carry a material id at or past the library's size. The "
                     "library and the geometry do not belong to each other, so materials_unused "
                     "is meaningless on this model\n";
    }
    if (r.items.empty()) std::cout << "  nothing is unused\n";
    // Unused items are a finding and not a failure, so the code is 0 with or without them.
    return 0;
}

}  // namespace zelkor
