// The circle through two chords: its centre in any plane, and the chords that share no
// circle in one plane.
#include "core/geometry/circle_from_chords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zelkor {
namespace {

TEST(CircleCenterFromChords, FindsTheCentreInAnyPlane) {
    // Chords of the circle of radius 2 about (1, -2, 3) in a tilted plane.
    const Vec3 centre{1, -2, 3};
    const Vec3 u = normalize(Vec3{1, 1, 0}), v = normalize(Vec3{-1, 1, 1.5f});
    const Vec3 w = normalize(cross(u, cross(v, u)));
    const auto on = [&](float a) { return centre + u * (2 * std::cos(a)) + w * (2 * std::sin(a)); };
    Vec3 got;
    ASSERT_TRUE(circle_center_from_chords(on(0.1f), on(1.3f), on(2.0f), on(4.0f), 1e-4f, got));
    EXPECT_NEAR(got.x, centre.x, 1e-4f);
    EXPECT_NEAR(got.y, centre.y, 1e-4f);
    EXPECT_NEAR(got.z, centre.z, 1e-4f);
    // Two chords sharing an end.
    ASSERT_TRUE(circle_center_from_chords({1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {-1, 0, 0}, 1e-4f, got));
    EXPECT_NEAR(got.x, 0.0f, 1e-6f);
    EXPECT_NEAR(got.y, 0.0f, 1e-6f);
}

TEST(CircleCenterFromChords, RefusesChordsThatShareNoCircleInOnePlane) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        Vec3 a0, a1, b0, b1;
    };
    const Case cases[] = {
        {"a chord under 1e-6", {0, 0, 0}, {5e-7f, 0, 0}, {0, 1, 0}, {1, 2, 0}},
        {"parallel chords", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 1, 0}},
        {"one line", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}},
        {"chords of different planes", {1, 0, 0}, {0, 1, 0}, {0, 1, 1}, {-1, 0, 2}},
        {"a NaN end", {nan, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        Vec3 got{7, 7, 7};
        EXPECT_FALSE(circle_center_from_chords(c.a0, c.a1, c.b0, c.b1, 1e-4f, got)) << c.what;
        EXPECT_EQ(got.x, 7.0f) << c.what;
    }
}

}  // namespace
}  // namespace zelkor
