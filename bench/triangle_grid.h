// The benchmarks' large test mesh: a grid of cols x rows quads, each split into two
// triangles, with shared vertices, linked twins and a small height ripple.
#pragma once
#include <cstdint>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {

inline Mesh triangle_grid(std::uint32_t cols, std::uint32_t rows) {
    Mesh m;
    m.reserve_more(std::uint64_t(cols + 1) * (rows + 1), 0, 0, 0);
    for (std::uint32_t r = 0; r <= rows; ++r) {
        for (std::uint32_t c = 0; c <= cols; ++c) {
            m.add_vertex({float(c), float(r), 0.01f * float((c * 7 + r * 3) % 5)});
        }
    }
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> offsets{0};
    ids.reserve(std::uint64_t(cols) * rows * 6);
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < cols; ++c) {
            const std::uint32_t a = r * (cols + 1) + c;
            ids.insert(ids.end(), {a, a + 1, a + cols + 2});
            offsets.push_back(static_cast<std::uint32_t>(ids.size()));
            ids.insert(ids.end(), {a, a + cols + 2, a + cols + 1});
            offsets.push_back(static_cast<std::uint32_t>(ids.size()));
        }
    }
    std::vector<std::uint32_t> faces;
    m.add_faces_from_rings(ids, offsets, faces);
    m.link_shared_edges();
    return m;
}

}  // namespace zelkor
