// DivoDavu's state, typed values, texts and selection checks.
#include "generators/divodavu.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/document/document.h"
#include "core/foundation/decimal.h"

namespace zelkor {
namespace {

// Holds the amount of a bend as an angle, a direction and a segment count, and converts between
// that angle, a bend distance and a radius. Drags and typed text both end in the same angle and
// direction, and the text functions and options read from these. A direction of 0 means no bend
// yet; typed angles and lengths are then turned down, while a segment count is still taken. The
// selection checks supply the frame whose length drives the conversions.
constexpr double kPi = std::numbers::pi;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string trimmed(const std::string& text) {
    std::size_t a = 0, b = text.size();
    while (a < b && is_blank(text[a])) ++a;
    while (b > a && is_blank(text[b - 1])) --b;
    return text.substr(a, b - a);
}

// A decimal integer at the start of TEXT (optional sign, digits), saturating far beyond the
// slice cap; 0 when no digit is read.
std::int64_t read_count(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Clamping after each digit keeps the product far inside 64 bits however many digits are
        // typed. Reading stops at the first other character, so "12.5" gives 12.
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), 1'000'000'000);
    }
    return negative ? -value : value;
}

// A floating-point number at the start of TEXT; 0 when none is read or it is not finite.
double read_amount(const std::string& text) {
    std::size_t used = 0;
    const auto value = read_c_double(text, used);
    return value && std::isfinite(*value) ? *value : 0.0;
}

std::string fixed1(double x) {
    return format_fixed(x, 1);
}

}  // namespace

DivoDavuState::DivoDavuState(const BendFrame& bend_frame, LengthUnit length_unit)
    : frame(bend_frame.geometry()), unit(length_unit) {}

// The distance is capped at length / pi, the diameter of the circle that the full length closes
// into, and maps linearly onto 0 to one full turn. With length pi the cap is 1, so 0.25 gives pi /
// 2 and -0.25 gives the same angle with direction -1. Distances up to 1e-9 count as no bend.
void DivoDavuState::set_bend_distance(double d) {
    const double e = frame.length / kPi;
    const double m = std::min(e, std::fabs(d));
    if (m > 1e-9) {
        angle = 2.0 * kPi * m / e;
        direction = d > 0.0 ? 1 : -1;
    } else {
        angle = 0.0;
        direction = 0;
    }
    exact = false;
}

// Marks the value as exact so that the zero is shown without "~ ". The segment count and the
// display mode are kept.
void DivoDavuState::reset_bend() {
    exact = true;
    angle = 0.0;
    direction = 0;
}

// Inverse of the mapping in set_bend_distance: length pi and angle pi / 2 give back 0.25.
double DivoDavuState::bend_distance() const {
    return (frame.length / kPi) * angle / (2.0 * kPi);
}

// An unbent shape has no finite radius, so 0 stands for it and the division by a zero angle is
// avoided.
double DivoDavuState::radius() const {
    return angle > 1e-12 ? frame.length / angle : 0.0;
}

// Result codes: 0 for blank text, 1 for a bend that was set, 2 when there is no direction to apply
// it to, 3 for refused text with a message, 4 for a new segment count.
TypedValueResult DivoDavuState::apply_typed(const std::string& text) {
    TypedValueResult result;
    const std::string whole = trimmed(text);
    if (whole.empty()) return result;
    std::size_t cut = 0;
    // Splits after the last digit, so "12.5 mm" gives "12.5" and "mm". In "90." the dot falls into
    // the suffix and is dropped below, leaving a plain number.
    for (std::size_t i = 0; i < whole.size(); ++i)
        if (whole[i] >= '0' && whole[i] <= '9') cut = i + 1;
    const std::string number = whole.substr(0, cut);
    std::string suffix = trimmed(whole.substr(cut));
    if (suffix == ".") suffix.clear();

    if (suffix == "s") {
        const std::int64_t value = read_count(number);
        if (value > 1) {
            segments = static_cast<std::uint32_t>(std::min<std::int64_t>(value, kDivoDavuMaxSegments));
            result.code = 4;
        } else {
            result.code = 3;
            result.message = "Value must be no less than 2";
        }
        return result;
    }
    if (suffix == "deg" || (suffix.empty() && !distance_mode)) {
        // The mode changes before the direction test, so typing "45deg" switches the display to
        // degrees even when there is no bend to change.
        distance_mode = false;
        if (direction == 0) {
            result.code = 2;
            return result;
        }
        const double value = read_amount(number);
        // A minus sign is relative: it flips the current direction rather than choosing a fixed
        // side. With direction -1, "-45deg" gives direction 1 and an angle of pi / 4.
        if (value < 0.0) direction = -direction;
        angle = std::fabs(value) * kPi / 180.0;
        exact = true;
        result.code = 1;
        return result;
    }
    const bool suffix_ok = std::all_of(suffix.begin(), suffix.end(), [](char c) {
        return is_unit_suffix_char(c) || is_blank(c);
    });
    // The whole text is parsed, not just the number, so its unit counts; a plain number is read
    // with the session's unit. On failure the mode and the bend are unchanged.
    const auto length = suffix_ok ? parse_length_text(whole, unit) : std::nullopt;
    if (!length || !std::isfinite(*length)) {
        result.code = 3;
        result.message = "Cannot convert \"" + whole + "\" to Length";
        return result;
    }
    distance_mode = true;
    if (direction == 0) {
        result.code = 2;
        return result;
    }
    if (*length < 0.0) direction = -direction;
    const double e = frame.length / kPi;
    const double b = std::min(e, std::fabs(*length));
    if (b > 1e-9) {
        angle = 2.0 * kPi * b / e;
    } else {
        // A typed zero length also clears the direction, so later typed angles and lengths return
        // code 2 until set_bend_distance gives a direction again.
        direction = 0;
        angle = 0.0;
    }
    exact = true;
    result.code = 1;
    return result;
}

DivoDavuOptions DivoDavuState::options() const {
    DivoDavuOptions o;
    o.angle = angle;
    // Direction 0 goes out as 1, so the options always carry a side; the setters here pair
    // direction 0 with angle 0.
    o.direction = direction == 0 ? 1 : direction;
    o.segments = static_cast<std::int32_t>(segments);
    o.segmented = segmented ? 1 : 0;
    o.soft_smooth = soft_smooth ? 1 : 0;
    return o;
}

std::string DivoDavuState::hud_text() const {
    const double degrees = angle * 180.0 / kPi;
    // The two escaped bytes are the degree sign in UTF-8. Lengths are multiplied by 1000 to show
    // millimetres.
    return "Angle: " + fixed1(degrees) + "\xC2\xB0\nRadius: " + fixed1(radius() * 1000.0) +
           " mm\nBend: " + fixed1(bend_distance() * 1000.0) + " mm";
}

std::string DivoDavuState::measure_label() const {
    return distance_mode ? "Distance" : "Angle";
}

std::string DivoDavuState::measure_value() const {
    const std::string value = distance_mode ? fixed1(bend_distance() * 1000.0) + " mm"
                                            : fixed1(angle * 180.0 / kPi);
    // The "~ " prefix marks a value that came from set_bend_distance rather than from typing or a
    // reset.
    return exact ? value : "~ " + value;
}

std::string divodavu_drag_prompt(bool dragging) {
    return dragging ? "Drag to adjust the amount of bend."
                    : "Pick a handle to start bending the instance.";
}

bool divodavu_applicable(const std::vector<SceneNode*>& nodes, std::size_t others) {
    if (nodes.size() != 1 || nodes[0] == nullptr || others != 0) return false;
    const std::uint32_t kind = nodes[0]->kind;
    return kind == SceneNode::Group || kind == SceneNode::ComponentInstance;
}

int check_divodavu_selection(const Document& document, const std::vector<SceneNode*>& nodes,
                             std::size_t others, BendFrame& frame) {
    // Cleared first, so a refused selection does not leave the caller with an earlier frame.
    frame = BendFrame{};
    if (!divodavu_applicable(nodes, others)) return 1;
    // Written as a negated "greater than" so that a NaN length is refused along with zero and tiny
    // ones.
    if (!document.bend_frame_from_bounds(nodes[0], frame) || !(frame.length > 1e-6f)) {
        frame.valid = false;
        return 2;
    }
    return 0;
}

const char* divodavu_selection_message(int code) {
    if (code == 1) return "Select a single Group or Component to bend.";
    if (code == 2) return "Unable to bend because the distance along the x-axis is zero.";
    return nullptr;
}

}  // namespace zelkor
