// Plane frames, ring and triangle areas, plane comparison and the principal-axis box fit with
// its 3x3 Jacobi eigen solver. All constant or linear time, no allocation beyond the result.
#include <cmath>
#include <utility>

#include "core/geometry/polygon2d.h"

namespace zelkor {

// Builds a right-handed frame in which u cross v gives back the normal. A normal whose squared
// length is 0.5 or less, or NaN, returns the default-constructed frame, so callers can test the
// result with has_normal.
PlaneFrame PlaneFrame::from_plane(Vec3 point, Vec3 normal) {
    PlaneFrame frame;
    if (!(dot(normal, normal) > 0.5f)) return frame;
    // The seed must not be nearly parallel to the normal, or its projection onto the plane would
    // vanish. For a unit normal with |x| below 0.9 the projected X axis keeps a length of at least
    // about 0.43. A normal of (1, 0, 0) switches to the Y seed and yields u = (0, 1, 0), v = (0,
    // 0, 1).
    const Vec3 seed = std::fabs(normal.x) < 0.9f ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{0.0f, 1.0f, 0.0f};
    // The normal is used as passed: callers hand in unit normals.
    const Vec3 w = normalize(seed - normal * dot(seed, normal));
    if (dot(w, w) < 0.5f) return frame;
    frame.origin = point;
    frame.normal = normal;
    frame.u = w;
    frame.v = normalize(cross(normal, w));
    return frame;
}

PlaneFrame PlaneFrame::from_ring(const std::vector<Vec3>& points) {
    PlaneFrame frame;
    const size_t n = points.size();
    if (n < 3) return frame;
    const Plane plane = newell_plane(points.data(), n);
    const Vec3 normal = plane.normal;
    if (!(dot(normal, normal) > 0.5f)) return frame;
    // u follows the first edge that is not parallel to the normal, so plane coordinates stay
    // aligned with the face's own edges.
    for (size_t i = 0; i < n; ++i) {
        // The modulo includes the closing edge from the last point to the first. Repeated points
        // give a zero edge, which fails the length test below and is passed over.
        const Vec3 e = points[(i + 1) % n] - points[i];
        const Vec3 r = e - normal * dot(e, normal);
        if (dot(r, r) > 1e-12f) {
            frame.origin = plane.point;
            frame.normal = normal;
            frame.u = normalize(r);
            frame.v = normalize(cross(normal, frame.u));
            return frame;
        }
    }
    return frame;
}

// The offset along the normal is dropped, so to_world(to_local(p)) returns the projection of p
// onto the plane, not p itself.
Vec2 PlaneFrame::to_local(Vec3 p) const {
    const Vec3 d = p - origin;
    return Vec2{dot(d, u), dot(d, v)};
}

Vec3 PlaneFrame::to_world(Vec2 q) const {
    return origin + u * q.x + v * q.y;
}

bool PlaneFrame::has_normal() const {
    return dot(normal, normal) > 0.5f;
}

// Shoelace sum, positive for counter-clockwise rings. The unit square from (0,0) through (1,0),
// (1,1) and (0,1) adds 0 + 1 + 1 + 0, giving an area of 1. Products are summed in double because
// large coordinates nearly cancel.
float signed_area_2d(const std::vector<Vec2>& ring) {
    const size_t n = ring.size();
    if (n < 2) return 0.0f;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const Vec2 a = ring[i];
        const Vec2 b = ring[(i + 1) % n];
        sum += static_cast<double>(a.x) * static_cast<double>(b.y) -
               static_cast<double>(a.y) * static_cast<double>(b.x);
    }
    return static_cast<float>(0.5 * sum);
}

float triangle_signed_area_2d(Vec2 a, Vec2 b, Vec2 c) {
    return ((c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x)) * 0.5f;
}

// Returns per-axis factors that stretch the box to the target size. A half extent of 2 with a
// target of 6 gives 6 / 4 = 1.5. An axis with a non-positive target or an extent within epsilon
// keeps factor 1, which also avoids dividing by zero.
Vec3 OrientedBox::scale_to_size(Vec3 target, float epsilon) const {
    const float targets[3] = {target.x, target.y, target.z};
    const float halves[3] = {half_extents.x, half_extents.y, half_extents.z};
    float factors[3] = {1.0f, 1.0f, 1.0f};
    for (int k = 0; k < 3; ++k) {
        const float extent = 2.0f * halves[k];
        if (targets[k] > 0.0f && extent > epsilon) factors[k] = targets[k] / extent;
    }
    return Vec3{factors[0], factors[1], factors[2]};
}

// Cyclic Jacobi iteration on a row-major symmetric matrix. Each rotation zeroes one off-diagonal
// pair, until the diagonal holds the eigenvalues and the columns of v the eigenvectors. Non-finite
// input returns false before either output is written.
bool symmetric_eigen3(const float matrix[9], float eigenvalues[3], Vec3 eigenvectors[3]) {
    double a[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            a[r][c] = static_cast<double>(matrix[r * 3 + c]);
            if (!std::isfinite(a[r][c])) return false;
        }
    }
    double v[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    static constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        if (off < 1e-24) break;
        for (const auto& pair : kPairs) {
            const int p = pair[0];
            const int q = pair[1];
            const double apq = a[p][q];
            if (std::fabs(apq) < 1e-30) continue;
            const double theta = (a[q][q] - a[p][p]) / (2.0 * apq);
            const double sign = theta >= 0.0 ? 1.0 : -1.0;
            // This is the smaller root of t*t + 2*theta*t - 1 = 0, which keeps the rotation within
            // 45 degrees. With both diagonals 2 and apq 1, theta is 0 and t is 1, so the diagonals
            // become 1 and 3.
            const double t = sign / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
            const double c = 1.0 / std::sqrt(t * t + 1.0);
            const double s = t * c;
            a[p][p] -= t * apq;
            a[q][q] += t * apq;
            a[p][q] = 0.0;
            a[q][p] = 0.0;
            // The three indices sum to 3, so this picks the one outside the pair: p = 0, q = 2
            // gives r = 1.
            const int r = 3 - p - q;
            // Both old values are read first because each new entry mixes the two.
            const double arp = a[r][p];
            const double arq = a[r][q];
            a[r][p] = c * arp - s * arq;
            a[p][r] = a[r][p];
            a[r][q] = s * arp + c * arq;
            a[q][r] = a[r][q];
            for (int i = 0; i < 3; ++i) {
                const double vip = v[i][p];
                const double viq = v[i][q];
                v[i][p] = c * vip - s * viq;
                v[i][q] = s * vip + c * viq;
            }
        }
    }
    // An exchange sort by decreasing diagonal: equal values do not keep index order.
    int order[3] = {0, 1, 2};
    // Only the index list is permuted, so each eigenvalue stays paired with its column of v.
    for (int i = 0; i < 2; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            if (a[order[j]][order[j]] > a[order[i]][order[i]]) std::swap(order[i], order[j]);
        }
    }
    for (int k = 0; k < 3; ++k) {
        const int idx = order[k];
        eigenvalues[k] = static_cast<float>(a[idx][idx]);
        const Vec3 column{static_cast<float>(v[0][idx]), static_cast<float>(v[1][idx]),
                          static_cast<float>(v[2][idx])};
        eigenvectors[k] = dot(column, column) > 1e-20f ? normalize(column) : Vec3{0.0f, 0.0f, 0.0f};
    }
    return true;
}

// Takes the box axes from the eigenvectors of the points' covariance, largest spread first, then
// measures extents along them. The out parameter is written only on success.
bool fit_oriented_box(const Vec3* points, size_t count, OrientedBox& out) {
    if (points == nullptr || count < 3) return false;
    Vec3 sum{0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < count; ++i) sum = sum + points[i];
    const float inv = 1.0f / static_cast<float>(count);
    const Vec3 mean = sum * inv;
    double xx = 0.0, yy = 0.0, zz = 0.0, xy = 0.0, xz = 0.0, yz = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double dx = static_cast<double>(points[i].x) - static_cast<double>(mean.x);
        const double dy = static_cast<double>(points[i].y) - static_cast<double>(mean.y);
        const double dz = static_cast<double>(points[i].z) - static_cast<double>(mean.z);
        xx += dx * dx;
        yy += dy * dy;
        zz += dz * dz;
        xy += dx * dy;
        xz += dx * dz;
        yz += dy * dz;
    }
    const double scale = 1.0 / static_cast<double>(count);
    const float cxx = static_cast<float>(xx * scale);
    const float cyy = static_cast<float>(yy * scale);
    const float czz = static_cast<float>(zz * scale);
    const float cxy = static_cast<float>(xy * scale);
    const float cxz = static_cast<float>(xz * scale);
    const float cyz = static_cast<float>(yz * scale);
    const float matrix[9] = {cxx, cxy, cxz, cxy, cyy, cyz, cxz, cyz, czz};
    const float trace = cxx + cyy + czz;
    // The trace is the total variance, so coincident points are rejected here. The negated
    // comparison also catches NaN. Collinear or flat sets can pass and give near-zero half
    // extents.
    if (!(trace > 1e-20f)) return false;
    float values[3];
    Vec3 axes[3];
    if (!symmetric_eigen3(matrix, values, axes)) return false;
    for (const Vec3& axis : axes) {
        if (!(dot(axis, axis) >= 0.5f)) return false;
    }
    // An eigenvector's sign is arbitrary, so flipping the third axis makes the basis right-handed
    // without changing the fit.
    if (dot(cross(axes[0], axes[1]), axes[2]) < 0.0f) axes[2] = axes[2] * -1.0f;
    float lo[3] = {1e30f, 1e30f, 1e30f};
    float hi[3] = {-1e30f, -1e30f, -1e30f};
    for (size_t i = 0; i < count; ++i) {
        const Vec3 d = points[i] - mean;
        for (int k = 0; k < 3; ++k) {
            const float proj = dot(d, axes[k]);
            if (proj < lo[k]) lo[k] = proj;
            if (proj > hi[k]) hi[k] = proj;
        }
    }
    // The mean need not lie midway between the extremes. Projections from -1 to 3 on an axis shift
    // the centre by 1 and give a half extent of 2.
    out.centre = mean + axes[0] * ((lo[0] + hi[0]) / 2.0f) + axes[1] * ((lo[1] + hi[1]) / 2.0f) +
                 axes[2] * ((lo[2] + hi[2]) / 2.0f);
    out.axis0 = axes[0];
    out.axis1 = axes[1];
    out.axis2 = axes[2];
    out.half_extents = Vec3{(hi[0] - lo[0]) / 2.0f, (hi[1] - lo[1]) / 2.0f, (hi[2] - lo[2]) / 2.0f};
    return true;
}

// Orientation matters: opposite normals compare unequal even for the same surface. For unit
// normals the dot limit allows about 0.08 degrees of tilt.
bool planes_equal(Vec3 normal_a, float w_a, Vec3 normal_b, float w_b) {
    const float d = dot(normal_a, normal_b);
    return d > 0.999999f && std::fabs(w_a - w_b) <= 1e-4f;
}

}  // namespace zelkor
