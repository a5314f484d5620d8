// Stepped pitched roof: contours, apex and the ridge bisection of a rectangle, the contour cap,
// the fascia, and refusals before any change, the contour-point bound among them.
#include "generators/pitched_roof.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Counter-clockwise, 10 by 6, area 60. The short side makes the contours collapse into a ridge at
// an inset of 3, the number the contour counts below rest on.
const std::vector<Vec2> kRect = {{0, 0}, {10, 0}, {10, 6}, {0, 6}};

// With a step of 1 the contours sit at insets 0, 1 and 2; at 3 the rectangle has no area left. The
// roof therefore ends at inset 2, 2 * tan(30 degrees) = 1.155 high. Bisection finds the real ridge
// near 3, so 1 of inset and about 0.577 of height are reported as lost.
TEST(PitchedRoof, RectangleContoursAndRidgeLoss) {
    PitchedRoofSpec spec;
    spec.pitch = 30.0f;
    spec.step = 1.0f;
    // Far above the three contours needed, so the cap cannot be what ends the roof.
    spec.max_contours = 1000;
    Mesh mesh;
    const RoofResult r = build_pitched_roof(mesh, kRect, spec, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.contours, 3u);
    EXPECT_FLOAT_EQ(r.apex_inset, 2.0f);
    EXPECT_NEAR(r.apex_height, 2.0f * std::tan(30.0f * 3.1415927f / 180.0f), 1e-6f);
    EXPECT_NEAR(r.ridge_inset_deviation, 1.0f, 2e-3f);
    EXPECT_NEAR(r.ridge_deviation, std::tan(30.0f * 3.1415927f / 180.0f), 2e-3f);
    EXPECT_EQ(r.solids, 1u);
    EXPECT_GT(r.volume, 0.0f);
    EXPECT_FLOAT_EQ(r.footprint, 60.0f);
    EXPECT_FLOAT_EQ(r.roofed, 60.0f);
    // Naked edges are only meaningful once shared ones are linked. Here the test links them
    // itself; the fascia test asks the builder to do it through the options.
    mesh.link_shared_edges();
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
}

TEST(PitchedRoof, ContourCapStopsWithoutBisection) {
    PitchedRoofSpec spec;
    spec.step = 1.0f;
    // Allows insets 0 and 1 only, although inset 2 would still fit. The zero deviations below mean
    // that no ridge was searched for, not that the roof reaches it.
    spec.max_contours = 2;
    Mesh mesh;
    const RoofResult r = build_pitched_roof(mesh, kRect, spec, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.contours, 2u);
    EXPECT_EQ(r.ridge_deviation, 0.0f);
    EXPECT_EQ(r.ridge_inset_deviation, 0.0f);
}

TEST(PitchedRoof, FasciaLowersTheSoffit) {
    PitchedRoofSpec spec;
    spec.base_z = 3.0f;
    spec.step = 0.5f;
    spec.fascia = 0.3f;
    RoofOptions options;
    options.link_shared_edges = true;
    Mesh mesh;
    const RoofResult r = build_pitched_roof(mesh, kRect, spec, options);
    ASSERT_TRUE(r.ok) << r.message;
    Aabb box;
    mesh.compute_aabb(box);
    // The base at 3 minus the 0.3 fascia.
    EXPECT_NEAR(box.min.z, 2.7f, 1e-6f);
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
    // The closed shell holds the soffit's 0.3 band plus the stepped roof above it.
    PitchedRoofSpec bare = spec;
    bare.fascia = 0.0f;
    Mesh plain;
    const RoofResult rp = build_pitched_roof(plain, kRect, bare, {});
    // Both roofs share the same steps, so the stepped part cancels out and only the band remains:
    // 60 * 0.3 = 18.
    EXPECT_NEAR(r.volume - rp.volume, 60.0f * 0.3f, 1e-3f);
}

TEST(PitchedRoof, Refusals) {
    struct Case {
        const char* name;
        std::vector<Vec2> plan;
        PitchedRoofSpec spec;
        const char* message;
    };
    // Starts from a default spec and applies one case's changes, so every other setting stays
    // valid and the expected message belongs to the field under test.
    auto with = [](auto change) {
        PitchedRoofSpec s;
        change(s);
        return s;
    };
    // The thin plan is 1 wide, and a first step of 0.6 from both sides needs 1.2, so nothing is
    // left after it.
    const Case cases[] = {
        {"pitch", kRect, with([](PitchedRoofSpec& s) { s.pitch = 90; }),
         "pitch must be between 0 and 85 degrees"},
        {"step", kRect, with([](PitchedRoofSpec& s) { s.step = 0; }),
         "step must be finite and positive"},
        {"infinite step", kRect, with([](PitchedRoofSpec& s) { s.step = INFINITY; }),
         "step must be finite and positive"},
        {"overhang", kRect, with([](PitchedRoofSpec& s) { s.overhang = -1; }),
         "overhang and fascia depth must not be negative"},
        {"infinite fascia", kRect, with([](PitchedRoofSpec& s) { s.fascia = INFINITY; }),
         "base_z, overhang and fascia depth must be finite"},
        {"nan base", kRect, with([](PitchedRoofSpec& s) { s.base_z = NAN; }),
         "base_z, overhang and fascia depth must be finite"},
        {"contours", kRect, with([](PitchedRoofSpec& s) { s.max_contours = 1; }),
         "max_contours must be at least 2"},
        {"thin plan", {{0, 0}, {10, 0}, {10, 1}, {0, 1}},
         with([](PitchedRoofSpec& s) { s.step = 0.6f; }),
         "the first inward step consumed the plan (is it thinner than 2 * step?)"},
        {"too many contours", {{0, 0}, {4000, 0}, {4000, 4000}, {0, 4000}},
         with([](PitchedRoofSpec& s) {
             // The contours could shrink for 2000 / 0.0005 = 4000000 steps with 4 points each, far
             // over the limit. Raising the contour cap to the largest value leaves the point limit
             // as the only thing that can refuse.
             s.step = 0.0005f;
             s.max_contours = ~std::uint64_t{0};
         }),
         "the roof would need more than 4000000 contour points"},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        const RoofResult r = build_pitched_roof(mesh, c.plan, c.spec, {});
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_STREQ(r.message, c.message) << c.name;
        // A refusal has to come before the first vertex is added, so the caller's mesh is left as
        // it was.
        EXPECT_EQ(mesh.vertices().size(), 0u) << c.name;
    }
}

}  // namespace
}  // namespace zelkor
