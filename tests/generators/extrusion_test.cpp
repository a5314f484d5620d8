// Box and ring extrusion: refusals before any change, caps (polygon or triangles), sides facing
// out of the solid, holes, orientation, areas and volumes.
#include "generators/extrusion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Shared by the tests below. Polygon caps are allowed here, but a concave ring or a ring with
// holes still gets triangles.
ExtrudeOptions closed_options() {
    ExtrudeOptions o;
    o.material = 4;
    o.layer = 2;
    o.convex_ngon_caps = true;
    o.caps = true;
    return o;
}

TEST(Extrusion, BoxHasTwoPolygonCapsAndFourSides) {
    Mesh mesh;
    const ExtrudeResult r = build_box(mesh, {0, 0, 0}, {1, 0}, 2.0f, 3.0f, 1.0f, closed_options());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_STREQ(r.message, "");
    EXPECT_EQ(r.faces.size(), 6u);
    EXPECT_EQ(r.ngon_caps, 2u);
    EXPECT_EQ(r.cap_faces, 2u);
    EXPECT_EQ(r.side_faces, 4u);
    // The area is that of the base, 2 * 3 = 6, not the surface of the box, which would be 22. It
    // equals the volume only because the height is 1.
    EXPECT_FLOAT_EQ(r.area, 6.0f);
    EXPECT_FLOAT_EQ(r.volume, 6.0f);
    EXPECT_NEAR(mesh.signed_volume(), 6.0f, 1e-5f);
    for (std::uint32_t f : r.faces) {
        EXPECT_EQ(mesh.faces()[f].material, 4);
        EXPECT_EQ(mesh.faces()[f].layer, 2);
    }
    // Edges must be linked before counting, so that sides shared by two faces are not taken for
    // naked ones. Zero then means the solid is closed.
    mesh.link_shared_edges();
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
}

TEST(Extrusion, BoxFollowsItsDirectionAndFallsBackToX) {
    // A zero, a non-finite and a too short direction must all give the box along x.
    for (Vec2 direction : {Vec2{0, 0}, Vec2{NAN, 0}, Vec2{1e-7f, 0}}) {
        Mesh mesh;
        const ExtrudeResult r = build_box(mesh, {1, 1, 2}, direction, 2.0f, 1.0f, 1.0f,
                                          closed_options());
        ASSERT_TRUE(r.ok);
        Aabb box;
        ASSERT_TRUE(mesh.compute_aabb(box));
        // The given point is the middle of the base, not a corner or the centre of the solid: x is
        // 1 - 1 to 1 + 1, y is 1 - 0.5 to 1 + 0.5, and z starts at 2.
        EXPECT_FLOAT_EQ(box.min.x, 0.0f);
        EXPECT_FLOAT_EQ(box.max.x, 2.0f);
        EXPECT_FLOAT_EQ(box.min.y, 0.5f);
        EXPECT_FLOAT_EQ(box.max.y, 1.5f);
        EXPECT_FLOAT_EQ(box.min.z, 2.0f);
        EXPECT_FLOAT_EQ(box.max.z, 3.0f);
    }
    Mesh turned;
    // Only the heading of the direction counts. Its length of 5 must not scale the box, whose side
    // of 2 now runs along y.
    ASSERT_TRUE(build_box(turned, {0, 0, 0}, {0, 5}, 2.0f, 1.0f, 1.0f, closed_options()).ok);
    Aabb box;
    ASSERT_TRUE(turned.compute_aabb(box));
    EXPECT_NEAR(box.max.y - box.min.y, 2.0f, 1e-6f);
    EXPECT_NEAR(box.max.x - box.min.x, 1.0f, 1e-6f);
    EXPECT_NEAR(turned.signed_volume(), 2.0f, 1e-5f);
}

TEST(Extrusion, RefusalsLeaveTheMeshUntouched) {
    const std::vector<Vec2> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    struct Case {
        std::vector<std::vector<Vec2>> rings;
        float base, height;
        const char* message;
    };
    // Small values are refused along with zero: a height of 1e-7 is positive but too low, and a
    // point 1e-7 from the first one counts as the same point, leaving two distinct points of
    // three.
    const Case cases[] = {
        {{}, 0, 1, "no rings"},
        {{square}, 0, 0, "height must be finite and positive"},
        {{square}, 0, -1, "height must be finite and positive"},
        {{square}, 0, NAN, "height must be finite and positive"},
        {{square}, 0, INFINITY, "height must be finite and positive"},
        {{square}, NAN, 1, "height must be finite and positive"},
        {{square}, 0, 1e-7f, "height must be finite and positive"},
        {{{{0, 0}, {INFINITY, 0}, {1, 1}}}, 0, 1, "a ring has a non-finite point"},
        {{{{0, 0}, {1, 0}, {1e-7f, 0}}}, 0, 1, "the outer ring needs three distinct points"},
        {{{{0, 0}, {1, 0}, {2, 0}}}, 0, 1, "the outer ring has zero area"},
        {{square, {{0.2f, 0.2f}, {0.4f, 0.2f}}}, 0, 1, "a hole ring needs three distinct points"},
        {{square, {{0.2f, 0.2f}, {NAN, 0.2f}, {0.3f, 0.3f}}}, 0, 1,
         "a ring has a non-finite point"},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        // The revision shows changes that leave the vertex count alone, so a refused call must not
        // move it either.
        const std::uint64_t before = mesh.revision();
        const ExtrudeResult r = extrude_rings(mesh, c.rings, c.base, c.height, closed_options());
        EXPECT_FALSE(r.ok);
        EXPECT_STREQ(r.message, c.message);
        EXPECT_EQ(mesh.vertices().size(), 0u);
        EXPECT_EQ(mesh.revision(), before);
        EXPECT_EQ(r.area, 0.0f);
        EXPECT_EQ(r.volume, 0.0f);
        // The check that needs no mesh must give the same answer as the build, so callers can ask
        // it first.
        EXPECT_STREQ(check_extrusion(c.rings, c.base, c.height), c.message);
    }
    Mesh mesh;
    EXPECT_STREQ(build_box(mesh, {}, {1, 0}, 0.0f, 1.0f, 1.0f, closed_options()).message,
                 "box sides must be positive");
    EXPECT_STREQ(build_box(mesh, {}, {1, 0}, 1.0f, NAN, 1.0f, closed_options()).message,
                 "box sides must be positive");
    EXPECT_STREQ(build_box(mesh, {}, {1, 0}, 1.0f, 1.0f, 0.0f, closed_options()).message,
                 "height must be finite and positive");
    // All three refused boxes used this one mesh, and it must still be empty.
    EXPECT_EQ(mesh.vertices().size(), 0u);
}

TEST(Extrusion, RepeatedClosingPointAndClockwiseOuterGiveTheSameSolid) {
    const std::vector<Vec2> ccw = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
    const std::vector<Vec2> repeated = {{0, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 0}};
    const std::vector<Vec2> cw = {{0, 0}, {0, 1}, {2, 1}, {2, 0}};
    for (const auto& ring : {ccw, repeated, cw}) {
        Mesh mesh;
        const ExtrudeResult r = extrude_ring(mesh, ring, 0.0f, 1.5f, closed_options());
        ASSERT_TRUE(r.ok);
        // Four corners at the bottom and four at the top. Keeping the repeated closing point would
        // make ten vertices and a fifth side of no width.
        EXPECT_EQ(mesh.vertices().size(), 8u);
        EXPECT_EQ(r.side_faces, 4u);
        EXPECT_FLOAT_EQ(r.area, 2.0f);
        EXPECT_FLOAT_EQ(r.volume, 3.0f);
        EXPECT_NEAR(mesh.signed_volume(), 3.0f, 1e-5f);
        // The first face listed is the top cap. It must look up for the clockwise ring too, so the
        // outer ring is turned before the caps are made.
        const Face& top = mesh.faces()[r.faces[0]];
        EXPECT_NEAR(top.normal.z, 1.0f, 1e-6f);
    }
}

TEST(Extrusion, ConcaveRingGetsTriangleCaps) {
    const std::vector<Vec2> ell = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    Mesh mesh;
    const ExtrudeResult r = extrude_ring(mesh, ell, 0.0f, 1.0f, closed_options());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.ngon_caps, 0u);
    // The corner at (1, 1) makes the ring concave. Six points give 6 - 2 = 4 triangles, and there
    // are two caps.
    EXPECT_EQ(r.cap_faces, 8u);
    EXPECT_EQ(r.side_faces, 6u);
    EXPECT_FLOAT_EQ(r.area, 3.0f);
    EXPECT_NEAR(mesh.signed_volume(), 3.0f, 1e-5f);
    mesh.link_shared_edges();
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
}

TEST(Extrusion, HoleSidesFaceIntoTheHole) {
    const std::vector<Vec2> outer = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const std::vector<Vec2> hole = {{1, 1}, {3, 1}, {3, 3}, {1, 3}};  // counter-clockwise given
    Mesh mesh;
    const ExtrudeResult r = extrude_rings(mesh, {outer, hole}, 1.0f, 2.0f, closed_options());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.ngon_caps, 0u);
    EXPECT_EQ(r.side_faces, 8u);
    // 4 * 4 less the 2 * 2 hole is 12, and a height of 2 makes the volume 24. The base at z = 1
    // has no effect on either.
    EXPECT_FLOAT_EQ(r.area, 12.0f);
    EXPECT_FLOAT_EQ(r.volume, 24.0f);
    // Hole sides wound the wrong way would change this sum, although the reported volume above
    // could still be right.
    EXPECT_NEAR(mesh.signed_volume(), 24.0f, 1e-4f);
    // The hole's side quads are the last four faces; each normal points at the hole's centre.
    for (std::size_t k = r.faces.size() - 4; k < r.faces.size(); ++k) {
        const std::uint32_t f = r.faces[k];
        const Vec3 c = mesh.face_center(f);
        const Vec3 n = mesh.faces()[f].normal;
        // Sign of the offset from the hole's centre times the normal. For the side at x = 1 the
        // offset is -1 and the normal is +1 in x, which gives -1: it faces the hole.
        EXPECT_LT((c.x - 2.0f) * n.x + (c.y - 2.0f) * n.y, 0.0f);
    }
    mesh.link_shared_edges();
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
}

TEST(Extrusion, OpenTubeHasNoCaps) {
    ExtrudeOptions o = closed_options();
    // The polygon cap option is still on, but without caps it has no effect, and the face list
    // holds only the sides.
    o.caps = false;
    Mesh mesh;
    const ExtrudeResult r =
        extrude_ring(mesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0.0f, 1.0f, o);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.cap_faces, 0u);
    EXPECT_EQ(r.ngon_caps, 0u);
    EXPECT_EQ(r.side_faces, 4u);
    EXPECT_EQ(r.faces.size(), 4u);
}

TEST(Extrusion, ZeroAreaHoleIsNotRefused) {
    Mesh mesh;
    // The hole's points are distinct but lie on one line. It passes the check for three points and
    // takes nothing off the area, whereas an outer ring of that shape would be refused.
    const ExtrudeResult r = extrude_rings(
        mesh, {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {2, 1}, {3, 1}}}, 0.0f, 1.0f,
        closed_options());
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_FLOAT_EQ(r.area, 16.0f);
}

}  // namespace
}  // namespace zelkor
