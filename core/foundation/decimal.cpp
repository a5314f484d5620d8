// Decimal mark mode, canonical and display number text, and the strict
// locale-independent number reader shared by the number, length and JSON
// parsers. All conversions are single passes over the text.
#include "core/foundation/decimal.h"

#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/foundation/utf8.h"
#include "platform/env.h"

namespace zelkor {
namespace {

// Relaxed access is enough because the mode is a lone value: no other data is published through
// it.
std::atomic<int> g_decimal_mode{kDecimalPoint};

bool is_comma_mode() {
    return decimal_mark_mode() == kDecimalComma;
}

// These tests look at single bytes and ignore the locale, so the bytes of a multi-byte UTF-8
// character never count as digits, letters or spaces.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_hex_digit(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::size_t digit_run_end(std::string_view t, std::size_t i) {
    while (i < t.size() && is_digit(t[i])) ++i;
    return i;
}


// The decimal separator of the user's numeric locale as named by the
// environment; empty when that locale cannot be loaded. The process's own
// locale is left alone (it stays "C" for number text).
std::string user_locale_decimal_separator() {
    // The empty name makes newlocale read the environment. A failed load gives an empty separator,
    // which init_decimal_mark takes as point.
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return {};
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    // The text belongs to the locale object, so it is copied before freelocale releases it.
    std::string sep = radix ? radix : "";
    freelocale(loc);
    // A separator longer than 8 UTF-16 units is treated as if there were none.
    if (utf8_to_utf16(sep).size() > 8) return {};
    return sep;
}

}  // namespace

void set_decimal_mark(DecimalMarkMode mode) {
    g_decimal_mode.store(mode, std::memory_order_relaxed);
}

DecimalMarkMode decimal_mark_mode() {
    return g_decimal_mode.load(std::memory_order_relaxed);
}

char decimal_mark() {
    return is_comma_mode() ? ',' : '.';
}
char list_separator_char() {
    return is_comma_mode() ? ';' : ',';
}
std::string_view list_separator_text() {
    return is_comma_mode() ? "; " : ", ";
}
std::string_view list_separator_chars() {
    return is_comma_mode() ? ";" : ",;";
}

bool is_decimal_mark_char(char c) {
    return c == '.' || (is_comma_mode() && c == ',');
}

// Complements is_decimal_mark_char: in either mode ',' belongs to exactly one of the two, while
// '.' and ';' keep their roles in both.
bool is_list_separator_char(char c) {
    return c == ';' || (!is_comma_mode() && c == ',');
}

void init_decimal_mark() {
    if (auto value = platform::get_env("ZELKOR_DECIMAL")) {
        std::u16string wide = utf8_to_utf16(*value);
        // The limit is on the raw value, before parse_decimal_mark_word drops white space. An
        // overlong or unknown value falls through to the locale.
        if (wide.size() < 16) {
            std::string narrow;
            // A non-ASCII unit becomes '?', which occurs in no known word, so such a value cannot
            // match.
            for (char16_t u : wide) narrow.push_back(u < 128 ? static_cast<char>(u) : '?');
            if (auto mode = parse_decimal_mark_word(narrow)) {
                set_decimal_mark(*mode);
                return;
            }
        }
    }
    set_decimal_mark(user_locale_decimal_separator() == "," ? kDecimalComma : kDecimalPoint);
}

std::optional<DecimalMarkMode> parse_decimal_mark_word(std::string_view text) {
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        word.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    if (word == "comma" || word == ",") return kDecimalComma;
    if (word == "dot" || word == "." || word == "point" || word == "period") return kDecimalPoint;
    return std::nullopt;
}

// In comma mode "1,5;2" becomes "1.5;2", while "1.234,5" becomes "1.234.5" and is refused. In
// point mode "1,5" becomes "1;5", two items.
std::optional<std::string> canonical_number_text(std::string_view text) {
    const char comma_becomes = is_comma_mode() ? '.' : ';';
    std::string out(text);
    int points = 0;
    for (char& c : out) {
        if (c == ',') c = comma_becomes;
        // Tests the character after replacement, so a typed decimal comma counts as a point too.
        if (c == '.') {
            if (++points > 1) return std::nullopt;
        } else if (!is_digit(c)) {
            // Any other character starts a new number, which lets "1.5;2.5" pass with one point in
            // each.
            points = 0;
        }
    }
    return out;
}

std::string to_display_decimal(std::string_view text) {
    std::string out(text);
    if (!is_comma_mode()) return out;
    const std::size_t n = out.size();
    std::size_t i = 0;
    while (i < n) {
        if (!is_digit(out[i])) {
            ++i;
            continue;
        }
        std::size_t j = digit_run_end(out, i);
        int points = 0;
        std::size_t point_at = 0;
        // A point joins the run only when a digit follows, so the full stop in "costs 5." is not
        // counted.
        while (j + 1 < n && out[j] == '.' && is_digit(out[j + 1])) {
            ++points;
            point_at = j;
            j = digit_run_end(out, j + 1);
        }
        // Two or more points mark a version or date: "1.2.3" stays as it is, while "3.5 mm"
        // becomes "3,5 mm".
        if (points == 1) {
            const char before = i > 0 ? out[i - 1] : '\0';
            const bool glued_before =
                i > 0 && (is_ascii_letter(before) || before == '.' || before == '/' ||
                          before == ':' || before == '\\' || before == '_');
            // Catches file names such as "1.5.txt", where the number is followed by a point and a
            // letter.
            const bool glued_after = j + 1 < n && out[j] == '.' && is_ascii_letter(out[j + 1]);
            if (!glued_before && !glued_after) out[point_at] = ',';
        }
        i = j;
    }
    return out;
}

// "1.5, 2" first becomes "1.5; 2", then "1,5; 2". The order matters: decimal commas written first
// would look like list commas between digits.
std::string to_display_number_list(std::string_view text) {
    if (!is_comma_mode()) return std::string(text);
    std::string list(text);
    for (std::size_t i = 1; i < list.size(); ++i) {
        if (list[i] != ',' || !is_digit(list[i - 1])) continue;
        std::size_t k = i + 1;
        while (k < list.size() && list[k] == ' ') ++k;
        if (k < list.size() && (is_digit(list[k]) || list[k] == '-' || list[k] == '+')) {
            list[i] = ';';
        }
    }
    return to_display_decimal(list);
}

std::optional<double> parse_display_number(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    auto canonical = canonical_number_text(text);
    if (!canonical) return std::nullopt;
    // Refuses ';', so "1,5" gives no value in point mode, and also inner spaces and the line ends
    // that read_c_double would skip at the front.
    for (char c : *canonical) {
        if (!is_digit(c) && c != '+' && c != '-' && c != '.' && c != 'E' && c != 'e') {
            return std::nullopt;
        }
    }
    std::size_t used = 0;
    auto value = read_c_double(*canonical, used);
    // The reader stops at the first character it cannot use: "1.5e" uses 3 of 4 bytes and is
    // refused.
    if (!value || used != canonical->size()) return std::nullopt;
    return value;
}

std::string format_fixed(double x, int precision) {
    if (precision < 0) precision = 0;
    if (precision > 15) precision = 15;
    // Room for the 309 integer digits of the largest double, sign and fraction.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, precision);
    std::string out(buf, res.ptr);
    // A small negative can round to zero: -0.004 at precision 2 prints as "-0.00" and loses its
    // sign here.
    if (!out.empty() && out[0] == '-' && out.find_first_of("123456789") == std::string::npos) {
        out.erase(0, 1);
    }
    return out;
}

std::string format_number(double x, int precision) {
    std::string out = format_fixed(x, precision);
    if (is_comma_mode()) {
        for (char& c : out) {
            if (c == '.') c = ',';
        }
    }
    return out;
}

std::optional<double> read_c_double(std::string_view text, std::size_t& used) {
    // Set first so that every refusal below leaves it at 0.
    used = 0;
    std::size_t i = 0;
    while (i < text.size() && is_c_space(text[i])) ++i;
    bool negative = false;
    // The sign is taken here because from_chars accepts no '+'. The check on the body then refuses
    // a second sign, as in "+-5".
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t body = i;
    // Only decimal forms: "inf", "nan" and the like never start with these.
    if (body >= text.size() || !(is_digit(text[body]) || text[body] == '.')) return std::nullopt;
    // Without this test "0x1F" would read as 0 with one byte used.
    if (text[body] == '0' && body + 2 < text.size() &&
        (text[body + 1] == 'x' || text[body + 1] == 'X') &&
        (is_hex_digit(text[body + 2]) || text[body + 2] == '.')) {
        return std::nullopt;
    }
    double value = 0.0;
    const char* first = text.data() + body;
    const char* last = text.data() + text.size();
    auto res = std::from_chars(first, last, value);
    // Reached by a point without digits, such as ".".
    if (res.ec == std::errc::invalid_argument) return std::nullopt;
    if (res.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: only the former is refused;
        // the C reader gives the small ones their zero or subnormal value.
        static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        if (c_locale == static_cast<locale_t>(0)) return std::nullopt;
        // strtod_l needs a terminated string, which a view does not promise. The copy holds just
        // the characters from_chars matched.
        std::string digits(first, res.ptr);
        value = strtod_l(digits.c_str(), nullptr, c_locale);
    }
    // "1e400" has become infinity by now and is refused, while "1e-400" reads as zero.
    if (!std::isfinite(value)) return std::nullopt;
    // Counted from the start of TEXT, so white space and sign are included: "  -1.5x" gives 6.
    used = static_cast<std::size_t>(res.ptr - text.data());
    return negative ? -value : value;
}

}  // namespace zelkor
