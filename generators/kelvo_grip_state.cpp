// The grip session's transitions, typed values and texts.
#include "generators/kelvo_grip_state.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/foundation/decimal.h"

namespace zelkor {

namespace {

// Holds one interactive box-deformation session and turns it into deformation parameters and
// display texts. pick() opens a drag and freezes the current box as start_box, drag_to() stores
// the live values, applied() takes over the new box after a commit, and release() and escape()
// step back. typed_value() parses text and passes the numbers to params(), which joins them with
// the stored pick and start_box. The text methods read the same fields, so the order of the
// transitions decides what they show. No model is changed here; the returned parameters are for
// the caller to carry out.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view trim(std::string_view t) {
    while (!t.empty() && is_blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && is_blank(t.back())) t.remove_suffix(1);
    return t;
}

float axis_extent(const Aabb& b, int a) {
    return a == 0 ? b.max.x - b.min.x : a == 1 ? b.max.y - b.min.y : b.max.z - b.min.z;
}

// The largest float is compared in double, so the test runs before any narrowing cast: 1e39 is
// finite as a double but fails here.
bool finite_as_float(double v) {
    return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max();
}

constexpr double kDegreesToRadians = std::numbers::pi / 180.0;

}  // namespace

// Both boxes start out equal, so params() has a usable start_box even before the first drag.
KelvoGripState::KelvoGripState(std::int32_t m, const Aabb& b) : mode(m), box(b), start_box(b) {}

bool KelvoGripState::pick(std::int32_t grip, std::int32_t preferred_axis) {
    if (!kelvo_grip_allowed(mode, grip)) return false;
    // A refused grip has already returned above, so the previous pick, phase and values survive a
    // click on a grip the mode does not accept.
    grip_pick = kelvo_pick_grip(mode, grip, preferred_axis);
    pick_valid = grip_pick.valid;
    if (!pick_valid) return false;
    phase = kKelvoDragging;
    // Freezes the reference box for this drag. Later typed values are measured from it even after
    // applied() has replaced box.
    start_box = box;
    factors = {1.0f, 1.0f, 1.0f};
    angle = 0.0;
    // Marks the neutral factors and angle as placeholders, which measure_value() needs to tell an
    // untouched shear from a real angle of zero.
    has_value = 0;
    return true;
}

void KelvoGripState::drag_to(const std::array<float, 3>& f, double a) {
    factors = f;
    angle = a;
    has_value = 1;
}

void KelvoGripState::escape() {
    if (phase != kKelvoDragging) {
        phase = kKelvoEnded;
        return;
    }
    // Cancelling a drag keeps grip_pick and pick_valid, so the prompt can still show the size of
    // the last picked axes.
    phase = kKelvoChooseGrip;
    factors = {1.0f, 1.0f, 1.0f};
    angle = 0.0;
    has_value = 0;
}

void KelvoGripState::release() {
    const bool was_dragging = phase == kKelvoDragging;
    phase = kKelvoChooseGrip;
    show_size = 1;
    // Values are dropped only when a drag was under way. A release that follows applied() finds
    // another phase and leaves the committed factors and angle on display.
    if (was_dragging) {
        factors = {1.0f, 1.0f, 1.0f};
        angle = 0.0;
        has_value = 0;
    }
}

void KelvoGripState::applied(const Aabb& new_box, const KelvoScaleParams& deformation) {
    // start_box and grip_pick stay as they were, so a typed value can redo the same deformation.
    // If a box 10 wide was doubled to 20, typing 3 gives 30 and not 60.
    box = new_box;
    phase = kKelvoApplied;
    show_size = 1;
    factors = deformation.factors;
    angle = deformation.angle;
    has_value = 1;
}

KelvoScaleParams KelvoGripState::params(const std::array<float, 3>& f, double a,
                                        bool about_centre) const {
    KelvoScaleParams p;
    p.mode = mode;
    p.pick = grip_pick;
    p.box = start_box;
    // Axes outside the pick are forced to 1, so a caller may pass three factors without masking
    // them first.
    for (int k = 0; k < 3; ++k) p.factors[k] = grip_pick.axes[k] ? f[k] : 1.0f;
    p.angle = mode == kKelvoBoxPlanarShearing ? a : 0.0;
    p.about_centre = about_centre ? 1 : 0;
    return p;
}

KelvoTypedResult KelvoGripState::typed_value(std::string_view text, bool shift, bool ctrl) const {
    KelvoTypedResult result;
    const std::string_view t = trim(text);
    if (t.empty()) {
        result.code = 1;
        return result;
    }
    // From here on, refusal is the default result; each early return below reports code 2 until a
    // branch sets code 0.
    result.code = 2;
    // Applied is accepted as well as dragging, so a value can be corrected after the commit. In
    // the other two phases there is no deformation to refer to.
    if ((phase != kKelvoDragging && phase != kKelvoApplied) || !pick_valid) return result;
    std::vector<double> numbers;
    if (!parse_number_list(t, numbers) || numbers.empty()) return result;
    // A number a 32-bit coordinate cannot hold would write infinities into the model.
    for (double v : numbers)
        if (!finite_as_float(v)) return result;
    if (mode == kKelvoBoxPlanarShearing) {
        const double degrees = numbers[0];
        // Keeps the angle short of 90 degrees, where the tangent used by the shear grows without
        // bound. Extra numbers after the first are ignored in this mode.
        if (!(std::fabs(degrees) < 89.9999)) return result;
        result.code = 0;
        result.params = params({1.0f, 1.0f, 1.0f}, degrees * kDegreesToRadians, ctrl);
        return result;
    }
    std::array<float, 3> f{1.0f, 1.0f, 1.0f};
    // Position in the typed list, advanced only on flagged axes. With x and z flagged and shift
    // held, "2;3" gives the factors 2, 1, 3.
    std::size_t next = 0;
    for (int k = 0; k < 3; ++k) {
        if (!grip_pick.axes[k]) continue;
        if (!shift) {
            // Without shift the first number drives every flagged axis uniformly, and the rest of
            // the list is not used.
            f[k] = static_cast<float>(numbers[0]);
        } else {
            // A list shorter than the flagged axes leaves the remaining ones unscaled; surplus
            // numbers are ignored.
            f[k] = next < numbers.size() ? static_cast<float>(numbers[next]) : 1.0f;
            ++next;
        }
    }
    result.code = 0;
    result.params = params(f, 0.0, ctrl);
    return result;
}

std::string KelvoGripState::prompt() const {
    std::string out(kelvo_scale_mode(mode).label);
    out += ": ";
    if (phase == kKelvoDragging) {
        out += "Drag grip to scale - CTRL for About Center - SHIFT for Non-Uniform scaling";
        out += " - ";
        out += size_text();
    } else if (phase == kKelvoEnded) {
        out += "Select entities - SHIFT to extend to connected entities";
    } else {
        // Choosing a grip and the applied phase share this text. The size is added once show_size
        // has been set by a release or a commit.
        out += "Select a grip and Click";
        if (show_size && pick_valid) {
            out += " - ";
            out += size_text();
        }
    }
    return out;
}

std::string KelvoGripState::size_text() const {
    if (!pick_valid) return {};
    std::string out = "[";
    bool first = true;
    for (int k = 0; k < 3; ++k) {
        if (!grip_pick.axes[k]) continue;
        if (!first) out += "; ";
        first = false;
        // Measures box, not the live factors, so the size shown during a drag is the one the drag
        // started from.
        out += millimetre_text(static_cast<double>(axis_extent(box, k)));
    }
    out += "]";
    return out;
}

std::string KelvoGripState::measure_label(bool ctrl) const {
    if (phase == kKelvoEnded) return "Extended";
    if (!pick_valid) return {};
    return kelvo_axes_label(mode, grip_pick, ctrl);
}

std::string KelvoGripState::measure_value(bool shift) const {
    if (phase == kKelvoEnded || !pick_valid) return {};
    if (mode == kKelvoBoxPlanarShearing) {
        // Before the first drag_to() of a shear there is no angle to print, so a neutral text is
        // returned.
        if (!has_value) return "1.00";
        // The angle is stored in radians and shown both as degrees and as slope: 30 degrees gives
        // "30.0 deg., 57.7%".
        return format_fixed(angle / kDegreesToRadians, 1) + " deg., " +
               format_fixed(std::tan(angle) * 100.0, 1) + "%";
    }
    std::string out;
    for (int k = 0; k < 3; ++k) {
        if (!grip_pick.axes[k]) continue;
        if (!out.empty()) out += "  ";
        out += format_fixed(static_cast<double>(factors[k]), 2);
        // Without shift the factors are meant to be uniform, so the first flagged axis stands for
        // the others.
        if (!shift) break;
    }
    return out;
}

std::string kelvo_axes_label(std::int32_t mode, const KelvoGripPick& pick, bool about_centre) {
    std::string out = about_centre ? "o-> " : "";
    if (mode == kKelvoBoxPlanarShearing) return out + "Angle, Slope";
    std::uint32_t mask = 0;
    for (int k = 0; k < 3; ++k)
        if (pick.axes[k]) mask |= 1u << k;
    return out + axis_colour_names(mask, " ");
}

std::string millimetre_text(double metres) {
    // Rounded half away from zero in floating point: no integer conversion to overflow.
    double mm = std::round(metres * 100000.0) / 100.0;
    // Negative zero compares equal to zero, so this assignment replaces it with the positive one,
    // for instance after rounding -0.000001 m.
    if (mm == 0.0) mm = 0.0;  // no negative zero
    std::string out = format_fixed(mm, 2);
    // Zeros are stripped only behind a decimal point; otherwise "100" would shrink to "1".
    if (out.find('.') != std::string::npos) {
        while (!out.empty() && out.back() == '0') out.pop_back();
        if (!out.empty() && out.back() == '.') out.pop_back();
    }
    if (out == "-0") out = "0";
    return out + " mm";
}

bool parse_number_list(std::string_view text, std::vector<double>& out) {
    out.clear();
    std::size_t i = 0;
    const std::size_t n = text.size();
    for (;;) {
        while (i < n && is_blank(text[i])) ++i;
        bool negative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            negative = text[i] == '-';
            ++i;
        }
        // Starts after the sign, so from_chars sees digits and a point alone. A blank between sign
        // and digits leaves the digit count at 0 and the text is refused.
        const std::size_t digits_from = i;
        std::size_t digits = 0;
        while (i < n && is_digit(text[i])) ++i, ++digits;
        if (i < n && text[i] == '.') {
            ++i;
            while (i < n && is_digit(text[i])) ++i, ++digits;
        }
        // Counts digits on both sides of the point, so "5." and ".5" pass while a lone "." fails.
        // It also refuses "1;", because the loop expects another number after the separator.
        if (digits == 0) {
            out.clear();
            return false;
        }
        // from_chars takes no '+'; the sign is applied afterwards.
        double value = 0.0;
        const char* first = text.data() + digits_from;
        const char* last = text.data() + i;
        const auto r = std::from_chars(first, last, value, std::chars_format::fixed);
        if (r.ec != std::errc() || r.ptr != last || !std::isfinite(value)) {
            out.clear();
            return false;
        }
        out.push_back(negative ? -value : value);
        while (i < n && is_blank(text[i])) ++i;
        if (i == n) return true;
        // Any other character ends the parse here, including the "e" of "1e5", since the digit
        // scan stops in front of it.
        if (text[i] != ';') {
            out.clear();
            return false;
        }
        ++i;
    }
}

}  // namespace zelkor
