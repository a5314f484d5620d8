// Liang-Barsky clipping of a parametric 2-D segment (x0, y0) + t (dx, dy), t in [0, 1], to a
// rectangle, shared by the line routines of the ray-caster. Constant time.
#pragma once
#include <cmath>

namespace zelkor {

// Narrows [t0, t1] (start it at [0, 1]) to the part inside [xmin, xmax] x [ymin, ymax]; a
// direction component smaller than `parallel` in size counts as parallel. False when nothing
// remains or a value is not finite.
inline bool clip_segment_to_rect(float x0, float y0, float dx, float dy, float xmin, float xmax,
                                 float ymin, float ymax, float parallel, float& t0, float& t1) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(dx) || !std::isfinite(dy))
        return false;
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(p[i]) < parallel) {
            if (q[i] < 0.0f) return false;
            continue;
        }
        const float r = q[i] / p[i];
        if (p[i] < 0.0f) {
            if (r > t1) return false;
            if (r > t0) t0 = r;
        } else {
            if (r < t0) return false;
            if (r < t1) t1 = r;
        }
    }
    return t0 <= t1;
}

// floor(v) as an integer, clamped to [lo, hi] first so no value outside the range is cast.
inline long long clamped_floor(double v, long long lo, long long hi) {
    if (!(v == v)) return lo;
    const double f = std::floor(v);
    if (f <= static_cast<double>(lo)) return lo;
    if (f >= static_cast<double>(hi)) return hi;
    return static_cast<long long>(f);
}

}  // namespace zelkor
