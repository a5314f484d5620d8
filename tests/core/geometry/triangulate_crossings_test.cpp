// The sweep that finds where the triangulator's edges cross: the same pairs as testing every
// pair of edges, whichever axis it sweeps along.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "core/geometry/triangulate_ring.h"

namespace zelkor::triangulation {
namespace {

std::vector<std::pair<uint32_t, uint32_t>> every_pair(const std::vector<TriEdge>& edges) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t i = 0; i < edges.size(); ++i) {
        for (uint32_t j = i + 1; j < edges.size(); ++j) {
            if (segments_cross_strictly(edges[i].first, edges[i].second, edges[j].first,
                                        edges[j].second)) {
                out.emplace_back(i, j);
            }
        }
    }
    return out;
}

// Random segments on a coarse lattice (so that many share ends, touch or run along each
// other), stretched along x or y so that the sweep takes either axis, a few of them
// long, and some with a coordinate that is not a number.
TEST(TriangulateCrossings, SweepFindsThePairsThatEveryPairTestFinds) {
    std::mt19937 rng(7);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    size_t found = 0;
    for (int round = 0; round < 60; ++round) {
        const bool wide = round % 2 == 0;
        auto coord = [&] { return static_cast<double>(rng() % 33) / 32.0; };
        std::vector<TriEdge> edges;
        for (int k = 0; k < 80; ++k) {
            TriPoint a{coord(), coord(), 0};
            TriPoint b = a;
            const double reach = k % 10 == 0 ? 1.0 : 0.15;
            (wide ? b.x : b.y) += reach * (coord() - 0.5);
            (wide ? b.y : b.x) += 0.05 * (coord() - 0.5);
            if (round % 5 == 0 && k % 17 == 3) a.y = nan;
            edges.emplace_back(a, b);
        }
        std::vector<std::pair<uint32_t, uint32_t>> swept;
        crossing_pairs(edges, swept);
        std::sort(swept.begin(), swept.end());
        EXPECT_EQ(swept, every_pair(edges)) << "round " << round;
        found += swept.size();
    }
    EXPECT_GT(found, 100u);  // the cases do cross
}

}  // namespace
}  // namespace zelkor::triangulation
