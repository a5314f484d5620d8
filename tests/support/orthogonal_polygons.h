// Random simple orthogonal polygons for skeleton tests and benchmarks: a run of bars of random
// widths, each reaching a random height above and depth below the axis, outlined counter-
// clockwise. Every bar adds four corners; most neighbours differ, so reflex corners and split
// events are plentiful. Deterministic for a seed.
#pragma once
#include <cstdint>
#include <vector>

#include "core/geometry/polygon2d.h"

namespace zelkor::testing {

inline std::vector<Vec2> random_orthogonal_polygon(std::size_t bars, std::uint64_t seed) {
    std::uint64_t state = seed * 6364136223846793005ull + 1442695040888963407ull;
    auto next = [&]() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;  // [0, 1)
    };
    std::vector<float> xs(bars + 1), tops(bars), bottoms(bars);
    xs[0] = 0.0f;
    for (std::size_t i = 0; i < bars; ++i) {
        xs[i + 1] = xs[i] + static_cast<float>(1.0 + 2.0 * next());
        tops[i] = static_cast<float>(1.0 + 9.0 * next());
        bottoms[i] = -static_cast<float>(1.0 + 9.0 * next());
    }
    std::vector<Vec2> ring;
    ring.reserve(4 * bars);
    for (std::size_t i = 0; i < bars; ++i) {  // bottom, left to right
        ring.push_back({xs[i], bottoms[i]});
        ring.push_back({xs[i + 1], bottoms[i]});
    }
    for (std::size_t i = bars; i-- > 0;) {  // top, right to left
        ring.push_back({xs[i + 1], tops[i]});
        ring.push_back({xs[i], tops[i]});
    }
    return ring;
}

}  // namespace zelkor::testing
