// The per-thread failure text of the native reader and the block checks.
#include "core/persist/read_failure.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include "core/persist/memory_stream.h"

namespace zelkor {

// Builds the messages of a failed read and the notes of a mended one, and keeps both per thread,
// so concurrent reads on different threads do not mix. The report functions and the checks put a
// sentence together and hand it to record_read_failure, which keeps the first and returns false
// for the caller to pass on. Values that could be brought into range go through note_value_read_as
// to a list capped at 50, which start_read_repair_notes empties and finish_read_repair_notes
// closes with a count of the rest. Line numbers come from the stream's text or from the caller,
// and 0 means not known throughout.
std::string& read_failure_message() {
    thread_local std::string message;
    return message;
}

std::vector<std::string>& read_repair_notes() {
    thread_local std::vector<std::string> notes;
    return notes;
}

namespace {

// The notes a read keeps in full; a damaged file of many bad values names the first of them
// and counts the rest.
constexpr std::size_t kNotesKept = 50;

// Kept apart from the list so that a file with very many bad values costs one growing number, not
// one string for each.
std::uint64_t& notes_past_kept() {
    thread_local std::uint64_t n = 0;
    return n;
}

}  // namespace

// The note that finds 50 already kept is dropped and only counted; its text is lost.
void add_read_repair_note(std::string note) {
    std::vector<std::string>& notes = read_repair_notes();
    if (notes.size() < kNotesKept) {
        notes.push_back(std::move(note));
    } else {
        ++notes_past_kept();
    }
}

// The list and the counter must be reset together: a count left by a read that never reached
// finish_read_repair_notes would otherwise turn up in the next read's last note.
void start_read_repair_notes() {
    read_repair_notes().clear();
    notes_past_kept() = 0;
}

void finish_read_repair_notes() {
    const std::uint64_t more = notes_past_kept();
    if (more == 0) return;
    // Zeroed before the summary is added, so a second call finds 0 and adds nothing.
    notes_past_kept() = 0;
    // Pushed straight into the list, because add_read_repair_note would only count it: the list is
    // full whenever something was left out. With 53 notes the list ends at 51 entries, the last
    // saying "3 more notes".
    read_repair_notes().push_back(std::to_string(more) + " more " + (more == 1 ? "note" : "notes") +
                                  " like these, left out here");
}

bool record_read_failure(std::string_view message) {
    std::string& m = read_failure_message();
    // Callers on the way out may report a vaguer failure after the precise one, and it is ignored
    // here. For the same reason a text left from an earlier read hides a new failure until it is
    // emptied through read_failure_message().
    if (m.empty()) m.assign(message);
    return false;
}

std::uint64_t stream_bytes_left(std::istream& stream) {
    std::streambuf* buf = stream.rdbuf();
    if (buf == nullptr) return 0;
    if (auto* mem = dynamic_cast<io::MemoryStreamBuf*>(buf)) {
        const std::uint64_t size = mem->text().size();
        const std::uint64_t pos = mem->position();
        // A position past the end gives 0; the unsigned subtraction would otherwise wrap to a huge
        // count.
        return pos < size ? size - pos : 0;
    }
    // in_avail() may return -1, which the cast would turn into an enormous number of bytes, so
    // anything not positive becomes 0.
    const std::streamsize avail = buf->in_avail();
    return avail > 0 ? static_cast<std::uint64_t>(avail) : 0;
}

std::uint64_t stream_line_number(std::istream& stream) {
    // dynamic_cast of a null buffer gives null as well, so a stream without a buffer also ends in
    // 0, "not known".
    auto* mem = dynamic_cast<io::MemoryStreamBuf*>(stream.rdbuf());
    if (mem == nullptr) return 0;
    const std::string& text = mem->text();
    // Clamped so that text[pos - 1] below stays inside the text.
    const std::uint64_t pos = std::min<std::uint64_t>(mem->position(), text.size());
    // After a line and its line feed the count is that line's number; at the end of a text
    // without a last line feed the line read is one more.
    const bool in_last_line = pos > 0 && text[pos - 1] != '\n';
    return mem->line_feeds_before(pos) + (in_last_line ? 1 : 0);
}

namespace {

// "The file is damaged: line 12, WHERE, holds a number the model cannot keep: FAULT."
bool report_out_of_bounds(std::istream& stream, std::string_view where, std::string_view fault) {
    std::string m = "The file is damaged: ";
    // The stream must still stand just behind the faulty line: reading on before reporting would
    // name a later one.
    if (const std::uint64_t line = stream_line_number(stream); line != 0) {
        m += "line " + std::to_string(line) + ", ";
    }
    m.append(where);
    m += ", holds a number the model cannot keep: ";
    m.append(fault);
    m += ".";
    return record_read_failure(m);
}

}  // namespace

// INDEX counts from 0 and the message from 1, so index 0 is shown as "entry 1".
bool report_entry_out_of_bounds(std::istream& stream, std::string_view name, std::uint64_t index,
                                std::string_view fault) {
    return report_out_of_bounds(
        stream, "entry " + std::to_string(index + 1) + " of its " + std::string(name) + " block",
        fault);
}

bool report_line_out_of_bounds(std::istream& stream, std::string_view name,
                               std::string_view fault) {
    return report_out_of_bounds(stream, "its " + std::string(name) + " line", fault);
}

namespace {

// "The file is damaged: line 12, WHERE, holds "nan", which is not a finite decimal number."
bool report_bad_number(std::uint64_t line, std::string_view where, const BadNumber& bad) {
    std::string m = "The file is damaged: ";
    if (line != 0) m += "line " + std::to_string(line) + ", ";
    m.append(where);
    m += ", holds " + quoted_excerpt(bad.word);
    // past_bound is tested first, so a word with both flags set is reported as too large, not as
    // not whole.
    m += bad.past_bound ? ", which lies past the model's bound of 1e12."
         : bad.whole    ? ", which is not a whole number."
                        : ", which is not a finite decimal number.";
    return record_read_failure(m);
}

std::string entry_of(std::string_view name, std::uint64_t index) {
    return "entry " + std::to_string(index + 1) + " of its " + std::string(name) + " block";
}

}  // namespace

bool report_entry_bad_number(std::istream& stream, std::string_view name, std::uint64_t index,
                             const BadNumber& bad) {
    return report_bad_number(stream_line_number(stream), entry_of(name, index), bad);
}

bool report_line_bad_number(std::istream& stream, std::string_view name, const BadNumber& bad) {
    return report_bad_number(stream_line_number(stream), "its " + std::string(name) + " line",
                             bad);
}

bool report_bad_number_at(std::uint64_t line, std::string_view name, std::uint64_t index,
                          const BadNumber& bad) {
    return report_bad_number(line, entry_of(name, index), bad);
}

bool report_entry_count(std::istream& stream, std::string_view name, std::uint64_t index,
                        std::uint64_t have, std::string_view holds) {
    return report_entry_count_at(stream_line_number(stream), name, index, have, holds);
}

// HAVE picks "number" or "numbers", while HOLDS is pasted in as it stands and so may list several
// forms.
bool report_entry_count_at(std::uint64_t line, std::string_view name, std::uint64_t index,
                           std::uint64_t have, std::string_view holds) {
    std::string m = "The file is damaged: ";
    if (line != 0) m += "line " + std::to_string(line) + ", ";
    m += entry_of(name, index) + ", holds " + std::to_string(have) +
         (have == 1 ? " number" : " numbers") + " where an entry of that block holds ";
    m.append(holds);
    m += ".";
    return record_read_failure(m);
}

bool report_section_begins(std::uint64_t line_number, std::string_view name, std::uint64_t count,
                           std::string_view line) {
    std::string m = "The file is damaged: its " + std::string(name) + " block declares " +
                    std::to_string(count) + (count == 1 ? " entry" : " entries") + ", but ";
    m += line_number != 0 ? "line " + std::to_string(line_number) : std::string("a line");
    m += ", " + quoted_excerpt(line) + ", begins the next section.";
    return record_read_failure(m);
}

bool begins_a_section(std::string_view line) {
    // Header lines are written as a word of capitals and its count, never with a tab; the
    // entries of named lists hold a tab, those of number lists begin with a number.
    if (line.empty() || line[0] < 'A' || line[0] > 'Z') return false;
    if (line.find('\t') != std::string_view::npos) return false;
    static constexpr std::string_view kWords[] = {
        "LENGTH_UNIT", "UNITS_OPTIONS", "VIEW",
        "SHADOW_INFO", "MATERIALS",     "MATERIALUV",
        "SCENES",      "SCENEPROPS",    "SECTIONS",
        "LIGHTS",      "LABELS",        "TAGS",
        "DEFINITIONS", "INSTANCES",     "GROUPS",
        "NODE_ORDER",  "MESH",          "ENDMESH",
        "ENDZELKOR",   "ENDVARNE",      "ENDDEF",
        "ENDGROUP",    "VERTICES",      "FACES",
        "LOOSE_EDGES", "GUIDES",        "CURVES",
        "NOTES",       "DIMENSIONS",    "HIDDEN_EDGES",
        "SEAM_EDGES",  "SOFT_EDGES",    "SHARED_PAIR_EDGES",
        "FACE_EXTRAS", "FACE_UV",       "LAYER_VIS"};
    // The word ends at a space or at the carriage return of a CRLF file, so "SECTIONS 0" gives
    // "SECTIONS" and "ENDMESH\r" gives "ENDMESH". The whole word must match: a longer word that
    // merely starts with a listed one is not a header.
    std::size_t end = 0;
    while (end < line.size() && line[end] != ' ' && line[end] != '\r') ++end;
    const std::string_view word = line.substr(0, end);
    for (const std::string_view w : kWords) {
        if (w == word) return true;
    }
    return false;
}

std::string entry_place(std::istream& stream, std::string_view name, std::uint64_t index) {
    return entry_place_at(stream_line_number(stream), name, index);
}

std::string entry_place_at(std::uint64_t line, std::string_view name, std::uint64_t index) {
    std::string m;
    if (line != 0) m += "line " + std::to_string(line) + ", ";
    return m + entry_of(name, index);
}

std::string line_place(std::istream& stream, std::string_view name) {
    std::string m;
    if (const std::uint64_t line = stream_line_number(stream); line != 0) {
        m += "line " + std::to_string(line) + ", ";
    }
    return m + "its " + std::string(name) + " line";
}

void note_value_read_as(std::string_view place, std::string_view sentence, float read_as) {
    char buffer[32];
    // to_chars writes the shortest text that reads back as the same float and ignores the locale,
    // so the decimal sign is a point everywhere. 32 bytes are enough for that form of a float.
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, read_as, std::chars_format::general);
    // to_chars adds no terminating NUL, so the string is built from the range that ends at r.ptr.
    add_read_repair_note(std::string(place) + ": " + std::string(sentence) + "; it was read as " +
                         std::string(buffer, r.ptr));
}

std::function<void(const std::string&, float)> range_notes_at(const std::string& place) {
    // PLACE is captured by value, so the returned function stays valid after the caller's string
    // is gone. Its notes go to the list of the thread that calls it.
    return [place](const std::string& sentence, float read_as) {
        note_value_read_as(place, sentence, read_as);
    };
}

// Unlike the report functions, this returns true when there is nothing to refuse, so a reader can
// call it on each record unconditionally. FAULT must come without a final full stop, since one is
// added.
bool refuse_value_fault(const std::string& place, const std::string& fault) {
    if (fault.empty()) return true;
    return record_read_failure("The file is damaged: " + place +
                               ", holds a number the model cannot keep: " + fault + ".");
}

bool report_extra_entry(std::uint64_t line_number, std::string_view name, std::uint64_t count,
                        std::string_view line) {
    std::string m = "The file is damaged: its " + std::string(name) + " block declares " +
                    std::to_string(count) + (count == 1 ? " entry" : " entries") + ", but ";
    m += line_number != 0 ? "line " + std::to_string(line_number) : std::string("the line after them");
    m += ", " + quoted_excerpt(line) + ", follows them where the next section should begin.";
    return record_read_failure(m);
}

bool report_past_block_at(std::uint64_t line, std::string_view name, std::uint64_t index,
                          std::string_view target, std::uint64_t id, std::uint64_t count) {
    std::string m = "The file is damaged: ";
    if (line != 0) m += "line " + std::to_string(line) + ", ";
    m += entry_of(name, index) + ", names ";
    // Every target other than "VERTICES" is worded as a face. ID is printed as given, while INDEX
    // gains one in entry_of.
    m += target == "VERTICES" ? "vertex " : "face ";
    m += std::to_string(id) + ", but its " + std::string(target) + " block holds " +
         std::to_string(count) + (count == 1 ? " entry." : " entries.");
    return record_read_failure(m);
}

bool report_past_block(std::istream& stream, std::string_view name, std::uint64_t index,
                       std::string_view target, std::uint64_t id, std::uint64_t count) {
    return report_past_block_at(stream_line_number(stream), name, index, target, id, count);
}

bool looks_like_entry(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // An empty or blank line is not taken for an entry.
    if (i == line.size()) return false;
    const char c = line[i];
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

std::uint64_t line_number_at(std::string_view text, std::uint64_t offset) {
    offset = std::min<std::uint64_t>(offset, text.size());
    return 1 + static_cast<std::uint64_t>(
                   std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

namespace {

// The range from tab to carriage return also covers line feed, vertical tab and form feed; plain
// comparisons keep the result free of the locale.
bool header_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Where the second blank-separated word of HEADER starts (its size when there is none).
std::size_t second_word_start(std::string_view header) {
    std::size_t i = 0;
    while (i < header.size() && header_blank(header[i])) ++i;
    while (i < header.size() && !header_blank(header[i])) ++i;
    while (i < header.size() && header_blank(header[i])) ++i;
    return i;
}

// The count of a header line "WORD count" as it is written: an optional sign
// and the digits after the first word; empty when there are none.
std::string_view written_count(std::string_view header) {
    const std::size_t i = second_word_start(header);
    std::size_t end = i;
    if (end < header.size() && (header[end] == '-' || header[end] == '+')) ++end;
    const std::size_t digits = end;
    while (end < header.size() && header[end] >= '0' && header[end] <= '9') ++end;
    // A sign with no digit behind it counts as no number and gives an empty view.
    return end > digits ? header.substr(i, end - i) : std::string_view{};
}

// The first blank-separated word after the first word of HEADER.
std::string_view second_word(std::string_view header) {
    const std::size_t i = second_word_start(header);
    std::size_t end = i;
    while (end < header.size() && !header_blank(header[end])) ++end;
    return header.substr(i, end - i);
}

}  // namespace

std::string quoted_excerpt(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string q = "\"";
    q.append(text.substr(0, kShown));
    if (text.size() > kShown) q += "...";
    q += '"';
    return q;
}

bool check_count_text(std::string_view header, std::string_view name) {
    const std::string_view given = second_word(header);
    // Both views start at the same byte, so equal lengths mean that the whole word is sign and
    // digits. "4k" has 2 bytes against 1 and "0x4" has 3 against 1, so both are refused; "-1"
    // passes here and is left to check_block_size.
    if (given.empty() || given.size() == written_count(header).size()) return true;
    std::string m = "The file is damaged: its ";
    m.append(name);
    m += " line gives the count " + quoted_excerpt(given) + ", which is not a whole number.";
    return record_read_failure(m);
}

// Call it once the header line has been read, so that the bytes left are those behind it.
bool check_block_size(std::istream& stream, std::uint64_t count, std::string_view name,
                      std::string_view header) {
    const std::uint64_t left = stream_bytes_left(stream);
    if (count <= left) return true;
    const std::string_view written = written_count(header);
    std::string m = "The file is damaged: its ";
    m.append(name);
    m += " block declares ";
    // A count written "-1" and wrapped to 18446744073709551615 fails the test above, and the
    // message then shows "-1" as the file has it.
    m += written.empty() ? std::to_string(count) : std::string(written);
    m += " entries, but only " + std::to_string(left) + " bytes of the file follow.";
    return record_read_failure(m);
}

// Pieces must come in file order, with no gap, since offset_ and line_start_ are positions in the
// whole text. After a refusal offset_ has not moved on, so the same object cannot go on with the
// next piece.
bool ModelTextScreen::check(std::string_view bytes) {
    const char* start = bytes.data();
    const std::uint64_t n = bytes.size();
    // The whole piece is searched for NUL first, so a piece with both faults is reported for its
    // NUL byte, even if the long line comes earlier.
    if (const void* nul = std::memchr(start, '\0', n)) {
        const auto at = offset_ + static_cast<std::uint64_t>(static_cast<const char*>(nul) - start);
        return record_read_failure("The file is damaged: it holds a NUL byte (at byte " +
                                   std::to_string(at) +
                                   "), and a model file is text that never holds one.");
    }
    std::uint64_t i = 0;
    while (i < n) {
        const void* lf = std::memchr(start + i, '\n', n - i);
        const std::uint64_t end =
            lf != nullptr ? static_cast<std::uint64_t>(static_cast<const char*>(lf) - start) : n;
        // Measures from the line's start, which may lie in an earlier piece. With a limit of 10, a
        // piece of 6 bytes without a line feed passes; if the next has its line feed at index 5,
        // the length is 6 + 5 - 0 = 11 and is refused. The line feed itself is not counted.
        if (offset_ + end - line_start_ > max_line_) {
            return record_read_failure("The file is damaged: the line that starts at byte " +
                                       std::to_string(line_start_) + " is longer than " +
                                       std::to_string(max_line_) +
                                       " bytes, more than any line of a model file.");
        }
        // The line is still open at the end of the piece: line_start_ stays, so the next call goes
        // on measuring the same line.
        if (lf == nullptr) break;
        i = end + 1;
        line_start_ = offset_ + i;
    }
    offset_ += n;
    return true;
}

bool report_truncated_block(std::string_view name) {
    std::string m = "The file is truncated: it ends inside the ";
    m.append(name);
    m += " block. It was probably cut off while it was being copied or saved.";
    return record_read_failure(m);
}

}  // namespace zelkor
