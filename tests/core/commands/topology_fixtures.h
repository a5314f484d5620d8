// Small linked meshes for the edge, face and repair command tests.
#pragma once
#include <cstdint>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor::topology_fixtures {

inline std::uint32_t quad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    return m.add_ngon({m.add_vertex(a), m.add_vertex(b), m.add_vertex(c), m.add_vertex(d)})
        .value_or(kNoId);
}

// The unit square as two triangles sharing the diagonal (0,0)-(1,1), linked.
inline void square_of_two_triangles(Mesh& m) {
    const std::uint32_t a = m.add_vertex({0, 0, 0});
    const std::uint32_t b = m.add_vertex({1, 0, 0});
    const std::uint32_t c = m.add_vertex({1, 1, 0});
    const std::uint32_t d = m.add_vertex({0, 1, 0});
    m.add_triangle(a, b, c);
    m.add_triangle(a, c, d);
    m.link_shared_edges();
}

// Two unit squares side by side sharing the edge x = 1, linked.
inline void two_squares(Mesh& m) {
    std::vector<std::uint32_t> v;
    for (float y : {0.0f, 1.0f}) {
        for (float x : {0.0f, 1.0f, 2.0f}) v.push_back(m.add_vertex({x, y, 0}));
    }
    m.add_ngon({v[0], v[1], v[4], v[3]});
    m.add_ngon({v[1], v[2], v[5], v[4]});
    m.link_shared_edges();
}

// The unit cube's faces, counter-clockwise from outside; every face with corners of its own
// when `separate`, else shared and linked. `skip` (0..5, or -1) leaves one face out.
inline void cube(Mesh& m, bool separate, int skip = -1) {
    const Vec3 p[8] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                       {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<std::uint32_t> shared;
    if (!separate) {
        for (const Vec3& q : p) shared.push_back(m.add_vertex(q));
    }
    for (int f = 0; f < 6; ++f) {
        if (f == skip) continue;
        std::vector<std::uint32_t> ring;
        for (int k : quads[f]) ring.push_back(separate ? m.add_vertex(p[k]) : shared[k]);
        m.add_ngon(ring);
    }
    if (!separate) m.link_shared_edges();
}

inline std::uint32_t edge_at(const Mesh& m, Vec3 p) { return m.find_edge_at(p, 1e-3f); }

}  // namespace zelkor::topology_fixtures
