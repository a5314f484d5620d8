// CAD splines into polylines: NURBS evaluation by de Boor's algorithm on homogeneous points,
// cubic interpolation through fit points (chord-length parameters, a banded solve), and the
// sampler that turns one spline entity into a CadPolyline with its counters and warnings.
// Costs: a spline gives at most 4096 samples of O(degree^2) each after an O(n) set-up (the
// knot span is found by binary search); interpolation is linear in the fit points (16-column
// band), at most 100000 of them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/math/vec.h"
#include "exchange/cad_drawing.h"

namespace zelkor {

// A control point with its weight applied: (x w, y w, z w, w).
struct CadHomogeneousPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;
};

// Spline flags: closed and periodic bits.
inline constexpr std::int32_t kCadSplineClosed = 1;
inline constexpr std::int32_t kCadSplinePeriodic = 2;

// The point at parameter u (clamped into [knots[degree], knots[n]]): false unless
// degree > 0, n >= degree + 1, there are n + degree + 1 knots, knots[degree] < knots[n], and
// the weighted result has |w| > 1e-12 and finite coordinates.
bool evaluate_nurbs_point(const std::vector<CadHomogeneousPoint>& points,
                          const std::vector<float>& knots, std::int32_t degree, double u,
                          Vec3& out);

// Control points and knots of the cubic B-spline through the fit points (N + 2 points and
// N + 6 knots). A start or end tangent longer than 1e-6 fixes that end's derivative; otherwise
// the end is natural. False for fewer than 2 or more than 100000 points, two equal consecutive
// points, a singular system or a result that is not finite.
bool interpolate_fit_points(const std::vector<Vec3>& fit_points, Vec3 start_tangent,
                            Vec3 end_tangent, std::vector<Vec3>& control_points,
                            std::vector<float>& knots);

// Samples one spline entity into `out` (keep_as_curve set) and counts it in the drawing as
// imported or refused, with a warning for every refusal and fallback. `flags` holds the closed
// (1) and periodic (2) bits; a degree below 1 means 3, above 15 means 15. The lists are
// consumed. True when `out` was filled.
bool tessellate_cad_spline(CadDrawing& drawing, std::int32_t flags, std::int32_t degree,
                           std::vector<Vec3> control_points, std::vector<Vec3> fit_points,
                           std::vector<float> knots, std::vector<float> weights,
                           std::uint32_t layer, CadPolyline& out, Vec3 start_tangent,
                           Vec3 end_tangent);

}  // namespace zelkor
