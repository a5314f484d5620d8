// Curve measurement. Positions and measures are 32-bit floats throughout, so a curve drawn
// by the tools measures the same way on every machine.
#include "core/mesh/curve_measure.h"

#include <algorithm>
#include <cmath>

#include "core/mesh/mesh.h"

namespace zelkor {

// Reads circles and arcs back from curve points, and divides a measured arc into points again.
// measure_curve picks the fit from the curve's flags: measure_circle or measure_arc, which both
// rely on fit_circle to take a circle from three points and test it against the whole list.
// measure_edge_curve starts from a mesh edge instead and tries curves before faces. A failed fit
// returns a default CurveMeasure, so ok must be tested before the other fields are read.
bool Curve::is_closed_bound() const {
    return alive && closed && bound && points.size() > 2;
}

bool Curve::is_selectable() const {
    if (!alive || bound || points.size() < 2) return false;
    return std::all_of(points.begin(), points.end(), [](Vec3 p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    });
}

std::vector<Vec3> Curve::polyline_points() const {
    std::vector<Vec3> out = points;
    if (is_closed_bound()) out.push_back(points.front());
    return out;
}

float Curve::length() const {
    const std::vector<Vec3>& p = points;
    if (p.size() < 2) return 0.0f;
    float sum = 0.0f;
    for (std::size_t i = 1; i < p.size(); ++i) sum += zelkor::length(p[i] - p[i - 1]);
    // The closing side counts for a closed curve whether or not it is bound, while polyline_points
    // adds its closing point only when is_closed_bound holds.
    if (closed) sum += zelkor::length(p.front() - p.back());
    return sum;
}

std::optional<Vec3> circle_through_points(Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 u = b - a;
    const Vec3 w = c - a;
    const Vec3 n = cross(u, w);
    const float n2 = length_squared(n);
    const float u2 = length_squared(u);
    const float w2 = length_squared(w);
    const float longest = std::max(u2, w2);
    // Both sides grow with the fourth power of size, so the test depends on shape, not scale. The
    // negated comparison also turns away NaN and coincident points, where both sides are 0.
    if (!(n2 > 1e-10f * longest * longest)) return std::nullopt;  // nearly collinear
    // Gives the offset from a to the centre, times d. For a = (0,0,0), b = (2,0,0), c = (0,2,0):
    // n2 = 16, sum = (32,32,0), d = 32, centre (1,1,0).
    const Vec3 sum = cross(w, n) * u2 + cross(n, u) * w2;
    const float d = 2.0f * n2;
    return a + Vec3{sum.x / d, sum.y / d, sum.z / d};
}

namespace {

// Centre, radius and normal from three of the points, then every point within the
// tolerance of the circle and of its plane.
bool fit_circle(const std::vector<Vec3>& p, std::size_t i1, std::size_t i2, CurveMeasure& m) {
    const std::optional<Vec3> c = circle_through_points(p[0], p[i1], p[i2]);
    if (!c) return false;
    const float r = length(p[0] - *c);
    if (!(r > 1e-4f)) return false;
    // Taking the normal from the first two points makes the first step counter-clockwise about it,
    // as measure_arc's positive-angle test needs. A second point on the first, or straight across
    // the circle, gives no usable normal and fails.
    const Vec3 n = cross(p[0] - *c, p[1] - *c);
    if (!(length(n) > 1e-9f)) return false;
    const Vec3 unit = normalize(n);
    // Relative part plus a small floor: r = 10 allows 0.01001.
    const float t = r * 0.001f + 1e-5f;
    for (const Vec3& q : p) {
        const Vec3 d = q - *c;
        if (!(std::fabs(length(d) - r) <= t) || !(std::fabs(dot(d, unit)) <= t)) return false;
    }
    m.centre = *c;
    m.normal = unit;
    m.start = p[0];
    m.radius = r;
    return true;
}

}  // namespace

CurveMeasure measure_arc(const Curve& curve) {
    const std::vector<Vec3>& p = curve.points;
    const std::size_t k = p.size();
    CurveMeasure m;
    // The first, middle and last points define the circle, so an arc whose last point repeats the
    // first is not measured.
    if (k <= 2 || !fit_circle(p, k / 2, k - 1, m)) return CurveMeasure{};
    const Vec3 c = m.centre;
    float first = 0.0f;
    float sweep = 0.0f;
    for (std::size_t i = 1; i < k; ++i) {
        const Vec3 a = p[i - 1] - c;
        const Vec3 b = p[i] - c;
        // Signed angle of one step about the normal: 0 for a repeated point, negative for a turn
        // backwards; both reject the arc.
        const float theta = std::atan2(dot(m.normal, cross(a, b)), dot(a, b));
        if (!(theta > 0.0f)) return CurveMeasure{};
        if (i == 1) {
            // The first step is the reference: at 0.1 radians, later steps may differ from it by
            // 0.0011.
            first = theta;
        } else if (!(std::fabs(theta - first) <= first * 0.01f + 1e-4f)) {
            return CurveMeasure{};
        }
        // Summing steps keeps sweeps beyond half a turn, which one atan2 between the end points
        // could not return: three quarter-turn steps give about 4.712.
        sweep += theta;
    }
    m.sweep = sweep;
    m.segments = static_cast<std::int32_t>(k - 1);
    m.ok = true;
    return m;
}

CurveMeasure measure_circle(const std::vector<Vec3>& p) {
    const std::size_t k = p.size();
    CurveMeasure m;
    // Points about a third of the list apart spread the fit around the circle: indices 0, 4 and 8
    // of 12.
    if (k <= 2 || !fit_circle(p, k / 3, 2 * k / 3, m)) return CurveMeasure{};
    m.sweep = kFullTurn;
    // The closing side counts too, so the list must not repeat its first point at the end.
    m.segments = static_cast<std::int32_t>(k);
    m.ok = true;
    return m;
}

CurveMeasure measure_curve(const Curve& curve) {
    if (!curve.alive) return CurveMeasure{};
    // Tested before the arc flag, so a closed bound curve measures as a circle even when it is
    // also marked as an arc.
    if (curve.is_closed_bound()) return measure_circle(curve.points);
    if (curve.arc) return measure_arc(curve);
    return CurveMeasure{};
}

std::vector<Vec3> arc_points(const CurveMeasure& m, std::int32_t count, float radius) {
    std::vector<Vec3> out;
    if (count <= 0 || !(radius > 0.0f) || !(length(m.start - m.centre) > 1e-9f)) return out;
    const Vec3 d = normalize(m.start - m.centre) * radius;
    // With a unit normal perpendicular to d, e is d turned a quarter counter-clockwise at the same
    // length, so d and e span the circle.
    const Vec3 e = cross(m.normal, d);
    out.reserve(static_cast<std::size_t>(count) + 1);
    for (std::int32_t i = 0; i <= count; ++i) {
        // Computed from i, not accumulated, so rounding does not build up. A full turn with count
        // 4 gives five points, the last back at the first.
        const float theta = static_cast<float>(i) * m.sweep / static_cast<float>(count);
        out.push_back(m.centre + d * std::cos(theta) + e * std::sin(theta));
    }
    return out;
}

namespace {

bool near(Vec3 a, Vec3 b) {
    return distance(a, b) < 1e-4f;
}

bool edge_positions(const Mesh& mesh, std::uint32_t edge, Vec3& a, Vec3& b) {
    std::uint32_t va = kNoId;
    std::uint32_t vb = kNoId;
    if (!mesh.edge_endpoints(edge, va, vb)) return false;
    const auto& verts = mesh.vertices();
    if (va >= verts.size() || vb >= verts.size()) return false;
    a = verts[va].position();
    b = verts[vb].position();
    return true;
}

}  // namespace

CurveMeasure measure_edge_curve(const Mesh& mesh, std::uint32_t edge) {
    Vec3 a;
    Vec3 b;
    if (!edge_positions(mesh, edge, a, b)) return CurveMeasure{};
    for (const Curve& curve : mesh.curves()) {
        if (!curve.alive || curve.points.size() <= 2) continue;
        const std::vector<Vec3>& p = curve.points;
        bool on = false;
        for (std::size_t i = 1; i < p.size() && !on; ++i) {
            // The edge may run either way along the curve, so both orders are compared.
            on = (near(p[i - 1], a) && near(p[i], b)) || (near(p[i - 1], b) && near(p[i], a));
        }
        if (!on) continue;
        const CurveMeasure m = measure_arc(curve);
        // A curve through the edge that is no arc does not end the search; later curves and then
        // the faces still get their turn.
        if (m.ok) return m;
    }
    const auto& verts = mesh.vertices();
    for (std::uint32_t face : mesh.edge_faces(edge)) {
        const std::vector<std::uint32_t> ring = mesh.face_vertices(face);
        const std::size_t k = ring.size();
        if (k < 8) continue;
        std::vector<Vec3> p;
        p.reserve(k);
        bool readable = true;
        for (std::uint32_t v : ring) {
            if (v >= verts.size()) {
                readable = false;
                break;
            }
            p.push_back(verts[v].position());
        }
        if (!readable) continue;
        const std::optional<Vec3> c = circle_through_points(p[0], p[k / 3], p[2 * k / 3]);
        if (!c) continue;
        const float r = length(*c - p[0]);
        const float s = length(p[1] - p[0]);
        if (!(r > 1e-6f) || !(s > 1e-7f)) continue;
        bool regular = true;
        for (std::size_t i = 0; i < k && regular; ++i) {
            // Corners must lie on the circle and sides must be equal; the modulo includes the side
            // from the last corner back to the first.
            regular = std::fabs(length(p[i] - *c) - r) <= r * 0.001f &&
                      std::fabs(length(p[(i + 1) % k] - p[i]) - s) <= s * 0.01f;
        }
        if (!regular) continue;
        CurveMeasure m;
        m.centre = *c;
        m.normal = normalize(mesh.faces()[face].normal);
        m.start = p[0];
        m.radius = r;
        m.sweep = kFullTurn;
        m.segments = static_cast<std::int32_t>(k);
        m.ok = true;
        return m;
    }
    return CurveMeasure{};
}

}  // namespace zelkor
