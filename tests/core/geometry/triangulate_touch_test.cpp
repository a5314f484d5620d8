// The touching rule's wedge test of the hole joining: whether a hole's wedge at a corner it
// shares with the ring lies inside the region's wedge there. Its result must be that of the
// angles themselves, compared with their slack, including where directions run along each
// other, lie opposite, or differ by less than the slack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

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


// Corners within 1e-9 of each other are one corner to the touching rules. Three rectangles
// stacked in steps, each sharing part of an edge with the next, inside a large outline: their
// rings, split where a corner of one lies inside an edge of the next and joined by the touching
// rules, pass those corners twice. Moving every repeated corner by 1e-11 (far less than the
// clipper's reach of 1e-9, far more than the rounding of the tests near it), to whichever side
// of the ears through it, still leaves a ring that the touching rules clear: a repeat that
// falls just outside an ear is still the ear's shared corner.
TEST(TriangulateTouch, CornersMovedWithinTheSameDistanceStayShared) {
    const std::vector<std::vector<double>> input = {
        {-2428, 1634, -2425, 1471, -2409, 1156, -2384, 842,   -2349, 529,   -2303, 217,
         -2248, -92,  -2183, -401, -2138, -588, -2138, -681,  -2163, -681,  -2163, -1570,
         -2138, -1570, -2138, -1708, 2641, -1708, 2641, -29,  3200,  -29,   3200,  1634},
        {-1845, -1692, -930, -1692, -930, -1387, -1845, -1387},
        {-1235, -1387, -321, -1387, -321, -1083, -1235, -1083},
        {-1540, -1083, -625, -1083, -625, -778, -1540, -778}};
    const double x0 = -2428.0, y0 = -1708.0, extent = 5628.0;
    uint32_t index = 0;
    std::vector<std::vector<TriPoint>> rings;
    for (const auto& coords : input) {
        rings.emplace_back();
        for (size_t k = 0; k < coords.size(); k += 2) {
            rings.back().push_back({(coords[k] - x0) / extent, (coords[k + 1] - y0) / extent,
                                    index++});
        }
    }
    // Each edge gets the corners of the other rings that lie inside it, in order along it.
    std::vector<std::vector<TriPoint>> split;
    for (const auto& ring : rings) {
        split.emplace_back();
        for (size_t e = 0; e < ring.size(); ++e) {
            const TriPoint& a = ring[e];
            const TriPoint& b = ring[(e + 1) % ring.size()];
            split.back().push_back(a);
            std::vector<std::pair<double, TriPoint>> on;
            for (const auto& other : rings) {
                for (const TriPoint& q : other) {
                    const double t = (q.x - a.x) * (b.x - a.x) + (q.y - a.y) * (b.y - a.y);
                    if (std::fabs(orient(a, b, q)) <= kTol && t > 0.0 && t < dist2(a, b) &&
                        dist2(q, a) > kSameSquared && dist2(q, b) > kSameSquared) {
                        on.push_back({t, q});
                    }
                }
            }
            std::sort(on.begin(), on.end(),
                      [](const auto& u, const auto& v) { return u.first < v.first; });
            for (const auto& [t, q] : on) split.back().push_back(q);
        }
    }
    ASSERT_EQ(split[1].size(), 5u);
    ASSERT_EQ(split[2].size(), 6u);
    std::vector<std::vector<TriPoint>> holes(split.begin() + 1, split.end());
    for (auto& h : holes) std::reverse(h.begin(), h.end());  // clockwise
    // The touching rules' first order: the rightmost hole first.
    std::vector<std::vector<TriPoint>> right_first{holes[1], holes[2], holes[0]};
    const std::vector<TriPoint> joined = join_holes(split[0], right_first, true);
    bool cleared = false;
    clip_joined_ring(joined, true, cleared);
    ASSERT_TRUE(cleared);
    for (int turn = 0; turn < 16; ++turn) {
        std::vector<TriPoint> moved = joined;
        int repeats = 0;
        for (size_t i = 0; i < moved.size(); ++i) {
            for (size_t k = 0; k < i; ++k) {
                if (dist2(joined[i], joined[k]) > kSameSquared) continue;
                const double angle = (turn + 5 * repeats++) * (M_PI / 8.0);
                moved[i].x += 1e-11 * std::cos(angle);
                moved[i].y += 1e-11 * std::sin(angle);
                break;
            }
        }
        EXPECT_GE(repeats, 4) << "turn " << turn;
        clip_joined_ring(moved, true, cleared);
        EXPECT_TRUE(cleared) << "turn " << turn;
    }
}

}  // namespace
}  // namespace zelkor::triangulation
