// Relinking the naked edges round a set of vertices after a local edit: the naked sides
// of the faces that use the vertices are handed to the twin linker. Cost: one pass over the
// faces plus the rings of the faces found.
#include <algorithm>

#include "core/mesh/mesh.h"

namespace zelkor {

std::uint64_t Mesh::relink_edges_near_vertices(const std::vector<std::uint32_t>& vertices) {
    const std::uint64_t hc = half_edges_.size();
    const std::vector<std::uint32_t> faces = faces_using_vertices(vertices);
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
