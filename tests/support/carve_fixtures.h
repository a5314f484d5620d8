// A solid with a profile face on its surface, for the carving tests: the unit cube whose
// x = 0 side is a middle square (the profile) framed by four quads, linked; and a closed loop
// from the profile's centre that runs inside the cube.
#pragma once
#include <cstdint>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor::test {

// Returns the profile face.
inline std::uint32_t cube_with_profile(Mesh& m) {
    const Vec3 p[12] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1},
                        {0, 1, 1}, {1, 1, 1}, {0, 0.4f, 0.4f}, {0, 0.4f, 0.6f}, {0, 0.6f, 0.6f},
                        {0, 0.6f, 0.4f}};
    std::vector<std::uint32_t> v;
    for (const Vec3& q : p) v.push_back(m.add_vertex(q));
    const std::vector<std::vector<int>> rings = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3},
                                                 {1, 3, 7, 5}, {0, 4, 9, 8}, {4, 6, 10, 9}, {6, 2, 11, 10},
                                                 {2, 0, 8, 11}};
    for (const auto& r : rings) {
        std::vector<std::uint32_t> ring;
        for (int k : r) ring.push_back(v[k]);
        m.add_ngon(ring);
    }
    const std::uint32_t profile = *m.add_ngon({v[8], v[9], v[10], v[11]});
    m.link_shared_edges();
    return profile;
}

inline const std::vector<Vec3> kInnerLoop = {
    {0, 0.5f, 0.5f}, {0.7f, 0.5f, 0.5f}, {0.7f, 0.8f, 0.5f}, {0, 0.8f, 0.5f}, {0, 0.5f, 0.5f}};

}  // namespace zelkor::test

namespace zelkor::test {

// A box 2 x 1.5 x 1 (corner at the origin) with a chamfer triangle of legs 0.2 drawn on its
// x = 2 side at the top front corner, imprinted: the side is the triangle plus the rest of
// the side, and the top and front faces carry the triangle's corners on their edges.
// Returns the triangle.
inline std::uint32_t box_with_corner_chamfer(Mesh& m) {
    const Vec3 p[10] = {{0, 0, 0}, {2, 0, 0}, {2, 1.5f, 0}, {0, 1.5f, 0}, {0, 0, 1}, {2, 0, 1},
                        {2, 1.5f, 1}, {0, 1.5f, 1}, {2, 0.2f, 1}, {2, 0, 0.8f}};
    std::vector<std::uint32_t> v;
    for (int k = 0; k < 10; ++k) v.push_back(m.add_vertex(p[k]));
    const std::vector<std::vector<int>> rings = {
        {0, 3, 2, 1},        // bottom
        {4, 5, 8, 6, 7},     // top, with the triangle's corner on its x = 2 edge
        {0, 1, 9, 5, 4},     // front (y = 0), with the other corner
        {3, 7, 6, 2},        // back
        {0, 4, 7, 3},        // x = 0
        {1, 2, 6, 8, 9},     // x = 2 round the triangle
    };
    for (const auto& r : rings) {
        std::vector<std::uint32_t> ring;
        for (int k : r) ring.push_back(v[k]);
        m.add_ngon(ring);
    }
    const std::uint32_t profile = *m.add_ngon({v[9], v[8], v[5]});
    m.link_shared_edges();
    return profile;
}

// The top outline of that box, as its face ring gives it.
inline const std::vector<Vec3> kBoxTopOutline = {{0, 0, 1}, {2, 0, 1}, {2, 0.2f, 1}, {2, 1.5f, 1}, {0, 1.5f, 1}};

}  // namespace zelkor::test
