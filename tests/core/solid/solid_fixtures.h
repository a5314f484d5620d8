// Small solids built in code for the solid tests: boxes wound outward (or with chosen faces
// reversed), sharing vertices within one box, linked.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor::test {

// The six quads of a box over corners min..max, outward, as vertex offsets 0..7 where
// corner i has x = i & 1, y = i & 2, z = i & 4 (bottom, top, front, back, left, right).
inline const std::vector<std::vector<std::uint32_t>>& box_quads() {
    static const std::vector<std::vector<std::uint32_t>> q = {
        {0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    return q;
}

// Adds the eight corners (or reuses `corners` when given) and the faces not skipped;
// faces whose bit is set in `flip_mask` are wound inward. Returns the face ids.
inline std::vector<std::uint32_t> add_box(Mesh& m, Vec3 lo, Vec3 hi, std::uint32_t flip_mask = 0,
                                          std::uint32_t skip_mask = 0,
                                          std::vector<std::uint32_t>* corners = nullptr) {
    std::vector<std::uint32_t> v;
    for (std::uint32_t i = 0; i < 8; ++i) {
        const Vec3 p{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        v.push_back(corners && (*corners)[i] != kNoId ? (*corners)[i] : m.add_vertex(p));
    }
    if (corners) *corners = v;
    std::vector<std::uint32_t> faces;
    for (std::uint32_t f = 0; f < 6; ++f) {
        if (skip_mask & (1u << f)) continue;
        std::vector<std::uint32_t> ring;
        for (std::uint32_t k : box_quads()[f]) ring.push_back(v[k]);
        if (flip_mask & (1u << f)) std::reverse(ring.begin(), ring.end());
        faces.push_back(*m.add_ngon(ring));
    }
    m.link_shared_edges();
    return faces;
}

inline Mesh box_mesh(Vec3 lo, Vec3 hi, std::uint32_t flip_mask = 0) {
    Mesh m;
    add_box(m, lo, hi, flip_mask);
    return m;
}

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

// A 3 x 3 x 1 plate whose top is nine unit quads (the middle row is faces 3..5, the middle
// one face 4); its sides carry the top's grid points, so every side is shared by exactly two
// faces. Linked.
inline void grid_top_plate(Mesh& m) {
    auto v = [&](float x, float y, float z) { return m.find_or_add_vertex({x, y, z}, 1e-6f); };
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const float x = float(i), y = float(j);
            m.add_ngon({v(x, y, 1), v(x + 1, y, 1), v(x + 1, y + 1, 1), v(x, y + 1, 1)});
        }
    }
    m.add_ngon({v(0, 0, 0), v(0, 3, 0), v(3, 3, 0), v(3, 0, 0)});
    m.add_ngon({v(0, 0, 0), v(3, 0, 0), v(3, 0, 1), v(2, 0, 1), v(1, 0, 1), v(0, 0, 1)});
    m.add_ngon({v(3, 0, 0), v(3, 3, 0), v(3, 3, 1), v(3, 2, 1), v(3, 1, 1), v(3, 0, 1)});
    m.add_ngon({v(3, 3, 0), v(0, 3, 0), v(0, 3, 1), v(1, 3, 1), v(2, 3, 1), v(3, 3, 1)});
    m.add_ngon({v(0, 3, 0), v(0, 0, 0), v(0, 0, 1), v(0, 1, 1), v(0, 2, 1), v(0, 3, 1)});
    m.link_shared_edges();
}

}  // namespace zelkor::test
