// Site edits on the mesh: terrain stamp, batched vertex moves and softening between faces.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"
#include "mesh_fixtures.h"

namespace zelkor {
namespace {

// A flat terrain of unit quads over [-4, 14] x [-4, 14] at height 0; vertex (i, j) has id
// (j + 4) * 19 + (i + 4).
Mesh terrain() {
    Mesh m;
    for (int j = -4; j <= 14; ++j) {
        for (int i = -4; i <= 14; ++i) m.add_vertex({float(i), float(j), 0.0f});
    }
    for (int j = 0; j < 18; ++j) {
        for (int i = 0; i < 18; ++i) {
            const std::uint32_t a = j * 19 + i;
            m.add_quad(a, a + 1, a + 20, a + 19);
        }
    }
    m.link_shared_edges();
    return m;
}

float height_at(const Mesh& m, int i, int j) {
    return m.vertices()[(j + 4) * 19 + (i + 4)].z;
}

const std::vector<Vec2> kSiteSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(StampTerrain, GradesInsideAndAcrossTheBand) {
    Mesh m = terrain();
    const std::uint32_t moved = m.stamp_terrain(kSiteSquare, 5.0f, 2.0f);
    EXPECT_FLOAT_EQ(height_at(m, 5, 5), 5.0f);
    EXPECT_FLOAT_EQ(height_at(m, 0, 5), 5.0f);
    EXPECT_FLOAT_EQ(height_at(m, -1, 5), 2.5f);
    EXPECT_FLOAT_EQ(height_at(m, -2, 5), 0.0f);
    EXPECT_FLOAT_EQ(height_at(m, 12, 12), 0.0f);
    // 11 x 11 inside or on the outline, and the ring one metre out.
    EXPECT_EQ(moved, 121u + 44u + 4u);
    // Faces on the slope carry fresh normals.
    const std::uint32_t slope_face = (5 + 4) * 18 + (-2 + 4);  // from (-2, 5) to (-1, 6)
    EXPECT_LT(m.faces()[slope_face].normal.z, 0.99f);
    EXPECT_GT(m.faces()[slope_face].normal.z, 0.0f);
    // A second stamp finds the inside at its level already and counts only the band, which
    // blends on from its new heights.
    EXPECT_EQ(m.stamp_terrain(kSiteSquare, 5.0f, 2.0f), 48u);
    EXPECT_FLOAT_EQ(height_at(m, -1, 5), 3.75f);
}

TEST(StampTerrain, BadInputMovesNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<Vec2> footprint;
        float level, falloff;
    };
    const std::vector<Case> cases = {
        {"two points", {{0, 0}, {10, 0}}, 5.0f, 2.0f},
        {"zero falloff", kSiteSquare, 5.0f, 0.0f},
        {"nan falloff", kSiteSquare, 5.0f, nan},
        {"infinite falloff", kSiteSquare, 5.0f, inf},
        {"nan level", kSiteSquare, nan, 2.0f},
        {"nan point", {{0, 0}, {nan, 0}, {10, 10}, {0, 10}}, 5.0f, 2.0f},
    };
    for (const Case& c : cases) {
        Mesh m = terrain();
        const std::uint64_t revision = m.revision();
        EXPECT_EQ(m.stamp_terrain(c.footprint, c.level, c.falloff), 0u) << c.name;
        EXPECT_EQ(height_at(m, 5, 5), 0.0f) << c.name;
        EXPECT_EQ(m.revision(), revision) << c.name;
    }
}

TEST(VertexMoves, AppliedInOneRevisionWithFreshNormals) {
    Mesh m;
    const std::uint32_t f = testing_fixtures::add_unit_square(m);
    m.apply_vertex_moves({});
    EXPECT_FLOAT_EQ(m.faces()[f].normal.z, 1.0f);
    const std::uint64_t before = m.revision();
    m.apply_vertex_moves({{2, {1, 1, 1}}, {3, {0, 1, 1}}, {4294967295u, {9, 9, 9}}});
    EXPECT_GT(m.revision(), before);
    EXPECT_EQ(m.vertices()[2].z, 1.0f);
    EXPECT_EQ(m.vertices()[3].x, 0.0f);
    EXPECT_EQ(m.vertices().size(), 4u);
    EXPECT_NEAR(m.faces()[f].normal.z, std::sqrt(0.5f), 1e-6f);
}

TEST(SoftenBetween, OnlyListedNeighboursWithinTheAngle) {
    Mesh m;
    const auto v = testing_fixtures::add_points(
        m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}});
    const std::uint32_t a = *m.add_triangle(v[0], v[1], v[2]);
    const std::uint32_t b = *m.add_triangle(v[0], v[2], v[3]);
    const std::uint32_t c = *m.add_triangle(v[3], v[2], v[4]);  // upright, on edge 2-3
    m.link_shared_edges();
    auto edge_between = [&](std::uint32_t p, std::uint32_t q) {
        for (const std::uint32_t e : m.vertex_edges(p)) {
            std::uint32_t x = 0, y = 0;
            if (m.edge_endpoints(e, x, y) && ((x == p && y == q) || (x == q && y == p))) return e;
        }
        return kNoId;
    };
    const std::uint32_t diagonal = edge_between(v[0], v[2]);
    const std::uint32_t fold = edge_between(v[2], v[3]);
    ASSERT_NE(diagonal, kNoId);
    ASSERT_NE(fold, kNoId);
    m.soften_edges_between({a, 77u}, 1.0f);
    EXPECT_FALSE(m.edges()[diagonal].soft);  // b is not listed
    m.soften_edges_between({a, b, c}, 30.0f);
    EXPECT_TRUE(m.edges()[diagonal].soft);
    EXPECT_FALSE(m.edges()[fold].soft);  // 90 degrees apart
    m.soften_edges_between({b, c}, 91.0f);
    EXPECT_TRUE(m.edges()[fold].soft);
}

}  // namespace
}  // namespace zelkor
