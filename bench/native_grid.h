// The load and save benchmarks' model: a linked grid of side x side quads over shared
// vertices, with coordinates whose shortest forms take several digits, as a saved model's
// do.
#pragma once
#include <cstdint>

#include "core/mesh/mesh.h"

namespace zelkor::bench {

inline Mesh native_grid(std::uint32_t side) {
    Mesh m;
    m.reserve_more(std::uint64_t(side + 1) * (side + 1), 8ull * side * side, 4ull * side * side,
                   std::uint64_t(side) * side);
    for (std::uint32_t y = 0; y <= side; ++y) {
        for (std::uint32_t x = 0; x <= side; ++x) {
            m.add_vertex({x * 0.37f + 1000.0f, y * 0.41f - 250.0f, (x * y % 97) * 0.013f});
        }
    }
    const std::uint32_t row = side + 1;
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            m.add_quad(y * row + x, y * row + x + 1, (y + 1) * row + x + 1, (y + 1) * row + x);
        }
    }
    m.link_shared_edges();
    return m;
}

}  // namespace zelkor::bench
