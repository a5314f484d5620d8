// Sides of coplanar faces against each other. Which side of a line a corner lies on is an
// exact sign of the flattened coordinates (the corners are exact, so the flattening folds
// nothing); only the places of crossing points and the test points in the middle of a side's
// pieces are rounded, and those never decide a sign that the exact tests can.
#include "core/solid/corefine_coplanar.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/geometry/orient_predicates.h"

namespace zelkor {
namespace {

double coordinate(const Vec3d& p, int axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }

struct Flattened {
    const std::vector<Vec3d>& points;
    int u, v;

    double x(const Vec3d& p) const { return coordinate(p, u); }
    double y(const Vec3d& p) const { return coordinate(p, v); }
    double x(std::uint32_t p) const { return x(points[p]); }
    double y(std::uint32_t p) const { return y(points[p]); }
    int orient(const Vec3d& a, const Vec3d& b, const Vec3d& c) const {
        return orient2d(x(a), y(a), x(b), y(b), x(c), y(c));
    }
    int orient(std::uint32_t a, std::uint32_t b, std::uint32_t c) const {
        return orient(points[a], points[b], points[c]);
    }
    // Where p, on the line a-b, lies along it (0 at a, 1 at b).
    double fraction(std::uint32_t a, std::uint32_t b, const Vec3d& p) const {
        const double dx = x(b) - x(a), dy = y(b) - y(a);
        return std::fabs(dx) >= std::fabs(dy) ? (x(p) - x(points[a])) / dx
                                              : (y(p) - y(points[a])) / dy;
    }
    bool strictly_within(std::uint32_t a, std::uint32_t b, std::uint32_t p) const {
        if (p == a || p == b) return false;
        const double f = fraction(a, b, points[p]);
        return f > 0.0 && f < 1.0;
    }
};

Flattened flattened(const std::vector<Vec3d>& points, int drop) {
    return {points, (drop + 1) % 3, (drop + 2) % 3};
}

}  // namespace

bool coplanar_segment_meets_inside(const std::vector<Vec3d>& points, int drop,
                                   const std::array<std::uint32_t, 3>& t, std::uint32_t a,
                                   std::uint32_t b) {
    const Flattened f = flattened(points, drop);
    const int turn = f.orient(t[0], t[1], t[2]);
    auto strictly_in = [&](const Vec3d& p) {
        for (int k = 0; k < 3; ++k) {
            if (f.orient(points[t[k]], points[t[(k + 1) % 3]], p) != turn) return false;
        }
        return true;
    };
    const Vec3d pa = points[a], pb = points[b];
    if (strictly_in(pa) || strictly_in(pb)) return true;
    if (a == b) return false;
    if (strictly_in({(pa.x + pb.x) * 0.5, (pa.y + pb.y) * 0.5, (pa.z + pb.z) * 0.5})) return true;
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t c = t[k], d = t[(k + 1) % 3];
        if (f.orient(c, d, a) * f.orient(c, d, b) < 0 && f.orient(a, b, c) * f.orient(a, b, d) < 0) {
            return true;
        }
    }
    return false;
}

int coplanar_drop_axis(const Vec3d& n) {
    const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (az >= ax && az >= ay) return 2;
    return ax >= ay ? 0 : 1;
}

bool coplanar_point_in_ring(const std::vector<Vec3d>& points, int drop,
                            std::span<const std::uint32_t> ring, const Vec3d& p) {
    const Flattened f = flattened(points, drop);
    const double px = f.x(p), py = f.y(p);
    bool in = false;
    for (std::size_t k = 0, l = ring.size() - 1; k < ring.size(); l = k++) {
        const double xk = f.x(ring[k]), yk = f.y(ring[k]);
        const double xl = f.x(ring[l]), yl = f.y(ring[l]);
        if ((yk > py) != (yl > py) && px < (xl - xk) * (py - yk) / (yl - yk) + xk) in = !in;
    }
    return in;
}

void coplanar_sides_in_face(const std::vector<Vec3d>& points, int drop,
                            std::span<const std::uint32_t> face,
                            std::span<const std::uint32_t> other,
                            std::span<const std::uint8_t> other_inner, const CoplanarSink& sink) {
    const Flattened f = flattened(points, drop);
    const std::size_t n = face.size(), m = other.size();
    std::vector<std::pair<double, std::uint32_t>> along;
    for (std::size_t j = 0; j < m; ++j) {
        const std::uint32_t c = other[j], d = other[(j + 1) % m];
        // Every place where the side c-d meets the face's boundary, in order along it.
        along.assign({{0.0, c}, {1.0, d}});
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t a = face[i], b = face[(i + 1) % n];
            if ((a == c && b == d) || (a == d && b == c)) continue;
            const int oc = f.orient(a, b, c), od = f.orient(a, b, d);
            const int oa = f.orient(c, d, a), ob = f.orient(c, d, b);
            if (oc * od < 0 && oa * ob < 0) {
                const double rx = f.x(b) - f.x(a), ry = f.y(b) - f.y(a);
                const double sx = f.x(d) - f.x(c), sy = f.y(d) - f.y(c);
                const double qx = f.x(c) - f.x(a), qy = f.y(c) - f.y(a);
                const double den = rx * sy - ry * sx;
                const double s = std::clamp((qx * sy - qy * sx) / den, 0.0, 1.0);
                const double t = std::clamp((qx * ry - qy * rx) / den, 0.0, 1.0);
                along.push_back({t, sink.crossing(a, b, c, d, s, t)});
                continue;
            }
            // A corner of the face on the side c-d, a corner of the other on the side a-b
            // (each corner is the start of one side, so each is met once).
            if (oa == 0 && f.strictly_within(c, d, a)) {
                const double t = f.fraction(c, d, points[a]);
                along.push_back({t, a});
                sink.on_side(c, d, a, t);
            }
            if (oc == 0 && f.strictly_within(a, b, c)) sink.on_side(a, b, c, f.fraction(a, b, points[c]));
        }
        if (other_inner[j]) continue;
        std::sort(along.begin(), along.end());
        for (std::size_t k = 0; k + 1 < along.size(); ++k) {
            const std::uint32_t p = along[k].second, q = along[k + 1].second;
            if (p == q) continue;
            const Vec3d mid{(points[p].x + points[q].x) * 0.5, (points[p].y + points[q].y) * 0.5,
                            (points[p].z + points[q].z) * 0.5};
            // A piece that runs along a side of the face is no cut.
            bool on_side = false;
            for (std::size_t i = 0; i < n && !on_side; ++i) {
                const std::uint32_t a = face[i], b = face[(i + 1) % n];
                if (f.orient(a, b, p) != 0 || f.orient(a, b, q) != 0) continue;
                const double t = f.fraction(a, b, mid);
                on_side = t > 0.0 && t < 1.0;
            }
            if (!on_side && coplanar_point_in_ring(points, drop, face, mid)) sink.inside(p, q);
        }
    }
}

}  // namespace zelkor
