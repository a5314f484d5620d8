// Face translation (shared vertices moved once, tiny deltas ignored, normals refreshed) and
// the prism-cap depth test: boxes and L prisms, leaning sides, corner contacts, raised sides,
// on small meshes (scan) and large ones (spatial index).
#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh.h"
#include "tests/core/mesh/mesh_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::add_points;

// A prism over a counter-clockwise floor ring, height h: returns the top face id. Sides are
// quads (b_i, b_i+1, t_i+1, t_i); the faces are linked.
std::uint32_t add_prism(Mesh& m, const std::vector<Vec3>& floor, float h) {
    std::vector<Vec3> pts = floor;
    for (const Vec3& p : floor) pts.push_back({p.x, p.y, p.z + h});
    const auto v = add_points(m, pts);
    const std::size_t n = floor.size();
    std::vector<std::uint32_t> bottom(v.rbegin() + n, v.rend());
    m.add_ngon(bottom);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        m.add_quad(v[i], v[j], v[n + j], v[n + i]);
    }
    const std::uint32_t top = *m.add_ngon(std::vector<std::uint32_t>(v.begin() + n, v.end()));
    m.link_shared_edges();
    return top;
}

const std::vector<Vec3> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

TEST(TranslateFaces, SharedVerticesMoveOnce) {
    Mesh m;
    const std::uint32_t top = add_prism(m, kSquare, 2.0f);
    const std::uint32_t side = 1;  // the side over the first floor edge shares an edge with top
    const std::uint64_t rev = m.revision();
    EXPECT_EQ(m.translate_faces({top, side, 500}, {0, 0, 0}), 0u);
    EXPECT_EQ(m.translate_faces({top, side}, {0, 0, 1e-8f}), 0u);
    EXPECT_EQ(m.revision(), rev);
    const Vec3 before = m.faces()[4].normal;
    EXPECT_EQ(m.translate_faces({top, side, side}, {0.5f, 0, 0}), 6u);
    EXPECT_GT(m.revision(), rev);
    EXPECT_EQ(m.vertices()[4].x, 0.5f);
    EXPECT_EQ(m.vertices()[2].x, 1.0f);  // not on either face
    // The side over the last floor edge shares moved vertices: its normal was refreshed.
    EXPECT_LT(std::fabs(m.faces()[4].normal.x), 0.99f);
    EXPECT_EQ(before, (Vec3{-1, 0, 0}));
}

TEST(TranslateVertices, MovesListedVerticesAndRefreshesNormals) {
    Mesh m;
    const std::uint32_t top = add_prism(m, kSquare, 2.0f);
    m.translate_vertices({4, 5}, {0, 0, 1});
    EXPECT_EQ(m.vertices()[4].z, 3.0f);
    EXPECT_GT(std::fabs(m.faces()[top].normal.y), 0.1f);
}

TEST(PrismCapDepth, Cases) {
    {
        Mesh m;
        EXPECT_NEAR(*m.prism_cap_depth(add_prism(m, kSquare, 2.0f), 0.001f), 2.0f, 1e-5f);
    }
    {
        Mesh m;
        const std::vector<Vec3> l = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0},
                                     {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
        EXPECT_NEAR(*m.prism_cap_depth(add_prism(m, l, 2.0f), 0.001f), 2.0f, 1e-5f);
    }
    {
        // One side leans 10 degrees outward.
        Mesh m;
        const std::uint32_t top = add_prism(m, kSquare, 2.0f);
        m.translate_vertices({0, 1}, {0, -2.0f * std::tan(10.0f * 3.14159265f / 180.0f), 0});
        EXPECT_FALSE(m.prism_cap_depth(top, 0.001f).has_value());
    }
    {
        // An unrelated face touches one corner of the cap.
        Mesh m;
        const std::uint32_t top = add_prism(m, kSquare, 2.0f);
        const auto far = add_points(m, {{3, 3, 2}, {4, 3, 2}});
        m.add_triangle(4, far[0], far[1]);
        EXPECT_FALSE(m.prism_cap_depth(top, 0.001f).has_value());
    }
    {
        // A side rises 0.01 above the cap's plane.
        Mesh m;
        const std::uint32_t top = add_prism(m, kSquare, 2.0f);
        m.erase_face(1);
        const std::uint32_t up = m.add_vertex({-0.5f, 0, 2.01f});
        m.add_ngon({0, 1, 5, 4, up});
        EXPECT_FALSE(m.prism_cap_depth(top, 0.001f).has_value());
    }
    {
        Mesh m;
        const std::uint32_t top = add_prism(m, kSquare, 2.0f);
        EXPECT_FALSE(m.prism_cap_depth(99, 0.001f).has_value());
        m.faces().write(top).normal = Vec3{};
        EXPECT_FALSE(m.prism_cap_depth(top, 0.001f).has_value());
    }
}

TEST(PrismCapDepth, LargeMeshUsesTheIndexWithTheSameAnswer) {
    Mesh m;
    const std::uint32_t top = add_prism(m, kSquare, 1.5f);
    for (int i = 0; i < 30; ++i) m.add_vertex({10.0f + i, 0, 0});  // 38 >= 16 x 4 is false
    for (int i = 0; i < 40; ++i) m.add_vertex({10.0f + i, 5, 0});  // now 78 >= 64
    EXPECT_NEAR(*m.prism_cap_depth(top, 0.001f), 1.5f, 1e-5f);
    EXPECT_NE(m.caches().spatial_index, nullptr);
}

}  // namespace
}  // namespace zelkor
