// Axis-aligned boxes built into a mesh from quads, faces outward (or inward for the cavity
// of a hollow box), for the tests of snapping, plans and cuts.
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

}  // namespace zelkor::test
