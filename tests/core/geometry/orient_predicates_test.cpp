// The orientation signs against integer arithmetic: coordinates are multiples of 2^-30 with
// integer numerators below 2^37, so the determinants are exact in 128-bit integers while
// their evaluation in doubles rounds. Nearly degenerate sets are where a plain evaluation
// gives the wrong sign and the filtered form must not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "core/geometry/orient_predicates.h"

namespace zelkor {
namespace {

using I128 = __int128;
constexpr double kUnit = 1.0 / 1073741824.0;  // 2^-30

struct IPoint {
    std::int64_t x, y, z;
    Vec3d d() const { return {double(x) * kUnit, double(y) * kUnit, double(z) * kUnit}; }
};

int sign(I128 v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

int reference3(const IPoint& a, const IPoint& b, const IPoint& c, const IPoint& d) {
    const I128 bx = b.x - a.x, by = b.y - a.y, bz = b.z - a.z;
    const I128 cx = c.x - a.x, cy = c.y - a.y, cz = c.z - a.z;
    const I128 dx = d.x - a.x, dy = d.y - a.y, dz = d.z - a.z;
    const I128 nx = by * cz - bz * cy, ny = bz * cx - bx * cz, nz = bx * cy - by * cx;
    return sign(nx * dx + ny * dy + nz * dz);
}

int reference2(const IPoint& a, const IPoint& b, const IPoint& c) {
    return sign(I128(b.x - a.x) * (c.y - a.y) - I128(b.y - a.y) * (c.x - a.x));
}

TEST(OrientPredicates, SignsFollowTheRightHandRule) {
    const Vec3d o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0};
    EXPECT_EQ(orient3d(o, x, y, {0.2, 0.3, 1}), 1);
    EXPECT_EQ(orient3d(o, x, y, {0.2, 0.3, -1}), -1);
    EXPECT_EQ(orient3d(o, x, y, {5, -7, 0}), 0);
    EXPECT_EQ(orient2d(0, 0, 1, 0, 0.5, 1), 1);
    EXPECT_EQ(orient2d(0, 0, 1, 0, 0.5, -1), -1);
    EXPECT_EQ(orient2d(0, 0, 1, 1, 3, 3), 0);
}

// Points on one plane (or line) through large coordinates, with a few units of the last
// place added: the plain double determinant is noise there.
TEST(OrientPredicates, NearlyDegenerateSetsMatchIntegerArithmetic) {
    std::mt19937_64 rng(105);
    std::uniform_int_distribution<std::int64_t> big(-(std::int64_t(1) << 33),
                                                    std::int64_t(1) << 33);
    std::uniform_int_distribution<std::int64_t> nudge(-2, 2);
    std::uniform_int_distribution<std::int64_t> tiny(-3, 3);
    int disagreements_of_plain_doubles = 0;
    for (int k = 0; k < 20000; ++k) {
        // a, b, c spanning a plane; d = a + s (b - a) + t (c - a) with small integer s, t,
        // nudged off the plane by at most two units.
        const IPoint a{big(rng), big(rng), big(rng)};
        const IPoint b{a.x + big(rng), a.y + big(rng), a.z + big(rng)};
        const IPoint c{a.x + big(rng), a.y + big(rng), a.z + big(rng)};
        const std::int64_t s = tiny(rng), t = tiny(rng);
        const IPoint d{a.x + s * (b.x - a.x) + t * (c.x - a.x) + nudge(rng),
                       a.y + s * (b.y - a.y) + t * (c.y - a.y) + nudge(rng),
                       a.z + s * (b.z - a.z) + t * (c.z - a.z) + nudge(rng)};
        const int expected = reference3(a, b, c, d);
        ASSERT_EQ(orient3d(a.d(), b.d(), c.d(), d.d()), expected) << k;
        ASSERT_EQ(orient3d_exact(a.d(), b.d(), c.d(), d.d()), expected) << k;
        // Swapping two points flips the sign.
        ASSERT_EQ(orient3d(b.d(), a.d(), c.d(), d.d()), -expected) << k;

        const IPoint e{a.x + s * (b.x - a.x) + nudge(rng), a.y + s * (b.y - a.y) + nudge(rng), 0};
        const int expected2 = reference2(a, b, e);
        ASSERT_EQ(orient2d(a.d().x, a.d().y, b.d().x, b.d().y, e.d().x, e.d().y), expected2) << k;
        ASSERT_EQ(orient2d_exact(a.d().x, a.d().y, b.d().x, b.d().y, e.d().x, e.d().y), expected2)
            << k;

        // The plain evaluation for comparison: it must get some of these wrong, or the
        // sets are not hard enough to show anything.
        const Vec3d ad = a.d(), bd = b.d(), cd = c.d(), dd = d.d();
        const double ux = bd.x - ad.x, uy = bd.y - ad.y, uz = bd.z - ad.z;
        const double vx = cd.x - ad.x, vy = cd.y - ad.y, vz = cd.z - ad.z;
        const double plain = (uy * vz - uz * vy) * (dd.x - ad.x) +
                             (uz * vx - ux * vz) * (dd.y - ad.y) +
                             (ux * vy - uy * vx) * (dd.z - ad.z);
        if ((plain > 0) - (plain < 0) != expected) ++disagreements_of_plain_doubles;
    }
    EXPECT_GT(disagreements_of_plain_doubles, 0);
}

// Coordinates of single-precision models: the exact zero of four coplanar float points
// (a grid plane tilted by whole steps) is found.
TEST(OrientPredicates, CoplanarFloatPointsGiveZero) {
    for (int k = 1; k < 200; ++k) {
        const double s = 0.1f * float(k);
        const Vec3d a{s, 0.25, 0.5}, b{s + 1, 0.25, 0.5 + 0.125}, c{s, 1.25, 0.5 + 0.25};
        const Vec3d d{s + 3, 2.25, 0.5 + 0.375 + 0.5};
        EXPECT_EQ(orient3d(a, b, c, d), 0) << k;
    }
}

}  // namespace
}  // namespace zelkor
