// The UV sphere the solid tests and the boolean benchmarks share, apart from the box
// fixtures so that console tests with boxes of their own can use it.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor::test {

// Outward UV sphere of `around` segments and `stacks` stacks: 2 x around x (stacks - 1)
// triangles, linked.
inline Mesh uv_sphere(Vec3 centre, float radius, int around, int stacks) {
    Mesh m;
    const float pi = 3.14159265358979f;
    const std::uint32_t north = m.add_vertex(centre + Vec3{0, 0, radius});
    std::vector<std::vector<std::uint32_t>> rings;
    for (int k = 1; k < stacks; ++k) {
        const float t = pi * float(k) / float(stacks);
        std::vector<std::uint32_t> ring;
        for (int j = 0; j < around; ++j) {
            const float p = 2.0f * pi * float(j) / float(around);
            ring.push_back(m.add_vertex(centre + Vec3{radius * std::sin(t) * std::cos(p),
                                                      radius * std::sin(t) * std::sin(p),
                                                      radius * std::cos(t)}));
        }
        rings.push_back(std::move(ring));
    }
    const std::uint32_t south = m.add_vertex(centre - Vec3{0, 0, radius});
    for (int j = 0; j < around; ++j) {
        const int n = (j + 1) % around;
        m.add_triangle(north, rings.front()[j], rings.front()[n]);
        m.add_triangle(south, rings.back()[n], rings.back()[j]);
        for (std::size_t k = 0; k + 1 < rings.size(); ++k) {
            const auto& up = rings[k];
            const auto& lo = rings[k + 1];
            m.add_triangle(lo[j], lo[n], up[n]);
            m.add_triangle(lo[j], up[n], up[j]);
        }
    }
    m.link_shared_edges();
    return m;
}

}  // namespace zelkor::test
