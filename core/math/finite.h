// Finiteness of a point: the guard every writer and geometric operation applies before a
// coordinate reaches text output or arithmetic that would spread an infinity or a NaN.
#pragma once
#include <algorithm>
#include <cmath>
#include <span>

#include "core/math/vec.h"

namespace zelkor {

inline bool is_finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline bool all_finite(std::span<const Vec3> points) {
    return std::all_of(points.begin(), points.end(), [](Vec3 p) { return is_finite(p); });
}

}  // namespace zelkor
