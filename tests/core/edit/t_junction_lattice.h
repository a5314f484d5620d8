// A lattice of island quads with T-junctions, for the T-junction split's tests.
#pragma once
#include <cstdint>
#include <random>

#include "core/mesh/mesh.h"
#include "tests/core/edit/edit_fixtures.h"

namespace zelkor::testing {

// Island quads on a lattice where some cells are halved, so their halves' corners stand on
// the whole neighbours' sides; corners are jittered across the tolerance.
inline Mesh t_junction_lattice(std::uint32_t seed, int side) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> coin(0, 2);
    std::uniform_real_distribution<float> noise(-8e-5f, 8e-5f);
    Mesh m;
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            const float x = float(c), y = float(r);
            const int kind = coin(rng);
            if (kind == 0) {
                add_face(m, square(x, y, 1.0f));
            } else if (kind == 1) {
                const float mx = x + 0.5f + noise(rng);
                add_face(m, {{x, y, 0}, {mx, y + noise(rng), 0}, {mx, y + 1, 0}, {x, y + 1, 0}});
                add_face(m, {{mx, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {mx, y + 1, 0}});
            } else {
                const float my = y + 0.25f + noise(rng);
                add_face(m, {{x, y, 0}, {x + 1, y, 0}, {x + 1 + noise(rng), my, 0}, {x, my, 0}});
                add_face(m, {{x, my, 0}, {x + 1, my, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}});
            }
        }
    }
    return m;
}

}  // namespace zelkor::testing
