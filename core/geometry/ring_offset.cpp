// Ring offset: every edge of a closed 2-D ring moves sideways by one distance and the moved
// edges are joined with mitres, cut square beyond the mitre limit. Linear in the ring length,
// 32-bit floats throughout; the work runs on a copy.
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
float cross2(Vec2 a, Vec2 b) {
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
        const float c = cross2(dir[p], dir[i]);
        const bool parallel = !(std::fabs(c) >= 1e-7f);
        bool placed = false;
        if (!parallel) {
            const float t = cross2(sub(line[i], line[p]), dir[i]) / c;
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

}  // namespace zelkor
