// Extrusion along a vector: the cap faces along the vector (reversed when the vector runs
// against the face), quads for four corners and triangles otherwise, the source face kept,
// refusals that change nothing, and the list form's ids in creation order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "tests/core/edit/edit_fixtures.h"

namespace zelkor {
namespace {

using testing::add_face;
using testing::square;

// Each case starts from a fresh mesh, so the ids are fixed: the square is face 0 on vertices 0 to
// 3, the moved corners follow in ring order as 4 to 7, the sides are faces 1 to 4 and the cap is
// 5.
TEST(ExtrudeAlongVector, SquareCapFollowsTheVector) {
    struct Case {
        Vec3 vector;
        std::vector<std::uint32_t> cap;  // vertex ids t0 = 4 .. t3 = 7
        float normal_z;
    };
    // The sign of the vector's dot product with the face normal (0, 0, 1) picks the winding. For
    // -2 the cap is reversed but still starts at t0, giving 4, 7, 6, 5; the slanted vector gives
    // 0.5, so its order is kept.
    const Case cases[] = {{{0, 0, 2}, {4, 5, 6, 7}, 1.0f},
                          {{0, 0, -2}, {4, 7, 6, 5}, -1.0f},
                          {{1, 0, 0.5f}, {4, 5, 6, 7}, 1.0f}};  // slanted, still with the normal
    for (const Case& c : cases) {
        Mesh m;
        const std::uint32_t f = add_face(m, square(0, 0, 1));
        const std::optional<std::uint32_t> cap = m.extrude_face_along_vector(f, c.vector);
        ASSERT_TRUE(cap.has_value());
        EXPECT_EQ(*cap, 5u);  // four side quads first
        // Six is the four sides, the cap and the source face, which stays alive as the base.
        EXPECT_EQ(m.count_alive_faces(), 6u);
        EXPECT_EQ(m.vertices().size(), 8u);
        EXPECT_TRUE(m.faces()[f].alive);
        EXPECT_EQ(m.face_vertices(*cap), c.cap);
        EXPECT_NEAR(m.face_normal(*cap).normal.z, c.normal_z, 1e-5);
        for (std::uint32_t i = 0; i < 4; ++i) {
            // Exact comparison works here because these coordinates and their sums, such as 1 +
            // 0.5, have no rounding in float.
            const Vec3 moved = m.vertices()[i].position() + c.vector;
            EXPECT_EQ(m.vertices()[4 + i].position(), moved);
        }
        // Side i runs r[i], r[i + 1], t[i + 1], t[i].
        EXPECT_EQ(m.face_vertices(1), (std::vector<std::uint32_t>{0, 1, 5, 4}));
        // The last side wraps round to the first corner: r[3], r[0], t[0], t[3].
        EXPECT_EQ(m.face_vertices(4), (std::vector<std::uint32_t>{3, 0, 4, 7}));
    }
}

TEST(ExtrudeAlongVector, PentagonCapIsTriangles) {
    Mesh m;
    const std::uint32_t f = add_face(m, {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 2, 0}, {-1, 1, 0}});
    const std::vector<std::uint32_t> added = m.extrude_faces_along_vector({f}, {0, 0, 3});
    // The list holds new faces only: five sides, then the 5 - 2 = 3 triangles of the cap. The
    // source, face 0, is not in it.
    ASSERT_EQ(added, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    for (std::uint32_t q = 1; q <= 5; ++q) EXPECT_EQ(m.face_side_count(q), 4u);
    for (std::uint32_t t = 6; t <= 8; ++t) {
        EXPECT_EQ(m.face_side_count(t), 3u);
        EXPECT_GT(m.face_normal(t).normal.z, 0.99f);
    }
    // Moving a ring keeps its area, 5 here, so a missing or overlapping cap triangle would break
    // the sum.
    EXPECT_NEAR(m.area_of_faces({6, 7, 8}), m.face_area(f), 1e-5);

    Mesh single;
    const std::uint32_t g =
        add_face(single, {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 2, 0}, {-1, 1, 0}});
    // The single form returns just the first cap triangle; the list form gives them all.
    EXPECT_EQ(single.extrude_face_along_vector(g, {0, 0, 3}), std::optional<std::uint32_t>(6));
}

TEST(ExtrudeAlongVector, TriangleCapIsOneTriangle) {
    Mesh m;
    const std::uint32_t f = add_face(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_EQ(m.extrude_face_along_vector(f, {0, 0, -1}), std::optional<std::uint32_t>(4));
    // Sorting leaves the starting corner open; the normal check pins the winding.
    std::vector<std::uint32_t> cap = m.face_vertices(4);
    EXPECT_LT(m.face_normal(4).normal.z, -0.99f);  // t0, t2, t1
    std::sort(cap.begin(), cap.end());
    EXPECT_EQ(cap, (std::vector<std::uint32_t>{3, 4, 5}));
}

TEST(ExtrudeAlongVector, RefusalsChangeNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::uint32_t face;
        Vec3 vector;
    };
    // The first three cases pair a live face with a bad vector, the last two a good vector with a
    // bad face, so each refusal has one cause.
    const Case cases[] = {{"short vector", 0, {1e-7f, 0, 0}},
                          {"zero vector", 0, {0, 0, 0}},
                          {"not a number", 0, {nan, 0, 1}},
                          {"dead face", 1, {0, 0, 1}},
                          {"unknown face", 7, {0, 0, 1}}};
    for (const Case& c : cases) {
        Mesh m;
        add_face(m, square(0, 0, 1));
        const std::uint32_t dead = add_face(m, square(5, 0, 1));
        m.erase_face(dead);
        // Counted after the erase, so a difference can come only from the two extrusion calls.
        const std::uint64_t vertices = m.vertices().size();
        const std::uint64_t faces = m.faces().size();
        EXPECT_FALSE(m.extrude_face_along_vector(c.face, c.vector).has_value()) << c.what;
        EXPECT_TRUE(m.extrude_faces_along_vector({c.face}, c.vector).empty()) << c.what;
        EXPECT_EQ(m.vertices().size(), vertices) << c.what;
        EXPECT_EQ(m.faces().size(), faces) << c.what;
    }
}

TEST(ExtrudeAlongVector, RepeatedIdsMakeSeparatePrisms) {
    Mesh m;
    const std::uint32_t f = add_face(m, square(0, 0, 1));
    // The unknown id 9 is skipped without stopping the list, leaving two prisms of four sides and
    // a cap.
    const std::vector<std::uint32_t> added = m.extrude_faces_along_vector({f, 9, f}, {0, 0, 1});
    EXPECT_EQ(added.size(), 10u);
    EXPECT_EQ(m.vertices().size(), 12u);  // each prism has its own top corners
    // Each cap comes after its own four sides, hence indices 4 and 9.
    EXPECT_EQ(m.face_vertices(added[4]), (std::vector<std::uint32_t>{4, 5, 6, 7}));
    EXPECT_EQ(m.face_vertices(added[9]), (std::vector<std::uint32_t>{8, 9, 10, 11}));
}

}  // namespace
}  // namespace zelkor
