// Helpers of the per-line readers and writers of the native format.
#include "core/persist/line_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/document/field_ranges.h"
#include "core/math/finite.h"

namespace zelkor {

std::uint64_t header_count(std::string_view header) {
    LineFields f;
    std::string word;
    std::uint64_t count = 0;
    f.reset(header) >> word >> count;
    return count;
}

namespace {

// The range from tab to carriage return also takes in newline, vertical tab and form feed, so with
// the space this is the C locale's blank set, whatever locale is active.
bool number_blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

namespace {

// WORD as a decimal number: nothing when it is none the writer could have written.
std::optional<double> decimal_word(std::string_view word, bool& out_of_range) {
    double d = 0.0;
    const auto r =
        std::from_chars(word.data(), word.data() + word.size(), d, std::chars_format::general);
    out_of_range = r.ec == std::errc::result_out_of_range;
    // Parsing stops at the first character that doesn't fit, so 1.5x is refused here. The words
    // inf and nan parse in full, which is why finiteness is tested as well.
    const bool whole = r.ptr == word.data() + word.size();
    if (!whole || (r.ec != std::errc{} && !out_of_range) ||
        (r.ec == std::errc{} && !std::isfinite(d))) {
        return std::nullopt;
    }
    return d;
}

bool allowed_word(std::string_view word, std::span<const std::string_view> words) {
    for (const std::string_view w : words) {
        if (w == word) return true;
    }
    return false;
}

// Calls VISIT(word) for each blank-separated word of TEXT until it returns false.
template <class Visit>
void for_each_word(std::string_view text, Visit&& visit) {
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && number_blank(text[i])) ++i;
        // Trailing blanks end the walk here; without this test VISIT would get an empty word.
        if (i == text.size()) break;
        std::size_t end = i;
        while (end < text.size() && !number_blank(text[end])) ++end;
        if (!visit(text.substr(i, end - i))) return;
        i = end;
    }
}

}  // namespace

// Stricter than a decimal parse: -12 passes, while 1e3, 2.0, +5, a lone minus sign and the empty
// word do not.
bool is_whole_word(std::string_view word) {
    std::size_t i = !word.empty() && word[0] == '-' ? 1 : 0;
    if (i == word.size()) return false;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return false;
    }
    return true;
}

std::optional<BadNumber> scan_record_numbers(std::string_view numbers,
                                             std::span<const std::string_view> words,
                                             std::uint64_t whole, std::uint64_t& count) {
    std::optional<BadNumber> bad;
    count = 0;
    for_each_word(numbers, [&](std::string_view word) {
        if (allowed_word(word, words)) return true;
        bool out_of_range = false;
        if (!decimal_word(word, out_of_range)) {
            bad = BadNumber{word, false};
            return false;
        }
        // Position 63 and all later ones share the top bit, since shifting a 64-bit value by 64 or
        // more is undefined.
        const std::uint64_t bit = std::uint64_t{1} << std::min<std::uint64_t>(count, 63);
        if ((whole & bit) != 0 && !is_whole_word(word)) {
            bad = BadNumber{word, false, true};
            return false;
        }
        ++count;
        return true;
    });
    return bad;
}

std::optional<BadNumber> first_bad_number(std::string_view numbers, bool bounded,
                                          std::span<const std::string_view> words) {
    std::optional<BadNumber> bad;
    for_each_word(numbers, [&](std::string_view word) {
        if (allowed_word(word, words)) return true;
        bool out_of_range = false;
        const std::optional<double> d = decimal_word(word, out_of_range);
        if (!d) {
            bad = BadNumber{word, false};
            return false;
        }
        if (!bounded) return true;
        // The value as the reader keeps it: a float, within the bound (a decimal too large for
        // a double is past it too).
        float f = 0.0f;
        const auto rf = std::from_chars(word.data(), word.data() + word.size(), f,
                                        std::chars_format::general);
        if (out_of_range || rf.ec != std::errc{} || !within_model_bound_rounding(f)) {
            // A value too small for a float (a negative exponent) reads as zero: no fault.
            const std::size_t e = word.find_first_of("eE");
            // For example 1e-50 fits a double but not a float, and the minus after its e lets it
            // pass; 1e39 fails the float parse too, has no such minus and is reported.
            const bool tiny = e != std::string_view::npos && e + 1 < word.size() && word[e + 1] == '-';
            if (!tiny) {
                bad = BadNumber{word, true};
                return false;
            }
        }
        return true;
    });
    return bad;
}

// Allowed words are consumed and passed over, so the readers below see only the others. An empty
// result means the text is used up, and those readers turn it into zero.
std::string_view NumberWords::next_word() {
    for (;;) {
        while (at_ < text_.size() && number_blank(text_[at_])) ++at_;
        if (at_ == text_.size()) return {};
        std::size_t end = at_;
        while (end < text_.size() && !number_blank(text_[end])) ++end;
        const std::string_view word = text_.substr(at_, end - at_);
        at_ = end;
        if (!allowed_word(word, words_)) return word;
    }
}

// Walks the rest of the text without moving the read position, so the cost grows with what is
// left.
std::uint64_t NumberWords::left() const {
    std::uint64_t n = 0;
    for_each_word(text_.substr(at_), [&](std::string_view word) {
        n += allowed_word(word, words_) ? 0 : 1;
        return true;
    });
    return n;
}

float NumberWords::real() {
    const std::string_view word = next_word();
    double d = 0.0;
    const auto r =
        std::from_chars(word.data(), word.data() + word.size(), d, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Past a double's range (or below its least): the sign and the exponent tell which.
        const bool negative = !word.empty() && word[0] == '-';
        const std::size_t e = word.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < word.size() && word[e + 1] == '-';
        if (tiny) return 0.0f;
        return negative ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
    }
    if (r.ec != std::errc{}) return 0.0f;
    // The float the writer's text stands for: parsed as one, so that the bits are the ones a
    // float parse gives (a double rounded to a float can differ by one step).
    float f = 0.0f;
    const auto rf =
        std::from_chars(word.data(), word.data() + word.size(), f, std::chars_format::general);
    if (rf.ec == std::errc::result_out_of_range) {
        // Here the double parse succeeded, so its size tells underflow from overflow: 1e-50
        // becomes 0, and -1e39 becomes the lowest finite float.
        if (std::fabs(d) < 1.0) return 0.0f;
        return d < 0 ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
    }
    return f;
}

// Reads the leading integer part, so 2.7 gives 2. A value too large for 64 bits is pinned to the
// nearer limit.
std::int64_t NumberWords::whole() {
    const std::string_view word = next_word();
    std::int64_t v = 0;
    const auto r = std::from_chars(word.data(), word.data() + word.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        return !word.empty() && word[0] == '-' ? std::numeric_limits<std::int64_t>::min()
                                               : std::numeric_limits<std::int64_t>::max();
    }
    return r.ec == std::errc{} ? v : 0;
}

// LO must not exceed HI, as std::clamp requires. A missing number reads as 0 before clamping, so
// the range 1 to 8 gives 1.
std::int64_t NumberWords::whole_within(std::int64_t lo, std::int64_t hi) {
    return std::clamp(whole(), lo, hi);
}

// Without a tab the whole line is returned, since find then gives npos as the length.
std::string_view before_tab(std::string_view line) {
    return line.substr(0, line.find('\t'));
}

std::string_view after_tab(std::string_view line) {
    const std::size_t tab = line.find('\t');
    // Only the first tab splits: "a", tab, "b", tab, "c" yields "b", tab, "c". The npos test is
    // needed because npos + 1 wraps to 0 and would return the whole line.
    return tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
}

bool first_word_is_zero(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && number_blank(text[i])) ++i;
    // Only the single character 0 standing alone matches; 00, 0.0 and -0 do not.
    return i < text.size() && text[i] == '0' && (i + 1 == text.size() || number_blank(text[i + 1]));
}

void append_clean_text(std::string& out, std::string_view text) {
    // Cleaning starts at the old end, so tabs and line ends already in OUT as separators survive.
    const std::size_t start = out.size();
    out.append(text);
    for (std::size_t i = start; i < out.size(); ++i) {
        char& c = out[i];
        if (c == '\t' || c == '\r' || c == '\n' || c == '\0') c = ' ';
    }
}

void append_spaced_reals(NumberWriter& w, std::initializer_list<float> values) {
    for (float v : values) {
        w.output->push_back(' ');
        w.write_real(v);
    }
}

// Tabs and spaces at the end stay, so an empty last field keeps the tab before it.
std::string_view trim_line_ends(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

}  // namespace zelkor
