// Meshes built in code for the query, walk and filter tests: quad grids (flat or closed into
// a torus), with the sides linked as the twin linker joins them.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor::query_fixtures {

// A grid of nx x ny quads. Flat: unit quads in the plane z at x0 + i, j. Torus: the grid
// wraps in both directions onto a torus of radii 3 and 1. Returns the face ids row by row.
inline std::vector<std::uint32_t> add_quad_grid(Mesh& m, int nx, int ny, bool torus = false,
                                                float z = 0.0f, float x0 = 0.0f) {
    const int vx = torus ? nx : nx + 1;
    const int vy = torus ? ny : ny + 1;
    std::vector<std::uint32_t> v;
    for (int j = 0; j < vy; ++j) {
        for (int i = 0; i < vx; ++i) {
            if (torus) {
                const float a = 6.2831853f * float(i) / float(nx);
                const float b = 6.2831853f * float(j) / float(ny);
                v.push_back(m.add_vertex({(3.0f + std::cos(b)) * std::cos(a),
                                          (3.0f + std::cos(b)) * std::sin(a), std::sin(b)}));
            } else {
                v.push_back(m.add_vertex({x0 + float(i), float(j), z}));
            }
        }
    }
    auto at = [&](int i, int j) { return v[std::size_t((j % vy) * vx + (i % vx))]; };
    std::vector<std::uint32_t> faces;
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            faces.push_back(*m.add_quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)));
        }
    }
    m.link_shared_edges();
    return faces;
}

// The alive edge joining two vertex ids, or kNoId.
inline std::uint32_t edge_between(const Mesh& m, std::uint32_t a, std::uint32_t b) {
    for (std::uint64_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t p = 0;
        std::uint32_t q = 0;
        if (!m.edges()[e].alive || !m.edge_endpoints(std::uint32_t(e), p, q)) continue;
        if ((p == a && q == b) || (p == b && q == a)) return std::uint32_t(e);
    }
    return kNoId;
}

// The edge of the side from ring position k to k + 1 of a face.
inline std::uint32_t face_side_edge(const Mesh& m, std::uint32_t face, std::size_t k) {
    return m.half_edges()[m.face_half_edges(face)[k]].edge;
}

}  // namespace zelkor::query_fixtures
