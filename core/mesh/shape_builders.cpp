// Shape builders: a circle or an arc (pie) in a horizontal plane, an axis-aligned rectangle
// and a thin ribbon along a segment, each one island face on fresh vertices. Cost: one
// vertex per corner and one face; nothing is searched or shared.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// A full turn as a 32-bit float, the value every angle step here is scaled by.
constexpr float kTwoPi = 6.2831855f;
// Smallest radius, side or sweep a builder accepts.
constexpr float kMinShapeSize = 1e-4f;

// Adds one vertex per point and builds the face over them in order; kNoId when refused.
std::uint32_t add_polygon(Mesh& mesh, const std::vector<Vec3>& points) {
    std::vector<std::uint32_t> ring;
    ring.reserve(points.size());
    for (const Vec3& p : points) ring.push_back(mesh.add_vertex(p));
    const std::optional<std::uint32_t> face = mesh.add_ngon(ring);
    return face ? *face : kNoId;
}

// The point at `angle` on the horizontal circle of radius r around the centre.
Vec3 rim_point(Vec3 centre, float r, float angle) {
    return {centre.x + r * std::cos(angle), centre.y + r * std::sin(angle), centre.z};
}

}  // namespace

std::uint32_t Mesh::create_circle_xy(Vec3 centre, float radius, std::int32_t segments) {
    if (!(radius > kMinShapeSize)) return kNoId;
    const std::int32_t n = std::max(segments, 3);
    std::vector<Vec3> points;
    points.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        const float angle = (static_cast<float>(i) / static_cast<float>(n)) * kTwoPi;
        points.push_back(rim_point(centre, radius, angle));
    }
    return add_polygon(*this, points);
}

std::uint32_t Mesh::create_arc_xy(Vec3 centre, Vec3 start, float sweep, std::int32_t segments,
                                  bool exact) {
    const float r = distance(centre, start);
    if (!(r > kMinShapeSize) || !(std::fabs(sweep) > kMinShapeSize)) return kNoId;
    sweep = std::clamp(sweep, -kTwoPi, kTwoPi);
    const float start_angle = std::atan2(start.y - centre.y, start.x - centre.x);
    std::int32_t n = segments;
    if (!exact) {
        // The count is read per full turn and scaled to the sweep.
        const float per_turn = static_cast<float>(std::max(segments, 3));
        n = static_cast<std::int32_t>(std::ceil(std::fabs(sweep) / kTwoPi * per_turn));
    }
    n = std::max(n, 2);
    const bool full = std::fabs(std::fabs(sweep) - kTwoPi) < kMinShapeSize;
    const std::int32_t rim_count = full ? n : n + 1;
    std::vector<Vec3> points;
    points.reserve(static_cast<std::size_t>(rim_count) + 1);
    if (!full) points.push_back(centre);
    for (std::int32_t i = 0; i < rim_count; ++i) {
        const float angle = start_angle + (static_cast<float>(i) / static_cast<float>(n)) * sweep;
        points.push_back(rim_point(centre, r, angle));
    }
    // A clockwise sweep is listed backwards so that the face still faces +Z.
    if (sweep < 0.0f) std::reverse(points.begin(), points.end());
    return add_polygon(*this, points);
}

std::uint32_t Mesh::create_rectangle(Vec3 corner, float width, float depth, float z) {
    if (!(width > kMinShapeSize) || !(depth > kMinShapeSize)) return kNoId;
    const float x = corner.x;
    const float y = corner.y;
    const std::uint32_t a = add_vertex({x, y, z});
    const std::uint32_t b = add_vertex({x + width, y, z});
    const std::uint32_t c = add_vertex({x + width, y + depth, z});
    const std::uint32_t d = add_vertex({x, y + depth, z});
    const std::optional<std::uint32_t> face = add_quad(a, b, c, d);
    return face ? *face : kNoId;
}

std::uint32_t Mesh::create_line_ribbon(Vec3 a, Vec3 b, float width) {
    if (!(width > kMinShapeSize)) return kNoId;
    const float len = length(b - a);
    if (!(len > kMinShapeSize)) return kNoId;
    const Vec3 d = b - a;
    const Vec3 u{d.x / len, d.y / len, d.z / len};
    // Sideways in the horizontal plane; a vertical segment turns about X instead.
    Vec3 s{-u.y, u.x, 0.0f};
    if (length_squared(s) < 1e-12f) s = Vec3{0.0f, -u.z, u.y};
    const float s_len = length(s);
    if (!(s_len > 1e-8f)) return kNoId;
    const Vec3 o = s * (width * 0.5f / s_len);
    const std::uint32_t v0 = add_vertex(a + o);
    const std::uint32_t v1 = add_vertex(a - o);
    const std::uint32_t v2 = add_vertex(b - o);
    const std::uint32_t v3 = add_vertex(b + o);
    const std::optional<std::uint32_t> face = add_quad(v0, v1, v2, v3);
    return face ? *face : kNoId;
}

}  // namespace zelkor
