// Axis-aligned boxes built into a mesh from quads, faces outward (or inward for the cavity
// of a hollow box), for the tests of snapping, plans and cuts; and flat grids.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor::test {

// Six quads over the eight corners of [lo, hi]; returns the face ids (bottom, top, front,
// back, left, right).
inline std::vector<std::uint32_t> add_box(Mesh& mesh, Vec3 lo, Vec3 hi, bool inward = false) {
    std::array<std::uint32_t, 8> v{};
    for (int i = 0; i < 8; ++i) {
        v[i] = mesh.add_vertex(Vec3{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y,
                                    (i & 4) ? hi.z : lo.z});
    }
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<std::uint32_t> faces;
    for (const auto& q : quads) {
        const auto f = inward ? mesh.add_quad(v[q[3]], v[q[2]], v[q[1]], v[q[0]])
                              : mesh.add_quad(v[q[0]], v[q[1]], v[q[2]], v[q[3]]);
        if (f) faces.push_back(*f);
    }
    return faces;
}

// A grid of N x N unit quads in the plane at height Z, from the origin along +X and +Y.
inline void add_grid(Mesh& mesh, std::uint32_t n, float z = 0.0f) {
    const auto base = static_cast<std::uint32_t>(mesh.vertices().size());
    for (std::uint32_t j = 0; j <= n; ++j)
        for (std::uint32_t i = 0; i <= n; ++i) mesh.add_vertex({float(i), float(j), z});
    const auto at = [&](std::uint32_t i, std::uint32_t j) { return base + j * (n + 1) + i; };
    for (std::uint32_t j = 0; j < n; ++j)
        for (std::uint32_t i = 0; i < n; ++i) mesh.add_quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
}

// A COLS x ROWS grid of unit cells over shared vertices in the plane z = 0, each cell two
// triangles, with the shared edges linked.
inline void add_triangle_grid(Mesh& m, int cols, int rows) {
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c) m.add_vertex({float(c), float(r), 0.0f});
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const auto a = static_cast<std::uint32_t>(r * (cols + 1) + c);
            m.add_triangle(a, a + 1, a + cols + 2);
            m.add_triangle(a, a + cols + 2, a + cols + 1);
        }
    }
    m.link_shared_edges();
}

}  // namespace zelkor::test
