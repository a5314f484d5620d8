// The mode and grip tables, grip picks and the box deformation of one point.
#include "generators/kelvo_scale.h"

#include <cmath>
#include <limits>

namespace zelkor {

namespace {

// Maps points of a box that is deformed by dragging one of its grips. kelvo_pick_grip() reads the
// grip's per-axis codes and decides which axes change and which one the effect grows along. That
// pick travels inside KelvoScaleParams to kelvo_transform_point(), which finds the fixed pivot
// from the same codes and moves one point in box space. kelvo_preview() runs the eight box corners
// through the same mapping, so preview and result agree. A pick that is not valid leaves points
// unchanged throughout. The row order of this table must follow the mode constants, because lookup
// is by index.
const KelvoScaleMode kModes[4] = {
    {kKelvoBoxScaling, "Box Scaling", "KelvoScale - Box Scaling",
     "Scaling with orientation of scaling box", ":Scale", "KSC_icon_Scale_16.png"},
    {kKelvoBoxTapering, "Box Tapering", "KelvoScale - Box Tapering",
     "Tapering with orientation of scaling box", ":Taper", "KSC_icon_Taper_16.png"},
    {kKelvoBoxPlanarShearing, "Box Planar Shearing", "KelvoScale - Box Planar Shearing",
     "Planar Shearing with orientation of scaling box", ":PlanarShear",
     "KSC_icon_PlanarShear_16.png"},
    {kKelvoBoxStretching, "Box Stretching", "KelvoScale - Box Stretching",
     "Stretching with orientation of scaling box", ":Stretch", "KSC_icon_Stretch_16.png"},
};

// Indexed by axis: x, y, z.
const char* const kAxisColours[3] = {"Red", "Green", "Blue"};

// Guards the code table against an index out of range; functions that take a grip from outside
// call it before reading a row.
bool is_grip(std::int32_t grip) {
    return grip >= 0 && grip < kBoxGripCount;
}

// The number of outer axes: 3 corner, 2 edge middle, 1 face centre.
int outer_count(std::int32_t grip) {
    // Reads the table without a range check, so the grip must have passed is_grip() already.
    int n = 0;
    for (std::uint8_t c : kBoxGripCodes[static_cast<std::size_t>(grip)]) n += c != 1 ? 1 : 0;
    return n;
}

float axis_of(Vec3 v, int a) {
    return a == 0 ? v.x : a == 1 ? v.y : v.z;
}

// The fixed coordinate of axis A: the box centre with about_centre; otherwise the side
// opposite the grip (code 0 gives the maximum, code 2 the minimum, code 1 the centre).
double pivot_of(const KelvoScaleParams& p, int a) {
    // Widened before the sum, so adding two large float coordinates cannot overflow.
    const double lo = axis_of(p.box.min, a);
    const double hi = axis_of(p.box.max, a);
    const double centre = (lo + hi) * 0.5;
    // A grip out of range has no opposite side, so the centre serves as the pivot.
    if (p.about_centre || !is_grip(p.pick.grip)) return centre;
    const std::uint8_t code = kBoxGripCodes[static_cast<std::size_t>(p.pick.grip)][a];
    return code == 0 ? hi : code == 2 ? lo : centre;
}

bool finite_float(double v) {
    return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max();
}

bool finite_box(const Aabb& b) {
    return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) &&
           std::isfinite(b.max.x) && std::isfinite(b.max.y) && std::isfinite(b.max.z);
}

}  // namespace

// clang-format off
const std::array<std::array<std::uint8_t, 3>, kBoxGripCount> kBoxGripCodes = {{
    {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}, {0, 0, 2}, {2, 0, 2}, {0, 2, 2}, {2, 2, 2},  // corners
    {1, 0, 0}, {1, 2, 0}, {1, 0, 2}, {1, 2, 2},                        // edges along x
    {0, 1, 0}, {2, 1, 0}, {0, 1, 2}, {2, 1, 2},                        // edges along y
    {0, 0, 1}, {2, 0, 1}, {0, 2, 1}, {2, 2, 1},                        // edges along z
    {0, 1, 1}, {2, 1, 1}, {1, 0, 1}, {1, 2, 1}, {1, 1, 0}, {1, 1, 2},  // face centres
}};
// clang-format on

const KelvoScaleMode& kelvo_scale_mode(std::int32_t mode) {
    return (mode >= 0 && mode < 4) ? kModes[mode] : kModes[0];
}

Vec3 scale_grip_position(Vec3 lo, Vec3 hi, std::int32_t grip) {
    float out[3];
    for (int a = 0; a < 3; ++a) {
        const float l = axis_of(lo, a), h = axis_of(hi, a);
        const std::uint8_t code =
            is_grip(grip) ? kBoxGripCodes[static_cast<std::size_t>(grip)][a] : 1;
        out[a] = code == 0 ? l : code == 2 ? h : (l + h) * 0.5f;
    }
    return {out[0], out[1], out[2]};
}

std::int32_t scale_grip_nearest_point(Vec3 lo, Vec3 hi, Vec3 point) {
    // Refuses an inverted box. A box with NaN passes these comparisons, but its distances then
    // fail the test in the loop and the result is still -1.
    if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) return -1;
    std::int32_t best = -1;
    double best_d = 1e30;
    for (std::int32_t g = 0; g < kBoxGripCount; ++g) {
        const Vec3 q = scale_grip_position(lo, hi, g);
        const double dx = static_cast<double>(q.x) - point.x;
        const double dy = static_cast<double>(q.y) - point.y;
        const double dz = static_cast<double>(q.z) - point.z;
        const double d = dx * dx + dy * dy + dz * dz;
        // The strict comparison keeps the lower index on a tie. On a box without thickness, where
        // grips coincide, a corner therefore wins over an edge middle or face centre at the same
        // place.
        if (d < best_d) {
            best_d = d;
            best = g;
        }
    }
    return best;
}

std::string axis_colour_names(std::uint32_t mask, std::string_view separator) {
    std::string out;
    for (int a = 0; a < 3; ++a) {
        // For example, mask 5 with a space as separator gives "Red Blue".
        if (!(mask & (1u << a))) continue;
        if (!out.empty()) out += separator;
        out += kAxisColours[a];
    }
    return out;
}

bool kelvo_grip_allowed(std::int32_t mode, std::int32_t grip) {
    if (!is_grip(grip)) return false;
    const int n = outer_count(grip);
    switch (mode) {
        case kKelvoBoxScaling:
            return true;
        case kKelvoBoxTapering:
            // Tapering uses up one outer axis as reference and needs at least one more to narrow,
            // which rules out face centres.
            return n >= 2;
        case kKelvoBoxPlanarShearing:
            // An edge middle has exactly two outer axes: one the shear grows along and one the
            // points move along.
            return n == 2;
        case kKelvoBoxStretching:
            // Face centres alone, so a stretch changes a single axis.
            return n == 1;
        default:
            return false;
    }
}

KelvoGripPick kelvo_pick_grip(std::int32_t mode, std::int32_t grip, std::int32_t preferred) {
    KelvoGripPick pick;
    // The default pick, with valid 0, is the refusal. Past this line the grip index is in range
    // and has the number of outer axes its mode needs.
    if (!kelvo_grip_allowed(mode, grip)) return pick;
    const auto& codes = kBoxGripCodes[static_cast<std::size_t>(grip)];
    bool outer[3];
    for (int a = 0; a < 3; ++a) outer[a] = codes[a] != 1;
    pick.valid = 1;
    pick.grip = grip;
    if (mode == kKelvoBoxScaling || mode == kKelvoBoxStretching) {
        for (int a = 0; a < 3; ++a) pick.axes[a] = outer[a] ? 1 : 0;
        return pick;
    }
    // Tapering and shearing grow along a reference axis.
    int ref;
    // The preference counts only on an outer axis, because on a middle axis the grip lies on
    // neither side and ref_side would be 1.
    if (preferred >= 0 && preferred < 3 && outer[preferred]) {
        ref = preferred;
    } else if (outer_count(grip) == 3) {
        ref = codes[2] == 2 ? 2 : 1;  // a top corner along z, a bottom one along y
    } else {
        // Two outer axes remain here. If z is not one of them they are x and y, so y is certain to
        // be an outer axis.
        ref = outer[2] ? 2 : 1;
    }
    pick.ref_axis = ref;
    pick.ref_side = codes[ref];
    if (mode == kKelvoBoxTapering) {
        for (int a = 0; a < 3; ++a) pick.axes[a] = (outer[a] && a != ref) ? 1 : 0;
        return pick;
    }
    // With two outer axes and one taken as reference, a single axis is left to find. Grip 13 with
    // codes 2, 1, 0 and no preference gets reference z on side 0, shear axis x and sign +1.
    for (int a = 2; a >= 0; --a) {
        if (!outer[a] || a == ref) continue;
        pick.shear_axis = a;
        pick.axes[a] = 1;
        pick.shear_sign = codes[a] == 2 ? 1 : -1;
        break;
    }
    return pick;
}

bool KelvoScaleParams::is_identity() const {
    if (!pick.valid) return true;
    if (mode == kKelvoBoxPlanarShearing) return std::fabs(angle) < 1e-12;
    for (int a = 0; a < 3; ++a) {
        // The floats next to 1 differ from it by about 6e-8 or more, so this tolerance in effect
        // accepts exactly 1.
        if (pick.axes[a] && std::fabs(static_cast<double>(factors[a]) - 1.0) > 1e-9) return false;
    }
    return true;
}

Vec3 kelvo_transform_point(const KelvoScaleParams& params, Vec3 point) {
    if (!params.pick.valid) return point;
    double p[3] = {point.x, point.y, point.z};
    const KelvoGripPick& pick = params.pick;
    // Box side along an axis, widened to double: the maximum when the flag is true, otherwise the
    // minimum.
    auto side = [&](int r, bool maximum) {
        return maximum ? static_cast<double>(axis_of(params.box.max, r))
                       : static_cast<double>(axis_of(params.box.min, r));
    };
    switch (params.mode) {
        case kKelvoBoxScaling:
        case kKelvoBoxStretching:
            for (int a = 0; a < 3; ++a) {
                if (!pick.axes[a]) continue;
                const double pv = pivot_of(params, a);
                // With x from 0 to 10, a grip at the maximum and factor 1.5, the pivot is 0 and a
                // point at 4 moves to 6. About the centre the pivot is 5 and the same point moves
                // to 3.5.
                p[a] = (p[a] - pv) * static_cast<double>(params.factors[a]) + pv;
            }
            break;
        case kKelvoBoxTapering: {
            const int r = pick.ref_axis;
            if (r < 0 || r > 2) return point;
            // g is the reference coordinate on the grip's side and f the one opposite. The section
            // at f keeps its size and the one at g takes the full factor.
            const double g = side(r, pick.ref_side == 2);
            const double f = side(r, pick.ref_side != 2);
            // A box flat along the reference axis would divide by zero below. The negated form
            // also catches NaN.
            if (!(std::fabs(g - f) >= 1e-12)) return point;
            const double t = (p[r] - f) / (g - f);
            for (int a = 0; a < 3; ++a) {
                if (!pick.axes[a]) continue;
                const double pv = pivot_of(params, a);
                // The factor is blended linearly along the reference axis. With factor 0.5, t is
                // 0.5 halfway up and k is 0.75. Points beyond the box are extrapolated, since t is
                // not clamped.
                const double k = (static_cast<double>(params.factors[a]) - 1.0) * t + 1.0;
                p[a] = k * (p[a] - pv) + pv;
            }
            break;
        }
        case kKelvoBoxPlanarShearing: {
            const int r = pick.ref_axis, s = pick.shear_axis;
            if (r < 0 || r > 2 || s < 0 || s > 2) return point;
            const double g = side(r, pick.ref_side == 2);
            // The plane that stays still: the side opposite the grip, or the middle of the box
            // with about_centre, in which case the two halves slide in opposite directions.
            const double h = params.about_centre ? (side(r, false) + side(r, true)) * 0.5
                                                 : side(r, pick.ref_side != 2);
            if (!(std::fabs(g - h) >= 1e-12)) return point;
            // Makes a positive angle push the grip's side along shear_sign whether that side is
            // the minimum or the maximum. For z from 0 to 10 at 45 degrees and shear_sign +1, the
            // grip's side moves by +10 in both cases.
            const double sign = g - h > 0.0 ? 1.0 : -1.0;
            p[s] = p[s] + std::tan(params.angle) * pick.shear_sign * sign * (p[r] - h);
            break;
        }
        default:
            return point;
    }
    // Coordinates that a 32-bit float cannot hold never reach a model.
    if (!finite_float(p[0]) || !finite_float(p[1]) || !finite_float(p[2])) return point;
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

bool kelvo_params_finite(const KelvoScaleParams& params) {
    return finite_box(params.box) && std::isfinite(params.factors[0]) &&
           std::isfinite(params.factors[1]) && std::isfinite(params.factors[2]) &&
           std::isfinite(params.angle);
}

bool kelvo_mirrors(const KelvoScaleParams& params) {
    if (!params.pick.valid) return false;
    if (params.mode != kKelvoBoxScaling && params.mode != kKelvoBoxStretching) return false;
    int negative = 0;
    // Two negative factors amount to a half turn and keep the orientation, so only the parity of
    // the count matters.
    for (int a = 0; a < 3; ++a)
        negative += (params.pick.axes[a] && params.factors[a] < 0.0f) ? 1 : 0;
    return negative % 2 == 1;
}

ToolPreview kelvo_preview(const KelvoScaleParams& params, const Mat4& frame) {
    ToolPreview preview;
    preview.ok = true;
    if (!params.pick.valid) return preview;
    Vec3 corners[8];
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of the index select the maximum of x, y and z, the same numbering as
        // grips 0 to 7.
        const Vec3 c{(i & 1) ? params.box.max.x : params.box.min.x,
                     (i & 2) ? params.box.max.y : params.box.min.y,
                     (i & 4) ? params.box.max.z : params.box.min.z};
        // The deformation works along box axes, so it has to come before the frame takes the
        // corner to world space.
        corners[i] = frame.transform_point(kelvo_transform_point(params, c));
    }
    // Each pair differs in a single bit, which makes it an edge of the box. Straight segments are
    // enough, because the four mappings are linear along a box edge.
    static const int kEdges[12][2] = {{0, 1}, {0, 2}, {0, 4}, {1, 3}, {1, 5}, {2, 3},
                                      {2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};
    preview.segments.reserve(12);
    for (const auto& e : kEdges) preview.segments.push_back({corners[e[0]], corners[e[1]]});
    // Axes the grip does not pull take the box centre, so a face grip puts the marker in the
    // middle of the opposite face.
    const Vec3 pivot{static_cast<float>(pivot_of(params, 0)),
                     static_cast<float>(pivot_of(params, 1)),
                     static_cast<float>(pivot_of(params, 2))};
    preview.add_marker(frame.transform_point(pivot), 1);
    return preview;
}

}  // namespace zelkor
