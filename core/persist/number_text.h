// Number text of the native model format: NumberWriter appends integers and
// reals to a growing text, LineCursor parses them back from one line, and the
// chunked formatter writes long line lists on the thread pool with output that
// is identical to a sequential run, kept whole or handed on block by block. All conversions are locale-free
// (std::to_chars / std::from_chars) into stack buffers: O(digits) per number.
#pragma once
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/parallel.h"

namespace zelkor {

// Appends number text to an output string it does not own. No separators are
// written: callers add spaces and line ends.
struct NumberWriter {
    std::string* output = nullptr;
    // Counts the non-finite reals written, when set (the native writer refuses a
    // text that holds any: no reader takes them back).
    std::uint64_t* non_finite = nullptr;
    // When set, long line lists are not kept whole: format_lines_chunked hands OUTPUT on, then
    // each finished block, in order, as soon as every block before it is done (so a file can
    // be written while the rest of its text is made). Called by one thread at a time; it must
    // not throw. What OUTPUT holds at the end is the caller's to hand on.
    const std::function<void(std::string_view)>* sink = nullptr;

    NumberWriter& write_int(std::int32_t value);
    NumberWriter& write_uint(std::uint32_t value);
    NumberWriter& write_size(std::uint64_t value);
    // A 32-bit float in its shortest text that reads back to the same bits, laid
    // out like "%g" (fixed form for decimal exponents -4 to 5, else scientific):
    // 2.5, 100000, 1e+06, 123456.7, 1e-05, -0. Non-finite values are written as
    // "inf", "-inf", "nan" or "-nan", which every reader refuses, and counted.
    NumberWriter& write_real(float value);
};

// The raw forms of write_real and write_uint for writers that fill their own buffers: the
// same text put at P, which has room for kMaxNumberText bytes; the end of the text.
inline constexpr std::size_t kMaxNumberText = 24;
char* put_real(char* p, float value);
namespace number_text_detail {
inline constexpr char kDigitPairs[201] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";
inline constexpr std::uint32_t kPowersOfTen[10] = {1u,      10u,      100u,      1000u,      10000u,
                                                   100000u, 1000000u, 10000000u, 100000000u, 1000000000u};
}  // namespace number_text_detail
// The text of std::to_chars (base 10), its digits put two at a time from a table.
inline char* put_uint(char* p, std::uint32_t value) {
    using namespace number_text_detail;
    if (value < 10) {
        *p = static_cast<char>('0' + value);
        return p + 1;
    }
    // Digits from the bit width: floor(width * log10(2)), one more unless below that power.
    const int width = 32 - std::countl_zero(value);
    const int below = (width * 1233) >> 12;
    char* const end = p + below + 1 - (value < kPowersOfTen[below] ? 1 : 0);
    char* q = end;
    while (value >= 100) {
        q -= 2;
        std::memcpy(q, kDigitPairs + 2 * (value % 100), 2);
        value /= 100;
    }
    if (value >= 10) {
        std::memcpy(q - 2, kDigitPairs + 2 * value, 2);
    } else {
        q[-1] = static_cast<char>('0' + value);
    }
    return end;
}

// put_real for long runs of reals that repeat (a model's coordinates: the columns of a grid,
// the corners that several faces or loose triangles share): the texts made last are kept by
// the value's bits in a table of 16,384, so a value met again is copied rather than converted
// again. The text is always put_real's. Not shared between threads; 384 KiB once first used.
// The table holds what a few rows of a grid bring back: a row's corners come again with the
// next row's faces, and a table a quarter this size has lost many of them to collisions by then.
class RealTextCache {
  public:
    // The table's size: 2^kTableBits entries, a value's slot the top bits of a multiplicative
    // hash of its bits.
    static constexpr int kTableBits = 14;

    char* put(char* p, float value) {
        if (!entries_) entries_ = std::make_unique<Entry[]>(std::size_t{1} << kTableBits);
        const auto bits = std::bit_cast<std::uint32_t>(value);
        Entry& e = entries_[(bits * 0x9E3779B1u) >> (32 - kTableBits)];
        if (e.size == 0 || e.bits != bits) make(e, bits, value);
        // P has room for kMaxNumberText bytes, so the whole entry is copied at once.
        std::memcpy(p, e.text, sizeof e.text);
        return p + e.size;
    }

  private:
    struct Entry {
        std::uint32_t bits = 0;
        std::uint8_t size = 0;  // 0 while empty: no real's text is
        char text[16] = {};
    };
    static void make(Entry& e, std::uint32_t bits, float value);
    std::unique_ptr<Entry[]> entries_;
};

// The calling thread's own cache, kept for the life of the thread.
RealTextCache& thread_real_texts();

// 0.5, 12, 1e-05, 0.333333, -0: the "%g" form with six significant digits, no locale.
// Console reports and the factors of exchange files use it.
std::string format_g(double value);

// Appends TEXT to the writer's output; returns the writer so writes chain.
NumberWriter& append_text(NumberWriter& writer, std::string_view text);

// The separators between the fields of a record line.
inline void sp(NumberWriter& w) { w.output->push_back(' '); }
inline void tab(NumberWriter& w) { w.output->push_back('\t'); }
inline void eol(NumberWriter& w) { w.output->push_back('\n'); }

// Reads numbers one at a time from the rest of a line. Leading spaces and
// bytes 9 to 13 are skipped. A read that fails stores 0, sets `failed` and
// leaves the cursor in place; once failed, every later read returns at once
// and leaves its target untouched.
struct LineCursor {
    const char* text = nullptr;
    std::uint64_t length = 0;
    bool failed = false;

    LineCursor() = default;
    explicit LineCursor(std::string_view line) : text(line.data()), length(line.size()) {}

    void read_uint(std::uint32_t& target);  // base 10, no sign
    void read_size(std::uint64_t& target);  // base 10, no sign
    void read_int(std::int32_t& target);    // base 10, optional minus sign
    void read_real(float& target);          // general format; inf and nan fail

    // True at the line's end or at a blank: a read that stops anywhere else stopped inside a
    // word.
    bool at_field_end() const {
        return length == 0 || *text == ' ' || (*text >= '\t' && *text <= '\r');
    }
};

// Hands finished blocks 0..n-1 on in block order: the thread that finishes the next block in
// line hands on it and every finished block after it, while the others go on with their own.
class OrderedBlocks {
  public:
    explicit OrderedBlocks(std::size_t n) : done_(n, 0) {}
    // Marks block B finished; HAND(k) then runs for every block k now due, one thread at a time.
    void finish(std::size_t b, const std::function<void(std::size_t)>& hand);

  private:
    std::mutex mutex_;
    std::vector<std::uint8_t> done_;
    std::size_t next_ = 0;
    bool handing_ = false;
};

// Lines per block of the chunked formatter.
inline constexpr std::size_t kLineBlock = 16384;

// Lines put together on the stack and appended to a text some kilobytes at a time: one
// append for many short lines instead of one a line.
class LineBuffer {
  public:
    static constexpr std::size_t kMaxLine = 1024;

    explicit LineBuffer(std::string& out) : out_(&out) {}
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;
    // Where the next line goes, with room for BYTES (at most kMaxLine); the line's end is
    // then given to end_line.
    char* room(std::size_t bytes) {
        if (static_cast<std::size_t>(buffer_ + sizeof buffer_ - p_) < bytes) flush();
        return p_;
    }
    void end_line(char* end) { p_ = end; }
    // Appends what the buffer holds; call it before the text is read.
    void flush() {
        out_->append(buffer_, p_);
        p_ = buffer_;
    }

  private:
    std::string* out_;
    char buffer_[8192];
    char* p_ = buffer_;
};

// The block frame of the chunked formatters: BLOCK(writer, first, last) writes the lines of
// elements [first, last) to the writer it is given. Up to two blocks run in order on WRITER
// itself; more run as parallel blocks of kLineBlock elements, each into its own text,
// appended in block order, so the output is the same byte for byte for any thread count;
// with a sink the blocks go to it in that order instead (see NumberWriter::sink).
// LINE_BYTES, when given, is about the longest line: each block's text takes that much room
// per line up front, so that it never moves while it grows.
template <class BlockFn>
void format_blocks_chunked(NumberWriter& writer, std::size_t n, std::size_t line_bytes,
                           BlockFn&& block) {
    const std::size_t blocks = (n + kLineBlock - 1) / kLineBlock;
    if (blocks <= 2) {
        writer.output->reserve(writer.output->size() + n * line_bytes);
        block(writer, std::size_t{0}, n);
        return;
    }
    if (writer.sink != nullptr) {
        (*writer.sink)(*writer.output);
        writer.output->clear();
    }
    // Each finished block goes on in block order as soon as the blocks before it are done, to
    // the sink or onto the output, and its text, emptied, is taken up by a later block: the
    // blocks in flight reuse a few texts' room instead of each filling fresh pages.
    std::vector<std::string> texts(blocks);
    std::vector<std::uint64_t> non_finite(blocks, 0);
    std::mutex spare_mutex;
    std::vector<std::string> spare;
    OrderedBlocks handed(blocks);
    const std::function<void(std::size_t)> hand = [&](std::size_t k) {
        if (writer.sink != nullptr) {
            (*writer.sink)(texts[k]);
        } else {
            writer.output->append(texts[k]);
        }
        texts[k].clear();
        std::lock_guard lock(spare_mutex);
        spare.push_back(std::move(texts[k]));
    };
    parallel_chunks(
        n, kLineBlock, [&](std::uint64_t first, std::uint64_t last, std::uint64_t b) {
            {
                std::lock_guard lock(spare_mutex);
                if (!spare.empty()) {
                    texts[b] = std::move(spare.back());
                    spare.pop_back();
                }
            }
            texts[b].reserve((last - first) * line_bytes);
            NumberWriter w{&texts[b], &non_finite[b]};
            block(w, static_cast<std::size_t>(first), static_cast<std::size_t>(last));
            handed.finish(b, hand);
        });
    if (writer.non_finite != nullptr) {
        for (const std::uint64_t count : non_finite) *writer.non_finite += count;
    }
}

// Writes the lines of N elements through LINE(writer, index), in the blocks of
// format_blocks_chunked.
template <class LineFn>
void format_lines_chunked(NumberWriter& writer, std::size_t n, LineFn&& line,
                          std::size_t line_bytes = 0) {
    format_blocks_chunked(writer, n, line_bytes,
                          [&line](NumberWriter& w, std::size_t first, std::size_t last) {
                              for (std::size_t i = first; i < last; ++i) line(w, i);
                          });
}

// format_lines_chunked for lines put together in place: PUT(lines, writer, index) puts the
// line of element INDEX into the LineBuffer over the writer's output.
template <class PutFn>
void format_buffered_lines_chunked(NumberWriter& writer, std::size_t n, PutFn&& put,
                                   std::size_t line_bytes = 0) {
    format_blocks_chunked(writer, n, line_bytes,
                          [&put](NumberWriter& w, std::size_t first, std::size_t last) {
                              LineBuffer lines(*w.output);
                              for (std::size_t i = first; i < last; ++i) put(lines, w, i);
                              lines.flush();
                          });
}

}  // namespace zelkor
