// Imprinting a new face around the coplanar faces inside it: the seed-face rebuild of the
// planar region code, journaled, then the twin linking round the new faces and the faces
// beside them.
#include "core/commands/imprint.h"

#include "core/commands/undo_state.h"
#include "core/edit/planar_region.h"

namespace zelkor {

void imprint_contained_faces(ImprintRecord& record, Mesh& mesh, std::int32_t face) {
    record.done = 0;
    if (face == -1) return;
    const auto id = static_cast<std::uint32_t>(face);
    if (mesh.coplanar_faces_within_face(id).empty()) return;
    const bool done = journal_first_run(record.journal, mesh, [&] {
        const PlanarRegionResult rebuilt = mesh.imprint_coplanar_face(id);
        if (!rebuilt.ok) return false;
        if (!rebuilt.inside_faces.empty()) {
            record.result_face = static_cast<std::int32_t>(rebuilt.inside_faces.front());
        } else if (!rebuilt.new_faces.empty()) {
            record.result_face = static_cast<std::int32_t>(rebuilt.new_faces.front());
        } else {
            record.result_face = -1;
        }
        // A face beside the region that took new corners was rebuilt from fresh half-edges and
        // lost its links on every side, also on those far from the new faces; relinking one
        // ring of faces wider reaches them, so a closed solid stays closed.
        // An index the mesh keeps is caught up first (the cost of the chunks this edit touched),
        // so that both lookups of the faces at these corners read it instead of passing over
        // every face; a mesh without one is scanned.
        if (mesh.caches().spatial_index != nullptr) mesh.spatial_index();
        const std::vector<std::uint32_t> corners = unique_face_vertex_ids(mesh, rebuilt.new_faces);
        mesh.relink_edges_near_vertices(
            unique_face_vertex_ids(mesh, mesh.faces_using_vertices(corners)));
        return true;
    });
    if (done) record.done = 1;
}

}  // namespace zelkor
