/*
 * Turns floats into display text and typed text back into floats. The length, list and point
 * writers and the two typed readers ask app() for the document's unit on entry, so they need an
 * application state in place; the angle, millimetre and day texts do not depend on it. The fine
 * variants differ from the plain ones just in precision. Both readers parse in double, test the
 * range, and narrow to float last, writing the length or point once everything has passed.
 */
#include "app/document/wide_texts.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/app_state.h"
#include "core/foundation/decimal.h"
#include "core/foundation/units.h"
#include "core/foundation/utf8.h"

namespace zelkor {

namespace {

LengthUnit document_unit() { return app().document.length_unit; }
int fine_precision(LengthUnit unit) { return display_precision(unit) + 1; }

// Must run before the cast to float: 1e39 is a finite double but lies beyond the largest float
// (about 3.4e38). NaN and infinity fail the first test.
bool finite_float(double v) {
    return std::isfinite(v) && std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max());
}

}  // namespace

std::string wide_length_text(float metres) { return format_length_approx(metres, document_unit()); }

std::string wide_length_text_fine(float metres) {
    const LengthUnit unit = document_unit();
    return format_length_approx_with_precision(metres, unit, fine_precision(unit));
}

std::string wide_length_list_text(std::span<const float> lengths) {
    return format_length_list(lengths, document_unit());
}

std::string wide_point_text(std::span<const float> lengths) {
    const LengthUnit unit = document_unit();
    return format_length_list_with_precision(lengths, unit, fine_precision(unit));
}

std::string wide_coordinates_text(Vec3 p) {
    const std::string_view sep = list_separator_text();
    std::string out = "(";
    out += wide_length_text(p.x);
    out += sep;
    out += wide_length_text(p.y);
    out += sep;
    out += wide_length_text(p.z);
    out += ")";
    return out;
}

std::string format_radians(float radians) {
    // The factor is 180 / pi, so 1.5708 gives "90.0°" with a point as the mark; the two escaped
    // bytes below are the degree sign in UTF-8.
    const float degrees = radians * 57.29578f;
    return format_number(degrees, 1) + "\xc2\xb0";
}

std::string format_millimetres(float metres) {
    // One metre is 100000 hundredths of a millimetre: 0.0123456 m becomes 1234.56, rounds to 1235
    // and prints as 12.35 mm.
    const double hundredths = std::round(static_cast<double>(metres) * 100000.0);  // half away from zero
    char buf[48];
    // + 0.0 turns a negative zero into zero: no "-0 mm".
    std::snprintf(buf, sizeof buf, "%g mm", hundredths / 100.0 + 0.0);
    return buf;
}

std::string number_text_g(float value) {
    // "%g" without the locale: six significant digits, trailing zeros dropped.
    char buf[48];
    // to_chars writes no terminating zero, so the text's length comes from end.ptr. Six digits
    // with sign, point and exponent fit well inside the buffer.
    const auto end = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::general, 6);
    return to_display_decimal(std::string_view(buf, static_cast<std::size_t>(end.ptr - buf)));
}

std::string format_day_of_year(std::int32_t day) {
    static constexpr std::int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Day 60 loses 31 and then 28, leaving 1 in the third month: "1 Mar". The clamp to 365 ensures
    // that the loop ends with a day the month really has.
    std::int32_t d = day < 1 ? 1 : day > 365 ? 365 : day;
    int month = 0;
    while (month < 11 && d > kMonthDays[month]) d -= kMonthDays[month++];
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d %s", static_cast<int>(d), kMonths[month]);
    return buf;
}

std::string dimension_separator_chars() { return "xX*" + std::string(list_separator_chars()); }

bool parse_typed_length(std::string_view text, float& metres) {
    // A typographic quote must never read as a foot or inch mark.
    std::string ascii;
    ascii.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ascii += static_cast<char>(c);
            ++i;
            continue;
        }
        ascii += '?';
        // The loop relies on decode_utf8 moving i past the character it decodes; a negative result
        // takes one step here. Each pass adds a single "?", however many bytes it used.
        if (decode_utf8(text, i) < 0) ++i;
    }
    const std::optional<double> v = parse_length_text(ascii, document_unit());
    if (!v || !finite_float(*v)) return false;
    metres = static_cast<float>(*v);
    return true;
}

bool parse_typed_point(std::string_view text, const Vec3* base, Vec3& point, bool& relative) {
    const std::optional<CoordinateText> parsed = parse_point_text(text, document_unit());
    if (!parsed) return false;
    relative = parsed->relative;
    if (parsed->relative && !base) return false;
    if (!finite_float(parsed->x) || !finite_float(parsed->y) || !finite_float(parsed->z)) return false;
    Vec3 p{static_cast<float>(parsed->x), static_cast<float>(parsed->y), static_cast<float>(parsed->z)};
    if (parsed->relative) p = *base + p;
    // Two finite floats can still add up to infinity, so the sum with the base is tested again
    // before the caller's point is touched.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    point = p;
    return true;
}

std::string canonical_typed_text(std::string_view text) { return canonical_number_text(text).value_or(std::string()); }

}  // namespace zelkor
