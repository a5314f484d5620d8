// The scale a transform applies along each of its own axes: the lengths of
// the first three columns of its linear part. Cost: three square roots.
#pragma once

#include <cmath>

#include "core/math/vec.h"

namespace zelkor {

// (|column 0|, |column 1|, |column 2|), each length taken in single precision.
inline Vec3 axis_scales(const Mat4& t) {
    const auto column = [&](int c) {
        const float* k = t.m + 4 * c;
        return std::sqrt(k[0] * k[0] + k[1] * k[1] + k[2] * k[2]);
    };
    return Vec3{column(0), column(1), column(2)};
}

}  // namespace zelkor
