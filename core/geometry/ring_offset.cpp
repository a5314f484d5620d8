// Ring offset: every edge of a closed 2-D ring moves sideways by one distance and the moved
// edges are joined with mitres, cut square beyond the mitre limit. Linear in the ring length,
// 32-bit floats throughout; the work runs on a copy. The bisector offset of a 3-D planar ring
// moves corners instead, so that both sides at each corner move by the distance, and the
// signed fan area tells whether such an offset turned the ring over.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/geometry/polygon2d.h"

namespace zelkor {
namespace {

Vec2 sub(Vec2 a, Vec2 b) {
    return Vec2{a.x - b.x, a.y - b.y};
}
Vec2 add(Vec2 a, Vec2 b) {
    return Vec2{a.x + b.x, a.y + b.y};
}
Vec2 mul(Vec2 a, float s) {
    return Vec2{a.x * s, a.y * s};
}
float dot2(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
float offset_cross2(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}
float length2(Vec2 a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}

bool finite2(Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

RingOffsetResult fail(RingOffsetResult& result, const char* message) {
    result.ok = false;
    result.message = message;
    result.ring.clear();
    return result;
}

}  // namespace

void clean_ring_2d(std::vector<Vec2>& ring) {
    std::vector<Vec2> kept;
    kept.reserve(ring.size());
    for (const Vec2& p : ring) {
        if (kept.empty() || length2(sub(p, kept.back())) > 1e-6f) kept.push_back(p);
    }
    while (kept.size() >= 2 && !(length2(sub(kept.back(), kept.front())) > 1e-6f)) kept.pop_back();
    ring.swap(kept);
}

RingOffsetResult offset_ring(const std::vector<Vec2>& ring, float distance, float mitre_limit) {
    RingOffsetResult result;
    if (!std::isfinite(distance) || !std::isfinite(mitre_limit)) {
        return fail(result, "distance or mitre limit is not finite");
    }
    std::vector<Vec2> work = ring;
    for (const Vec2& p : work) {
        if (!finite2(p)) return fail(result, "ring has a non-finite point");
    }
    clean_ring_2d(work);
    if (work.size() < 3) return fail(result, "a ring needs three distinct points");
    const float area = signed_area_2d(work);
    result.input_area = area;
    if (std::fabs(area) <= 1e-6f) return fail(result, "ring has zero area");
    const bool clockwise = area < 0.0f;
    if (clockwise) std::reverse(work.begin(), work.end());

    const size_t n = work.size();
    std::vector<Vec2> dir(n);
    std::vector<Vec2> line(n);
    for (size_t i = 0; i < n; ++i) {
        const Vec2 e = sub(work[(i + 1) % n], work[i]);
        const float len = length2(e);
        dir[i] = len < 1e-12f ? Vec2{0.0f, 0.0f} : mul(e, 1.0f / len);
        // The right-hand normal points outward on a counter-clockwise ring.
        line[i] = add(work[i], mul(Vec2{dir[i].y, -dir[i].x}, distance));
    }

    const float reach = std::fabs(distance) * std::max(1.0f, mitre_limit) + 1e-6f;
    std::vector<Vec2> out;
    out.reserve(n * 2);
    std::vector<size_t> first(n), last(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t p = (i + n - 1) % n;
        first[i] = out.size();
        const Vec2 P = work[i];
        const float c = offset_cross2(dir[p], dir[i]);
        const bool parallel = !(std::fabs(c) >= 1e-7f);
        bool placed = false;
        if (!parallel) {
            const float t = offset_cross2(sub(line[i], line[p]), dir[i]) / c;
            const Vec2 X = add(line[p], mul(dir[p], t));
            if (length2(sub(P, X)) <= reach) {
                out.push_back(X);
                placed = true;
            }
        }
        if (!placed) {
            const Vec2 A = add(line[p], mul(dir[p], dot2(sub(P, line[p]), dir[p])));
            const Vec2 B = add(line[i], mul(dir[i], dot2(sub(P, line[i]), dir[i])));
            if (parallel && length2(sub(A, B)) <= 1e-6f) {
                out.push_back(A);
            } else {
                out.push_back(A);
                out.push_back(B);
                if (parallel) {
                    ++result.parallel_corners;
                } else {
                    ++result.bevelled_corners;
                }
            }
        }
        last[i] = out.size() - 1;
    }

    result.min_edge_length = std::numeric_limits<float>::max();
    for (size_t i = 0; i < n; ++i) {
        const Vec2 seg = sub(out[first[(i + 1) % n]], out[last[i]]);
        const float along = dot2(seg, dir[i]);
        result.min_edge_length = std::min(result.min_edge_length, along);
        if (along < -1e-6f) ++result.reversed_edges;
    }
    if (result.reversed_edges != 0) return fail(result, "the offset crosses itself");

    clean_ring_2d(out);
    float out_area = out.size() >= 3 ? signed_area_2d(out) : 0.0f;
    if (out.size() < 3 || !(out_area > 0.0f)) return fail(result, "the offset consumed the ring");
    if (clockwise) {
        std::reverse(out.begin(), out.end());
        out_area = -out_area;
    }
    result.output_area = out_area;
    result.ring = std::move(out);
    result.ok = true;
    return result;
}

bool bisector_offset_ring(const std::vector<Vec3>& points, Vec3 normal, float distance,
                          float min_cos, std::vector<Vec3>& out) {
    const std::size_t n = points.size();
    if (n <= 2) return false;
    out.resize(n);
    for (std::size_t j = 0; j < n; ++j) {
        const Vec3 prev = points[(j + n - 1) % n];
        const Vec3 here = points[j];
        const Vec3 next = points[(j + 1) % n];
        Vec3 e1 = here - prev;
        Vec3 e2 = next - here;
        if (length_squared(e1) < 1e-12f || length_squared(e2) < 1e-12f) return false;
        e1 = normalize(e1);
        e2 = normalize(e2);
        const Vec3 n1 = cross(normal, e1);
        const Vec3 n2 = cross(normal, e2);
        Vec3 b = n1 + n2;
        if (length_squared(b) < 1e-12f) return false;
        b = normalize(b);
        const float c = std::fabs(dot(b, n1));
        // The negated test also refuses a cosine that is not a number.
        if (!(c >= min_cos)) return false;
        out[j] = here + b * (distance / c);
    }
    // A side that runs backwards along its source side means the ring turned over there; one
    // that shrank to nothing (a distance of half the ring's width) leaves a degenerate ring.
    for (std::size_t k = 0; k < n; ++k) {
        const Vec3 side = points[(k + 1) % n] - points[k];
        const float d = length(side);
        if (d < 1e-12f) return false;
        const Vec3 moved = out[(k + 1) % n] - out[k];
        if (dot(moved, side) / d < -1e-6f) return false;
        if (length(moved) < 1e-6f) return false;
    }
    return true;
}

float ring_signed_area(const std::vector<Vec3>& points, Vec3 normal) {
    if (points.size() < 3) return 0.0f;
    const Vec3 q0 = points[0];
    float sum = 0.0f;
    for (std::size_t i = 2; i < points.size(); ++i) {
        sum += dot(cross(points[i - 1] - q0, points[i] - q0), normal) * 0.5f;
    }
    return sum;
}

}  // namespace zelkor
