// The deform command over saved positions.
#include "generators/deform_commands.h"

#include <algorithm>
#include <unordered_set>

#include "core/commands/undo_state.h"
#include "core/mesh/mesh.h"

namespace zelkor {

DeformFacesCommand::DeformFacesCommand(Mesh* m, std::vector<std::uint32_t> f, DeformSpec s)
    : mesh(m), faces(std::move(f)), spec(s) {}

void DeformFacesCommand::redo() {
    if (!mesh) return;
    // Later runs write back the stored result instead of deforming again, so redo restores the
    // recorded positions exactly.
    if (executed) {
        restore_vertex_positions(*mesh, ids, after, {});
        return;
    }
    std::unordered_set<std::uint32_t> seen;
    for (std::uint32_t f : faces) {
        if (f >= mesh->faces().size() || !mesh->faces()[f].alive) continue;
        for (std::uint32_t v : mesh->face_vertices(f)) seen.insert(v);
    }
    ids.assign(seen.begin(), seen.end());
    // The set has no defined order; sorting gives a stable ascending list, and before and after
    // run parallel to it.
    std::sort(ids.begin(), ids.end());
    auto positions = [&] {
        std::vector<Vec3> out;
        out.reserve(ids.size());
        for (std::uint32_t v : ids) {
            // An id past the vertex table still gets a placeholder, so index i means the same
            // vertex in all three lists.
            out.push_back(v < mesh->vertices().size() ? mesh->vertices()[v].position()
                                                      : Vec3{0, 0, 0});
        }
        return out;
    };
    // Must be captured before deform_faces, which moves the vertices in place.
    before = positions();
    changed = deform_faces(*mesh, faces, spec) > 0;
    after = positions();
    executed = true;
}

void DeformFacesCommand::undo() {
    if (mesh && executed) restore_vertex_positions(*mesh, ids, before, {});
}

}  // namespace zelkor
