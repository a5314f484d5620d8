// Small meshes for the chunk builder tests.
#pragma once
#include <cstdint>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor::gpu::testing {

// An nx x ny grid of unit quads in the plane z = 0 facing +z, vertices shared and twins linked.
inline Mesh quad_grid(std::uint32_t nx, std::uint32_t ny) {
    Mesh m;
    for (std::uint32_t j = 0; j <= ny; ++j) {
        for (std::uint32_t i = 0; i <= nx; ++i) m.add_vertex({float(i), float(j), 0.0f});
    }
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> offsets{0};
    for (std::uint32_t j = 0; j < ny; ++j) {
        for (std::uint32_t i = 0; i < nx; ++i) {
            const std::uint32_t a = j * (nx + 1) + i;
            ids.insert(ids.end(), {a, a + 1, a + nx + 2, a + nx + 1});
            offsets.push_back(static_cast<std::uint32_t>(ids.size()));
        }
    }
    std::vector<std::uint32_t> faces;
    m.add_faces_from_rings(ids, offsets, faces);
    m.link_shared_edges();
    return m;
}

// The edge joining two vertices, or kNoId.
inline std::uint32_t edge_between(const Mesh& m, std::uint32_t a, std::uint32_t b) {
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t p = 0;
        std::uint32_t q = 0;
        if (!m.edges()[e].alive || !m.edge_endpoints(e, p, q)) continue;
        if ((p == a && q == b) || (p == b && q == a)) return e;
    }
    return kNoId;
}

}  // namespace zelkor::gpu::testing
