/*
 * Turns a centre, a start point and a signed sweep into evenly spaced points; the start gives the
 * radius and first angle.
 */
#include "tools/arc_points.h"

#include <algorithm>
#include <cmath>

namespace zelkor {

std::vector<Vec3> sample_arc_points(Vec3 centre, Vec3 start, float sweep, std::int32_t segments,
                                    bool count_is_given) {
    std::vector<Vec3> out;
    const Vec3 d = start - centre;
    const float r = std::sqrt(dot(d, d));
    // Written as negated tests so that a NaN radius or sweep also ends here.
    if (!(r > 1e-4f) || !(std::fabs(sweep) > 1e-4f)) return out;
    constexpr float kTurn = 6.28318530717958647692f;
    // With 10 segments to a full turn, a quarter turn gives 2.5, rounded up to 3.
    if (!count_is_given)
        segments = static_cast<std::int32_t>(
            std::ceil(std::min(std::fabs(sweep), kTurn) / kTurn * static_cast<float>(std::max(segments, 3))));
    const std::int32_t n = std::max(segments, 2);
    const float a0 = std::atan2(start.y - centre.y, start.x - centre.x);
    out.reserve(static_cast<std::size_t>(n) + 1);
    for (std::int32_t i = 0; i <= n; ++i) {
        const float a = a0 + (static_cast<float>(i) / static_cast<float>(n)) * sweep;
        out.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a), centre.z});
    }
    return out;
}

}  // namespace zelkor
