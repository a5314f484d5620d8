// Corner splits: new edges between corners with every old side keeping its twin.
#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh.h"
#include "edit_fixtures.h"

namespace zelkor {
namespace {

// A hexagon (face 0, vertices 0..5) with a triangle on each side, all linked.
Mesh ringed_hexagon() {
    Mesh m;
    std::vector<std::uint32_t> hex, out;
    for (int i = 0; i < 6; ++i) {
        const float a = static_cast<float>(i) * 3.14159265f / 3.0f;
        hex.push_back(m.add_vertex({std::cos(a), std::sin(a), 0}));
    }
    // The outer points sit at radius 2, turned half a step (30 degrees), so each faces the middle
    // of one hexagon side. They take ids 6 to 11.
    for (int i = 0; i < 6; ++i) {
        const float a = (static_cast<float>(i) + 0.5f) * 3.14159265f / 3.0f;
        out.push_back(m.add_vertex({2 * std::cos(a), 2 * std::sin(a), 0}));
    }
    m.add_ngon(hex);
    // Each triangle runs its shared side against the hexagon, as two linked faces must: for i = 0
    // the hexagon goes 0 to 1 and face 1 is the ring 1, 0, 6. Face i + 1 therefore lies on the
    // side from corner i to the next.
    for (int i = 0; i < 6; ++i) m.add_triangle(hex[(i + 1) % 6], hex[i], out[i]);
    m.link_shared_edges();
    return m;
}

// The old face keeps the run from the first named corner to the second, here 0 to 3, and the new
// face takes the rest, from 3 round to 0. Material, visibility and extras are set beforehand to
// see that the new face inherits them.
TEST(CornerSplits, HexagonIntoTwoQuadsKeepingItsNeighbours) {
    Mesh m = ringed_hexagon();
    m.set_face_material(0, 4);
    m.hide_face(0);
    FaceExtras extras;
    extras.back_material = 8;
    m.set_face_extras(0, extras);
    const std::uint64_t naked = m.count_naked_edges();
    const std::uint64_t half_edges = m.half_edges().size();
    const std::uint64_t edges = m.edges().size();
    const Mesh::SplitResult r = m.split_face_at_corners(0, 0, 3);
    ASSERT_EQ(r.ok, 1);
    EXPECT_EQ(m.face_vertices(0), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(m.face_vertices(r.id), (std::vector<std::uint32_t>{3, 4, 5, 0}));
    // The cut adds one edge with a half-edge for each face and no vertex, so the number of naked
    // edges can't change.
    EXPECT_EQ(m.edges().size(), edges + 1);
    EXPECT_EQ(m.half_edges().size(), half_edges + 2);
    EXPECT_EQ(m.count_naked_edges(), naked);
    // The hexagon was each triangle's only neighbour, so afterwards only one of its two halves may
    // appear there.
    for (std::uint32_t f = 1; f <= 6; ++f) {
        for (std::uint32_t g : m.adjacent_faces(f)) EXPECT_TRUE(g == 0 || g == r.id);
    }
    EXPECT_EQ(m.faces()[r.id].material, 4);
    EXPECT_EQ(m.faces()[r.id].visible, 0);
    EXPECT_EQ(m.faces()[r.id].extras, extras);
    EXPECT_NEAR(m.faces()[r.id].normal.z, 1.0f, 1e-6f);
    // A hexagon of radius 1 has the area 3 * sqrt(3) / 2, about 2.598, which the two halves must
    // share without loss.
    EXPECT_NEAR(m.face_area(0) + m.face_area(r.id), 1.5f * std::sqrt(3.0f), 1e-5f);
    testing::expect_sides_consistent(m, 0);
    testing::expect_sides_consistent(m, r.id);
}

TEST(CornerSplits, ARepeatedCornerCountsAtItsLastPosition) {
    Mesh m;
    // A square whose ring runs up a slit to (1, 1) and back through (1, 2).
    std::vector<std::uint32_t> ring;
    for (Vec3 p : std::vector<Vec3>{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 2, 0}, {1, 1, 0}}) {
        ring.push_back(m.add_vertex(p));
    }
    // The same vertex id goes in again, so ring[3] stands at positions 3 and 5, either side of the
    // slit's tip.
    ring.push_back(ring[3]);
    ring.push_back(m.add_vertex({0, 2, 0}));
    const std::uint32_t f = *m.add_ngon(ring);
    m.faces().write(f).layer = kInvalidLayer;
    // Counted from position 5, the run to ring[0] is three corners long and the slit stays whole
    // in the new face. Counted from position 3 it would be five corners long and carry the slit
    // with it.
    const Mesh::SplitResult r = m.split_face_at_corners(f, ring[3], ring[0]);
    ASSERT_EQ(r.ok, 1);
    EXPECT_EQ(m.face_vertices(f), (std::vector<std::uint32_t>{ring[3], ring[6], ring[0]}));
    EXPECT_EQ(m.face_vertices(r.id),
              (std::vector<std::uint32_t>{ring[0], ring[1], ring[2], ring[3], ring[4], ring[3]}));
    EXPECT_EQ(m.faces()[r.id].layer, kInvalidLayer) << "a face on no layer stays on none";
}

TEST(CornerSplits, RefusalsChangeNothing) {
    Mesh m = ringed_hexagon();
    // Erased before the revision is read, so that the dead face is in place and the erase itself
    // doesn't count as a change.
    m.erase_face(6);
    const std::uint64_t revision = m.revision();
    const std::uint64_t half_edges = m.half_edges().size();
    EXPECT_EQ(m.split_face_at_corners(0, 0, 1).ok, 0);   // neighbours
    EXPECT_EQ(m.split_face_at_corners(0, 5, 0).ok, 0);   // neighbours across the wrap
    EXPECT_EQ(m.split_face_at_corners(0, 2, 2).ok, 0);   // one corner
    EXPECT_EQ(m.split_face_at_corners(0, 0, 99).ok, 0);  // not a corner
    // Any two corners of a triangle are neighbours, so no cut between corners exists.
    EXPECT_EQ(m.split_face_at_corners(1, 0, 1).ok, 0);   // a triangle
    EXPECT_EQ(m.split_quad_at_corner(1, 0).ok, 0);
    EXPECT_EQ(m.split_quad_at_corner(0, 0).ok, 0);       // six sides
    EXPECT_EQ(m.split_face_at_corners(77, 0, 3).ok, 0);  // beyond the faces
    EXPECT_EQ(m.split_quad_at_corner(kNoId, 0).ok, 0);
    EXPECT_EQ(m.split_face_at_corners(6, 0, 2).ok, 0);   // dead
    EXPECT_EQ(m.revision(), revision);
    EXPECT_EQ(m.half_edges().size(), half_edges);
}

TEST(CornerSplits, QuadAtACorner) {
    Mesh m;
    testing::add_cube(m, 1.0f);
    const std::uint64_t naked = m.count_naked_edges();
    // The second corner of the ring 0 2 3 1 is vertex 2; the quad is cut from there to the
    // opposite corner, vertex 1. The old face keeps the half that starts at the named corner.
    const std::uint32_t v = m.face_vertices(0)[1];
    const Mesh::SplitResult r = m.split_quad_at_corner(0, v);
    ASSERT_EQ(r.ok, 1);
    EXPECT_EQ(m.face_vertices(0).size(), 3u);
    EXPECT_EQ(m.face_vertices(r.id).size(), 3u);
    // The bottom ring 0 2 3 1 split at its corner 2.
    EXPECT_EQ(m.face_vertices(0), (std::vector<std::uint32_t>{2, 3, 1}));
    EXPECT_EQ(m.face_vertices(r.id), (std::vector<std::uint32_t>{1, 0, 2}));
    EXPECT_EQ(m.count_naked_edges(), naked);
    EXPECT_NEAR(m.signed_volume(), 1.0f, 1e-6f);
    EXPECT_EQ(m.split_quad_at_corner(1, 99).ok, 0) << "not a corner";
}

}  // namespace
}  // namespace zelkor
