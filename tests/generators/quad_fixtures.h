// Small quad meshes for the quad-face tools' tests: grids of native quads or of triangle
// pairs with soft diagonals, a closed tube, a fan of quads around one vertex, and edge
// lookups by grid position.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor::test {

// The ids ascending without repeats.
inline std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// The alive edge joining vertices a and b, or kNoId.
inline std::uint32_t edge_joining(const Mesh& mesh, std::uint32_t a, std::uint32_t b) {
    std::uint32_t x = kNoId, y = kNoId;
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
        if (mesh.edge_endpoints(e, x, y) && ((x == a && y == b) || (x == b && y == a))) return e;
    }
    return kNoId;
}

// Builds the rings on shared vertex ids and joins their common edges.
inline std::vector<std::uint32_t> add_linked_rings(
    Mesh& mesh, const std::vector<std::vector<std::uint32_t>>& rings) {
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> offsets{0};
    for (const auto& ring : rings) {
        ids.insert(ids.end(), ring.begin(), ring.end());
        offsets.push_back(static_cast<std::uint32_t>(ids.size()));
    }
    std::vector<std::uint32_t> faces;
    mesh.add_faces_from_rings(ids, offsets, faces);
    mesh.link_shared_edges();
    return faces;
}

// A flat grid of cols x rows cells in the z = 0 plane, vertex (c, r) at (c, r). A
// triangulated grid splits every cell along its (c, r)-(c + 1, r + 1) diagonal, made soft.
struct QuadGrid {
    Mesh mesh;
    std::uint32_t cols = 0;
    std::uint32_t rows = 0;
    bool triangulated = false;
    std::vector<std::uint32_t> cell_faces;  // one face per cell (two per cell when triangulated)

    std::uint32_t vertex(std::uint32_t c, std::uint32_t r) const { return r * (cols + 1) + c; }
    // The edge from (c, r) to (c + 1, r) and from (c, r) to (c, r + 1).
    std::uint32_t across(std::uint32_t c, std::uint32_t r) const {
        return edge_joining(mesh, vertex(c, r), vertex(c + 1, r));
    }
    std::uint32_t up(std::uint32_t c, std::uint32_t r) const {
        return edge_joining(mesh, vertex(c, r), vertex(c, r + 1));
    }
    std::uint32_t diagonal(std::uint32_t c, std::uint32_t r) const {
        return edge_joining(mesh, vertex(c, r), vertex(c + 1, r + 1));
    }
    // The faces of cell (c, r): one, or the two triangles.
    std::vector<std::uint32_t> cell(std::uint32_t c, std::uint32_t r) const {
        const std::uint32_t i = r * cols + c;
        if (!triangulated) return {cell_faces[i]};
        return {cell_faces[2 * i], cell_faces[2 * i + 1]};
    }
    std::uint32_t face(std::uint32_t c, std::uint32_t r) const { return cell(c, r)[0]; }
};

inline QuadGrid make_grid(std::uint32_t cols, std::uint32_t rows, bool triangulated = false) {
    QuadGrid g;
    g.cols = cols;
    g.rows = rows;
    g.triangulated = triangulated;
    for (std::uint32_t r = 0; r <= rows; ++r) {
        for (std::uint32_t c = 0; c <= cols; ++c) g.mesh.add_vertex({float(c), float(r), 0.0f});
    }
    std::vector<std::vector<std::uint32_t>> rings;
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < cols; ++c) {
            const std::uint32_t a = g.vertex(c, r), b = g.vertex(c + 1, r);
            const std::uint32_t d = g.vertex(c, r + 1), e = g.vertex(c + 1, r + 1);
            if (triangulated) {
                rings.push_back({a, b, e});
                rings.push_back({a, e, d});
            } else {
                rings.push_back({a, b, e, d});
            }
        }
    }
    g.cell_faces = add_linked_rings(g.mesh, rings);
    if (triangulated) {
        for (std::uint32_t r = 0; r < rows; ++r) {
            for (std::uint32_t c = 0; c < cols; ++c) g.mesh.set_edge_soft(g.diagonal(c, r), 1);
        }
    }
    return g;
}

// A closed band of `around` quads, `along` rings high, around the z axis: vertex (i, k) on
// ring k at angle i. Its faces are listed ring by ring.
struct Tube {
    Mesh mesh;
    std::uint32_t around = 0;
    std::uint32_t along = 0;
    std::vector<std::uint32_t> faces;
    std::uint32_t vertex(std::uint32_t i, std::uint32_t k) const { return k * around + i % around; }
};

inline Tube make_tube(std::uint32_t around, std::uint32_t along) {
    Tube t;
    t.around = around;
    t.along = along;
    for (std::uint32_t k = 0; k <= along; ++k) {
        for (std::uint32_t i = 0; i < around; ++i) {
            const double angle = 6.283185307179586 * i / around;
            t.mesh.add_vertex({float(std::cos(angle)), float(std::sin(angle)), float(k)});
        }
    }
    std::vector<std::vector<std::uint32_t>> rings;
    for (std::uint32_t k = 0; k < along; ++k) {
        for (std::uint32_t i = 0; i < around; ++i) {
            rings.push_back(
                {t.vertex(i, k), t.vertex(i + 1, k), t.vertex(i + 1, k + 1), t.vertex(i, k + 1)});
        }
    }
    t.faces = add_linked_rings(t.mesh, rings);
    return t;
}

// N quads around centre vertex 0: spoke vertices 1..N, the outer corner between spokes i and
// i + 1 is N + 1 + i. Spoke edge i joins 0 and 1 + i.
inline Mesh make_fan(std::uint32_t n) {
    Mesh mesh;
    mesh.add_vertex({0.0f, 0.0f, 0.0f});
    for (std::uint32_t i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        mesh.add_vertex({float(std::cos(a)), float(std::sin(a)), 0.0f});
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * (i + 0.5) / n;
        mesh.add_vertex({float(1.6 * std::cos(a)), float(1.6 * std::sin(a)), 0.0f});
    }
    std::vector<std::vector<std::uint32_t>> rings;
    for (std::uint32_t i = 0; i < n; ++i) rings.push_back({0, 1 + i, n + 1 + i, 1 + (i + 1) % n});
    add_linked_rings(mesh, rings);
    return mesh;
}

}  // namespace zelkor::test
