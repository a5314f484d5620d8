/*
 * Finds a circle's centre by building both chords' perpendicular bisectors in double precision,
 * taking the closest points of these two lines and averaging them if they nearly meet. The output
 * is written only on success.
 */
#include "core/geometry/circle_from_chords.h"

#include <algorithm>
#include <cmath>

namespace zelkor {
namespace {

struct D3 {
    double x = 0.0, y = 0.0, z = 0.0;
};
D3 d3(Vec3 v) {
    return {v.x, v.y, v.z};
}
D3 operator+(D3 a, D3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
D3 operator-(D3 a, D3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
D3 operator*(D3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double dot(D3 a, D3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
D3 cross(D3 a, D3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double norm(D3 a) {
    return std::sqrt(dot(a, a));
}
D3 unit(D3 a) {
    const double n = norm(a);
    return n > 0.0 ? a * (1.0 / n) : a;
}

}  // namespace

bool circle_center_from_chords(Vec3 a0, Vec3 a1, Vec3 b0, Vec3 b1, float tolerance, Vec3& centre) {
    const D3 d1 = d3(a1) - d3(a0), d2 = d3(b1) - d3(b0);
    const double l1 = norm(d1), l2 = norm(d2);
    if (!(l1 >= 1e-6) || !(l2 >= 1e-6)) return false;  // NaN lengths fail too
    D3 n = cross(d1, d2);
    // The cross product's length is l1 * l2 * sin(angle), so this demands a sine of at least 1e-6
    // whatever the chord lengths.
    if (!(norm(n) >= 1e-6 * l1 * l2)) return false;
    n = unit(n);
    const D3 u1 = unit(cross(n, d1)), u2 = unit(cross(n, d2));
    const D3 m1 = (d3(a0) + d3(a1)) * 0.5, m2 = (d3(b0) + d3(b1)) * 0.5;
    const double p = dot(u1, u2), q = 1.0 - p * p;
    // q is the squared sine of the angle between the bisectors and the divisor below.
    if (!(std::fabs(q) >= 1e-12)) return false;
    const D3 w = m1 - m2;
    const double s = (dot(u2, w) * p - dot(u1, w)) / q;
    const double t = (dot(u2, w) - dot(u1, w) * p) / q;
    // s and t are distances along unit bisectors from the chord midpoints.
    const D3 c1 = m1 + u1 * s, c2 = m2 + u2 * t;
    if (!(norm(c1 - c2) <= double(tolerance) * std::max({l1, l2, 1.0}))) return false;
    const D3 c = (c1 + c2) * 0.5;
    centre = Vec3{static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z)};
    return true;
}

}  // namespace zelkor
