// Per-line field extraction shared by the readers of the native format: a
// classic-locale string stream over one line, reused from line to line, and
// the frame of a counted section (header count, size check, entry lines,
// truncation). Formatted extraction gives the format's field rules: a present
// but malformed field stores 0, a missing one keeps its initial value, and
// after either every later field of the line keeps its initial value.
#pragma once
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <istream>
#include <locale>
#include <optional>
#include <span>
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
// before the last entry records the truncation message naming NAME, and a line that begins the
// next section where an entry should stand (the list is shorter than its header) the refusal
// that says so.
template <class EntryFn>
bool read_counted_section(std::istream& in, std::string_view header, std::string_view name,
                          EntryFn&& entry) {
    const std::uint64_t count = header_count(header);
    if (!check_block_size(in, count, name, header)) return false;
    if (!check_count_text(header, name)) return false;
    std::string line;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!std::getline(in, line)) return report_truncated_block(name);
        if (begins_a_section(line)) {
            return report_section_begins(stream_line_number(in), name, count, line);
        }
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
// whose value lies past the model's bound of 1e12 (and the few float steps past it that a
// rounding leaves); the WORDS a line may hold among its numbers pass. Nothing when every word is
// a number the model keeps.
std::optional<BadNumber> first_bad_number(std::string_view numbers, bool bounded,
                                          std::span<const std::string_view> words = {});

// True when WORD is a whole number as the writer writes one: digits, a minus sign before them.
bool is_whole_word(std::string_view word);

// The numbers NUMBERS holds (the WORDS it may hold among them left out), and the first of them
// that is not a finite decimal number or, where bit i of WHOLE is set for the i-th of them
// (from 0; bit 63 for every later one), not a whole number.
std::optional<BadNumber> scan_record_numbers(std::string_view numbers,
                                             std::span<const std::string_view> words,
                                             std::uint64_t whole, std::uint64_t& count);

// Where an entry line of a counted section holds its numbers: up to two runs of it and the
// words that may stand among them; which numbers of the first run are whole numbers (bit i for
// the i-th, bit 63 for it and every later one); and how many numbers the first run may hold:
// COUNTS, the forms its entries are written in (empty: the entry checks its count itself),
// which HOLDS names ("8", "16 or 18").
struct NumberSpans {
    std::string_view first;
    std::string_view second;
    std::span<const std::string_view> words;
    std::uint64_t whole = 0;
    std::span<const std::uint64_t> counts;
    std::string_view holds;

    explicit NumberSpans(std::string_view first_run, std::string_view second_run = {},
                         std::span<const std::string_view> allowed = {})
        : first(first_run), second(second_run), words(allowed) {}
    NumberSpans& whole_numbers(std::uint64_t mask) {
        whole = mask;
        return *this;
    }
    NumberSpans& forms(std::span<const std::uint64_t> allowed, std::string_view text) {
        counts = allowed;
        holds = text;
        return *this;
    }
};

// Bit masks of NumberSpans::whole: the numbers FIRST to LAST, and every number.
constexpr std::uint64_t whole_bits(unsigned first, unsigned last) {
    std::uint64_t m = 0;
    for (unsigned i = first; i <= last && i < 64; ++i) m |= std::uint64_t{1} << i;
    return m;
}
inline constexpr std::uint64_t kAllWhole = ~std::uint64_t{0};

// read_counted_section for entries whose numbers are checked: before ENTRY(line, index) sees a
// line, a word among SPANS(line) that is not a finite decimal number, one that is not whole
// where the field holds a whole number, or a count of numbers that is none of the entry's forms
// refuses the file naming the line and the entry. ENTRY then checks the values themselves: a
// value that places geometry past the model's bound refuses the file, one past its field's own
// range is brought into it with a note. Nothing is read as 0 or dropped.
template <class SpansFn, class EntryFn>
bool read_checked_section(std::istream& in, std::string_view header, std::string_view name,
                          SpansFn&& spans, EntryFn&& entry) {
    return read_counted_section(in, header, name, [&](const std::string& line, std::uint64_t i) {
        const NumberSpans s = spans(std::string_view(line));
        std::uint64_t count = 0, more = 0;
        if (auto bad = scan_record_numbers(s.first, s.words, s.whole, count)) {
            return report_entry_bad_number(in, name, i, *bad);
        }
        if (auto bad = scan_record_numbers(s.second, s.words, 0, more)) {
            return report_entry_bad_number(in, name, i, *bad);
        }
        if (!s.counts.empty() &&
            std::find(s.counts.begin(), s.counts.end(), count) == s.counts.end()) {
            return report_entry_count(in, name, i, count, s.holds);
        }
        return entry(line, i);
    });
}

// The numbers of a run already checked (scan_record_numbers), read one after another as the
// fields they hold: every word is a finite decimal number, whole where its field is. The WORDS
// the run may hold among its numbers are passed over. A read past the last number gives 0.
class NumberWords {
  public:
    explicit NumberWords(std::string_view text, std::span<const std::string_view> words = {})
        : text_(text), words_(words) {}

    // The next number as a float; one past a float's range reads as the largest float of its
    // sign (the checks then name it), one too small for a float as 0.
    float real();
    // The next number as a whole number, held to the range of a 64-bit integer.
    std::int64_t whole();
    // The next number as a whole number held to [LO, HI].
    std::int64_t whole_within(std::int64_t lo, std::int64_t hi);
    bool flag() { return whole() != 0; }
    // The count of numbers still to be read.
    std::uint64_t left() const;

  private:
    std::string_view next_word();
    std::string_view text_;
    std::span<const std::string_view> words_;
    std::size_t at_ = 0;
};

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
