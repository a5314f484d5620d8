// Length, area, volume and angle texts in the display unit, and the parsers of
// typed lengths and coordinates. Number text goes through the locale-free
// helpers of decimal.h; each call is one pass over its text.
#include "core/foundation/units.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zelkor {
namespace {

// Converts between metres and display text in both directions. Formatting scales a metre value by
// the factor that a LengthUnit selects from one table, rounds it to the precision in force and
// appends the unit. Parsing first passes the typed text through canonical_number_text, then tries
// a feet-and-inches reading or a number with a suffix, and yields metres, or nullopt for text it
// refuses. The state shared between calls is two atomic precision settings, which the formatters
// read at the time of the call unless their caller passes the decimals.
constexpr double kInchesPerMetre = 39.37007874015748;
constexpr double kFeetPerMetre = 3.2808398950131235;

// One row of kUnits. A LengthUnit value is used directly as the row index, so row order is part of
// the meaning of the unit constants.
struct UnitInfo {
    std::string_view label;
    std::string_view symbol;
    std::string_view keyword;
    // Metres are multiplied by this for display, and parse_length_text divides by it to get back
    // to metres.
    double per_metre;
    // Used while no precision override is set. In the architectural row it is a power of two, not
    // a decimal count: 4 means sixteenths of an inch.
    int default_decimals;
};

// A new row also needs the upper bound 5 raised in unit_info and in parse_length_unit_keyword,
// which both assume six rows.
constexpr UnitInfo kUnits[] = {
    {"Decimal - Millimeters (mm)", "mm", "mm", 1000.0, 0},
    {"Decimal - Centimeters (cm)", "cm", "cm", 100.0, 1},
    {"Decimal - Meters (m)", "m", "m", 1.0, 2},
    {"Decimal - Inches (\")", "\"", "in", kInchesPerMetre, 2},
    {"Decimal - Feet (')", "'", "ft", kFeetPerMetre, 2},
    {"Architectural (5' 6 1/2\")", "\"", "arch", kInchesPerMetre, 4},
};

// A value outside the table falls back to metres, so callers may pass an unchecked unit without
// reading past the array.
const UnitInfo& unit_info(LengthUnit unit) {
    return unit >= 0 && unit <= 5 ? kUnits[unit] : kUnits[kUnitMetres];
}

// Suffixes of typed lengths, in the order they are tried.
struct Suffix {
    std::string_view text;
    double metres;
};
// Texts are lower case because the parsers lower the typed suffix before comparing. A suffix with
// a new letter must also have that letter added to is_unit_suffix_char, or parse_point_text
// refuses it.
constexpr Suffix kSuffixes[] = {
    {"mm", 0.001},  {"cm", 0.01},   {"km", 1000.0}, {"m", 1.0},
    {"in", 0.0254}, {"\"", 0.0254}, {"ft", 0.3048}, {"'", 0.3048},
};

// -1 means no override: display_precision then takes the unit's own default. Both settings use
// relaxed atomics, which suffices because neither one publishes other data.
std::atomic<int> g_length_precision{-1};
std::atomic<int> g_angle_precision{1};

bool is_unit_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_unit_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char to_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Strips the space character and nothing else, so a tab stays. The result points into the caller's
// storage and must not outlive it.
std::string_view trim_spaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Results must be real lengths: infinities from huge factors or tiny
// denominators are refused like unreadable text.
std::optional<double> finite_or_none(double x) {
    // NaN is refused here as well as the infinities.
    if (!std::isfinite(x)) return std::nullopt;
    return x;
}

// A '/' anywhere, or an apostrophe before the last character: feet-inches or
// an inch fraction rather than a plain number.
bool looks_architectural(std::string_view s) {
    if (s.find('/') != std::string_view::npos) return true;
    const std::size_t apostrophe = s.find('\'');
    // An apostrophe in last place is just the feet suffix: 5' is left to the suffix table, while
    // 5' 6 counts as architectural.
    return apostrophe != std::string_view::npos && apostrophe + 1 < s.size();
}

double pow10_neg(int p) {
    return std::pow(10.0, -p);
}

int clamp_int(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

}  // namespace

std::string_view length_unit_label(LengthUnit unit) {
    return unit_info(unit).label;
}
std::string_view length_unit_symbol(LengthUnit unit) {
    return unit_info(unit).symbol;
}
std::string_view length_unit_keyword(LengthUnit unit) {
    return unit_info(unit).keyword;
}
double units_per_metre(LengthUnit unit) {
    return unit_info(unit).per_metre;
}

// Any negative value clears the override. The cap of 6 suits both readings of the setting, as it
// is also the finest fraction exponent, 1/64 inch.
void set_length_precision(int precision) {
    g_length_precision.store(precision < 0 ? -1 : std::min(precision, 6),
                             std::memory_order_relaxed);
}
int length_precision() {
    return g_length_precision.load(std::memory_order_relaxed);
}

void set_angle_precision(int precision) {
    g_angle_precision.store(clamp_int(precision, 0, 3), std::memory_order_relaxed);
}
int angle_precision() {
    return g_angle_precision.load(std::memory_order_relaxed);
}

// For the architectural unit the result is a fraction exponent, so an override of 3 gives eighths
// of an inch there and three decimals in the other units.
int display_precision(LengthUnit unit) {
    const int override_decimals = length_precision();
    return override_decimals >= 0 ? std::min(override_decimals, 6)
                                  : unit_info(unit).default_decimals;
}

double to_unit_value(float length, LengthUnit unit) {
    // The float is widened before scaling, so the multiplication adds no further single-precision
    // error.
    return static_cast<double>(length) * units_per_metre(unit);
}

std::string format_integer(std::int64_t value) {
    // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of
    // room. It writes no terminator, hence the string is built from the end pointer.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

std::string format_fixed_localized(double x, int decimals) {
    return format_number(x, decimals);
}

// Tells whether the text of x at this precision hides a visible part of it, by formatting x,
// reading the text back and comparing. For 12.34 at one decimal the text reads 12.3, and the gap
// of 0.04 is far above the tolerance, so the answer is true. If the text cannot be read back, x
// stands in for it and the answer is false.
bool is_rounded(double x, int decimals) {
    const int p = clamp_int(decimals, 0, 15);
    const std::string text = format_fixed(x, p);
    std::size_t used = 0;
    const double v = read_c_double(text, used).value_or(x);
    const double step = pow10_neg(p);
    // The relative term forgives float noise: 0.1f is off by about 1.5e-9 and must not count as
    // rounded. The cap at a quarter step keeps that term from swallowing real rounding in large
    // values; at 1e6 with no decimals it would otherwise be a whole unit.
    const double tolerance = std::min(0.25 * step, std::max(1e-6 * std::fabs(x), 1e-4 * step));
    return std::fabs(x - v) > tolerance;
}

// Rounds once, to a whole count of 1/b inches, and derives feet, inches and fraction from that
// count. With exponent 4, 1.6637 m is 65.5 inches, or 1048 sixteenths: 65 whole inches and 8/16,
// giving 5' 5 1/2".
std::string format_architectural(double metres, int fraction_exponent) {
    const double inches = metres * kInchesPerMetre;
    const int p = clamp_int(fraction_exponent, 0, 6);
    const std::int64_t b = std::int64_t{1} << p;
    // Count of 1/b inches; saturated so that lengths beyond any model cannot
    // overflow the count.
    const double scaled = std::fabs(inches) * static_cast<double>(b);
    // NaN fails both comparisons below, so the count stays 0 and the text is that of zero.
    std::int64_t c = 0;
    // The limit lies just under the largest 64-bit integer, which keeps llround within its range.
    if (scaled >= 9.2e18) {
        c = std::numeric_limits<std::int64_t>::max();
    } else if (scaled >= 0.0) {
        c = std::llround(scaled);
    }
    // A small negative length that rounds to nothing gets no minus sign.
    const bool negative = metres < 0.0 && c != 0;
    std::int64_t e = c % b;
    std::int64_t d = b;
    // The denominator is a power of two, so halving is enough to reach lowest terms: 8/16 becomes
    // 1/2.
    while (e != 0 && e % 2 == 0) {
        e /= 2;
        d /= 2;
    }
    // Because the total was already rounded, carries come out right: 11.99 inches in sixteenths
    // rounds to 192, which is 12 inches and prints as 1' 0".
    const std::int64_t w = c / b;
    const std::int64_t f = w / 12;
    const std::int64_t g = w % 12;

    std::string out;
    if (negative) out += '-';
    if (f != 0) {
        out += format_integer(f);
        out += "' ";
    }
    // Zero inches are written after feet, as in 5' 0 1/2", and for a zero length. A bare fraction
    // stays without them: 1/2".
    if (g != 0 || e == 0 || f != 0) {
        out += format_integer(g);
        if (e != 0 && (g != 0 || f != 0)) out += ' ';
    }
    if (e != 0) {
        out += format_integer(e);
        out += '/';
        out += format_integer(d);
    }
    out += '"';
    return out;
}

std::string format_length_with_precision(float length, LengthUnit unit, int decimals) {
    // Here decimals is handed on as the fraction exponent.
    if (unit == kUnitArchitectural) return format_architectural(length, decimals);
    std::string text = format_fixed_localized(to_unit_value(length, unit), decimals);
    switch (unit) {
        case kUnitMillimetres:
            return text + " mm";
        case kUnitCentimetres:
            return text + " cm";
        case kUnitInches:
            return text + "\"";
        case kUnitFeet:
            return text + "'";
        default:
            return text + " m";
    }
}

std::string format_length(float length, LengthUnit unit) {
    return format_length_with_precision(length, unit, display_precision(unit));
}

std::string format_length_approx_with_precision(float length, LengthUnit unit, int decimals) {
    bool rounded = false;
    if (unit == kUnitArchitectural) {
        const int p = clamp_int(decimals, 0, 6);
        const double inches = static_cast<double>(length) * kInchesPerMetre;
        // Exact means a whole number of 1/2^p inches. At exponent 4, 65.5 inches is 1048 and gets
        // no mark, while 65.53 inches is 1048.48 and does.
        rounded = is_rounded(static_cast<double>(std::int64_t{1} << p) * inches, 0);
    } else {
        rounded = is_rounded(to_unit_value(length, unit), decimals);
    }
    std::string text = format_length_with_precision(length, unit, decimals);
    return rounded ? "~ " + text : text;
}

std::string format_length_approx(float length, LengthUnit unit) {
    return format_length_approx_with_precision(length, unit, display_precision(unit));
}

// Every length carries its own approximation mark. An empty span gives an empty string.
std::string format_length_list_with_precision(std::span<const float> lengths, LengthUnit unit,
                                              int decimals) {
    std::string out;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (i > 0) out += list_separator_text();
        out += format_length_approx_with_precision(lengths[i], unit, decimals);
    }
    return out;
}

std::string format_length_list(std::span<const float> lengths, LengthUnit unit) {
    return format_length_list_with_precision(lengths, unit, display_precision(unit));
}

namespace {

// Scale factor, decimals and unit word of area and volume texts.
struct MeasureStyle {
    // Linear factor from metres; callers square it for areas and cube it for volumes.
    double k;
    int area_decimals;
    int volume_decimals;
    std::string_view word;
};

MeasureStyle measure_style(LengthUnit unit) {
    switch (unit) {
        case kUnitMillimetres:
            return {1000.0, 0, 0, "mm"};
        case kUnitCentimetres:
            return {100.0, 1, 0, "cm"};
        case kUnitInches:
            return {kInchesPerMetre, 2, 1, "in"};
        case kUnitFeet:
        // Architectural areas and volumes are given in decimal feet.
        case kUnitArchitectural:
            return {kFeetPerMetre, 2, 2, "ft"};
        default:
            return {1.0, 2, 3, "m"};
    }
}

}  // namespace

// Decimals come from the style table, so the length precision override has no effect here, unlike
// in format_area_shown. For centimetres, 2 square metres is scaled by 100 * 100 to 20000.
std::string format_area(double square_metres, LengthUnit unit) {
    const MeasureStyle s = measure_style(unit);
    std::string out = format_fixed_localized(square_metres * (s.k * s.k), s.area_decimals);
    out += ' ';
    out += s.word;
    out += "\u00B2";
    return out;
}

std::string format_volume(double cubic_metres, LengthUnit unit) {
    const MeasureStyle s = measure_style(unit);
    std::string out = format_fixed_localized(cubic_metres * (s.k * s.k * s.k), s.volume_decimals);
    out += ' ';
    out += s.word;
    out += "\u00B3";
    return out;
}

namespace {

// X rounded to six significant digits (zero, infinities and NaN as they are).
double six_significant(double x) {
    if (x == 0.0 || !std::isfinite(x)) return x;
    // The step is the place value of the sixth digit. For 1234567 it is 10, so the result is
    // 1234570.
    const double step = std::pow(10.0, std::floor(std::log10(std::fabs(x))) - 5.0);
    const double rounded = std::round(x / step) * step;
    // For extremely small x the step can underflow to zero and make the product NaN; x is then
    // returned unrounded.
    return std::isfinite(rounded) ? rounded : x;
}

// The measure of POWER (2 or 3) in UNIT's square or cube, as format_area_shown says.
std::string format_measure_shown(double value, LengthUnit unit, int power) {
    const MeasureStyle s = measure_style(unit);
    const int style_decimals = power == 2 ? s.area_decimals : s.volume_decimals;
    // The architectural precision is a fraction exponent and would make no sense as decimals of a
    // foot, so the style's own count is used. The other units follow the length precision: without
    // an override, a volume in cubic metres has 2 decimals here but 3 in format_volume.
    const int decimals = unit == kUnitArchitectural ? style_decimals : display_precision(unit);
    const double scale = power == 2 ? s.k * s.k : s.k * s.k * s.k;
    std::string out = format_fixed_localized(six_significant(value * scale), decimals);
    out += ' ';
    out += s.word;
    out += power == 2 ? "\u00B2" : "\u00B3";
    return out;
}

}  // namespace

std::string format_area_shown(double square_metres, LengthUnit unit) {
    return format_measure_shown(square_metres, unit, 2);
}

std::string format_volume_shown(double cubic_metres, LengthUnit unit) {
    return format_measure_shown(cubic_metres, unit, 3);
}

std::string format_area_m2(double square_metres) {
    return format_number(square_metres, 2) + " m\u00B2";
}

std::string format_degrees(double degrees) {
    return format_fixed_localized(degrees, angle_precision()) + "\u00B0";
}

// ---------------------------------------------------------------- parsing

std::optional<LengthUnit> parse_length_unit_keyword(std::string_view text) {
    for (LengthUnit u = 0; u <= 5; ++u) {
        if (text == kUnits[u].keyword) return u;
    }
    return std::nullopt;
}

// Tests single characters only. A run such as "kt" passes here and is refused later, when
// parse_point_text looks up the whole suffix.
bool is_unit_suffix_char(char c) {
    switch (c) {
        case '"':
        case '\'':
        case 'C':
        case 'F':
        case 'I':
        case 'K':
        case 'M':
        case 'N':
        case 'T':
        case 'c':
        case 'f':
        case 'i':
        case 'k':
        case 'm':
        case 'n':
        case 't':
            return true;
        default:
            return false;
    }
}

std::optional<double> parse_plain_number(std::string_view text) {
    // Requiring a leading digit refuses signs and forms like ".5", so the parts of a fraction or
    // an inch count cannot bring in a sign of their own.
    if (text.empty() || !is_unit_digit(text.front())) return std::nullopt;
    std::size_t used = 0;
    auto value = read_c_double(text, used);
    if (!value || used != text.size()) return std::nullopt;
    return value;
}

std::optional<double> parse_fraction(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    auto numerator = parse_plain_number(text.substr(0, slash));
    auto denominator = parse_plain_number(text.substr(slash + 1));
    // A zero denominator is refused before dividing. "1/2/3" fails too, since the text after the
    // first slash is not a plain number.
    if (!numerator || !denominator || *denominator == 0.0) return std::nullopt;
    return finite_or_none(*numerator / *denominator);
}

std::optional<double> parse_inches(std::string_view text) {
    text = trim_spaces(text);
    if (!text.empty() && text.back() == '"') {
        text.remove_suffix(1);
        text = trim_spaces(text);
    }
    if (text.empty()) return std::nullopt;
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return parse_plain_number(text);
    // The last space or hyphen before the slash parts whole inches from the fraction: both 5 1/2
    // and 5-1/2 give 5.5. A leading minus would be taken for that separator and leave the whole
    // part empty, so callers strip the sign first.
    const std::size_t split = text.substr(0, slash).find_last_of(" -");
    if (split == std::string_view::npos) return parse_fraction(text);
    std::string_view whole = text.substr(0, split);
    while (!whole.empty() && (whole.back() == ' ' || whole.back() == '-')) whole.remove_suffix(1);
    auto whole_inches = parse_plain_number(whole);
    auto fraction = parse_fraction(text.substr(split + 1));
    if (!whole_inches || !fraction) return std::nullopt;
    return finite_or_none(*whole_inches + *fraction);
}

std::optional<double> parse_architectural_length(std::string_view typed) {
    // parse_length_text passes in text that is already canonical, so canonical_number_text has to
    // accept its own output.
    auto canonical = canonical_number_text(typed);
    if (!canonical) return std::nullopt;
    std::string_view text = trim_spaces(*canonical);
    if (text.empty()) return std::nullopt;
    // The sign is kept apart and applied to the sum, so that -5' 6" means -(5 * 0.3048 + 6 *
    // 0.0254) = -1.6764, not minus five feet plus six inches.
    double sign = 1.0;
    if (text.front() == '-') {
        sign = -1.0;
        text.remove_prefix(1);
    }
    const std::size_t apostrophe = text.find('\'');
    if (apostrophe != std::string_view::npos) {
        const std::string_view feet_text = text.substr(0, apostrophe);
        if (feet_text.empty()) return std::nullopt;
        std::size_t used = 0;
        auto feet = read_c_double(feet_text, used);
        if (!feet || used != feet_text.size()) return std::nullopt;
        // Hyphens after the apostrophe are separators, not signs: 5'-6" equals 5' 6". With nothing
        // left after them, the inches stay zero.
        std::string_view rest = text.substr(apostrophe + 1);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '-')) rest.remove_prefix(1);
        double inches = 0.0;
        if (!rest.empty()) {
            auto parsed = parse_inches(rest);
            if (!parsed) return std::nullopt;
            inches = *parsed;
        }
        return finite_or_none(sign * (*feet * 0.3048 + inches * 0.0254));
    }
    if (text.find('/') != std::string_view::npos) {
        auto inches = parse_inches(text);
        if (!inches) return std::nullopt;
        return finite_or_none(sign * *inches * 0.0254);
    }
    // With neither an apostrophe nor a slash the text is not architectural, and plain numbers are
    // not accepted here.
    return std::nullopt;
}

std::optional<double> parse_length_text(std::string_view typed, LengthUnit default_unit) {
    auto canonical = canonical_number_text(typed);
    if (!canonical) return std::nullopt;
    const std::string_view text = *canonical;
    if (looks_architectural(text)) {
        // A refusal is not final: the text goes on to be read as a number with a suffix.
        if (auto value = parse_architectural_length(text)) return value;
    }
    std::size_t used = 0;
    auto number = read_c_double(text, used);
    if (!number) return std::nullopt;
    std::string_view tail = text.substr(used);
    while (!tail.empty() && tail.front() == ' ') tail.remove_prefix(1);
    std::string rest;
    rest.reserve(tail.size());
    for (char c : tail) rest.push_back(to_lower(c));
    for (const Suffix& suffix : kSuffixes) {
        if (rest.compare(0, suffix.text.size(), suffix.text) != 0) continue;
        // A letter right after the match means a longer word, so "mi" is not read as metres.
        if (rest.size() > suffix.text.size() && is_unit_letter(rest[suffix.text.size()])) continue;
        return finite_or_none(*number * suffix.metres);
    }
    // Reached when no suffix matched, so the number counts in default_unit: 250 with millimetres
    // gives 0.25.
    return finite_or_none(*number / units_per_metre(default_unit));
}

// Reads three coordinates between brackets, separated by commas or semicolons. Square brackets
// give an absolute point and angle brackets a relative one; every coordinate may carry its own
// unit.
std::optional<CoordinateText> parse_point_text(std::string_view typed, LengthUnit default_unit) {
    auto canonical = canonical_number_text(typed);
    if (!canonical) return std::nullopt;
    std::string_view text = trim_spaces(*canonical);
    if (text.empty()) return std::nullopt;
    CoordinateText result;
    char closing = 0;
    if (text.front() == '[') {
        closing = ']';
    } else if (text.front() == '<') {
        closing = '>';
        result.relative = true;
    } else {
        return std::nullopt;
    }
    std::string_view body = text.substr(1);
    // The closing bracket may be left out, so a point still being typed can be read.
    if (!body.empty() && body.back() == closing) body.remove_suffix(1);

    double values[3] = {0.0, 0.0, 0.0};
    int count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = body.find_first_of(",;", start);
        const std::string_view part = trim_spaces(
            body.substr(start, end == std::string_view::npos ? body.npos : end - start));
        // The count is tested before the store below, so a fourth coordinate is refused rather
        // than written past the array. An empty part, as after a trailing comma, is refused too.
        if (part.empty() || count == 3) return std::nullopt;
        std::optional<double> value;
        if (looks_architectural(part)) {
            value = parse_architectural_length(part);
        } else {
            // Sign, digits and points with at least one digit, spaces, then
            // only suffix characters that spell a known unit.
            std::size_t i = 0;
            if (i < part.size() && (part[i] == '+' || part[i] == '-')) ++i;
            bool any_digit = false;
            while (i < part.size() && (is_unit_digit(part[i]) || part[i] == '.')) {
                any_digit = any_digit || is_unit_digit(part[i]);
                ++i;
            }
            if (!any_digit) return std::nullopt;
            while (i < part.size() && part[i] == ' ') ++i;
            std::string suffix;
            for (; i < part.size(); ++i) {
                if (!is_unit_suffix_char(part[i])) return std::nullopt;
                suffix.push_back(to_lower(part[i]));
            }
            // The suffix is checked here because parse_length_text does not refuse a tail it
            // cannot match; it would quietly use default_unit instead.
            if (!suffix.empty()) {
                bool known = false;
                for (const Suffix& s : kSuffixes) known = known || suffix == s.text;
                if (!known) return std::nullopt;
            }
            value = parse_length_text(part, default_unit);
        }
        if (!value) return std::nullopt;
        values[count++] = *value;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (count != 3) return std::nullopt;
    result.x = values[0];
    result.y = values[1];
    result.z = values[2];
    return result;
}

}  // namespace zelkor
