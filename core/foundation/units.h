// Length units: display texts of lengths, areas, volumes and angles in the
// chosen unit and precision (with "~ " before rounded values, feet-inches-
// fractions for architectural lengths), and parsers of typed lengths and
// coordinates back into metres. Every function is linear in its text.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/foundation/decimal.h"

namespace zelkor {

// The display unit; any value outside 0 to 5 behaves as metres.
using LengthUnit = std::int32_t;
inline constexpr LengthUnit kUnitMillimetres = 0;
inline constexpr LengthUnit kUnitCentimetres = 1;
inline constexpr LengthUnit kUnitMetres = 2;
inline constexpr LengthUnit kUnitInches = 3;
inline constexpr LengthUnit kUnitFeet = 4;
inline constexpr LengthUnit kUnitArchitectural = 5;

// "Decimal - Millimeters (mm)" ... "Architectural (5' 6 1/2\")".
std::string_view length_unit_label(LengthUnit unit);
// "mm", "cm", "m", "\"", "'", "\"".
std::string_view length_unit_symbol(LengthUnit unit);
// The native model's unit keyword: "mm", "cm", "m", "in", "ft", "arch".
std::string_view length_unit_keyword(LengthUnit unit);
double units_per_metre(LengthUnit unit);

// Decimals shown for lengths: -1 (automatic, the unit's default) or 0 to 6.
// A negative value stores -1, a value above 6 stores 6.
void set_length_precision(int precision);
int length_precision();

// Decimals shown for angles, 0 to 3 (initially 1); clamped when set.
void set_angle_precision(int precision);
int angle_precision();

// The override when it is set, else the unit's default (mm 0, cm 1, m, in
// and ft 2, architectural 4, the exponent of the inch fraction).
int display_precision(LengthUnit unit);

// LENGTH metres in UNIT.
double to_unit_value(float length, LengthUnit unit);

std::string format_integer(std::int64_t value);

// format_fixed with the point shown as the current decimal mark.
std::string format_fixed_localized(double x, int decimals);

// True when the text of X with DECIMALS decimals, read back, differs from X by
// more than the noise of a stored float length.
bool is_rounded(double x, int decimals);

// Feet, inches and a binary fraction of an inch (denominator 2^EXPONENT, the
// exponent clamped to 0..6), e.g. 5' 6 1/2".
std::string format_architectural(double metres, int fraction_exponent);

std::string format_length_with_precision(float length, LengthUnit unit, int decimals);
std::string format_length(float length, LengthUnit unit);

// As format_length, with "~ " in front when the shown value is rounded.
std::string format_length_approx_with_precision(float length, LengthUnit unit, int decimals);
std::string format_length_approx(float length, LengthUnit unit);

// Approximate length texts joined by list_separator_text().
std::string format_length_list_with_precision(std::span<const float> lengths, LengthUnit unit,
                                              int decimals);
std::string format_length_list(std::span<const float> lengths, LengthUnit unit);

// "15000.0 cm²", "1000000000 mm³", "2.50 m²", "45.0°".
std::string format_area(double square_metres, LengthUnit unit);
std::string format_volume(double cubic_metres, LengthUnit unit);
std::string format_area_m2(double square_metres);
// An area or a volume as the model shows a measure: in the unit's square or cube with the
// decimals of the display precision (display_precision; architectural, whose precision is an
// inch fraction, keeps format_area's and format_volume's decimals), the value first rounded
// to six significant digits, all that a measure summed from 32-bit coordinates carries
// ("21.12 m³" where format_volume gave "21.120 m³", "21120000000 mm³" for 21119989395).
std::string format_area_shown(double square_metres, LengthUnit unit);
std::string format_volume_shown(double cubic_metres, LengthUnit unit);
std::string format_degrees(double degrees);

// A typed point: "[x, y, z]" (absolute) or "<x, y, z>" (relative), metres.
struct CoordinateText {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    bool relative = false;
};

// Typed length in metres: a number with an optional unit suffix (mm, cm, km,
// m, in, ", ft, '), else in DEFAULT_UNIT; feet-inches and fractions of an inch
// are read whatever the default unit. No value for text without a number and
// for infinities, NaN, hexadecimal forms or results beyond the double range.
std::optional<double> parse_length_text(std::string_view text, LengthUnit default_unit);

// Exactly three lengths inside "[...]" or "<...>" (the closing bracket may be
// missing), separated by ',' or ';' as the decimal mark allows.
std::optional<CoordinateText> parse_point_text(std::string_view text, LengthUnit default_unit);

// Exact, case-sensitive match of a unit keyword.
std::optional<LengthUnit> parse_length_unit_keyword(std::string_view text);

// True for the characters that can form a unit suffix.
bool is_unit_suffix_char(char c);

// A number that begins with a digit and uses up the whole text.
std::optional<double> parse_plain_number(std::string_view text);
// "a/b" of two plain numbers, b not 0.
std::optional<double> parse_fraction(std::string_view text);
// Inches: "6", "1/2", "6 1/2", "6-1/2", with an optional final inch mark.
std::optional<double> parse_inches(std::string_view text);
// Feet and inches ("5'6", "-5' 6 1/2\"") or a fraction of an inch, in metres.
std::optional<double> parse_architectural_length(std::string_view text);

}  // namespace zelkor
