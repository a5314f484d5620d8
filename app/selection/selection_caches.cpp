/*
 * Answers edge-mask, edge-count and face-edge queries through SelectionResultCache, so the mesh is
 * walked only inside the lambda that a miss calls.
 */
#include "app/selection/selection_caches.h"

#include <numeric>

#include "core/mesh/caches.h"

namespace zelkor {

SharedBytes cached_unique_edge_mask(EdgeMaskCache& cache, Mesh& mesh, const std::vector<std::uint32_t>& edges) {
    return cache.masks.get(mesh, edges, [&] {
        return std::make_shared<const std::vector<std::uint8_t>>(unique_edge_mask(mesh, edges));
    });
}

std::uint64_t cached_selection_flag_count(EdgeMaskCache& cache, Mesh& mesh,
                                          const std::vector<std::uint32_t>& edges) {
    return cache.counts.get(mesh, edges, [&] {
        // The nested lookup uses the masks cache, so counting also fills the mask for later
        // callers; a mask of 1, 0, 1 sums to 2.
        const SharedBytes mask = cached_unique_edge_mask(cache, mesh, edges);
        return std::accumulate(mask->begin(), mask->end(), std::uint64_t(0));
    });
}

SharedIds cached_selection_elements(SelectionResultCache<SharedIds>& cache, const Mesh& mesh,
                                    const std::vector<std::uint32_t>& faces, bool skip_seams) {
    return cache.get(mesh, faces, [&] {
        return std::make_shared<const std::vector<std::uint32_t>>(mesh.edges_of_faces(faces, skip_seams));
    });
}

std::vector<std::uint32_t> cached_selection_elements_copy(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                                                          bool second) {
    static SelectionResultCache<SharedIds> caches[2];
    // Dereferencing copies the vector, so the caller's list outlives a later miss that replaces
    // the slot's shared pointer.
    return *cached_selection_elements(caches[second ? 1 : 0], mesh, faces, false);
}

}  // namespace zelkor
