// Why a read of a native model failed: one text per thread, in which only the
// first failure of a read is kept, and the two block checks that every counted
// section of the format shares (declared size against the bytes left, and the
// end of the text inside a block). Each call costs one string assignment.
#pragma once
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace zelkor {

// The calling thread's failure text.
std::string& read_failure_message();

// The calling thread's notes of its last native read: one sentence for each thing the
// reader mended as it read (a successful read may have some). Cleared as a read starts.
std::vector<std::string>& read_repair_notes();
void add_read_repair_note(std::string note);
// Empties the notes as a read starts; after it, the notes past the first 50 are counted in one
// last note.
void start_read_repair_notes();
void finish_read_repair_notes();

// Stores MESSAGE when the text is still empty (the first failure of a read
// wins); returns false so that readers can `return record_read_failure(...)`.
bool record_read_failure(std::string_view message);

// The bytes the stream can still deliver: exact for an io::MemoryIStream,
// else what its buffer reports as available (0 when nothing is known).
std::uint64_t stream_bytes_left(std::istream& stream);

// True when COUNT entries (one line, so at least one byte, each) fit in the
// bytes left; otherwise records the size refusal naming NAME and returns false.
// The refusal gives the count as HEADER (the section's header line, when
// given) writes it, so "-1" is not shown as the number it wrapped to.
bool check_block_size(std::istream& stream, std::uint64_t count, std::string_view name,
                      std::string_view header = {});

// True when the count of the header line "WORD count" is missing (it reads
// as 0) or written in full as a whole number; otherwise ("0x4", "1.5", "4k")
// records the refusal that names the count as written and NAME, and returns
// false: a count read only up to its first odd byte would drop the entries.
bool check_count_text(std::string_view header, std::string_view name);

// TEXT in double quotes, cut to its first 40 bytes (then "...") for a message.
std::string quoted_excerpt(std::string_view text);

// The number of the line the stream has just read (1 for the first), counted over the text
// of an io::MemoryIStream; 0 for any other stream. Cost: the text since the line last asked
// for of the same stream (the whole text read so far when it asks further back).
std::uint64_t stream_line_number(std::istream& stream);

// Records the refusal of entry INDEX (0-based) of the block NAME, just read from STREAM, that
// holds a number past the model's bounds, which FAULT (a model_bound_fault sentence) names;
// the message names the file's line where the stream knows it. Returns false.
bool report_entry_out_of_bounds(std::istream& stream, std::string_view name, std::uint64_t index,
                                std::string_view fault);
// The same for the one-line section NAME ("VIEW") just read.
bool report_line_out_of_bounds(std::istream& stream, std::string_view name,
                               std::string_view fault);

// A word of a record line that the reader cannot keep as the number it stands for.
struct BadNumber {
    std::string_view word;
    bool past_bound = false;  // a finite decimal number larger in magnitude than 1e12
    bool whole = false;       // the word stands where a whole number (an index) belongs
};

// True when the first non-blank byte of LINE can begin a number: such a line is an entry of a
// list, never a section's header.
bool looks_like_entry(std::string_view line);

// Records the refusal of entry INDEX (0-based) of the block NAME, just read from STREAM, that
// holds BAD: "The file is damaged: line 9, entry 1 of its DIMENSIONS block, holds "nan", which
// is not a finite decimal number." (the line where the stream knows it). Returns false.
bool report_entry_bad_number(std::istream& stream, std::string_view name, std::uint64_t index,
                             const BadNumber& bad);
// The same for the one-line section NAME ("VIEW") just read.
bool report_line_bad_number(std::istream& stream, std::string_view name, const BadNumber& bad);
// The same where the caller knows the line's number (0: not known) rather than the stream.
bool report_bad_number_at(std::uint64_t line, std::string_view name, std::uint64_t index,
                          const BadNumber& bad);

// Records the refusal of entry INDEX (0-based) of the block NAME, just read from STREAM, whose
// count of numbers HAVE is none of the forms the block's entries are written in: "The file is
// damaged: line 9, entry 1 of its GUIDES block, holds 7 numbers where an entry of that block
// holds 8." HOLDS gives the forms ("8", "7, 24 or 27"). Returns false.
bool report_entry_count(std::istream& stream, std::string_view name, std::uint64_t index,
                        std::uint64_t have, std::string_view holds);
bool report_entry_count_at(std::uint64_t line, std::string_view name, std::uint64_t index,
                           std::uint64_t have, std::string_view holds);

// True when LINE is the header of a section or block ("SECTIONS 0", "ENDMESH"): a line a counted
// list holds as an entry never is.
bool begins_a_section(std::string_view line);
// Records the refusal of a block whose header declares more entries than it holds: LINE, the
// file's line LINE_NUMBER (0: not known), stands where entry COUNT or before should and begins
// the next section: "The file is damaged: its SCENES block declares 4 entries, but line 9,
// "SECTIONS 0", begins the next section." Returns false.
bool report_section_begins(std::uint64_t line_number, std::string_view name, std::uint64_t count,
                           std::string_view line);

// Where a note or a refusal stands: "line 9, entry 1 of its GUIDES block" for entry INDEX of
// the block NAME just read from STREAM (or at the file's LINE, 0: not known), "line 4, its VIEW
// line" for the one-line section NAME.
std::string entry_place(std::istream& stream, std::string_view name, std::uint64_t index);
std::string entry_place_at(std::uint64_t line, std::string_view name, std::uint64_t index);
std::string line_place(std::istream& stream, std::string_view name);

// Notes that the value SENTENCE names, at PLACE, was brought into its range and read as READ_AS:
// "line 5, entry 1 of its MATERIALS block: the material \"Brick\"'s roughness = 1e+13 lies
// outside its range of 0 to 1; it was read as 1".
void note_value_read_as(std::string_view place, std::string_view sentence, float read_as);
// The notes of the values a record's reader brought into range at PLACE, as a range note of
// the checks (bring_into_range) gives them.
std::function<void(const std::string&, float)> range_notes_at(const std::string& place);
// True when FAULT is empty; otherwise records the refusal of the record at PLACE that holds the
// value FAULT names: "The file is damaged: line 5, entry 1 of its LIGHTS block, holds a number
// the model cannot keep: the light's position x = 5e+12 m lies past the model's bound of 1e12 m."
bool refuse_value_fault(const std::string& place, const std::string& fault);

// Records the refusal of a block that holds more entries than its header declares: LINE, the
// file's line LINE_NUMBER (0: not known), stands where the block NAME of COUNT entries has
// ended and the next section should begin. Returns false.
bool report_extra_entry(std::uint64_t line_number, std::string_view name, std::uint64_t count,
                        std::string_view line);

// Records the refusal of entry INDEX (0-based) of the block NAME, just read from STREAM, that
// names element ID of the block TARGET ("VERTICES", "FACES") of COUNT entries, past its end:
// "The file is damaged: line 12, entry 1 of its SOFT_EDGES block, names vertex 9, but its
// VERTICES block holds 8 entries." Returns false.
bool report_past_block(std::istream& stream, std::string_view name, std::uint64_t index,
                       std::string_view target, std::uint64_t id, std::uint64_t count);
// The same where the caller knows the line's number (0: not known) rather than the stream.
bool report_past_block_at(std::uint64_t line, std::string_view name, std::uint64_t index,
                          std::string_view target, std::uint64_t id, std::uint64_t count);

// The number of the line at byte OFFSET of TEXT (1 for the first).
std::uint64_t line_number_at(std::string_view text, std::uint64_t offset);

// Records the truncation message naming the block NAME; returns false.
bool report_truncated_block(std::string_view name);

// The longest line a model text may hold: far above any line the program
// writes (a face line of millions of corners), far below a file that is one
// line of junk.
inline constexpr std::uint64_t kMaxModelLine = std::uint64_t{256} << 20;

// Looks at a model text piece by piece as it arrives: a NUL byte (a model file
// is text and never holds one) and a line longer than the limit are refused
// at once, before the text is held whole or a line of it copied. Cost: two
// memchr passes over the bytes.
class ModelTextScreen {
  public:
    explicit ModelTextScreen(std::uint64_t max_line = kMaxModelLine) : max_line_(max_line) {}

    // Looks at the next BYTES of the text; false, with the refusal recorded,
    // at the first NUL byte or over-long line.
    bool check(std::string_view bytes);

  private:
    std::uint64_t max_line_;
    std::uint64_t offset_ = 0;      // bytes looked at before
    std::uint64_t line_start_ = 0;  // offset of the current line's first byte
};

// Recorded when memory runs out while a file is read (a crafted or a very
// large file); the read fails instead of ending the program.
inline constexpr std::string_view kOutOfMemoryMessage =
    "The file is too large to load: Zelkor ran out of memory while reading it.";

}  // namespace zelkor
