// Small meshes built in code for the mesh tests: squares, a cube, rings of vertices.
#pragma once
#include <cstdint>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor::testing_fixtures {

// Adds the vertices and returns their ids.
inline std::vector<std::uint32_t> add_points(Mesh& m, const std::vector<Vec3>& pts) {
    std::vector<std::uint32_t> ids;
    for (const Vec3& p : pts) ids.push_back(m.add_vertex(p));
    return ids;
}

// The unit square at height z, counter-clockwise seen from +z; returns the face id.
inline std::uint32_t add_unit_square(Mesh& m, float z = 0.0f, float x0 = 0.0f) {
    const auto v = add_points(m, {{x0, 0, z}, {x0 + 1, 0, z}, {x0 + 1, 1, z}, {x0, 1, z}});
    return *m.add_quad(v[0], v[1], v[2], v[3]);
}

// Eight corners of the box [o, o + 1] and its six faces wound counter-clockwise seen from
// outside (or all reversed).
inline void add_unit_cube(Mesh& m, Vec3 o = {}, bool reversed = false) {
    std::vector<std::uint32_t> v;
    for (int i = 0; i < 8; ++i) {
        v.push_back(m.add_vertex(
            {o.x + float(i & 1), o.y + float((i >> 1) & 1), o.z + float((i >> 2) & 1)}));
    }
    const std::uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                       {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        if (reversed) {
            m.add_quad(v[q[3]], v[q[2]], v[q[1]], v[q[0]]);
        } else {
            m.add_quad(v[q[0]], v[q[1]], v[q[2]], v[q[3]]);
        }
    }
}

// Four separate right triangles, faces 0..3: face k has legs 1 and k + 1, so
// its area is (k + 1) / 2.
inline Mesh four_triangles() {
    Mesh m;
    for (int k = 0; k < 4; ++k) {
        const float x = 10.0f * k;
        m.add_triangle(m.add_vertex({x, 0, 0}), m.add_vertex({x + 1, 0, 0}),
                       m.add_vertex({x, float(k + 1), 0}));
    }
    return m;
}

// Joins two naked half-edges of the same vertex pair as twins, the way the twin linker
// does (phantom twins retired, the partner's edge dropped), for tests that need shared
// sides without the linker.
inline void join_sides(Mesh& m, std::uint32_t e1, std::uint32_t e2) {
    auto& he = m.half_edges();
    auto& ed = m.edges();
    const std::uint32_t a = ed[e1].half_edge;
    const std::uint32_t b = ed[e2].half_edge;
    const std::uint32_t ta = he[a].twin;
    const std::uint32_t tb = he[b].twin;
    he.write(a).twin = b;
    he.write(b).twin = a;
    he.write(ta).alive = 0;
    he.write(tb).alive = 0;
    he.write(b).edge = e1;
    ed.write(e2).alive = 0;
}

// n unit cubes in a row (8n vertices, 48n half-edges, 24n edges, 6n faces), linked, with a
// corner UV, a curve, a guide and a hidden layer.
inline Mesh make_cubes(int n) {
    Mesh m;
    for (int i = 0; i < n; ++i) add_unit_cube(m, {float(2 * i), 0, 0});
    m.link_shared_edges();
    m.set_corner_uv(m.faces()[0].first_half_edge, 0.5f, 0.5f);
    m.add_curve({{0, 0, 3}, {1, 0, 3}}, false);
    m.add_guide({0, 0, 0}, {1, 1, 1}, 1);
    m.set_layer_visible(3, false);
    return m;
}

}  // namespace zelkor::testing_fixtures
