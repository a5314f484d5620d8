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

// The largest coordinate magnitude (metres) a model may hold: up to it, the squared
// lengths, areas and volumes of a model's parts stay finite 32-bit floats; beyond it
// a product of three extents overflows and measures turn infinite or NaN.
inline constexpr float kMaxModelCoordinate = 1.0e12f;

// A coordinate a model may keep: finite and within kMaxModelCoordinate.
inline bool is_model_coordinate(float v) {
    return std::fabs(v) <= kMaxModelCoordinate;  // false for NaN and the infinities
}
inline bool is_model_point(Vec3 v) {
    return is_model_coordinate(v.x) && is_model_coordinate(v.y) && is_model_coordinate(v.z);
}

}  // namespace zelkor
