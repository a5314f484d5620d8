// Vector, matrix and box helpers: the bodies that are too long to sit in vec.h.
// Constant cost each; Aabb::transformed makes eight point transforms.
#include "core/math/vec.h"

#include <algorithm>
#include <cmath>

namespace zelkor {

float length(Vec3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float distance(Vec3 a, Vec3 b) {
    return length(a - b);
}

Vec3 normalize(Vec3 v) {
    const float len = length(v);
    // The negated comparison sends a NaN length here too, so callers get a zero vector for input
    // without a usable direction.
    if (!(len >= 1e-12f)) return {};
    const float inv = 1.0f / len;
    return {v.x * inv, v.y * inv, v.z * inv};
}

// The bounds apply to the squared length, so lengths from about 1e-6 to 1e18 pass. NaN fails the
// comparisons.
bool is_direction(Vec3 v) {
    const float squared = length_squared(v);
    return squared >= 1e-12f && squared <= 1e36f;
}

// Matrices are stored by columns, element (row, column) at m[4 * column + row], so 12 to 14 hold
// the translation.
Mat4 Mat4::translation(Vec3 offset) {
    Mat4 r;
    r.m[12] = offset.x;
    r.m[13] = offset.y;
    r.m[14] = offset.z;
    return r;
}

// The angle is in radians and turns +X towards +Y: a quarter turn takes (1, 0, 0) to (0, 1, 0).
Mat4 Mat4::rotation_z(float angle) {
    Mat4 r;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    r.m[0] = c;
    r.m[1] = s;
    r.m[4] = -s;
    r.m[5] = c;
    return r;
}

Mat4 Mat4::scale(Vec3 s) {
    Mat4 r;
    r.m[0] = s.x;
    r.m[5] = s.y;
    r.m[10] = s.z;
    return r;
}

// Expands along the first row of the linear part. The result is the signed volume scale, negative
// for a mirroring transform.
float Mat4::det3() const {
    return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[4] * (m[1] * m[10] - m[2] * m[9]) +
           m[8] * (m[1] * m[6] - m[2] * m[5]);
}

// Inverts the linear part as cofactors over the determinant, then derives the translation. The
// bottom row is taken to be 0, 0, 0, 1 and is not read.
Mat4 Mat4::inverse() const {
    const float d = det3();
    // Singular or NaN matrices return the default Mat4, with no other sign of failure. The test is
    // on volume: a uniform scale of 1e-5 has determinant 1e-15 and is refused.
    if (!(std::fabs(d) >= 1e-12f)) return Mat4{};
    const float r = 1.0f / d;
    Mat4 o;
    o.m[0] = r * (m[5] * m[10] - m[6] * m[9]);
    o.m[1] = r * (m[2] * m[9] - m[1] * m[10]);
    o.m[2] = r * (m[1] * m[6] - m[2] * m[5]);
    o.m[4] = r * (m[6] * m[8] - m[4] * m[10]);
    o.m[5] = r * (m[0] * m[10] - m[2] * m[8]);
    o.m[6] = r * (m[2] * m[4] - m[0] * m[6]);
    o.m[8] = r * (m[4] * m[9] - m[5] * m[8]);
    o.m[9] = r * (m[1] * m[8] - m[0] * m[9]);
    o.m[10] = r * (m[0] * m[5] - m[1] * m[4]);
    o.m[3] = o.m[7] = o.m[11] = 0.0f;
    o.m[15] = 1.0f;
    // The new translation is the old one passed through the inverted linear part and negated, so
    // o's first three columns must be complete by now.
    o.m[12] = -(o.m[0] * m[12] + o.m[4] * m[13] + o.m[8] * m[14]);
    o.m[13] = -(o.m[1] * m[12] + o.m[5] * m[13] + o.m[9] * m[14]);
    o.m[14] = -(o.m[2] * m[12] + o.m[6] * m[13] + o.m[10] * m[14]);
    return o;
}

// Affine only: the fourth row is ignored and there is no perspective division.
Vec3 Mat4::transform_point(Vec3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Leaves out the translation, as suits directions and offsets. Normals under uneven scaling need
// the inverse transpose instead.
Vec3 Mat4::transform_vector(Vec3 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

// The product applies o first and this matrix second.
Mat4 Mat4::operator*(const Mat4& o) const {
    // Each element is ((0 + a0 b0) + a1 b1) + ..., summed in k order; the four rows of a
    // column are worked side by side so that the compiler can keep them in one register.
    Mat4 r;
    for (int col = 0; col < 4; ++col) {
        float s[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int k = 0; k < 4; ++k) {
            const float b = o.m[col * 4 + k];
            for (int row = 0; row < 4; ++row) s[row] += m[k * 4 + row] * b;
        }
        for (int row = 0; row < 4; ++row) r.m[col * 4 + row] = s[row];
    }
    return r;
}

// Rodrigues' formula, with the axis normalised here, so its length does not affect the angle.
// Positive angles turn counterclockwise when the axis points at the viewer.
Mat4 rotation_about_axis(Vec3 pivot, Vec3 axis, float angle) {
    const Vec3 k = normalize(axis);
    const float x = k.x, y = k.y, z = k.z;
    const float c = std::cos(angle), s = std::sin(angle);
    const float t = 1.0f - c;
    Mat4 r;
    r.m[0] = c + x * x * t;
    r.m[1] = x * y * t + z * s;
    r.m[2] = x * z * t - y * s;
    r.m[4] = x * y * t - z * s;
    r.m[5] = c + y * y * t;
    r.m[6] = y * z * t + x * s;
    r.m[8] = x * z * t + y * s;
    r.m[9] = y * z * t - x * s;
    r.m[10] = c + z * z * t;
    // Translation column: pivot - R * pivot, so the pivot stays where it is.
    const Vec3 rp = r.transform_vector(pivot);
    r.m[12] = pivot.x - rp.x;
    r.m[13] = pivot.y - rp.y;
    r.m[14] = pivot.z - rp.z;
    return r;
}

// The result encloses the moved box and may be looser than its contents: a unit square turned 45
// degrees about Z gets a box about 1.414 wide. An empty box stays empty rather than having its
// corners transformed.
Aabb Aabb::transformed(const Mat4& m) const {
    Aabb out;
    if (is_empty()) return out;
    for (int i = 0; i < 8; ++i) {
        // Each bit of i picks min or max on one axis; 5 gives max.x, min.y, max.z.
        const Vec3 corner{(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y,
                          (i & 4) ? max.z : min.z};
        out.include_point(m.transform_point(corner));
    }
    return out;
}

// Finds the parameters s on the ray and t on the line where the two come closest, and returns the
// line's point. Neither direction needs unit length, and out is written only on success.
bool ray_closest_point_on_line(const Ray& ray, Vec3 line_point, Vec3 line_dir, Vec3& out) {
    const Vec3 u = ray.direction;
    const Vec3 v = line_dir;
    const Vec3 w0 = ray.origin - line_point;
    const float a = dot(u, u), b = dot(u, v), c = dot(v, v);
    const float d = dot(u, w0), e = dot(v, w0);
    const float den = a * c - b * b;
    // den equals a * c times the squared sine of the angle between the directions, so comparing
    // against a * c rejects near-parallel pairs whatever their lengths.
    if (a * 1e-9f * c > std::fabs(den)) return false;
    const float s = (b * e - c * d) / den;
    // The closest approach must lie ahead of the ray's origin. A zero direction makes s = 0 / 0,
    // and the negated test rejects that NaN as well.
    if (!(s > 0.0f)) return false;
    const float t = (a * e - b * d) / den;
    out = line_point + v * t;
    return true;
}

// The sum points along the polygon's normal with twice its area as length, and tolerates slightly
// non-planar outlines. The counterclockwise unit square in XY gives (0, 0, 2).
Vec3 newell_sum(const Vec3* points, std::size_t count) {
    Vec3 n;
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3 a = points[i];
        // The last point pairs with the first, so the outline must not be closed by the caller.
        const Vec3 b = points[i + 1 == count ? 0 : i + 1];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

Plane newell_plane(const Vec3* points, std::size_t count) {
    Plane p;
    if (points == nullptr || count < 3) return p;
    Vec3 sum;
    for (std::size_t i = 0; i < count; ++i) sum += points[i];
    const float n_points = static_cast<float>(count);
    // The plane passes through the mean of the vertices, which is not weighted by area. If the
    // outline encloses almost none, the normal comes out zero while this point is still set.
    p.point = {sum.x / n_points, sum.y / n_points, sum.z / n_points};
    p.normal = normalize(newell_sum(points, count));
    return p;
}

}  // namespace zelkor
