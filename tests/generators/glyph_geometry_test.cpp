// Text letter geometry: solids, flat letters and outlines.
#include "generators/glyph_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

const std::vector<Vec2> kOuter = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
const std::vector<Vec2> kHole = {{1, 3}, {3, 3}, {3, 1}, {1, 1}};  // clockwise

std::vector<Vec2> reversed(std::vector<Vec2> r) {
    std::reverse(r.begin(), r.end());
    return r;
}

TEST(GlyphGeometry, SolidLetterWithAHoleIsClosed) {
    for (const bool flip : {false, true}) {
        Mesh mesh;
        const std::int64_t first = build_glyph_solid(mesh, flip ? reversed(kOuter) : kOuter,
                                                     {flip ? reversed(kHole) : kHole}, 1.0f, 0.1f);
        ASSERT_GE(first, 0);
        EXPECT_LT(mesh.faces()[static_cast<std::size_t>(first)].normal.z, -0.99f);
        EXPECT_NEAR(mesh.signed_volume(), 12.0f * 0.1f, 1e-4f) << flip;
        EXPECT_EQ(mesh.naked_edge_count(), 0u) << flip;
        // 8 cap triangles a side, 8 + 8 wall triangles.
        EXPECT_EQ(mesh.count_alive_faces(), 32u);
        // The hole's walls face into the hole: a wall on x = 1 faces +x... toward the hole centre.
        bool found = false;
        for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
            const auto ring = mesh.face_vertices(f);
            if (ring.size() != 3) continue;
            bool on_wall = true;
            for (const auto v : ring) on_wall = on_wall && mesh.vertices()[v].x == 1.0f;
            if (!on_wall) continue;
            found = true;
            EXPECT_GT(mesh.faces()[f].normal.x, 0.99f);
        }
        EXPECT_TRUE(found);
    }
}

TEST(GlyphGeometry, FlatLetterSoftensItsInnerEdges) {
    Mesh mesh;
    std::vector<Vec2> closed = kOuter;
    closed.push_back(kOuter[0]);  // a repeated closing point is dropped
    const std::int64_t first = build_glyph_face(mesh, closed, {}, 2.0f);
    ASSERT_GE(first, 0);
    EXPECT_EQ(mesh.count_alive_faces(), 2u);
    EXPECT_EQ(mesh.count_alive_vertices(), 4u);
    std::uint64_t soft = 0, hard = 0;
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
        if (!mesh.edges()[e].alive) continue;
        (mesh.edges()[e].soft ? soft : hard) += 1;
    }
    EXPECT_EQ(soft, 1u);
    EXPECT_EQ(hard, 4u);
}

TEST(GlyphGeometry, OutlinesAndNothingBuilt) {
    Mesh mesh;
    EXPECT_EQ(build_glyph_outline(mesh, kOuter, {kHole}, 0.0f, 0.01f), 8u);
    EXPECT_EQ(build_glyph_outline(mesh, {{0, 0}, {1, 0}}, {}, 0.0f, 0.01f), 2u);
    Mesh empty;
    EXPECT_EQ(build_glyph_solid(empty, kOuter, {}, 0.0f, 0.0f), -1);
    EXPECT_EQ(build_glyph_solid(empty, kOuter, {}, 0.0f, NAN), -1);
    EXPECT_EQ(build_glyph_solid(empty, kOuter, {}, NAN, 1.0f), -1);
    EXPECT_EQ(build_glyph_solid(empty, {{0, 0}, {NAN, 0}, {1, 1}}, {}, 0.0f, 1.0f), -1);
    EXPECT_EQ(build_glyph_solid(empty, kOuter, {{{1, 1}, {INFINITY, 1}, {2, 2}}}, 0.0f, 1.0f), -1);
    EXPECT_EQ(build_glyph_solid(empty, {{0, 0}, {1, 0}}, {}, 0.0f, 1.0f), -1);
    EXPECT_EQ(build_glyph_face(empty, kOuter, {}, NAN), -1);
    EXPECT_EQ(build_glyph_face(empty, {{0, 0}, {1, 0}}, {}, 0.0f), -1);
    EXPECT_EQ(build_glyph_outline(empty, kOuter, {}, 0.0f, 0.0f), 0u);
    EXPECT_EQ(build_glyph_outline(empty, kOuter, {}, 0.0f, NAN), 0u);
    EXPECT_EQ(build_glyph_outline(empty, kOuter, {}, NAN, 0.01f), 0u);
    EXPECT_EQ(build_glyph_outline(empty, {{0, 0}}, {}, 0.0f, 0.01f), 0u);
    EXPECT_EQ(empty.faces().size(), 0u);
    EXPECT_EQ(empty.vertices().size(), 0u);
    EXPECT_EQ(clean_glyph_ring({{0, 0}, {0, 0.0000001f}, {1, 0}, {0, 0}}).size(), 2u);
}

}  // namespace
}  // namespace zelkor
