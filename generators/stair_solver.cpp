// The stair solver: the riser counts around H / riser_max .. H / riser_min are judged in
// increasing order against the riser, going and 2R+G bands and the optional run cap; the refusal
// sentences carry the numbers that fail.
#include "generators/stair_solver.h"

#include <algorithm>
#include <cmath>

#include "core/foundation/decimal.h"

namespace zelkor {
namespace {

// Slack in metres for band tests and ties: 3.3 / 22 lands on the 0.15 riser limit, and float
// rounding alone must not decide whether that count is legal.
constexpr float kEps = 1e-6f;

std::string f3(float value) { return fixed_text(value, 3); }

bool all_finite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

std::string fixed_text(double value, int decimals) {
    // The shared formatter drops a minus sign with no digit after it, which would show -inf as inf.
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    return format_fixed(value, decimals);
}

StairSolution solve_stair(const StairSpec& spec) {
    StairSolution out;
    out.total_rise = spec.total_rise;
    const float H = spec.total_rise;
    const StairCode& code = spec.code;
    if (!(H > 0.0f) || !std::isfinite(H)) {
        out.message = "total_rise must be positive (got " + f3(H) + " m)";
        return out;
    }
    if (!(spec.width > 0.0f) || !std::isfinite(spec.width)) {
        out.message = "width must be positive (got " + f3(spec.width) + " m)";
        return out;
    }
    // NaN compares false with everything and could slip through the later bounds. Rise and width
    // are absent because they were tested above with their own messages.
    if (!all_finite({spec.run_length, spec.tread_thickness, spec.nosing, spec.riser_thickness,
                     spec.landing_depth, spec.landing_thickness, spec.well_gap,
                     spec.stringer_thickness, spec.stringer_depth, spec.housed_cover,
                     code.riser_min, code.riser_max, code.going_min, code.going_max,
                     code.blondel_min, code.blondel_max, code.blondel_target})) {
        out.message = "a stair size is not finite";
        return out;
    }
    // riser_min divides the rise below, so it must be strictly positive. An inverted 2R+G band is
    // not refused here; it leaves no window for the going in the loop.
    if (!(code.riser_min > 0.0f && code.riser_min <= code.riser_max &&
          code.going_min <= code.going_max)) {
        out.message = "StairCode bands are empty or inverted";
        return out;
    }

    const bool landed = spec.shape != kStairStraight;
    // A straight stair needs one going, hence two risers. A landing takes the place of one going,
    // hence three.
    const int smallest = landed ? 3 : 2;
    // The count range in doubles, clamped before it becomes an int: a huge rise or a tiny band
    // must neither overflow nor run past the cap.
    const double lo_d = std::clamp(std::floor(double(H) / double(code.riser_max)) - 1.0,
                                   double(smallest), 4096.0);
    const double hi_d = std::clamp(std::ceil(double(H) / double(code.riser_min)) + 1.0,
                                   double(smallest), 4096.0);
    // The range is a count wider at each end than the band asks for, and the riser test drops the
    // extras: 3.3 m with 0.15-0.18 tries 17 to 23, of which 19 to 22 pass.
    const int first = static_cast<int>(lo_d);
    const int last = static_cast<int>(hi_d);

    bool any_riser_legal = false;
    bool run_too_short = false;
    float shortest = 1e30f;
    int best_n = 0;
    int best_goings = 0;
    float best_g = 0.0f;
    float best_dev = 0.0f;
    float best_run = 0.0f;
    for (int n = first; n <= last; ++n) {
        const float R = H / static_cast<float>(n);
        if (R < code.riser_min - kEps || R > code.riser_max + kEps) continue;
        const int goings = landed ? n - 2 : n - 1;
        if (goings < 1) continue;
        any_riser_legal = true;
        // The going must keep its own band and the 2R+G band at once. At n = 20, R = 0.165 leaves
        // 0.27 to 0.30, and the target 0.63 asks for 0.30.
        const float lo = std::max(code.blondel_min - 2.0f * R, code.going_min);
        const float hi = std::min(code.blondel_max - 2.0f * R, code.going_max);
        if (lo > hi + kEps) continue;
        // Taken before the cap is applied, so the refusal can quote the shortest run the bands
        // allow.
        shortest = std::min(shortest, static_cast<float>(goings) * lo);
        float g = std::min(hi, std::max(lo, code.blondel_target - 2.0f * R));
        if (spec.run_length > 0.0f) {
            const float cap = spec.run_length / static_cast<float>(goings);
            // With a 5 m cap, 19 risers may have goings of 5 / 18 = 0.278 and stay in, while 20
            // may have only 0.263, below their minimum of 0.27, and are passed over.
            if (lo - kEps > cap) {
                run_too_short = true;
                continue;
            }
            g = std::max(lo, std::min(g, cap));
        }
        const float dev = std::fabs(2.0f * R + g - code.blondel_target);
        const float run = static_cast<float>(goings) * g;
        // Deviations within kEps count as equal and the shorter run wins; on a full tie the
        // earlier, smaller count stays. With the default spec 19 and 20 risers both meet 0.63, and
        // 19 wins with 5.09 m against 5.70 m.
        if (best_n == 0 || dev < best_dev - kEps ||
            (std::fabs(dev - best_dev) <= kEps && run < best_run)) {
            best_n = n;
            best_goings = goings;
            best_g = g;
            best_dev = dev;
            best_run = run;
        }
    }

    if (best_n == 0) {
        if (run_too_short) {
            out.message = "run_length " + f3(spec.run_length) +
                          " m is too short: the shortest code-legal going run for a " + f3(H) +
                          " m rise is " + f3(shortest) + " m";
        } else if (!any_riser_legal) {
            out.message = "no riser count puts the riser in " + f3(code.riser_min) + "-" +
                          f3(code.riser_max) + " m: a " + f3(H) + " m rise needs " +
                          fixed_text(H / code.riser_max, 2) + "-" +
                          fixed_text(H / code.riser_min, 2) +
                          " risers and there is no whole number of at least " +
                          std::to_string(smallest) + " in that range";
        } else {
            out.message = "no going satisfies Blondel " + fixed_text(code.blondel_min, 2) + "-" +
                          fixed_text(code.blondel_max, 2) + " m and the going band " +
                          f3(code.going_min) + "-" + f3(code.going_max) + " m at the same time";
        }
        return out;
    }

    out.ok = true;
    out.risers = best_n;
    out.goings = best_goings;
    out.riser_height = H / static_cast<float>(best_n);
    out.going = best_g;
    out.blondel = 2.0f * H / static_cast<float>(best_n) + best_g;
    out.developed_run = static_cast<float>(best_goings) * best_g;
    if (landed) {
        // A landing left to the solver goes half way, rounded up: 19 risers give 10. The clamp
        // leaves the lower flight at least one going and the upper at least one riser; n >= 3
        // keeps its bounds in order.
        const int k = spec.landing_after >= 1 ? spec.landing_after : (best_n + 1) / 2;
        out.landing_after = std::min(best_n - 1, std::max(2, k));
        out.landing_depth = std::max(spec.width, spec.landing_depth);
    }
    // Comes last because it reads the going, riser count and landing values set above.
    stair_footprint(spec, out);
    return out;
}

void stair_footprint(const StairSpec& spec, StairSolution& solution) {
    const float G = solution.going;
    const int N = solution.risers;
    const bool landed = spec.shape != kStairStraight;
    const int A = landed ? solution.landing_after : N;
    const float D = solution.landing_depth;
    const float c = std::max(spec.nosing, 0.0f);
    // The minimum sizes here repeat those in build_stair_flight and must change with them, or the
    // footprint drifts from the built parts. With open risers only treads remain, reaching half a
    // riser thickness past the riser line.
    float h = std::max(spec.riser_thickness, 0.005f);
    if (spec.open_risers) h *= 0.5f;
    const float s = std::max(spec.stringer_thickness, 0.01f);
    const float sR = spec.stringer_right != 0 ? s : 0.0f;
    const float sL = spec.stringer_left != 0 ? s : 0.0f;
    const float t = static_cast<float>(A - 1) * G;
    const float b = static_cast<float>(N - A - 1) * G;
    const float w = spec.width;
    float x0, x1, y0, y1;
    if (!landed) {
        x0 = std::min(t, -c);
        x1 = std::max({D + t, t + h, 0.0f});
        y0 = -sR;
        y1 = std::max(w + sL, 0.0f);
    } else if (spec.shape == kStairL) {
        // The second flight is turned, so its stringers bound x, at t - sL and w + t + sR, while
        // its nosing and last riser bound y.
        x0 = std::min(t - sL, -c);
        x1 = std::max({w + t + sR, D + t, t + h});
        y0 = std::min(D - c, -sR);
        y1 = std::max({D + b + h, D, w + sL});
    } else {
        const float W = 2.0f * w + std::max(spec.well_gap, 0.0f);
        // The second flight runs back from t, so a long one can end behind the stair's start and
        // set x0. Its nosing points the other way, hence c + t below.
        x0 = std::min(t - b - h, -c);
        x1 = std::max({c + t, D + t, t + h});
        y0 = std::min(W - w - sL, -sR);
        y1 = std::max({W + sR, W, w + sL});
    }
    solution.footprint_x = x1 - x0;
    solution.footprint_y = y1 - y0;
}

}  // namespace zelkor
