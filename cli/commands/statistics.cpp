// Model statistics counters over the face array and the document's scenes.
#include "cli/commands/statistics.h"

#include <unordered_set>
#include <vector>

namespace zelkor {

// Computes each figure afresh from the face array or the scene list and keeps nothing between
// calls. Dead faces stay in the array, so every face counter has to leave them out.
std::uint64_t count_shown_faces(const Mesh& mesh) {
    std::uint64_t n = 0;
    const std::uint64_t count = mesh.faces().size();
    for (std::uint64_t f = 0; f < count; ++f) {
        n += mesh.is_face_visible(static_cast<std::uint32_t>(f)) ? 1 : 0;
    }
    return n;
}

std::uint64_t count_used_materials(const Mesh& mesh) {
    std::unordered_set<std::uint32_t> used;
    for (const Face& face : mesh.faces()) {
        if (face.alive) used.insert(static_cast<std::uint32_t>(face.material));
    }
    return used.size();
}

std::uint64_t count_unused_materials(const Mesh& mesh, std::uint64_t library_size) {
    if (library_size == 0) return 0;
    std::vector<bool> used(library_size, false);
    // Counts down from the full library, once per id, which the used flags ensure. With 3
    // materials and alive faces using 0, 0 and 7, id 7 is out of range, the second 0 is skipped
    // and 2 remain.
    std::uint64_t unused = library_size;
    for (const Face& face : mesh.faces()) {
        const auto id = static_cast<std::uint32_t>(face.material);
        if (!face.alive || id >= library_size || used[id]) continue;
        used[id] = true;
        --unused;
    }
    return unused;
}

std::uint64_t scene_count(const Document& doc) {
    return doc.scenes.size();
}

}  // namespace zelkor
