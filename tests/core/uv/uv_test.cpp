/*
 * Checks the path from a surface point to its pattern colour. A normal selects the projection
 * basis, projected_uv maps a point through that basis and the material's scale, rotation and
 * offset, and pattern_tint turns the resulting u and v into a brightness. The tests cover each
 * step by itself, with zero, tied, negative and non-finite input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/document/material.h"
#include "core/uv.h"

namespace zelkor {
namespace {

void expect_vec(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-6f);
    EXPECT_NEAR(a.y, b.y, 1e-6f);
    EXPECT_NEAR(a.z, b.z, 1e-6f);
}

TEST(UvProjectionBasis, DominantAxisAndOrientation) {
    struct Case {
        Vec3 normal;
        std::int32_t axis;
        Vec3 u;
        Vec3 v;
    };
    // The last row has a slanted normal: u stays perpendicular to it, so the pattern runs along
    // the surface instead of being squeezed onto an axis.
    const Case cases[] = {
        {{0, 0, 1}, 2, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, 2, {1, 0, 0}, {0, 1, 0}},  // opposite faces project alike
        {{1, 0, 0}, 0, {0, 1, 0}, {0, 0, 1}},
        {{-1, 0, 0}, 0, {0, 1, 0}, {0, 0, 1}},
        {{0, 2, 0}, 1, {-1, 0, 0}, {0, 0, 1}},
        {{0, 0, 0}, 2, {1, 0, 0}, {0, 1, 0}},  // zero normal: the default basis
        {{1, 1, 0}, 0, {-0.70710677f, 0.70710677f, 0}, {0, 0, 1}},  // tie: the earlier axis
    };
    for (const Case& c : cases) {
        const UvBasis b = uv_projection_basis(c.normal);
        EXPECT_EQ(b.axis, c.axis);
        expect_vec(b.u_axis, c.u);
        expect_vec(b.v_axis, c.v);
    }
}

TEST(ProjectedUv, ScaleRotationOffset) {
    Material m;
    // The zero normal takes the default basis, so u and v are simply x and y.
    const ProjectedUv a = projected_uv({3, 4, 0}, {0, 0, 0}, m);
    EXPECT_FLOAT_EQ(a.u, 3.0f);
    EXPECT_FLOAT_EQ(a.v, 4.0f);
    m.uv_scale = {0.0f, -2.0f};  // sizes not above 0 count as 1
    const ProjectedUv b = projected_uv({3, 4, 0}, {0, 0, 1}, m);
    EXPECT_FLOAT_EQ(b.u, 3.0f);
    EXPECT_FLOAT_EQ(b.v, 4.0f);
    m.uv_scale = {0.2f, 0.1f};
    m.uv_offset = {0.5f, 0.25f};
    // The position is divided by the scale before the offset is added: 1 / 0.2 + 0.5 = 5.5 and 1 /
    // 0.1 + 0.25 = 10.25.
    const ProjectedUv c = projected_uv({1, 1, 0}, {0, 0, 1}, m);
    EXPECT_NEAR(c.u, 1.0f / 0.2f + 0.5f, 1e-5f);
    EXPECT_NEAR(c.v, 1.0f / 0.1f + 0.25f, 1e-5f);
    m = Material{};
    m.uv_rotation = 90.0f;
    // A rotation of 90 degrees takes (1, 0) to (0, -1), which fixes the direction of turning.
    const ProjectedUv d = projected_uv({1, 0, 0}, {0, 0, 1}, m);
    EXPECT_NEAR(d.u, 0.0f, 1e-6f);
    EXPECT_NEAR(d.v, -1.0f, 1e-6f);
    // A wall facing -X projects exactly like one facing +X.
    const ProjectedUv e = projected_uv({0, 2, 3}, {1, 0, 0}, Material{});
    const ProjectedUv f = projected_uv({0, 2, 3}, {-1, 0, 0}, Material{});
    EXPECT_EQ(e.u, f.u);
    EXPECT_EQ(e.v, f.v);
}

TEST(PatternTint, CheckerBrickAndUnusableValues) {
    struct Case {
        std::uint8_t pattern;
        float u;
        float v;
        float tint;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Checker cells are numbered by floor, also below zero: (-0.5, 0.5) lies in cell (-1, 0),
    // whose odd sum gives 0.45. Odd brick rows shift by half: 0.52 + 0.5 = 1.02 lies just past a
    // joint, hence 0.55. Unknown patterns and unusable coordinates stay at 1.
    const Case cases[] = {
        {1, -0.5f, 0.5f, 0.45f}, {1, 0.5f, 0.5f, 1.0f},   {1, -1.5f, -0.5f, 0.45f}, {1, -1.5f, 0.5f, 1.0f},
        {1, 2.5f, -0.5f, 0.45f}, {2, 0.02f, 0.5f, 0.55f}, {2, 0.52f, 1.5f, 0.55f},
        {2, 0.5f, 0.05f, 0.55f}, {2, 0.5f, 0.5f, 1.0f},   {2, 0.3f, -0.5f, 1.0f},
        {2, 0.52f, -0.5f, 0.55f},  // row -1 is odd too: shifted by half a brick
        {0, -0.5f, 0.5f, 1.0f},  {7, -0.5f, 0.5f, 1.0f},
        {1, 2e7f, 0.5f, 1.0f},   {2, 0.5f, inf, 1.0f},    {1, nan, 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        const PatternTint t = pattern_tint(c.pattern, c.u, c.v);
        EXPECT_FLOAT_EQ(t.r, c.tint) << int(c.pattern) << " " << c.u << " " << c.v;
        EXPECT_FLOAT_EQ(t.g, c.tint);
        EXPECT_FLOAT_EQ(t.b, c.tint);
    }
    EXPECT_TRUE(uv_is_usable(9.9e6f, -9.9e6f));
    // The limit itself is already unusable.
    EXPECT_FALSE(uv_is_usable(1e7f, 0.0f));
    EXPECT_FALSE(uv_is_usable(0.0f, -inf));
}

}  // namespace
}  // namespace zelkor
