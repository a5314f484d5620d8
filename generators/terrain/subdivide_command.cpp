// Adding detail under the appended-ranges scheme.
#include "generators/terrain/subdivide_command.h"

#include <limits>
#include <utility>

#include "generators/terrain/subdivide.h"

namespace zelkor {

SubdivideFacesCommand::SubdivideFacesCommand(Mesh* m, std::vector<std::uint32_t> f)
    : mesh(m), faces(std::move(f)) {}

void SubdivideFacesCommand::redo() {
    if (!mesh) return;
    if (applied) {
        for (const std::uint32_t f : replaced) mesh->erase_face(f);
        log.replay(*mesh);
        return;
    }
    replaced.clear();
    for (const std::uint32_t f : faces) {
        if (f < mesh->faces().size() && mesh->faces()[f].alive && mesh->face_vertices(f).size() == 3)
            replaced.push_back(f);
    }
    // A run that makes nothing (or throws) keeps nothing: whatever it erased comes back, so
    // the history never holds a step that lost faces it cannot give back.
    auto give_back = [&] {
        for (const std::uint32_t f : replaced) {
            if (!mesh->faces()[f].alive) mesh->restore_face(f);
        }
    };
    std::uint64_t skips = 0;
    bool made = false;
    try {
        made = log.run(*mesh, [&] {
            new_faces = subdivide_triangles(*mesh, faces, &skips).size();
            return new_faces > 0;
        });
    } catch (...) {
        give_back();
        throw;
    }
    if (!made) give_back();
    skipped = skips > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                  ? std::numeric_limits<std::int32_t>::max()
                  : static_cast<std::int32_t>(skips);
    applied = made;
}

void SubdivideFacesCommand::undo() {
    if (!mesh || !applied) return;
    log.kill(*mesh);
    for (const std::uint32_t f : replaced) mesh->restore_face(f);
}

}  // namespace zelkor
