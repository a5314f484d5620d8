// Arc, bulge and ellipse sampling of the CAD readers. O(segments) per call.
#include "exchange/cad_tessellate.h"

#include <algorithm>
#include <cmath>

namespace zelkor {

namespace {

// Far beyond any sweep of a CAD entity (those stay within one turn); keeps the integer
// conversion defined for absurd sweeps handed in by other callers.
constexpr float kMaxSegments = 1048576.0f;

// The small subtraction absorbs rounding, so a quarter turn stays at 6 segments instead of
// becoming 7. The result can be 0 or 1 for tiny sweeps; both callers raise it to their own
// minimum.
std::int32_t turn_segments(float sweep) {
    if (!std::isfinite(sweep)) return 0;
    const float raw = std::ceil(std::fabs(sweep) / kCadTwoPi * 24.0f - 0.0001f);
    return static_cast<std::int32_t>(std::min(raw, kMaxSegments));
}

}  // namespace

std::int32_t cad_arc_segments(float sweep) {
    if (!std::isfinite(sweep)) return 0;
    const std::int32_t m = turn_segments(sweep);
    // Two segments guarantee one interior point, so even a very short arc keeps some curvature.
    return m < 2 ? 2 : m;
}

void append_arc_points(std::vector<Vec3>& points, Vec3 centre, float radius, float start,
                       float sweep) {
    const std::int32_t m = cad_arc_segments(sweep);
    // cad_arc_segments gives less than 2 only for a sweep that is not finite.
    if (m < 2 || !std::isfinite(start) || !std::isfinite(radius)) return;
    const float fm = static_cast<float>(m);
    for (std::int32_t i = 1; i < m; ++i) {
        const float t = static_cast<float>(i) / fm * sweep + start;
        points.push_back({centre.x + radius * std::cos(t), centre.y + radius * std::sin(t),
                          centre.z});
    }
}

// From (0, 0) to (2, 0) with bulge 0.41421, theta is 22.5 degrees, the radius 1.4142 and h is 1.
// The centre is then (1, 1), and the quarter turn adds 5 points.
void append_bulge_arc(std::vector<Vec3>& points, Vec3 p0, Vec3 p1, float bulge) {
    if (!(std::fabs(bulge) > 1e-6f)) return;
    const float dx = p1.x - p0.x;
    const float dy = p1.y - p0.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (!(d > 1e-6f)) return;
    const float theta = std::atan(bulge);
    const float s2 = std::sin(2.0f * theta);
    // A huge bulge brings theta close to 90 degrees and the sine close to 0, where the radius
    // below would blow up.
    if (!(std::fabs(s2) > 1e-6f)) return;
    // Signed on purpose: a negative bulge makes rho and h negative, which moves the centre to the
    // other side of the chord. The absolute value is taken only when the radius is passed on.
    const float rho = d / (2.0f * s2);
    const float h = rho * std::cos(2.0f * theta);
    const Vec3 centre{(p0.x + p1.x) / 2.0f - dy / d * h, (p0.y + p1.y) / 2.0f + dx / d * h, p0.z};
    const float start = std::atan2(p0.y - centre.y, p0.x - centre.x);
    append_arc_points(points, centre, std::fabs(rho), start, 4.0f * theta);
}

bool tessellate_ellipse(Vec3 centre, Vec3 major, Vec3 normal, float ratio, float start, float end,
                        std::uint32_t layer, CadPolyline& out) {
    const float major_length = length(major);
    if (!(major_length > 1e-9f) || !(ratio > 0.0f) || ratio > 1.0001f) return false;
    if (!std::isfinite(start) || !std::isfinite(end)) return false;
    // A missing normal means the drawing's Z axis.
    const Vec3 n = length_squared(normal) > 1e-12f ? normalize(normal) : Vec3{0.0f, 0.0f, 1.0f};
    Vec3 v = cross(n, major);
    if (!(length_squared(v) > 1e-12f)) return false;
    v = normalize(v);
    float sweep = std::fmod(end - start, kCadTwoPi);
    // Brings the sweep into one positive turn: from 270 to 90 degrees gives -180, which becomes
    // 180. Equal parameters give 0 and so a full turn.
    if (sweep <= 1e-6f) sweep += kCadTwoPi;
    const bool full = std::fabs(sweep - kCadTwoPi) < 0.0001f;
    const std::int32_t e = turn_segments(sweep);
    const std::int32_t m = e < 3 ? 2 : e;
    const float fm = static_cast<float>(m);
    const float minor_length = major_length * ratio;
    out.points.clear();
    out.closed = full ? 1 : 0;
    out.layer = layer;
    out.keep_as_curve = 0;
    // An open arc needs both of its ends, one point more than it has segments.
    const std::int32_t last = full ? m - 1 : m;
    out.points.reserve(static_cast<std::size_t>(last) + 1);
    for (std::int32_t i = 0; i <= last; ++i) {
        const float t = static_cast<float>(i) / fm * sweep + start;
        out.points.push_back(centre + major * std::cos(t) + (v * minor_length) * std::sin(t));
    }
    return true;
}

}  // namespace zelkor
