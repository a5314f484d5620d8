// Float gaps at a coordinate.
#include "generators/float_resolution.h"

#include <cmath>
#include <limits>

namespace zelkor {

float float_gap(float v) {
    const float a = std::fabs(v);
    const float next = std::nextafterf(a, std::numeric_limits<float>::infinity());
    if (std::isinf(next)) return 0.0f;
    return next - a;
}

double half_float_step(double v, double d) {
    const double half = static_cast<double>(float_gap(static_cast<float>(v))) * 0.5;
    return std::fmin(std::fabs(d), half);
}

}  // namespace zelkor
