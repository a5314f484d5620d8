// Vertex-set transforms of face selections, vertex lists and whole meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"
#include "edit_fixtures.h"

namespace zelkor {
namespace {

using testing::add_face;
using testing::square;

// The tolerance applies to each coordinate separately, not to the distance between the points.
void expect_transformed_near(Vec3 a, Vec3 b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Two unit squares sharing the side x = 1, plus a third face on the far corner (2, 1).
Mesh two_moved_squares() {
    // Vertices are numbered in the order added, 0 to 6, and the tests use those numbers: 1 and 2
    // are the shared corners, 4 is (2, 0, 0), 5 is (2, 1, 0) and 6 is the triangle's free tip.
    // Faces 0 and 1 are the squares and face 2 is the triangle.
    Mesh mesh;
    const std::uint32_t a = mesh.add_vertex({0, 0, 0}), b = mesh.add_vertex({1, 0, 0});
    const std::uint32_t c = mesh.add_vertex({1, 1, 0}), d = mesh.add_vertex({0, 1, 0});
    const std::uint32_t e = mesh.add_vertex({2, 0, 0}), g = mesh.add_vertex({2, 1, 0});
    const std::uint32_t h = mesh.add_vertex({3, 1, 1});
    mesh.add_quad(a, b, c, d);
    mesh.add_quad(b, e, g, c);
    mesh.add_triangle(e, h, g);  // not selected, but around moved vertices
    return mesh;
}

// Face 0 is listed twice and corners 1 and 2 belong to both squares, yet each vertex must turn
// once. A second quarter turn would take vertex 4 on from (1, 1) to (0, 0).
TEST(RotateFaces, SharedVerticesMoveOnceAndNeighboursRefresh) {
    Mesh mesh = two_moved_squares();
    const std::uint64_t revision = mesh.revision();
    const float half_pi = 1.5707964f;
    // A vertical axis through the shared corner (1, 0): it stays; five vertices move.
    EXPECT_EQ(mesh.rotate_faces({0, 1, 0}, {1, 0, 0}, {0, 0, 1}, half_pi), 5u);
    EXPECT_GT(mesh.revision(), revision);
    expect_transformed_near(mesh.vertices()[1].position(), {1, 0, 0});
    expect_transformed_near(mesh.vertices()[4].position(), {1, 1, 0});  // (2, 0) turned a quarter
    expect_transformed_near(mesh.vertices()[0].position(), {1, -1, 0});
    // The unselected triangle's normal follows its moved corners.
    const Vec3 stale = mesh.faces()[2].normal;
    // Recomputes the normal on a copy and compares without a tolerance, so the rotation must have
    // refreshed the stored one already. Vertices 4 and 5 moved while 6 stayed, so the triangle
    // really changed its shape.
    Mesh fresh = mesh;
    fresh.update_face_normal(2);
    EXPECT_EQ(fresh.faces()[2].normal, stale);
}

// A zero axis, a zero angle and an unknown face each move nothing, and the revision must then stay
// as it was, so that a call without effect does not look like an edit.
TEST(RotateFaces, NothingToDo) {
    Mesh mesh = two_moved_squares();
    const std::uint64_t revision = mesh.revision();
    EXPECT_EQ(mesh.rotate_faces({0}, {0, 0, 0}, {0, 0, 0}, 1.0f), 0u);
    EXPECT_EQ(mesh.rotate_faces({0}, {0, 0, 0}, {0, 0, 1}, 0.0f), 0u);
    EXPECT_EQ(mesh.rotate_faces({99}, {0, 0, 0}, {0, 0, 1}, 1.0f), 0u);
    EXPECT_EQ(mesh.revision(), revision);
}

TEST(ScaleFaces, MovesOnlyVerticesAwayFromThePivotPlane) {
    Mesh mesh = two_moved_squares();
    const std::uint64_t revision = mesh.revision();
    EXPECT_EQ(mesh.scale_faces({0, 1}, {0, 0, 0}, {1, 1, 1}), 0u);
    EXPECT_EQ(mesh.revision(), revision);
    // Doubling x about the origin leaves vertices 0 and 3 in place, since their x is 0, and moves
    // 1, 2, 4 and 5. The count is of vertices that changed position, not of those selected.
    EXPECT_EQ(mesh.scale_faces({0, 1}, {0, 0, 0}, {2, 1, 1}), 4u);  // x = 0 corners stay
    expect_transformed_near(mesh.vertices()[4].position(), {4, 0, 0});
    expect_transformed_near(mesh.vertices()[0].position(), {0, 0, 0});
}

TEST(ScaleFacesInFrame, StretchesTurnedWallAlongItsOwnAxis) {
    Mesh mesh;
    const float a = 30.0f * 3.14159265f / 180.0f;
    const Vec3 along{std::cos(a), std::sin(a), 0};
    // A wall 4 long and 3 high, turned 30 degrees about z, so its length lies along neither world
    // axis. Scaling world x alone would change its direction as well as its length.
    const std::vector<Vec3> wall{{0, 0, 0}, along * 4.0f, along * 4.0f + Vec3{0, 0, 3}, {0, 0, 3}};
    const std::uint32_t f = add_face(mesh, wall);
    std::vector<Vec3> pts;
    for (std::uint32_t v : mesh.face_vertices(f)) pts.push_back(mesh.vertices()[v].position());
    OrientedBox box;
    ASSERT_TRUE(fit_oriented_box(pts.data(), pts.size(), box));
    // Only the length gets a target: 5 / 4 = 1.25. The height's target of 0 leaves it unscaled,
    // which the distance of 3 from p0 to p3 confirms below.
    const Vec3 factors = box.scale_to_size({5, 0, 0}, 1e-6f);
    EXPECT_NEAR(factors.x, 1.25f, 1e-5f);
    EXPECT_GT(mesh.scale_faces_in_frame({f}, box, factors), 0u);
    const std::vector<std::uint32_t> ring = mesh.face_vertices(f);
    const Vec3 p0 = mesh.vertices()[ring[0]].position();
    const Vec3 p1 = mesh.vertices()[ring[1]].position();
    const Vec3 p3 = mesh.vertices()[ring[3]].position();
    EXPECT_NEAR(distance(p0, p1), 5.0f, 1e-4f);
    EXPECT_NEAR(distance(p0, p3), 3.0f, 1e-4f);
    EXPECT_NEAR(dot(normalize(p1 - p0), along), 1.0f, 1e-5f);  // no shear
    // A default-constructed box moves nothing, even with factors of 2.
    EXPECT_EQ(mesh.scale_faces_in_frame({f}, OrientedBox{}, {2, 2, 2}), 0u);
}

// Here a repeated index is applied once per entry, unlike in rotate_faces: two turns of 45 degrees
// take (2, 0) to (0, 2). Callers who want one turn must pass distinct vertices.
TEST(RotateVertices, RepeatsTurnTwiceAndEmptyListStillTouches) {
    Mesh mesh = two_moved_squares();
    mesh.rotate_vertices({4, 4}, {0, 0, 0}, {0, 0, 1}, 0.7853982f);
    expect_transformed_near(mesh.vertices()[4].position(), {0, 2, 0});
    const std::uint64_t revision = mesh.revision();
    // An empty list moves no vertex but still raises the revision, whereas rotate_faces leaves it
    // alone when nothing moves.
    mesh.rotate_vertices({}, {0, 0, 0}, {0, 0, 1}, 1.0f);
    EXPECT_GT(mesh.revision(), revision);
}

TEST(ScaleUniform, RefusesBadFactorsAndScalesEverything) {
    const float inf = std::numeric_limits<float>::infinity();
    // Zero, negative, infinite and NaN factors are ignored without an error, so the unchanged
    // revision and positions are the evidence of the refusal.
    for (float bad : {0.0f, -2.0f, inf, std::nanf("")}) {
        Mesh mesh = two_moved_squares();
        const std::uint64_t revision = mesh.revision();
        mesh.scale_uniform_about({0, 0, 0}, bad);
        EXPECT_EQ(mesh.revision(), revision);
        expect_transformed_near(mesh.vertices()[4].position(), {2, 0, 0});
    }
    Mesh mesh = two_moved_squares();
    // Marks the triangle's tip dead by hand; it must keep its old position while the living
    // vertices are scaled.
    mesh.vertices().write(6).alive = 0;
    mesh.add_guide({1, 1, 1}, {2, 2, 2}, 0);
    mesh.add_curve({{1, 0, 0}, {1, 2, 0}}, false);
    mesh.notes().push_back(TextNote{{1, 1, 0}, {2, 2, 0}, "n"});
    // The dimension spans 3 units, so after doubling its value is 6, and its offset grows with it
    // from 0.5 to 1.
    Dimension* d = mesh.dimensions().add({0, 0, 0}, {3, 0, 0}, "");
    d->offset = 0.5f;
    d->remeasure();
    const std::uint64_t revision = mesh.revision();
    mesh.scale_uniform_about({0, 0, 0}, 2.0f);
    EXPECT_GT(mesh.revision(), revision);
    expect_transformed_near(mesh.vertices()[4].position(), {4, 0, 0});
    expect_transformed_near(mesh.vertices()[6].position(), {3, 1, 1});  // dead: kept
    expect_transformed_near(mesh.guides()[0].b, {4, 4, 4});
    expect_transformed_near(mesh.curves()[0].points[1], {2, 4, 0});
    expect_transformed_near(mesh.notes()[0].position, {4, 4, 0});
    EXPECT_NEAR(mesh.dimensions()[0].value, 6.0f, 1e-5f);
    EXPECT_NEAR(mesh.dimensions()[0].offset, 1.0f, 1e-6f);
    // A uniform positive scale changes lengths but no directions, so the normal stays exactly +z.
    EXPECT_EQ(mesh.faces()[0].normal, (Vec3{0, 0, 1}));
}

}  // namespace
}  // namespace zelkor
