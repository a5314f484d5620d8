// Small meshes and checks shared by the editing-operation tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor::testing {

// Appends the points as vertices and one face over them; returns the face id.
inline std::uint32_t add_face(Mesh& mesh, const std::vector<Vec3>& points) {
    std::vector<std::uint32_t> ring;
    for (const Vec3& p : points) ring.push_back(mesh.add_vertex(p));
    const auto id = mesh.add_ngon(ring);
    EXPECT_TRUE(id.has_value());
    return id.value_or(kNoId);
}

// A counter-clockwise (seen from +z) unit-free square at height z.
inline std::vector<Vec3> square(float x0, float y0, float size, float z = 0.0f) {
    return {{x0, y0, z}, {x0 + size, y0, z}, {x0 + size, y0 + size, z}, {x0, y0 + size, z}};
}

// A closed cube [0, s]^3 with outward faces, built on shared vertex ids and linked.
inline void add_cube(Mesh& mesh, float s, Vec3 at = {0, 0, 0}) {
    std::vector<std::uint32_t> v;
    for (int i = 0; i < 8; ++i) {
        v.push_back(
            mesh.add_vertex(at + Vec3{(i & 1) ? s : 0.0f, (i & 2) ? s : 0.0f, (i & 4) ? s : 0.0f}));
    }
    const std::uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                       {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) mesh.add_quad(v[q[0]], v[q[1]], v[q[2]], v[q[3]]);
    mesh.link_shared_edges();
}

// Every ring side is described by its own edge and twin: the edge joins the two corners of
// the side and the twin runs the other way.
inline void expect_sides_consistent(const Mesh& mesh, std::uint32_t face) {
    for (std::uint32_t h : mesh.face_half_edges(face)) {
        const HalfEdge& he = mesh.half_edges()[h];
        const std::uint32_t to = mesh.half_edges()[he.next].vertex;
        std::uint32_t a = kNoId, b = kNoId;
        ASSERT_TRUE(mesh.edge_endpoints(he.edge, a, b));
        EXPECT_EQ(std::min(a, b), std::min(he.vertex, to)) << "half-edge " << h;
        EXPECT_EQ(std::max(a, b), std::max(he.vertex, to)) << "half-edge " << h;
        EXPECT_EQ(mesh.half_edges()[he.twin].vertex, to) << "half-edge " << h;
    }
}

}  // namespace zelkor::testing
