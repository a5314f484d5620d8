// Helpers of the per-line readers and writers of the native format.
#include "core/persist/line_fields.h"

#include <charconv>
#include <cmath>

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

bool number_blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

std::optional<BadNumber> first_bad_number(std::string_view numbers, bool bounded,
                                          std::span<const std::string_view> words) {
    std::size_t i = 0;
    while (i < numbers.size()) {
        while (i < numbers.size() && number_blank(numbers[i])) ++i;
        if (i == numbers.size()) break;
        std::size_t end = i;
        while (end < numbers.size() && !number_blank(numbers[end])) ++end;
        const std::string_view word = numbers.substr(i, end - i);
        i = end;
        bool allowed = false;
        for (const std::string_view w : words) allowed = allowed || w == word;
        if (allowed) continue;
        double d = 0.0;
        const auto r = std::from_chars(word.data(), word.data() + word.size(), d,
                                       std::chars_format::general);
        const bool whole = r.ptr == word.data() + word.size();
        if (!whole || (r.ec != std::errc{} && r.ec != std::errc::result_out_of_range) ||
            (r.ec == std::errc{} && !std::isfinite(d))) {
            return BadNumber{word, false};
        }
        if (!bounded) continue;
        // The value as the reader keeps it: a float, within the bound (a decimal too large for
        // a double is past it too).
        float f = 0.0f;
        const auto rf = std::from_chars(word.data(), word.data() + word.size(), f,
                                        std::chars_format::general);
        if (r.ec != std::errc{} || rf.ec != std::errc{} || !is_model_coordinate(f)) {
            // A value too small for a float (a negative exponent) reads as zero: no fault.
            const std::size_t e = word.find_first_of("eE");
            const bool tiny = e != std::string_view::npos && e + 1 < word.size() && word[e + 1] == '-';
            if (!tiny) return BadNumber{word, true};
        }
    }
    return std::nullopt;
}

std::string_view before_tab(std::string_view line) {
    return line.substr(0, line.find('\t'));
}

std::string_view after_tab(std::string_view line) {
    const std::size_t tab = line.find('\t');
    return tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
}

bool first_word_is_zero(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && number_blank(text[i])) ++i;
    return i < text.size() && text[i] == '0' && (i + 1 == text.size() || number_blank(text[i + 1]));
}

void append_clean_text(std::string& out, std::string_view text) {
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

std::string_view trim_line_ends(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

}  // namespace zelkor
