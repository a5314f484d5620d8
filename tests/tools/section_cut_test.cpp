// The section cut: segments of the faces that cross the plane, loops chained within 2 tol,
// holes under their smallest enclosing loop, the fill, open chains and degenerate planes.
#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh.h"
#include "support/box_mesh.h"
#include "tools/section_cut.h"

namespace zelkor {
namespace {

double fill_area(const SectionCut& c) {
    double a = 0.0;
    for (std::size_t i = 0; i + 2 < c.fill.size(); i += 3) {
        a += 0.5 * length(cross(c.fill[i + 1] - c.fill[i], c.fill[i + 2] - c.fill[i]));
    }
    return a;
}

std::vector<std::pair<Mat4, const Mesh*>> one(const Mesh& m, Mat4 t = Mat4{}) {
    return {{t, &m}};
}

TEST(SectionCut, UnitCubeAtHalfHeightIsOneRegionOfTwoTriangles) {
    Mesh cube;
    test::add_box(cube, Vec3{0, 0, 0}, Vec3{1, 1, 1});
    const SectionCut c = build_section_cut(one(cube), Vec3{0, 0, 0.5f}, Vec3{0, 0, 2}, 1e-4f);
    EXPECT_EQ(c.lines.size(), 8u);
    EXPECT_EQ(c.regions, 1u);
    EXPECT_EQ(c.open_chains, 0u);
    EXPECT_EQ(c.fill.size(), 6u);
    EXPECT_NEAR(fill_area(c), 1.0, 1e-5);
    for (const Vec3& p : c.lines) EXPECT_FLOAT_EQ(p.z, 0.5f);
}

TEST(SectionCut, TransformsTouchingPlanesAndPlanarFaces) {
    Mesh cube;
    test::add_box(cube, Vec3{0, 0, 0}, Vec3{1, 1, 1});
    // Moved up by 2: the plane z = 2.5 cuts it.
    SectionCut c = build_section_cut(one(cube, Mat4::translation(Vec3{0, 0, 2})), Vec3{0, 0, 2.5f},
                                     Vec3{0, 0, 1}, 1e-4f);
    EXPECT_EQ(c.regions, 1u);
    // A plane through the top face only touches the sides and holds the top: nothing.
    c = build_section_cut(one(cube), Vec3{0, 0, 1}, Vec3{0, 0, 1}, 1e-4f);
    EXPECT_TRUE(c.lines.empty());
    // A plane along a diagonal edge of a tilted cut touches vertices only.
    c = build_section_cut(one(cube), Vec3{0, 0, 0}, Vec3{1, 1, 0}, 1e-4f);
    EXPECT_TRUE(c.lines.empty());
    // A zero normal and null meshes give an empty cut.
    c = build_section_cut(one(cube), Vec3{0, 0, 0.5f}, Vec3{0, 0, 0}, 1e-4f);
    EXPECT_TRUE(c.lines.empty());
    EXPECT_EQ(c.regions, 0u);
    c = build_section_cut({{Mat4{}, nullptr}}, Vec3{0, 0, 0.5f}, Vec3{0, 0, 1}, 1e-4f);
    EXPECT_TRUE(c.lines.empty());
}

TEST(SectionCut, HollowBoxFillsOnlyTheRing) {
    Mesh mesh;
    test::add_box(mesh, Vec3{0, 0, 0}, Vec3{4, 4, 4});
    test::add_box(mesh, Vec3{1, 1, 1}, Vec3{3, 3, 3}, true);
    const SectionCut c = build_section_cut(one(mesh), Vec3{0, 0, 2}, Vec3{0, 0, 1}, 1e-4f);
    EXPECT_EQ(c.regions, 1u);
    EXPECT_EQ(c.open_chains, 0u);
    EXPECT_NEAR(fill_area(c), 16.0 - 4.0, 1e-4);
}

// Many holes, each under the smallest loop around it: a field of hollow boxes with a solid
// box standing in every hollow, and one hollow with no box around it (an orphan hole, which
// fills nothing).
TEST(SectionCut, FieldOfHollowBoxesGivesEveryHoleItsOwnLoop) {
    Mesh mesh;
    const int n = 12;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            const float x = float(c) * 5.0f, y = float(r) * 5.0f;
            test::add_box(mesh, Vec3{x, y, 0}, Vec3{x + 4, y + 4, 4});
            test::add_box(mesh, Vec3{x + 1, y + 1, 1}, Vec3{x + 3, y + 3, 3}, true);
            test::add_box(mesh, Vec3{x + 1.5f, y + 1.5f, 1.5f}, Vec3{x + 2.5f, y + 2.5f, 2.5f});
        }
    }
    test::add_box(mesh, Vec3{-10, -10, 1}, Vec3{-8, -8, 3}, true);
    const SectionCut c = build_section_cut(one(mesh), Vec3{0, 0, 2}, Vec3{0, 0, 1}, 1e-4f);
    EXPECT_EQ(c.regions, std::uint64_t(2 * n * n));
    EXPECT_EQ(c.open_chains, 0u);
    EXPECT_NEAR(fill_area(c), double(n * n) * (16.0 - 4.0 + 1.0), 1e-2);
}

TEST(SectionCut, OpenSurfaceLeavesAnOpenChain) {
    Mesh mesh;
    std::vector<std::uint32_t> v;
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 0, 1}, Vec3{0, 0, 1}}) v.push_back(mesh.add_vertex(p));
    ASSERT_TRUE(mesh.add_quad(v[0], v[1], v[2], v[3]).has_value());
    const SectionCut c = build_section_cut(one(mesh), Vec3{0, 0, 0.5f}, Vec3{0, 0, 1}, 1e-4f);
    EXPECT_EQ(c.lines.size(), 2u);
    EXPECT_TRUE(c.fill.empty());
    EXPECT_EQ(c.open_chains, 1u);
    EXPECT_EQ(c.regions, 0u);
}

TEST(SectionCut, EndsWithinTwoTolChainEvenAcrossCells) {
    // Four faces whose cut ends miss each other by gaps just under and just over 2 tol. The
    // old filing in cells of tol missed a start two cells away; cells of 2 tol do not.
    const float tol = 1e-3f;
    struct Case {
        float gap;
        std::uint64_t regions;
        std::uint64_t open;
    };
    for (const Case c : {Case{1.9e-3f, 1, 0}, Case{2.3e-3f, 0, 2}}) {
        Mesh mesh;
        const float g = c.gap;
        // A square ring of four vertical quads, each pulled apart by g at one corner.
        // The corner x = 0.99995 files the end of the first wall two cells of tol away.
        const Vec3 corners[4] = {{0, 0, 0}, {0.99995f, 0, 0}, {0.99995f, 1, 0}, {0, 1, 0}};
        for (int i = 0; i < 4; ++i) {
            Vec3 a = corners[i];
            Vec3 b = corners[(i + 1) % 4];
            if (i == 0) b.x += g;  // the first wall overshoots its far corner along x
            std::vector<std::uint32_t> v;
            for (Vec3 p : {a, b, b + Vec3{0, 0, 1}, a + Vec3{0, 0, 1}}) v.push_back(mesh.add_vertex(p));
            ASSERT_TRUE(mesh.add_quad(v[0], v[1], v[2], v[3]).has_value());
        }
        const SectionCut cut = build_section_cut(one(mesh), Vec3{0, 0, 0.5f}, Vec3{0, 0, 1}, tol);
        EXPECT_EQ(cut.lines.size(), 8u);
        EXPECT_EQ(cut.regions, c.regions) << c.gap;
        EXPECT_EQ(cut.open_chains, c.open) << c.gap;
    }
}

}  // namespace
}  // namespace zelkor
