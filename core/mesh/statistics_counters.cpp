// Counters of a model's statistics: faces really shown, distinct material ids
// in use, and library materials that no face uses. Each is one pass over the
// face array, with a hash set or a bitset of the material ids.
#include <unordered_set>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {

std::uint64_t Mesh::count_shown_faces() const {
    // The count of visible_faces without building the list; a layer id past
    // the layer bits counts as shown and never grows them.
    std::uint64_t n = 0;
    const std::uint64_t count = faces_.size();
    for (std::uint64_t f = 0; f < count; ++f) {
        n += is_face_visible(static_cast<std::uint32_t>(f)) ? 1 : 0;
    }
    return n;
}

std::uint64_t Mesh::count_used_materials() const {
    // Every distinct id counts, also one the library does not hold.
    std::unordered_set<std::uint32_t> used;
    for (const Face& face : faces_) {
        if (face.alive) used.insert(static_cast<std::uint32_t>(face.material));
    }
    return used.size();
}

std::uint64_t Mesh::count_unused_materials(std::uint64_t library_size) const {
    if (library_size == 0) return 0;
    std::vector<bool> used(library_size, false);
    std::uint64_t unused = library_size;
    for (const Face& face : faces_) {
        const auto id = static_cast<std::uint32_t>(face.material);
        if (!face.alive || id >= library_size || used[id]) continue;
        used[id] = true;
        --unused;
    }
    return unused;
}

}  // namespace zelkor
