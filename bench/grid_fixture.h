// The benchmarks' common model: a flat grid of cols x rows quads over shared
// vertex ids, built as islands (call link_shared_edges to join them).
#pragma once
#include <cstdint>
#include <vector>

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

}  // namespace zelkor::bench
