// Cache preparation for the background analysis worker: brings position sets (at a
// tolerance), edge-vertex pairs, face rings and the spatial index up to date on a snapshot
// mesh, and packs shared references to them with the element counts for the UI thread.
#include "core/mesh/caches.h"

namespace zelkor {

void Mesh::prepare_caches(float tolerance, bool spatial_only) {
    if (spatial_only) {
        spatial_index();
        return;
    }
    if (!(tolerance > 0.0f)) tolerance = 1e-5f;
    const bool current = position_sets_current(*this, tolerance);
    if (!current) caches_.position_sets = build_position_sets(tolerance);
    edge_vertex_pairs();
    face_rings();
    spatial_index();
}

MeshCacheSet Mesh::shared_caches() const {
    MeshCacheSet set;
    set.position_sets = caches_.position_sets;
    set.edge_vertex_pairs = caches_.edge_vertex_pairs;
    set.edge_pair_vertex_count = caches_.edge_vertex_pairs_vertex_count;
    set.face_rings = caches_.face_rings;
    set.spatial_index = caches_.spatial_index;
    set.block_hashes = caches_.block_hashes;
    set.vertex_count = vertices_.size();
    set.half_edge_count = half_edges_.size();
    set.edge_count = edges_.size();
    set.face_count = faces_.size();
    return set;
}

}  // namespace zelkor
