#include "core/solid/edge_face_map.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/solid/face_probes.h"
#include "solid_fixtures.h"

namespace zelkor {
namespace {

using test::add_box;
using test::box_mesh;
using V = std::vector<std::uint32_t>;
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

TEST(PositionEdgeKey, GridRoundingOrderAndBadPoints) {
    const Vec3 o{0, 0, 0};
    // Within half a grid step of one grid point: one key; neighbouring grid points: two.
    EXPECT_EQ(make_position_edge_key(o, {1.00004f, 0, 0}), make_position_edge_key(o, {0.99996f, 0, 0}));
    EXPECT_FALSE(make_position_edge_key(o, {1.00004f, 0, 0}) ==
                 make_position_edge_key(o, {1.00006f, 0, 0}));
    // Halves round away from zero on both sides.
    const PositionEdgeKey neg = make_position_edge_key({-0.00015f, 0, 0}, o);
    EXPECT_EQ(neg.v[0], -2);
    // Both directions give one key.
    EXPECT_EQ(make_position_edge_key({1, 2, 3}, {3, 2, 1}), make_position_edge_key({3, 2, 1}, {1, 2, 3}));
    // Non-finite points match nothing, not even themselves; huge values saturate.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const PositionEdgeKey bad = make_position_edge_key({nan, 0, 0}, o);
    EXPECT_FALSE(bad.valid);
    EXPECT_FALSE(bad == bad);
    EXPECT_FALSE(make_position_edge_key({std::numeric_limits<float>::infinity(), 0, 0}, o).valid);
    const PositionEdgeKey huge = make_position_edge_key({3e38f, 0, 0}, {-3e38f, 0, 0});
    ASSERT_TRUE(huge.valid);
    EXPECT_EQ(huge.v[0], std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(huge.v[3], std::numeric_limits<std::int64_t>::max());
}

TEST(EdgeFaceMap, LazyLookupsExclusionAndFullBuild) {
    Mesh cube = box_mesh({0, 0, 0}, {1, 1, 1});
    EdgeFaceMap map(cube, {0}, 512);
    // Bottom-front edge (0,0,0)-(1,0,0): bottom (0, excluded) and front (2).
    const V* on = map.faces_on({0, 0, 0}, {1, 0, 0});
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(*on, V{2});
    EXPECT_EQ(map.faces_on({0, 0, 0}, {1, 1, 1}), nullptr);  // no face has the diagonal
    EXPECT_EQ(map.faces_on({0, 0, 0}, {1, 1, 1}), nullptr);  // nor on the second asking
    EXPECT_FALSE(map.complete());
    for (int k = 0; k < 509; ++k) map.faces_on({0, 0, 1}, {1, 0, 1});
    EXPECT_EQ(map.lookups(), 512u);
    EXPECT_FALSE(map.complete());
    on = map.faces_on({0, 0, 1}, {1, 0, 1});  // the 513th builds the whole map
    EXPECT_TRUE(map.complete());
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(*on, (V{1, 2}));
    on = map.faces_on({0, 0, 0}, {0, 1, 0});  // the bottom is excluded, the left face stays
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(*on, V{4});
    EXPECT_EQ(map.faces_on({0, 0, 0}, {1, 1, 1}), nullptr);
    EdgeFaceMap never(cube, {}, kNever);
    for (int k = 0; k < 2000; ++k) never.faces_on({0, 0, 0}, {1, 0, 0});
    EXPECT_FALSE(never.complete());
}

TEST(EdgeFaceMap, WalksClosureAndLooseness) {
    Mesh m;
    add_box(m, {0, 0, 0}, {1, 1, 1});
    // A loose square lying on the top face, and an open box elsewhere.
    const std::uint32_t square = *m.add_ngon({m.add_vertex({0.25f, 0.25f, 1}), m.add_vertex({0.75f, 0.25f, 1}),
                                              m.add_vertex({0.75f, 0.75f, 1}), m.add_vertex({0.25f, 0.75f, 1})});
    const V open = add_box(m, {5, 5, 5}, {6, 6, 6}, 0, 1u << 1);
    EdgeFaceMap map(m, {}, 512);
    const V solid = collect_connected_faces(m, 3, map, 0);
    EXPECT_EQ(solid, (V{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(faces_closed_in(m, solid, map));
    EXPECT_FALSE(face_is_loose(m, 1, map));
    EXPECT_TRUE(face_is_loose(m, square, map));
    EXPECT_EQ(collect_connected_faces(m, square, map, 0), V{square});
    const V open_solid = collect_connected_faces(m, open[0], map, 0);
    EXPECT_EQ(open_solid.size(), 5u);
    EXPECT_FALSE(faces_closed_in(m, open_solid, map));
    bool truncated = false;
    EXPECT_EQ(collect_connected_faces(m, 0, map, 3, &truncated).size(), 3u);
    EXPECT_TRUE(truncated);
    truncated = false;
    collect_connected_faces(m, 0, map, 0, &truncated);
    EXPECT_FALSE(truncated);
}

TEST(PatchOutline, LoopsHolesAndCoplanarPatches) {
    Mesh m;
    const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({1, 0, 0}),
                        c = m.add_vertex({1, 1, 0}), d = m.add_vertex({0, 1, 0}),
                        e = m.add_vertex({2, 1, 0}), f = m.add_vertex({2, 2, 0}),
                        g = m.add_vertex({1, 2, 0});
    const std::uint32_t sq = *m.add_ngon({a, b, c, d});
    const std::uint32_t corner = *m.add_ngon({c, e, f, g});  // touches sq at c only
    const std::vector<Vec3> one = patch_outline(m, {sq});
    EXPECT_EQ(one, face_positions(m, sq));
    EXPECT_TRUE(patch_outline(m, {sq, corner}).empty());
    // Two triangles making the square: the outline is the square's four corners.
    Mesh t;
    const std::uint32_t p = t.add_vertex({0, 0, 0}), q = t.add_vertex({1, 0, 0}),
                        r = t.add_vertex({1, 1, 0}), s = t.add_vertex({0, 1, 0});
    t.add_triangle(p, q, r);
    t.add_triangle(p, r, s);
    EXPECT_EQ(patch_outline(t, {0, 1}).size(), 4u);

    // A box whose top is two coplanar triangles: their patch outline is the top square.
    Mesh box;
    std::vector<std::uint32_t> cs(8, kNoId);
    add_box(box, {0, 0, 0}, {1, 1, 1}, 0, 1u << 1, &cs);
    box.add_triangle(cs[4], cs[5], cs[7]);
    box.add_triangle(cs[4], cs[7], cs[6]);
    box.link_shared_edges();
    const V solid{0, 1, 2, 3, 4, 5, 6};
    V patch;
    const std::vector<Vec3> top = coplanar_patch_outline(box, solid, 5, patch);
    EXPECT_EQ(patch, (V{5, 6}));
    EXPECT_EQ(top.size(), 4u);
    EXPECT_NEAR(ring_area(top), 1.0f, 1e-5f);
    // A host alone in its plane is refused.
    EXPECT_TRUE(coplanar_patch_outline(box, solid, 0, patch).empty());
    EXPECT_EQ(patch, V{0});
}

}  // namespace
}  // namespace zelkor
