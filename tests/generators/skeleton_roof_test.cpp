// Skeleton roof: the apex of a square, hips and ridge of a rectangle, the facets of an L plan
// with a fascia, pitch limits, orientation, overhang, and refusals before any change.
#include "generators/skeleton_roof.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh.h"
#include "support/orthogonal_polygons.h"
#include "support/regular_polygon.h"

namespace zelkor {
namespace {

// An L listed counter-clockwise, with its one reentrant corner at (4, 4). Its area is 8 * 4 + 4 *
// 6 = 56, the footprint expected in the fascia test.
const std::vector<Vec2> kEll = {{0, 0}, {8, 0}, {8, 4}, {4, 4}, {4, 10}, {0, 10}};

TEST(SkeletonRoof, SquareRisesToOneApex) {
    SkeletonRoofSpec spec;
    // At 45 degrees the tangent is 1, so the height equals the inset. In a 10 by 10 square both
    // are 5, half the side.
    spec.pitch = 45.0f;
    Mesh mesh;
    const RoofResult r = build_skeleton_roof(mesh, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, spec, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.facets, 4u);
    // The four footprint corners count as nodes along with the apex.
    EXPECT_EQ(r.nodes, 5u);
    EXPECT_FLOAT_EQ(r.apex_inset, 5.0f);
    EXPECT_NEAR(r.apex_height, 5.0f, 1e-5f);
    EXPECT_LT(r.planarity, 1e-5f);
    EXPECT_EQ(r.ridge_deviation, 0.0f);
    EXPECT_EQ(r.faces.size(), 4u + 2u);  // four facets and two soffit triangles
    EXPECT_NEAR(r.volume, 100.0f * 5.0f / 3.0f, 1e-3f);  // a pyramid
    Aabb box;
    mesh.compute_aabb(box);
    EXPECT_NEAR(box.max.z, 5.0f, 1e-5f);
}

TEST(SkeletonRoof, RoundPlansGetAConeOfFacets) {
    for (const std::size_t n : {200u, 2000u}) {
        SCOPED_TRACE(n);
        const std::vector<Vec2> plan = testing::regular_polygon(n, 10.0);
        SkeletonRoofSpec spec;
        spec.pitch = 45.0f;
        spec.overhang = 0.0f;
        Mesh mesh;
        const RoofResult r = build_skeleton_roof(mesh, plan, spec, {});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.facets, n);
        // The facets meet at the distance from the centre to the middle of a side, not to a
        // corner. For 200 sides that is about 9.9988 rather than 10, a gap larger than the 1e-4
        // allowed below.
        const double apothem = 10.0 * std::cos(3.14159265358979323846 / double(n));
        EXPECT_NEAR(r.apex_inset, apothem, 1e-4);
        EXPECT_NEAR(r.apex_height, apothem, 1e-3);
        // Facets near the top hold many nodes a hair apart, stored as 32-bit floats.
        EXPECT_LT(r.planarity, 1e-3f);
    }
}

TEST(SkeletonRoof, TheBenchmarksLongPlansGetTheirRoofs) {
    // 2,000 and 16,000 bars side by side, 4 and 32 km long: the tolerances follow the largest
    // coordinate, coarse beside the narrowest bars, and the skeleton answers from a finer run.
    for (const std::size_t points : {8000u, 64000u}) {
        SCOPED_TRACE(points);
        const std::vector<Vec2> plan = testing::random_orthogonal_polygon(points / 4, 7);
        // No overhang: grown outward, the narrow notches between bars would cross.
        RoofOptions options;
        // The closed-shell check below looks for naked edges, so the facets have to be linked
        // across the edges they share.
        options.link_shared_edges = true;
        Mesh mesh;
        const RoofResult r = build_skeleton_roof(mesh, plan, {}, options);
        ASSERT_TRUE(r.ok) << r.message;
        // Steps between bars shorter than the distance tolerance are cleaned away.
        EXPECT_LE(r.facets, points);
        // Allows one facet in a thousand to be missing: 8 of 8,000 or 64 of 64,000.
        EXPECT_GE(r.facets, points - points / 1000);
        // A split event occurs when a reentrant corner runs into an opposite edge, so a plan full
        // of notches must produce some.
        EXPECT_GT(r.split_events, 0u);
        // The tolerance scales with the area, since a fixed one would not suit both plan sizes.
        // The absolute value makes the check independent of the direction in which the plan is
        // listed.
        EXPECT_NEAR(r.roofed, std::fabs(signed_area_2d(plan)), 1e-6 * r.roofed);
        // One closed shell: every facet meets its neighbours and the soffit edge to edge.
        EXPECT_EQ(mesh.naked_edge_count(), 0u);
        EXPECT_GT(r.volume, 0.0f);
        EXPECT_GT(r.apex_height, 0.5f);
    }
}

TEST(SkeletonRoof, RectangleHasHipEndsAndARidge) {
    Mesh mesh;
    SkeletonRoofSpec spec;
    // The sides are 4 apart, so the roof closes at an inset of 2 and a height of 2 * tan 30, about
    // 1.155.
    spec.pitch = 30.0f;
    const RoofResult r = build_skeleton_roof(mesh, {{0, 0}, {10, 0}, {10, 4}, {0, 4}}, spec, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.facets, 4u);
    EXPECT_EQ(r.nodes, 6u);
    // Four hips and one ridge. With the four corners and the two ridge ends, that also explains
    // the six nodes.
    EXPECT_EQ(r.arcs, 5u);
    // Each short end shrinks to nothing at an inset of 2, and each of them counts as one event.
    EXPECT_EQ(r.edge_events, 2u);
    // The two ridge nodes lie 10 - 4 apart at the apex height.
    std::vector<Vec3> ridge;
    // Picks the ridge ends by height alone. Exactly two matches also means that the facets share
    // these vertices instead of each storing its own copy.
    for (const Vertex& v : mesh.vertices())
        if (std::fabs(v.z - r.apex_height) < 1e-5f) ridge.push_back(v.position());
    ASSERT_EQ(ridge.size(), 2u);
    EXPECT_NEAR(std::fabs(ridge[0].x - ridge[1].x), 6.0f, 1e-5f);
    int triangles = 0, quads = 0;
    for (std::uint32_t f : r.faces) {
        // The face list also holds the soffit, which faces down. Facets at 30 degrees have a
        // normal z of about 0.87, so only they pass, and the negated test skips a NaN normal as
        // well.
        if (!(mesh.faces()[f].normal.z > 0.1f)) continue;
        const auto n = mesh.face_vertices(f).size();
        triangles += n == 3;
        quads += n == 4;
    }
    EXPECT_EQ(triangles, 2);
    EXPECT_EQ(quads, 2);
}

TEST(SkeletonRoof, LPlanWithFascia) {
    SkeletonRoofSpec spec;
    spec.base_z = 3.0f;
    spec.pitch = 35.0f;
    spec.fascia = 0.2f;
    RoofOptions options;
    options.material = 7;
    options.link_shared_edges = true;
    Mesh mesh;
    const RoofResult r = build_skeleton_roof(mesh, kEll, spec, options);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.facets, 6u);
    // Six facets, six fascia quads and four triangles for the six-cornered soffit.
    EXPECT_EQ(r.faces.size(), 16u);
    EXPECT_EQ(r.body_faces, 16u);
    EXPECT_EQ(r.solids, 1u);
    EXPECT_GT(r.linked_edges, 0u);
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
    for (std::uint32_t f : r.faces) EXPECT_EQ(mesh.faces()[f].material, 7);
    Aabb box;
    mesh.compute_aabb(box);
    // The fascia hangs down from the eaves: 3.0 - 0.2 = 2.8.
    EXPECT_NEAR(box.min.z, 2.8f, 1e-6f);
    EXPECT_FLOAT_EQ(r.footprint, 56.0f);
    // The fascia alone encloses a slab of 56 * 0.2 = 11.2, and the sloping part must add to that.
    EXPECT_GT(r.volume, 56.0f * 0.2f);
    EXPECT_LT(r.planarity, 1e-4f);
}

TEST(SkeletonRoof, PitchLimitsAndRefusals) {
    const std::vector<Vec2> square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    struct Case {
        float pitch, base, overhang, fascia;
        const char* message;
    };
    // Both ends of the pitch range are excluded, and 84.9 is accepted further down. A NaN fascia
    // gets the "negative" message while infinity gets the "finite" one, so the order and form of
    // the two checks are fixed here.
    const Case cases[] = {
        {0.0f, 0, 0, 0, "pitch must be between 0 and 85 degrees"},
        {85.0f, 0, 0, 0, "pitch must be between 0 and 85 degrees"},
        {NAN, 0, 0, 0, "pitch must be between 0 and 85 degrees"},
        {30.0f, INFINITY, 0, 0, "base_z must be finite"},
        {30.0f, 0, -0.1f, 0, "overhang and fascia depth must not be negative"},
        {30.0f, 0, 0, NAN, "overhang and fascia depth must not be negative"},
        {30.0f, 0, 0, INFINITY, "overhang and fascia depth must be finite"},
        {30.0f, 0, INFINITY, 0, "overhang and fascia depth must be finite"},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        // The braces fill the spec by position, base height first and pitch second, while the rows
        // above list the pitch first.
        const RoofResult r =
            build_skeleton_roof(mesh, square, {c.base, c.pitch, c.overhang, c.fascia}, {});
        EXPECT_FALSE(r.ok);
        EXPECT_STREQ(r.message, c.message);
        // Each row has its own mesh, so zero vertices shows that the refusal came before anything
        // was added.
        EXPECT_EQ(mesh.vertices().size(), 0u);
    }
    Mesh mesh;
    EXPECT_TRUE(build_skeleton_roof(mesh, square, {0, 84.9f, 0, 0}, {}).ok);
    EXPECT_STREQ(build_skeleton_roof(mesh, {{0, 0}, {1, 1}}, {}, {}).message,
                 "a footprint needs three distinct points");
    // One point over the limit. The points lie about 0.0096 apart on a circle of radius 100, far
    // more than the float spacing there, so the count is all that is wrong with this plan.
    std::vector<Vec2> huge(kSkeletonRoofMaxPoints + 1);
    for (std::size_t i = 0; i < huge.size(); ++i) {
        const double a = 6.283185307179586 * double(i) / double(huge.size());
        huge[i] = {float(100 * std::cos(a)), float(100 * std::sin(a))};
    }
    EXPECT_STREQ(build_skeleton_roof(mesh, huge, {}, {}).message,
                 "a skeleton roof takes at most 65536 footprint points");
}

TEST(SkeletonRoof, ClockwisePlanAndOverhang) {
    // Reading the L backwards gives the same outline clockwise. Equal volume, sign included, and
    // an equal face count show that the direction of the input has no effect.
    const std::vector<Vec2> cw(kEll.rbegin(), kEll.rend());
    Mesh a, b;
    const RoofResult ra = build_skeleton_roof(a, kEll, {}, {});
    const RoofResult rb = build_skeleton_roof(b, cw, {}, {});
    ASSERT_TRUE(ra.ok && rb.ok);
    EXPECT_FLOAT_EQ(ra.volume, rb.volume);
    EXPECT_EQ(ra.faces.size(), rb.faces.size());
    SkeletonRoofSpec spec;
    spec.overhang = 0.5f;
    Mesh c;
    const RoofResult rc = build_skeleton_roof(c, {{0, 0}, {10, 0}, {10, 4}, {0, 4}}, spec, {});
    ASSERT_TRUE(rc.ok);
    // Half a metre is added on each side, so the 10 by 4 plan is roofed as 11 by 5, from -0.5 to
    // 10.5 in x and from -0.5 to 4.5 in y.
    EXPECT_FLOAT_EQ(rc.roofed, 11.0f * 5.0f);
    Aabb box;
    c.compute_aabb(box);
    EXPECT_FLOAT_EQ(box.min.x, -0.5f);
    EXPECT_FLOAT_EQ(box.max.y, 4.5f);
}

}  // namespace
}  // namespace zelkor
