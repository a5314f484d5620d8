// Value helpers of the geometry: Vec3, the column-major Mat4, Aabb boxes, Ray, Plane,
// normalising, the closest point of a line to a ray and the Newell plane of a ring.
// All are small value functions on 32-bit floats: no allocation, no state, never throwing.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace zelkor {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;
};
static_assert(sizeof(Vec3) == 12);

constexpr Vec3 operator*(float s, Vec3 v) {
    return v * s;
}
constexpr float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr float length_squared(Vec3 v) {
    return dot(v, v);
}
float length(Vec3 v);
// |a - b|.
float distance(Vec3 a, Vec3 b);

// The unit vector along v, or the zero vector when |v| is below 1e-12.
Vec3 normalize(Vec3 v);

// True when v can stand for a direction (an axis, a normal): its length is from 1e-6, below
// which the mesh edits take an axis or a plane's normal for none, to 1e18, past which its
// squared length leaves the range of a 32-bit float and normalize gives the zero vector.
// False for a vector holding a NaN or an infinity.
bool is_direction(Vec3 v);

// Sixteen floats in column-major order: element k sits in column k / 4, row k % 4; the
// translation is m[12], m[13], m[14]. Points map as M * (x, y, z, 1) without division.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 translation(Vec3 offset);
    // Counter-clockwise turn by `angle` radians about +Z seen from above: cos and sin in
    // the first column, -sin and cos in the second (float cos and sin of the angle).
    static Mat4 rotation_z(float angle);
    // s.x, s.y, s.z and 1 on the diagonal, 0 elsewhere.
    static Mat4 scale(Vec3 s);
    // Determinant of the linear part; negative exactly for mirroring transforms.
    float det3() const;
    // Affine inverse by cofactors; the identity when |det3| < 1e-12. The bottom row of
    // the input takes no part and the result's is (0, 0, 0, 1).
    Mat4 inverse() const;
    // Linear part and translation applied to a point (bottom row ignored).
    Vec3 transform_point(Vec3 p) const;
    // Linear part only.
    Vec3 transform_vector(Vec3 v) const;

    Mat4 operator*(const Mat4& o) const;
    bool operator==(const Mat4&) const = default;
};

// Right-handed rotation by `angle` radians about the line through `pivot` along `axis`
// (any length), as T(pivot) * R * T(-pivot).
Mat4 rotation_about_axis(Vec3 pivot, Vec3 axis, float angle);

inline constexpr float kEmptyBoxMin = 1e30f;
inline constexpr float kEmptyBoxMax = -1e30f;

// Min corner then max corner; the canonical empty box has every min at +1e30 and every
// max at -1e30. A box is empty when any min exceeds its max.
struct Aabb {
    Vec3 min{kEmptyBoxMin, kEmptyBoxMin, kEmptyBoxMin};
    Vec3 max{kEmptyBoxMax, kEmptyBoxMax, kEmptyBoxMax};

    bool is_empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
    // Takes in the other box's min corner and then its max corner, coordinate-wise.
    // Here, not out of line: the frame hierarchy calls both once or more per triangle.
    void expand(const Aabb& o) {
        min.x = std::min({min.x, o.min.x, o.max.x});
        min.y = std::min({min.y, o.min.y, o.max.y});
        min.z = std::min({min.z, o.min.z, o.max.z});
        max.x = std::max({max.x, o.min.x, o.max.x});
        max.y = std::max({max.y, o.min.y, o.max.y});
        max.z = std::max({max.z, o.min.z, o.max.z});
    }
    // Grows to take in one point; the empty box becomes the point's own box.
    void include_point(Vec3 p) {
        min.x = std::min(min.x, p.x);
        min.y = std::min(min.y, p.y);
        min.z = std::min(min.z, p.z);
        max.x = std::max(max.x, p.x);
        max.y = std::max(max.y, p.y);
        max.z = std::max(max.z, p.z);
    }
    // Box of the eight transformed corners; the empty box stays empty.
    Aabb transformed(const Mat4& m) const;
    bool operator==(const Aabb&) const = default;
};

// Origin and a direction that need not be of unit length.
struct Ray {
    Vec3 origin;
    Vec3 direction;
};

// A point on the plane and its unit normal; a zero normal means that there is no plane.
struct Plane {
    Vec3 point;
    Vec3 normal;
};

// The point of the line (point, dir) nearest the ray, written only when the two are not
// parallel and the ray's closest point lies strictly ahead of its origin.
bool ray_closest_point_on_line(const Ray& ray, Vec3 line_point, Vec3 line_dir, Vec3& out);

// The Newell sum of a closed ring (twice its vector area, not normalised), summed in 32-bit
// floats from the first side on.
Vec3 newell_sum(const Vec3* points, std::size_t count);

// Mean point and normalised Newell normal (32-bit sums) of a ring; point and normal are
// zero for a null pointer or fewer than three points.
Plane newell_plane(const Vec3* points, std::size_t count);

}  // namespace zelkor
