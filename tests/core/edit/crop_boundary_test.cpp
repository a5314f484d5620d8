// Crop to a plan boundary: convex cuts, the decomposed path and the refusals.
#include "core/edit/crop_boundary.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh.h"
#include "edit_fixtures.h"

namespace zelkor {
namespace {

using testing::add_cube;

// Corners run counter-clockwise when x0 < x1 and y0 < y1; the arguments aren't put in order here.
std::vector<Vec2> rect(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Runs each mix of winding and capping, since neither the boundary's direction nor the cap may
// change which part is kept. Only the side at x = 5 passes through the cube, yet all four edges
// count as applied planes.
TEST(CropBoundary, ConvexBoundaryCutsOncePerEdge) {
    for (const bool clockwise : {false, true}) {
        for (const bool cap : {false, true}) {
            Mesh mesh;
            add_cube(mesh, 10.0f);
            std::vector<Vec2> b = rect(-1, -1, 5, 11);
            if (clockwise) std::reverse(b.begin(), b.end());
            CropOptions o;
            o.cap = cap;
            const CropResult r = crop_to_boundary(mesh, b, o);
            ASSERT_TRUE(r.ok) << r.message;
            EXPECT_TRUE(r.convex);
            EXPECT_EQ(r.pieces, 1u);
            EXPECT_EQ(r.planes_applied, 4u);
            EXPECT_EQ(r.faces_before, 6u);
            EXPECT_GT(r.split, 0u);
            EXPECT_GT(r.removed, 0u);
            EXPECT_FALSE(r.emptied);
            Aabb box;
            ASSERT_TRUE(mesh.compute_aabb(box));
            EXPECT_NEAR(box.max.x, 5.0f, 1e-5f);
            if (cap) {
                EXPECT_GT(r.cap_faces, 0u);
                // The kept part is 5 x 10 x 10 = 500. The volume is checked only with a cap, which
                // closes the cut.
                EXPECT_NEAR(mesh.signed_volume(), 500.0f, 1e-2f);
            } else {
                EXPECT_EQ(r.cap_faces, 0u);
            }
        }
    }
}

TEST(CropBoundary, AConvexBoundaryAroundTheModelAppliesNoPlane) {
    // Clear of the model on every side: nothing is cut and no plane counts. Touching the
    // model's side, or cutting through it, applies every edge's plane.
    struct Row {
        // In the triangular boundary the long side is the line x + y = 29, while the cube's
        // farthest corner (10, 10) sums to 20, so it stays clear. The rectangle starting at x = 0
        // merely touches the cube, and that is enough for all four planes to apply.
        std::vector<Vec2> boundary;
        std::uint64_t planes;
    } rows[] = {
        {rect(-1, -1, 11, 11), 0},
        {{{-1, -1}, {30, -1}, {-1, 30}}, 0},
        {rect(11, 11, -1, -1), 0},  // clockwise is turned round first
        {rect(0, -1, 11, 11), 4},
        {rect(-1, -1, 5, 11), 4},
    };
    for (const Row& row : rows) {
        Mesh mesh;
        add_cube(mesh, 10.0f);
        const CropResult r = crop_to_boundary(mesh, row.boundary, {});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.planes_applied, row.planes) << row.boundary[2].x;
        EXPECT_EQ(r.pieces, 1u);
        if (row.planes == 0) {
            EXPECT_EQ(r.split + r.removed, 0u);
            EXPECT_EQ(r.faces_after, 6u);
        }
    }
}

TEST(CropBoundary, DecomposedLKeepsAnnotations) {
    Mesh mesh;
    add_cube(mesh, 10.0f);
    // The curve ends far outside the boundary, at (50, 50), to show that the crop neither cuts nor
    // drops curves.
    mesh.add_curve({{0, 0, 0}, {50, 50, 0}}, false);
    mesh.add_guide({1, 2, 3}, {4, 5, 6}, 0);
    const std::vector<Vec2> l = {{-1, -1}, {11, -1}, {11, 5}, {5, 5}, {5, 11}, {-1, 11}};
    CropOptions o;
    // The two refusals come first on the same mesh that is then cropped, so they must leave it fit
    // for use.
    EXPECT_STREQ(crop_to_boundary(mesh, l, o).message,
                 "boundary is concave; enable decompose_concave or supply a convex boundary");
    o.decompose_concave = true;
    o.cap = true;
    EXPECT_STREQ(crop_to_boundary(mesh, l, o).message,
                 "cap is not supported with decompose_concave; cap the merged result instead");
    o.cap = false;
    const CropResult r = crop_to_boundary(mesh, l, o);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_FALSE(r.convex);
    // An L of six corners has one inward corner, at (5, 5), so it takes at least two convex
    // pieces; cutting it into triangles gives four, the upper bound.
    EXPECT_GE(r.pieces, 2u);
    EXPECT_LE(r.pieces, 4u);
    // Neighbouring pieces meet along the inner cuts, and their matching vertices there are merged.
    EXPECT_GT(r.welded_vertices, 0u);
    EXPECT_GT(r.faces_after, 0u);
    ASSERT_EQ(mesh.curves().size(), 1u);
    EXPECT_EQ(mesh.curves()[0].points[1].x, 50.0f);
    ASSERT_EQ(mesh.guides().size(), 1u);
    Aabb box;
    // Measured over the faces alone, so the curve's end at x = 50 has no part in it. The arms of
    // the L reach past the cube, which leaves its full extent of 10 both ways.
    ASSERT_TRUE(mesh.compute_aabb_of_faces(mesh.alive_faces(), box));
    EXPECT_NEAR(box.max.x, 10.0f, 1e-5f);
    EXPECT_NEAR(box.max.y, 10.0f, 1e-5f);
}

TEST(CropBoundary, EmptiedAndDuplicates) {
    Mesh mesh;
    add_cube(mesh, 10.0f);
    // Overlaps the box in plan but encloses none of it.
    const CropResult r = crop_to_boundary(mesh, {{9.5f, 20}, {20, 9.5f}, {20, 20}}, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(r.emptied);
    EXPECT_EQ(r.faces_after, 0u);

    Mesh dup;
    const std::uint32_t a = dup.add_vertex({0, 0, 0}), b = dup.add_vertex({1, 0, 0}),
                        c = dup.add_vertex({0, 1, 0});
    // Five triangles on the same three vertices, three wound one way and two the other. All but
    // one count as duplicates, so winding makes no difference to the count.
    for (int k = 0; k < 5; ++k) {
        if (k % 2 == 0) {
            dup.add_triangle(a, b, c);
        } else {
            dup.add_triangle(a, c, b);
        }
    }
    EXPECT_EQ(dup.count_duplicate_faces(), 4u);
}

TEST(CropBoundary, Refusals) {
    struct Case {
        const char* name;
        std::vector<Vec2> boundary;
        bool empty_mesh;
        float epsilon;
        const char* message;
    };
    // The figure eight is lopsided on purpose of its message: its signed area is -5, so it isn't
    // taken for a boundary without area. With (0, 5) as the last point the two loops would cancel
    // to zero.
    const std::vector<Case> cases = {
        {"nan point", {{0, 0}, {NAN, 0}, {1, 1}}, false, 1e-6f,
         "boundary has a coordinate that is not a number"},
        {"nan epsilon", rect(0, 0, 5, 5), false, NAN, "epsilon must be finite and non-negative"},
        {"two points", {{0, 0}, {5, 5}}, false, 1e-6f, "boundary needs at least 3 distinct points"},
        {"repeated point", {{0, 0}, {5, 5}, {5, 5}}, false, 1e-6f,
         "boundary needs at least 3 distinct points"},
        {"collinear", {{0, 0}, {5, 5}, {10, 10}}, false, 1e-6f, "boundary encloses no area"},
        {"figure eight", {{0, 0}, {5, 5}, {5, 0}, {0, 3}}, false, 1e-6f, "boundary crosses itself"},
        {"empty mesh", rect(0, 0, 5, 5), true, 1e-6f, "mesh has no faces to crop"},
        {"far away", rect(100, 100, 105, 105), false, 1e-6f,
         "boundary does not overlap the model in plan"},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        if (!c.empty_mesh) add_cube(mesh, 10.0f);
        CropOptions o;
        o.epsilon = c.epsilon;
        const CropResult r = crop_to_boundary(mesh, c.boundary, o);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_STREQ(r.message, c.message) << c.name;
        // A refusal must come before any cut, so the cube still has its six faces.
        EXPECT_EQ(mesh.count_alive_faces(), c.empty_mesh ? 0u : 6u) << c.name;
    }
    // A repeated point within the extent's tolerance acts as one point.
    Mesh mesh;
    add_cube(mesh, 10.0f);
    // The doubled corner (5, -1) would add an edge of no length; merged, it leaves four edges and
    // so four planes. In the table above the same merging leaves only two points, which is
    // refused.
    const CropResult r = crop_to_boundary(mesh, {{-1, -1}, {5, -1}, {5, -1}, {5, 11}, {-1, 11}}, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.planes_applied, 4u);
}

}  // namespace
}  // namespace zelkor
