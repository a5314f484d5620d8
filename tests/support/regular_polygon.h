// A regular polygon of n corners on a circle about the origin, rounded to 32-bit floats as a
// plan typed or imported would be: round towers for skeleton tests and benchmarks.
#pragma once
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/geometry/polygon2d.h"

namespace zelkor::testing {

inline std::vector<Vec2> regular_polygon(std::size_t n, double radius) {
    std::vector<Vec2> ring;
    ring.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 2.0 * 3.14159265358979323846 * double(i) / double(n);
        ring.push_back({static_cast<float>(radius * std::cos(a)),
                        static_cast<float>(radius * std::sin(a))});
    }
    return ring;
}

}  // namespace zelkor::testing
