// The arbitrary-axis frame of CAD entities. Constant cost per call.
#include "core/math/ocs_frame.h"

#include <cmath>

namespace zelkor {

namespace {

double norm(const Vec3d& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

}  // namespace

OcsFrame OcsFrame::from_normal(Vec3d& n) {
    OcsFrame frame;
    const double len = norm(n);
    // Testing the length catches NaN and infinite components as well as squares that overflow. The
    // caller's n is left as it was on this path.
    if (!std::isfinite(len) || len <= 1e-12) return frame;
    n = {n.x / len, n.y / len, n.z / len};
    // Only +Z ends here. For -Z the code below gives X = (-1, 0, 0) and Y = (0, 1, 0), so the
    // point (2, 3, 0) maps to (-2, 3, 0).
    if (std::fabs(n.x) < 1e-9 && std::fabs(n.y) < 1e-9 && n.z > 0.0) return frame;
    constexpr double kLimit = 1.0 / 64.0;
    // These are world Y x n and world Z x n. Near the Z axis the second shrinks towards zero, so
    // the first takes over; either way xl stays clear of 0.
    Vec3d x = (std::fabs(n.x) < kLimit && std::fabs(n.y) < kLimit) ? Vec3d{n.z, 0.0, -n.x}
                                                                   : Vec3d{-n.y, n.x, 0.0};
    const double xl = norm(x);
    x = {x.x / xl, x.y / xl, x.z / xl};
    // Without this, apply would ignore the axes set below.
    frame.identity = false;
    frame.z_axis = n;
    frame.x_axis = x;
    frame.y_axis = {n.y * x.z - n.z * x.y, n.z * x.x - n.x * x.z, n.x * x.y - n.y * x.x};
    return frame;
}

OcsFrame OcsFrame::from_normal(Vec3 normal) {
    Vec3d n{normal.x, normal.y, normal.z};
    return from_normal(n);
}

Vec3d OcsFrame::apply(Vec3d p) const {
    if (identity) return p;
    return {p.x * x_axis.x + p.y * y_axis.x + p.z * z_axis.x,
            p.x * x_axis.y + p.y * y_axis.y + p.z * z_axis.y,
            p.x * x_axis.z + p.y * y_axis.z + p.z * z_axis.z};
}

Vec3 OcsFrame::apply(Vec3 p) const {
    if (identity) return p;
    const Vec3d r = apply(Vec3d{p.x, p.y, p.z});
    return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.z)};
}

Mat4 OcsFrame::to_matrix() const {
    Mat4 m;
    // An identity frame needs no branch, since its axes hold the world directions by default.
    const Vec3d* axes[3] = {&x_axis, &y_axis, &z_axis};
    for (int c = 0; c < 3; ++c) {
        m.m[4 * c + 0] = static_cast<float>(axes[c]->x);
        m.m[4 * c + 1] = static_cast<float>(axes[c]->y);
        m.m[4 * c + 2] = static_cast<float>(axes[c]->z);
        m.m[4 * c + 3] = 0.0f;
    }
    return m;
}

}  // namespace zelkor
