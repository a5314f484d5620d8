// Relinking the naked edges round a set of vertices after a local edit: the naked sides
// of the faces that use the vertices are handed to the twin linker. Cost: the rings of the
// faces found; they come from the spatial index when the mesh keeps one, else from one pass
// over the faces.
#include <algorithm>

#include "core/edit/planar_region.h"
#include "core/mesh/mesh.h"
#include "core/spatial/spatial_index.h"

namespace zelkor {

std::uint64_t Mesh::relink_edges_near_vertices(const std::vector<std::uint32_t>& vertices) {
    const std::uint64_t hc = half_edges_.size();
    std::vector<std::uint32_t> faces;
    if (const FacesAtVertex* at_vertex = FacesNearBoxScope::find_at_vertex(*this)) {
        // A loop of rebuilds keeps its own face lookup current.
        for (std::uint32_t v : vertices) {
            if (v < vertices_.size()) (*at_vertex)(v, faces);
        }
        std::sort(faces.begin(), faces.end());
        faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
        std::erase_if(faces,
                      [&](std::uint32_t f) { return f >= faces_.size() || !faces_[f].alive; });
    } else if (caches_.spatial_index != nullptr) {
        // The edges found are sorted below, so the order of the faces does not matter; the
        // ascending query reads a chunk's rings instead of building its hierarchy for the
        // first few questions, and the index is current, so it holds each vertex where it is.
        const std::shared_ptr<MeshSpatialIndex> index = spatial_index();
        for (std::uint32_t v : vertices) {
            if (v < vertices_.size()) {
                index->faces_at_vertex_ascending(v, vertices_[v].position(), faces);
            }
        }
        std::sort(faces.begin(), faces.end());
        faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
        std::erase_if(faces,
                      [&](std::uint32_t f) { return f >= faces_.size() || !faces_[f].alive; });
    } else {
        faces = faces_using_vertices(vertices);
    }
    std::vector<std::uint32_t> edges;
    for (std::uint32_t f : faces) {
        const std::uint32_t h0 = faces_[f].first_half_edge;
        if (h0 >= hc || !half_edges_[h0].alive) continue;
        std::uint32_t h = h0;
        for (std::uint64_t steps = 0; steps <= hc; ++steps) {
            const std::uint32_t e = half_edges_[h].edge;
            if (is_naked_edge(e)) edges.push_back(e);
            h = half_edges_[h].next;
            if (h == h0 || h >= hc) break;
        }
    }
    if (edges.empty()) return 0;
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return link_naked_edges(edges);
}

}  // namespace zelkor
