// Number text of the native model format: NumberWriter appends integers and
// reals to a growing text, LineCursor parses them back from one line, and the
// chunked formatter writes long line lists on the thread pool with output that
// is identical to a sequential run, kept whole or handed on block by block. All conversions are locale-free
// (std::to_chars / std::from_chars) into stack buffers: O(digits) per number.
#pragma once
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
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
inline char* put_uint(char* p, std::uint32_t value) {
    return std::to_chars(p, p + kMaxNumberText, value).ptr;
}

// put_real for long runs of reals that repeat (a model's coordinates: the columns of a grid,
// the corners that several faces or loose triangles share): the texts made last are kept by
// the value's bits in a table of 4,096, so a value met again is copied rather than converted
// again. The text is always put_real's. Not shared between threads; 96 KiB once first used.
class RealTextCache {
  public:
    char* put(char* p, float value);

  private:
    struct Entry {
        std::uint32_t bits = 0;
        std::uint8_t size = 0;  // 0 while empty: no real's text is
        char text[16] = {};
    };
    static constexpr int kBits = 12;
    std::unique_ptr<Entry[]> entries_;
};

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
};

// parallel_chunks whose bodies may throw (exhausted memory): an exception escaping into
// the parallel algorithm would end the process, so the first one is kept and thrown
// again once every chunk has run.
template <class Body>
void parallel_chunks_passing_errors(std::uint64_t n, std::uint64_t c, Body&& body) {
    std::mutex mutex;
    std::exception_ptr first_error;
    parallel_chunks(n, c, [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
        try {
            body(first, last, k);
        } catch (...) {
            std::lock_guard lock(mutex);
            if (!first_error) first_error = std::current_exception();
        }
    });
    if (first_error) std::rethrow_exception(first_error);
}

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

// Writes the lines of N elements through LINE(writer, index). Up to two blocks
// run in order on WRITER itself; more run as parallel blocks of kLineBlock
// elements, each into its own text, appended in block order afterwards, so the
// output is the same byte for byte for any thread count; with a sink the blocks
// go to it in that order instead (see NumberWriter::sink). LINE_BYTES, when
// given, is about the longest line: each block's text takes that much room per
// line up front, so that it never moves while it grows.
template <class LineFn>
void format_lines_chunked(NumberWriter& writer, std::size_t n, LineFn&& line,
                          std::size_t line_bytes = 0) {
    const std::size_t blocks = (n + kLineBlock - 1) / kLineBlock;
    if (blocks <= 2) {
        writer.output->reserve(writer.output->size() + n * line_bytes);
        for (std::size_t i = 0; i < n; ++i) line(writer, i);
        return;
    }
    if (writer.sink != nullptr) {
        (*writer.sink)(*writer.output);
        writer.output->clear();
    }
    std::vector<std::string> texts(blocks);
    std::vector<std::uint64_t> non_finite(blocks, 0);
    OrderedBlocks handed(blocks);
    const std::function<void(std::size_t)> hand = [&](std::size_t k) {
        (*writer.sink)(texts[k]);
        std::string().swap(texts[k]);
    };
    parallel_chunks_passing_errors(
        n, kLineBlock, [&](std::uint64_t first, std::uint64_t last, std::uint64_t b) {
            texts[b].reserve((last - first) * line_bytes);
            NumberWriter w{&texts[b], &non_finite[b]};
            for (std::uint64_t i = first; i < last; ++i) line(w, static_cast<std::size_t>(i));
            if (writer.sink != nullptr) handed.finish(b, hand);
        });
    if (writer.non_finite != nullptr) {
        for (const std::uint64_t count : non_finite) *writer.non_finite += count;
    }
    if (writer.sink != nullptr) return;  // every block has been handed on
    std::size_t total = writer.output->size();
    for (const std::string& t : texts) total += t.size();
    writer.output->reserve(total);
    for (std::string& t : texts) {
        writer.output->append(t);
        std::string().swap(t);
    }
}

}  // namespace zelkor
