// The centre of the circle through the first, middle (index n / 2) and last of some points,
// by the chord formula A + (|a|^2 (b x n) + |b|^2 (n x a)) / (2 |n|^2) with a and b the chords
// from A and n = a x b, worked in double precision: the reference that float results of arc
// centres are checked against. Meaningless for fewer than three points or collinear ones.
#pragma once
#include <vector>

#include "core/math/vec.h"

namespace zelkor::test {

inline Vec3 reference_arc_centre(const std::vector<Vec3>& points) {
    const Vec3 p0 = points.front(), p1 = points[points.size() / 2], p2 = points.back();
    const double a[3] = {double(p1.x) - p0.x, double(p1.y) - p0.y, double(p1.z) - p0.z};
    const double b[3] = {double(p2.x) - p0.x, double(p2.y) - p0.y, double(p2.z) - p0.z};
    const auto cross = [](const double* u, const double* v, double* w) {
        w[0] = u[1] * v[2] - u[2] * v[1];
        w[1] = u[2] * v[0] - u[0] * v[2];
        w[2] = u[0] * v[1] - u[1] * v[0];
    };
    double n[3], bn[3], na[3];
    cross(a, b, n);
    cross(b, n, bn);
    cross(n, a, na);
    const double a2 = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
    const double b2 = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
    const double n2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    double c[3];
    for (int i = 0; i < 3; ++i) c[i] = (a2 * bn[i] + b2 * na[i]) / (2 * n2);
    return {float(p0.x + c[0]), float(p0.y + c[1]), float(p0.z + c[2])};
}

}  // namespace zelkor::test
