// Text letter geometry: solids, flat letters and outlines.
#include "generators/glyph_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh.h"
#include "support/edge_signatures.h"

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

// Letters built one after another with the naked-edge list kept across them make the same
// mesh as letters that each scan the whole mesh: on a mesh that starts with open pieces (two
// loose triangles on one segment, which the first letter's stitch pairs, and a square the
// first flat letter shares a side with), flat letters side by side (each stitched to the one
// before) and solid ones (closed alone).
TEST(GlyphGeometry, TheKeptNakedEdgeListStitchesAsTheWholeMeshScanDoes) {
    for (const bool solid : {false, true}) {
        SCOPED_TRACE(solid ? "solid letters" : "flat letters");
        Mesh scanned, listed;
        for (Mesh* m : {&scanned, &listed}) {
            const auto a = m->add_vertex({-4, -4, 0}), b = m->add_vertex({-2, -4, 0}),
                       c = m->add_vertex({-2, -2, 0}), d = m->add_vertex({-2, -2, 0}),
                       e = m->add_vertex({-2, -4, 0}), f = m->add_vertex({0, -3, 0});
            ASSERT_TRUE(m->add_triangle(a, b, c));
            ASSERT_TRUE(m->add_triangle(d, e, f));
            const auto p = m->add_vertex({-4, 0, 0}), q = m->add_vertex({0, 0, 0}),
                       r = m->add_vertex({0, 4, 0}), s = m->add_vertex({-4, 4, 0});
            ASSERT_TRUE(m->add_quad(p, q, r, s));
        }
        std::vector<std::uint32_t> naked = listed.naked_edges();
        ASSERT_EQ(naked.size(), 10u);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            const auto moved = [&](std::vector<Vec2> ring) {
                for (Vec2& p : ring) p.x += 4.0f * static_cast<float>(i);
                return ring;
            };
            const std::vector<Vec2> outer = moved(kOuter);
            const std::vector<std::vector<Vec2>> holes{moved(kHole)};
            if (solid) {
                ASSERT_GE(build_glyph_solid(scanned, outer, holes, 0.0f, 0.5f), 0);
                ASSERT_GE(build_glyph_solid(listed, outer, holes, 0.0f, 0.5f, &naked), 0);
            } else {
                ASSERT_GE(build_glyph_face(scanned, outer, holes, 0.0f), 0);
                ASSERT_GE(build_glyph_face(listed, outer, holes, 0.0f, &naked), 0);
            }
            EXPECT_EQ(naked, listed.naked_edges());
            EXPECT_EQ(test::edge_signatures(listed), test::edge_signatures(scanned));
        }
        // The triangles' shared segment is stitched; flat letters: eight open sides each, less
        // the five sides between neighbours (two each) and the one shared with the square.
        EXPECT_EQ(naked.size(), solid ? 4u + 4u : 4u + 3u + 6u * 8u - 5u * 2u - 1u);
    }
}

}  // namespace
}  // namespace zelkor
