// The benchmarks' common models: a flat grid of cols x rows quads over shared
// vertex ids, built as islands (call link_shared_edges to join them), and rows of
// separate closed cubes.
#pragma once
#include <cstdint>
#include <vector>

#include "bench/support/once.h"
#include "core/mesh/mesh.h"

namespace zelkor::bench {

inline Mesh island_quad_grid(std::uint32_t cols, std::uint32_t rows) {
    Mesh m;
    m.reserve_more(std::uint64_t(cols + 1) * (rows + 1), 0, 0, 0);
    for (std::uint32_t r = 0; r <= rows; ++r) {
        for (std::uint32_t c = 0; c <= cols; ++c) m.add_vertex({float(c), float(r), 0.0f});
    }
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> offsets{0};
    ids.reserve(std::uint64_t(cols) * rows * 4);
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < cols; ++c) {
            const std::uint32_t a = r * (cols + 1) + c;
            ids.insert(ids.end(), {a, a + 1, a + cols + 2, a + cols + 1});
            offsets.push_back(static_cast<std::uint32_t>(ids.size()));
        }
    }
    std::vector<std::uint32_t> faces;
    m.add_faces_from_rings(ids, offsets, faces);
    return m;
}

// The COLS x ROWS island grid, or in the single checking run only its middle SMALL x SMALL
// quads (fewer where the grid is narrower), where the full grid has them: points picked near
// the middle still hit the grid.
inline Mesh island_quad_grid_or_middle(std::uint32_t cols, std::uint32_t rows, std::uint32_t small) {
    const std::uint32_t built_cols = scene_size(cols, small < cols ? small : cols);
    const std::uint32_t built_rows = scene_size(rows, small < rows ? small : rows);
    Mesh m = island_quad_grid(built_cols, built_rows);
    const float dx = float((cols - built_cols) / 2), dy = float((rows - built_rows) / 2);
    if (dx > 0 || dy > 0) {
        for (std::uint64_t v = 0; v < m.vertices().size(); ++v) {
            Vertex& w = m.vertices().write(v);
            w.x += dx;
            w.y += dy;
        }
    }
    return m;
}

// The 1000 x 1000 island grid linked (its middle 100 x 100 in the single checking run), made
// once per program.
inline const Mesh& million_linked_quads() {
    static const Mesh grid = [] {
        Mesh m = island_quad_grid_or_middle(1000, 1000, 100);
        m.link_shared_edges();
        return m;
    }();
    return grid;
}

// Separate closed unit cubes in a row, outward quads on their own corners, linked.
inline void add_separate_cubes(Mesh& m, std::uint32_t count) {
    m.reserve_more(std::uint64_t(count) * 8, 0, 0, 0);
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> offsets{0};
    ids.reserve(std::uint64_t(count) * 24);
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (std::uint32_t c = 0; c < count; ++c) {
        const auto base = static_cast<std::uint32_t>(m.vertices().size());
        const float x = 2.0f * float(c % 1000), y = 2.0f * float(c / 1000);
        for (int i = 0; i < 8; ++i) {
            m.add_vertex({x + float(i & 1), y + float((i >> 1) & 1), float((i >> 2) & 1)});
        }
        for (const auto& q : quads) {
            for (const int k : q) ids.push_back(base + std::uint32_t(k));
            offsets.push_back(static_cast<std::uint32_t>(ids.size()));
        }
    }
    std::vector<std::uint32_t> faces;
    m.add_faces_from_rings(ids, offsets, faces);
    m.link_shared_edges();
}

}  // namespace zelkor::bench
