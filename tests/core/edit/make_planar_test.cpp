// Make planar: the projection onto least-squares planes, shared vertices, order independence,
// degenerate rings, and the plane fit with its eigen solve.
#include "core/edit/make_planar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh.h"
#include "tests/core/edit/edit_fixtures.h"
#include "tests/core/mesh/mesh_compare.h"

namespace zelkor {
namespace {

// Unit squares 0 (x in [0,1]) and, when asked, 1 (x in [1,2]) sharing vertices 1 and 2;
// corner (0, 1) lifted.
Mesh lifted_squares(bool two) {
    Mesh m;
    const std::uint32_t v0 = m.add_vertex({0, 0, 0});
    const std::uint32_t v1 = m.add_vertex({1, 0, 0});
    const std::uint32_t v2 = m.add_vertex({1, 1, 0});
    // The lift makes the square non-planar. The fitted plane has heights of about 0.0025, -0.0025,
    // 0.0025 and 0.0075 at v0 to v3, so each corner lies about 0.0025 from it, on alternating
    // sides.
    const std::uint32_t v3 = m.add_vertex({0, 1, 0.01f});
    m.add_quad(v0, v1, v2, v3);
    if (two) {
        const std::uint32_t v4 = m.add_vertex({2, 0, 0});
        // Lowered so that this square fits a different plane from the first, which gives v1 and v2
        // two targets each.
        const std::uint32_t v5 = m.add_vertex({2, 1, -0.01f});
        m.add_quad(v1, v4, v5, v2);
    }
    m.link_shared_edges();
    return m;
}

TEST(MakePlanar, LiftedCornerMovesEveryCornerOntoTheFittedPlane) {
    Mesh m = lifted_squares(false);
    // The repeated 0 counts once and 9 is past the only face, so considered is 1.
    const MakePlanarResult r = make_planar(m, {0, 0, 9}, 1e-6f);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.considered, 1u);
    EXPECT_EQ(r.projected, 1u);
    EXPECT_EQ(r.degenerate, 0u);
    EXPECT_EQ(r.moved, 4u);
    EXPECT_EQ(r.shared, 0u);
    EXPECT_NEAR(r.deviation_before, 0.0025f, 1e-5f);
    EXPECT_LT(r.deviation_after, 1e-6f);
    EXPECT_TRUE(m.is_face_planar(0, 1e-6f));
    EXPECT_GT(m.faces()[0].normal.z, 0.99f);
}

TEST(MakePlanar, SharedVerticesAverageAndTheListOrderDoesNotMatter) {
    Mesh forward = lifted_squares(true);
    Mesh backward = lifted_squares(true);
    const MakePlanarResult a = make_planar(forward, {0, 1}, 1e-6f);
    const MakePlanarResult b = make_planar(backward, {1, 0}, 1e-6f);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.shared, 2u);
    EXPECT_EQ(a.projected, 2u);
    // The averaged v1 and v2 end between two planes, so some deviation remains, though less than
    // before.
    EXPECT_GT(a.deviation_after, 0.0f);
    EXPECT_LT(a.deviation_after, a.deviation_before);
    for (std::uint32_t v = 0; v < forward.vertices().size(); ++v) {
        // Equality is exact, with no tolerance: reversing the list must not change even the
        // rounding of a position.
        EXPECT_EQ(forward.vertices()[v].position(), backward.vertices()[v].position()) << v;
    }
    EXPECT_EQ(a.moved, b.moved);
}

TEST(MakePlanar, DegenerateFlatAndDownwardFaces) {
    Mesh line;
    testing::add_face(line, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    const Mesh before = line;
    // Points on one line fix no single plane, so the face counts as considered and degenerate, and
    // the mesh stays as it was.
    const MakePlanarResult collinear = make_planar(line, {0}, 1e-6f);
    EXPECT_FALSE(collinear.ok);
    EXPECT_EQ(collinear.considered, 1u);
    EXPECT_EQ(collinear.degenerate, 1u);
    EXPECT_TRUE(testing_fixtures::same_elements(before, line));
    EXPECT_FALSE(make_planar(line, {}, 1e-6f).ok);
    EXPECT_EQ(make_planar(line, {5, kNoId}, 1e-6f).considered, 0u);

    Mesh flat;
    testing::add_face(flat, testing::square(0, 0, 1, 2.0f));
    // A face that is already flat succeeds with nothing moved, unlike the collinear one, which
    // fails.
    const MakePlanarResult already = make_planar(flat, {0}, 1e-6f);
    EXPECT_TRUE(already.ok);
    EXPECT_EQ(already.moved, 0u);
    EXPECT_LT(already.deviation_before, 1e-6f);

    // A face wound clockwise (normal down): the fitted normal keeps pointing down.
    Mesh down;
    testing::add_face(down, {{0, 1, 0.01f}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}});
    ASSERT_LT(down.faces()[0].normal.z, 0.0f);
    ASSERT_TRUE(make_planar(down, {0}, 1e-6f).ok);
    EXPECT_LT(down.faces()[0].normal.z, -0.99f);
}

TEST(FitPlaneLeastSquares, PlanesLinesAndTheEigenSolve) {
    const Vec3 tilted[4] = {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}};
    const FittedPlane p = fit_plane_least_squares(tilted, 4);
    ASSERT_TRUE(p.ok);
    // The points lie on z = x, whose unit normal is (1, 0, -1) / sqrt(2) or its opposite; fabs
    // accepts either sign.
    EXPECT_NEAR(std::fabs(p.normal.x), std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(p.normal.y, 0.0f, 1e-6f);
    // The plane passes through the mean of the four points.
    EXPECT_EQ(p.point, (Vec3{0.5f, 0.5f, 0.5f}));
    const Vec3 same[3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    EXPECT_FALSE(fit_plane_least_squares(same, 3).ok);
    // These points are distinct but collinear, so every plane through their line fits equally
    // well.
    const Vec3 line[3] = {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}};
    EXPECT_FALSE(fit_plane_least_squares(line, 3).ok);
    EXPECT_FALSE(fit_plane_least_squares(tilted, 2).ok);

    double m[3][3] = {{4, 1, 2}, {1, 3, 0}, {2, 0, 5}};
    // The check below multiplies by this copy, so it holds even if the solve writes over m.
    const double copy[3][3] = {{4, 1, 2}, {1, 3, 0}, {2, 0, 5}};
    double e[3], v[3][3];
    jacobi_eigen_3x3(m, e, v);
    // The eigenvalues of a matrix add up to its diagonal sum, here 4 + 3 + 5.
    EXPECT_NEAR(e[0] + e[1] + e[2], 12.0, 1e-9);
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 3; ++i) {
            // Row i of the matrix times column k of v: eigenvectors are read as columns, paired
            // with e by k.
            const double av = copy[i][0] * v[0][k] + copy[i][1] * v[1][k] + copy[i][2] * v[2][k];
            EXPECT_NEAR(av, e[k] * v[i][k], 1e-9);
        }
    }
}

}  // namespace
}  // namespace zelkor
