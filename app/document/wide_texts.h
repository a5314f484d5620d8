// The window's texts of lengths, points, angles and dates in the document's
// length unit, and the readers of typed lengths and points. A thin layer over
// the foundation's unit formatting that picks the document's unit and the
// precision on every call (never cached). Texts are UTF-8. Linear in the text.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/math/vec.h"

namespace zelkor {

// The length in the document's unit at its display precision, "~ " in front
// when the shown value is rounded.
std::string wide_length_text(float metres);
// The same with one decimal more.
std::string wide_length_text_fine(float metres);
// Each length as wide_length_text, joined by the list separator text.
std::string wide_length_list_text(std::span<const float> lengths);
// Each length at the fine precision with its own "~ ", joined by the list separator text.
std::string wide_point_text(std::span<const float> lengths);
// "(" x, y, z ")" each as wide_length_text, separated by the list separator text.
std::string wide_coordinates_text(Vec3 point);
// Degrees (computed in float) with one decimal and the decimal mark, then "°";
// never "-0.0".
std::string format_radians(float radians);
// Hundredths of a millimetre, "%g mm", always with a point; never "-0 mm".
std::string format_millimetres(float metres);
// The value with "%g" and the user's decimal mark ("12.5", "1e+06").
std::string number_text_g(float value);
// "%d %s" of day 1..365 (clamped) in a year without a leap day: "1 Jan" .. "31 Dec".
std::string format_day_of_year(std::int32_t day);
// The characters accepted between the numbers of a typed multi-value dimension:
// "xX*,;" with a point decimal mark, "xX*;" with a comma.
std::string dimension_separator_chars();

// A typed length in the document's unit (a unit mark overrides it); every
// character above U+007F reads as "?". False (nothing stored) when it is not a
// length or its value is not a finite float.
bool parse_typed_length(std::string_view text, float& metres);
// "[x, y, z]" absolute or "<x, y, z>" relative to BASE (the closing bracket may
// be missing). RELATIVE is stored as soon as the text parsed; a relative point
// without a base, or a coordinate that is no finite float, is false.
bool parse_typed_point(std::string_view text, const Vec3* base, Vec3& point, bool& relative);
// Typed numbers in canonical form ("," to "." with a comma decimal mark, to ";"
// otherwise); empty when a number holds two points.
std::string canonical_typed_text(std::string_view text);

}  // namespace zelkor
