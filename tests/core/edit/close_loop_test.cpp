// Closing drawn loops into faces: a simple loop (repeated end point, reused vertices), the
// out-of-plane and collinear refusals that change nothing, a figure-eight cut at its
// crossing, an island reached along a cut, and the close-loop
// command's upward orientation.
#include "core/edit/close_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "tests/core/edit/edit_fixtures.h"

namespace zelkor {
namespace {

using testing::square;

constexpr float kTol = 1e-4f;

TEST(AddFaceFromPoints, SimpleLoops) {
    struct Case {
        const char* what;
        std::vector<Vec3> points;
        bool made;
        std::size_t corners;
    };
    const Case cases[] = {
        {"square", square(0, 0, 1), true, 4},
        {"repeated first point", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, true, 4},
        {"repeated neighbours", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true, 3},
        {"two points", {{0, 0, 0}, {1, 0, 0}}, false, 0},
        {"collapses to two", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0.00005f}}, false, 0},
        {"not flat", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.01f}, {0, 1, 0}}, false, 0},
        {"not a number", {{0, 0, 0}, {1, 0, 0}, {std::nanf(""), 1, 0}}, false, 0},
    };
    for (const Case& c : cases) {
        Mesh m;
        const auto face = m.add_face_from_points(c.points, kTol, kTol);
        EXPECT_EQ(face.has_value(), c.made) << c.what;
        EXPECT_EQ(m.count_alive_faces(), c.made ? 1u : 0u) << c.what;
        if (face) {
            EXPECT_EQ(m.face_vertices(*face).size(), c.corners) << c.what;
        }
    }
}

TEST(CloseLoop, SquareReusesNearbyVertex) {
    Mesh m;
    const std::uint32_t existing = m.add_vertex({1.00005f, 0, 0});
    const std::vector<std::uint32_t> faces = m.close_loop_into_faces(square(0, 0, 1), kTol, kTol);
    ASSERT_EQ(faces.size(), 1u);
    const std::vector<std::uint32_t> ring = m.face_vertices(faces[0]);
    EXPECT_EQ(ring.size(), 4u);
    EXPECT_EQ(ring[1], existing);
    EXPECT_EQ(m.vertices().size(), 4u);
    // The end point repeated within the tolerance is dropped.
    Mesh again;
    std::vector<Vec3> closed = square(0, 0, 1);
    closed.push_back({0.00005f, 0, 0});
    EXPECT_EQ(again.close_loop_into_faces(closed, kTol, kTol).size(), 1u);
    EXPECT_EQ(again.vertices().size(), 4u);
}

TEST(CloseLoop, RefusalsChangeNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::vector<Vec3> points;
        float tolerance;
    };
    const Case cases[] = {
        {"out of plane", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.001f}, {0, 1, 0}}, kTol},
        {"collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, kTol},
        {"two points", {{0, 0, 0}, {1, 0, 0}}, kTol},
        {"three with the last on the first", {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, kTol},
        {"infinite point", {{0, 0, 0}, {inf, 0, 0}, {0, 1, 0}}, kTol},
        {"tolerance not a number", square(0, 0, 1), std::nanf("")},
    };
    for (const Case& c : cases) {
        Mesh m;
        m.add_vertex({5, 5, 5});
        EXPECT_TRUE(m.close_loop_into_faces(c.points, c.tolerance, kTol).empty()) << c.what;
        EXPECT_EQ(m.vertices().size(), 1u) << c.what;
        EXPECT_EQ(m.faces().size(), 0u) << c.what;
    }
}

TEST(CloseLoop, FigureEightMeetsAtNewCrossingVertex) {
    Mesh m;
    const std::vector<Vec3> loop = {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}};
    const std::vector<std::uint32_t> faces = m.close_loop_into_faces(loop, kTol, kTol);
    ASSERT_EQ(faces.size(), 2u);
    std::vector<std::uint32_t> crossing;
    for (std::uint32_t f : faces) {
        const std::vector<std::uint32_t> ring = m.face_vertices(f);
        EXPECT_EQ(ring.size(), 3u);
        EXPECT_NEAR(m.face_area(f), 1.0f, 1e-5);
        for (std::uint32_t v : ring) {
            const Vec3 p = m.vertices()[v].position();
            const bool input = std::find(loop.begin(), loop.end(), p) != loop.end();
            if (!input) crossing.push_back(v);
        }
    }
    ASSERT_EQ(crossing.size(), 2u);
    EXPECT_EQ(crossing[0], crossing[1]);  // one vertex shared by both faces
    EXPECT_NEAR(m.vertices()[crossing[0]].x, 1.0f, 1e-5);
    EXPECT_NEAR(m.vertices()[crossing[0]].y, 1.0f, 1e-5);
    EXPECT_EQ(m.vertices().size(), 5u);  // the four input points kept exactly
}

TEST(CloseLoop, IslandReachedAlongACutGivesTwoFaces) {
    Mesh m;
    // Round the outer square, in along a cut to an island, round it and back out. The cut is
    // a bridge of the outer region's cycle (both its ends meet three edges), so the region
    // has no hole and stays one face; the island is a face of its own.
    const std::vector<Vec3> loop = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 5, 0},
                                    {3, 5, 0}, {3, 3, 0},  {7, 3, 0},   {7, 7, 0},  {3, 7, 0},
                                    {3, 5, 0}, {0, 5, 0}};
    const std::vector<std::uint32_t> faces = m.close_loop_into_faces(loop, kTol, kTol);
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_NEAR(m.face_area(faces[0]), 84.0f, 1e-3);
    EXPECT_NEAR(m.face_area(faces[1]), 16.0f, 1e-3);
    for (std::uint32_t f : faces) EXPECT_GT(m.face_normal(f).normal.z, 0.99f);
    EXPECT_EQ(m.count_alive_vertices(), 10u);  // every input point once, exactly
    for (std::uint32_t v = 0; v < m.vertices().size(); ++v) {
        const Vec3 p = m.vertices()[v].position();
        EXPECT_NE(std::find(loop.begin(), loop.end(), p), loop.end());
    }
}

TEST(CloseLoop, CommandOrientsHorizontalLoopsUp) {
    std::vector<Vec3> clockwise = {{0, 0, 1}, {0, 1, 1}, {1, 1, 1.000005f}, {1, 0, 1}};
    ASSERT_TRUE(orient_loop_upward(clockwise));
    EXPECT_EQ(clockwise.front(), (Vec3{1, 0, 1}));
    Mesh m;
    const std::vector<std::uint32_t> faces = m.close_loop_into_faces(clockwise, kTol, kTol);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_GT(m.face_normal(faces[0]).normal.z, 0.99f);

    std::vector<Vec3> ccw = square(0, 0, 1);
    EXPECT_FALSE(orient_loop_upward(ccw));
    std::vector<Vec3> sloped = {{0, 0, 0}, {0, 1, 0.1f}, {1, 1, 0.1f}, {1, 0, 0}};
    EXPECT_FALSE(orient_loop_upward(sloped));  // not horizontal: left as drawn
    std::vector<Vec3> two = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_FALSE(orient_loop_upward(two));
}

}  // namespace
}  // namespace zelkor
