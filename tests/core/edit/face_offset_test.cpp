// Face offset: the destructive offset into side quads and a cap, the outline of one face and
// of a flat surface, the outer boundary of a face set, and refusals that keep the face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/mesh/mesh.h"
#include "tests/core/edit/edit_fixtures.h"

namespace zelkor {
namespace {

std::uint32_t rectangle(Mesh& m, float w, float h) {
    return testing::add_face(m, {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}});
}

void expect_box(const std::vector<Vec3>& ring, float x0, float y0, float x1, float y1) {
    ASSERT_FALSE(ring.empty());
    float lx = 1e9f, ly = 1e9f, hx = -1e9f, hy = -1e9f;
    for (const Vec3& p : ring) {
        lx = std::min(lx, p.x);
        ly = std::min(ly, p.y);
        hx = std::max(hx, p.x);
        hy = std::max(hy, p.y);
        EXPECT_NEAR(p.z, 0.0f, 1e-6f);
    }
    EXPECT_NEAR(lx, x0, 1e-5f);
    EXPECT_NEAR(ly, y0, 1e-5f);
    EXPECT_NEAR(hx, x1, 1e-5f);
    EXPECT_NEAR(hy, y1, 1e-5f);
}

std::vector<Vec3> ring_points(const Mesh& m, std::uint32_t f) {
    std::vector<Vec3> out;
    for (std::uint32_t v : m.face_vertices(f)) out.push_back(m.vertices()[v].position());
    return out;
}

// Inward the cap stands on the moved outline; outward it keeps the rectangle's own outline
// and the quads ring it, so no face lies on another: the faces tile the outer outline, all
// facing the way the rectangle did.
TEST(OffsetFace, RectangleGivesCapFourQuadsAndSoftSeamConnectors) {
    for (const auto& [distance, x0, y0, x1, y1] : {std::tuple{0.25f, 0.25f, 0.25f, 1.75f, 0.75f},
                                                   std::tuple{-0.25f, 0.0f, 0.0f, 2.0f, 1.0f}}) {
        Mesh m;
        const std::uint32_t f = rectangle(m, 2, 1);
        FaceExtras extras;
        extras.back_material = 4;
        extras.casts_shadows = 0;
        m.set_face_material(f, 3);
        m.set_face_layer(f, 2);
        m.set_face_extras(f, extras);
        const std::optional<std::uint32_t> cap = m.offset_face(f, distance);
        ASSERT_TRUE(cap.has_value());
        EXPECT_FALSE(m.faces()[f].alive);
        EXPECT_EQ(m.count_alive_faces(), 5u);
        EXPECT_EQ(m.face_vertices(*cap).size(), 4u);
        expect_box(ring_points(m, *cap), x0, y0, x1, y1);
        EXPECT_NEAR(m.face_area(*cap), (x1 - x0) * (y1 - y0), 1e-5f);
        EXPECT_NEAR(m.faces()[*cap].normal.z, 1.0f, 1e-6f);
        std::uint64_t connectors = 0;
        float area = 0.0f;
        for (std::uint32_t g : m.alive_faces()) {
            area += m.face_area(g);
            EXPECT_NEAR(m.faces()[g].normal.z, 1.0f, 1e-6f) << g;
            EXPECT_EQ(m.faces()[g].material, 3);
            EXPECT_EQ(m.faces()[g].layer, 2);
            EXPECT_EQ(m.faces()[g].extras, extras);
            if (g == *cap) continue;
            EXPECT_EQ(m.face_vertices(g).size(), 4u);
            for (std::uint32_t h : m.face_half_edges(g)) {
                const Edge& e = m.edges()[m.half_edges()[h].edge];
                EXPECT_EQ(e.soft, e.seam);
                connectors += e.soft;
            }
        }
        EXPECT_EQ(connectors, 8u);  // four connectors, each on two side quads
        const float grown = distance < 0.0f ? -distance : 0.0f;
        EXPECT_NEAR(area, (2.0f + 2 * grown) * (1.0f + 2 * grown), 1e-5f);
    }
}

// Outward, a ring that would lie on other faces is refused and the mesh kept: off a box's top
// (a flap of no thickness over the walls' tops), round a face that borders a coplanar one, or
// over a face lying beside it in its plane; clear of that face it is built.
TEST(OffsetFace, OutwardOntoFacesOfTheMeshIsRefused) {
    struct Case {
        const char* name;
        float gap;  // the neighbour's distance from the rectangle in its plane; < 0 for the box
        bool built;
    };
    for (const Case& c :
         {Case{"the top of a box", -1.0f, false},
          Case{"a coplanar neighbour on its side", 0.0f, false},
          Case{"a face 0.1 beside it", 0.1f, false}, Case{"a face 0.5 beside it", 0.5f, true}}) {
        SCOPED_TRACE(c.name);
        Mesh m;
        std::uint32_t f = 0;
        if (c.gap < 0.0f) {
            testing::add_cube(m, 2.0f);
            f = 1;  // the top, facing up
            ASSERT_GT(m.faces()[f].normal.z, 0.99f);
        } else if (c.gap == 0.0f) {
            const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({2, 0, 0});
            const std::uint32_t cc = m.add_vertex({2, 1, 0}), d = m.add_vertex({0, 1, 0});
            const std::uint32_t e = m.add_vertex({3, 0, 0}), g = m.add_vertex({3, 1, 0});
            f = *m.add_quad(a, b, cc, d);
            m.add_quad(b, e, g, cc);
        } else {
            f = rectangle(m, 2, 1);
            testing::add_face(m, {{2 + c.gap, 0, 0}, {4, 0, 0}, {4, 1, 0}, {2 + c.gap, 1, 0}});
        }
        const std::uint64_t vertices = m.vertices().size(), faces = m.count_alive_faces();
        EXPECT_EQ(m.offset_grows_onto_faces(f, -0.2f), !c.built);
        EXPECT_FALSE(m.offset_grows_onto_faces(f, 0.2f));
        EXPECT_EQ(m.offset_face(f, -0.2f).has_value(), c.built);
        if (c.built) {
            EXPECT_EQ(m.count_alive_faces(), faces + 4);
            continue;
        }
        EXPECT_TRUE(m.faces()[f].alive);
        EXPECT_EQ(m.vertices().size(), vertices);
        EXPECT_EQ(m.count_alive_faces(), faces);
        // Inward the same face offsets.
        EXPECT_TRUE(m.offset_face(f, 0.2f).has_value());
    }
}

TEST(OffsetFace, TriangleCapIsANgonAndRefusalsKeepTheFace) {
    Mesh tri;
    const std::uint32_t t = testing::add_face(tri, {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    const auto cap = tri.offset_face(t, 0.5f);
    ASSERT_TRUE(cap.has_value());
    EXPECT_EQ(tri.face_vertices(*cap).size(), 3u);
    EXPECT_EQ(tri.count_alive_faces(), 4u);

    struct Case {
        const char* name;
        std::vector<Vec3> ring;
        float distance;
    };
    const std::vector<Case> cases = {
        {"half the width", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, 0.5f},
        {"beyond half the width", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, 0.75f},
        {"repeated point", {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, 0.1f},
        {"folded corner", {{0, 0, 0}, {2, 0, 0}, {0, 0.0000001f, 0}, {0, 1, 0}}, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        const std::uint32_t f = testing::add_face(m, c.ring);
        const std::uint64_t vertices = m.vertices().size();
        EXPECT_FALSE(m.offset_face(f, c.distance).has_value());
        EXPECT_TRUE(m.faces()[f].alive);
        EXPECT_EQ(m.vertices().size(), vertices);
        EXPECT_EQ(m.count_alive_faces(), 1u);
        std::vector<Vec3> out;
        EXPECT_FALSE(m.offset_face_outline(f, c.distance, out));
    }
    for (const float bad : {std::nanf(""), INFINITY, -INFINITY}) {
        Mesh m;
        const std::uint32_t f = rectangle(m, 2, 1);
        std::vector<Vec3> out{{1, 1, 1}};
        EXPECT_FALSE(m.offset_face(f, bad).has_value());
        EXPECT_FALSE(m.offset_face_outline(f, bad, out));
        EXPECT_FALSE(m.offset_surface_outline(f, bad, out));
        EXPECT_EQ(m.vertices().size(), 4u);
        EXPECT_TRUE(m.faces()[f].alive);
    }
    Mesh none;
    EXPECT_FALSE(none.offset_face(0, 0.1f).has_value());
    std::vector<Vec3> out{{1, 1, 1}};
    EXPECT_FALSE(none.offset_surface_outline(0, 0.1f, out));
    EXPECT_TRUE(out.empty());
}

TEST(OffsetSurfaceOutline, OneFaceMatchesTheFaceOutlineAndAnLOffsetsAsOneRing) {
    Mesh single;
    const std::uint32_t f = rectangle(single, 2, 1);
    std::vector<Vec3> face_out, surface_out;
    ASSERT_TRUE(single.offset_face_outline(f, 0.25f, face_out));
    ASSERT_TRUE(single.offset_surface_outline(f, 0.25f, surface_out));
    EXPECT_EQ(face_out, surface_out);

    // An L of two coplanar faces joined by a soft edge: [0,2]x[0,1] and [0,1]x[1,2].
    Mesh l;
    const std::uint32_t v0 = l.add_vertex({0, 0, 0}), v1 = l.add_vertex({2, 0, 0});
    const std::uint32_t v2 = l.add_vertex({2, 1, 0}), v3 = l.add_vertex({1, 1, 0});
    const std::uint32_t v4 = l.add_vertex({0, 1, 0}), v5 = l.add_vertex({1, 2, 0});
    const std::uint32_t v6 = l.add_vertex({0, 2, 0});
    const std::uint32_t a = *l.add_ngon({v0, v1, v2, v3, v4});
    l.add_quad(v4, v3, v5, v6);
    l.link_shared_edges();
    for (std::uint32_t e = 0; e < l.edges().size(); ++e) {
        if (l.edge_faces(e).size() == 2) l.set_edge_soft(e, 1);
    }
    // The outline keeps the straight corner (0, 1) where the two faces meet on the left.
    const std::vector<Vec3> outline = l.outer_boundary_of_faces({0, 1});
    EXPECT_EQ(outline.size(), 7u);
    std::vector<Vec3> out;
    ASSERT_TRUE(l.offset_surface_outline(a, 0.25f, out));
    ASSERT_GE(out.size(), 6u);
    expect_box(out, 0.25f, 0.25f, 1.75f, 1.75f);
    // Area of the offset L: 1.5 x 0.5 + 0.5 x 1.0.
    float twice = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const Vec3 p = out[i], q = out[(i + 1) % out.size()];
        twice += p.x * q.y - q.x * p.y;
    }
    EXPECT_NEAR(std::fabs(twice) * 0.5f, 1.25f, 1e-4f);
}

TEST(OuterBoundaryOfFaces, PicksTheOuterLoopAroundAHoleEveryTime) {
    // A frame of four quads around a unit hole: outer loop 3 x 3, hole 1 x 1.
    Mesh m;
    std::uint32_t g[4][4];
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) g[y][x] = m.add_vertex({float(x), float(y), 0});
    }
    std::vector<std::uint32_t> faces;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            if (x == 1 && y == 1) continue;
            faces.push_back(*m.add_quad(g[y][x], g[y][x + 1], g[y + 1][x + 1], g[y + 1][x]));
        }
    }
    const std::vector<Vec3> loop = m.outer_boundary_of_faces(faces);
    ASSERT_EQ(loop.size(), 12u);
    expect_box(loop, 0, 0, 3, 3);
    // The start is the lowest vertex id of the loop; the same answer for a reversed list.
    EXPECT_EQ(loop.front(), (Vec3{0, 0, 0}));
    std::vector<std::uint32_t> reversed(faces.rbegin(), faces.rend());
    EXPECT_EQ(m.outer_boundary_of_faces(reversed), loop);
    EXPECT_TRUE(m.outer_boundary_of_faces({}).empty());
    EXPECT_TRUE(m.outer_boundary_of_faces({99}).empty());
}

}  // namespace
}  // namespace zelkor
