// Intersecting faces: crossing squares, parallel and apart pairs, tiny overlaps, and the line
// clipping helpers.
#include "core/edit/intersect_faces.h"

#include <gtest/gtest.h>

#include "core/mesh/mesh.h"
#include "edit_fixtures.h"

namespace zelkor {
namespace {

using testing::add_face;

TEST(IntersectFaces, TwoSquaresCrossingAtRightAngles) {
    Mesh m;
    const std::uint32_t a =
        add_face(m, {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}});
    const std::uint32_t b =
        add_face(m, {{0, -0.5f, -0.5f}, {0, 0.5f, -0.5f}, {0, 0.5f, 0.5f}, {0, -0.5f, 0.5f}});
    // The planes z = 0 and x = 0 meet along the y axis, and both squares cover it from y = -0.5 to
    // 0.5. That one shared segment cuts each square in two, so two faces become four.
    const IntersectResult r = m.intersect_faces({a, b});
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.crossings, 1u);
    EXPECT_EQ(r.faces_split, 2u);
    EXPECT_EQ(m.count_alive_faces(), 4u);
}

TEST(IntersectFaces, PairsThatDoNotCross) {
    Mesh m;
    const std::uint32_t a = add_face(m, testing::square(0, 0, 1, 0));
    const std::uint32_t b = add_face(m, testing::square(0, 0, 1, 1));     // parallel
    const std::uint32_t c = add_face(m, testing::square(0.2f, 0, 1, 0));  // coplanar
    // A wall far away from a along the x axis: the planes cross but the polygons do not meet.
    const std::uint32_t d =
        add_face(m, {{5, 0, -1}, {5, 1, -1}, {5, 1, 1}, {5, 0, 1}});
    // A wall touching a's corner by 0.0005 only.
    const std::uint32_t e =
        add_face(m, {{0.9995f, -1, -1}, {0.9995f, -1, 1}, {0.9995f, 0.0005f, 1}, {0.9995f, 0.0005f, -1}});
    const std::uint64_t faces = m.count_alive_faces();
    // Parallel and coplanar planes give no single line to cut along, and listing a twice must not
    // make it cross itself.
    EXPECT_EQ(m.intersect_faces({a, b, c, a}).ok, 0);
    EXPECT_EQ(m.intersect_faces({a, d}).ok, 0);
    EXPECT_EQ(m.intersect_faces({a, e}).ok, 0);
    // Id 99 names no face here, which leaves a with nothing to pair with.
    EXPECT_EQ(m.intersect_faces({a, 99}).ok, 0);
    // The four calls share one mesh, so this count also shows that none of them left a partial
    // split behind.
    EXPECT_EQ(m.count_alive_faces(), faces);
}

TEST(IntersectFaces, WithOutsidePolygons) {
    Mesh m;
    const std::uint32_t a =
        add_face(m, {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}});
    // The outside polygons only cut: the first halves a and is not added as a face, and the
    // second, with two points, has no plane and adds no crossing.
    const IntersectResult r = m.intersect_faces_with_polygons(
        {a}, {{{0, -0.5f, -0.5f}, {0, 0.5f, -0.5f}, {0, 0.5f, 0.5f}, {0, -0.5f, 0.5f}},
              {{0, 0, 0}, {1, 1, 1}}});
    EXPECT_EQ(r.crossings, 1u);
    EXPECT_EQ(r.faces_split, 1u);
    EXPECT_EQ(m.count_alive_faces(), 2u);
}

TEST(IntersectFaces, ClipAndOverlap) {
    const std::vector<Vec2> unit = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Interval ends are parameters along the direction: from x = -1 with step 1, the line enters
    // at x = 0 (t = 1) and leaves at x = 1 (t = 2).
    EXPECT_EQ(clip_line_to_ring(unit, {-1, 0.5f}, {1, 0}), (std::vector<LineInterval>{{1, 2}}));
    // Touching only at a corner: both crossings merge, no interval.
    EXPECT_TRUE(clip_line_to_ring(unit, {-1, 1}, {1, -1}).empty());
    EXPECT_TRUE(clip_line_to_ring(unit, {-1, 5}, {1, 0}).empty());
    const std::vector<LineInterval> a = {{0, 2}, {3, 5}};
    const std::vector<LineInterval> b = {{1, 4}};
    EXPECT_EQ(overlap_intervals(a, b, 0.001f), (std::vector<LineInterval>{{1, 2}, {3, 4}}));
    // The common part, 1.9995 to 2, is 0.0005 long, below the 0.001 minimum.
    EXPECT_TRUE(overlap_intervals(a, {{1.9995f, 2.5f}}, 0.001f).empty());
    FacePolygon p;
    EXPECT_FALSE(FacePolygon::from_points({{0, 0, 0}, {1, 0, 0}}, p));
    // Three points on one line span no area, so they define no normal.
    EXPECT_FALSE(FacePolygon::from_points({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, p));
    EXPECT_TRUE(FacePolygon::from_points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, p));
}

}  // namespace
}  // namespace zelkor
