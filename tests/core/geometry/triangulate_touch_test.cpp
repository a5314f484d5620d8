// The touching rule's wedge test of the hole joining: whether a hole's wedge at a corner it
// shares with the ring lies inside the region's wedge there. Its result must be that of the
// angles themselves, compared with their slack, including where directions run along each
// other, lie opposite, or differ by less than the slack.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/geometry/triangulate_ring.h"

namespace zelkor::triangulation {
namespace {

double angle_from(const TriPoint& from, const TriPoint& v) {
    double a = std::atan2(cross2(from.x, from.y, v.x, v.y), from.x * v.x + from.y * v.y);
    if (a < 0.0) a += 2.0 * M_PI;
    return a;
}

// The test as the angles give it.
bool by_angles(const TriPoint& p, const TriPoint& ring_prev, const TriPoint& ring_next,
               const TriPoint& hole_prev, const TriPoint& hole_next) {
    auto dir = [&](const TriPoint& q) { return TriPoint{q.x - p.x, q.y - p.y, 0}; };
    const TriPoint dn = dir(ring_next);
    const double ring_back = angle_from(dn, dir(ring_prev));
    const double hole_back = angle_from(dn, dir(hole_prev));
    const double hole_on = angle_from(dn, dir(hole_next));
    const double top = ring_back == 0.0 ? 2.0 * M_PI : ring_back;
    return hole_back <= hole_on + 1e-9 && hole_on <= top + 1e-9;
}

TEST(TriangulateTouch, WedgeTestGivesWhatTheAnglesGive) {
    std::mt19937 rng(31);
    const TriPoint p{0.5, 0.5, 0};
    // Directions on a coarse lattice (so that many run along or opposite each other), some
    // turned by less than the slack or by a little more than it.
    auto lattice = [&] {
        return TriPoint{p.x + static_cast<double>(static_cast<int>(rng() % 5) - 2) / 8.0,
                        p.y + static_cast<double>(static_cast<int>(rng() % 5) - 2) / 8.0, 1};
    };
    auto turned = [&](const TriPoint& q, double angle) {
        const double c = std::cos(angle), s = std::sin(angle);
        const double x = q.x - p.x, y = q.y - p.y;
        return TriPoint{p.x + c * x - s * y, p.y + s * x + c * y, 2};
    };
    const double turns[] = {0.0, 1e-10, -1e-10, 3e-9, -3e-9, 1e-7, -1e-7, 1e-6, -1e-6};
    int inside = 0, outside = 0;
    for (int round = 0; round < 20000; ++round) {
        const TriPoint ring_next = lattice();
        TriPoint ring_prev = lattice(), hole_prev = lattice(), hole_next = lattice();
        // Lean some directions on another's by a small turn.
        if (round % 3 == 0) hole_next = turned(hole_prev, turns[rng() % 9]);
        if (round % 5 == 0) ring_prev = turned(hole_next, turns[rng() % 9]);
        if (round % 7 == 0) hole_prev = turned(ring_next, turns[rng() % 9]);
        const bool expected = by_angles(p, ring_prev, ring_next, hole_prev, hole_next);
        ASSERT_EQ(touch_keeps_inside(p, ring_prev, ring_next, hole_prev, hole_next), expected)
            << "round " << round;
        (expected ? inside : outside) += 1;
    }
    EXPECT_GT(inside, 1000);
    EXPECT_GT(outside, 1000);
}

}  // namespace
}  // namespace zelkor::triangulation
