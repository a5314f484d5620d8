// Plan polygon predicates scaled by the ring's extent.
#include "core/geometry/plan_predicates.h"

#include <algorithm>
#include <cmath>

namespace zelkor {

namespace {

float cross2(Vec2 a, Vec2 b, Vec2 c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

float distance2(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool same_point(Vec2 a, Vec2 b) {
    return a.x == b.x && a.y == b.y;
}

}  // namespace

float ring_extent_2d(const std::vector<Vec2>& ring) {
    if (ring.empty()) return 0.0f;
    float lx = ring[0].x, hx = ring[0].x, ly = ring[0].y, hy = ring[0].y;
    for (const Vec2& p : ring) {
        lx = std::min(lx, p.x);
        hx = std::max(hx, p.x);
        ly = std::min(ly, p.y);
        hy = std::max(hy, p.y);
    }
    return std::hypot(hx - lx, hy - ly);
}

std::vector<Vec2> drop_close_points_2d(const std::vector<Vec2>& ring, float tolerance) {
    std::vector<Vec2> out;
    out.reserve(ring.size());
    for (const Vec2& p : ring) {
        if (out.empty() || distance2(p, out.back()) > tolerance) out.push_back(p);
    }
    while (out.size() >= 2 && distance2(out.back(), out.front()) <= tolerance) out.pop_back();
    return out;
}

bool point_in_box_tol(Vec2 a, Vec2 p, Vec2 b, float tolerance) {
    return std::min(a.x, b.x) - tolerance <= p.x && p.x <= std::max(a.x, b.x) + tolerance &&
           std::min(a.y, b.y) - tolerance <= p.y && p.y <= std::max(a.y, b.y) + tolerance;
}

bool segments_intersect_tol(Vec2 a0, Vec2 a1, Vec2 b0, Vec2 b1, float eps, float tol) {
    const float o1 = cross2(a0, a1, b0);
    const float o2 = cross2(a0, a1, b1);
    const float o3 = cross2(b0, b1, a0);
    const float o4 = cross2(b0, b1, a1);
    const bool b_split = (o1 > eps && o2 < -eps) || (o1 < -eps && o2 > eps);
    const bool a_split = (o3 > eps && o4 < -eps) || (o3 < -eps && o4 > eps);
    if (b_split && a_split) return true;
    if (std::fabs(o1) <= eps && std::fabs(o2) <= eps && std::fabs(o3) <= eps &&
        std::fabs(o4) <= eps) {
        return point_in_box_tol(a0, b0, a1, tol) || point_in_box_tol(a0, b1, a1, tol) ||
               point_in_box_tol(b0, a0, b1, tol) || point_in_box_tol(b0, a1, b1, tol);
    }
    return false;
}

bool boundary_is_simple(const std::vector<Vec2>& ring, float relative_tolerance) {
    const float e = ring_extent_2d(ring);
    if (!(e > 0.0f)) return false;
    const std::vector<Vec2> r = drop_close_points_2d(ring, e * 1e-7f);
    const std::size_t n = r.size();
    if (n < 3) return false;
    const float eps = e * relative_tolerance * e;
    const float tol = e * relative_tolerance;
    for (std::size_t m = 0; m < n; ++m) {
        const Vec2 a0 = r[m];
        const Vec2 a1 = r[(m + 1) % n];
        for (std::size_t q = m + 1; q < n; ++q) {
            const Vec2 b0 = r[q];
            const Vec2 b1 = r[(q + 1) % n];
            // Sides that follow each other share a point by construction.
            if (same_point(b0, a1) || same_point(b1, a0)) continue;
            if (segments_intersect_tol(a0, a1, b0, b1, eps, tol)) return false;
        }
    }
    return true;
}

}  // namespace zelkor
