// Cursor snapping through the inference engine, the plan-snap switch and the two arc
// constructions.
#include "tools/snap_cursor.h"

#include <cmath>

#include "tools/inference.h"

namespace zelkor {

namespace {

constexpr float kSnapTwoPi = 6.2831855f;

// Brings an angle into [0, 2 pi) by whole turns; -6 becomes about 0.283. The callers pass
// differences of two atan2 results, so a step or two is enough.
float wrap_turn(float a) {
    while (a < 0.0f) a += kSnapTwoPi;
    while (a >= kSnapTwoPi) a -= kSnapTwoPi;
    return a;
}

}  // namespace

Vec3 snap_cursor(const ToolContext& context, Vec3 p, bool lock) {
    if (context.exact_point || context.inference == nullptr) return p;
    const SnapResult r = lock ? infer_along_direction(*context.inference, p, kToolSnapTolerance)
                              : infer_point(*context.inference, p, kToolSnapTolerance);
    return r.kind != 0 ? r.position : p;
}

bool uses_plan_snaps(ToolKind kind) {
    switch (kind) {
        case kToolLine:
        case kToolRectangle:
        case kToolMove:
        case kToolRotate:
        case kToolTape:
        case kToolMeasure:
        case kToolCircle:
        case kToolPolygon:
        case kToolPie:
        case kToolCenterArc:
        case kToolTwoPointArc:
        case kToolProtractor:
        case kToolAxes:
        case kToolText:
        case kToolWall:
        case kToolRotatedRectangle:
        case kToolThreePointArc:
        case kToolFreehand:
            return true;
        default:
            return false;
    }
}

bool arc_from_chord_and_bulge(Vec3 a, Vec3 b, float s, ArcDef* out) {
    if (out == nullptr) return false;
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float e = std::sqrt(dx * dx + dy * dy);
    // Written as a negated test so that a NaN length is refused too.
    if (!(e >= 1e-6f)) return false;
    const float h = e / 2.0f;
    const float g = std::fabs(s);
    if (h * 0.001f > g || !(g > 0.0f)) return false;
    // For a = (0, 0), b = (4, 0) and s = 1, h is 2 and r is (1 + 4) / 2 = 2.5. The left normal is
    // (0, 1) and m is -1.5, so the centre is (2, -1.5).
    const float r = (g * g + h * h) / (2.0f * g);
    const float nx = -dy / e;
    const float ny = dx / e;
    const float m = s - (s > 0.0f ? 1.0f : -1.0f) * r;
    out->centre = Vec3{(a.x + b.x) / 2.0f + m * nx, (a.y + b.y) / 2.0f + m * ny, a.z};
    // Arcs run counter-clockwise, so one that bulges to the left of a to b has to start at b.
    out->start = s > 0.0f ? b : a;
    const float alpha = std::asin(std::min(1.0f, h / r));
    // A bulge deeper than the half chord makes more than a half circle. With h = 2, a bulge of 1
    // sweeps about 1.85 and a bulge of 4, with the same radius, about 4.43.
    out->sweep = h >= g ? 2.0f * alpha : kSnapTwoPi - 2.0f * alpha;
    out->radius = r;
    return true;
}

bool arc_through_three_points(Vec3 p, Vec3 q, Vec3 w, ArcDef* out) {
    if (out == nullptr) return false;
    // k nears zero as the three points line up, and it divides both centre coordinates below.
    const float k = 2.0f * ((w.y - p.y) * q.x + (q.y - w.y) * p.x + (p.y - q.y) * w.x);
    if (std::fabs(k) < 1e-9f) return false;
    const float pp = p.x * p.x + p.y * p.y;
    const float qq = q.x * q.x + q.y * q.y;
    const float ww = w.x * w.x + w.y * w.y;
    const float x = (pp * (q.y - w.y) + qq * (w.y - p.y) + ww * (p.y - q.y)) / k;
    const float y = (pp * (w.x - q.x) + qq * (p.x - w.x) + ww * (q.x - p.x)) / k;
    const float r = std::sqrt((p.x - x) * (p.x - x) + (p.y - y) * (p.y - y));
    if (!(r > 1e-5f) || r > 1e6f) return false;
    const float t0 = std::atan2(p.y - y, p.x - x);
    const float aq = std::atan2(q.y - y, q.x - x);
    const float aw = std::atan2(w.y - y, w.x - x);
    const float tq = wrap_turn(aq - t0);
    const float tw = wrap_turn(aw - t0);
    out->centre = Vec3{x, y, p.z};
    // Angles are counted counter-clockwise from p. If q comes before w, the arc runs from p to w;
    // otherwise it is walked from w back to p. For p = (1, 0) and w = (-1, 0), q = (0, 1) starts
    // at p and q = (0, -1) starts at w.
    if (tq < tw) {
        out->start = p;
        out->sweep = tw;
    } else {
        out->start = Vec3{w.x, w.y, p.z};
        out->sweep = wrap_turn(t0 - aw);
    }
    out->radius = r;
    return out->sweep > 1e-5f;
}

}  // namespace zelkor
