// The process-wide decimal mark (point or comma), the list separators that go
// with it, conversion of typed number text to the canonical form ('.' decimal
// point, ';' between list items) and back, and locale-independent number text.
// Every function is linear in its text; the mode is one relaxed atomic.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelkor {

// 0 = decimal point (the value at process start), 1 = decimal comma; any
// value other than 1 behaves as point.
using DecimalMarkMode = int;
inline constexpr DecimalMarkMode kDecimalPoint = 0;
inline constexpr DecimalMarkMode kDecimalComma = 1;

void set_decimal_mark(DecimalMarkMode mode);
DecimalMarkMode decimal_mark_mode();

// '.' in point mode, ',' in comma mode.
char decimal_mark();
// ',' / ';' between the items of a shown list.
char list_separator_char();
// ", " / "; ".
std::string_view list_separator_text();
// The characters accepted between typed list items: ",;" / ";".
std::string_view list_separator_chars();
bool is_decimal_mark_char(char c);
bool is_list_separator_char(char c);

// Chooses the mode from ZELKOR_DECIMAL when it holds a known word, otherwise
// from the decimal separator of the user's numeric locale (LC_ALL,
// LC_NUMERIC, LANG), read without touching the process's own locale.
void init_decimal_mark();

// "comma" or "," -> comma; "dot", ".", "point" or "period" -> point; spaces,
// tabs and line ends are ignored anywhere and case does not matter.
std::optional<DecimalMarkMode> parse_decimal_mark_word(std::string_view text);

// Typed text in canonical form: each ',' becomes '.' (comma mode) or ';'
// (point mode). No value when a run of digits and points holds two points.
std::optional<std::string> canonical_number_text(std::string_view text);

// Canonical text for display: in comma mode the single decimal point of each
// number becomes ','; numbers glued to words, paths, file names and version
// strings keep their points. Unchanged in point mode.
std::string to_display_decimal(std::string_view text);

// As to_display_decimal, after turning list commas between numbers into ';'
// in comma mode.
std::string to_display_number_list(std::string_view text);

// A number typed in the display form ("1,5" in comma mode). Leading and
// trailing spaces and tabs are ignored; anything else must be the number.
// NaN, infinities and values beyond the double range give no value.
std::optional<double> parse_display_number(std::string_view text);

// "%.*f" text of X with PRECISION clamped to 0..15, without a minus sign when
// no digit 1 to 9 follows it ("0.00", never "-0.00"). Always a '.' point.
std::string format_fixed(double x, int precision);

// format_fixed with the point shown as the current decimal mark.
std::string format_number(double x, int precision);

// Reads a decimal number at the start of TEXT as the C library's strtod does
// in the "C" locale (leading white space, optional sign, digits with an
// optional point and exponent) and stores the number of bytes it used in
// USED. Hexadecimal forms, "inf", "nan" and values beyond the double range
// are refused; values too small for a double read as strtod reads them.
// No value (and USED 0) when nothing is read or the number is refused.
std::optional<double> read_c_double(std::string_view text, std::size_t& used);

}  // namespace zelkor
