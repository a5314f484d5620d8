// Per-line field extraction shared by the readers of the native format: a
// classic-locale string stream over one line, reused from line to line, and
// the frame of a counted section (header count, size check, entry lines,
// truncation). Formatted extraction gives the format's field rules: a present
// but malformed field stores 0, a missing one keeps its initial value, and
// after either every later field of the line keeps its initial value.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <istream>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "core/persist/number_text.h"
#include "core/persist/read_failure.h"

namespace zelkor {

class LineFields {
  public:
    LineFields() { stream_.imbue(std::locale::classic()); }

    // Starts extraction over LINE from its first byte.
    std::istringstream& reset(std::string_view line) {
        line_.assign(line);
        stream_.clear();
        stream_.str(line_);
        return stream_;
    }
    std::istringstream& in() { return stream_; }

    // The unread rest of the line, whatever the stream's state.
    std::string_view rest() {
        const auto pos = stream_.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
        if (pos < 0 || static_cast<std::size_t>(pos) >= line_.size()) return {};
        return std::string_view(line_).substr(static_cast<std::size_t>(pos));
    }

  private:
    std::istringstream stream_;
    std::string line_;
};

// The cursor read of each field type of a record line.
inline void read_cursor_field(LineCursor& c, std::uint32_t& v) {
    c.read_uint(v);
}
inline void read_cursor_field(LineCursor& c, std::uint64_t& v) {
    c.read_size(v);
}
inline void read_cursor_field(LineCursor& c, std::int32_t& v) {
    c.read_int(v);
}
inline void read_cursor_field(LineCursor& c, float& v) {
    c.read_real(v);
}

// Reads the next fields of a line into TARGETS with the cursor; true when each was a plain
// number that ends at a blank or at the line's end (the forms the writer writes), where
// formatted extraction reads the same values. False at the first field that is not (a sign
// the cursor does not take, an overflow, a word cut short, a missing field): the targets
// read so far are changed, and the caller reads the line with the stream instead.
template <class... T>
bool read_plain_fields(LineCursor& cur, T&... targets) {
    return ((read_cursor_field(cur, targets), !cur.failed && cur.at_field_end()) && ...);
}

// The leading fields of LINE into TARGETS as formatted extraction reads them (see LineFields),
// from the targets' values on entry; true when every one was read. Plain lines are read with
// the cursor, at a fraction of the stream's cost; any other line goes through the stream.
template <class... T>
bool read_line_fields(LineFields& fields, std::string_view line, T&... targets) {
    const std::tuple<T...> initial(targets...);
    LineCursor cur(line);
    if (read_plain_fields(cur, targets...)) return true;
    std::tie(targets...) = initial;
    return static_cast<bool>((fields.reset(line) >> ... >> targets));
}

// The count of a section header "WORD count" (0 when missing or unreadable).
std::uint64_t header_count(std::string_view header);

// Reads the entries of a counted section whose header is HEADER: checks the
// count against the bytes left and hands each of the count lines to ENTRY(line)
// or ENTRY(line, index) (0-based), which returns false to fail the read. The end of the text
// before the last entry records the truncation message naming NAME.
template <class EntryFn>
bool read_counted_section(std::istream& in, std::string_view header, std::string_view name,
                          EntryFn&& entry) {
    const std::uint64_t count = header_count(header);
    if (!check_block_size(in, count, name, header)) return false;
    if (!check_count_text(header, name)) return false;
    std::string line;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!std::getline(in, line)) return report_truncated_block(name);
        if constexpr (std::is_invocable_v<EntryFn&, const std::string&, std::uint64_t>) {
            if (!entry(line, i)) return false;
        } else {
            if (!entry(line)) return false;
        }
    }
    return true;
}

// The first blank-separated word of NUMBERS that is not a finite decimal number (one the
// writer could have written: "nan", "inf", "1,5", "0x10" and "+1" are not), or, when BOUNDED,
// whose value lies past the model's bound of 1e12; the WORDS a line may hold among its numbers
// pass. Nothing when every word is a number the model keeps.
std::optional<BadNumber> first_bad_number(std::string_view numbers, bool bounded,
                                          std::span<const std::string_view> words = {});

// Where an entry line of a counted section holds its numbers: up to two runs of it, the words
// that may stand among them, and whether the entry is measured (a dead entry keeps its place
// only: its numbers must be numbers, but are not held to the bound).
struct NumberSpans {
    std::string_view first;
    std::string_view second;
    std::span<const std::string_view> words;
    bool measured = true;

    explicit NumberSpans(std::string_view first_run, std::string_view second_run = {},
                         std::span<const std::string_view> allowed = {}, bool is_measured = true)
        : first(first_run), second(second_run), words(allowed), measured(is_measured) {}

    std::optional<BadNumber> first_bad(bool bounded) const {
        if (auto bad = first_bad_number(first, bounded, words)) return bad;
        return first_bad_number(second, bounded, words);
    }
};

// read_counted_section for entries whose numbers are checked: before ENTRY(line, index) sees a
// line, a word among SPANS(line) that is not a finite decimal number refuses the file naming
// the line, the entry and the word; after it, one past the bound does (the entry's own checks
// come first, so that they can name the value they refuse). Nothing is read as 0 or dropped.
template <class SpansFn, class EntryFn>
bool read_checked_section(std::istream& in, std::string_view header, std::string_view name,
                          SpansFn&& spans, EntryFn&& entry) {
    return read_counted_section(in, header, name, [&](const std::string& line, std::uint64_t i) {
        const NumberSpans s = spans(std::string_view(line));
        // One scan answers both checks for a line whose every word holds: its first fault, when
        // it is no number, is also the first word that is no number. Only past one past the
        // bound must the rest be scanned for a word that is no number.
        const std::optional<BadNumber> bad = s.first_bad(true);
        if (bad && !bad->past_bound) return report_entry_bad_number(in, name, i, *bad);
        if (bad) {
            if (auto word = s.first_bad(false)) return report_entry_bad_number(in, name, i, *word);
        }
        if (!entry(line, i)) return false;
        if (bad && s.measured) return report_entry_bad_number(in, name, i, *bad);
        return true;
    });
}

// The part of LINE before its first tab, and the part after it (empty when there is none).
std::string_view before_tab(std::string_view line);
std::string_view after_tab(std::string_view line);

// True when the first word of TEXT is the number 0 (a dead entry's alive flag).
bool first_word_is_zero(std::string_view text);

// TEXT with every tab, carriage return, line feed and NUL byte replaced by a
// space, appended to OUT: the one form in which texts enter a model file.
void append_clean_text(std::string& out, std::string_view text);

// Each value after one space, in the shortest round-trip form.
void append_spaced_reals(NumberWriter& w, std::initializer_list<float> values);

// LINE without trailing carriage returns and line feeds.
std::string_view trim_line_ends(std::string_view line);

}  // namespace zelkor
