// Spline evaluation, fit-point interpolation and spline sampling of the CAD readers.
#include "exchange/cad_spline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace zelkor {

namespace {

// Spline entities become polylines here, and tessellate_cad_spline drives the work. It settles on
// one set of control points, solved by interpolate_fit_points when an entity brings only fit
// points, gives them weights and makes the knot vector match their number. It then walks the
// parameter range in even steps, where SpanFinder picks the knot span and evaluate_in_span
// computes the point. evaluate_nurbs_point does the same for a single parameter, with its own
// layout check and a linear span search. The checks on degree, counts and range must come before
// evaluate_in_span, which indexes points and knots without testing them.
constexpr std::int32_t kMaxDegree = 15;
constexpr std::size_t kMaxFitPoints = 100000;
constexpr std::int64_t kMinSamples = 8;
constexpr std::int64_t kMaxSamples = 4096;

// The knot span search of the evaluator: the first k >= degree with u < knots[k + 1], else
// n - 1. `reach[i]` is the largest of knots[degree + 1 .. degree + 1 + i], which rises with i,
// so the first k whose own knot exceeds u is also the first whose running largest does: a
// binary search gives the linear search's answer for any knot order.
struct SpanFinder {
    std::vector<float> reach;
    std::int32_t degree = 0;
    std::int32_t count = 0;  // n

    // Needs n > p and at least n + 1 knots, which callers establish first. One entry is stored per
    // candidate span p .. n - 1, so an index into `reach` plus the degree is the span number.
    SpanFinder(const std::vector<float>& knots, std::int32_t p, std::int32_t n)
        : degree(p), count(n) {
        reach.reserve(static_cast<std::size_t>(n - p));
        float top = -INFINITY;
        for (std::int32_t k = p; k < n; ++k) {
            const float knot = knots[static_cast<std::size_t>(k) + 1];
            // A NaN knot leaves the running maximum as it was: `u < NaN` is false, so the linear
            // search would pass over that span too. Storing the NaN would break the ordering the
            // binary search depends on.
            if (knot > top || std::isnan(knot)) top = std::isnan(knot) ? top : knot;
            reach.push_back(top);
        }
    }

    std::int32_t find(double u) const {
        auto it = std::upper_bound(reach.begin(), reach.end(), u,
                                   [](double value, float knot) { return value < knot; });
        // No knot exceeds u, which is the normal case at the upper end of the range; the last span
        // then evaluates the end point.
        if (it == reach.end()) return count - 1;
        return degree + static_cast<std::int32_t>(it - reach.begin());
    }
};

// The p <= 0 test comes first because the casts to size_t below would turn a negative degree into
// a huge number. Four control points of degree 3 need exactly 8 knots.
bool valid_layout(std::size_t n, std::size_t knot_count, std::int32_t p) {
    if (p <= 0 || n < static_cast<std::size_t>(p) + 1) return false;
    return knot_count == n + static_cast<std::size_t>(p) + 1;
}

// De Boor's algorithm on the p + 1 control points that influence span k. Each round r blends
// neighbours, and after p rounds d[p] holds the curve point in homogeneous form. The caller
// guarantees 1 <= p <= kMaxDegree, which bounds the fixed array, and p <= k < n, which keeps the
// indices in range. `out` is written only on success.
bool evaluate_in_span(const std::vector<CadHomogeneousPoint>& points,
                      const std::vector<float>& knots, std::int32_t p, std::int32_t k, double u,
                      Vec3& out) {
    std::array<CadHomogeneousPoint, kMaxDegree + 1> d;
    for (std::int32_t i = 0; i <= p; ++i) d[i] = points[static_cast<std::size_t>(k - p + i)];
    for (std::int32_t r = 1; r <= p; ++r) {
        // Runs downwards because d[i] needs d[i - 1] from the previous round; an upward loop would
        // read a value already overwritten in this one.
        for (std::int32_t i = p; i >= r; --i) {
            const double lo = knots[static_cast<std::size_t>(k - p + i)];
            const double hi = knots[static_cast<std::size_t>(k + 1 + i - r)];
            const double den = hi - lo;
            // Repeated knots give an interval of zero width. Taking alpha as 0 keeps d[i - 1] and
            // avoids the division.
            const double alpha = std::fabs(den) < 1e-12 ? 0.0 : (u - lo) / den;
            const double beta = 1.0 - alpha;
            d[i] = {beta * d[i - 1].x + alpha * d[i].x, beta * d[i - 1].y + alpha * d[i].y,
                    beta * d[i - 1].z + alpha * d[i].z, beta * d[i - 1].w + alpha * d[i].w};
        }
    }
    const CadHomogeneousPoint& h = d[p];
    // Written as a negated comparison so that a NaN weight fails as well as one near zero.
    if (!(std::fabs(h.w) > 1e-12)) return false;
    const double x = h.x / h.w, y = h.y / h.w, z = h.z / h.w;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
    const Vec3 v{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    // Tested again after narrowing, since a finite double beyond the float range turns into
    // infinity.
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    out = v;
    return true;
}

// The curve is defined only between knots[p] and knots[n]; outside that interval fewer than p + 1
// basis functions are active. A NaN parameter fails both comparisons and passes through unchanged.
double clamp_parameter(double u, const std::vector<float>& knots, std::int32_t p, std::int32_t n) {
    const double lo = knots[static_cast<std::size_t>(p)];
    const double hi = knots[static_cast<std::size_t>(n)];
    return u < lo ? lo : (u > hi ? hi : u);
}

}  // namespace

bool evaluate_nurbs_point(const std::vector<CadHomogeneousPoint>& points,
                          const std::vector<float>& knots, std::int32_t degree, double u,
                          Vec3& out) {
    if (degree > kMaxDegree || !valid_layout(points.size(), knots.size(), degree)) return false;
    const auto n = static_cast<std::int32_t>(points.size());
    // Also false when either knot is NaN, so clamp_parameter gets a proper interval.
    if (!(knots[static_cast<std::size_t>(degree)] < knots[static_cast<std::size_t>(n)])) {
        return false;
    }
    u = clamp_parameter(u, knots, degree, n);
    std::int32_t k = n - 1;
    for (std::int32_t i = degree; i < n; ++i) {
        if (u < knots[static_cast<std::size_t>(i) + 1]) {
            k = i;
            break;
        }
    }
    return evaluate_in_span(points, knots, degree, k, u, out);
}

namespace {

// The four cubic basis values that are not zero at t in span k (Cox-de Boor).
void cubic_basis(const std::vector<double>& K, std::size_t k, double t, double out[4]) {
    double left[4], right[4];
    out[0] = 1.0;
    for (std::size_t j = 1; j <= 3; ++j) {
        left[j] = t - K[k + 1 - j];
        right[j] = K[k + j] - t;
        double saved = 0.0;
        for (std::size_t r = 0; r < j; ++r) {
            const double den = right[r + 1] + left[j - r];
            // Coinciding knots make the term 0 / 0, which the recurrence counts as 0.
            const double temp = den == 0.0 ? 0.0 : out[r] / den;
            out[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        out[j] = saved;
    }
}

// One row of the banded system: 16 coefficients from column `start`, and three right sides.
struct BandRow {
    std::size_t start = 0;
    std::array<double, 16> a{};
    std::array<double, 3> rhs{};

    bool covers(std::size_t column) const { return column >= start && column < start + 16; }
    // Valid only for a column that covers() accepts; get() is the reader for arbitrary columns and
    // returns 0 outside the band.
    double& at(std::size_t column) { return a[column - start]; }
    double get(std::size_t column) const { return covers(column) ? a[column - start] : 0.0; }
};

}  // namespace

bool interpolate_fit_points(const std::vector<Vec3>& fit_points, Vec3 start_tangent,
                            Vec3 end_tangent, std::vector<Vec3>& control_points,
                            std::vector<float>& knots) {
    const std::size_t N = fit_points.size();
    if (N < 2 || N > kMaxFitPoints) return false;
    std::vector<double> t(N, 0.0);
    for (std::size_t i = 1; i < N; ++i) {
        const double dx = double(fit_points[i].x) - fit_points[i - 1].x;
        const double dy = double(fit_points[i].y) - fit_points[i - 1].y;
        const double dz = double(fit_points[i].z) - fit_points[i - 1].z;
        t[i] = t[i - 1] + std::sqrt(dx * dx + dy * dy + dz * dz);
        // Strictly rising parameters keep the divisors of the end conditions away from zero. The
        // negated test also refuses NaN and a step too small to change the running sum.
        if (!(t[i] > t[i - 1])) return false;
    }
    std::vector<double> K;
    K.reserve(N + 6);
    // Four equal knots at each end clamp the cubic, so it starts and ends on its outer control
    // points. Fit points at parameters 0, 1, 3 give the knots 0 0 0 0 1 3 3 3 3.
    for (int i = 0; i < 4; ++i) K.push_back(t[0]);
    for (std::size_t i = 1; i + 1 < N; ++i) K.push_back(t[i]);
    for (int i = 0; i < 4; ++i) K.push_back(t[N - 1]);
    const std::size_t M = N + 2;

    std::vector<BandRow> rows(M);
    // Starting up to four columns left of the diagonal leaves room on the right for the fill that
    // row swaps bring in. It also means column j can be non-zero only in rows up to j + 4.
    for (std::size_t r = 0; r < M; ++r) rows[r].start = r >= 4 ? r - 4 : 0;
    auto set_rhs = [](BandRow& row, double x, double y, double z) { row.rhs = {x, y, z}; };
    // Ends: the curve passes through the first and last fit points.
    rows[0].at(0) = 1.0;
    set_rhs(rows[0], fit_points[0].x, fit_points[0].y, fit_points[0].z);
    rows[M - 1].at(M - 1) = 1.0;
    set_rhs(rows[M - 1], fit_points[N - 1].x, fit_points[N - 1].y, fit_points[N - 1].z);
    // Interior fit points: fit point i lies in span 3 + i, on control points i .. i + 3.
    for (std::size_t i = 1; i + 1 < N; ++i) {
        double b[4];
        cubic_basis(K, 3 + i, t[i], b);
        BandRow& row = rows[i + 1];
        for (std::size_t j = 0; j < 4; ++j) row.at(i + j) = b[j];
        set_rhs(row, fit_points[i].x, fit_points[i].y, fit_points[i].z);
    }
    // Start condition.
    {
        // For a clamped cubic the first derivative at the start is 3 (P1 - P0) / a, taken with
        // respect to chord length, so the length of the tangent matters as well as its direction.
        const double a = K[4] - t[0];
        const double b = K[5] - t[0];
        BandRow& row = rows[1];
        if (length_squared(start_tangent) > 1e-12f) {
            row.at(0) = -3.0 / a;
            row.at(1) = 3.0 / a;
            set_rhs(row, start_tangent.x, start_tangent.y, start_tangent.z);
        } else {
            // Sets the second derivative at the start to zero: (P2 - P1) / b = (P1 - P0) / a. The
            // right side stays at its initial zero. With two fit points and both ends natural, the
            // inner control points land at 1/3 and 2/3 of the chord.
            row.at(0) = 1.0 / a;
            row.at(1) = -1.0 / a - 1.0 / b;
            row.at(2) = 1.0 / b;
        }
    }
    // End condition.
    {
        // Mirror image of the start: c and e are the distances from the last parameter back to the
        // knots one and two places before the end block. With two fit points both equal the whole
        // chord length.
        const double c = t[N - 1] - K[N + 1];
        const double e = t[N - 1] - K[N];
        BandRow& row = rows[M - 2];
        if (length_squared(end_tangent) > 1e-12f) {
            row.at(M - 2) = -3.0 / c;
            row.at(M - 1) = 3.0 / c;
            set_rhs(row, end_tangent.x, end_tangent.y, end_tangent.z);
        } else {
            row.at(M - 1) = 1.0 / c;
            row.at(M - 2) = -1.0 / c - 1.0 / e;
            row.at(M - 3) = 1.0 / e;
        }
    }
    // Gaussian elimination with partial pivoting inside the band.
    for (std::size_t j = 0; j < M; ++j) {
        const std::size_t last = std::min(j + 4, M - 1);
        std::size_t pivot = j;
        double best = std::fabs(rows[j].get(j));
        for (std::size_t r = j + 1; r <= last; ++r) {
            const double v = std::fabs(rows[r].get(j));
            if (v > best) {
                best = v;
                pivot = r;
            }
        }
        // A pivot this small means the system is singular to working precision; NaN fails the
        // comparison too.
        if (!(best >= 1e-14)) return false;
        if (pivot != j) std::swap(rows[pivot], rows[j]);
        const BandRow& top = rows[j];
        const double diagonal = top.get(j);
        for (std::size_t r = j + 1; r <= last; ++r) {
            BandRow& row = rows[r];
            const double v = row.get(j);
            if (v == 0.0) continue;
            const double factor = v / diagonal;
            for (std::size_t c = j; c < top.start + 16; ++c) {
                const double tc = top.get(c);
                if (tc == 0.0) continue;
                // Fill outside the 16 stored columns cannot be kept, so the solve gives up rather
                // than drop a coefficient.
                if (!row.covers(c)) return false;
                row.at(c) -= factor * tc;
            }
            row.at(j) = 0.0;
            for (int q = 0; q < 3; ++q) row.rhs[q] -= factor * top.rhs[q];
        }
    }
    std::vector<std::array<double, 3>> x(M);
    // Back substitution from the last row up, so x[c] is known for each c > jj. The decrement
    // inside the condition lets the unsigned index reach row 0 without wrapping.
    for (std::size_t jj = M; jj-- > 0;) {
        const BandRow& row = rows[jj];
        std::array<double, 3> s = row.rhs;
        for (std::size_t c = jj + 1; c < row.start + 16 && c < M; ++c) {
            const double v = row.get(c);
            if (v == 0.0) continue;
            for (int q = 0; q < 3; ++q) s[q] -= v * x[c][q];
        }
        const double diagonal = row.get(jj);
        for (int q = 0; q < 3; ++q) x[jj][q] = s[q] / diagonal;
    }
    // Built aside so that a coordinate that is not finite leaves both output lists as the caller
    // passed them.
    std::vector<Vec3> result;
    result.reserve(M);
    for (const auto& p : x) {
        const Vec3 v{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
        result.push_back(v);
    }
    control_points = std::move(result);
    knots.clear();
    knots.reserve(K.size());
    for (double k : K) knots.push_back(static_cast<float>(k));
    return true;
}

namespace {

// Returns false so that a caller can count, warn and leave in one return statement.
bool refuse(CadDrawing& drawing, std::string message) {
    ++drawing.splines_refused;
    drawing.add_warning(drawing.source_label + message);
    return false;
}

}  // namespace

bool tessellate_cad_spline(CadDrawing& drawing, std::int32_t flags, std::int32_t degree,
                           std::vector<Vec3> control_points, std::vector<Vec3> fit_points,
                           std::vector<float> knots, std::vector<float> weights,
                           std::uint32_t layer, CadPolyline& out, Vec3 start_tangent,
                           Vec3 end_tangent) {
    std::int32_t p = degree < 1 ? 3 : (degree > kMaxDegree ? kMaxDegree : degree);
    const bool wraps = (flags & (kCadSplineClosed | kCadSplinePeriodic)) != 0;
    if (control_points.empty()) {
        if (fit_points.size() < 2) {
            return refuse(drawing,
                          " SPLINE has no control points and fewer than two fit points; skipped.");
        }
        std::vector<Vec3> solved;
        std::vector<float> solved_knots;
        // A closed entity skips the solve because the interpolation has no condition that joins
        // its two ends smoothly. A failed solve takes the same path, and the entity still counts
        // as imported.
        if ((flags & kCadSplineClosed) != 0 ||
            !interpolate_fit_points(fit_points, start_tangent, end_tangent, solved,
                                    solved_knots)) {
            out.points = std::move(fit_points);
            out.closed = (flags & kCadSplineClosed) != 0 ? 1 : 0;
            out.layer = layer;
            out.keep_as_curve = 1;
            ++drawing.splines_imported;
            drawing.add_warning(drawing.source_label +
                                " SPLINE had fit points but no control points; imported as a "
                                "polyline through the fit points (the curvature between them "
                                "is not reconstructed).");
            return true;
        }
        control_points = std::move(solved);
        knots = std::move(solved_knots);
        // The solved points have no weights in the entity, so leftover ones must not be paired
        // with them by index. The solve is cubic whatever degree was declared.
        weights.clear();
        p = 3;
    }
    std::vector<CadHomogeneousPoint> h;
    h.reserve(control_points.size());
    for (std::size_t i = 0; i < control_points.size(); ++i) {
        // A missing, zero, negative or NaN weight counts as 1, which keeps the homogeneous w
        // positive.
        const double w = (i < weights.size() && weights[i] > 0.0f) ? weights[i] : 1.0;
        const Vec3& c = control_points[i];
        h.push_back({c.x * w, c.y * w, c.z * w, w});
    }
    std::size_t n = h.size();
    if (n < static_cast<std::size_t>(p) + 1) {
        return refuse(drawing, " SPLINE declares degree " + std::to_string(p) +
                                   " but carries only " + std::to_string(n) +
                                   " control points (needs " + std::to_string(p + 1) +
                                   "); skipped.");
    }
    const auto up = static_cast<std::size_t>(p);
    if (wraps) {
        // A curve that closes needs its first p control points repeated at the end. They are
        // appended unless the list already ends with them, and a list shorter than 2p is always
        // extended. Four distinct points of degree 3 become seven.
        bool wrap = n < 2 * up;
        for (std::size_t j = 0; !wrap && j < up; ++j) {
            if (length_squared(control_points[j] - control_points[n - up + j]) > 1e-12f) {
                wrap = true;
            }
        }
        if (wrap) {
            for (std::size_t j = 0; j < up; ++j) h.push_back(h[j % n]);
            n = h.size();
        }
        // The entity's own knots are replaced by 0, 1, 2 and so on. Even spacing makes the basis
        // repeat from span to span, so the overlapping points close the curve smoothly. Seven
        // points of degree 3 get knots 0 .. 10 and the range 3 to 7.
        knots.resize(n + up + 1);
        for (std::size_t j = 0; j < knots.size(); ++j) knots[j] = static_cast<float>(j);
    } else if (knots.size() != n + up + 1) {
        const std::size_t given = knots.size();
        knots.resize(n + up + 1);
        for (std::size_t j = 0; j < knots.size(); ++j) {
            // Five control points of degree 3 get 0 0 0 0 0.5 1 1 1 1.
            knots[j] = j <= up ? 0.0f
                       : j < n ? static_cast<float>(j - up) / static_cast<float>(n - up)
                               : 1.0f;
        }
        // An entity without knots gets the same vector silently; only a wrong count is reported.
        if (given > 0) {
            drawing.add_warning(drawing.source_label + " SPLINE carries " + std::to_string(given) +
                                " knots but needs " + std::to_string(n + up + 1) +
                                "; a clamped uniform knot vector was used instead.");
        }
    }
    const float lo = knots[up];
    const float hi = knots[n];
    if (!(lo < hi)) {
        return refuse(drawing,
                      " SPLINE has a degenerate knot vector (no parameter range); skipped.");
    }
    std::int64_t spans = 0;
    for (std::size_t k = up; k < n; ++k) {
        // Repeated knots make empty spans, which add no samples.
        if (knots[k + 1] - knots[k] > 1e-12f) ++spans;
    }
    const std::int64_t samples = std::clamp<std::int64_t>(8 * spans, kMinSamples, kMaxSamples);
    // A closed curve omits the sample at the upper end, which would repeat the first point. Four
    // spans give 32 samples: 32 points when closed, 33 when open.
    const std::int64_t last = wraps ? samples - 1 : samples;
    const auto ni = static_cast<std::int32_t>(n);
    const SpanFinder spans_of(knots, p, ni);
    std::vector<Vec3> points;
    points.reserve(static_cast<std::size_t>(last) + 1);
    const double range = double(hi) - double(lo);
    for (std::int64_t j = 0; j <= last; ++j) {
        double u = double(j) / double(samples) * range + double(lo);
        // Rounding in the line above can push the last parameter slightly past the end knot.
        u = clamp_parameter(u, knots, p, ni);
        Vec3 v;
        // A parameter that cannot be evaluated is left out, and its neighbours are joined
        // directly.
        if (evaluate_in_span(h, knots, p, spans_of.find(u), u, v)) points.push_back(v);
    }
    if (points.size() < 2) {
        return refuse(drawing,
                      " SPLINE could not be evaluated (control points or knots are degenerate); "
                      "skipped.");
    }
    out.points = std::move(points);
    out.closed = wraps ? 1 : 0;
    out.layer = layer;
    out.keep_as_curve = 1;
    ++drawing.splines_imported;
    return true;
}

}  // namespace zelkor
